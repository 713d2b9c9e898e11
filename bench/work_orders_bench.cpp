// The work-order import's apply (one transaction per order; goal ≤ 5 ms a row) for 1,000 and 10,000 rows, and
// byOrderNo over 50,000 stored orders (goal < 0.5 s, with the peak memory) beside its statement alone. Run with the test database's env.sh sourced; the cases
// reload the test schema and fill it:  build/rel/bench/bench_work_orders_bench
#include "data/workorder_repository.h"
#include "db_test_support.h"
#include "run_task.h"

#include <QCoreApplication>
#include <sys/resource.h>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

WorkOrder order(int i)
{
    WorkOrder o;
    o.orderNo = u"B-%1"_s.arg(i);
    o.partId = u"PARCA-01"_s;
    o.target = 100 + i;
    o.start = QDateTime(QDate(2026, 12, 1), QTime(6, 0));
    o.due = QDate(2027, 1, 1);
    o.machineIds = {u"A01"_s, u"A02"_s};
    return o;
}

// What the import's apply does per row: one insert (its own transaction with the machine rows).
void BM_ImportApply(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        resetDatabase();
        TempFolder folder;
        auto db = openTestDatabase(folder);
        WorkOrderRepository repo(*db);
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i)
            run(repo.insert(order(i), u"BENCH"_s));
        state.PauseTiming();
        run(db->close());
        state.ResumeTiming();
    }
    state.counters["s_per_1000_rows"] = benchmark::Counter(
        double(rows) / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void seedOrders50k()
{
    resetDatabase();
    AdminConnection admin;
    admin.exec(u"INSERT INTO workorders (ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS) "
               "SELECT CONCAT('IE-', seq), 'PARCA-01', 100, '2026-01-01 06:00:00', '2026-12-31', "
               "ELT(1 + seq % 3, 'A', 'T', 'I') FROM seq_1_to_50000"_s);
    admin.exec(u"INSERT INTO workorder_machines (WORKORDERID, MACHINEID) SELECT ID, 'A01' FROM workorders "
               "WHERE ID % 4 = 0"_s);
}

long maxRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void BM_ByOrderNo50k(benchmark::State& state)
{
    seedOrders50k();
    TempFolder folder;
    auto db = openTestDatabase(folder);
    WorkOrderRepository repo(*db);
    for (auto _ : state) {
        const QHash<QString, WorkOrder> orders = run(repo.byOrderNo());
        if (orders.size() != 50000)
            state.SkipWithError("wrong order count");
        benchmark::DoNotOptimize(orders);
    }
    run(db->close());
    state.counters["max_rss_mb"] = double(maxRssMb());
}

// The statement alone (server, transfer and result rows), for comparison with the whole read.
void BM_OrdersStatement50k(benchmark::State& state)
{
    seedOrders50k();
    TempFolder folder;
    auto db = openTestDatabase(folder);
    const OrdersStatement st = ordersStatement({});
    for (auto _ : state) {
        const Rows rows = run(db->query(st.sql, st.params));
        if (rows.size() != 50000)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    run(db->close());
}

BENCHMARK(BM_ImportApply)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ByOrderNo50k)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_OrdersStatement50k)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

} // namespace
