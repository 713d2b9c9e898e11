#pragma once

#include <QByteArray>
#include <QString>

namespace talvoro {

// Files handed to another program (an attachment, a report opened with the default program) go into a folder
// of this run that only this user can enter. The shared temp folder is open to every user of the machine: a
// fixed name there can be read by others, taken first or pointed elsewhere. The folder gets a name nobody can
// know beforehand; when it went away or stopped being private, a new one is made (never the old name again).
// Both throw AppError.
QString privateFileFolder();

// Writes the bytes under `name` into the private folder (replacing a file of this run of that name) and gives
// the file's path.
QString writePrivateFile(const QString& name, const QByteArray& bytes);

} // namespace talvoro
