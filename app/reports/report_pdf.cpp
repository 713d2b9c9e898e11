/*
 * Lays out the daily, period and work-order reports as PDF documents and renders them to bytes.
 * The document functions turn rows into text cells, wrap them in tables and flows with the small
 * frame helpers, and finish without rendering anything. The coroutines at the end call the
 * matching document function and pass its result to build. The frame helpers are public and give
 * other reports the same look. Columns are addressed by index throughout, so headers, cells,
 * widths and alignment sets must change together.
 */
#include "reports/report_pdf.h"

#include "core/clock.h"
#include "core/count_coeff.h"

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QColor kNoteColor(0x61, 0x61, 0x61);

// A missing count gives an empty cell, while a count of 0 is still printed with its unit.
QString countText(const ReportRow& row)
{
    return row.count ? row.format.withUnit(*row.count) : QString();
}

// The seven work columns shared by the daily and period tables. The daily table puts two cells
// before them (nine columns) and the period table three (ten), so a cell added here shifts both
// tables and their index sets.
QStringList workCells(const ReportRow& row)
{
    return {countText(row),
            ReportPdf::_num(row.average, 2),
            ReportPdf::_num(row.target, 2),
            row.powerOn,
            row.processing,
            row.stop,
            row.efficiency ? u"%"_s + ReportPdf::_num(row.efficiency, 1) : QString()};
}

// Each count is added together with its row's own format, as rows may be in different units. Rows
// without a count are skipped.
UnitTotals totalsOf(const QList<ReportRow>& rows)
{
    UnitTotals totals;
    for (const ReportRow& row : rows) {
        if (row.count)
            totals.add(row.format, *row.count);
    }
    return totals;
}

// A machine without rows still gets its section: the heading then says "0 adet" and the table has
// headers but no body.
QList<PdfElement> section(const ActiveMachine& machine, const QList<ReportRow>& rows)
{
    const UnitTotals totals = totalsOf(rows);
    QList<QStringList> body;
    for (const ReportRow& row : rows) {
        QStringList cells{row.day ? row.day->toString(u"dd.MM.yyyy"_s) : QString(), row.dayName, row.part};
        cells += workCells(row);
        body.append(cells);
    }
    PdfParagraph heading = ReportPdf::_heading(
        machine.name + u"  •  Toplam "_s + (totals.isEmpty() ? u"0 adet"_s : totals.format()), 11, 10, 4);
    return {heading,
            ReportPdf::_table({u"TARİH"_s, u"GÜN"_s, u"PARÇA"_s, u"MİKTAR"_s, u"ORT."_s, u"HEDEF"_s, u"POWER"_s,
                               u"İŞLEME"_s, u"DURMA"_s, u"VERİM"_s},
                              body, {1.2, 1.1, 2.6, 1.2, 0.8, 0.8, 1.0, 1.0, 1.0, 0.8}, {3, 4, 5, 6, 7, 8, 9})};
}

// A smaller rank sorts earlier: late orders, then those near their due date, then the rest.
int riskRank(OrderRisk risk)
{
    switch (risk) {
    case OrderRisk::Late:
        return 0;
    case OrderRisk::Near:
        return 1;
    case OrderRisk::None:
        break;
    }
    return 2;
}

} // namespace

// The risk is looked at only for open orders; any other status gives its own label, whatever the
// risk says.
QString orderStatusText(const OrderView& view)
{
    if (view.order.status != OrderStatus::Open)
        return statusLabel(view.order.status);
    switch (view.risk) {
    case OrderRisk::Late:
        return u"Gecikiyor"_s;
    case OrderRisk::Near:
        return u"Termin yakın"_s;
    case OrderRisk::None:
        break;
    }
    return u"Açık"_s;
}

PdfTheme ReportPdf::_theme(const QString& fontRoot)
{
    return loadPdfTheme(fontRoot);
}

PdfDocument ReportPdf::_document(const QString& title)
{
    PdfDocument document;
    document.title = title;
    // The creation time is read at each call, so two documents from the same data can carry
    // different times.
    document.created = Clock::now();
    return document;
}

PdfFlow ReportPdf::_flow(const QString& title, QList<PdfElement> content, bool landscape)
{
    PdfFlow flow;
    flow.landscape = landscape;
    flow.headerTitle = title;
    flow.content = std::move(content);
    return flow;
}

// Column numbers in the right-aligned set start at 0, as do those the highlight function is asked
// about. Without a highlight function or total the table simply carries none.
PdfTable ReportPdf::_table(QStringList headers, QList<QStringList> rows, QList<double> widths, QSet<int> right,
                           std::function<bool(int, int)> highlight, std::optional<QStringList> total)
{
    PdfTable t;
    t.headers = std::move(headers);
    t.rows = std::move(rows);
    t.widths = std::move(widths);
    t.right = std::move(right);
    t.highlight = std::move(highlight);
    t.total = std::move(total);
    return t;
}

PdfParagraph ReportPdf::_heading(const QString& text, double size, double above, double below)
{
    PdfParagraph p;
    p.text = text;
    p.size = size;
    p.bold = true;
    p.spaceAbove = above;
    p.spaceBelow = below;
    // Keeps a heading from being left alone at the foot of a page while its table starts on the
    // next.
    p.keepWithNext = true;
    return p;
}

PdfParagraph ReportPdf::_note(const QString& text)
{
    PdfParagraph p;
    p.text = text;
    p.size = 8;
    p.color = kNoteColor;
    return p;
}

// No value gives an empty text, which keeps "not known" apart from a real zero printed as "0,00".
QString ReportPdf::_num(std::optional<double> value, int decimals)
{
    return value ? formatFixed(*value, decimals) : QString();
}

// A date that is unset and one that is set but invalid both give an empty text.
QString ReportPdf::_date(const std::optional<QDate>& date)
{
    return date && date->isValid() ? date->toString(u"dd.MM.yyyy"_s) : QString();
}

QByteArray ReportPdf::build(const PdfDocument& document, const QString& fontRoot)
{
    return buildPdf(document, fontRoot);
}

PdfDocument ReportPdf::dailyDocument(const QString& title, const QList<ReportRow>& rows)
{
    QList<QStringList> body;
    for (const ReportRow& row : rows)
        body.append(QStringList{row.machineName, row.part} + workCells(row));
    // Only the amount is totalled; the averages, targets, times and efficiency of separate rows
    // stay blank in this line.
    const QStringList total{u"TOPLAM"_s, QString(), totalsOf(rows).format(), QString(), QString(), QString(), QString(),
                            QString(),   QString()};
    PdfDocument document = _document(title);
    document.flows.append(
        _flow(title,
              {_table({u"MAKİNA"_s, u"PARÇA"_s, u"MİKTAR"_s, u"ORT."_s, u"HEDEF"_s, u"POWER"_s, u"İŞLEME"_s, u"DURMA"_s,
                       u"VERİM"_s},
                      body, {1.2, 2.6, 1.3, 0.9, 0.9, 1.1, 1.1, 1.1, 0.9}, {2, 3, 4, 5, 6, 7, 8}, {}, total)}));
    return document;
}

PdfDocument ReportPdf::periodDocument(const QString& title, const QList<ActiveMachine>& machines,
                                      const QList<ReportRow>& rows, bool pagePerMachine)
{
    // Groups the rows by machine id, keeping their order within a machine. The sections follow the
    // machine list, so rows of a machine that is not in the list do not appear.
    QHash<QString, QList<ReportRow>> byMachine;
    for (const ReportRow& row : rows)
        byMachine[row.machineId].append(row);
    PdfDocument document = _document(title);
    QList<PdfElement> all;
    for (const ActiveMachine& machine : machines) {
        // A machine id without rows yields an empty list here, not a missing section.
        const QList<PdfElement> s = section(machine, byMachine.value(machine.id));
        if (pagePerMachine)
            document.flows.append(_flow(title, s));
        else
            all += s;
    }
    // Without page breaks all sections share this one flow. With them it is added only when the
    // machine list was empty, so that the document still has one flow with the title.
    if (!pagePerMachine || document.flows.isEmpty())
        document.flows.append(_flow(title, all));
    return document;
}

PdfDocument ReportPdf::workOrdersDocument(const QString& title, const QList<OrderView>& orders,
                                          const QMap<QString, CountFormat>& formats)
{
    // Works on a copy, leaving the caller's list alone. The sort is stable: orders with the same
    // risk and due date keep the order they came in.
    QList<OrderView> sorted = orders;
    std::stable_sort(sorted.begin(), sorted.end(), [](const OrderView& a, const OrderView& b) {
        if (riskRank(a.risk) != riskRank(b.risk))
            return riskRank(a.risk) < riskRank(b.risk);
        return a.order.due < b.order.due;
    });
    UnitTotals targets;
    UnitTotals produced;
    QList<QStringList> body;
    // Holds one flag per body row in the same sorted order, so that a table row index finds its
    // own order.
    QList<bool> marked;
    for (const OrderView& v : sorted) {
        const CountFormat format = formats.value(v.order.partId, CountFormat(0, u"adet"_s));
        targets.add(format, v.order.target);
        produced.add(format, v.produced());
        const bool open = v.order.status == OrderStatus::Open;
        // For orders that are not open, the produced, remaining and percent cells are empty. The
        // remainder does not go below 0: a target of 100 with 120 produced leaves 0, not -20.
        body.append({v.order.orderNo, v.order.customerName.value_or(QString()), v.order.partId,
                     format.withUnit(v.order.target), open ? format.format(v.produced()) : QString(),
                     open ? format.format(std::max(0.0, v.remaining())) : QString(),
                     open ? u"%"_s + _num(v.percent(), 0) : QString(), _date(v.order.due), _date(v.finish),
                     orderStatusText(v)});
        marked.append(v.risk != OrderRisk::None);
    }
    const QStringList total{u"TOPLAM"_s,       QString::number(sorted.size()) + u" iş emri"_s,
                            QString(),         targets.format(),
                            produced.format(), QString(),
                            QString(),         QString(),
                            QString(),         QString()};
    PdfDocument document = _document(title);
    // The highlight function marks column 9, the status, for orders at risk. It captures its own
    // copy of the flags because the table keeps the function after this call has returned. value()
    // answers false for a row index outside the list.
    document.flows.append(_flow(
        title,
        {_table(
             {u"İŞ EMRİ"_s, u"MÜŞTERİ"_s, u"İŞ KODU"_s, u"HEDEF"_s, u"ÜRETİLEN"_s, u"KALAN"_s, u"%"_s, u"TERMİN"_s,
              u"TAHMİNİ BİTİŞ"_s, u"DURUM"_s},
             body, {1.2, 1.6, 1.2, 1.0, 1.0, 1.0, 0.6, 0.9, 0.9, 1.0}, {3, 4, 5, 6},
             [marked](int row, int column) { return column == 9 && marked.value(row); }, total),
         PdfSpace{8},
         _note(u"Üretilen: iş emrinin başlangıcından bu yana sağlam (fire düşülmüş) katsayılı adet; aynı iş kodunda "
               u"termini yakın iş emrine önce sayılır. Tahmini bitiş: son 7 günün hızıyla."_s)},
        true));
    return document;
}

// The arguments are taken by value, here and in the two coroutines below, so they live in the
// coroutine itself and not with the caller. An exception thrown while rendering reaches the caller
// when the task is awaited.
QCoro::Task<QByteArray> ReportPdf::daily(QString title, QList<ReportRow> rows)
{
    const PdfDocument document = dailyDocument(title, rows);
    co_return build(document);
}

QCoro::Task<QByteArray> ReportPdf::period(QString title, QList<ActiveMachine> machines, QList<ReportRow> rows,
                                          bool pagePerMachine)
{
    const PdfDocument document = periodDocument(title, machines, rows, pagePerMachine);
    co_return build(document);
}

QCoro::Task<QByteArray> ReportPdf::workOrders(QString title, QList<OrderView> orders,
                                              QMap<QString, CountFormat> formats)
{
    const PdfDocument document = workOrdersDocument(title, orders, formats);
    co_return build(document);
}

} // namespace talvoro
