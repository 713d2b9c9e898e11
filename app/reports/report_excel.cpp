/*
 * Builds the workbooks for the cross table, the machine detail and the work orders, and supplies
 * the styles and cell helpers used by other workbook builders too. A builder opens a one-sheet
 * book, writes its headings, moves a row counter down while it goes through the data, sets the
 * column widths and returns the bytes of the finished book. Quantities pass through one rounding
 * helper, so cells hold rounded numbers while the sums are kept unrounded. Apart from the constant
 * styles nothing is shared between calls.
 */
#include "reports/report_excel.h"

#include "core/count_coeff.h"
#include "reports/report_pdf.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
XlsxStyle style(bool bold, double size, XlsxStyle::Align align, QString fill)
{
    XlsxStyle s;
    s.bold = bold;
    s.size = size;
    s.align = align;
    s.fill = std::move(fill);
    return s;
}

} // namespace

// These styles are built during static initialisation, so static objects in other source files
// must not read them while they are being set up. Cells are given their addresses, which stay
// valid while the program runs.
const XlsxStyle ReportExcel::_title = style(true, 12, XlsxStyle::Align::center, QString());
const XlsxStyle ReportExcel::_header = style(true, 11, XlsxStyle::Align::general, u"#E8F0FE"_s);
const XlsxStyle ReportExcel::_headerRight = style(true, 11, XlsxStyle::Align::right, u"#E8F0FE"_s);
const XlsxStyle ReportExcel::_boldRight = style(true, 0, XlsxStyle::Align::right, QString());

std::unique_ptr<XlsxBook> ReportExcel::_book(const QString& sheetName)
{
    auto book = std::make_unique<XlsxBook>();
    book->addSheet(sheetName);
    return book;
}

void ReportExcel::_set(XlsxBook& book, int column, int row, const XlsxValue& value, const XlsxStyle* style)
{
    book.write(0, column, row, value, style);
}

XlsxValue ReportExcel::_qty(double value, int decimals)
{
    if (decimals <= 0)
        return qint64(roundHalfAway(value));
    // The fixed-point text with that many decimals, read back as a number.
    return formatFixed(value, decimals).replace(u',', u'.').toDouble();
}

XlsxValue ReportExcel::_one(double value)
{
    // With 1 decimal the helper takes its double branch; if it returned a whole number here,
    // std::get would throw.
    return std::get<double>(_qty(value, 1));
}

// Parses leniently and does not fail: "08:15:30.5" gives 08:15:30 and "7:5" gives 07:05:00.
// Missing or non-numeric pieces count as 0, pieces after the third are ignored, and an impossible
// time such as "25:00" becomes 00:00.
QTime ReportExcel::timeOfText(const QString& text)
{
    const QStringList pieces = text.split(u':');
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        const int v = pieces[i].section(u'.', 0, 0).trimmed().toInt(&ok);
        parts[i] = ok ? v : 0;
    }
    const QTime t(parts[0], parts[1], parts[2]);
    return t.isValid() ? t : QTime(0, 0);
}

QByteArray ReportExcel::crossTable(const QString& title, const CrossTable& table)
{
    // The layout follows from n: part in column 0, unit in column 1, machines in 2 to n + 1 and
    // the row total in n + 2. Three machines put the total in column 5.
    const int n = int(table.machineNames.size());
    auto book = _book(u"Çapraz Tablo"_s);
    book->merge(0, 0, 0, 0, n + 2, title, &_title);
    _set(*book, 0, 1, u"PARÇA"_s, &_header);
    _set(*book, 1, 1, u"BİRİM"_s, &_header);
    for (int i = 0; i < n; ++i)
        _set(*book, 2 + i, 1, table.machineNames[i], &_headerRight);
    _set(*book, n + 2, 1, u"Toplam"_s, &_headerRight);

    // Column sums for one unit. Amounts in different units cannot be added, so each unit met in
    // the rows gets its own total line.
    struct UnitSum {
        QString unit;
        QList<double> columns;
        int decimals = 0;
    };
    QList<UnitSum> units;
    int row = 2;
    for (const CrossTable::Line& line : table.rows) {
        const int decimals = line.format.decimals();
        _set(*book, 0, row, line.part);
        _set(*book, 1, row, line.format.unit());
        auto it =
            std::find_if(units.begin(), units.end(), [&](const UnitSum& u) { return u.unit == line.format.unit(); });
        if (it == units.end()) {
            units.append({line.format.unit(), QList<double>(n, 0.0), decimals});
            // Appending may move the list's storage, so the iterator is taken again and points at
            // the new last entry.
            it = units.end() - 1;
        }
        // The unit's total line uses the finest precision found among its rows, so no row's
        // decimals are lost in it.
        it->decimals = std::max(it->decimals, decimals);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            // A line with fewer values than there are machines counts as 0 in the columns it
            // lacks.
            const double v = line.values.value(i);
            _set(*book, 2 + i, row, _qty(v, decimals));
            // The unrounded value is added: two amounts of 0.4 without decimals show 0 and 0, but
            // their total of 0.8 shows 1.
            it->columns[i] += v;
            sum += v;
        }
        _set(*book, n + 2, row, _qty(sum, decimals), &_boldRight);
        ++row;
    }
    // Units follow the order in which they first appeared. A single unit is labelled plainly
    // "Toplam", several carry the unit in brackets, and a table without rows gets no total line.
    for (const UnitSum& u : units) {
        _set(*book, 0, row, units.size() == 1 ? u"Toplam"_s : u"Toplam ("_s + u.unit + u")"_s, &_header);
        _set(*book, 1, row, u.unit, &_header);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            _set(*book, 2 + i, row, _qty(u.columns[i], u.decimals), &_headerRight);
            sum += u.columns[i];
        }
        _set(*book, n + 2, row, _qty(sum, u.decimals), &_headerRight);
        ++row;
    }
    book->setWidth(0, 0, 0, 40);
    book->setWidth(0, 1, 1, 10);
    book->setWidth(0, 2, n + 2, 12);
    return book->finish();
}

QByteArray ReportExcel::machineDetail(const Rows& rows)
{
    auto book = _book(u"Günlük Makina Raporu"_s);
    const QStringList headers{u"MAKINA"_s, u"SATIRNO"_s, u"PARCA_KODU"_s, u"PARCA_TANIMI"_s, u"ZAMAN"_s, u"SURE"_s};
    for (int c = 0; c < headers.size(); ++c)
        _set(*book, c, 0, headers[c], &_header);
    int r = 1;
    for (const RowValues& row : rows) {
        _set(*book, 0, r, row.str(u"MAKINA"_s));
        _set(*book, 1, r, qint64(row.intOf(u"SATIRNO"_s)));
        _set(*book, 2, r, row.str(u"PARCA_KODU"_s));
        _set(*book, 3, r, row.str(u"PARCA_TANIMI"_s));
        // The time is stored as a real time value rather than as the source text.
        _set(*book, 4, r, timeOfText(row.str(u"ZAMAN"_s)));
        _set(*book, 5, r, row.dbl(u"SURE"_s));
        ++r;
    }
    const double widths[] = {14, 12, 14, 40, 12, 10};
    for (int c = 0; c < 6; ++c)
        book->setWidth(0, c, c, widths[c]);
    return book->finish();
}

QByteArray ReportExcel::workOrders(const QString& title, const QList<OrderView>& orders,
                                   const QMap<QString, CountFormat>& formats)
{
    auto book = _book(u"İş Emirleri"_s);
    _set(*book, 0, 0, title, &_title);
    const QStringList headers{u"İş Emri"_s, u"Müşteri"_s,       u"İş Kodu"_s, u"İş Tanımı"_s, u"Birim"_s,
                              u"Hedef"_s,   u"Üretilen"_s,      u"Kalan"_s,   u"%"_s,         u"Başlangıç"_s,
                              u"Termin"_s,  u"Tahmini Bitiş"_s, u"Durum"_s,   u"Makinalar"_s, u"Not"_s};
    // The headers stand in row 2, below the title and an empty row. Columns 5 to 8 hold the
    // amounts and the percentage, hence the right alignment.
    for (int c = 0; c < headers.size(); ++c)
        _set(*book, c, 2, headers[c], c >= 5 && c <= 8 ? &_headerRight : &_header);
    int r = 3;
    for (const OrderView& v : orders) {
        // A part without a known format is shown in whole "adet".
        const CountFormat f = formats.value(v.order.partId, CountFormat(0, u"adet"_s));
        const bool open = v.order.status == OrderStatus::Open;
        _set(*book, 0, r, v.order.orderNo);
        _set(*book, 1, r, v.order.customerName.value_or(QString()));
        _set(*book, 2, r, v.order.partId);
        _set(*book, 3, r, v.order.partText);
        _set(*book, 4, r, f.unit());
        _set(*book, 5, r, _qty(v.order.target, f.decimals()));
        // For an order that is not open, the produced, remaining and percent cells stay unwritten.
        // For an open one that has passed its target, the remainder is held at 0 instead of going
        // negative.
        if (open) {
            _set(*book, 6, r, _qty(v.produced(), f.decimals()));
            _set(*book, 7, r, _qty(std::max(0.0, v.remaining()), f.decimals()));
            _set(*book, 8, r, _one(v.percent()));
        }
        _set(*book, 9, r, v.order.start);
        _set(*book, 10, r, v.order.due);
        if (v.finish)
            _set(*book, 11, r, *v.finish);
        else
            _set(*book, 11, r, QString());
        _set(*book, 12, r, orderStatusText(v));
        // Sorts a copy, so the order keeps its own sequence. An empty machine list is written as
        // "Tümü".
        QStringList machines = v.order.machineIds;
        std::sort(machines.begin(), machines.end());
        _set(*book, 13, r, machines.isEmpty() ? u"Tümü"_s : machines.join(u", "_s));
        _set(*book, 14, r, v.order.note.value_or(QString()));
        ++r;
    }
    const double widths[] = {14, 22, 14, 28, 8, 12, 12, 12, 8, 17, 12, 13, 13, 24, 30};
    for (int c = 0; c < 15; ++c)
        book->setWidth(0, c, c, widths[c]);
    return book->finish();
}

} // namespace talvoro
