/*
 * Keeps a result row as one block of bytes and reads typed values out of it by column label. The
 * block starts with one 32-bit end offset per column, followed by the cells' bytes; a cell begins
 * where the one before it ends. The constructor and fromMap both fill it through buildBlock, and
 * the readers reach it through cellAt. Numbers are parsed straight from the bytes when they have a
 * plain form, and otherwise go through a QString to intOfText or dblOfText.
 */
#include "data/row_values.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>

namespace talvoro {

namespace {

// Marks a null cell in its end offset. This leaves 31 bits for the offset itself, so the cells of
// a row must stay below 2 GB in total.
constexpr quint32 kNullBit = 0x80000000u;

quint32 offsetAt(const QByteArray& block, int index)
{
    quint32 v = 0;
    // Copied with memcpy because a byte buffer need not be aligned for a quint32.
    std::memcpy(&v, block.constData() + qsizetype(index) * qsizetype(sizeof(quint32)), sizeof v);
    return v;
}

// A block of n cells: the offsets, then the bytes. Cells longer in total than 2 GB cannot come from one row.
template <typename CellAt>
QByteArray buildBlock(int n, CellAt cellAt)
{
    // cellAt is called twice for each cell, here to add up the sizes and below to copy, so it must
    // give the same answer both times.
    qsizetype bytes = 0;
    for (int i = 0; i < n; ++i)
        bytes += cellAt(i).second;
    const qsizetype head = qsizetype(n) * qsizetype(sizeof(quint32));
    QByteArray block(head + bytes, Qt::Uninitialized);
    char* out = block.data();
    quint32 end = 0;
    for (int i = 0; i < n; ++i) {
        const auto [data, size] = cellAt(i);
        if (data && size > 0)
            std::memcpy(out + head + end, data, size_t(size));
        end += quint32(size);
        // A null cell repeats the previous end, so the next cell still finds its start. The cells
        // "12", null, "abc" store 2, 2 with the null bit, and 5, in a block of 12 + 5 bytes. An
        // empty text has no bytes either, but lacks the bit.
        const quint32 v = data ? end : (end | kNullBit);
        std::memcpy(out + qsizetype(i) * qsizetype(sizeof(quint32)), &v, sizeof v);
    }
    return block;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Plain "-123" / "123.45" texts, the way the server sends numbers; anything else takes the text path.
std::optional<qint64> plainWhole(const char* p, qsizetype n)
{
    const bool negative = n > 0 && p[0] == '-';
    const qsizetype first = negative ? 1 : 0;
    const qsizetype digits = n - first;
    // Eighteen digits stay below 10^18, which fits a qint64, so the loop needs no overflow check.
    // A lone "-" has no digits and is refused.
    if (digits < 1 || digits > 18)
        return std::nullopt;
    qint64 v = 0;
    for (qsizetype i = first; i < n; ++i) {
        if (!isDigit(p[i]))
            return std::nullopt;
        v = v * 10 + (p[i] - '0');
    }
    return negative ? -v : v;
}

std::optional<double> plainDecimal(const char* p, qsizetype n)
{
    if (n < 1 || n > 40)
        return std::nullopt;
    qsizetype i = p[0] == '-' ? 1 : 0;
    const qsizetype intStart = i;
    while (i < n && isDigit(p[i]))
        ++i;
    if (i == intStart)
        return std::nullopt;
    if (i < n) {
        // At least one digit is required on both sides of the point, so ".5", "5." and "1e5" are
        // left to the text path.
        if (p[i] != '.')
            return std::nullopt;
        const qsizetype fracStart = ++i;
        while (i < n && isDigit(p[i]))
            ++i;
        if (i == fracStart || i != n)
            return std::nullopt;
    }
    double d = 0;
    // from_chars ignores the locale, so the point is the decimal sign on every system.
    const auto r = std::from_chars(p, p + n, d);
    if (r.ec != std::errc() || r.ptr != p + n)
        return std::nullopt;
    return d;
}

// Works on the magnitude and puts the sign back: 2.5 gives 3 and -2.5 gives -3, where a plain
// floor(d + 0.5) would give -2.
qint64 roundHalfAway(double d)
{
    if (d == 0.0 || !std::isfinite(d))
        return 0;
    return qint64(d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5));
}

} // namespace

RowValues::RowValues(std::shared_ptr<const ResultColumns> columns, const char* const* cells,
                     const unsigned long* lengths)
    : m_columns(std::move(columns))
{
    const int n = m_columns ? int(m_columns->names.size()) : 0;
    // cells and lengths must hold an entry for each column name. The bytes are copied, so both
    // arrays may go once the constructor returns; the length of a null cell is not read.
    m_block = buildBlock(
        n, [&](int i) { return std::pair<const char*, qsizetype>(cells[i], cells[i] ? qsizetype(lengths[i]) : 0); });
}

RowValues RowValues::fromMap(const QVariantMap& map)
{
    auto cols = std::make_shared<ResultColumns>();
    QList<std::optional<QByteArray>> values;
    // Names, index and values grow together in the map's key order, so position i means the same
    // column in all three.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        cols->index.insert(it.key(), int(cols->names.size()));
        cols->names.append(it.key());
        if (it.value().isNull())
            values.append(std::nullopt);
        else
            values.append(it.value().toString().toUtf8());
    }
    RowValues row;
    row.m_columns = std::move(cols);
    row.m_block = buildBlock(int(values.size()), [&](int i) {
        const auto& v = values[i];
        return v ? std::pair<const char*, qsizetype>(v->constData(), v->size())
                 : std::pair<const char*, qsizetype>(nullptr, 0);
    });
    return row;
}

RowValues::Cell RowValues::cellAt(int index) const
{
    const quint32 v = offsetAt(m_block, index);
    if (v & kNullBit)
        return {};
    // The previous cell may be null, so its flag is masked off before its end serves as this
    // start. In the example above, cell 2 begins at 2 and has 5 - 2 = 3 bytes.
    const quint32 begin = index > 0 ? (offsetAt(m_block, index - 1) & ~kNullBit) : 0;
    const qsizetype head = m_columns->names.size() * qsizetype(sizeof(quint32));
    return Cell{m_block.constData() + head + begin, qsizetype(v - begin)};
}

RowValues::Cell RowValues::cell(const QString& column) const
{
    if (!m_columns)
        return {};
    const auto it = m_columns->index.constFind(column);
    if (it == m_columns->index.cend())
        return {};
    return cellAt(*it);
}

bool RowValues::has(const QString& column) const
{
    return m_columns && m_columns->index.contains(column);
}

std::optional<QString> RowValues::value(const QString& column) const
{
    const Cell c = cell(column);
    if (!c.data)
        return std::nullopt;
    return QString::fromUtf8(c.data, c.size);
}

// Also true for a column the result does not have; has() tells the two cases apart.
bool RowValues::isNull(const QString& column) const
{
    return !cell(column).data;
}

QString RowValues::str(const QString& column) const
{
    const Cell c = cell(column);
    return c.data ? QString::fromUtf8(c.data, c.size) : QString();
}

qint64 RowValues::intOf(const QString& column) const
{
    const Cell c = cell(column);
    if (!c.data)
        return 0;
    // Tries the cheapest reading first: "42" ends here, "12.5" is refused at the point and is
    // rounded to 13 below, and " 7 " reaches intOfText, which trims it.
    if (const auto whole = plainWhole(c.data, c.size))
        return *whole;
    // A whole number too long for the plain path reads exactly through the text; only a decimal is rounded.
    if (std::memchr(c.data, '.', size_t(c.size)))
        if (const auto d = plainDecimal(c.data, c.size))
            return roundHalfAway(*d);
    return intOfText(QString::fromUtf8(c.data, c.size));
}

double RowValues::dbl(const QString& column) const
{
    const Cell c = cell(column);
    if (!c.data)
        return 0.0;
    // Text with spaces around it or an exponent is refused here and read by dblOfText, so "1e3"
    // still gives 1000.
    if (const auto d = plainDecimal(c.data, c.size))
        return *d;
    return dblOfText(QString::fromUtf8(c.data, c.size));
}

const QStringList& RowValues::columns() const
{
    // The function returns a reference, so a row without columns needs a list that outlives the
    // call.
    static const QStringList empty;
    return m_columns ? m_columns->names : empty;
}

QVariantMap RowValues::toMap() const
{
    QVariantMap map;
    if (!m_columns)
        return map;
    // Walks the index and not the names, so a repeated label appears once, with the value of the
    // column it resolves to.
    for (auto it = m_columns->index.cbegin(); it != m_columns->index.cend(); ++it) {
        const Cell c = cellAt(it.value());
        map.insert(it.key(), c.data ? QVariant(QString::fromUtf8(c.data, c.size)) : QVariant());
    }
    return map;
}

qint64 intOfText(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    const QString t = text->trimmed();
    bool ok = false;
    // Whole numbers are tried before doubles because a double cannot hold every qint64 exactly. "
    // 2.5 " fails here and rounds to 3; a text that is no number ends as 0.
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return whole;
    // Halves away from zero.
    return roundHalfAway(dblOfText(t));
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
    // Infinite and NaN results are turned into 0 as well, so callers can calculate with the value
    // unchecked.
    return ok && std::isfinite(d) ? d : 0.0;
}

} // namespace talvoro
