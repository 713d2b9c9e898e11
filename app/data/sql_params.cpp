#include "data/sql_params.h"

#include "core/errors.h"

#include <charconv>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QString bindList(const QStringList& values, const QString& prefix, QVariantMap& params)
{
    return bindList(QVariantList(values.begin(), values.end()), prefix, params);
}

QString bindList(const QVariantList& values, const QString& prefix, QVariantMap& params)
{
    QStringList names;
    names.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = prefix + QString::number(i);
        names.append(u":"_s + name);
        params.insert(name, values[i]);
    }
    return names.join(u", "_s);
}

QString sqlDate(const QDate& date)
{
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString sqlDateTime(const QDateTime& dateTime)
{
    const QTime t = dateTime.time();
    return sqlDate(dateTime.date())
        + u" %1:%2:%3"_s.arg(t.hour(), 2, 10, QLatin1Char('0'))
              .arg(t.minute(), 2, 10, QLatin1Char('0'))
              .arg(t.second(), 2, 10, QLatin1Char('0'));
}

namespace {

QByteArray numberLiteral(double d)
{
    if (!std::isfinite(d))
        throw DbClientError(u"Sayı parametresi geçersiz (NaN veya sonsuz)."_s);
    // Shortest text that reads back as the same double, without an exponent, so that 1.1 stays an exact
    // DECIMAL literal on the server.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (res.ec != std::errc())
        throw DbClientError(u"Sayı parametresi yazılamadı."_s);
    return QByteArray(buf, int(res.ptr - buf));
}

QByteArray quoted(const QByteArray& utf8, const std::function<QByteArray(const QByteArray&)>& escape)
{
    return '\'' + escape(utf8) + '\'';
}

bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

} // namespace

QByteArray sqlLiteral(const QVariant& value, const std::function<QByteArray(const QByteArray&)>& escape)
{
    if (value.isNull() || !value.isValid())
        return QByteArrayLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return numberLiteral(value.toDouble());
    case QMetaType::QDate:
        return quoted(sqlDate(value.toDate()).toUtf8(), escape);
    case QMetaType::QDateTime:
        return quoted(sqlDateTime(value.toDateTime()).toUtf8(), escape);
    case QMetaType::QByteArray:
        // Raw bytes travel as a hex literal, never as text of the connection's character set.
        return "X'" + value.toByteArray().toHex() + '\'';
    default:
        return quoted(value.toString().toUtf8(), escape);
    }
}

QByteArray substituteParameters(const QString& statement, const QVariantMap& params,
                                const std::function<QByteArray(const QByteArray&)>& escape)
{
    if (params.isEmpty())
        return statement.toUtf8();
    QByteArray out;
    out.reserve(statement.size() + 64);
    QChar quote; // the quote character of the literal we are in, or null
    qsizetype plainFrom = 0;
    const qsizetype n = statement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = statement[i];
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                ++i; // escaped character inside a literal
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char(':') || i + 1 >= n || !isNameChar(statement[i + 1]))
            continue;
        qsizetype end = i + 1;
        while (end < n && isNameChar(statement[end]))
            ++end;
        const QString name = statement.mid(i + 1, end - i - 1);
        const auto it = params.constFind(name);
        if (it == params.cend())
            throw DbClientError(u"There is no parameter with name: "_s + name);
        out += statement.mid(plainFrom, i - plainFrom).toUtf8();
        out += sqlLiteral(*it, escape);
        plainFrom = end;
        i = end - 1;
    }
    out += statement.mid(plainFrom).toUtf8();
    return out;
}

} // namespace talvoro
