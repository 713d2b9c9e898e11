/*
 * Joins work orders with the production made for them and derives finish day and risk.
 * loadOrderViews reads the orders, fetches production from the earliest open start, lets allocate
 * hand it out to the open orders and passes the result to buildOrderViews. One reading of the
 * clock serves the allocation and the estimates, so they agree on "now".
 */
#include "data/workorder_progress.h"

#include "core/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// An order not yet stored gets id 0 here.
OrderSlot orderSlotOf(const WorkOrder& order)
{
    return OrderSlot{order.id.value_or(0), order.partId, order.target, order.start, order.due, order.machineIds};
}

QList<OrderView> buildOrderViews(const QList<WorkOrder>& orders, const QHash<qint64, OrderProgress>& progress,
                                 const QDateTime& now)
{
    QList<OrderView> views;
    views.reserve(orders.size());
    for (const auto& o : orders) {
        OrderView v{o, std::nullopt, std::nullopt, OrderRisk::None};
        // An order without an id or an entry keeps its progress and finish empty and its risk at
        // None.
        const auto it = o.id ? progress.constFind(*o.id) : progress.cend();
        if (it != progress.cend()) {
            v.progress = *it;
            const double remaining = v.remaining();
            v.finish = estimatedFinish(now, it->recent(), remaining);
            v.risk = orderRisk(o.due, v.finish, now.date(), remaining);
        }
        views.append(std::move(v));
    }
    return views;
}

namespace {

QList<WorkOrder> openOnly(const QList<WorkOrder>& orders)
{
    QList<WorkOrder> out;
    for (const auto& o : orders)
        if (o.status == OrderStatus::Open)
            out.append(o);
    return out;
}

// An empty list asks for every status, so it does not count as only open; repeated Open entries
// do.
bool onlyOpen(const QList<OrderStatus>& statuses)
{
    return !statuses.isEmpty() && statuses.count(OrderStatus::Open) == statuses.size();
}

// The list must not be empty, since first() has no element to return then.
QDateTime earliestStart(const QList<WorkOrder>& orders)
{
    QDateTime first = orders.first().start;
    for (const auto& o : orders)
        if (o.start < first)
            first = o.start;
    return first;
}

QHash<qint64, OrderProgress> allocate(const QList<WorkOrder>& open, ProductionRows rows, const QDateTime& now)
{
    QList<OrderSlot> orderSlots;
    orderSlots.reserve(open.size());
    for (const auto& o : open)
        orderSlots.append(orderSlotOf(o));
    // The last argument is the same clock time seven calendar days back: the 15th at 10:30 gives
    // the 8th at 10:30.
    return allocateProduction(orderSlots, goodHours(std::move(rows.hours), rows.scrap),
                              QDateTime(now.date().addDays(-7), now.time()));
}

} // namespace

QCoro::Task<QList<OrderView>> loadOrderViews(WorkOrderRepository& repository, QList<OrderStatus> statuses)
{
    const QDateTime now = Clock::now();
    const QList<WorkOrder> orders = co_await repository.orders(statuses);
    QList<WorkOrder> open = openOnly(orders);
    QHash<qint64, OrderProgress> progress;
    if (!open.isEmpty()) {
        if (!onlyOpen(statuses)) {
            const QList<OrderStatus> openStatus{OrderStatus::Open};
            open = co_await repository.orders(openStatus);
        }
        // Orders may have been closed between the two reads, and earliestStart needs at least one.
        if (!open.isEmpty()) {
            ProductionRows rows = co_await repository.production(earliestStart(open));
            progress = allocate(open, std::move(rows), now);
        }
    }
    co_return buildOrderViews(orders, progress, now);
}

} // namespace talvoro
