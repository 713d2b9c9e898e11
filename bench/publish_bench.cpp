// Publishing a release of 50 MiB and 200 MiB through UpdateRepository::publish (4 MiB parts through the statement
// queue): time per part, the process's peak memory against the file size, and how long a small statement issued
// while publishing waits (what a live refresh would wait between parts).
// Run with the test database's env.sh sourced:  build/bench/bench/bench_publish_bench
// Replaces the release of the test database.
#include "data/update_repository.h"
#include "db_test_support.h"
#include "probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Peak resident memory of the process so far, in bytes (VmHWM).
qint64 peakMemory()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

QCoro::Task<void> publishWithProbe(AppDatabase* db, QByteArray bytes, qint64* longest)
{
    bool done = false;
    auto probing = bench::probeLongestWait(db, &done, longest);
    UpdateRepository repo(*db);
    co_await repo.publish(u"9.9.9+1"_s, u"Talvoro_Setup.exe"_s, bytes, std::nullopt, std::nullopt);
    done = true;
    co_await probing;
}

void BM_Publish(benchmark::State& state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    TempFolder folder;
    auto db = openTestDatabase(folder);
    std::vector<quint32> words(size_t(size / 4));
    QRandomGenerator(7).fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), size);
    const qint64 before = peakMemory();
    qint64 longest = 0;
    for (auto _ : state)
        run(publishWithProbe(db.get(), bytes, &longest));
    const double parts = double((size + UpdateRepository::kPartBytes - 1) / UpdateRepository::kPartBytes);
    state.counters["parts"] = parts;
    state.counters["s_per_part"] =
        benchmark::Counter(parts * double(state.iterations()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_x_file"] = double(std::max(before, peakMemory())) / double(size);
    state.counters["probe_wait_ms"] = double(longest);
    settle(*db);
    run(db->close());
}

} // namespace

BENCHMARK(BM_Publish)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
