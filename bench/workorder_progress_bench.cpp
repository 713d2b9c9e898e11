// Allocation of 50 machines × 90 days of hourly production to 300 open orders (goal: under 100 ms).
// No database: the rows are made in memory.  build/rel/bench/bench_workorder_progress_bench
#include "core/order_progress.h"

#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// The four sizes set the load: 50 machines × 90 days × 24 hours give 108,000 hour rows to share
// among 300 orders.
constexpr int kMachines = 50;
constexpr int kDays = 90;
constexpr int kOrders = 300;
constexpr int kParts = 60;

const QDateTime kFirstDay(QDate(2024, 1, 1), QTime(0, 0));

// Pads the number with zeros to three digits, so 7 gives "PARCA-007". Orders, hours and scrap must
// all take their names from here, or their parts would not match.
QString partName(int i)
{
    return u"PARCA-%1"_s.arg(i, 3, 10, QLatin1Char('0'));
}

// Fixed formulas instead of random numbers, so that runs stay comparable. Targets lie between 500
// and 4499; order 10 (i = 9) asks for 833 pieces.
QList<OrderSlot> makeSlots()
{
    QList<OrderSlot> out;
    for (int i = 0; i < kOrders; ++i) {
        OrderSlot s;
        s.orderId = i + 1;
        s.partId = partName(i % kParts);
        s.target = 500 + (i * 37) % 4000;
        s.start = kFirstDay.addDays((i * 7) % 60);
        s.due = kFirstDay.date().addDays(30 + (i * 11) % 90);
        if (i % 3 == 0) // a third of the orders are bound to two machines
            s.machineIds = {u"M%1"_s.arg(i % kMachines), u"M%1"_s.arg((i + 1) % kMachines)};
        out.append(s);
    }
    return out;
}

// Rows come out in time order. A machine changes its part every seven days: machine 3 makes part 3
// on days 0 to 6 and part 4 from day 7.
QList<HourProduction> makeHours()
{
    QList<HourProduction> out;
    out.reserve(kMachines * kDays * 24);
    for (int d = 0; d < kDays; ++d)
        for (int h = 0; h < 24; ++h)
            for (int m = 0; m < kMachines; ++m) {
                const QDateTime hour(kFirstDay.date().addDays(d), QTime(h, 0));
                out.append(
                    HourProduction{u"M%1"_s.arg(m), partName((m + d / 7) % kParts), hour, double(20 + (m * h) % 30)});
            }
    return out;
}

// Uses the part formula of makeHours, so that a scrap row meets production of the same machine,
// part and day.
QList<DayScrap> makeScrap()
{
    QList<DayScrap> out;
    for (int d = 0; d < kDays; ++d)
        for (int m = 0; m < kMachines; m += 5)
            out.append(DayScrap{u"M%1"_s.arg(m), partName((m + d / 7) % kParts), kFirstDay.addDays(d), 15});
    return out;
}

void BM_AllocateProduction(benchmark::State& state)
{
    const QList<OrderSlot> orderSlots = makeSlots();
    const QList<HourProduction> hours = makeHours();
    const QDateTime recent = kFirstDay.addDays(kDays - 7);
    for (auto _ : state) {
        auto result = allocateProduction(orderSlots, hours, recent);
        benchmark::DoNotOptimize(result);
    }
    state.counters["hours"] = double(hours.size());
}
BENCHMARK(BM_AllocateProduction)->Unit(benchmark::kMillisecond);

void BM_GoodHoursAndAllocation(benchmark::State& state)
{
    const QList<OrderSlot> orderSlots = makeSlots();
    const QList<HourProduction> hours = makeHours();
    const QList<DayScrap> scrap = makeScrap();
    const QDateTime recent = kFirstDay.addDays(kDays - 7);
    // The scrap deduction runs inside the timed loop; the difference from BM_AllocateProduction is
    // roughly its cost.
    for (auto _ : state) {
        auto result = allocateProduction(orderSlots, goodHours(hours, scrap), recent);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_GoodHoursAndAllocation)->Unit(benchmark::kMillisecond);

} // namespace
