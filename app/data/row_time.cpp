/*
 * Turns the server's date texts into Qt dates and times. parseStamp tries the fast fixed-width
 * reader first and falls back to a regular expression for the looser forms. Its result keeps date
 * and time apart, so dateOf can take the day without building a local date-time. Failure differs
 * by entry point: parseSqlDateTime returns none, while dateOf and dateTimeOf throw through
 * notADate.
 */
#include "data/row_time.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

struct Stamp {
    QDate date;
    QTime time;
};

// The digits at text[from, from + count) as a number; -1 when one of them is no digit.
int digitsAt(const QString& text, qsizetype from, qsizetype count)
{
    // The caller must have checked that the range lies inside the text. A number read here is not
    // negative, so -1 cannot be mistaken for one.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

// "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss", the forms the server sends for DATE and DATETIME columns, read
// without the regular expression: large results carry one or two of them per row. False for any other form.
bool readPlain(const QString& text, std::optional<Stamp>& out)
{
    // The length is tested first because it keeps the fixed positions below in range: up to index
    // 9 for 10 characters, up to 18 for 19.
    const qsizetype n = text.size();
    if ((n != 10 && n != 19) || text.at(4) != u'-' || text.at(7) != u'-')
        return false;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return false;
    int hour = 0, minute = 0, second = 0;
    if (n == 19) {
        if (text.at(10) != u' ' || text.at(13) != u':' || text.at(16) != u':')
            return false;
        hour = digitsAt(text, 11, 2);
        minute = digitsAt(text, 14, 2);
        second = digitsAt(text, 17, 2);
        if (hour < 0 || minute < 0 || second < 0)
            return false;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // True means the form matched, not that the date exists: "2024-02-30" sets none and still
    // returns true, so parseStamp stops there without trying the regular expression.
    out = date.isValid() && time.isValid() ? std::optional<Stamp>(Stamp{date, time}) : std::nullopt;
    return true;
}

std::optional<Stamp> parseStamp(const QString& text)
{
    std::optional<Stamp> plain;
    if (readPlain(text, plain))
        return plain;
    // Takes what readPlain leaves: surrounding spaces, a T separator, missing seconds and a
    // fraction of up to six digits. Being static, it is built once.
    static const QRegularExpression form(
        u"^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,6}))?)?)?$"_s);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        // The fraction is cut to milliseconds, not rounded: "5" is padded to 500 and "123456"
        // becomes 123.
        const int ms = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid())
            return std::nullopt;
    }
    return Stamp{date, time};
}

// Text is quoted and a null is not, so the message tells an empty cell from NULL.
[[noreturn]] void notADate(const QString& column, const std::optional<QString>& text)
{
    throw RowFormatError(u"%1 bir tarih değil: %2"_s.arg(column, text ? u"'"_s + *text + u"'"_s : u"NULL"_s));
}

} // namespace

std::optional<QDateTime> parseSqlDateTime(const QString& text)
{
    const std::optional<Stamp> stamp = parseStamp(text);
    if (!stamp)
        return std::nullopt;
    return QDateTime(stamp->date, stamp->time);
}

QDate dateOf(const RowValues& row, const QString& column)
{
    const std::optional<QString> text = row.value(column);
    const std::optional<Stamp> stamp = text ? parseStamp(*text) : std::nullopt;
    // notADate does not return, so stamp holds a value from here on.
    if (!stamp)
        notADate(column, text);
    return stamp->date;
}

QDateTime dateTimeOf(const RowValues& row, const QString& column)
{
    const std::optional<QString> text = row.value(column);
    const std::optional<QDateTime> value = text ? parseSqlDateTime(*text) : std::nullopt;
    if (!value)
        notADate(column, text);
    return *value;
}

} // namespace talvoro
