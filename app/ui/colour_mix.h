#pragma once

#include <QColor>

namespace talvoro {

// The colour a share t (0..1) of the way from a to b, alpha included (animated borders and tints).
QColor mixColours(const QColor& a, const QColor& b, double t);

} // namespace talvoro
