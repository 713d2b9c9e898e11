#include "core/column_fit.h"

#include <cmath>

namespace talvoro {

qsizetype storedLength(const QString& text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++count;
    return count;
}

bool fitsColumn(const QString& text, int width)
{
    return storedLength(text) <= width;
}

double storedDecimal(double value, int scale)
{
    const double factor = std::pow(10.0, scale);
    return std::round(value * factor) / factor;
}

bool fitsDecimal(double value, int precision, int scale)
{
    if (!std::isfinite(value))
        return false;
    // Fits when it rounds to at most 10^(precision - scale) minus one unit of the last decimal; compared without
    // scaling, which would leave the exact range of a double for 16 digits.
    return std::abs(value) < std::pow(10.0, precision - scale) - 0.5 * std::pow(10.0, -scale);
}

} // namespace talvoro
