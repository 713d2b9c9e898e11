#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace talvoro {

// Quantities per shift name, in shift order.
using ShiftQuantities = QList<QPair<QString, double>>;

// Spreads `amount` over the shifts in proportion to their production, cut down to `decimals` places;
// what the cutting lost goes to the largest producer (the earlier one on a tie). Shifts whose share
// is not above 0 are left out; empty or non-positive inputs give an empty list.
ShiftQuantities splitByProduction(const ShiftQuantities& production, int decimals, double amount);

} // namespace talvoro
