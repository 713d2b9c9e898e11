// The documents of the all-machines reports: machine summary, stop reasons and scrap, as PDF and workbook.

#include "reports/report_excel.h"
#include "reports/report_pdf.h"

#include "core/count_coeff.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// ---- machine summary ----

QString unitsOrZero(const UnitTotals& totals)
{
    // Totals without any unit print as a bare 0, so the cell of a machine without production or
    // scrap is filled rather than left to format().
    return totals.isEmpty() ? u"0"_s : totals.format();
}

// The rows and the total of the PDF table both go through here, so the order of these six cells
// must match the headers in machineSummaryDocument.
QStringList summaryCells(const MachineSummaryLine& line)
{
    // Each row rounds its own hours, so printed rows need not add up to the total: two machines of
    // 1.4 h print 1 and 1, while a total of 2.8 h prints 3. Without production the last cell is 0
    // and good() is not asked, even when scrap was entered.
    return {line.machineName,
            QString::number(roundHours(line.workSeconds)),
            QString::number(roundHours(line.processSeconds)),
            unitsOrZero(line.produced),
            unitsOrZero(line.scrap),
            line.produced.isEmpty() ? u"0"_s : line.good().format()};
}

// Keeps a quantity a real number in the sheet where that is possible: empty totals give the number
// 0 and totals in one unit give their value. Mixed units cannot be one number and fall back to
// text.
XlsxValue qtyCell(const UnitTotals& totals)
{
    if (totals.isEmpty())
        return qint64(0);
    // The pair is the value and its count of decimals, the same two things scrapReport hands to
    // _qty for a part.
    if (const std::optional<std::pair<double, int>> one = totals.single())
        return ReportExcel::_qty(one->first, one->second);
    return totals.format();
}

// ---- stop reasons ----

QString hours(double seconds)
{
    // One decimal: 5400 s gives 1.5 h.
    return ReportPdf::_num(seconds / 3600.0, 1);
}

// Puts the percent sign in front of the number, as Turkish does: 1800 of 7200 is 25 percent. A
// whole of zero gives an empty cell instead of a division by zero.
QString share(double part, double whole)
{
    return whole > 0 ? u"%"_s + ReportPdf::_num(part / whole * 100.0, 1) : QString();
}

// The cells follow the headers that stopReportDocument builds: machine, stop time, one cell for
// each reason in the order of reasons, unexplained, explained share. Change both together.
QStringList stopCells(const StopLine& line, const QStringList& reasons)
{
    QStringList cells{line.machineName, hours(line.stopSeconds)};
    for (const QString& r : reasons)
        cells << hours(line.secondsOf(r));
    // The share is that of the explained part: 10 h stopped with 4 h unexplained leaves 6 of 10,
    // so 60 percent.
    cells << hours(line.unexplainedSeconds()) << share(line.stopSeconds - line.unexplainedSeconds(), line.stopSeconds);
    return cells;
}

// ---- scrap ----

QString pct(std::optional<double> rate)
{
    // The rate is a fraction, so 0.05 prints as 5 percent. A missing rate shows a dash, where
    // share() leaves the cell empty.
    return rate ? u"%"_s + ReportPdf::_num(*rate * 100.0, 1) : u"—"_s;
}

QStringList scrapMachineCells(const MachineSummaryLine& line)
{
    return {line.machineName, unitsOrZero(line.produced), unitsOrZero(line.scrap),
            line.produced.isEmpty() ? u"0"_s : line.good().format(), pct(scrapRate(line.produced, line.scrap))};
}

// Decides which machines get a row in the scrap tables of both the PDF and the workbook. Scrap
// alone is enough, so a machine that only has scrap records is not lost.
bool hasUnits(const MachineSummaryLine& line)
{
    return !line.produced.isEmpty() || !line.scrap.isEmpty();
}

} // namespace

// ---- PDF ----

PdfDocument ReportPdf::machineSummaryDocument(const QString& title, const MachineSummary& summary)
{
    QList<QStringList> rows;
    for (const MachineSummaryLine& line : summary.lines)
        rows.append(summaryCells(line));
    // The set lists the right-aligned columns counted from 0, so the machine name stays on the
    // left. The empty argument before the total row is the place of the cell predicate that
    // targetAuditDocument fills.
    QList<PdfElement> content{
        _table({u"MAKİNA"_s, u"ÇALIŞMA SÜRESİ (sa)"_s, u"İŞLEME SÜRESİ (sa)"_s, u"ÜRETİLEN ADET"_s, u"FİRE"_s,
                u"SAĞLAM ADET"_s},
               rows, {1.0, 1.2, 1.2, 1.3, 1.0, 1.3}, {1, 2, 3, 4, 5}, {}, summaryCells(summary.total)),
        PdfSpace{12},
        _note(u"Yalnızca tanımlı vardiyaların saatleri sayılır; vardiya dışı saatler rapora girmez."_s),
        _note(u"Süreler en yakın tam saate yuvarlanır; toplam satırı yuvarlanmamış sürelerden hesaplanır."_s),
        _note(u"Çalışma süresi: makinanın açık olduğu süre. İşleme süresi: kesme süresi."_s),
        _note(u"Üretilen adet katsayılıdır; farklı birimler ayrı yazılır."_s),
        _note(u"Fire, Fire ekranında girilen kayıtlardan gelir; sağlam = üretilen − fire."_s),
    };
    PdfDocument document = _document(title);
    document.flows.append(_flow(title, content));
    return document;
}

// The arguments are taken by value because a coroutine keeps its own copies of them, while a
// reference could outlive what it refers to. There is no co_await in the body, and a QCoro task
// starts at once, so the whole PDF is built within the call, on the caller's thread.
QCoro::Task<QByteArray> ReportPdf::machineSummary(QString title, MachineSummary summary)
{
    const PdfDocument document = machineSummaryDocument(title, summary);
    co_return build(document);
}

PdfDocument ReportPdf::stopReportDocument(const QString& title, const StopReport& report)
{
    // Headers and widths grow side by side and must stay equal in length. Two reasons give 2 + 2 +
    // 2 = 6 columns.
    QStringList headers{u"MAKİNA"_s, u"DURUŞ (sa)"_s};
    QList<double> widths{1.2, 1.0};
    for (const QString& r : report.reasons) {
        // The plain Unicode rule: i and ı both become I.
        headers << r.toUpper() + u" (sa)"_s;
        widths << 1.0;
    }
    headers << u"AÇIKLANMAMIŞ (sa)"_s << u"AÇIKLANAN"_s;
    widths << 1.2 << 0.9;
    // The number of columns depends on the reasons, so the right-aligned set is counted out
    // instead of written down: six headers give 1 to 5.
    QSet<int> right;
    for (int c = 1; c < headers.size(); ++c)
        right.insert(c);
    QList<QStringList> rows;
    for (const StopLine& line : report.lines)
        rows.append(stopCells(line, report.reasons));

    const StopLine& total = report.total;
    // The second table turns the total row on its side: one row for each reason with its share of
    // the whole stop time, then the unexplained rest.
    QList<QStringList> reasonRows;
    for (const QString& r : report.reasons)
        reasonRows.append({r, hours(total.secondsOf(r)), share(total.secondsOf(r), total.stopSeconds)});
    reasonRows.append(
        {u"Açıklanmamış"_s, hours(total.unexplainedSeconds()), share(total.unexplainedSeconds(), total.stopSeconds)});
    // The total's share is written as a fixed 100 instead of being added up from rounded shares,
    // and stays empty when nothing stopped, as in the rows above.
    const QStringList reasonTotal{u"TOPLAM"_s, hours(total.stopSeconds), total.stopSeconds > 0 ? u"%100"_s : QString()};

    QList<PdfElement> content{
        _table(headers, rows, widths, right, {}, stopCells(total, report.reasons)),
        PdfSpace{14},
        _table({u"NEDEN"_s, u"SÜRE (sa)"_s, u"DURUŞUN PAYI"_s}, reasonRows, {2.0, 1.0, 1.0}, {1, 2}, {}, reasonTotal),
        PdfSpace{12},
        _note(u"Duruş: makinanın açık olup kesme yapmadığı süre; yalnızca vardiya saatleri sayılır."_s),
        _note(
            u"Nedenler Grafikler ekranında girilen duruş notlarından gelir; notu olmayan duruş açıklanmamış sayılır."_s),
    };
    PdfDocument document = _document(title);
    // The last argument asks for landscape pages; the first table gains a column with each reason.
    document.flows.append(_flow(title, content, true));
    return document;
}

QCoro::Task<QByteArray> ReportPdf::stopReport(QString title, StopReport report)
{
    const PdfDocument document = stopReportDocument(title, report);
    co_return build(document);
}

PdfDocument ReportPdf::scrapReportDocument(const QString& title, const ScrapReport& report)
{
    QList<QStringList> machines;
    for (const MachineSummaryLine& line : report.summary.lines)
        if (hasUnits(line))
            machines.append(scrapMachineCells(line));
    // Machines without units are missing from the rows only; the total is taken from the summary
    // as it is, not added up from the rows shown.
    QList<PdfElement> content{
        _table({u"MAKİNA"_s, u"ÜRETİLEN"_s, u"FİRE"_s, u"SAĞLAM"_s, u"FİRE ORANI"_s}, machines,
               {1.2, 1.3, 1.0, 1.3, 0.9}, {1, 2, 3, 4}, {}, scrapMachineCells(report.summary.total)),
        _heading(u"Firesi olan iş kodları"_s),
    };
    if (report.parts.isEmpty()) {
        content.append(_note(u"Bu dönemde fire kaydı yok."_s));
    } else {
        // A part has one format for both quantities, so its rate is divided directly instead of
        // through scrapRate: 5 scrapped of 200 produced is 0.025, printed as 2.5 percent. Without
        // production there is nothing to divide by and a dash is printed.
        QList<QStringList> parts;
        for (const ScrapPartLine& p : report.parts)
            parts.append({p.machineName, p.partId, p.partText, p.format.withUnit(p.produced),
                          p.format.withUnit(p.scrap), p.produced > 0 ? pct(p.scrap / p.produced) : u"—"_s});
        content.append(_table({u"MAKİNA"_s, u"İŞ KODU"_s, u"İŞ TANIMI"_s, u"ÜRETİLEN"_s, u"FİRE"_s, u"FİRE ORANI"_s},
                              parts, {0.9, 1.0, 2.4, 1.1, 1.0, 0.9}, {3, 4, 5}));
    }
    // Without reasons the heading goes too, so no empty section is printed.
    if (!report.reasons.isEmpty()) {
        QList<QStringList> reasons;
        for (const auto& [reason, totals] : report.reasons)
            reasons.append({reason, totals.format()});
        content.append(_heading(u"Nedenlere göre"_s));
        content.append(_table({u"NEDEN"_s, u"FİRE"_s}, reasons, {2.0, 1.0}, {1}));
    }
    content.append(PdfSpace{12});
    content.append(_note(u"Üretilen: vardiya saatlerindeki katsayılı adet. Fire: Fire ekranında girilen kayıtlar."_s));
    content.append(_note(u"Fire oranı yalnızca tek birimde hesaplanır; farklı birimler ayrı yazılır."_s));
    PdfDocument document = _document(title);
    document.flows.append(_flow(title, content));
    return document;
}

QCoro::Task<QByteArray> ReportPdf::scrapReport(QString title, ScrapReport report)
{
    const PdfDocument document = scrapReportDocument(title, report);
    co_return build(document);
}

// ---- workbooks (columns and rows counted from 0 here) ----

namespace {

XlsxStyle rightOnly()
{
    XlsxStyle s;
    s.align = XlsxStyle::Align::right;
    return s;
}

// _set takes styles by address, so this one lives at namespace scope instead of being made anew
// for each row.
const XlsxStyle kRight = rightOnly();

// Fills columns 0 to 5 in the order of the headers and widths in machineSummary. The total differs
// from a machine's row only in its styles.
void summaryLine(XlsxBook& book, int row, const MachineSummaryLine& line, bool total)
{
    const XlsxStyle* numbers = total ? &ReportExcel::_headerRight : &kRight;
    ReportExcel::_set(book, 0, row, line.machineName, total ? &ReportExcel::_header : nullptr);
    ReportExcel::_set(book, 1, row, roundHours(line.workSeconds), numbers);
    ReportExcel::_set(book, 2, row, roundHours(line.processSeconds), numbers);
    ReportExcel::_set(book, 3, row, qtyCell(line.produced), numbers);
    ReportExcel::_set(book, 4, row, qtyCell(line.scrap), numbers);
    // The explicit XlsxValue gives both branches of the conditional the same type.
    ReportExcel::_set(book, 5, row, line.produced.isEmpty() ? XlsxValue(qint64(0)) : qtyCell(line.good()), numbers);
}

// Writes the reasons from column 2 on and the unexplained time after them: two reasons fill
// columns 0 to 4, which must agree with lastColumn in stopReport. The explained share of the PDF
// has no column here.
void stopLine(XlsxBook& book, int row, const StopLine& line, const QStringList& reasons, bool total)
{
    const XlsxStyle* numbers = total ? &ReportExcel::_headerRight : nullptr;
    ReportExcel::_set(book, 0, row, line.machineName, total ? &ReportExcel::_header : nullptr);
    int c = 1;
    ReportExcel::_set(book, c++, row, ReportExcel::_one(line.stopSeconds / 3600.0), numbers);
    for (const QString& r : reasons)
        ReportExcel::_set(book, c++, row, ReportExcel::_one(line.secondsOf(r) / 3600.0), numbers);
    ReportExcel::_set(book, c, row, ReportExcel::_one(line.unexplainedSeconds() / 3600.0), numbers);
}

} // namespace

QByteArray ReportExcel::machineSummary(const QString& title, const MachineSummary& summary)
{
    auto book = _book(u"Makina Genel Raporu"_s);
    // The title spans the six columns in row 0; headers take row 1 and machines start at row 2.
    book->merge(0, 0, 0, 0, 5, title, &_title);
    const QStringList headers{u"MAKİNA"_s,
                              u"TOPLAM ÇALIŞMA SÜRESİ (sa)"_s,
                              u"TOPLAM İŞLEME SÜRESİ (sa)"_s,
                              u"TOPLAM ÜRETİLEN ADET"_s,
                              u"FİRE"_s,
                              u"SAĞLAM ADET"_s};
    for (int c = 0; c < headers.size(); ++c)
        _set(*book, c, 1, headers[c], c == 0 ? &_header : &_headerRight);
    int row = 2;
    for (const MachineSummaryLine& line : summary.lines)
        summaryLine(*book, row++, line, false);
    // After the loop row is the first free one and is not advanced here, so the note below leaves
    // one blank row: three machines fill rows 2 to 4, the total row 5, the note row 7.
    summaryLine(*book, row, summary.total, true);
    _set(*book, 0, row + 2, u"Yalnızca tanımlı vardiyaların saatleri sayılır."_s);
    const double widths[] = {16, 28, 28, 22, 14, 18};
    for (int c = 0; c < 6; ++c)
        book->setWidth(0, c, c, widths[c]);
    return book->finish();
}

QByteArray ReportExcel::stopReport(const QString& title, const StopReport& report)
{
    auto book = _book(u"Duruş Nedenleri"_s);
    QStringList headers{u"MAKİNA"_s, u"DURUŞ (sa)"_s};
    for (const QString& r : report.reasons)
        headers << r + u" (sa)"_s;
    headers << u"Açıklanmamış (sa)"_s;
    // Two reasons make five headers, so the last column is 4. The title's span and the column
    // widths both follow it.
    const int lastColumn = int(headers.size()) - 1;
    book->merge(0, 0, 0, 0, lastColumn, title, &_title);
    for (int c = 0; c < headers.size(); ++c)
        _set(*book, c, 1, headers[c], c == 0 ? &_header : &_headerRight);
    int row = 2;
    for (const StopLine& line : report.lines)
        stopLine(*book, row++, line, report.reasons, false);
    stopLine(*book, row, report.total, report.reasons, true);

    // row still stands on the total, so this leaves one blank row before the second table.
    row += 2;
    _set(*book, 0, row, u"NEDEN"_s, &_header);
    _set(*book, 1, row, u"SÜRE (sa)"_s, &_headerRight);
    _set(*book, 2, row, u"PAY (%)"_s, &_headerRight);
    ++row;
    const StopLine& total = report.total;
    // A plain number for the sheet, as the header carries the percent sign. Without stop time it
    // is 0, where the PDF leaves the cell empty.
    const auto shareOf = [&total](double seconds) {
        return total.stopSeconds > 0 ? seconds / total.stopSeconds * 100.0 : 0.0;
    };
    for (const QString& r : report.reasons) {
        _set(*book, 0, row, r);
        _set(*book, 1, row, _one(total.secondsOf(r) / 3600.0));
        _set(*book, 2, row, _one(shareOf(total.secondsOf(r))));
        ++row;
    }
    // Explained time above the stop time would give a negative rest: 3600 s stopped and 4000 s
    // explained count as 0, not -400.
    const double unexplained = std::max(0.0, total.stopSeconds - total.explainedSeconds());
    _set(*book, 0, row, u"Açıklanmamış"_s);
    _set(*book, 1, row, _one(unexplained / 3600.0));
    _set(*book, 2, row, _one(shareOf(unexplained)));
    row += 2;
    _set(*book, 0, row, u"Yalnızca vardiya saatleri sayılır."_s);
    book->setWidth(0, 0, 0, 18);
    book->setWidth(0, 1, lastColumn, 16);
    return book->finish();
}

QByteArray ReportExcel::scrapReport(const QString& title, const ScrapReport& report)
{
    auto book = _book(u"Fire"_s);
    book->merge(0, 0, 0, 0, 5, title, &_title);
    // The one write position for all three tables. Both lambdas hold it by reference and move it
    // on by one row, so the order of the calls below is the layout of the sheet.
    int row = 1;
    const auto header = [&](const QStringList& texts) {
        for (int c = 0; c < texts.size(); ++c)
            _set(*book, c, row, texts[c], c == 0 ? &_header : &_headerRight);
        ++row;
    };
    // Quantities are written here as text with their units, since a machine may have several; the
    // part rows further down write numbers.
    const auto machine = [&](const MachineSummaryLine& line, bool total) {
        const XlsxStyle* right = total ? &_headerRight : nullptr;
        _set(*book, 0, row, line.machineName, total ? &_header : nullptr);
        _set(*book, 1, row, unitsOrZero(line.produced), right);
        _set(*book, 2, row, unitsOrZero(line.scrap), right);
        _set(*book, 3, row, line.produced.isEmpty() ? u"0"_s : line.good().format(), right);
        const std::optional<double> rate = scrapRate(line.produced, line.scrap);
        _set(*book, 4, row, rate ? _one(*rate * 100.0) : XlsxValue(u"—"_s), right);
        ++row;
    };
    header({u"MAKİNA"_s, u"ÜRETİLEN"_s, u"FİRE"_s, u"SAĞLAM"_s, u"FİRE ORANI (%)"_s});
    for (const MachineSummaryLine& line : report.summary.lines)
        if (hasUnits(line))
            machine(line, false);
    machine(report.summary.total, true);
    ++row;
    header({u"MAKİNA"_s, u"İŞ KODU"_s, u"İŞ TANIMI"_s, u"ÜRETİLEN"_s, u"FİRE"_s, u"FİRE ORANI (%)"_s});
    // row already stands below the headers, which are written even when there are no parts.
    for (const ScrapPartLine& p : report.parts) {
        _set(*book, 0, row, p.machineName);
        _set(*book, 1, row, p.partId);
        _set(*book, 2, row, p.partText);
        // The decimals come from the part's own format, so they can differ from row to row.
        _set(*book, 3, row, _qty(p.produced, p.format.decimals()));
        _set(*book, 4, row, _qty(p.scrap, p.format.decimals()));
        _set(*book, 5, row, p.produced > 0 ? _one(p.scrap / p.produced * 100.0) : XlsxValue(u"—"_s));
        ++row;
    }
    if (!report.reasons.isEmpty()) {
        ++row;
        header({u"NEDEN"_s, u"FİRE"_s});
        for (const auto& [reason, totals] : report.reasons) {
            _set(*book, 0, row, reason);
            _set(*book, 1, row, totals.format());
            ++row;
        }
    }
    // The stacked tables share these columns, so a width must suit all of them: column 2 holds
    // scrap quantities at the top and part texts below, hence its 30.
    const double widths[] = {16, 18, 30, 18, 16, 16};
    for (int c = 0; c < 6; ++c)
        book->setWidth(0, c, c, widths[c]);
    return book->finish();
}

} // namespace talvoro
