#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace talvoro {

// Column labels of one result, shared by all its rows; a repeated label resolves to its last column.
struct ResultColumns {
    QStringList names;
    QHash<QString, int> index;
};

// One result row with the read helpers every repository uses. The row's cells stay as the server sent them
// (UTF-8 in one block per row) and become texts only when read: a large result costs one allocation a row
// instead of one a cell.
class RowValues {
public:
    RowValues() = default;
    // cells[i] null is a null cell; lengths[i] is the byte length of cell i.
    RowValues(std::shared_ptr<const ResultColumns> columns, const char* const* cells, const unsigned long* lengths);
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
    struct Cell {
        const char* data = nullptr; // null: a null cell or no such column
        qsizetype size = 0;
    };
    Cell cell(const QString& column) const;
    Cell cellAt(int index) const;

    std::shared_ptr<const ResultColumns> m_columns;
    // The end offset of every cell (bit 31 set for a null cell), then the cells' bytes one after another.
    QByteArray m_block;
};

using Rows = QList<RowValues>;

// Reads a decimal/whole number text the way result rows are read (used by RowValues and tests).
qint64 intOfText(const std::optional<QString>& text);
double dblOfText(const std::optional<QString>& text);

} // namespace talvoro
