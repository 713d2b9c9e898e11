// The work-order, scrap and maintenance pages against the test database, each from its start to the end of its
// work with the real event loop:
// - the work-order page's first load with 20 open orders on 100 machines, the oldest 12 months old, over 12 months
//   of hourly production (two shifts a day on every machine; goal < 2 s);
// - the scrap page reading a day of three shifts on 200 machines (goal < 1 s);
// - the maintenance page's run over a past 31-day month (REPAIR_HELLO, then 31 days of COMBINED_MAINTENANCE),
//   with the time per step, the longest wait of a statement asked for meanwhile (the live page's refresh), and how
//   late a 20 ms UI timer fired at worst (goal: never more than 50 ms).
// Run with the test database's env.sh sourced; each case reloads the schema and fills it:
//   QT_QPA_PLATFORM=offscreen build/rel/bench/bench_ui_orders_pages_bench
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "page_env.h"
#include "ui/maintenance/maintenance_page.h"
#include "ui/scrap/scrap_page.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/icons.h"
#include "ui/workorders/work_orders_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The program's connection and a logged-in user "B" with every right, as the shell lends them to a page.
struct Shell {
    TempFolder folder;
    std::unique_ptr<AppDatabase> db = openTestDatabase(folder);
    UserSession session{*db, u"2.0.0.1"_s};
    std::unique_ptr<PageEnv> env;

    Shell()
    {
        if (run(session.load(u"B"_s)))
            throw std::runtime_error("user B cannot log in");
        env = std::make_unique<PageEnv>(*db, session);
    }
    ~Shell()
    {
        env.reset();
        settle(*db);
        run(db->close());
    }
};

void seedUser(AdminConnection& admin)
{
    addLoginUser(admin, u"B"_s);
}

// 100 machines, 20 parts, one open order per part bound to five machines (the oldest started 12 months ago, the
// others later), and 12 months of hourly production on every machine, 06:00 to 22:00, the part changing weekly.
void seedOrders()
{
    resetDatabase();
    AdminConnection admin;
    seedUser(admin);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) "
               "SELECT CONCAT('M', LPAD(seq, 3, '0')), CONCAT('Makina ', seq), 'CNC', 1 FROM seq_1_to_100"_s);
    admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COUNTDECIMALS, UNIT) "
               "SELECT CONCAT('P', LPAD(seq, 2, '0')), CONCAT('Parça ', seq), 0, 'adet' FROM seq_1_to_20"_s);
    admin.exec(u"INSERT INTO workorders (ID, ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS) "
               "SELECT seq, CONCAT('IE-', seq), CONCAT('P', LPAD(seq, 2, '0')), 100000, "
               "TIMESTAMP(CURRENT_DATE - INTERVAL 12 MONTH + INTERVAL (seq - 1) * 14 DAY, '06:00:00'), "
               "CURRENT_DATE + INTERVAL seq DAY, 'A' FROM seq_1_to_20"_s);
    admin.exec(u"INSERT INTO workorder_machines (WORKORDERID, MACHINEID) "
               "SELECT o.seq, CONCAT('M', LPAD((o.seq - 1) * 5 + m.seq, 3, '0')) FROM seq_1_to_20 o, seq_1_to_5 m"_s);
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2) "
               "SELECT CONCAT('M', LPAD(m.seq, 3, '0')), CURRENT_DATE - INTERVAL 12 MONTH + INTERVAL d.seq DAY, h.seq, "
               "CONCAT('P', LPAD((m.seq + d.seq DIV 7) % 20 + 1, 2, '0')), 30, 30 "
               "FROM seq_1_to_100 m, seq_0_to_365 d, seq_6_to_21 h "
               "WHERE CURRENT_DATE - INTERVAL 12 MONTH + INTERVAL d.seq DAY <= CURRENT_DATE"_s);
}

void BM_WorkOrdersPageLoad(benchmark::State& state)
{
    seedOrders();
    const QString hours = AdminConnection().scalar(u"SELECT COUNT(*) FROM combinedlog"_s);
    Shell shell;
    for (auto _ : state) {
        WorkOrdersPage page(shell.env->context());
        page.resize(1500, 900);
        page.show();
        if (!spinUntil([&] { return !page.starting() && !page.loading(); }, 60000))
            state.SkipWithError("the page did not load");
        if (page.views().size() != 20)
            state.SkipWithError("wrong order count");
    }
    state.counters["hour_rows"] = hours.toDouble();
}

// 200 machines with two parts each over the three shifts of one day (the night into the next morning), and
// a scrap record per machine and shift.
void seedScrapDay()
{
    resetDatabase();
    AdminConnection admin;
    seedUser(admin);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) "
               "SELECT CONCAT('M', LPAD(seq, 3, '0')), CONCAT('Makina ', seq), 'CNC', 1 FROM seq_1_to_200"_s);
    admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COUNTDECIMALS, UNIT) "
               "SELECT CONCAT('P', LPAD(seq, 2, '0')), CONCAT('Parça ', seq), 0, 'adet' FROM seq_1_to_40"_s);
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Çapak', 1), ('Ölçü', 2)"_s);
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) "
               "VALUES ('A', '06:00', '14:00', '2020-01-01', NULL), ('B', '14:00', '22:00', '2020-01-01', NULL),"
               " ('Gece', '22:00', '06:00', '2020-01-01', NULL)"_s);
    // Yesterday's 24 hours from 06:00 to this morning's 06:00.
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, YESIL_SN, "
               "POWERON_SN) SELECT CONCAT('M', LPAD(m.seq, 3, '0')), "
               "DATE(CURRENT_DATE - INTERVAL 1 DAY + INTERVAL h.seq HOUR), HOUR(TIME '00:00' + INTERVAL h.seq HOUR), "
               "CONCAT('P', LPAD((m.seq + (h.seq >= 14)) % 40 + 1, 2, '0')), 30, 30, 20, 1800, 3600 "
               "FROM seq_1_to_200 m, seq_6_to_29 h"_s);
    admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME) "
               "SELECT CONCAT('M', LPAD(m.seq, 3, '0')), CONCAT('P', LPAD(m.seq % 40 + 1, 2, '0')), "
               "CURRENT_DATE - INTERVAL 1 DAY, s.V, 2, 'Çapak', 'B' FROM seq_1_to_200 m, "
               "(SELECT 'A' AS V UNION ALL SELECT 'B' UNION ALL SELECT 'Gece') s"_s);
}

void BM_ScrapDay200Machines(benchmark::State& state)
{
    seedScrapDay();
    Shell shell;
    ScrapPage page(shell.env->context());
    page.resize(1400, 850);
    page.show();
    if (!spinUntil([&] { return !page.starting() && !page.loading(); }, 60000))
        state.SkipWithError("the page did not start");
    const QDate yesterday = QDate::currentDate().addDays(-1);
    int i = 0;
    for (auto _ : state) {
        // Away and back: every iteration reads yesterday afresh.
        state.PauseTiming();
        page.setDay(yesterday.addDays(-1 - (i++ % 2)));
        spinUntil([&] { return !page.loading(); }, 60000);
        state.ResumeTiming();
        page.setDay(yesterday);
        if (!spinUntil([&] { return !page.loading(); }, 60000))
            state.SkipWithError("the day did not load");
    }
}

// The latest past month of 31 days, with alive and part records of 20 machines every minute, 06:00 to 14:00.
QDate seedMaintenanceMonth()
{
    resetDatabase();
    AdminConnection admin;
    seedUser(admin);
    QDate month = QDate::currentDate().addMonths(-1);
    month = QDate(month.year(), month.month(), 1);
    while (month.daysInMonth() != 31)
        month = month.addMonths(-1);
    const QString first = month.toString(u"yyyy-MM-dd"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) "
               "SELECT CONCAT('M', LPAD(seq, 2, '0')), CONCAT('Makina ', seq), 'CNC', 1 FROM seq_1_to_20"_s);
    admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION) VALUES ('P1', 'Flanş', 60)"_s);
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
               "SELECT CONCAT('M', LPAD(m.seq, 2, '0')), DATE '%1' + INTERVAL d.seq DAY, "
               "TIMESTAMP(DATE '%1' + INTERVAL d.seq DAY, '06:00:00') + INTERVAL t.seq MINUTE, 'P1', 1, 60 "
               "FROM seq_1_to_20 m, seq_0_to_30 d, seq_0_to_479 t"_s.arg(first));
    admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT MACHINEID, TARIH, TIMEID FROM mylog "
               "WHERE MINUTE(TIMEID) % 2 = 0"_s);
    return month;
}

void BM_MaintenanceMonth(benchmark::State& state)
{
    const QDate month = seedMaintenanceMonth();
    Shell shell;
    double worstLateMs = 0, worstWaitMs = 0, steps = 0, runMs = 0;
    for (auto _ : state) {
        MaintenancePage page(shell.env->context());
        page.resize(900, 700);
        page.show();
        page.setSelectedMonth(month);

        // The UI timer: how late each 20 ms tick comes.
        QElapsedTimer sinceTick;
        double late = 0;
        int ticks = 0, lateTicks = 0, worstTick = -1;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double thisLate = double(sinceTick.nsecsElapsed()) / 1e6 - 20.0;
            if (thisLate > late)
                worstTick = ticks;
            late = std::max(late, thisLate);
            ++ticks;
            if (thisLate > 50.0)
                ++lateTicks;
            sinceTick.restart();
        });
        // The live page's refresh: one statement every 500 ms, and how long it waits for the queue.
        double wait = 0;
        int asked = 0, answered = 0;
        QTimer live;
        live.setInterval(500);
        QObject::connect(&live, &QTimer::timeout, [&] {
            ++asked;
            [](AppDatabase* db, double* worst, int* done) -> QCoro::Task<void> {
                QElapsedTimer t;
                t.start();
                co_await db->query(u"SELECT 1"_s);
                *worst = std::max(*worst, double(t.nsecsElapsed()) / 1e6);
                ++*done;
            }(shell.db.get(), &wait, &answered);
        });

        QElapsedTimer clock;
        clock.start();
        auto running = page.start(MaintenanceRange::selectedMonth);
        ConfirmDialog* confirm = nullptr;
        spinUntil([&] { return (confirm = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); });
        if (!confirm) {
            state.SkipWithError("no confirmation");
            break;
        }
        confirm->confirmButton()->click();
        sinceTick.start();
        tick.start();
        live.start();
        run(std::move(running));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        tick.stop();
        live.stop();
        spinUntil([&] { return answered == asked; }, 60000);
        if (page.message() != u"Bakım tamamlandı."_s)
            state.SkipWithError("the run did not complete");
        worstLateMs = std::max(worstLateMs, late);
        state.counters["ticks"] = ticks;
        state.counters["ticks_late_over_50ms"] = lateTicks;
        state.counters["worst_tick"] = worstTick;
        worstWaitMs = std::max(worstWaitMs, wait);
        steps = 32; // REPAIR_HELLO and 31 days
        runMs = ms;
    }
    state.counters["ms_per_step"] = runMs / steps;
    state.counters["worst_timer_late_ms"] = worstLateMs;
    state.counters["worst_live_wait_ms"] = worstWaitMs;
}

} // namespace

BENCHMARK(BM_WorkOrdersPageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScrapDay200Machines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MaintenanceMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
