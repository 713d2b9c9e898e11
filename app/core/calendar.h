#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvoro {

// Calendar helpers on local wall-clock values; weeks start on Monday. Day steps are calendar days.

// 7 → "07", 123 → "123".
QString two(int value);
// "05.03.2024"; the year is not padded and the time of day is not shown.
QString formatDmy(const QDate& date);
QString formatDmy(const QDateTime& dateTime);
// Monday 00:00 of the week.
QDateTime startOfWeek(const QDateTime& dateTime);
QDateTime startOfMonth(const QDateTime& dateTime);
// The last day of the month at 00:00.
QDateTime endOfMonth(const QDateTime& dateTime);
int daysInMonth(const QDateTime& dateTime);
// ISO 8601 week number (the week's year is not returned).
int isoWeek(const QDateTime& dateTime);
int isoWeek(const QDate& date);

// "Pazartesi" … "Pazar", indexed by weekday − 1 (Monday = 1).
const QStringList& turkishDayNames();
QString dayName(const QDate& date);

// "OCAK" … "ARALIK", January first.
const QStringList& turkishMonthNames();
QString monthName(const QDate& date);

// How the date buttons and headings name a day, a week and a month: "13.12.2026 Pazar",
// "07.12.2026 – 13.12.2026" (the week holding the date, Monday to Sunday) and "ARALIK 2026".
QString dayWithName(const QDate& date);
QString weekSpanText(const QDate& date);
QString monthYearText(const QDate& date);

// Seconds since midnight of "7:05", "07:05" or "23:59:59"; none for anything else.
std::optional<int> parseTimeInput(const QString& text);
// "[bugün|dün|yarın|day.month[.year]] hours:minutes[:seconds]" against the caller's present time.
std::optional<QDateTime> parseDateTimeInput(const QString& text, const QDateTime& now);

} // namespace talvoro
