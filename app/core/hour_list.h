#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace talvoro {

// The next whole hour by the wall clock (the calendar, not 3600 seconds): the hours of the hourly summaries.
QDateTime nextWallHour(const QDateTime& hour);

// Whole hours as a short text to keep in the settings file: each run of consecutive hours as its first hour and how
// many follow ("2026-03-10 08+2, 2026-03-11 23"). The hours are taken sorted, each once.
QString hourListText(const QList<QDateTime>& hours);
// The hours of such a text, ascending, each once; a piece that cannot be read is left out.
QList<QDateTime> hourListOf(const QString& text);

} // namespace talvoro
