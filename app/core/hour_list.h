#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace talvoro {

// The hours of the hourly summaries are the server's wall clock (its TARIH and SAAT): a date and an hour of the day,
// with no time zone between them. They are carried as QDateTime in UTC, which has no summer time, so an hour that a
// local clock skips in spring or repeats in autumn is one hour like any other, neither lost nor doubled.
QDateTime wallHour(const QDate& date, int hour);
// The wall-clock hour a time falls in, from its date and hour as written, whatever its Qt::TimeSpec (a local time in
// the hour that summer time skips is not valid as a QDateTime but keeps both).
QDateTime wallHourOf(const QDateTime& time);
// The next wall-clock hour (the calendar's, not 3600 seconds of a local clock).
QDateTime nextWallHour(const QDateTime& hour);

// The most days back a change may re-code (the widest rights); see assignDaysBack.
constexpr int kMostAssignDaysBack = 365;
// The most hours one change touches: its range reaches the widest rights' first day, a day for a window left open
// over midnight, and today. A longer run in a stored text is damage, not hours.
constexpr int kMostHoursOfAChange = (kMostAssignDaysBack + 2) * 24;

// The union of two hour lists, sorted, each hour once.
QList<QDateTime> mergeHours(QList<QDateTime> a, const QList<QDateTime>& b);
// The hours of `a` that are not in `b`, sorted.
QList<QDateTime> withoutHours(const QList<QDateTime>& a, const QList<QDateTime>& b);

// Wall-clock hours as a short text to keep in a file: each run of consecutive hours as its first hour and how many
// follow ("2026-03-10 08+2, 2026-03-11 23"); a run longer than kMostHoursOfAChange is written in pieces, so that
// every text written reads back. The hours are taken sorted, each once.
QString hourListText(const QList<QDateTime>& hours);
// A stored text of hours, read: those a recompute may take now, and the pieces beyond that reach as text.
struct StoredHours {
    QList<QDateTime> hours; // ascending, each once
    // Pieces of hours that are still to come as of the program's clock: a computer clock set behind makes real hours
    // look so. They are kept as they were written, for a later read under a right clock, and never recomputed.
    QString beyond;
};
// The wall-clock hours of such a text. What cannot be hours is left out with a line in the debug log: a piece that
// is not readable, or a run longer than kMostHoursOfAChange. Every past hour is read, however old: a kept hour's
// summary is wrong until it is recomputed. Hours more than a day after the hour of now (Clock::now(); the server's
// clock may be a day ahead) go to `beyond`, also with a log line; a run is cut by arithmetic before any of its
// hours is made.
StoredHours readStoredHours(const QString& text);
// Every hour of such a text, those beyond the clock's reach included: what is to be kept, not what a run may take.
QList<QDateTime> everyStoredHour(const QString& text);
// Those of the hours a recompute may take now: the clock's reach of readStoredHours.
QList<QDateTime> hoursInReach(const QList<QDateTime>& hours);
// The hours of readStoredHours alone.
QList<QDateTime> hourListOf(const QString& text);

} // namespace talvoro
