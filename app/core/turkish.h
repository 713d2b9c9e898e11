#pragma once

#include <QString>

namespace talvoro {

// Locale-independent case mapping, one character for one character (QString::toLower turns "İ" into
// two characters). Turkish pairs: İ/i and I/ı; every other letter maps as Unicode's simple mapping.
QString turkishLower(const QString& text);
QString turkishUpper(const QString& text);

// Case-insensitive key for comparing typed names: per-character simple lowering, so "İ" and "I"
// both become "i" while the length stays the same.
QString plainLower(const QString& text);

} // namespace talvoro
