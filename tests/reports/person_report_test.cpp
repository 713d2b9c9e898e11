// The person report: days split at midnight, everybody's spans in the sharing, whole-period figures on the
// unsplit stays, and the document with "24:00".

#include "pdf_text.h"
#include "reports/person_report.h"
#include "reports/report_pdf.h"
#include "run_task.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A moment in March 2026, the month that all spans of these tests lie in.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// The 1 is the person's id, which the first member of each span is matched with. Spans with
// another id belong to colleagues.
const PersonRecord kAli{u"Ali Veli"_s, u"Operatör"_s, 1, u"S-1"_s};
// Start and end are minutes after midnight. The evening shift ends at 0, the midnight that closes
// the day, so it covers 16:00 to 24:00.
const QList<Shift> kShifts{{u"Gündüz"_s, 8 * 60, 16 * 60}, {u"Akşam"_s, 16 * 60, 0}};

// The period goes from midnight of 9 March to midnight of 16 March, one week from Monday to
// Monday. Names are given for M1 and M2 alone, which is what leaves X7 unknown in the document
// test.
PersonReport compute(const QList<StaffSpan>& spans, const HourlyOutputs& outputs = {},
                     const QList<Shift>& shifts = kShifts)
{
    return computePersonReport(at(9, 0), {{u"M1"_s, u"Torna 1"_s}, {u"M2"_s, u"Freze 2"_s}}, outputs, kAli, shifts,
                               spans, at(16, 0));
}

// Takes the tables of the first flow in document order and skips paragraphs, for which get_if
// yields null. The tests rely on that order: 0 is the summary, 1 the days, 2 the machines.
QList<PdfTable> tablesOf(const PdfDocument& doc)
{
    QList<PdfTable> out;
    for (const PdfElement& e : doc.flows[0].content) {
        if (const auto* t = std::get_if<PdfTable>(&e))
            out.append(*t);
    }
    return out;
}

} // namespace

TEST(PersonReportCompute, AStayAcrossMidnightIsTwoDaysAndOneStay)
{
    const PersonReport r = compute({{1, u"M1"_s, at(10, 14), at(11, 2)}});
    ASSERT_EQ(r.days.size(), 2);
    EXPECT_EQ(r.days[0].day, QDate(2026, 3, 10));
    EXPECT_DOUBLE_EQ(r.days[0].row.hours, 10);
    // Both shifts together would cover all of 14:00 to 24:00, yet 2 hours are off shift. The day
    // is measured against one shift: the evening shift takes 8 of the 10 hours, and 14:00 to 16:00
    // is left over.
    EXPECT_DOUBLE_EQ(r.days[0].row.offShiftHours, 2);
    EXPECT_EQ(personClock(r.days[0].day, r.days[0].firstStart), u"14:00"_s);
    // Midnight between the two days is one moment with two readings. Seen from 10 March it is
    // 24:00, seen from 11 March it is 00:00, which is why personClock takes the day along with the
    // time.
    EXPECT_EQ(personClock(r.days[0].day, r.days[0].lastEnd), u"24:00"_s);
    EXPECT_DOUBLE_EQ(r.days[1].row.hours, 2);
    EXPECT_DOUBLE_EQ(r.days[1].row.offShiftHours, 2);
    EXPECT_EQ(personClock(r.days[1].day, r.days[1].firstStart), u"00:00"_s);
    EXPECT_EQ(personClock(r.days[1].day, r.days[1].lastEnd), u"02:00"_s);
    // The unsplit stay gives 12 hours, of which 16:00 to 24:00 are in the evening shift, so 4 are
    // off shift. Here this equals the sum over the two days, 2 + 2.
    EXPECT_DOUBLE_EQ(r.row.hours, 12);
    EXPECT_DOUBLE_EQ(r.row.offShiftHours, 4);
    EXPECT_EQ(r.row.days, 1); // the whole-period row counts the stay on the day it began
}

TEST(PersonReportCompute, TwoStaysOnOneDayAndAColleagueHalvesTheOutput)
{
    // Output is kept per machine and per starting hour. M1 makes 4 × 40 = 160 from 08:00 to 12:00,
    // M2 makes 4 × 10 = 40 from 13:00 to 17:00.
    HourlyOutputs outputs;
    for (int h = 8; h < 12; ++h)
        outputs[u"M1"_s][at(10, h)] = {40};
    for (int h = 13; h < 17; ++h)
        outputs[u"M2"_s][at(10, h)] = {10};
    const PersonReport r = compute({{1, u"M1"_s, at(10, 8), at(10, 12)},
                                    {1, u"M2"_s, at(10, 13), at(10, 17)},
                                    {55, u"M1"_s, at(10, 8), at(10, 12)}, // a colleague of any unit
                                    {1, u"M2"_s, at(12, 9), at(12, 9)}},  // start equals end: no day
                                   outputs);
    ASSERT_EQ(r.days.size(), 1);
    const PersonDay& d = r.days[0];
    EXPECT_EQ(personClock(d.day, d.firstStart), u"08:00"_s);
    EXPECT_EQ(personClock(d.day, d.lastEnd), u"17:00"_s);
    EXPECT_DOUBLE_EQ(d.row.hours, 8);
    // M1's 160 is halved with person 55, who was there for the same four hours, which leaves 80.
    // M2's 40 is not shared.
    EXPECT_DOUBLE_EQ(d.row.output.value, 80 + 40);
    EXPECT_DOUBLE_EQ(r.row.output.value, 80 + 40);
    EXPECT_DOUBLE_EQ(r.row.hours, 8);

    const PdfDocument doc = personReportDocument(u"KİŞİ HAFTALIK RAPORU / Ali Veli / x"_s, r);
    const QList<PdfTable> tables = tablesOf(doc);
    ASSERT_EQ(tables.size(), 3);
    // The off-shift hour is 16:00 to 17:00, measured against the day shift although the evening
    // shift has begun by then. The "2" is the number of machines.
    EXPECT_EQ(tables[0].rows[0], (QStringList{u"1"_s, u"8,0"_s, u"1,0"_s, u"2"_s, u"120"_s}));
    EXPECT_EQ(tables[1].rows[0],
              (QStringList{u"10.03.2026"_s, u"Salı"_s, u"08:00"_s, u"17:00"_s, u"8,0"_s, u"1,0"_s, u"120"_s,
                           u"Freze 2, Torna 1"_s}));
    EXPECT_EQ(*tables[1].total,
              (QStringList{u"TOPLAM"_s, u"1 gün"_s, QString(), QString(), u"8,0"_s, u"1,0"_s, u"120"_s, QString()}));
    // Ordered by machine name, not by time: Freze 2 comes first although the stay on Torna 1 was
    // earlier.
    EXPECT_EQ(tables[2].rows,
              (QList<QStringList>{{u"Freze 2"_s, u"4,0"_s, u"40"_s}, {u"Torna 1"_s, u"4,0"_s, u"80"_s}}));
}

TEST(PersonReportCompute, WithoutPresenceNoDays)
{
    // The one span belongs to person 2, while the report is for person 1.
    const PersonReport r = compute({{2, u"M1"_s, at(10, 8), at(10, 12)}});
    EXPECT_TRUE(r.days.isEmpty());
    EXPECT_DOUBLE_EQ(r.row.hours, 0);
}

TEST(PersonReportDocument, IdentityLineAndUnknownMachine)
{
    // Without shifts and without outputs the document still has to be complete. The report is not
    // const because its registration number is cleared further down.
    PersonReport r = compute({{1, u"X7"_s, at(10, 22), at(11, 6)}}, {}, {});
    const PdfDocument doc = personReportDocument(u"T"_s, r);
    const auto& id = std::get<PdfParagraph>(doc.flows[0].content[0]);
    EXPECT_EQ(id.text, u"Sicil: S-1    Görev: Operatör"_s);
    EXPECT_DOUBLE_EQ(id.size, 10);
    const QList<PdfTable> tables = tablesOf(doc);
    // Columns 2 and 3 of the day table are the first start and the last end, so the stay from
    // 22:00 to 06:00 leaves row 0 at 24:00 and enters row 1 at 00:00.
    EXPECT_EQ(tables[1].rows[0][3], u"24:00"_s);
    EXPECT_EQ(tables[1].rows[1][2], u"00:00"_s);
    EXPECT_EQ(tables[1].rows[1][3], u"06:00"_s);
    // A machine without a known name is shown by its id.
    EXPECT_EQ(tables[2].rows[0][0], u"X7"_s);
    EXPECT_EQ(tables[0].rows[0][0], u"2"_s);

    // The document as poppler reads it: the stay past midnight leaves at 24:00 and comes back at 00:00.
    const QString text =
        pdfText(run(personReportPdf(u"KİŞİ HAFTALIK RAPORU / Ali Veli / 09.03.2026 – 15.03.2026"_s, r)));
    for (const QString& expected :
         {u"KİŞİ HAFTALIK RAPORU / Ali Veli"_s, u"Sicil: S-1"_s, u"Görev: Operatör"_s, u"22:00"_s, u"24:00"_s,
          u"00:00"_s, u"2 gün"_s, u"Gece yarısını geçen çalışma iki güne bölünür; çıkışta 24:00 görünür."_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();

    // With an empty number the whole "Sicil:" part goes, together with the gap after it, instead
    // of leaving a label without a value.
    r.row.sicilNo.clear();
    const PdfDocument noSicil = personReportDocument(u"T"_s, r);
    EXPECT_EQ(std::get<PdfParagraph>(noSicil.flows[0].content[0]).text, u"Görev: Operatör"_s);
}
