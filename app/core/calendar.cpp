/*
 * Computes week and month boundaries, formats dates as day.month.year with Turkish names, and
 * reads typed times and dates. The boundary functions work on the date part alone, so the time of
 * day in their argument is dropped. Typed text goes through two private readers that check form
 * and range and return none on a mismatch; the public parsers turn their results into seconds or a
 * QDateTime.
 */
#include "core/calendar.h"

#include "core/turkish.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QString two(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString formatDmy(const QDate& date)
{
    return two(date.day()) + u'.' + two(date.month()) + u'.' + QString::number(date.year());
}

QString formatDmy(const QDateTime& dateTime)
{
    return formatDmy(dateTime.date());
}

QDateTime startOfWeek(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the step is 0 on a Monday and -6 on a
    // Sunday.
    return QDateTime(d.addDays(1 - d.dayOfWeek()), QTime(0, 0));
}

QDateTime startOfMonth(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0));
}

QDateTime endOfMonth(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    // This is the start of the last day, so a moment later on that day compares greater than the
    // result.
    return QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), QTime(0, 0));
}

int daysInMonth(const QDateTime& dateTime)
{
    return dateTime.date().daysInMonth();
}

int isoWeek(const QDate& date)
{
    // The Thursday of a week decides which year the week counts in. For Friday 01.01.2027 it is
    // 31.12.2026, 364 days after 1 January, which gives 364 / 7 + 1 = 53.
    const QDate thursday = date.addDays(4 - date.dayOfWeek());
    const qint64 n = QDate(thursday.year(), 1, 1).daysTo(thursday);
    return int(n / 7 + 1);
}

int isoWeek(const QDateTime& dateTime)
{
    return isoWeek(dateTime.date());
}

const QStringList& turkishDayNames()
{
    static const QStringList names{u"Pazartesi"_s, u"Salı"_s,      u"Çarşamba"_s, u"Perşembe"_s,
                                   u"Cuma"_s,      u"Cumartesi"_s, u"Pazar"_s};
    return names;
}

QString dayName(const QDate& date)
{
    // An invalid date has weekday 0, which would index the list at -1.
    return date.isValid() ? turkishDayNames().at(date.dayOfWeek() - 1) : QString();
}

const QStringList& turkishMonthNames()
{
    static const QStringList names{u"OCAK"_s,   u"ŞUBAT"_s,   u"MART"_s,  u"NİSAN"_s, u"MAYIS"_s, u"HAZİRAN"_s,
                                   u"TEMMUZ"_s, u"AĞUSTOS"_s, u"EYLÜL"_s, u"EKİM"_s,  u"KASIM"_s, u"ARALIK"_s};
    return names;
}

QString monthName(const QDate& date)
{
    return date.isValid() ? turkishMonthNames().at(date.month() - 1) : QString();
}

QString dayWithName(const QDate& date)
{
    return formatDmy(date) + u' ' + dayName(date);
}

QString weekSpanText(const QDate& date)
{
    const QDate monday = date.addDays(1 - date.dayOfWeek());
    return formatDmy(monday) + u" – "_s + formatDmy(monday.addDays(6));
}

QString monthYearText(const QDate& date)
{
    return monthName(date) + u' ' + QString::number(date.year());
}

namespace {

struct ClockTime {
    int hours = 0, minutes = 0, seconds = 0;
};

std::optional<ClockTime> readTime(const QString& text)
{
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression form(u"^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The seconds group is optional, and hasCaptured tells a missing one from "00".
    const ClockTime t{m.captured(1).toInt(), m.captured(2).toInt(), m.hasCaptured(3) ? m.captured(3).toInt() : 0};
    if (t.hours > 23 || t.minutes > 59 || t.seconds > 59)
        return std::nullopt;
    return t;
}

std::optional<QDate> readDate(const QString& text, int defaultYear)
{
    static const QRegularExpression form(u"^([0-9]{1,2})\\.([0-9]{1,2})(?:\\.([0-9]{4}))?$"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    // Without a year the default decides validity too: "29.02" is accepted only when that year is
    // a leap year.
    const int year = m.hasCaptured(3) ? m.captured(3).toInt() : defaultYear;
    // QDate refuses days that the month does not have instead of rolling them over.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<int> parseTimeInput(const QString& text)
{
    const auto t = readTime(text.trimmed());
    if (!t)
        return std::nullopt;
    // "7:05" gives 7 × 3600 + 5 × 60 = 25500; the largest result is 86399.
    return t->hours * 3600 + t->minutes * 60 + t->seconds;
}

std::optional<QDateTime> parseDateTimeInput(const QString& text, const QDateTime& now)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList words = simpleLower(text.trimmed()).split(blanks);
    if (words.size() > 2)
        return std::nullopt;
    // split returns at least one word, even for empty text, so last() and first() have an element;
    // an empty word fails here.
    const auto time = readTime(words.last());
    if (!time)
        return std::nullopt;
    const QDate today = now.date();
    std::optional<QDate> day;
    // A time on its own means today. With now on 01.03.2024, "dün 23:30" gives 29.02.2024 23:30.
    if (words.size() == 1 || words.first() == u"bugün"_s)
        day = today;
    else if (words.first() == u"dün"_s)
        day = today.addDays(-1);
    else if (words.first() == u"yarın"_s)
        day = today.addDays(1);
    else
        day = readDate(words.first(), today.year());
    if (!day)
        return std::nullopt;
    return QDateTime(*day, QTime(time->hours, time->minutes, time->seconds));
}

} // namespace talvoro
