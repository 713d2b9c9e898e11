// The OEE report: planned seconds cut at now, loose targets, untargeted time, scrap ideal, and the document's
// cells, highlights and notes.

#include "reports/oee_report.h"
#include "reports/report_pdf.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// A Monday: the day offsets below count from it, and the document test expects "Pazartesi" for it.
const QDate kMon(2026, 3, 9);

QDateTime at(const QDate& day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

// The part serves as both id and label, so a label expected below is simply the part given here.
// An empty target means the part has none.
OeeProduction production(const QString& machine, const QDate& day, const QString& part, double count, double processing,
                         std::optional<double> target)
{
    return {machine, day, part, part, count, processing, target};
}

const QList<ActiveMachine> kMachines{{u"M1"_s, u"Torna 1"_s}, {u"M2"_s, u"Torna 2"_s}};
// Shift times are minutes after midnight, so this one runs from 480 to 960, eight hours.
const QList<Shift> kDayShift{{u"Gündüz"_s, 8 * 60, 16 * 60}};

} // namespace

TEST(OeeReportCompute, PlannedSeconds)
{
    // Thirty days on, the shifts of kMon have long ended and now cuts nothing off.
    const QDateTime later = at(kMon.addDays(30), 0);
    struct Case {
        const char* name;
        QList<Shift> shifts;
        QDateTime now;
        qint64 seconds;
    };
    // A shift counts whole for the day it starts on: 22:00 to 06:00 gives kMon all 8 hours,
    // including the 6 after midnight. A running shift counts only up to now: 08:00 to 10:30 is
    // 9000 seconds.
    const Case cases[] = {
        {"across midnight on a past day", {{u"Gece"_s, 22 * 60, 6 * 60}}, later, 8 * 3600},
        {"equal start and end: 24 hours", {{u"Tam"_s, 6 * 60, 6 * 60}}, later, 24 * 3600},
        {"started but not ended: up to now", kDayShift, at(kMon, 10, 30), 2 * 3600 + 1800},
        {"not yet started", kDayShift, at(kMon, 7, 0), 0},
        {"a day after now", kDayShift, at(kMon.addDays(-1), 12, 0), 0},
        {"two shifts", {{u"A"_s, 0, 8 * 60}, {u"B"_s, 8 * 60, 16 * 60}}, later, 16 * 3600},
        {"no shifts", {}, later, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plannedSeconds(kMon, c.shifts, c.now), c.seconds) << c.name;
}

TEST(OeeReportCompute, LooseTargetsUntargetedTimeAndScrapIdeal)
{
    const QDate tue = kMon.addDays(1);
    // Ideal time is count × target, capped at the processing time. For P30 on Monday 10 × 30 = 300
    // exceeds 240, so 240 counts and the line turns loose; on Tuesday 5 × 40 = 200 is cut to 100.
    const QList<OeeProduction> rows{
        production(u"M1"_s, kMon, u"P30"_s, 10, 240, 30),         // loose: ideal capped at 240
        production(u"M1"_s, tue, u"P30"_s, 5, 100, 40),           // loose again: the first target stays
        production(u"M2"_s, kMon, u"P20"_s, 10, 240, 20),         // ideal 200
        production(u"M2"_s, kMon, u"PX"_s, 4, 100, std::nullopt), // untargeted
        production(u"M2"_s, tue, u"P0"_s, 4, 60, 0.0),            // a target of 0 is no target
        production(u"M9"_s, kMon, u"P20"_s, 10, 999, 20),         // not an active machine of the unit
        production(u"M1"_s, kMon, u"PZ"_s, 10, 0, 20),            // no processing time
        production(u"M1"_s, kMon.addDays(5), u"P5"_s, 1, 10, 5),  // Saturday: no planned time
    };
    const QList<OeeScrap> scrap{
        {15, kMon, u"M2"_s, u"P20"_s}, // more than the 10 made: 10 × 200 / 10
        {3, kMon, u"M2"_s, u"P99"_s},  // a part not made that day: nothing
        {1, kMon, u"M9"_s, u"P20"_s},  // a machine without a line
    };
    // Planned: weekdays only (the Saturday day of the rows above has no shift occurrence before now).
    const QDateTime now = at(kMon.addDays(4), 23, 0);
    // Now is Friday 23:00, after Friday's shift ends and before Saturday's starts, so five of the
    // seven days in the period have planned time.
    const OeeReport r = computeOeeReport(kMon, kMon.addDays(6), kMachines, now, rows, scrap, kDayShift);

    // The two P30 rows merge into one entry: processing 240 + 100, count 10 + 5. PZ is absent
    // although its target time exceeds its zero processing time.
    ASSERT_EQ(r.looseTargets.size(), 1);
    EXPECT_EQ(r.looseTargets[0].partLabel, u"P30"_s);
    EXPECT_DOUBLE_EQ(r.looseTargets[0].targetSeconds, 30);
    EXPECT_DOUBLE_EQ(r.looseTargets[0].processingSeconds, 340);
    EXPECT_DOUBLE_EQ(r.looseTargets[0].count, 15);

    const OeeLine& m1 = r.machines[0].line;
    EXPECT_TRUE(m1.loose);
    EXPECT_DOUBLE_EQ(m1.processingSeconds, 350);
    EXPECT_DOUBLE_EQ(m1.idealSeconds, 240 + 100 + 5);
    const OeeLine& m2 = r.machines[1].line;
    EXPECT_FALSE(m2.loose);
    // Time without a target counts as its own ideal, so PX adds its 100 and P0 its 60 to P20's
    // 200. The same 160 seconds are the report's untargeted time.
    EXPECT_DOUBLE_EQ(m2.idealSeconds, 200 + 100 + 60);
    // Scrap is limited to the count made: 10 of the 15 pieces at 20 seconds each give 200, so
    // scrap ideal can't exceed the ideal of the part.
    EXPECT_DOUBLE_EQ(m2.scrapIdealSeconds, 200);
    EXPECT_DOUBLE_EQ(r.untargetedSeconds, 160);

    EXPECT_DOUBLE_EQ(m1.plannedSeconds, 5 * 8 * 3600.0);
    ASSERT_EQ(r.days.size(), 5);
    EXPECT_EQ(r.days[0].day, kMon);
    // A day line adds up the active machines, here two shifts of 8 hours.
    EXPECT_DOUBLE_EQ(r.days[0].line.plannedSeconds, 2 * 8 * 3600.0);
    EXPECT_TRUE(r.days[0].line.loose);
    EXPECT_DOUBLE_EQ(r.days[0].line.scrapIdealSeconds, 200);
    // Wednesday has planned time but no production; it still gets a line, and looseness doesn't
    // carry over from the days before.
    EXPECT_FALSE(r.days[2].line.loose);
    // The Saturday row counts for the machine and the total, in no day line.
    double dayProcessing = 0;
    for (const OeeDayLine& d : r.days)
        dayProcessing += d.line.processingSeconds;
    // Monday gives 580 and Tuesday 160, so the days hold 740 and the total 750. M9 is in neither.
    EXPECT_DOUBLE_EQ(r.total.processingSeconds, dayProcessing + 10);
    EXPECT_TRUE(r.total.loose);
    EXPECT_DOUBLE_EQ(r.total.plannedSeconds, 2 * 5 * 8 * 3600.0);
}

TEST(OeeReportCompute, WithoutShiftsEveryLineIsZero)
{
    const OeeReport r = computeOeeReport(kMon, kMon.addDays(6), kMachines, at(kMon.addDays(30), 0),
                                         {production(u"M1"_s, kMon, u"P"_s, 1, 50, 20)}, {}, {});
    EXPECT_TRUE(r.days.isEmpty());
    EXPECT_DOUBLE_EQ(r.machines[0].line.plannedSeconds, 0);
    // Production still counts without shifts: 20 ideal seconds over 50 processed give %40,0. The
    // ratios that need planned time, availability and OEE, stay empty instead of dividing by zero.
    const QStringList cells = oeeCells(r.total);
    EXPECT_EQ(cells, (QStringList{u"0,0"_s, u"0,0"_s, QString(), u"%40,0"_s, u"%100,0"_s, QString()}));
}

TEST(OeeReportCells, SixCellsWithStarsAndEmptyRatios)
{
    struct Case {
        const char* name;
        // The values in order are planned, processing, ideal and scrap ideal seconds, then the
        // loose flag.
        OeeLine line;
        QStringList cells;
    };
    // The cells are planned and processing hours, availability, performance, quality and OEE. In
    // the last case 8530 / 10000 = 85.3%, 6824 / 8530 = 80% and 1 - 682.4 / 6824 = 90%, with the
    // product 61.4%. Without ideal time quality reads 100%, while performance without processing
    // time is empty.
    const Case cases[] = {
        {"nothing at all", {}, {u"0,0"_s, u"0,0"_s, QString(), QString(), u"%100,0"_s, QString()}},
        {"loose without time keeps its stars",
         {0, 0, 0, 0, true},
         {u"0,0"_s, u"0,0"_s, QString(), u" *"_s, u"%100,0"_s, u" *"_s}},
        {"all loose",
         {7200, 3600, 3600, 0, true},
         {u"2,0"_s, u"1,0"_s, u"%50,0"_s, u"%100,0 *"_s, u"%100,0"_s, u"%50,0 *"_s}},
        {"OEE is the product",
         {10000, 8530, 6824, 682.4, false},
         {u"2,8"_s, u"2,4"_s, u"%85,3"_s, u"%80,0"_s, u"%90,0"_s, u"%61,4"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(oeeCells(c.line), c.cells) << c.name;
}

TEST(OeeReportDocument, TablesHighlightsAndNotes)
{
    OeeReport r;
    r.machines = {{u"M1"_s, u"Torna 1"_s, {7200, 3600, 3600, 0, true}},
                  {u"M2"_s, u"Torna 2"_s, {7200, 3600, 1800, 0, false}}};
    r.total = {14400, 7200, 5400, 0, true};
    r.days = {{kMon, {14400, 7200, 5400, 0, true}}};
    // M7 isn't among the report's machines, and its zero count tests the average time per piece.
    r.looseTargets = {{u"M1"_s, u"Flanş"_s, 30, 240, 10}, {u"M7"_s, u"Mil"_s, 12.5, 0, 0}};
    r.untargetedSeconds = 1800;
    const PdfDocument doc = oeeReportDocument(u"OEE HAFTALIK RAPORU / CNC / x"_s, r);
    ASSERT_EQ(doc.flows.size(), 1);
    QList<PdfTable> tables;
    QStringList texts;
    for (const PdfElement& e : doc.flows[0].content) {
        if (const auto* t = std::get_if<PdfTable>(&e))
            tables.append(*t);
        else if (const auto* p = std::get_if<PdfParagraph>(&e))
            texts.append(p->text);
    }
    ASSERT_EQ(tables.size(), 4);
    EXPECT_EQ(tables[0].rows, (QList<QStringList>{oeeCells(r.total)}));
    const PdfTable& machines = tables[1];
    // The name takes column 0, which shifts the six cells by one: performance is column 4, quality
    // 5 and OEE 6. Only the two starred figures of a loose row are highlighted.
    EXPECT_EQ(machines.rows[0][4], u"%100,0 *"_s);
    EXPECT_TRUE(machines.highlight(0, 4));
    EXPECT_TRUE(machines.highlight(0, 6));
    EXPECT_FALSE(machines.highlight(0, 5));
    EXPECT_FALSE(machines.highlight(1, 4));
    EXPECT_FALSE(machines.highlight(2, 4)); // the total row's index is never highlighted
    EXPECT_EQ(machines.total->first(), u"TOPLAM"_s);
    EXPECT_EQ(tables[2].rows[0].mid(0, 2), (QStringList{u"09.03.2026"_s, u"Pazartesi"_s}));
    // Date and weekday come first here, so performance and OEE move to columns 5 and 7.
    EXPECT_TRUE(tables[2].highlight(0, 5));
    EXPECT_TRUE(tables[2].highlight(0, 7));
    // The last column is processing time per piece: 240 / 10 = 24,00.
    EXPECT_EQ(tables[3].rows[0], (QStringList{u"Torna 1"_s, u"Flanş"_s, u"30,00"_s, u"24,00"_s}));
    // An unknown machine shows its id, and a count of zero gives 0,00.
    EXPECT_EQ(tables[3].rows[1], (QStringList{u"M7"_s, u"Mil"_s, u"12,50"_s, u"0,00"_s}));
    EXPECT_EQ(texts.count(u"* Hedef süresi gerçekleşenden uzun parça içerir; o parçanın performansı %100 sayıldı "
                          u"(parçalar aşağıda listelenir). Hedef süreler düzeltilmeli."_s),
              2);
    // The untargeted share is 1800 of the total's 7200 processing seconds, 25%.
    EXPECT_TRUE(texts.contains(u"Performans: Hedef süre (bir parçanın süresi) × katsayılı adet / işleme süresi. "
                               u"Hedefi olmayan parçalarda %100 sayılır; işleme süresinin %25,0'i hedefsiz "
                               u"parçalarda."_s));
}

TEST(OeeReportDocument, WithoutLooseTargetsNoLooseParts)
{
    OeeReport r;
    r.machines = {{u"M1"_s, u"Torna 1"_s, {}}};
    const PdfDocument doc = oeeReportDocument(u"T"_s, r);
    int tables = 0;
    for (const PdfElement& e : doc.flows[0].content) {
        if (std::holds_alternative<PdfTable>(e))
            ++tables;
        if (const auto* p = std::get_if<PdfParagraph>(&e)) {
            EXPECT_FALSE(p->text.startsWith(u"*"_s));
            EXPECT_FALSE(p->text.startsWith(u"Hedef süresi"_s));
            if (p->text.startsWith(u"Performans"_s)) {
                // With no processing time at all the share reads 0,0.
                EXPECT_TRUE(p->text.contains(u"%0,0'i"_s));
            }
        }
    }
    // The fourth table, the loose parts, is left out when there are none.
    EXPECT_EQ(tables, 3);
}
