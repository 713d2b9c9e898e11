// Every page and report as the user opens it, on the demo floor and on a plant's grown database side by side: the
// live refresh of a 20-machine screen, the pages' loads, the assignment's refresh of its collecting server, the
// charts and timelines, every report over a month and over a year, the work orders, scrap, personnel and a part's
// save, each through the program's own repositories and loads (the statements the pages send, in their order).
// Prints per item the demo's and the grown database's time, their ratio, the goal on the grown database and
// whether it is met (met = 1). Two servers, each started with scripts/testdb.sh and loaded with db/demo.sql, the
// second grown with scripts/plantdb.sh:
//   export TALVORO_PLANT_DEMO_ENV=/tmp/demo/env.sh TALVORO_PLANT_GROWN_ENV=/tmp/plant/env.sh
//   build/rel/bench/bench_plant_year_bench --benchmark_counters_tabular=true
// Each item runs once unmeasured, then TALVORO_PLANT_RUNS times (3 by default) on each database and the median
// counts; an item whose first run took over 5 s counts that run alone. Machines without a collecting server get one
// of 25 machines each (SERVER_IP), so that an assignment refreshes a server's machines as on a plant; the part
// saved is written back as it was read, and the one given a new code is refused for its records.

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/waiting_hours_file.h"
#include "data/assign_repository.h"
#include "data/graphs_repository.h"
#include "data/live_repository.h"
#include "data/machine_summary.h"
#include "data/order_machines.h"
#include "data/part_assign_repository.h"
#include "data/parts_repository.h"
#include "data/personel_repository.h"
#include "data/report_repository.h"
#include "data/scrap_report.h"
#include "data/scrap_repository.h"
#include "data/stop_notes_repository.h"
#include "data/stop_report.h"
#include "data/target_audit_data.h"
#include "data/work_timelines.h"
#include "data/workorder_progress.h"
#include "data/workorder_repository.h"
#include "reports/oee_report.h"
#include "reports/person_report.h"
#include "reports/personel_report.h"
#include "run_task.h"
#include "test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kRefreshGoalMs = 200;
constexpr double kPageGoalMs = 1000;
constexpr double kMonthGoalMs = 2000;
constexpr double kYearGoalMs = 10000;
constexpr double kLongRunMs = 5000;

const QString kUser = u"DEMO"_s;
const QString kScreen = u"Atölye"_s;
const QString kMachine = u"M01"_s;
const QString kType = u"CNC"_s;
const QStringList kTypes{u"CNC"_s, u"PRES"_s, u"ENJEKSIYON"_s};

// The exports of a testdb.sh env.sh (export NAME=value, values as printf %q writes plain words).
QHash<QString, QString> readEnvFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QHash<QString, QString> values;
    static const QRegularExpression line(u"^export ([A-Z_0-9]+)=(.*)$"_s);
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw).trimmed());
        if (!m.hasMatch())
            continue;
        QString v = m.captured(2);
        if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\''))
            v = v.mid(1, v.size() - 2);
        values.insert(m.captured(1), v.replace(u"\\"_s, QString()));
    }
    return values;
}

struct Floor {
    QString name;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    QDate today;
    QDateTime now;
};

AppSettings settingsFor(const TempFolder& folder, const QHash<QString, QString>& env)
{
    const QString text = u"[Settings]\nserverip=%1\ndbport=%2\ndbuser=%3\ndbpass=%4\ndbname=Talvoro\n"_s.arg(
        env.value(u"TALVORO_TEST_DB_HOST"_s), env.value(u"TALVORO_TEST_DB_PORT"_s),
        env.value(u"TALVORO_TEST_DB_USER"_s), env.value(u"TALVORO_TEST_DB_PASS"_s));
    folder.write(u"SETTINGS.INI"_s, text.toUtf8());
    WaitingHoursFile::setFolderForTesting(folder.file(u"data"_s));
    AppSettings::setSearchFoldersForTesting({folder.path()});
    AppSettings s = AppSettings::load();
    AppSettings::resetSearchFoldersForTesting();
    return s;
}

// Both floors, opened once: the connections trust both servers' test authorities.
struct Floors {
    TempFolder trust;
    Floor demo;
    Floor grown;

    static Floors& get()
    {
        static Floors floors;
        return floors;
    }

private:
    Floors()
    {
        const QString demoPath = qEnvironmentVariable("TALVORO_PLANT_DEMO_ENV");
        const QString grownPath = qEnvironmentVariable("TALVORO_PLANT_GROWN_ENV");
        if (demoPath.isEmpty() || grownPath.isEmpty()) {
            std::fprintf(stderr, "Set TALVORO_PLANT_DEMO_ENV and TALVORO_PLANT_GROWN_ENV to the env.sh of the demo's "
                                 "and the grown server (scripts/testdb.sh, scripts/plantdb.sh).\n");
            std::exit(2);
        }
        const QHash<QString, QString> demoEnv = readEnvFile(demoPath);
        const QHash<QString, QString> grownEnv = readEnvFile(grownPath);
        QByteArray bundle;
        for (const auto* env : {&demoEnv, &grownEnv}) {
            QFile ca(env->value(u"TALVORO_TEST_DB_CA"_s));
            if (!ca.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the CA of " + env->value(u"TALVORO_TEST_DB_DIR"_s).toStdString());
            bundle += ca.readAll() + '\n';
        }
        trust.write(u"ca.pem"_s, bundle);
        qputenv("SSL_CERT_FILE", trust.file(u"ca.pem"_s).toLocal8Bit());
        open(demo, u"demo"_s, demoEnv);
        open(grown, u"grown"_s, grownEnv);
    }

    static void open(Floor& floor, const QString& name, const QHash<QString, QString>& env)
    {
        floor.name = name;
        floor.db = std::make_unique<AppDatabase>(settingsFor(floor.folder, env));
        run(floor.db->open());
        floor.now = run(AssignRepository(*floor.db).serverNow());
        floor.today = floor.now.date();
        // Collecting servers of 25 machines, for the assignment's refresh.
        run(floor.db->execute(u"UPDATE machines SET SERVER_IP = CONCAT('10.0.0.', 1 + (CAST(SUBSTRING(MACHINEID, 2) "
                              "AS INT) - 1) DIV 25) WHERE IFNULL(SERVER_IP, '') = '' AND MACHINEID REGEXP '^M[0-9]+$'"_s));
    }
};

AclSqlList allTypes()
{
    AclSqlList list;
    for (int i = 0; i < kTypes.size(); ++i) {
        list.placeholders += (i ? u",:ACLT"_s : u":ACLT"_s) + QString::number(i);
        list.params.insert(u"ACLT"_s + QString::number(i), kTypes[i]);
    }
    return list;
}

using Load = std::function<QCoro::Task<void>(Floor&)>;

// The orders the live page and the work-order page show: the open ones (passed by name, which a coroutine needs).
const QList<OrderStatus> kOpenOrders{OrderStatus::Open};

double timeOnce(Floor& floor, const Load& load)
{
    QElapsedTimer t;
    t.start();
    run(load(floor));
    return double(t.nsecsElapsed()) / 1e6;
}

double medianMs(Floor& floor, const Load& load)
{
    const double first = timeOnce(floor, load);
    if (first > kLongRunMs)
        return first;
    const int asked = qEnvironmentVariableIntValue("TALVORO_PLANT_RUNS");
    const int runs = asked > 0 ? asked : 3;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(timeOnce(floor, load));
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void measure(benchmark::State& state, double goalMs, const Load& load)
{
    Floors& floors = Floors::get();
    for (auto _ : state) {
        const double demo = medianMs(floors.demo, load);
        const double grown = medianMs(floors.grown, load);
        state.SetIterationTime(grown / 1000.0);
        state.counters["demo_ms"] = demo;
        state.counters["grown_ms"] = grown;
        state.counters["ratio"] = grown / std::max(demo, 0.001);
        state.counters["goal_ms"] = goalMs;
        state.counters["met"] = grown < goalMs ? 1 : 0;
    }
}

// A report's days: the month or the year that ended yesterday.
std::pair<QDate, QDate> span(const Floor& f, bool year)
{
    const QDate last = f.today.addDays(-1);
    return {year ? last.addDays(-364) : last.addDays(-29), last};
}

QCoro::Task<void> livePage(Floor& f)
{
    LiveRepository live(*f.db);
    WorkOrderRepository orders(*f.db);
    co_await live.userSettings(kUser);
    co_await live.showWorkOrder(kUser);
    co_await live.screens(kUser);
    co_await live.screenMachines(kUser);
    co_await live.shiftView(kUser, kScreen);
    co_await loadOrderViews(orders, kOpenOrders);
}

QCoro::Task<void> liveRefresh(Floor& f)
{
    co_await LiveRepository(*f.db).shiftView(kUser, kScreen);
}

QCoro::Task<void> liveOrders(Floor& f)
{
    WorkOrderRepository orders(*f.db);
    co_await loadOrderViews(orders, kOpenOrders);
}

QCoro::Task<void> assignPage(Floor& f)
{
    PartAssignRepository repo(*f.db);
    const QStringList types = co_await repo.machineTypes(allTypes());
    co_await repo.machines(types);
}

QCoro::Task<void> assignDialog(Floor& f)
{
    AssignRepository repo(*f.db);
    const QDateTime server = co_await repo.serverNow();
    co_await repo.shifts(server.date());
    co_await repo.recentParts(kUser);
    co_await repo.runs(kMachine, QDateTime(server.date().addDays(-29), QTime(0, 0)), server);
}

QCoro::Task<void> assignRefresh(Floor& f)
{
    co_await AssignRepository(*f.db).refreshLiveRow(kMachine);
}

QCoro::Task<void> chart(Floor& f, ChartPeriod period, bool withPage)
{
    GraphsRepository repo(*f.db);
    if (withPage)
        co_await repo.machines(allTypes());
    const PartLooks looks = co_await repo.partLooks();
    co_await repo.production(looks.formats, QDateTime(f.today, QTime(0, 0)), kMachine, kMachine, looks.colors, period);
}

QCoro::Task<void> timeline(Floor& f, bool ofType)
{
    const QDateTime day(f.today, QTime(0, 0));
    WorkTimelinesRepository repo(*f.db);
    if (ofType)
        co_await repo.ofType(kType, day);
    else
        co_await repo.ofMachine(kMachine, day);
    co_await StopNotesRepository(*f.db).forDay(day);
}

QCoro::Task<void> reportsPage(Floor& f)
{
    ReportRepository repo(*f.db);
    co_await repo.machineTypes(kTypes);
    co_await repo.machineNames(kType);
    co_await repo.shifts(f.today);
    co_await PersonelRepository(*f.db).list();
}

enum class Report { daily, period, summary, stops, scrap, oee, personel, person, targets, cross };

QCoro::Task<void> report(Floor& f, Report kind, bool year)
{
    const auto [first, last] = span(f, year);
    ReportRepository repo(*f.db);
    switch (kind) {
    case Report::daily:
        co_await repo.dailyReport(first, last, 8 * 60, 16 * 60, kType);
        break;
    case Report::period:
        co_await repo.dailyReport(first, last, 0, 24 * 60, kType);
        co_await repo.activeMachines(kType);
        break;
    case Report::summary:
        co_await loadMachineSummary(repo, kTypes, first, last);
        break;
    case Report::stops:
        co_await loadStopReport(repo, kTypes, first, last);
        break;
    case Report::scrap:
        co_await loadScrapReport(repo, kTypes, first, last);
        break;
    case Report::oee:
        co_await loadOeeReport(repo, kType, first, last);
        break;
    case Report::personel:
        co_await loadPersonelReport(repo, first, last.addDays(1), kType);
        break;
    case Report::person:
        co_await loadPersonReport(repo, 1, first, last.addDays(1));
        break;
    case Report::targets:
        co_await loadTargetAudit(repo, kType, first, last);
        break;
    case Report::cross:
        co_await repo.crossTable(first, last);
        break;
    }
}

QCoro::Task<void> machineDetail(Floor& f)
{
    ReportRepository repo(*f.db);
    const QStringList names = co_await repo.machineNames(kType);
    if (!names.isEmpty())
        co_await repo.machineDetail(names.first(), f.today.addDays(-1));
}

QCoro::Task<void> workOrdersPage(Floor& f)
{
    WorkOrderRepository orders(*f.db);
    co_await PartsRepository(*f.db).all();
    co_await orders.customers();
    co_await loadOrderMachines(orders);
    co_await loadOrderViews(orders, kOpenOrders);
}

QCoro::Task<void> scrapPage(Floor& f)
{
    ReportRepository reports(*f.db);
    ScrapRepository scrap(*f.db);
    const QDate day = f.today.addDays(-1);
    co_await reports.machineTypes(kTypes);
    co_await reports.activeMachines(kType);
    co_await reports.shiftDefinitions();
    co_await scrap.reasons();
    // As the page reads a day: a shift without production is empty.
    for (const Shift& s : co_await reports.shifts(day)) {
        try {
            co_await scrap.shiftProduction(day, s);
        } catch (const std::exception& e) {
            if (!isNoDataError(e))
                throw;
        }
    }
    co_await scrap.forDay(day);
}

QCoro::Task<void> personelPage(Floor& f)
{
    PersonelRepository repo(*f.db);
    co_await repo.list();
    co_await repo.openPlans();
    co_await repo.machineHistory(kMachine);
}

QCoro::Task<void> personelHistory(Floor& f)
{
    PersonelRepository repo(*f.db);
    AssignmentFilter filter;
    for (int i = 1; i <= 100; ++i)
        filter.machineIds << u"M%1"_s.arg(i, 2, 10, QChar(u'0'));
    filter.from = QDateTime(f.today.addDays(-29), QTime(0, 0));
    filter.to = QDateTime(f.today.addDays(1), QTime(0, 0));
    co_await repo.searchAssignments(filter, false, AssignmentSort::start);
    co_await repo.assignmentTotals(filter);
    co_await repo.searchPlans(filter);
}

// P-100 saved as it was read, or given another code, which its records refuse (nothing is written then).
QCoro::Task<void> partSave(Floor& f, bool rename)
{
    PartsRepository repo(*f.db);
    const QList<Part> parts = co_await repo.all();
    for (Part p : parts) {
        if (p.partId != u"P-100"_s)
            continue;
        if (!rename) {
            co_await repo.save(p);
            break;
        }
        p.partId = u"P-100-YENİ"_s;
        try {
            co_await repo.save(p);
        } catch (const AppError&) {
            co_return;
        }
        throw std::runtime_error("a used part code was renamed");
    }
}

void add(const std::string& name, double goalMs, Load load)
{
    // The library keeps the name's text only as long as the registration: the list owns it.
    static std::deque<std::string> names;
    names.push_back(name);
    benchmark::RegisterBenchmark(names.back().c_str(), [goalMs, load](benchmark::State& s) { measure(s, goalMs, load); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    add("live/refresh_20_machines", kRefreshGoalMs, liveRefresh);
    add("live/page", kPageGoalMs, livePage);
    add("live/work_order_progress", kPageGoalMs, liveOrders);
    add("assign/page", kPageGoalMs, assignPage);
    add("assign/dialog", kPageGoalMs, assignDialog);
    add("assign/refresh_after_assignment", kPageGoalMs, assignRefresh);
    add("graphs/page_daily", kPageGoalMs, [](Floor& f) { return chart(f, ChartPeriod::daily, true); });
    add("graphs/weekly", kPageGoalMs, [](Floor& f) { return chart(f, ChartPeriod::weekly, false); });
    add("graphs/monthly", kPageGoalMs, [](Floor& f) { return chart(f, ChartPeriod::monthly, false); });
    add("timeline/machine", kPageGoalMs, [](Floor& f) { return timeline(f, false); });
    add("timeline/type", kPageGoalMs, [](Floor& f) { return timeline(f, true); });
    add("reports/page", kPageGoalMs, reportsPage);
    add("reports/machine_detail_day", kMonthGoalMs, machineDetail);
    const std::pair<const char*, Report> kinds[] = {
        {"daily", Report::daily},   {"period", Report::period},     {"machine_summary", Report::summary},
        {"stops", Report::stops},   {"scrap", Report::scrap},       {"oee", Report::oee},
        {"personel", Report::personel}, {"person", Report::person}, {"target_audit", Report::targets},
        {"cross_table", Report::cross}};
    for (const auto& [name, kind] : kinds) {
        const Report k = kind;
        add("reports/" + std::string(name) + "_month", kMonthGoalMs,
            [k](Floor& f) { return report(f, k, false); });
        add("reports/" + std::string(name) + "_year", kYearGoalMs,
            [k](Floor& f) { return report(f, k, true); });
    }
    add("work_orders/page", kPageGoalMs, workOrdersPage);
    add("scrap/page_day", kPageGoalMs, scrapPage);
    add("personel/page", kPageGoalMs, personelPage);
    add("personel/history_month", kPageGoalMs, personelHistory);
    add("parts/save", kPageGoalMs, [](Floor& f) { return partSave(f, false); });
    add("parts/rename_refused", kPageGoalMs, [](Floor& f) { return partSave(f, true); });
    return true;
}();

} // namespace
