#include "data/row_read.h"

#include "core/errors.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

std::optional<QDateTime> dateTimeOf(const RowValues& row, const QString& column)
{
    const std::optional<QString> text = row.value(column);
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    QDateTime dt = QDateTime::fromString(t.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, u"yyyy-MM-dd"_s);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QDateTime requiredDateTimeOf(const RowValues& row, const QString& column)
{
    std::optional<QDateTime> dt = dateTimeOf(row, column);
    if (!dt)
        throw AppError(u"Veritabanındaki %1 değeri tarih olarak okunamadı."_s.arg(column));
    return *dt;
}

std::optional<QString> optionalStr(const RowValues& row, const QString& column)
{
    return row.value(column);
}

std::optional<qint64> optionalInt(const RowValues& row, const QString& column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.intOf(column);
}

bool isOne(const RowValues& row, const QString& column)
{
    const std::optional<QString> text = row.value(column);
    if (!text)
        return false;
    bool ok = false;
    const qint64 v = text->trimmed().toLongLong(&ok);
    return ok && v == 1;
}

QVariant orNull(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant orNull(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace talvoro
