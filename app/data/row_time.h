#pragma once

#include "core/errors.h"
#include "data/database.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvoro {

// A value of a result row that does not read as what the program needs (a NULL or malformed date).
// It is no user sentence: friendlyError shows the general text and logs this one.
class RowFormatError : public Failure {
public:
    using Failure::Failure;
};

// The database's text of a DATE ("2024-03-01") or DATETIME ("2024-03-01 10:00:00[.ffffff]") as a local
// date-time; none for anything else.
std::optional<QDateTime> parseSqlDateTime(const QString& text);
// The same for a column value that may be NULL.
inline std::optional<QDateTime> parseSqlDateTime(const std::optional<QString>& text)
{
    return text ? parseSqlDateTime(*text) : std::nullopt;
}
// The column as a local date-time; a NULL or unreadable value throws RowFormatError.
QDateTime dateTimeOf(const RowValues& row, const QString& column);
// The day of a DATE or DATETIME column, without a local date-time on the way; same refusals.
QDate dateOf(const RowValues& row, const QString& column);

} // namespace talvoro
