// 10,000 "SELECT 1" through AppDatabase against a raw libmariadb loop on the same server.
// Run with the test database's env.sh sourced:  build/rel/bench/bench_select1_bench
#include "data/database.h"
#include "db_test_support.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <mysql.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by both benchmarks, so their times per iteration compare directly.
constexpr int kStatements = 10000;

QCoro::Task<void> selectMany(AppDatabase* db, int n)
{
    const QString sql = u"SELECT 1"_s;
    for (int i = 0; i < n; ++i) {
        // Each answer is awaited before the next statement is issued, so this measures round trips
        // one after another, as the raw loop does.
        const Rows rows = co_await db->query(sql);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_AppDatabase(benchmark::State& state)
{
    TempFolder folder;
    auto db = openTestDatabase(folder);
    for (auto _ : state)
        run(selectMany(db.get(), kStatements));
    // Counts statements, not iterations, so the report shows statements per second.
    state.SetItemsProcessed(state.iterations() * kStatements);
    run(db->close());
}

void BM_RawClient(benchmark::State& state)
{
    MYSQL* m = nullptr;
    try {
        m = connectRawAsApp();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kStatements; ++i) {
            // The 8 is the length of the statement text, which this call takes instead of looking
            // for a terminator.
            mysql_real_query(m, "SELECT 1", 8);
            // The result has to be taken in full before the connection accepts another statement.
            MYSQL_RES* res = mysql_store_result(m);
            benchmark::DoNotOptimize(mysql_fetch_row(res));
            mysql_free_result(res);
        }
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
    mysql_close(m);
}

// No iteration count is fixed, so the library repeats until the timing is steady enough for it.
BENCHMARK(BM_AppDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawClient)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
