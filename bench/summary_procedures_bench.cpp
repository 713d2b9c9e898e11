// The report procedures over a plant's summarised year: 100 machines × 365 days × 6 hours (219,000 hours of 2023).
// REPORT_SHIFT for a day shift and a night shift over a month and over the year, the cross table over a month and
// over the year, and the hours of five machines over the year. Run with the test database's env.sh sourced:
//   build/rel/bench/bench_summary_procedures_bench
// The hours are written once (machines BRP0..BRP99) and kept for later runs; rows= counts the rows a call gives.

#include "bench_database.h"
#include "db_test_support.h"

#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kHours = 100 * 365 * 6;

void seedOnce()
{
    AdminConnection admin;
    if (admin.scalar(u"SELECT COUNT(*) FROM combinedlog WHERE MACHINEID LIKE 'BRP%'"_s).toInt() == kHours)
        return;
    admin.exec(u"DELETE FROM combinedlog WHERE MACHINEID LIKE 'BRP%'"_s);
    admin.exec(u"DELETE FROM machines WHERE MACHINEID LIKE 'BRP%'"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) "
               "SELECT CONCAT('BRP', seq), CONCAT('Bench ', LPAD(seq, 2, '0')), 'BRPTYPE', 1 FROM seq_0_to_99"_s);
    // Every third hour from 04:00 to 19:00; a machine makes one of four parts a week, a part the next week.
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, "
               "YESIL_SN, KIRMIZI_SN) SELECT CONCAT('BRP', seq % 100), '2023-01-01' + INTERVAL (seq DIV 600) DAY, "
               "4 + 3 * ((seq DIV 100) % 6), CONCAT('BRPP', ((seq DIV 600) DIV 7 + seq % 100) % 4), 180, 180, 20, "
               "3600, 3000, 600 FROM seq_0_to_"_s
               + QString::number(kHours - 1));
    admin.exec(u"ANALYZE TABLE combinedlog"_s);
}

// A call's rows are read through the program's connection; "no data" counts as none.
qsizetype callRows(AppDatabase& db, const QString& statement)
{
    try {
        return run(db.query(statement)).size();
    } catch (const std::exception&) {
        return 0;
    }
}

void runCall(benchmark::State& state, const QString& statement)
{
    bench::BenchDatabase f(seedOnce);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = callRows(*f.db, statement);
    state.counters["rows"] = double(rows);
}

// Arguments: 0 a month, 1 the year; 0 the day shift, 1 the night shift.
void BM_ShiftReport(benchmark::State& state)
{
    const QString last = state.range(0) ? u"2023-12-31"_s : u"2023-06-30"_s;
    const QString first = state.range(0) ? u"2023-01-01"_s : u"2023-06-01"_s;
    const QString window = state.range(1) ? u"'19:00:00', '07:00:00'"_s : u"'07:00:00', '19:00:00'"_s;
    runCall(state, u"CALL REPORT_SHIFT('%1', '%2', %3)"_s.arg(first, last, window));
}
BENCHMARK(BM_ShiftReport)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"year", "night"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Argument: 0 a month, 1 the year.
void BM_CrossTable(benchmark::State& state)
{
    runCall(state,
            state.range(0) ? u"CALL REPORT_CROSS_TABLE('2023-01-01', '2023-12-31')"_s
                           : u"CALL REPORT_CROSS_TABLE('2023-06-01', '2023-06-30')"_s);
}
BENCHMARK(BM_CrossTable)->Arg(0)->Arg(1)->ArgName("year")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PersonelHoursOfFiveMachines(benchmark::State& state)
{
    runCall(state, u"CALL PERSONEL_HOURS('2023-01-01', '2024-01-01', 'BRP1,BRP2,BRP3,BRP4,BRP5')"_s);
}
BENCHMARK(BM_PersonelHoursOfFiveMachines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
