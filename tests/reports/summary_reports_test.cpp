// The all-machines reports computed from plain rows: machine summary, stop reasons, scrap. No database.

#include "data/machine_summary.h"
#include "data/scrap_report.h"
#include "data/stop_report.h"
#include "data/xlsx_reader.h"
#include "pdf_file.h"
#include "reports/report_excel.h"
#include "reports/report_pdf.h"
#include "run_task.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// These tests feed hand-made rows, shift definitions, stop notes and scrap sums to the compute
// functions and check the sums, the ordering and the rounding. The machine summary comes first in
// the chain: the stop report is computed from a finished MachineSummary, while the scrap report
// starts from ShiftRows. Each result then goes to ReportPdf or ReportExcel. Some tests inspect the
// PdfDocument model cell by cell, others render real bytes and read them back through PdfFile or
// readFirstSheet. The tests share only constants and small builders, so they can run in any order.
const CountFormat kAdet(0, u"adet"_s);
const CountFormat kKg(2, u"kg"_s);

// An empty name falls back to the machine id, so tests that don't care about names can sort and
// compare by id. The part text is derived from the id ("P1" gives "P1 metni"), which lets the
// scrap test recognise where a text came from; without a part it stays null. The two durations are
// in seconds.
MachineSummaryRow row(int call, const QString& machine, const QDate& day, double work, double process,
                      std::optional<double> count = std::nullopt, const CountFormat& format = kAdet,
                      std::optional<QString> part = std::nullopt, const QString& name = {})
{
    MachineSummaryRow r;
    r.call = call;
    r.machineId = machine;
    r.machineName = name.isEmpty() ? machine : name;
    r.day = QDateTime(day, QTime(0, 0));
    r.workSeconds = work;
    r.processSeconds = process;
    r.count = count;
    r.format = format;
    r.partId = part;
    r.partText = part ? *part + u" metni"_s : QString();
    return r;
}

// Leaving out the reason stores nullopt, not an empty text; the scrap report lists such sums under
// kNoReason.
ScrapSum scrap(const QString& machine, const QString& part, double count, std::optional<QString> reason = {},
               const CountFormat& format = kAdet)
{
    return {count, format, machine, part, reason};
}

// A Monday, so kMon to kMon.addDays(6) is one whole calendar week, 16 to 22 March.
const QDate kMon(2026, 3, 16);

} // namespace

TEST(MachineSummary, SecondsOfDurationTexts)
{
    struct Case {
        std::optional<QString> text;
        double seconds;
    };
    // Only texts with at least three fields count, so "12:05" gives 0. The sign covers the whole
    // value: "-1:30:00" is -(3600 + 1800). An unreadable field counts as 0 while the others still
    // add up, hence 600 for "x:10:00". Hours may exceed 24, and a fourth field is ignored:
    // "1:2:3:4" is 3600 + 120 + 3.
    const QList<Case> cases{
        {u"-1:30:00"_s, -5400}, {u"12:05"_s, 0},          {std::nullopt, 0},    {u"0:01:30.5"_s, 90.5},
        {u"x:10:00"_s, 600},    {u"100:00:00"_s, 360000}, {u"1:2:3:4"_s, 3723}, {u""_s, 0},
    };
    for (const Case& c : cases) {
        QVariantMap map;
        // A null text is inserted as an invalid QVariant, so the column is present in the row but
        // holds no value, as opposed to a missing key.
        map.insert(u"POWERON"_s, c.text ? QVariant(*c.text) : QVariant());
        EXPECT_DOUBLE_EQ(_seconds(RowValues::fromMap(map), u"POWERON"_s), c.seconds)
            << c.text.value_or(u"NULL"_s).toStdString();
    }
}

TEST(MachineSummary, RoundHours)
{
    // 5399 s is just under 1.5 h and goes down to 1. An exact half goes away from zero on both
    // sides: 1.5 becomes 2 and -1.5 becomes -2.
    EXPECT_EQ(roundHours(5399), 1);
    EXPECT_EQ(roundHours(5400), 2);
    EXPECT_EQ(roundHours(-5400), -2);
    EXPECT_EQ(roundHours(10800), 3);
}

TEST(MachineSummary, ShiftPeriodsFollowChangedDefinitions)
{
    // Shift bounds are minutes after midnight: 480 to 1020 is 08:00 to 17:00. The night shift's
    // end (360) is smaller than its start (1320) because it ends on the next day.
    const Shift oldDay{u"Gündüz"_s, 480, 1020};
    const Shift newDay{u"Gündüz"_s, 420, 960};
    const Shift night{u"Gece"_s, 1320, 360};
    // Each definition carries its first valid day, the shift, and a last valid day or nullopt for
    // open-ended. The last two lie wholly outside the week, one starting in April and one ending
    // in 2025, so they must yield no period.
    const QList<DatedShift> defs{{QDate(2026, 1, 1), oldDay, QDate(2026, 3, 17)},
                                 {QDate(2026, 1, 1), night, std::nullopt},
                                 {QDate(2026, 3, 18), newDay, std::nullopt},
                                 {QDate(2026, 4, 1), oldDay, std::nullopt},
                                 {QDate(2025, 1, 1), night, QDate(2025, 12, 31)}};
    const QList<ShiftPeriod> periods = shiftPeriods(defs, kMon, kMon.addDays(6));
    // Every period is the definition's validity clipped to the week: oldDay began in January but
    // is reported from kMon, and it stops on the 17th, the day before newDay takes over. Both keep
    // their own entry although they share a name, since their hours differ.
    const QList<ShiftPeriod> expected{{oldDay, kMon, QDate(2026, 3, 17)},
                                      {night, kMon, kMon.addDays(6)},
                                      {newDay, QDate(2026, 3, 18), kMon.addDays(6)}};
    EXPECT_EQ(periods, expected);
    EXPECT_TRUE(shiftPeriods({}, kMon, kMon).isEmpty());
}

TEST(MachineSummary, PowerOnOncePerCallMachineAndDay)
{
    // Deliberately not in name order, and M9 has no rows at all.
    const QList<ActiveMachine> machines{{u"M2"_s, u"Torna"_s}, {u"M1"_s, u"Freze"_s}, {u"M9"_s, u"Boşta"_s}};
    const QList<MachineSummaryRow> rows{
        // Two parts of M1 on one day of call 0: POWERON once, YESIL and counts of both.
        row(0, u"M1"_s, kMon, 3600, 1000, 10, kAdet, u"P1"_s),
        row(0, u"M1"_s, kMon, 3600, 500, 2.5, kKg, u"K1"_s),
        // Another day and another call count again.
        row(0, u"M1"_s, kMon.addDays(1), 1800, 100, 1, kAdet, u"P1"_s),
        row(1, u"M1"_s, kMon, 7200, 0),
        // The first row of a triple marks it done even with 0 working seconds.
        row(0, u"M2"_s, kMon, 0, 0, 5, kAdet, u"P1"_s),
        row(0, u"M2"_s, kMon, 3600, 60, 5, kAdet, u"P2"_s),
        // Not among the machines: a line by MAKINA when it has a value, none without.
        row(0, u"X1"_s, kMon, 600, 0, std::nullopt, kAdet, std::nullopt, u"Atölye Dışı"_s),
        row(0, u"X2"_s, kMon, 0, 0, 0, kAdet, u"P1"_s),
    };
    // Scrap sums meet the lines by machine id. The kg sum for M2 has no matching production, and
    // ZZ appears neither among the machines nor in the rows.
    const QList<ScrapSum> scraps{scrap(u"M1"_s, u"P1"_s, 3), scrap(u"M2"_s, u"K1"_s, 1.5, u"Çapak"_s, kKg),
                                 scrap(u"X1"_s, u"P1"_s, 9), scrap(u"ZZ"_s, u"P1"_s, 9)};
    const MachineSummary s = computeMachineSummary(machines, rows, scraps);

    QStringList names;
    for (const MachineSummaryLine& l : s.lines)
        names << l.machineName;
    // Lines are sorted by name, whatever the input order. M9 keeps a line without any rows because
    // it is in the machine list, while X2 is absent as all its values are 0.
    EXPECT_EQ(names, (QStringList{u"Atölye Dışı"_s, u"Boşta"_s, u"Freze"_s, u"Torna"_s}));
    const MachineSummaryLine& m1 = s.lines[2];
    // One POWERON value per call, machine and day: 3600 for call 0 on Monday, 1800 for the next
    // day, 7200 for call 1. The second part's row repeats the first 3600 and must not add to it.
    EXPECT_DOUBLE_EQ(m1.workSeconds, 3600 + 1800 + 7200);
    // Unlike the working time, processing time is summed over every row: 1000 + 500 + 100 + 0.
    EXPECT_DOUBLE_EQ(m1.processSeconds, 1600);
    // Units are never mixed: 10 + 1 pieces and 2.5 kg stay separate amounts, each printed with its
    // own decimals.
    EXPECT_EQ(m1.produced.format(), u"11 adet · 2,50 kg"_s);
    EXPECT_EQ(m1.good().format(), u"8 adet · 2,50 kg"_s);
    const MachineSummaryLine& m2 = s.lines[3];
    // The 3600 s of the second part's row are lost on purpose, because the first row had already
    // settled that call, machine and day.
    EXPECT_DOUBLE_EQ(m2.workSeconds, 0);
    EXPECT_EQ(m2.produced.format(), u"10 adet"_s);
    // Scrap in a unit the machine did not produce: good shows it negative.
    EXPECT_EQ(m2.good().format(), u"10 adet · -1,50 kg"_s);
    EXPECT_EQ(s.lines[0].scrap.format(), u"9 adet"_s); // a line made from rows takes a scrap sum given for it
    EXPECT_DOUBLE_EQ(s.lines[1].workSeconds, 0);
    EXPECT_EQ(s.total.machineName, u"TOPLAM"_s);
    // The 600 s come from X1, so lines made from rows alone count in the total like the listed
    // machines.
    EXPECT_DOUBLE_EQ(s.total.workSeconds, 3600 + 1800 + 7200 + 600);
    EXPECT_EQ(s.total.produced.format(), u"21 adet · 2,50 kg"_s);
    EXPECT_EQ(s.total.scrap.format(), u"12 adet · 1,50 kg"_s); // ZZ has no line: ignored
}

TEST(MachineSummary, TotalHoursRoundTheUnroundedSum)
{
    // Each machine has 1.5 h, which shows as 2, but the total is 10800 s and shows as 3. Adding up
    // the displayed hours would give 4, so the total must be rounded from seconds.
    const MachineSummary s = computeMachineSummary({{u"A"_s, u"A"_s}, {u"B"_s, u"B"_s}},
                                                   {row(0, u"A"_s, kMon, 5400, 0), row(0, u"B"_s, kMon, 5400, 0)}, {});
    EXPECT_EQ(roundHours(s.lines[0].workSeconds) + roundHours(s.lines[1].workSeconds), 4);
    EXPECT_EQ(roundHours(s.total.workSeconds), 3);
}

TEST(StopReport, SecondsInShifts)
{
    // Together these three cover the full day without gaps: 06:00 to 14:00, 14:00 to 22:00 and
    // 22:00 to 06:00. Any result below a note's full length therefore comes from the period
    // limits, not from a hole between shifts.
    const QList<DatedShift> three{{QDate(2026, 1, 1), {u"S1"_s, 360, 840}, std::nullopt},
                                  {QDate(2026, 1, 1), {u"S2"_s, 840, 1320}, std::nullopt},
                                  {QDate(2026, 1, 1), {u"S3"_s, 1320, 360}, std::nullopt}};
    const auto at = [](int day, int h, int m) {
        return QDateTime(QDate(2026, 3, day), QTime(h, m));
    };
    struct Case {
        QDateTime from, to;
        QList<DatedShift> defs;
        QDate start, end;
        qint64 seconds;
    };
    const QList<DatedShift> dayOnly{{QDate(2026, 1, 1), {u"G"_s, 480, 1020}, std::nullopt}};
    // G2 (10:00 to 11:00) lies inside G (08:00 to 17:00), so a note from 09:00 to 12:00 collects 3
    // h from G and the same middle hour again from G2.
    const QList<DatedShift> twoDefs{{QDate(2026, 1, 1), {u"G"_s, 480, 1020}, std::nullopt},
                                    {QDate(2026, 1, 1), {u"G2"_s, 600, 660}, std::nullopt}};
    // Start and end are the first and last day whose shifts count; both are inclusive. A shift
    // belongs to the day it starts on, which is why the night shift of the 22nd still counts on
    // the morning of the 23rd.
    const QList<Case> cases{
        // 21:30–22:30 across the second and third shift: 1800 + 1800.
        {at(16, 21, 30), at(16, 22, 30), three, QDate(2026, 3, 16), QDate(2026, 3, 22), 3600},
        // The last day's night shift runs into the next morning: counted up to its end at 06:00.
        {at(22, 23, 0), at(23, 8, 0), three, QDate(2026, 3, 16), QDate(2026, 3, 22), 7 * 3600},
        // Outside the shifts.
        {at(16, 18, 0), at(16, 19, 0), dayOnly, QDate(2026, 3, 16), QDate(2026, 3, 22), 0},
        // Two definitions valid on the same day both count.
        {at(16, 9, 0), at(16, 12, 0), twoDefs, QDate(2026, 3, 16), QDate(2026, 3, 16), 3 * 3600 + 3600},
        // A note over three days within the period: three windows of 9 h.
        {at(16, 0, 0), at(19, 0, 0), dayOnly, QDate(2026, 3, 1), QDate(2026, 3, 31), 3 * 9 * 3600},
        // Days before the period's start are not counted.
        {at(15, 9, 0), at(16, 9, 0), dayOnly, QDate(2026, 3, 16), QDate(2026, 3, 31), 3600},
        // Not valid yet.
        {at(16, 9, 0),
         at(16, 10, 0),
         {{QDate(2026, 3, 17), {u"G"_s, 480, 1020}, std::nullopt}},
         QDate(2026, 3, 16),
         QDate(2026, 3, 22),
         0},
        // A fraction of a second is dropped.
        {at(16, 9, 0), at(16, 9, 0).addMSecs(1500), dayOnly, QDate(2026, 3, 16), QDate(2026, 3, 16), 1},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The free function and the prepared ShiftWindows must agree on every case, so a change to
        // the overlap rule has to hold for both.
        EXPECT_EQ(secondsInShifts(c.from, c.to, c.defs, c.start, c.end), c.seconds) << "case " << i;
        EXPECT_EQ(ShiftWindows(c.defs, c.start, c.end).secondsIn(c.from, c.to), c.seconds) << "windows, case " << i;
    }
}

TEST(StopReport, ReasonsByTotalAndExplainedShare)
{
    MachineSummary s;
    MachineSummaryLine a;
    a.machineId = u"A"_s;
    a.machineName = u"A"_s;
    a.workSeconds = 10 * 3600;
    // Stop time is working minus processing time: 10 h - 8 h = 7200 s.
    a.processSeconds = 8 * 3600; // 2 h stop
    // Copied from a, so id, name and both durations have to be overwritten; a leftover id would
    // send B's notes to the wrong line.
    MachineSummaryLine b = a;
    b.machineId = u"B"_s;
    b.machineName = u"B"_s;
    b.workSeconds = 8 * 3600;
    // More processing than working time would give -7200 s; the stop is held at 0 instead, so it
    // can't reduce the total.
    b.processSeconds = 10 * 3600; // no stop
    s.lines = {a, b};
    // Several notes with the same machine and reason add up: 3600 + 5400 = 9000 s of Arıza. The
    // huge value for Z is there to be noticed: if it were counted, Ayar would move to the front of
    // the reasons.
    const QList<NoteSeconds> notes{{u"A"_s, u"Arıza"_s, 3600}, {u"A"_s, kNoReason, 1800},
                                   {u"A"_s, u"Arıza"_s, 5400}, // 2,5 h Arıza: explains more than the stop
                                   {u"B"_s, u"Ayar"_s, 600},   {u"Z"_s, u"Ayar"_s, 99999}, // no line
                                   {u"A"_s, u"Mola"_s, 0}};                                // no seconds
    const StopReport r = computeStopReport(s, notes);
    // Largest total first: 9000, 1800, 600. Mola is dropped as its sum is 0, so it gets no column
    // either.
    EXPECT_EQ(r.reasons, (QStringList{u"Arıza"_s, kNoReason, u"Ayar"_s}));
    EXPECT_DOUBLE_EQ(r.lines[0].stopSeconds, 7200);
    EXPECT_DOUBLE_EQ(r.lines[0].explainedSeconds(), 10800);
    // 7200 - 10800 would be negative; the unexplained rest is held at 0.
    EXPECT_DOUBLE_EQ(r.lines[0].unexplainedSeconds(), 0);
    EXPECT_DOUBLE_EQ(r.lines[1].stopSeconds, 0);
    // Only A contributes; B's missing stop adds nothing, yet its 600 s of Ayar still appear in the
    // total's reasons.
    EXPECT_DOUBLE_EQ(r.total.stopSeconds, 7200);
    EXPECT_DOUBLE_EQ(r.total.secondsOf(u"Ayar"_s), 600);

    const PdfDocument pdf = ReportPdf::stopReportDocument(u"T"_s, r);
    // The tests address content by position: the machine table is at 0 and the reason table at 2.
    // std::get throws if another kind of element sits there, so inserting an element before them
    // breaks these tests.
    const PdfTable& machines = std::get<PdfTable>(pdf.flows[0].content[0]);
    // There is one column per reason, in the order of r.reasons, between the fixed ones. The PDF
    // upper-cases the reason names, while the workbook keeps them as written.
    EXPECT_EQ(machines.headers,
              (QStringList{u"MAKİNA"_s, u"DURUŞ (sa)"_s, u"ARIZA (sa)"_s, u"NEDENI SEÇILMEMIŞ (sa)"_s, u"AYAR (sa)"_s,
                           u"AÇIKLANMAMIŞ (sa)"_s, u"AÇIKLANAN"_s}));
    // Notes explain 10800 s of a 7200 s stop, which would be 150 %; the machine's explained share
    // is capped at 100 %.
    EXPECT_EQ(machines.rows[0], (QStringList{u"A"_s, u"2,0"_s, u"2,5"_s, u"0,5"_s, u"0,0"_s, u"0,0"_s, u"%100,0"_s}));
    EXPECT_EQ(machines.rows[1].last(), QString()); // no stop: the explained share is empty
    const PdfTable& reasons = std::get<PdfTable>(pdf.flows[0].content[2]);
    // A reason's share of the stop is not capped: 9000 / 7200 = 125 %.
    EXPECT_EQ(reasons.rows[0], (QStringList{u"Arıza"_s, u"2,5"_s, u"%125,0"_s}));
    EXPECT_EQ(reasons.rows.last(), (QStringList{u"Açıklanmamış"_s, u"0,0"_s, u"%0,0"_s}));
    // The total is the stop time itself, 7200 s, not the sum of the reason rows, which would be
    // 2.5 + 0.5 + 0.2 h.
    EXPECT_EQ(*reasons.total, (QStringList{u"TOPLAM"_s, u"2,0"_s, u"%100"_s}));
}

TEST(StopReport, WithoutNotesOrStops)
{
    MachineSummary s;
    MachineSummaryLine a;
    a.machineId = u"A"_s;
    a.machineName = u"A"_s;
    s.lines = {a};
    const StopReport r = computeStopReport(s, {});
    const PdfDocument pdf = ReportPdf::stopReportDocument(u"T"_s, r);
    const PdfTable& machines = std::get<PdfTable>(pdf.flows[0].content[0]);
    // Without notes there are no reason columns, only the fixed ones.
    EXPECT_EQ(machines.headers, (QStringList{u"MAKİNA"_s, u"DURUŞ (sa)"_s, u"AÇIKLANMAMIŞ (sa)"_s, u"AÇIKLANAN"_s}));
    const PdfTable& reasons = std::get<PdfTable>(pdf.flows[0].content[2]);
    // The row for unexplained time is there even without reasons. Its share is empty, not 0 %,
    // because a share of a zero stop has no value.
    EXPECT_EQ(reasons.rows, (QList<QStringList>{{u"Açıklanmamış"_s, u"0,0"_s, QString()}}));
    EXPECT_EQ(*reasons.total, (QStringList{u"TOPLAM"_s, u"0,0"_s, QString()}));
}

TEST(ScrapReport, PairLinesRatesAndReasons)
{
    ShiftRows shiftRows;
    shiftRows.machines = {{u"M1"_s, u"Torna"_s}, {u"M2"_s, u"Pres"_s}};
    // P1 of M1 is spread over two days and must come out as one pair with 600 + 400 pieces. P3 is
    // produced without scrap, and X9 is not in the machine list.
    shiftRows.rows = {row(0, u"M1"_s, kMon, 3600, 3000, 600, kAdet, u"P1"_s),
                      row(0, u"M1"_s, kMon.addDays(1), 3600, 3000, 400, kAdet, u"P1"_s),
                      row(0, u"M1"_s, kMon, 3600, 3000, 50, kAdet, u"P3"_s),
                      row(0, u"M2"_s, kMon, 3600, 3000, 10, kKg, u"K1"_s),
                      row(0, u"X9"_s, kMon, 3600, 3000, 10, kAdet, u"P1"_s)};
    const QList<ScrapSum> sums{scrap(u"M1"_s, u"P1"_s, 20, u"Çapak"_s), scrap(u"M1"_s, u"P1"_s, 5),
                               scrap(u"M1"_s, u"P2"_s, 4, u"Çapak"_s), scrap(u"M2"_s, u"K1"_s, 1, u"Ölçü"_s, kKg),
                               scrap(u"X9"_s, u"P1"_s, 100, u"Ölçü"_s)};
    const ScrapReport r = computeScrapReport(shiftRows, sums);
    // A pair of machine and part is listed only when it has scrap, so P3 is missing; the X9 pair
    // is left out since its machine is not listed.
    ASSERT_EQ(r.parts.size(), 3);
    EXPECT_EQ(r.parts[0].partId, u"K1"_s); // Pres before Torna
    EXPECT_EQ(r.parts[1].partId, u"P1"_s);
    EXPECT_DOUBLE_EQ(r.parts[1].produced, 1000);
    // The pair's scrap joins all its reasons: 20 with Çapak and 5 without a reason.
    EXPECT_DOUBLE_EQ(r.parts[1].scrap, 25);
    EXPECT_EQ(r.parts[1].partText, u"P1 metni"_s);
    EXPECT_EQ(r.parts[2].partId, u"P2"_s); // scrap without production
    // The part text comes from the production rows; P2 has none, so there is nothing to show.
    EXPECT_EQ(r.parts[2].partText, QString());
    EXPECT_DOUBLE_EQ(r.parts[2].produced, 0);
    ASSERT_EQ(r.reasons.size(), 3);
    EXPECT_EQ(r.reasons[0].first, u"Çapak"_s);
    // Reasons add up across parts: 20 from P1 and 4 from P2.
    EXPECT_EQ(r.reasons[0].second.format(), u"24 adet"_s);
    EXPECT_EQ(r.reasons[1].first, kNoReason);
    EXPECT_EQ(r.reasons[2].first, u"Ölçü"_s); // the X9 scrap is never counted

    UnitTotals produced, scrapped;
    produced.add(kAdet, 1000);
    scrapped.add(kAdet, 25);
    // A rate needs production and scrap in one and the same unit: 25 / 1000 = 0.025. Different
    // units, several produced units or no production give no value, as the checks below show, so
    // callers must test before dereferencing.
    EXPECT_DOUBLE_EQ(*scrapRate(produced, scrapped), 0.025);
    UnitTotals kg;
    kg.add(kKg, 1);
    EXPECT_FALSE(scrapRate(produced, kg));
    UnitTotals two = produced;
    two.add(kKg, 3);
    EXPECT_FALSE(scrapRate(two, scrapped));
    EXPECT_FALSE(scrapRate(UnitTotals(), scrapped));

    const PdfDocument pdf = ReportPdf::scrapReportDocument(u"T"_s, r);
    const PdfTable& machines = std::get<PdfTable>(pdf.flows[0].content[0]);
    ASSERT_EQ(machines.rows.size(), 3); // Pres, Torna and X9, which has a line through its rows
    // The machine line covers all parts, also those the part table omits: 600 + 400 + 50 produced,
    // 25 + 4 scrapped, and 29 / 1050 is about 2.76 %.
    EXPECT_EQ(machines.rows[1], (QStringList{u"Torna"_s, u"1050 adet"_s, u"29 adet"_s, u"1021 adet"_s, u"%2,8"_s}));
    const PdfTable& parts = std::get<PdfTable>(pdf.flows[0].content[2]);
    EXPECT_EQ(parts.rows[1],
              (QStringList{u"Torna"_s, u"P1"_s, u"P1 metni"_s, u"1000 adet"_s, u"25 adet"_s, u"%2,5"_s}));
    // P2 has scrap but no production to divide by, so a dash stands in for the rate.
    EXPECT_EQ(parts.rows[2].last(), u"—"_s);
}

TEST(ScrapReport, WithoutScrap)
{
    ShiftRows shiftRows;
    shiftRows.machines = {{u"M1"_s, u"Torna"_s}, {u"M2"_s, u"Boş"_s}};
    shiftRows.rows = {row(0, u"M1"_s, kMon, 3600, 3000, 600, kAdet, u"P1"_s)};
    const ScrapReport r = computeScrapReport(shiftRows, {});
    EXPECT_TRUE(r.parts.isEmpty());
    EXPECT_TRUE(r.reasons.isEmpty());
    const PdfDocument pdf = ReportPdf::scrapReportDocument(u"T"_s, r);
    const QList<PdfElement>& content = pdf.flows[0].content;
    const PdfTable& machines = std::get<PdfTable>(content[0]);
    EXPECT_EQ(machines.rows.size(), 1); // the machine without production and scrap is left out
    // Production without scrap shows a dash as its rate, not 0 %.
    EXPECT_EQ(machines.rows[0].last(), u"—"_s);
    // The sentence takes the place the part table has when there is scrap.
    EXPECT_EQ(std::get<PdfParagraph>(content[2]).text, u"Bu dönemde fire kaydı yok."_s);
    // The heading of the reason table must not be left standing alone, wherever it would be
    // placed, so all paragraphs are searched.
    for (const PdfElement& e : content) {
        if (const auto* p = std::get_if<PdfParagraph>(&e)) {
            EXPECT_NE(p->text, u"Nedenlere göre"_s);
        }
    }
}

namespace {

// Torna's two rows share a call and a day: 5400 s of work count once, while processing adds up to
// 3600 + 1800 = 5400 s, leaving no stop. Pres keeps a stop of 5400 - 5000 = 400 s. Torna also
// produces in two units, and only Pres has scrap.
MachineSummary sampleSummary()
{
    return computeMachineSummary({{u"M1"_s, u"Torna"_s}, {u"M2"_s, u"Pres"_s}},
                                 {row(0, u"M1"_s, kMon, 5400, 3600, 10, kAdet, u"P1"_s),
                                  row(0, u"M1"_s, kMon, 5400, 1800, 2.5, kKg, u"K1"_s),
                                  row(0, u"M2"_s, kMon, 5400, 5000, 7, kAdet, u"P1"_s)},
                                 {scrap(u"M2"_s, u"P1"_s, 2, u"Çapak"_s)});
}

// ASSERT macros return without a value and can't be used in a function that returns one. A failed
// read is therefore recorded with EXPECT and an empty sheet is handed back.
XlsxSheet sheetOf(const QByteArray& bytes)
{
    const std::optional<XlsxSheet> sheet = readFirstSheet(bytes);
    EXPECT_TRUE(sheet);
    return sheet.value_or(XlsxSheet());
}

// Column comes first, and both indexes count from 0: the title is row 0, the headers row 1. A
// missing cell and an empty one both give an empty text, so tests that need a cell to be absent
// compare cell() with nullptr.
QString textAt(const XlsxSheet& s, int column, int row)
{
    const XlsxCell* c = s.cell(column, row);
    return c ? c->text : QString();
}

} // namespace

TEST(SummaryDocuments, MachineSummaryPdfAndWorkbook)
{
    const MachineSummary s = sampleSummary();
    const PdfFile pdf(run(ReportPdf::machineSummary(u"MAKİNA GENEL RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s, s)),
                      u"machine_summary.pdf"_s);
    const QString text = pdf.text();
    EXPECT_TRUE(text.contains(u"MAKİNA GENEL RAPORU (HAFTALIK)"_s));
    EXPECT_TRUE(text.contains(u"10 adet · 2,50 kg"_s)) << text.toStdString(); // two units in one cell
    const QStringList notes{u"Yalnızca tanımlı vardiyaların saatleri sayılır"_s, u"Süreler en yakın tam saate"_s,
                            u"Çalışma süresi: makinanın açık olduğu süre."_s, u"Üretilen adet katsayılıdır"_s,
                            u"sağlam = üretilen − "_s}; // pdftotext turns "fi" into its ligature
    qsizetype at = text.indexOf(u"TOPLAM"_s);
    // Stops the test when the word is missing: indexOf reads a start of -1 as the last character,
    // and the searches below would then run from the wrong place.
    ASSERT_GE(at, 0);
    for (const QString& note : notes) {
        // Each search starts where the previous note was found, which is what proves the order.
        const qsizetype next = text.indexOf(note, at);
        EXPECT_GT(next, at) << note.toStdString(); // after the table, in this order
        at = next;
    }
    EXPECT_TRUE(pdf.info().contains(u"595 x 842"_s)); // A4 portrait

    const XlsxSheet sheet = sheetOf(ReportExcel::machineSummary(u"T"_s, s));
    EXPECT_EQ(sheet.name, u"Makina Genel Raporu"_s);
    EXPECT_EQ(sheet.merges, QStringList{u"A1:F1"_s});
    EXPECT_EQ(textAt(sheet, 1, 1), u"TOPLAM ÇALIŞMA SÜRESİ (sa)"_s);
    EXPECT_EQ(textAt(sheet, 0, 2), u"Pres"_s);
    EXPECT_EQ(sheet.cell(1, 2)->integer, 2); // 5400 s
    EXPECT_EQ(sheet.cell(5, 2)->integer, 5); // good = 7 − 2
    EXPECT_EQ(textAt(sheet, 0, 3), u"Torna"_s);
    EXPECT_EQ(sheet.cell(3, 3)->kind, XlsxCell::Kind::text); // several units: a text cell
    EXPECT_EQ(textAt(sheet, 3, 3), u"10 adet · 2,50 kg"_s);
    EXPECT_EQ(textAt(sheet, 0, 4), u"TOPLAM"_s);
    EXPECT_EQ(sheet.cell(1, 4)->integer, 3); // 10800 s: the rounded sum, not 2 + 2
    EXPECT_TRUE(sheet.cell(1, 4)->style.bold);
    EXPECT_EQ(sheet.cell(0, 5), nullptr); // one row left empty
    EXPECT_EQ(textAt(sheet, 0, 6), u"Yalnızca tanımlı vardiyaların saatleri sayılır."_s);
    EXPECT_NEAR(shown(sheet.width(1)), 28, 0.01);

    // Without lines: the header row and the total line only.
    const XlsxSheet empty = sheetOf(ReportExcel::machineSummary(u"T"_s, computeMachineSummary({}, {}, {})));
    EXPECT_EQ(textAt(empty, 0, 2), u"TOPLAM"_s);
    // With no unit at all, the produced total is still a numeric 0 and not an empty cell.
    EXPECT_EQ(empty.cell(3, 2)->integer, 0);
}

TEST(SummaryDocuments, StopReportPdfAndWorkbook)
{
    MachineSummary s = sampleSummary(); // Pres 0,1 h stop, Torna 0 (process exceeds work)
    // Arıza adds up to 300 s and so comes before the 200 s without a reason, although its notes
    // are given later. Together they exceed the 400 s stop of Pres.
    const StopReport r =
        computeStopReport(s, {{u"M2"_s, kNoReason, 200}, {u"M2"_s, u"Arıza"_s, 100}, {u"M2"_s, u"Arıza"_s, 200}});
    const PdfFile pdf(run(ReportPdf::stopReport(u"DURUŞ NEDENLERİ RAPORU (AYLIK) / MART-2026"_s, r)),
                      u"stop_report.pdf"_s);
    EXPECT_TRUE(pdf.info().contains(u"842 x 595"_s)); // landscape
    const QString text = pdf.text();
    EXPECT_LT(text.indexOf(u"ARIZA (sa)"_s), text.indexOf(u"NEDENI SEÇILMEMIŞ (sa)"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"DURUŞUN PAYI"_s));
    EXPECT_GT(text.indexOf(u"notu olmayan duruş açıklanmamış sayılır."_s), text.indexOf(u"DURUŞUN PAYI"_s));

    const XlsxSheet sheet = sheetOf(ReportExcel::stopReport(u"T"_s, r));
    EXPECT_EQ(sheet.name, u"Duruş Nedenleri"_s);
    // Five columns: machine, stop, two reasons and unexplained. The title's merge has to grow with
    // the number of reasons.
    EXPECT_EQ(sheet.merges, QStringList{u"A1:E1"_s});
    const QStringList headers{u"MAKİNA"_s, u"DURUŞ (sa)"_s, u"Arıza (sa)"_s, u"Nedeni seçilmemiş (sa)"_s,
                              u"Açıklanmamış (sa)"_s};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(textAt(sheet, c, 1), headers[c]);
    EXPECT_EQ(textAt(sheet, 0, 2), u"Pres"_s);
    // 300 s are 0.083 h; the cell holds the value already rounded to one decimal, not just
    // formatted that way.
    EXPECT_DOUBLE_EQ(sheet.cell(2, 2)->real, 0.1); // 300 s
    EXPECT_EQ(textAt(sheet, 0, 4), u"TOPLAM"_s);
    EXPECT_EQ(sheet.cell(0, 5), nullptr);
    // The reason table follows on the same sheet after one empty row, so its position shifts with
    // the number of machine lines.
    EXPECT_EQ(textAt(sheet, 0, 6), u"NEDEN"_s);
    EXPECT_EQ(textAt(sheet, 2, 6), u"PAY (%)"_s);
    EXPECT_EQ(textAt(sheet, 0, 7), u"Arıza"_s);
    EXPECT_EQ(textAt(sheet, 0, 9), u"Açıklanmamış"_s);
    EXPECT_EQ(textAt(sheet, 0, 11), u"Yalnızca vardiya saatleri sayılır."_s);
    EXPECT_NEAR(shown(sheet.width(0)), 18, 0.01);
    EXPECT_NEAR(shown(sheet.width(4)), 16, 0.01);
}

TEST(SummaryDocuments, ScrapWorkbookWithAndWithoutScrap)
{
    ShiftRows rows;
    rows.machines = {{u"M1"_s, u"Torna"_s}};
    rows.rows = {row(0, u"M1"_s, kMon, 3600, 3000, 1000, kAdet, u"P1"_s)};
    const XlsxSheet sheet =
        sheetOf(ReportExcel::scrapReport(u"T"_s, computeScrapReport(rows, {scrap(u"M1"_s, u"P1"_s, 25, u"Çapak"_s)})));
    EXPECT_EQ(sheet.name, u"Fire"_s);
    // The machine table writes amounts as text with the unit, since a machine may have several;
    // the part table below holds the same 1000 as a number.
    EXPECT_EQ(textAt(sheet, 1, 2), u"1000 adet"_s);
    // The rate is stored in percent: 25 / 1000 is 2.5, not 0.025.
    EXPECT_DOUBLE_EQ(sheet.cell(4, 2)->real, 2.5);
    EXPECT_EQ(textAt(sheet, 0, 5), u"MAKİNA"_s); // part header after one empty row
    EXPECT_EQ(sheet.cell(3, 6)->integer, 1000);
    EXPECT_DOUBLE_EQ(sheet.cell(5, 6)->real, 2.5);
    EXPECT_EQ(textAt(sheet, 0, 8), u"NEDEN"_s);
    EXPECT_EQ(textAt(sheet, 1, 9), u"25 adet"_s);

    const XlsxSheet none = sheetOf(ReportExcel::scrapReport(u"T"_s, computeScrapReport(rows, {})));
    EXPECT_EQ(textAt(none, 4, 2), u"—"_s);
    EXPECT_EQ(textAt(none, 0, 5), u"MAKİNA"_s); // the part header stays
    // number counts from 1, unlike the index given to cell(): 6 is the header row found at index
    // 5.
    EXPECT_EQ(none.rows.last().number, 6);      // nothing below it
    // This sum has no reason, so the PDF has to print the label for it.
    const PdfFile pdf(run(ReportPdf::scrapReport(u"FİRE RAPORU (YILLIK) / 2026"_s,
                                                 computeScrapReport(rows, {scrap(u"M1"_s, u"P1"_s, 25)}))),
                      u"scrap_report.pdf"_s);
    EXPECT_TRUE(pdf.text().contains(u"Nedeni seçilmemiş"_s));
}
