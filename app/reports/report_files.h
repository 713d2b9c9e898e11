#pragma once

#include <QByteArray>
#include <QString>

namespace talvoro {

// The name a document travels under (print job, sharing): every run of characters other than A-Z, a-z, 0-9,
// the Turkish letters and "-" becomes one "_", then ".pdf". "A / 13.12.2026" gives "A_13_12_2026.pdf".
QString documentName(const QString& title);

// A suggested file name by the same rule, so a machine or unit name with "/", "\", ":" or quotes never
// leaves the chosen folder: the stem made safe, then the extension (".xlsx").
QString safeFileName(const QString& stem, const QString& extension);

// A path chosen in a save dialog with the extension (".xlsx", ".pdf") appended unless it already ends with it in
// any case: "rapor.XLSX" stays, "rapor.xls" becomes "rapor.xls.xlsx".
QString withExtension(const QString& path, const QString& extension);

// Writes the bytes to a temporary file beside the path and moves it into place, so a failure never leaves a
// half-written file under the user's name. Throws AppError.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace talvoro
