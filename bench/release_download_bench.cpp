// Download throughput of a 50 MiB release in 64 KiB slices: UpdateRepository::download (slices through the statement
// queue, base64 decode, SHA-256, verified save) against a raw libmariadb loop over the same slice statements.
// Run with the test database's env.sh sourced:  build/rel/bench/bench_release_download_bench
// Replaces the release of the test database.
#include "data/update_repository.h"
#include "db_test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <mysql.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The release is built from 32-bit words, so the size has to divide by four: 52,428,800 bytes make
// 13,107,200 words.
constexpr qint64 kReleaseBytes = 50 * 1024 * 1024;

// Publishes the release once per run and returns its row.
const AppRelease& release(AppDatabase& db)
{
    // Static, so the first benchmark to call this uploads the release and later ones reuse the
    // row, even through another AppDatabase. Callers ask for it before their timed loop, which
    // keeps the upload out of the figures.
    static std::optional<AppRelease> published;
    if (!published) {
        std::vector<quint32> words(size_t(kReleaseBytes / 4));
        QRandomGenerator(42).fillRange(words.data(), words.size());
        // This constructor copies the words, so the array does not depend on the vector.
        const QByteArray bytes(reinterpret_cast<const char*>(words.data()), kReleaseBytes);
        UpdateRepository repo(db);
        run(repo.publish(u"9.9.9.1"_s, u"Talvoro_Setup.exe"_s, bytes, std::nullopt, std::nullopt));
        published = run(repo.latest());
    }
    return *published;
}

void BM_Download(benchmark::State& state)
{
    TempFolder folder;
    TempFolder tmp;
    // On Unix, Qt takes its temporary path from TMPDIR, so this has to be set before the first
    // download.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    auto db = openTestDatabase(folder);
    const AppRelease& r = release(*db);
    UpdateRepository repo(*db);
    for (auto _ : state) {
        const QString path = run(repo.download(r));
        benchmark::DoNotOptimize(path);
    }
    state.SetBytesProcessed(state.iterations() * kReleaseBytes);
    run(db->close());
}

// The same slice statements through the statement queue, without decoding, digest or file: what the queue itself
// costs.
QCoro::Task<void> querySlices(AppDatabase* db)
{
    // SUBSTRING counts from 1, not 0. The version must match the one release() publishes, or the
    // statement finds no row.
    const QString sql = u"SELECT TO_BASE64(SUBSTRING(DATA, :FROM, :LEN)) AS DATA FROM Talvoro_GUI.app_release_chunks "
                        "WHERE PLATFORM = 'windows' AND VERSION = '9.9.9.1' AND PART = :PART"_s;
    const qint64 part = UpdateRepository::kPartBytes;
    const qint64 slice = UpdateRepository::kSliceBytes;
    // With 4 MiB parts and 64 KiB slices, k runs from 0 to 12. Twelve full parts of 64 slices and
    // a last part of 2 MiB with 32 make 800 statements per iteration.
    for (qint64 k = 0; k * part < kReleaseBytes; ++k) {
        for (qint64 offset = 0; offset < std::min(part, kReleaseBytes - k * part); offset += slice) {
            // The offset is zero-based, so the second slice of a part, at offset 65536, is asked
            // for from byte 65537.
            const QVariantMap p{{u"FROM"_s, offset + 1}, {u"LEN"_s, slice}, {u"PART"_s, k}};
            const Rows rows = co_await db->query(sql, p);
            benchmark::DoNotOptimize(rows);
        }
    }
}

void BM_QueueSlices(benchmark::State& state)
{
    TempFolder folder;
    auto db = openTestDatabase(folder);
    // The row is not needed here, only the stored parts. Each benchmark calls this itself because
    // a filter may run it alone.
    release(*db);
    for (auto _ : state)
        run(querySlices(db.get()));
    state.SetBytesProcessed(state.iterations() * kReleaseBytes);
    run(db->close());
}

void BM_RawSlices(benchmark::State& state)
{
    TempFolder folder;
    {
        // The scope closes the program's connection before the raw one opens, so only the raw
        // client is at work in the timed loop.
        auto db = openTestDatabase(folder);
        release(*db);
        run(db->close());
    }
    MYSQL* m = nullptr;
    try {
        m = connectRawAsApp();
    } catch (const std::exception& e) {
        // The failure is reported as this benchmark's error, and the other benchmarks still run.
        state.SkipWithError(e.what());
        return;
    }
    const qint64 part = UpdateRepository::kPartBytes;
    const qint64 slice = UpdateRepository::kSliceBytes;
    for (auto _ : state) {
        for (qint64 k = 0; k * part < kReleaseBytes; ++k) {
            for (qint64 offset = 0; offset < std::min(part, kReleaseBytes - k * part); offset += slice) {
                const QByteArray sql = "SELECT TO_BASE64(SUBSTRING(DATA, " + QByteArray::number(offset + 1) + ", "
                    + QByteArray::number(slice)
                    + ")) AS DATA FROM Talvoro_GUI.app_release_chunks WHERE PLATFORM = 'windows' "
                      "AND VERSION = '9.9.9.1' AND PART = "
                    + QByteArray::number(k);
                mysql_real_query(m, sql.constData(), sql.size());
                // Fetches the whole result to the client, so the transfer is part of the measured
                // time and the connection is free for the next statement.
                MYSQL_RES* res = mysql_store_result(m);
                MYSQL_ROW row = mysql_fetch_row(res);
                const unsigned long* lengths = mysql_fetch_lengths(res);
                // Decoding is timed here, unlike in BM_QueueSlices. TO_BASE64 breaks its text into
                // lines, and fromBase64 skips the line breaks by default.
                benchmark::DoNotOptimize(QByteArray::fromBase64(QByteArray(row[0], qsizetype(lengths[0]))));
                mysql_free_result(res);
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * kReleaseBytes);
    mysql_close(m);
}

// Wall-clock time is used because waiting for the server costs this process hardly any CPU time.
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QueueSlices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawSlices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
