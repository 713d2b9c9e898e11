#include "data/row_values.h"

#include <QLocale>

#include <cmath>

namespace talvoro {

RowValues::RowValues(std::shared_ptr<const ResultColumns> columns, std::vector<std::optional<QString>> values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{}

RowValues RowValues::fromMap(const QVariantMap& map)
{
    auto cols = std::make_shared<ResultColumns>();
    std::vector<std::optional<QString>> values;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        cols->index.insert(it.key(), int(cols->names.size()));
        cols->names.append(it.key());
        if (it.value().isNull())
            values.emplace_back(std::nullopt);
        else
            values.emplace_back(it.value().toString());
    }
    return RowValues(std::move(cols), std::move(values));
}

bool RowValues::has(const QString& column) const
{
    return m_columns && m_columns->index.contains(column);
}

std::optional<QString> RowValues::value(const QString& column) const
{
    if (!m_columns)
        return std::nullopt;
    const auto it = m_columns->index.constFind(column);
    if (it == m_columns->index.cend())
        return std::nullopt;
    return m_values[size_t(*it)];
}

bool RowValues::isNull(const QString& column) const
{
    return !value(column).has_value();
}

QString RowValues::str(const QString& column) const
{
    return value(column).value_or(QString());
}

qint64 RowValues::intOf(const QString& column) const
{
    return intOfText(value(column));
}

double RowValues::dbl(const QString& column) const
{
    return dblOfText(value(column));
}

const QStringList& RowValues::columns() const
{
    static const QStringList empty;
    return m_columns ? m_columns->names : empty;
}

QVariantMap RowValues::toMap() const
{
    QVariantMap map;
    if (!m_columns)
        return map;
    for (auto it = m_columns->index.cbegin(); it != m_columns->index.cend(); ++it) {
        const auto& v = m_values[size_t(it.value())];
        map.insert(it.key(), v ? QVariant(*v) : QVariant());
    }
    return map;
}

qint64 intOfText(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    const QString t = text->trimmed();
    bool ok = false;
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = dblOfText(t);
    if (d == 0.0 || !std::isfinite(d))
        return 0;
    // Halves away from zero.
    return qint64(d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5));
}

double dblOfText(const std::optional<QString>& text)
{
    if (!text)
        return 0.0;
    bool ok = false;
    // The C locale without group separators: "3,5" and "1,000" are not plain numbers.
    static const QLocale plain = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    const double d = plain.toDouble(text->trimmed(), &ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

} // namespace talvoro
