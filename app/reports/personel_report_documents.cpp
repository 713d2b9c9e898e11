/*
 * Turns a computed PersonelReport into a PDF and into an Excel workbook. Both outputs take the
 * persons in the order the report holds them and get their bottom line from the same summing
 * helper, which adds unrounded values; rounding happens only when a cell or sentence is written.
 * The PDF goes through a layout document that is rendered in a second step, while the workbook is
 * filled cell by cell and then finished. The sentence about the unit's output uses the report's
 * own total and unattended figures, which are not the sum of the persons' lines.
 */
#include "reports/personel_report_documents.h"

#include "core/count_coeff.h"
#include "reports/report_excel.h"
#include "reports/report_pdf.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QString hoursText(double hours)
{
    return formatFixed(hours, 1);
}

QString countText(double count)
{
    return formatFixed(count, 0);
}

// Sums over the unrounded values, rounded once where they are written.
struct PersonelSums {
    double hours = 0;
    double offShiftHours = 0;
    double output = 0;
};

// The printed total can differ from the sum of the printed cells: two persons with 1.04 hours each
// show 1,0 and 1,0, while their sum of 2.08 shows 2,1.
PersonelSums sumsOf(const PersonelReport& report)
{
    PersonelSums sums;
    for (const PersonelReportRow& row : report.rows) {
        sums.hours += row.hours;
        sums.offShiftHours += row.offShiftHours;
        sums.output += row.output.value;
    }
    return sums;
}

QString personsText(const PersonelReport& report)
{
    return QString::number(report.rows.size()) + u" kişi"_s;
}

} // namespace

PdfDocument personelReportDocument(const QString& title, const PersonelReport& report)
{
    QList<QStringList> rows;
    rows.reserve(report.rows.size());
    for (const PersonelReportRow& row : report.rows) {
        // The order of these eight cells must match the headers, the widths and the right-aligned
        // column indexes given to the table below. The machine count is the number of shares, as a
        // row holds one share per machine id.
        rows.append({row.sicilNo, row.adSoyad, row.gorev, QString::number(row.days), hoursText(row.hours),
                     hoursText(row.offShiftHours), QString::number(row.machines.size()), countText(row.output.value)});
    }
    const PersonelSums sums = sumsOf(report);
    // The empty strings keep the later sums under their columns. Days and machines get no sum: a
    // machine used by two persons would be counted twice.
    const QStringList total{u"TOPLAM"_s,           personsText(report),           QString(), QString(),
                            hoursText(sums.hours), hoursText(sums.offShiftHours), QString(), countText(sums.output)};
    PdfParagraph production;
    production.size = 9;
    // Each number is rounded on its own, so the two parts need not add up to the printed total:
    // 10.8 made with 5.4 unattended reads 11, 5 and 5.
    production.text =
        u"Birimin makinalarında %1 adet üretildi. Bunun %2 adedi makinada personel varken, %3 adedi "
        u"makinada kimse yokken üretildi."_s.arg(countText(report.total), countText(report.total - report.unattended),
                                                 countText(report.unattended));
    PdfDocument document = ReportPdf::_document(title);
    document.flows.append(ReportPdf::_flow(
        title,
        {ReportPdf::_table({u"SİCİL"_s, u"AD SOYAD"_s, u"GÖREV"_s, u"GÜN"_s, u"SÜRE (sa)"_s, u"V. DIŞI (sa)"_s,
                            u"MAKİNA"_s, u"ADET"_s},
                           rows, {0.8, 2.4, 1.7, 0.6, 0.9, 1.0, 0.8, 0.9}, {3, 4, 5, 6, 7}, {}, total),
         PdfSpace{12}, production, PdfSpace{6},
         ReportPdf::_note(u"Adet: Saatlik üretim saat içinde eşit dağılmış sayılır ve o anda makinada bulunan kişiler "
                          u"arasında eşit bölünür. Kişi başka birimin makinasında çalıştıysa o adet de kendisine "
                          u"yazılır."_s),
         ReportPdf::_note(
             u"Süre: Kişinin makinalarda bulunduğu süre. Aynı anda birden çok makinada olduğu süre bir kez "
             u"sayılır."_s),
         ReportPdf::_note(u"Vardiya dışı: Kişinin makinada kaldığı her aralığın en çok örtüştüğü vardiyanın dışında "
                          u"kalan süre."_s)}));
    return document;
}

// Title and report are taken by value, so the coroutine owns them and does not depend on the
// caller's objects. It has no co_await: layout and rendering run in one go.
QCoro::Task<QByteArray> personelReportPdf(QString title, PersonelReport report)
{
    const PdfDocument document = personelReportDocument(title, report);
    co_return ReportPdf::build(document);
}

QByteArray personelReportExcel(const QString& title, const PersonelReport& report)
{
    auto book = ReportExcel::_book(u"Personel Özeti"_s);
    const XlsxStyle* header = &ReportExcel::_header;
    const XlsxStyle* headerRight = &ReportExcel::_headerRight;
    // The title spans all eight columns (0 to 7) in row 0, the headers take row 1 and the persons
    // start at row 2.
    book->merge(0, 0, 0, 0, 7, title, &ReportExcel::_title);
    const QStringList headers{u"SİCİL"_s,     u"AD SOYAD"_s,          u"GÖREV"_s,  u"GÜN"_s,
                              u"SÜRE (sa)"_s, u"VARDİYA DIŞI (sa)"_s, u"MAKİNA"_s, u"ADET"_s};
    for (int c = 0; c < headers.size(); ++c)
        ReportExcel::_set(*book, c, 1, headers[c], c < 3 ? header : headerRight);
    int r = 2;
    for (const PersonelReportRow& row : report.rows) {
        ReportExcel::_set(*book, 0, r, row.sicilNo);
        ReportExcel::_set(*book, 1, r, row.adSoyad);
        ReportExcel::_set(*book, 2, r, row.gorev);
        ReportExcel::_set(*book, 3, r, qint64(row.days));
        // Hours go in as numbers rounded to one decimal, not as text, so the sheet can still
        // calculate with them.
        ReportExcel::_set(*book, 4, r, ReportExcel::_one(row.hours));
        ReportExcel::_set(*book, 5, r, ReportExcel::_one(row.offShiftHours));
        ReportExcel::_set(*book, 6, r, qint64(row.machines.size()));
        ReportExcel::_set(*book, 7, r, ReportExcel::_qty(row.output.value, 0));
        ++r;
    }
    const PersonelSums sums = sumsOf(report);
    // After the loop r is the first row below the persons, or row 2 when there are none. Columns
    // 2, 3 and 6 are not written here, so they also lack the header fill.
    ReportExcel::_set(*book, 0, r, u"Toplam"_s, header);
    ReportExcel::_set(*book, 1, r, personsText(report), header);
    ReportExcel::_set(*book, 4, r, ReportExcel::_one(sums.hours), headerRight);
    ReportExcel::_set(*book, 5, r, ReportExcel::_one(sums.offShiftHours), headerRight);
    ReportExcel::_set(*book, 7, r, ReportExcel::_qty(sums.output, 0), headerRight);
    ReportExcel::_set(*book, 0, r + 2,
                      u"Birimin makinalarında %1 adet üretildi; %2 adedi makinada kimse yokken üretildi."_s.arg(
                          countText(report.total), countText(report.unattended)));
    const double widths[] = {10, 26, 20, 8, 11, 18, 10, 11};
    for (int c = 0; c < 8; ++c)
        book->setWidth(0, c, c, widths[c]);

    // The shared _set helper writes to sheet 0 only, so this sheet is written through the index
    // that addSheet returns.
    const int machines = book->addSheet(u"Personel - Makina"_s);
    const QStringList machineHeaders{u"SİCİL"_s, u"AD SOYAD"_s, u"GÖREV"_s, u"MAKİNA"_s, u"SÜRE (sa)"_s, u"ADET"_s};
    for (int c = 0; c < machineHeaders.size(); ++c)
        book->write(machines, c, 0, machineHeaders[c], c < 4 ? header : headerRight);
    int m = 1;
    for (const PersonelReportRow& row : report.rows) {
        // Pairs the display name with a pointer into the row's own machine list; the report is not
        // changed here, so the pointers stay valid. A machine without a known name is listed under
        // its id, and machines with equal names keep their order of first entry.
        QList<std::pair<QString, const PersonelMachineShare*>> named;
        for (const PersonelMachineShare& share : row.machines)
            named.append({report.machineNames.value(share.machineId, share.machineId), &share});
        // Character codes: "Z" before "Ü".
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The person's details are repeated on each machine line. A person without machines gets
        // no line here but still appears on the first sheet.
        for (const auto& [name, share] : named) {
            book->write(machines, 0, m, row.sicilNo);
            book->write(machines, 1, m, row.adSoyad);
            book->write(machines, 2, m, row.gorev);
            book->write(machines, 3, m, name);
            book->write(machines, 4, m, ReportExcel::_one(share->hours));
            book->write(machines, 5, m, ReportExcel::_qty(share->output.value, 0));
            ++m;
        }
    }
    const double machineWidths[] = {10, 26, 20, 16, 11, 11};
    for (int c = 0; c < 6; ++c)
        book->setWidth(machines, c, c, machineWidths[c]);
    return book->finish();
}

} // namespace talvoro
