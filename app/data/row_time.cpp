#include "data/row_time.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

std::optional<QDateTime> parseSqlDateTime(const QString& text)
{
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
        const int ms = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QDateTime dateTimeOf(const RowValues& row, const QString& column)
{
    const std::optional<QString> text = row.value(column);
    const std::optional<QDateTime> value = text ? parseSqlDateTime(*text) : std::nullopt;
    if (!value)
        throw RowFormatError(u"%1 bir tarih değil: %2"_s.arg(column, text ? u"'"_s + *text + u"'"_s : u"NULL"_s));
    return *value;
}

} // namespace talvoro
