#pragma once

#include "core/count_coeff.h"
#include "core/machine_state.h"
#include "data/database.h"
#include "data/workorder_progress.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace talvoro {

// The live values of one machine card; the page writes them, the card only reads them.
struct MachineCardData {
    QString machineId;
    QString machineText;
    QString partInfo;
    QString orderLine;
    bool late = false;
    bool near = false;
    int efficiency = 0;
    double count = 0.0;
    CountFormat countFormat;
    bool showUnit = true;
    double lastDuration = 0.0;
    double targetDuration = 0.0; // 0: no target shown
    MachineState state = MachineState::gray;
    bool loaded = false;
    // The user shows work orders: the order line keeps its place even when empty, so the rows line up.
    bool showOrderLine = false;

    bool operator==(const MachineCardData&) const = default;
};

// The user's display settings (users row).
struct LiveDisplayFlags {
    bool showPartId = false;
    bool showPartText = false;
    bool showTargetDuration = false;
    bool showUnit = true;
    bool showWorkOrder = false;
};

// UPDATE_INTERVAL in milliseconds from 5000 on (the settings forms accept 5 s as their lowest); otherwise (0, null,
// unreadable included) 30000.
int refreshIntervalOf(const RowValues& usersRow);

// "P-10 · Flanş" from PARTID and PARCA as the flags allow; the empty text when nothing is shown.
QString partInfoOf(const RowValues& row, const LiveDisplayFlags& flags);

// The order a card shows for machine m running part p at `now`: the first covering order with something
// left to make, else the first covering one; none without a part or a covering order.
const OrderView* orderOf(const QList<OrderView>& orders, const QString& machineId, const QString& partId,
                         const QDateTime& now);

// "2024-117 · %45 · Termin 14.03.2025".
QString orderLineOf(const OrderView& view);

// Rows by MACHINEID (null as empty); a later row of the same machine wins.
QHash<QString, const RowValues*> indexRowsByMachine(const Rows& rows);

// Sets a card from its result row, or from no row (the machine is missing from the result).
void applyRow(MachineCardData& card, const RowValues* row, const LiveDisplayFlags& flags,
              const QList<OrderView>& orders, const QDateTime& now);

// Applies a result to the cards; returns how many cards were set.
int applyResult(QList<MachineCardData>& cards, const Rows& rows, const LiveDisplayFlags& flags,
                const QList<OrderView>& orders, const QDateTime& now);

struct GridSize {
    int columns = 2;
    int rows = 2;
    bool operator==(const GridSize&) const = default;
};

// The fixed grid for n cards, at most 5 × 4.
GridSize gridSizeFor(int cardCount);
// Cell of card i in an area; cards past the last row lie below the area.
QRect gridCell(int index, GridSize grid, QSize area);

// The card's scale: min(w / 300, h / 230) within 0.55 … 2.4.
double cardScale(double width, double height);
// Wide layout when the width is above 1.15 × the height.
bool isWideCard(double width, double height);

// One decimal with a decimal comma (12.34 → 12,3).
QString formatOneDecimal(double value);

// The states of loaded cards, counted: green, red, gray.
struct StateCounts {
    int green = 0;
    int red = 0;
    int gray = 0;
};
StateCounts countStates(const QList<MachineCardData>& cards);

} // namespace talvoro
