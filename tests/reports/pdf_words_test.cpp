// Every word a report document prints comes out of the PDF as written: searched for and copied with poppler's
// pdftotext, one document of each kind. A ligature ("fi" of "Hedefi", "fl" of "flanş") would come out as one
// glyph that pdftotext cannot read back.

#include "data/machine_summary.h"
#include "data/scrap_report.h"
#include "data/stop_report.h"
#include "pdf_file.h"
#include "reports/oee_report.h"
#include "reports/person_report.h"
#include "reports/personel_report_documents.h"
#include "reports/report_pdf.h"
#include "reports/target_audit.h"

#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Two units are needed because shiftRows() counts M1 once in kAdet and once in kKg, so the
// documents built from it have to print both kinds on one machine.
const CountFormat kAdet(0, u"adet"_s);
const CountFormat kKg(2, u"kg"_s);
const QDate kDay(2026, 3, 16);

// Counts instead of a set of words, so a word printed three times has to be found three times.
// Splitting on runs of blanks makes line breaks irrelevant: "a  b\na" gives a = 2 and b = 1. Empty
// parts are skipped, so a leading blank adds no empty key that the PDF would then have to contain.
QHash<QString, int> wordCounts(const QStringList& texts)
{
    QHash<QString, int> counts;
    static const QRegularExpression blanks(u"\\s+"_s);
    for (const QString& text : texts)
        for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
            ++counts[word];
    return counts;
}

// The texts the layout places on the pages, with the footers the painter adds.
QStringList printedTexts(const PdfDocument& document, const PdfLayout& layout)
{
    QStringList texts;
    // p counts from 0 while the footer counts from 1, so the first of two pages expects "Sayfa 1 /
    // 2".
    for (qsizetype p = 0; p < layout.pages.size(); ++p) {
        // Items of other kinds carry no words to look for, so they are passed over.
        for (const PdfItem& item : layout.pages[p].items)
            if (item.kind == PdfItem::Kind::text)
                texts << item.text;
        // The two footer texts are not among the layout's items, so they are rebuilt here once per
        // page. Wording and date format must equal the painter's, or their words are reported as
        // missing. The time comes from the document itself, not from a clock, so both sides use
        // the same minute.
        texts << u"Oluşturulma: "_s + document.created.toString(u"dd.MM.yyyy HH:mm"_s);
        texts << u"Sayfa %1 / %2"_s.arg(p + 1).arg(layout.pages.size());
    }
    return texts;
}

// The caller picks what tells rows apart; everything else is the same in every row, because the
// test compares printed words with extracted ones and checks no figure for its meaning.
ReportRow workRow(const QString& id, const QString& machine, const QString& part, double count, QDate day = kDay)
{
    ReportRow r;
    r.machineId = id;
    r.machineName = machine;
    r.part = part;
    r.count = count;
    r.format = kAdet;
    r.day = QDateTime(day, QTime(0, 0));
    r.dayName = u"Pazartesi"_s;
    r.average = 11.5;
    r.target = 12;
    r.powerOn = u"7:30:00"_s;
    r.processing = u"6:10:05"_s;
    r.stop = u"0:05:00"_s;
    r.efficiency = 96.5;
    return r;
}

// The part's text is made from its id, so "P1" prints as "P1 filtre flanşı" and brings both an
// "fi" and an "fl" into each document that shows the part.
MachineSummaryRow summaryRow(const QString& machine, const QString& name, double work, double process, double count,
                             const CountFormat& format, const QString& part)
{
    MachineSummaryRow r;
    r.machineId = machine;
    r.machineName = name;
    r.day = QDateTime(kDay, QTime(0, 0));
    r.workSeconds = work;
    r.processSeconds = process;
    r.count = count;
    r.format = format;
    r.partId = part;
    r.partText = part + u" filtre flanşı"_s;
    return r;
}

// M1 has two rows for the same 5400 seconds of work, 10 in kAdet and 2.5 in kKg, so a total over
// M1 meets two units. M2 has one row, and its part P1 is the one the scrap entries below refer to.
ShiftRows shiftRows()
{
    ShiftRows rows;
    rows.machines = {{u"M1"_s, u"Profil Torna"_s}, {u"M2"_s, u"Şaft Pres"_s}};
    rows.rows = {summaryRow(u"M1"_s, u"Profil Torna"_s, 5400, 3600, 10, kAdet, u"P1"_s),
                 summaryRow(u"M1"_s, u"Profil Torna"_s, 5400, 1800, 2.5, kKg, u"K1"_s),
                 summaryRow(u"M2"_s, u"Şaft Pres"_s, 5400, 5000, 7, kAdet, u"P1"_s)};
    return rows;
}

// An open order whose whole production is booked on M1 on kDay. The due day is kDay + 5, so 21
// March. The risk is set by hand and is not worked out from the target and the produced count.
OrderView order(const QString& no, OrderRisk risk, double target, double produced)
{
    OrderView v;
    v.order.orderNo = no;
    v.order.customerName = u"Efe Filtre"_s;
    v.order.partId = u"P1"_s;
    v.order.partText = u"Flanş filtresi"_s;
    v.order.target = target;
    v.order.start = QDateTime(kDay, QTime(8, 30));
    v.order.due = kDay.addDays(5);
    v.order.status = OrderStatus::Open;
    v.risk = risk;
    OrderProgress p;
    p.add(u"M1"_s, kDay, produced, false);
    v.progress = p;
    return v;
}

// All hours and all output lie on M1, so the single machine share equals the person's own figures.
PersonelReportRow personRow(const QString& sicil, const QString& name, double hours, double output)
{
    PersonelReportRow r(sicil, name, u"Profil operatörü"_s);
    r.days = 1;
    r.hours = hours;
    r.output.value = output;
    r.machines = {{u"M1"_s, hours, {output}}};
    return r;
}

// The name serves as trace text and as the PDF's file name. It is a bare pointer, so it has to
// point at something that outlives the list, as the string literals below do.
struct Kind {
    const char* name;
    PdfDocument document;
};

// A further kind of document belongs in this list. At least one of its printed words must contain
// "fi", "ff" or "fl", since the test's last expectation demands that of every entry.
QList<Kind> oneDocumentOfEachKind()
{
    QList<Kind> kinds;
    kinds.append({"daily work", ReportPdf::dailyDocument(u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU / 16.03.2026"_s,
                                                         {workRow(u"M1"_s, u"Profil Torna"_s, u"Flanş filtre"_s, 120),
                                                          workRow(u"M2"_s, u"Şaft Pres"_s, u"Offset kapak"_s, 35)})});
    // Two parts of one machine on two successive days, kDay and kDay + 1, so the period document
    // has more than one day and more than one part to lay out.
    kinds.append({"weekly work", ReportPdf::periodDocument(u"HAFTALIK ÇALIŞMA RAPORU / 16.03.2026 - 22.03.2026"_s,
                                                           {{u"M1"_s, u"Profil Torna"_s}},
                                                           {workRow(u"M1"_s, u"Profil Torna"_s, u"Flanş"_s, 10),
                                                            workRow(u"M1"_s, u"Profil Torna"_s, u"Filtre"_s, 20,
                                                                    kDay.addDays(1))},
                                                           false)});
    // One late order at 10 of 100 and one without risk at 49 of 50.
    kinds.append({"work orders", ReportPdf::workOrdersDocument(u"İŞ EMİRLERİ"_s,
                                                               {order(u"IE-1"_s, OrderRisk::Late, 100, 10),
                                                                order(u"IE-2"_s, OrderRisk::None, 50, 49)},
                                                               {})});
    // Kept in a variable because both the machine summary and the scrap report are computed from
    // it; the summary in turn feeds the stop report.
    const ShiftRows rows = shiftRows();
    const MachineSummary summary =
        computeMachineSummary(rows.machines, rows.rows, {{2, kAdet, u"M2"_s, u"P1"_s, u"Çapak fire"_s}});
    kinds.append({"machine summary", ReportPdf::machineSummaryDocument(u"MAKİNA GENEL RAPORU"_s, summary)});
    // M2 works 5400 s and processes 5000 s, a gap of 400 s. The two entries cover 200 + 100 of
    // them, one with a named reason and one with kNoReason.
    kinds.append({"stop reasons",
                  ReportPdf::stopReportDocument(
                      u"DURUŞ NEDENLERİ RAPORU"_s,
                      computeStopReport(summary, {{u"M2"_s, u"Kalıp değişimi"_s, 200}, {u"M2"_s, kNoReason, 100}}))});
    kinds.append({"scrap", ReportPdf::scrapReportDocument(
                               u"FİRE RAPORU"_s,
                               computeScrapReport(rows, {{3, kAdet, u"M2"_s, u"P1"_s, u"Yüzey hatası fire"_s}}))});
    OeeReport oee;
    // The report is filled in by hand, so the sums have to be kept right here: 7200 + 7200 =
    // 14400, 3600 + 3600 = 7200, 3600 + 1800 = 5400. The single day repeats the total.
    oee.machines = {{u"M1"_s, u"Profil Torna"_s, {7200, 3600, 3600, 0, true}},
                    {u"M2"_s, u"Şaft Pres"_s, {7200, 3600, 1800, 0, false}}};
    oee.total = {14400, 7200, 5400, 0, true};
    oee.days = {{kDay, {14400, 7200, 5400, 0, true}}};
    oee.looseTargets = {{u"M1"_s, u"Flanş filtre"_s, 30, 240, 10}};
    oee.untargetedSeconds = 1800;
    kinds.append({"OEE", oeeReportDocument(u"OEE HAFTALIK RAPORU / CNC"_s, oee)});
    // The second row has std::nullopt where the first has 30, so the document is also laid out
    // with a value absent.
    kinds.append({"target audit",
                  targetAuditDocument(u"HEDEF SÜRE DENETİMİ / CNC / MART 2026"_s,
                                      {{u"Flanş filtre"_s, 30, 100, 2400, u"Profil Torna"_s},
                                       {u"Şaft"_s, std::nullopt, 10, 600, u"Şaft Pres"_s}},
                                      10)});
    // The figures agree with each other: the two persons made 120 + 30 = 150, and with 50
    // unattended that gives the total of 200.
    PersonelReport personel;
    personel.rows = {personRow(u"1"_s, u"Efe Filiz"_s, 8, 120), personRow(u"2"_s, u"Ayşe Fidan"_s, 4, 30)};
    personel.machineNames = {{u"M1"_s, u"Profil Torna"_s}};
    personel.total = 200;
    personel.unattended = 50;
    kinds.append({"personnel", personelReportDocument(u"PERSONEL AYLIK RAPORU / CNC / MART 2026"_s, personel)});
    // The braces leave the days empty; they are assigned in the next statement. The single day
    // lasts from 08:00 to 16:00, which matches the 8 hours in both rows.
    PersonReport person{personRow(u"1"_s, u"Efe Filiz"_s, 8, 120), {}, {{u"M1"_s, u"Profil Torna"_s}}};
    person.days = {{kDay, QDateTime(kDay, QTime(8, 0)), QDateTime(kDay, QTime(16, 0)),
                    personRow(u"1"_s, u"Efe Filiz"_s, 8, 120)}};
    kinds.append({"person", personReportDocument(u"KİŞİ HAFTALIK RAPORU / Efe Filiz"_s, person)});
    return kinds;
}

} // namespace

TEST(PdfWords, EveryPrintedWordComesOutOfThePdfAsWritten)
{
    // Loaded once and passed to both the layout and the rendering of every document, so the two
    // work with the same theme.
    const PdfTheme theme = loadPdfTheme();
    for (const Kind& kind : oneDocumentOfEachKind()) {
        SCOPED_TRACE(kind.name);
        // The expected words and the rendered file come from this one layout. A second layout
        // could break lines elsewhere and make the comparison meaningless.
        const PdfLayout layout = layoutPdf(kind.document, theme);
        const QHash<QString, int> printed = wordCounts(printedTexts(kind.document, layout));
        const PdfFile pdf(renderPdf(kind.document, layout, theme), QString::fromLatin1(kind.name) + u".pdf"_s);
        const QString text = pdf.text();
        const QHash<QString, int> extracted = wordCounts({text});
        // One direction is checked: a word counts as missing when the PDF has fewer of it than
        // were printed, and extra words in the PDF are accepted. A word that was not extracted at
        // all has the value 0.
        QStringList missing;
        for (auto it = printed.cbegin(); it != printed.cend(); ++it)
            if (extracted.value(it.key()) < it.value())
                missing << it.key();
        // QHash has no fixed order, so the list is sorted to keep the failure message the same
        // from run to run.
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << "not in the PDF's text: " << missing.join(u" | "_s).toStdString() << "\n"
                                       << text.toStdString();
        // The fixture prints words where a ligature would form.
        EXPECT_TRUE(printed.keys().join(u' ').contains(QRegularExpression(u"f[ifl]"_s))) << kind.name;
    }
}
