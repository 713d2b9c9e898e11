#pragma once

#include "core/count_coeff.h"

#include <QMap>
#include <QString>

#include <optional>

namespace talvoro {

// A typed quantity: trimmed, every comma read as a decimal point, a finite number above 0; else none. Not
// rounded, so "1.500,5" (two separators) and "inf" give none.
std::optional<double> parsePositiveDecimal(const QString& text);

// The part's count format from a map of them, else 0 decimals and "adet".
CountFormat countFormatOf(const QMap<QString, CountFormat>& formats, const QString& partId);

} // namespace talvoro
