// The working-timeline computation alone (no database): the worst case of a day of alternating one-second
// records, and a typical day of 50 machines. Run: build/rel/bench/bench_work_timeline_bench
#include "core/work_timeline.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace talvoro;

namespace {

void BM_AlternatingSecondsOneMachine(benchmark::State& state)
{
    QList<WorkRecord> records;
    records.reserve(86400);
    for (int s = 0; s < 86400; ++s)
        records.append(WorkRecord{s, s, s % 2 ? 100.0 : 10.0, 10.0});
    for (auto _ : state) {
        const QList<WorkSegment> segments = buildWorkTimeline(0, 0, {}, records);
        benchmark::DoNotOptimize(segments);
    }
}

// Alternating states of at least 300 s keep ~280 segments through every pass (no collapse in the first merge).
void BM_AlternatingLongStretchesOneMachine(benchmark::State& state)
{
    QList<WorkRecord> records;
    for (int s = 0; s + 300 < 86400; s += 301)
        records.append(WorkRecord{s, s + 300, (s / 301) % 2 ? 100.0 : 10.0, 10.0});
    for (auto _ : state) {
        const QList<WorkSegment> segments = buildWorkTimeline(0, 16, {}, records);
        benchmark::DoNotOptimize(segments);
        state.counters["segments"] = double(segments.size());
    }
}

struct MachineDay {
    QList<HelloRun> runs;
    QList<WorkRecord> records;
};

// Two shifts with short breaks; a part every ~30 s, now and then slow or stopped.
QList<MachineDay> typicalDays(int machines)
{
    QRandomGenerator rng(42);
    QList<MachineDay> out;
    for (int m = 0; m < machines; ++m) {
        MachineDay day;
        for (int start = 6 * 3600; start < 22 * 3600; start += 2 * 3600)
            day.runs.append(HelloRun{start + int(rng.bounded(120)), start + 7000 - int(rng.bounded(600))});
        for (int t = 6 * 3600; t < 22 * 3600;) {
            const double avg = 30;
            const int roll = int(rng.bounded(100));
            const double d = roll < 90 ? 25 + rng.bounded(10.0) : roll < 97 ? 120 : 400;
            day.records.append(WorkRecord{t, t + int(d), d, avg});
            t += int(d) + int(rng.bounded(4));
        }
        out.append(day);
    }
    return out;
}

void BM_FiftyMachinesTypicalDay(benchmark::State& state)
{
    const QList<MachineDay> days = typicalDays(50);
    qsizetype records = 0;
    for (const auto& d : days)
        records += d.records.size();
    for (auto _ : state) {
        for (const MachineDay& d : days) {
            const QList<WorkSegment> segments = buildWorkTimeline(0, 0, d.runs, d.records);
            benchmark::DoNotOptimize(segments);
        }
    }
    state.counters["records"] = double(records);
}

BENCHMARK(BM_AlternatingSecondsOneMachine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlternatingLongStretchesOneMachine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiftyMachinesTypicalDay)->Unit(benchmark::kMillisecond);

} // namespace
