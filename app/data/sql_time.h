#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvoro {

// A server DATETIME text ("yyyy-MM-dd HH:mm:ss", a fraction ignored) as a local date-time; none when it
// does not read.
std::optional<QDateTime> parseSqlDateTime(const std::optional<QString>& text);

} // namespace talvoro
