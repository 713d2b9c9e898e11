/*
 * Turns query rows into the data shown on the machine cards, and works out how the cards are laid
 * out and counted. applyResult indexes the rows by machine and has applyRow refill each card from
 * its row, the display flags and the matching order. The grid and scale functions are plain
 * arithmetic on counts and sizes. Nothing is carried over between calls except what the cards
 * themselves hold.
 */
#include "ui/live/live_logic.h"

#include "core/calendar.h"
#include "core/order_progress.h"

#include <QStringList>

#include <algorithm>

namespace talvoro {

// A value out of range is replaced by the default, not moved to the nearest limit: 4999 gives
// 30000, while 5000 is kept.
int refreshIntervalOf(const RowValues& usersRow)
{
    const qint64 value = usersRow.intOf(QStringLiteral("UPDATE_INTERVAL"));
    return value >= 5000 && value <= std::numeric_limits<int>::max() ? int(value) : 30000;
}

QString partInfoOf(const RowValues& row, const LiveDisplayFlags& flags)
{
    // Collected in a list first, so the separator appears only when both parts are shown and
    // present.
    QStringList parts;
    if (flags.showPartId && !row.isNull(QStringLiteral("PARTID")))
        parts << row.str(QStringLiteral("PARTID"));
    if (flags.showPartText && !row.isNull(QStringLiteral("PARCA")))
        parts << row.str(QStringLiteral("PARCA"));
    return parts.join(QStringLiteral(" · "));
}

// The first order in list order that covers the hour and still has something remaining wins; if
// none has, the first covering one is returned. With 0, 0 and 5 remaining the third is chosen,
// with 0 and 0 the first. The result points into the caller's list and holds only while that list
// is unchanged.
const OrderView* orderOf(const QList<OrderView>& orders, const QString& machineId, const QString& partId,
                         const QDateTime& now)
{
    if (partId.isEmpty())
        return nullptr;
    const QDateTime hour = hourOf(now);
    const OrderView* first = nullptr;
    for (const OrderView& view : orders) {
        if (view.order.partId != partId || !coversHour(orderSlotOf(view.order), machineId, hour))
            continue;
        if (view.remaining() > 0)
            return &view;
        if (!first)
            first = &view;
    }
    return first;
}

QString orderLineOf(const OrderView& view)
{
    return view.order.orderNo + QStringLiteral(" · %") + formatFixed(view.percent(), 0) + QStringLiteral(" · Termin ")
        + formatDmy(view.order.due);
}

// The values point into the given rows, which must outlive the index unchanged. If a machine has
// two rows, the later one replaces the earlier.
QHash<QString, const RowValues*> indexRowsByMachine(const Rows& rows)
{
    QHash<QString, const RowValues*> index;
    index.reserve(rows.size());
    for (const RowValues& row : rows)
        index.insert(row.str(QStringLiteral("MACHINEID")), &row);
    return index;
}

// A null row means the result had nothing for this machine: the figures are then read from an
// empty row, while the name and part text keep what the card held before.
void applyRow(MachineCardData& card, const RowValues* row, const LiveDisplayFlags& flags,
              const QList<OrderView>& orders, const QDateTime& now)
{
    static const RowValues kEmpty;
    const RowValues& r = row ? *row : kEmpty;
    card.efficiency = int(roundHalfEven(r.dbl(QStringLiteral("YUZDELIK"))));
    card.count = r.dbl(QStringLiteral("ADET2"));
    card.countFormat = CountFormat::ofRow(r);
    card.showUnit = flags.showUnit;
    card.showOrderLine = flags.showWorkOrder;

    const double k = activeCoeff(r);
    // The duration is shared out over the coefficient: 30 with a coefficient of 2 is shown as 15.
    // The target shown is not divided; the coefficient meets it only in the state decision below,
    // where a target of 10 becomes 20.
    card.lastDuration = r.dbl(QStringLiteral("LASTDURATION")) / k;
    const double target = r.dbl(QStringLiteral("TARGETDURATION"));
    card.targetDuration = flags.showTargetDuration ? target : 0.0;

    if (row) {
        card.machineText = r.str(QStringLiteral("MACHINETEXT"));
        card.partInfo = partInfoOf(r, flags);
    }

    // With the flag off or no match the pointer is null, which also clears an order line and risk
    // marks left from the last refresh.
    const OrderView* order =
        flags.showWorkOrder ? orderOf(orders, card.machineId, r.str(QStringLiteral("PARTID")), now) : nullptr;
    card.orderLine = order ? orderLineOf(*order) : QString();
    card.late = order && order->risk == OrderRisk::Late;
    card.near = order && order->risk == OrderRisk::Near;

    // The coefficient counts in the decision's target, whatever the card shows.
    card.state = row
        ? decideState(r.intOf(QStringLiteral("LASTHELLO_EPOCH")), r.intOf(QStringLiteral("LASTPARTDATE_EPOCH")),
                      r.intOf(QStringLiteral("ZAMAN_EPOCH")), r.dbl(QStringLiteral("ORTALAMA")), target * k)
        : decideState(-1, -1, -1, -1, -1);
    // Set for a missing row too, so that countStates includes the card.
    card.loaded = true;
}

// Goes by the cards, not the rows: a card without a row is still refreshed, and a row without a
// card is ignored. The number returned is therefore that of the cards, not of the rows matched.
int applyResult(QList<MachineCardData>& cards, const Rows& rows, const LiveDisplayFlags& flags,
                const QList<OrderView>& orders, const QDateTime& now)
{
    const QHash<QString, const RowValues*> index = indexRowsByMachine(rows);
    for (MachineCardData& card : cards)
        applyRow(card, index.value(card.machineId, nullptr), flags, orders, now);
    return int(cards.size());
}

// Takes the first size with enough cells: 7 cards get nine. Beyond 20 cards it stays at twenty
// cells, so the caller cannot expect room for all of them.
GridSize gridSizeFor(int n)
{
    if (n <= 4)
        return {2, 2};
    if (n <= 6)
        return {3, 2};
    if (n <= 9)
        return {3, 3};
    if (n <= 12)
        return {4, 3};
    if (n <= 16)
        return {4, 4};
    return {5, 4};
}

// Fills each line before going down: with three columns, index 7 is in row 2, column 1, both
// counted from 0.
QRect gridCell(int index, GridSize grid, QSize area)
{
    const double w = double(area.width()) / grid.columns;
    const double h = double(area.height()) / grid.rows;
    const int col = index % grid.columns;
    const int row = index / grid.columns;
    // Edges rounded from the exact positions so neighbouring cells meet without gaps.
    const int left = int(std::lround(col * w));
    const int top = int(std::lround(row * h));
    // The size is the distance between two rounded edges, not a rounded size: 100 pixels over
    // three columns give edges 0, 33, 67 and 100, so widths of 33, 34 and 33.
    return QRect(left, top, int(std::lround((col + 1) * w)) - left, int(std::lround((row + 1) * h)) - top);
}

// The tighter side decides, with 300 by 230 as scale 1: 600 by 230 still gives 1, and 150 by 115
// would give 0.5 but is held at 0.55.
double cardScale(double width, double height)
{
    return std::clamp(std::min(width / 300.0, height / 230.0), 0.55, 2.4);
}

bool isWideCard(double width, double height)
{
    return width > height * 1.15;
}

QString formatOneDecimal(double value)
{
    return formatFixed(value, 1);
}

// Cards not yet loaded are left out, so the three counts can add up to less than the list's size.
StateCounts countStates(const QList<MachineCardData>& cards)
{
    StateCounts counts;
    for (const MachineCardData& card : cards) {
        if (!card.loaded)
            continue;
        switch (card.state) {
        case MachineState::green:
            ++counts.green;
            break;
        case MachineState::red:
            ++counts.red;
            break;
        case MachineState::gray:
            ++counts.gray;
            break;
        }
    }
    return counts;
}

} // namespace talvoro
