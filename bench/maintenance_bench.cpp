// The hourly summaries' recompute over a long history: one hour (COMBINEDLOG) and one day (COMBINED_MAINTENANCE),
// whose cost should follow the hour's or the day's records, not every record the tables hold.
// Run with the test database's env.sh sourced:  build/rel/bench/bench_maintenance_bench
// Fills mylog with a record every 30 s and hellolog with one every minute, 08:00 to 24:00, for 20 machines over 60
// days (2.3 M part and 1.2 M alive records) once; replaces the test database's records and summaries.
#include "data/maintenance_repository.h"
#include "bench_database.h"
#include "db_test_support.h"

#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDate kDay(2024, 1, 31);
constexpr qint64 kMachines = 20;
constexpr qint64 kDays = 60;
constexpr qint64 kPartsPerDay = 16 * 120;
constexpr qint64 kHellosPerDay = 16 * 60;

void fill()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AdminConnection admin;
    if (admin.scalar(u"SELECT COUNT(*) FROM mylog"_s).toLongLong() == kMachines * kDays * kPartsPerDay)
        return;
    admin.exec(u"TRUNCATE mylog"_s);
    admin.exec(u"TRUNCATE hellolog"_s);
    admin.exec(u"TRUNCATE combinedlog"_s);
    admin.exec(u"DELETE FROM proc_stub"_s);
    // Record k: machine k mod 20, on day (k div 20) div 1920 from 2024-01-01 at 08:00 plus its place in the day.
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT M, DATE(T), T, "
               "CONCAT('P', (seq DIV 20 DIV %1 + seq MOD 20) MOD 7), 1, 28 + seq MOD 5 FROM (SELECT seq, "
               "CONCAT('B', LPAD(seq MOD 20, 2, '0')) AS M, TIMESTAMP('2024-01-01 08:00:00') + INTERVAL seq DIV 20 "
               "DIV %1 DAY + INTERVAL (seq DIV 20 MOD %1) * 30 SECOND AS T FROM seq_0_to_%2) S"_s.arg(kPartsPerDay)
                   .arg(kMachines * kDays * kPartsPerDay - 1));
    admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT M, DATE(T), T FROM (SELECT "
               "CONCAT('B', LPAD(seq MOD 20, 2, '0')) AS M, TIMESTAMP('2024-01-01 08:00:00') + INTERVAL seq DIV 20 "
               "DIV %1 DAY + INTERVAL (seq DIV 20 MOD %1) MINUTE AS T FROM seq_0_to_%2) S"_s.arg(kHellosPerDay)
                   .arg(kMachines * kDays * kHellosPerDay - 1));
    admin.exec(u"ANALYZE TABLE mylog, hellolog"_s);
}

void BM_Hour(benchmark::State& state)
{
    bench::BenchDatabase b(fill);
    MaintenanceRepository repo(*b.db);
    for (auto _ : state)
        run(repo.combinedMaintenance(kDay, 10));
}

void BM_Day(benchmark::State& state)
{
    bench::BenchDatabase b(fill);
    MaintenanceRepository repo(*b.db);
    for (auto _ : state)
        run(repo.combinedMaintenance(kDay, std::nullopt));
}

} // namespace

BENCHMARK(BM_Hour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Day)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
