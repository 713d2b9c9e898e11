// Runs and blocks of one machine-day over 1,000,000 mylog records (10 machines, a record every 30 s for
// about 35 days, a part change every 2 hours and a coefficient change every 6 hours).
// Run with the test database's env.sh sourced:  build/rel/bench/bench_part_runs_bench
// The records are written once into Talvoro.mylog and kept for later runs.
#include "data/assign_repository.h"
#include "db_test_support.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Times three AssignRepository queries over a real database connection. Each benchmark builds a
// Fixture, which reseeds the records if their count is off, opens the database and holds the
// repository; the loop then runs one query to completion per iteration. The measured day lies
// inside the seeded span, with records before and after it.
constexpr int kRecords = 1000000;
const QString kMachine = u"BENCH3"_s;
const QDate kDay(2024, 1, 20);

void seedOnce()
{
    AdminConnection admin;
    // The count alone decides about reseeding, so after changing the generated values the old rows
    // must be deleted by hand. kRecords has to agree with seq_0_to_999999 below, or every Fixture
    // seeds again.
    const int have = admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID LIKE 'BENCH%'"_s).toInt();
    if (have == kRecords)
        return;
    admin.exec(u"DELETE FROM mylog WHERE MACHINEID LIKE 'BENCH%'"_s);
    admin.exec(u"DELETE FROM machines WHERE MACHINEID LIKE 'BENCH%'"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, LASTPART, LASTKATSAYI) SELECT CONCAT('BENCH', seq), 'P0', 1 FROM "
               "seq_0_to_9"_s);
    // seq % 10 picks the machine and n = seq DIV 10 is its record number, at n * 30 s. For n =
    // 54720, midnight on 20 January, 228 % 5 gives P3 and 76 % 2 gives coefficient 1.
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
               "SELECT CONCAT('BENCH', seq % 10), DATE(T), T, CONCAT('P', (seq DIV 10 DIV 240) % 5), "
               "IF((seq DIV 10 DIV 720) % 2 = 0, 1, 1.5), 30 "
               "FROM (SELECT seq, TIMESTAMP('2024-01-01 00:00:00') + INTERVAL (seq DIV 10) * 30 SECOND AS T "
               "FROM seq_0_to_999999) S"_s);
    admin.exec(u"ANALYZE TABLE mylog"_s);
}

struct Fixture {
    // Members are destroyed in reverse order: the repository before the database it was built on,
    // the folder last.
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<AssignRepository> repo;
    Fixture()
    {
        seedOnce();
        db = openTestDatabase(folder);
        repo = std::make_unique<AssignRepository>(*db);
    }
    ~Fixture() { run(db->close()); }
};

void BM_RunsOfOneDay(benchmark::State& state)
{
    Fixture f;
    const QDateTime from(kDay, QTime(0, 0)), to(kDay, QTime(23, 59, 59));
    for (auto _ : state) {
        const QList<PartRun> runs = run(f.repo->runs(kMachine, from, to));
        benchmark::DoNotOptimize(runs);
        state.counters["runs"] = double(runs.size());
    }
}

void BM_BlocksInOneDay(benchmark::State& state)
{
    Fixture f;
    const QDateTime from(kDay, QTime(0, 0)), to(kDay, QTime(23, 59, 59));
    const QDateTime minDate(kDay.addDays(-3), QTime(0, 0));
    // Later than the last seeded record, 4 February 17:19:30.
    const QDateTime now(QDate(2024, 2, 10), QTime(0, 0));
    for (auto _ : state) {
        const QList<PartBlock> blocks = run(f.repo->blocksIn(kMachine, from, to, minDate, now));
        benchmark::DoNotOptimize(blocks);
        state.counters["blocks"] = double(blocks.size());
    }
}

void BM_ActiveBlockOneDay(benchmark::State& state)
{
    Fixture f;
    const QDateTime from(kDay, QTime(0, 0)), to(kDay, QTime(23, 59, 59));
    for (auto _ : state) {
        // P2 runs twice on this day, from 08:00 and from 18:00, two hours each.
        const QList<PartRun> runs = run(f.repo->activeBlock(kMachine, u"P2"_s, from, to));
        benchmark::DoNotOptimize(runs);
    }
}

BENCHMARK(BM_RunsOfOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlocksInOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ActiveBlockOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
