#pragma once

#include "data/database.h"
#include "data/row_time.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvoro {

// Reads the server's text of a DATETIME or DATE column as local time; none when NULL or unreadable.
// (dateTimeOf in row_time.h is the form that fails the read instead.)
inline std::optional<QDateTime> optionalDateTimeOf(const RowValues& row, const QString& column)
{
    return parseSqlDateTime(row.value(column));
}
// The column's text, or none when NULL.
std::optional<QString> optionalStr(const RowValues& row, const QString& column);
// The column as a whole number, or none when NULL.
std::optional<qint64> optionalInt(const RowValues& row, const QString& column);
// The column as a real number (0 when it is no number), or none when NULL.
std::optional<double> optionalDbl(const RowValues& row, const QString& column);
// True exactly when the column reads as the whole number 1 (flags such as AKTIF, HAFTASONU).
bool isOne(const RowValues& row, const QString& column);

// Every row read by the record's fromRow, in order.
template <typename T>
QList<T> recordsOf(const Rows& rows)
{
    QList<T> out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out.append(T::fromRow(row));
    return out;
}

// Parameter values: none becomes NULL.
QVariant orNull(const std::optional<QString>& value);
QVariant orNull(const std::optional<qint64>& value);

} // namespace talvoro
