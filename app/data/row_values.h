#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace talvoro {

// Column labels of one result, shared by all its rows; a repeated label resolves to its last column.
struct ResultColumns {
    QStringList names;
    QHash<QString, int> index;
};

// One result row with the read helpers every repository uses.
class RowValues {
public:
    RowValues() = default;
    RowValues(std::shared_ptr<const ResultColumns> columns, std::vector<std::optional<QString>> values);
    // Builds a row from a plain map (tests, computed rows).
    static RowValues fromMap(const QVariantMap& map);

    bool has(const QString& column) const;
    std::optional<QString> value(const QString& column) const;
    bool isNull(const QString& column) const;
    QString str(const QString& column) const;
    qint64 intOf(const QString& column) const;
    double dbl(const QString& column) const;

    const QStringList& columns() const;
    QVariantMap toMap() const;

private:
    std::shared_ptr<const ResultColumns> m_columns;
    std::vector<std::optional<QString>> m_values;
};

using Rows = QList<RowValues>;

// Reads a decimal/whole number text the way result rows are read (used by RowValues and tests).
qint64 intOfText(const std::optional<QString>& text);
double dblOfText(const std::optional<QString>& text);

} // namespace talvoro
