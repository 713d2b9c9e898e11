/*
 * Turns one person's stays at machines into a daily and a whole-period result, then into a PDF
 * document. The figures come from computePersonelReport, run once on the unsplit spans and again
 * for each day with presence on spans cut at midnight. Everybody's spans go into each run, but the
 * person list holds one entry, so there is one row and output is still divided among all present.
 * The document builder only formats and sorts these results.
 */
#include "reports/person_report.h"

#include "core/calendar.h"
#include "core/count_coeff.h"
#include "reports/report_pdf.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QDateTime startOfDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// The report must come from a one-person list: computePersonelReport makes one row per person,
// even without spans, so first() has a row to return.
const PersonelReportRow& onlyRow(const PersonelReport& report)
{
    return report.rows.first();
}

// A machine without a known name is shown by its id.
QString machineName(const PersonReport& report, const QString& id)
{
    const auto it = report.machineNames.constFind(id);
    return it == report.machineNames.constEnd() ? id : *it;
}

// Texts compared by character codes.
QStringList sortedNames(const PersonReport& report, const PersonelReportRow& row)
{
    QStringList names;
    for (const PersonelMachineShare& m : row.machines)
        names.append(machineName(report, m.machineId));
    std::sort(names.begin(), names.end());
    return names;
}

QString hoursText(double hours)
{
    return formatFixed(hours, 1);
}

QString countText(double count)
{
    return formatFixed(count, 0);
}

} // namespace

PersonReport computePersonReport(const QDateTime& from, const QHash<QString, QString>& machineNames,
                                 const HourlyOutputs& outputs, const PersonRecord& person, const QList<Shift>& shifts,
                                 const QList<StaffSpan>& spans, const QDateTime& to)
{
    // Spans of people outside this list get no row, yet they still count in the divisor when an
    // hour's output is shared.
    const QList<PersonRecord> alone{person};
    PersonReport report{onlyRow(computePersonelReport(outputs, alone, shifts, spans, {})), {}, machineNames};
    for (QDate d = from.date(); startOfDay(d) < to; d = d.addDays(1)) {
        const QDateTime dayStart = startOfDay(d);
        // The next local midnight comes from the calendar rather than from adding 24 hours, so a
        // day of a clock change keeps its real length.
        const QDateTime next = startOfDay(d.addDays(1));
        QList<StaffSpan> daySpans;
        std::optional<QDateTime> first;
        std::optional<QDateTime> last;
        for (const StaffSpan& s : spans) {
            // Both comparisons are strict, so a span ending exactly at midnight does not reach
            // into the following day.
            if (!(s.start < next && s.end > dayStart))
                continue;
            // Cut a copy to the day: 22:00 to 06:00 gives 22:00 to 24:00 on the first day and
            // 00:00 to 06:00 on the second.
            StaffSpan clipped = s;
            clipped.start = s.start > dayStart ? s.start : dayStart;
            clipped.end = s.end < next ? s.end : next;
            // The length check keeps a zero-length span from marking a day as present;
            // computePersonelReport skips such spans too.
            if (clipped.personId == person.id && clipped.start < clipped.end) {
                first = first ? std::min(*first, clipped.start) : clipped.start;
                last = last ? std::max(*last, clipped.end) : clipped.end;
            }
            daySpans.append(clipped);
        }
        if (!first)
            continue;
        report.days.append(
            PersonDay{d, *first, *last, onlyRow(computePersonelReport(outputs, alone, shifts, daySpans, {}))});
    }
    return report;
}

// The repository is taken by reference and used across the co_await, so it must outlive the task.
QCoro::Task<PersonReport> loadPersonReport(ReportRepository& repository, qint64 personId, QDate first, QDate dayAfter)
{
    const QDateTime from = startOfDay(first);
    const QDateTime to = startOfDay(dayAfter);
    const PersonReportData data = co_await loadPersonReportData(repository, personId, from, to);
    co_return computePersonReport(from, data.machineNames, data.activity.outputs, data.person, data.shifts,
                                  data.activity.spans, to);
}

QString personClock(const QDate& day, const QDateTime& time)
{
    // Clipping ends a day's last stay at the next midnight at the latest, so a later date here
    // means that midnight. For 5 March, 6 March 00:00 gives "24:00", while 5 March 00:00 stays
    // "00:00".
    if (time > startOfDay(day) && time.date() > day)
        return u"24:00"_s;
    return time.toString(u"HH:mm"_s);
}

PdfDocument personReportDocument(const QString& title, const PersonReport& report)
{
    const PersonelReportRow& whole = report.row;
    QStringList idLine;
    if (!whole.sicilNo.isEmpty())
        idLine.append(u"Sicil: "_s + whole.sicilNo);
    if (!whole.gorev.isEmpty())
        idLine.append(u"Görev: "_s + whole.gorev);
    PdfParagraph idParagraph;
    idParagraph.text = idLine.join(u"    "_s);
    idParagraph.size = 10;

    // The machine count includes machines where the person stayed without any output, since their
    // hours alone create an entry.
    const PdfTable summary =
        ReportPdf::_table({u"GÜN"_s, u"SÜRE (sa)"_s, u"V. DIŞI (sa)"_s, u"MAKİNA"_s, u"ADET"_s},
                          {{QString::number(report.days.size()), hoursText(whole.hours), hoursText(whole.offShiftHours),
                            QString::number(whole.machines.size()), countText(whole.output.value)}},
                          {1.0, 1.0, 1.0, 1.0, 1.0}, {0, 1, 2, 3, 4});

    QList<QStringList> dayRows;
    for (const PersonDay& d : report.days) {
        // The cells must follow the order of the headers, widths and total row of dayTable.
        dayRows.append({d.day.toString(u"dd.MM.yyyy"_s), dayName(d.day), personClock(d.day, d.firstStart),
                        personClock(d.day, d.lastEnd), hoursText(d.row.hours), hoursText(d.row.offShiftHours),
                        countText(d.row.output.value), sortedNames(report, d.row).join(u", "_s)});
    }
    // The totals come from the unsplit spans, so off-shift hours can differ from the sum of the
    // days. With shifts 14:00 to 22:00 and 22:00 to 06:00, a stay from 18:00 to 02:00 has 4 hours
    // off shift as a whole, but 2 and 0 once split at midnight.
    const QStringList dayTotal{u"TOPLAM"_s,
                               QString::number(report.days.size()) + u" gün"_s,
                               QString(),
                               QString(),
                               hoursText(whole.hours),
                               hoursText(whole.offShiftHours),
                               countText(whole.output.value),
                               QString()};
    const PdfTable dayTable = ReportPdf::_table(
        {u"TARİH"_s, u"GÜN"_s, u"GİRİŞ"_s, u"ÇIKIŞ"_s, u"SÜRE (sa)"_s, u"V. DIŞI (sa)"_s, u"ADET"_s, u"MAKİNALAR"_s},
        dayRows, {1.1, 1.1, 0.7, 0.7, 0.9, 1.0, 0.8, 3.0}, {4, 5, 6}, {}, dayTotal);

    // Pointers into the report's own list allow sorting without copying or reordering it; they
    // stay valid because the report is not changed here.
    QList<const PersonelMachineShare*> machines;
    for (const PersonelMachineShare& m : whole.machines)
        machines.append(&m);
    std::stable_sort(machines.begin(), machines.end(),
                     [&report](const PersonelMachineShare* a, const PersonelMachineShare* b) {
                         return machineName(report, a->machineId) < machineName(report, b->machineId);
                     });
    // Hours here can add up to more than the person's own: 08:00 to 10:00 on one machine and 09:00
    // to 11:00 on another give 2 and 2, but 3 in the summary, where overlaps are merged.
    QList<QStringList> machineRows;
    for (const PersonelMachineShare* m : machines)
        machineRows.append({machineName(report, m->machineId), hoursText(m->hours), countText(m->output.value)});
    const PdfTable machineTable =
        ReportPdf::_table({u"MAKİNA"_s, u"SÜRE (sa)"_s, u"ADET"_s}, machineRows, {3.0, 1.0, 1.0}, {1, 2});

    PdfDocument document = ReportPdf::_document(title);
    document.flows.append(ReportPdf::_flow(
        title,
        {idParagraph, PdfSpace{8}, summary, ReportPdf::_heading(u"Günlük"_s), dayTable,
         ReportPdf::_heading(u"Makinalar"_s), machineTable, PdfSpace{12},
         ReportPdf::_note(u"Adet: Saatlik üretim saat içinde eşit dağılmış sayılır ve o anda makinada bulunan kişiler "
                          u"arasında eşit bölünür."_s),
         ReportPdf::_note(
             u"Süre: Kişinin makinalarda bulunduğu süre. Aynı anda birden çok makinada olduğu süre bir kez "
             u"sayılır. Makina tablosunda her makinadaki süre ayrı ayrı yazılır."_s),
         ReportPdf::_note(u"Vardiya dışı: Kişinin makinada kaldığı her aralığın en çok örtüştüğü vardiyanın dışında "
                          u"kalan süre."_s),
         ReportPdf::_note(u"Gece yarısını geçen çalışma iki güne bölünür; çıkışta 24:00 görünür."_s)}));
    return document;
}

// Title and report are taken by value, so the coroutine owns them and does not depend on the
// caller's objects.
QCoro::Task<QByteArray> personReportPdf(QString title, PersonReport report)
{
    const PdfDocument document = personReportDocument(title, report);
    co_return ReportPdf::build(document);
}

} // namespace talvoro
