/*
 * Reads cells so that NULL stays distinct from 0 or empty text, and turns absent optionals back
 * into null parameters for binding.
 */
#include "data/row_read.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

std::optional<QString> optionalStr(const RowValues& row, const QString& column)
{
    return row.value(column);
}

std::optional<qint64> optionalInt(const RowValues& row, const QString& column)
{
    // intOf answers 0 for a null cell, so null is tested first; a column the row lacks also counts
    // as null.
    if (row.isNull(column))
        return std::nullopt;
    return row.intOf(column);
}

std::optional<double> optionalDbl(const RowValues& row, const QString& column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.dbl(column);
}

bool isOne(const RowValues& row, const QString& column)
{
    const std::optional<QString> text = row.value(column);
    if (!text)
        return false;
    // Stricter than intOf: " 1 " is true, but "1.0" is false because it is no whole-number text.
    bool ok = false;
    const qint64 v = text->trimmed().toLongLong(&ok);
    return ok && v == 1;
}

QVariant orNull(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant orNull(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace talvoro
