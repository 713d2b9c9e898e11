// Steps the benchmarks against the test database share: a connection for one benchmark, and the timing of a load
// against its statements alone.
#pragma once

#include "data/database.h"
#include "db_test_support.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace talvoro::bench {

// A connection for one benchmark, opened after `fill` (which fills the database once, or nothing); at the end
// it waits until the connection's queue is empty, then closes it.
struct BenchDatabase {
    test::TempFolder folder;
    std::unique_ptr<AppDatabase> db;

    explicit BenchDatabase(void (*fill)() = nullptr)
    {
        if (fill)
            fill();
        db = test::openTestDatabase(folder);
    }
    ~BenchDatabase()
    {
        test::settle(*db);
        test::run(db->close());
    }
};

// What one run of measureLoadAgainstStatements took, in milliseconds per iteration.
struct LoadAgainstStatements {
    double statementsMs = 0;
    double loadMs = 0;
};

// Per iteration, the statements alone and then the whole load through the same connection; reports
// `statements_ms` and `load_ms` and returns them.
template <typename Statements, typename Load>
LoadAgainstStatements measureLoadAgainstStatements(benchmark::State& state, Statements statements, Load load)
{
    LoadAgainstStatements total;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(statements());
        total.statementsMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        load();
        total.loadMs += double(t.nsecsElapsed()) / 1e6;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    total.statementsMs /= n;
    total.loadMs /= n;
    state.counters["statements_ms"] = total.statementsMs;
    state.counters["load_ms"] = total.loadMs;
    return total;
}

} // namespace talvoro::bench
