// The part-code fix over a large `mylog`: the parts of a day read as a TIMEID range (what the tab sends) beside the
// same question as DATE(TIMEID), the record list, and the fix of one day's records of one code.
// Run with the test database's env.sh sourced:  build/rel/bench/bench_data_fix_bench
// Fills mylog with TALVORO_BENCH_ROWS rows (default 10,000,000: 50 machines, one record every 20 s per machine over
// about 46 days) once; replaces the test database's mylog.
#include "data/data_fix_repository.h"
#include "bench_database.h"
#include "db_test_support.h"

#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDate kDay(2024, 2, 10);

void fill()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const qint64 rows = qEnvironmentVariableIntValue("TALVORO_BENCH_ROWS") > 0
        ? qEnvironmentVariableIntValue("TALVORO_BENCH_ROWS")
        : 10000000;
    AdminConnection admin;
    const QString have = admin.scalar(u"SELECT COUNT(*) FROM mylog"_s);
    if (have.toLongLong() == rows)
        return;
    admin.exec(u"TRUNCATE mylog"_s);
    // Record k: machine k mod 50, at 2024-01-01 plus (k div 50) * 20 s; the part changes every 500 records.
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) SELECT CONCAT('B', LPAD(seq MOD 50, 2, '0')), "
               "DATE(TIMESTAMP('2024-01-01') + INTERVAL (seq DIV 50) * 20 SECOND), TIMESTAMP('2024-01-01') + "
               "INTERVAL (seq DIV 50) * 20 SECOND, CONCAT('1', LPAD((seq DIV 25000) MOD 40, 6, '0')) "
               "FROM seq_0_to_%1"_s.arg(rows - 1));
    admin.exec(u"ANALYZE TABLE mylog"_s);
}

void BM_PartsOfDayRange(benchmark::State& state)
{
    bench::BenchDatabase b(fill);
    DataFixRepository repo(*b.db);
    for (auto _ : state) {
        const QList<DayPart> parts = run(repo.partsOfDay(kDay, u"B07"_s));
        benchmark::DoNotOptimize(parts);
    }
}

void BM_PartsOfDayDate(benchmark::State& state)
{
    bench::BenchDatabase b(fill);
    for (auto _ : state) {
        const Rows rows = run(b.db->query(
            u"SELECT D.PARTID, COALESCE(P.PARTTEXT, P.PARTID) AS PARCA FROM (SELECT DISTINCT PARTID FROM mylog WHERE "
            "MACHINEID = :M AND DATE(TIMEID) = :TARIH) D LEFT JOIN parts P ON P.PARTID = D.PARTID ORDER BY D.PARTID"_s,
            {{u"M"_s, u"B07"_s}, {u"TARIH"_s, kDay.toString(Qt::ISODate)}}));
        benchmark::DoNotOptimize(rows);
    }
}

void BM_Records(benchmark::State& state)
{
    bench::BenchDatabase b(fill);
    DataFixRepository repo(*b.db);
    const QList<DayPart> parts = run(repo.partsOfDay(kDay, u"B07"_s));
    for (auto _ : state) {
        const QList<DayRecord> records = run(repo.records({kDay, u"B07"_s, parts.first().partId}));
        benchmark::DoNotOptimize(records);
    }
}

// Each round moves the day's records of one code to another and back (two fixes).
void BM_Fix(benchmark::State& state)
{
    bench::BenchDatabase b(fill);
    DataFixRepository repo(*b.db);
    const QString code = run(repo.partsOfDay(kDay, u"B07"_s)).first().partId;
    const QString other = u"9999999"_s;
    qint64 records = 0;
    for (auto _ : state) {
        for (const auto& [from, to] : {std::pair(code, other), std::pair(other, code)}) {
            const QList<DayRecord> list = run(repo.records({kDay, u"B07"_s, from}));
            records = list.size();
            QList<qint64> ids;
            for (const DayRecord& r : list)
                ids << r.id;
            run(repo.fix({kDay, u"B07"_s, from}, to, ids));
        }
    }
    state.counters["records"] = double(records);
}

} // namespace

BENCHMARK(BM_PartsOfDayRange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PartsOfDayDate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Records)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Fix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
