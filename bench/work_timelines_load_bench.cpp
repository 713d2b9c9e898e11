// Loading the working-timeline tab of a type with 30 machines and ~100,000 part records on the day, against the
// statements' own time through the same connection. Run with the test database's env.sh sourced:
//   build/rel/bench/bench_work_timelines_load_bench
// The records are written once (machines BTL0..BTL29, day 2024-02-01) and kept for later runs.
#include "data/work_timelines.h"
#include "bench_database.h"
#include "db_test_support.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMachines = 30;
constexpr int kPartsPerMachine = 3388; // one every 17 s from 06:00 to 22:00
const QString kType = u"BTLTYPE"_s;
const QDateTime kDay(QDate(2024, 2, 1), QTime(0, 0));

void seedOnce()
{
    AdminConnection admin;
    const int have = admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID LIKE 'BTL%'"_s).toInt();
    if (have == kMachines * kPartsPerMachine)
        return;
    admin.exec(u"DELETE FROM mylog WHERE MACHINEID LIKE 'BTL%'"_s);
    admin.exec(u"DELETE FROM hellolog WHERE MACHINEID LIKE 'BTL%'"_s);
    admin.exec(u"DELETE FROM machines WHERE MACHINEID LIKE 'BTL%'"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) "
               "SELECT CONCAT('BTL', seq), CONCAT('Bench ', LPAD(seq, 2, '0')), 'BTLTYPE', 1 FROM seq_0_to_29"_s);
    // Hellos every 30 s from 06:00 to 22:00 with a 10-minute silence every 2 hours.
    admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) "
               "SELECT CONCAT('BTL', seq % 30), '2024-02-01', "
               "TIMESTAMP('2024-02-01 06:00:00') + INTERVAL (seq DIV 30) * 30 SECOND "
               "FROM seq_0_to_57599 WHERE (seq DIV 30) % 240 < 220"_s);
    // A part every 17 s; every 50th slow (120 s against ~19 s).
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
               "SELECT CONCAT('BTL', seq % 30), '2024-02-01', "
               "TIMESTAMP('2024-02-01 06:00:00') + INTERVAL (seq DIV 30) * 17 SECOND, 'P1', 1, "
               "IF((seq DIV 30) % 50 = 0, 120, 17) FROM seq_0_to_101639"_s);
    admin.exec(u"ANALYZE TABLE mylog, hellolog"_s);
}

QCoro::Task<qsizetype> statementsOnly(AppDatabase& db)
{
    const QVariantMap type{{u"MACHINETYPE"_s, kType}};
    const Rows machines = co_await db.query(
        u"SELECT MACHINEID, MACHINETEXT FROM machines M WHERE ACTIVE = 1 AND M.MACHINETYPE = :MACHINETYPE ORDER BY "
        "MACHINETEXT"_s,
        type);
    const Rows settings =
        co_await db.query(u"SELECT HISTORY_GRAPH_FILTER_SECOND, HISTORY_GRAPH_FILTER_MINUTE FROM ayarlar"_s);
    QVariantMap p{
        {u"MACHINETYPE"_s, kType}, {u"MACHINEID"_s, QVariant()}, {u"TARIH"_s, sqlDate(kDay.date())}, {u"MAXGAP"_s, 60}};
    const Rows hello = co_await db.query(u"CALL WORKING_HELLO_RUNS(:TARIH, :MAXGAP, :MACHINETYPE, :MACHINEID)"_s, p);
    p.remove(u"MAXGAP"_s);
    const Rows parts = co_await db.query(u"CALL WORKING_PARTS(:TARIH, :MACHINETYPE, :MACHINEID)"_s, p);
    co_return machines.size() + settings.size() + hello.size() + parts.size();
}

void BM_StatementsOnly(benchmark::State& state)
{
    bench::BenchDatabase f(seedOnce);
    for (auto _ : state) {
        const qsizetype rows = run(statementsOnly(*f.db));
        state.counters["rows"] = double(rows);
    }
}

void BM_LoadTimelineTab(benchmark::State& state)
{
    bench::BenchDatabase f(seedOnce);
    for (auto _ : state) {
        const QList<MachineTimeline> t = run(loadWorkTimelines(*f.db, kType, kDay));
        benchmark::DoNotOptimize(t);
        state.counters["machines"] = double(t.size());
    }
}

// Both in one loop, so that the share of the program's own work is read from one run.
void BM_AppShareOfTheLoad(benchmark::State& state)
{
    bench::BenchDatabase f(seedOnce);
    const bench::LoadAgainstStatements t = bench::measureLoadAgainstStatements(
        state, [&] { return run(statementsOnly(*f.db)); },
        [&] { benchmark::DoNotOptimize(run(loadWorkTimelines(*f.db, kType, kDay))); });
    state.counters["app_share"] = (t.loadMs - t.statementsMs) / t.statementsMs;
}

BENCHMARK(BM_StatementsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadTimelineTab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppShareOfTheLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

} // namespace
