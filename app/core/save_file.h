#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace talvoro {

// Replaces the file at `path` with `bytes` whole or not at all (a temporary file renamed over it: a crash or a full
// disk leaves the earlier file as it was, and readers never see half a file). Gives the reason when it could not.
std::optional<QString> replaceFileWhole(const QString& path, const QByteArray& bytes);

} // namespace talvoro
