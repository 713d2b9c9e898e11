// The machine panel's runs of one machine over 30 days of 10 s cycles (259,200 mylog records; see seedOnce), by
// AssignRepository::runs and by the plain window statement, with the plans of both (EXPLAIN on stderr).
// Run with the test database's env.sh sourced:  build/rel/bench/bench_panel_runs_bench
// The records are written once into Talvoro.mylog (machines PANELBENCH and PANELMIX) and kept for later runs.
#include "data/assign_repository.h"
#include "db_test_support.h"
#include "run_task.h"
#include "runs_reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRecords = 30 * 8640;
const QString kMachine = u"PANELBENCH"_s;
const QDateTime kNow(QDate(2024, 3, 31), QTime(23, 59, 50));
// The panel's history start for a 30-day rights code: midnight 29 days before today.
const QDateTime kFrom(QDate(2024, 3, 2), QTime(0, 0));

// The panel's window as the repository gets it, with a 1,800 s split gap.
QVariantMap windowParams(const QString& machine, qint64 bucket)
{
    const QDateTime from = kFrom;
    return {{u"MACHINEID"_s, machine},
            {u"D1"_s, from.date().addDays(-1).toString(Qt::ISODate)},
            {u"D2"_s, kNow.date().addDays(1).toString(Qt::ISODate)},
            {u"T1"_s, from.toString(u"yyyy-MM-dd HH:mm:ss"_s)},
            {u"T2"_s, kNow.toString(u"yyyy-MM-dd HH:mm:ss"_s)},
            {u"GAP"_s, 1800},
            {u"BUCKET"_s, bucket}};
}

// A statement with its parameters written in, for EXPLAIN on the admin connection (fixed bench values only).
QString withValues(QString sql, const QVariantMap& params)
{
    QStringList names = params.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names) {
        const QVariant v = params.value(name);
        sql.replace(u":"_s + name, v.typeId() == QMetaType::QString ? u"'"_s + v.toString() + u"'"_s : v.toString());
    }
    return sql;
}

void explain(AdminConnection& admin, const char* label, const QString& sql)
{
    for (const auto& row : admin.rows(u"EXPLAIN "_s + sql))
        std::fprintf(stderr, "EXPLAIN %s: id=%s table=%s type=%s key=%s rows=%s extra=%s\n", label, qPrintable(row[0]),
                     qPrintable(row[2]), qPrintable(row[3]), qPrintable(row[5]), qPrintable(row[8]),
                     qPrintable(row[9]));
}

// The statement the repository sends for the panel's runs, caught on its way to the connection.
QString panelRunsStatement(AppDatabase& db, AssignRepository& repo, const QString& machine)
{
    QString statement;
    const QMetaObject::Connection c =
        QObject::connect(&db, &AppDatabase::statementStarted, [&statement](const QString& s) { statement = s; });
    run(repo.runs(machine, kFrom, kNow, 1800));
    QObject::disconnect(c);
    return statement;
}

// Two machines of 259,200 records: PANELBENCH changes part every 4 hours on the hour; PANELMIX changes part every
// 14,470 s (never on a bucket edge), flips to another part for four records once a day and has a record
// without a coefficient every 5,000 records.
const QString kMixedMachine = u"PANELMIX"_s;

void seedMachine(AdminConnection& admin, const QString& machine, const QString& select)
{
    const int have = admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID = '%1'"_s.arg(machine)).toInt();
    if (have == kRecords)
        return;
    admin.exec(u"DELETE FROM mylog WHERE MACHINEID = '%1'"_s.arg(machine));
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "_s + select);
    admin.exec(u"ANALYZE TABLE mylog"_s);
}

void seedOnce()
{
    AdminConnection admin;
    seedMachine(admin, kMachine,
                u"SELECT 'PANELBENCH', DATE(T), T, CONCAT('P', (seq DIV 1440) % 7), 1, 10 "
                "FROM (SELECT seq, TIMESTAMP('2024-03-02 00:00:00') + INTERVAL seq * 10 SECOND AS T "
                "FROM seq_0_to_259199) S"_s);
    seedMachine(admin, kMixedMachine,
                u"SELECT 'PANELMIX', DATE(T), T, IF(seq % 8640 BETWEEN 100 AND 103, 'F', CONCAT('P', (seq DIV "
                "1447) % 7)), IF(seq % 5000 = 17, NULL, 1), 10 FROM (SELECT seq, TIMESTAMP('2024-03-02 00:00:07') "
                "+ INTERVAL seq * 10 SECOND AS T FROM seq_0_to_259199) S"_s);
}

// Argument 0: PANELBENCH, 1: PANELMIX.
QString machineOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? kMachine : kMixedMachine;
}

void BM_PanelRuns30Days(benchmark::State& state)
{
    seedOnce();
    const QString machine = machineOf(state);
    TempFolder folder;
    std::unique_ptr<AppDatabase> db = openTestDatabase(folder);
    AssignRepository repo(*db);
    const QDateTime from = kFrom;
    {
        AdminConnection admin;
        explain(admin, "runs", withValues(panelRunsStatement(*db, repo, machine), windowParams(machine, 600)));
    }
    for (auto _ : state) {
        const QList<PartRun> runs = run(repo.runs(machine, from, kNow, 1800));
        benchmark::DoNotOptimize(runs);
        state.counters["runs"] = double(runs.size());
    }
    run(db->close());
}

// The same runs by the plain window statement (one window pass over every record), for comparison.
void BM_PanelRuns30DaysWindowStatement(benchmark::State& state)
{
    seedOnce();
    const QString machine = machineOf(state);
    TempFolder folder;
    std::unique_ptr<AppDatabase> db = openTestDatabase(folder);
    {
        AdminConnection admin;
        explain(admin, "window", withValues(windowRunsStatement(), windowParams(machine, 600)));
    }
    for (auto _ : state) {
        const Rows rows = run(db->query(windowRunsStatement(), windowParams(machine, 600)));
        benchmark::DoNotOptimize(rows);
        state.counters["runs"] = double(rows.size());
    }
    run(db->close());
}

} // namespace

BENCHMARK(BM_PanelRuns30Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanelRuns30DaysWindowStatement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
