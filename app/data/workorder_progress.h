#pragma once

#include "core/order_progress.h"
#include "data/workorder_repository.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// A work order with its progress, estimated finish day and risk. Only open orders carry a progress.
struct OrderView {
    WorkOrder order;
    std::optional<OrderProgress> progress;
    std::optional<QDate> finish;
    OrderRisk risk = OrderRisk::None;

    double produced() const { return progress ? progress->produced() : 0.0; }
    // Not capped: an order that received more than its target shows more than 100.
    double percent() const { return order.target > 0 ? produced() / order.target * 100.0 : 0.0; }
    double remaining() const { return order.target - produced(); }
};

// The slot the allocation sees for an order.
OrderSlot orderSlotOf(const WorkOrder& order);

// Views of the orders in their order; those with an entry in `progress` get their finish day and risk.
QList<OrderView> buildOrderViews(const QList<WorkOrder>& orders, const QHash<qint64, OrderProgress>& progress,
                                 const QDateTime& now);

// Every order of these statuses (default the open ones; empty: all) with the production since the
// earliest start of an open order handed out to the open ones. "Now" is Clock::now().
QCoro::Task<QList<OrderView>> loadOrderViews(WorkOrderRepository& repository,
                                             QList<OrderStatus> statuses = {OrderStatus::Open});

} // namespace talvoro
