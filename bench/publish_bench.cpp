// Publishing a release of 50 MiB and 200 MiB through UpdateRepository::publish (4 MiB parts through the statement
// queue): time per part, the process's peak memory against the file size (and the MiB the publication adds to what
// was resident before it), and how long a small statement issued while publishing waits (what a live refresh would
// wait between parts). Under AddressSanitizer freed memory sits in its quarantine (256 MiB), so measure memory in a
// Release build.
// Run with the test database's env.sh sourced:  build/rel/bench/bench_publish_bench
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

// A line of /proc/self/status in bytes (VmHWM: peak resident memory, VmRSS: resident now).
qint64 statusBytes(const char* key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Starts the peak afresh from the memory resident now, so setting up the benchmark does not count.
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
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
    // The file's bytes are held once, as the publishing tab holds them.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), size_t(size / 4));
    resetPeak();
    const qint64 before = statusBytes("VmRSS:");
    qint64 longest = 0;
    for (auto _ : state)
        run(publishWithProbe(db.get(), bytes, &longest));
    const double parts = double((size + UpdateRepository::kPartBytes - 1) / UpdateRepository::kPartBytes);
    state.counters["parts"] = parts;
    state.counters["s_per_part"] =
        benchmark::Counter(parts * double(state.iterations()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The whole process (its libraries, the file and the publication) and what the publication added on top.
    const qint64 peak = std::max(before, statusBytes("VmHWM:"));
    state.counters["peak_x_file"] = double(peak) / double(size);
    state.counters["added_MiB"] = double(peak - before) / 1048576.0;
    state.counters["probe_wait_ms"] = double(longest);
    settle(*db);
    run(db->close());
}

} // namespace

BENCHMARK(BM_Publish)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
