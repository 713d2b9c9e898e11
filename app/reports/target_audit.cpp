/*
 * Compares the target time of each part with its measured time per piece and prints the findings
 * as a PDF. The judgement is a chain: status() rests on differencePercent(), which rests on
 * actualSeconds(). targetAuditDocument() judges each row once, adds up parts and time by status,
 * and then sets a summary table above a detail table. Nothing is kept between calls, and rows are
 * printed in the order they arrive, so sorting is up to the caller.
 */
#include "reports/target_audit.h"

#include "core/errors.h"
#include "reports/report_pdf.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The order of the summary rows. A new status needs an entry here, a label, and room in the sums
// array of targetAuditDocument.
constexpr TargetStatus kStatusOrder[] = {TargetStatus::missing, TargetStatus::loose, TargetStatus::tight,
                                         TargetStatus::ok};

QString shareText(double part, double total)
{
    if (total == 0)
        return QString();
    // The zero test above lets NaN and infinity through, so the result is checked as well; such a
    // share stays empty.
    const double share = part / total * 100;
    return std::isfinite(share) ? u"%"_s + ReportPdf::_num(share, 1) : QString();
}

} // namespace

QString targetStatusLabel(TargetStatus status)
{
    switch (status) {
    case TargetStatus::missing:
        return u"Hedefsiz"_s;
    case TargetStatus::loose:
        return u"Gevşek"_s;
    case TargetStatus::tight:
        return u"Sıkı"_s;
    // Leaves the switch for the return below, so every path returns a text. Without a default
    // label, compilers can warn when a new status has no case.
    case TargetStatus::ok:
        break;
    }
    return u"Uyumlu"_s;
}

double actualSeconds(const TargetAuditRow& row)
{
    if (row.count <= 0)
        return 0;
    // 7200 s over 400 pieces is 18 s. A NaN or infinite result becomes 0, which differencePercent
    // reads as no actual time.
    const double actual = row.processingSeconds / row.count;
    return std::isfinite(actual) ? actual : 0;
}

std::optional<double> differencePercent(const TargetAuditRow& row)
{
    const double actual = actualSeconds(row);
    if (!row.targetSeconds || !(actual > 0))
        return std::nullopt;
    // Measured against the actual time, not the target: with 20 s actual, a target of 24 s gives
    // +20 and one of 15 s gives -25.
    const double difference = (*row.targetSeconds - actual) / actual * 100;
    return std::isfinite(difference) ? std::optional<double>(difference) : std::nullopt;
}

TargetStatus status(const TargetAuditRow& row, double threshold)
{
    // A part that has a target but no pieces also ends up as missing, because it has no actual
    // time to compare with.
    const std::optional<double> difference = differencePercent(row);
    if (!difference)
        return TargetStatus::missing;
    if (*difference > threshold)
        return TargetStatus::loose;
    if (*difference < -threshold)
        return TargetStatus::tight;
    return TargetStatus::ok;
}

PdfDocument targetAuditDocument(const QString& title, const QList<TargetAuditRow>& rows, double threshold)
{
    // Comparisons with NaN are false, so status() would call every part with a difference ok. The
    // check comes before any row is judged and tests finiteness only.
    if (!std::isfinite(threshold))
        throw AppError(u"Hedef eşiği 1 ile 100 arasında olmalı."_s);
    struct Sum {
        int parts = 0;
        double seconds = 0;
    };
    // Indexed by the value of the status, so the size must follow the number of enumerators.
    Sum sums[4];
    double total = 0;
    // Kept in step with rows by index, for the detail cells and for the predicate of the detail
    // table.
    QList<TargetStatus> statuses;
    statuses.reserve(rows.size());
    for (const TargetAuditRow& row : rows) {
        const TargetStatus s = status(row, threshold);
        statuses.append(s);
        sums[int(s)].parts += 1;
        sums[int(s)].seconds += row.processingSeconds;
        total += row.processingSeconds;
    }
    QList<QStringList> summaryRows;
    // A status without parts still gets its row, so the summary has four rows for any input.
    for (const TargetStatus s : kStatusOrder) {
        const Sum& sum = sums[int(s)];
        summaryRows.append({targetStatusLabel(s), QString::number(sum.parts), ReportPdf::_num(sum.seconds / 3600, 1),
                            shareText(sum.seconds, total)});
    }
    // The share of the total in itself is 100 percent, or empty when the total is zero or not
    // finite.
    const QStringList summaryTotal{u"TOPLAM"_s, QString::number(rows.size()), ReportPdf::_num(total / 3600, 1),
                                   shareText(total, total)};

    QList<QStringList> detail;
    detail.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TargetAuditRow& row = rows[i];
        const TargetStatus s = statuses[i];
        const double actual = actualSeconds(row);
        const std::optional<double> difference = differencePercent(row);
        // The suggested time is the actual time with one decimal, left empty for parts that are
        // ok. These nine cells must match the headers and widths below.
        detail.append({row.partText, targetStatusLabel(s), ReportPdf::_num(row.targetSeconds, 2),
                       ReportPdf::_num(actual, 2), difference ? u"%"_s + ReportPdf::_num(*difference, 0) : QString(),
                       s == TargetStatus::ok ? QString() : ReportPdf::_num(actual, 1), ReportPdf::_num(row.count, 0),
                       ReportPdf::_num(row.processingSeconds / 3600, 1), row.machines});
    }
    const QString t = ReportPdf::_num(threshold, 0);
    PdfDocument document = ReportPdf::_document(title);
    // The predicate of the detail table holds its own copy of statuses, because the document
    // outlives this function. It answers true for the rows that are not ok, and a row index
    // outside the list counts as ok.
    document.flows.append(ReportPdf::_flow(
        title,
        {ReportPdf::_table({u"DURUM"_s, u"PARÇA"_s, u"İŞLEME (sa)"_s, u"İŞLEME PAYI"_s}, summaryRows,
                           {1.0, 1.0, 1.0, 1.0}, {1, 2, 3}, {}, summaryTotal),
         PdfSpace{14},
         ReportPdf::_table({u"PARÇA"_s, u"DURUM"_s, u"HEDEF (sn)"_s, u"GERÇEK (sn)"_s, u"FARK"_s, u"ÖNERİLEN (sn)"_s,
                            u"ADET"_s, u"İŞLEME (sa)"_s, u"MAKİNALAR"_s},
                           detail, {4.0, 0.9, 0.9, 0.9, 0.7, 1.0, 0.9, 0.9, 1.8}, {2, 3, 4, 5, 6, 7},
                           [statuses](int r, int) { return statuses.value(r, TargetStatus::ok) != TargetStatus::ok; }),
         PdfSpace{12},
         ReportPdf::_note(u"Satırlar işleme süresine göre sıralıdır; üstteki parçaların düzeltilmesi OEE'yi en çok "
                          u"etkiler."_s),
         ReportPdf::_note(u"Gerçek: Bir parçanın süresi = işleme süresi / katsayılı adet. Hedef de bir parçanın "
                          u"süresidir; parça iki çevrimde çıkıyorsa iki çevrimin toplamıdır."_s),
         ReportPdf::_note(u"Fark: (hedef − gerçek) / gerçek. Gevşek: hedef %"_s + t
                          + u"'den fazla uzun. Sıkı: hedef %"_s + t + u"'den fazla kısa. Uyumlu: ±%"_s + t
                          + u" içinde. Önerilen: gerçek süre."_s),
         ReportPdf::_note(u"Tamamlanmış saatler (combinedlog) sayılır."_s)},
        true));
    return document;
}

// An AppError from the document is kept in the task and thrown again where the caller awaits it.
QCoro::Task<QByteArray> targetAuditPdf(QString title, QList<TargetAuditRow> rows, double threshold)
{
    const PdfDocument document = targetAuditDocument(title, rows, threshold);
    co_return ReportPdf::build(document);
}

} // namespace talvoro
