#pragma once

#include <QString>

namespace talvoro {

// Characters as the database counts them in a VARCHAR: code points, so a pair of UTF-16 surrogates is one.
qsizetype storedLength(const QString& text);
// Whether the text fits a VARCHAR of this many characters.
bool fitsColumn(const QString& text, int width);

// The value as a DECIMAL(·, scale) column stores it: rounded half away from zero to `scale` decimals.
double storedDecimal(double value, int scale);
// Whether a finite value fits a DECIMAL(precision, scale) column once the server has rounded it.
bool fitsDecimal(double value, int precision, int scale);

} // namespace talvoro
