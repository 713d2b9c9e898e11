// The personnel report's computation: output sharing among the persons present, merged stays, days, main-shift
// seconds, the unit total and the unattended output.

#include "reports/personel_report.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// Gives a local time on that day of March 2026. The text is parsed with the fixed pattern HH:mm,
// so hours and minutes need two digits each.
QDateTime at(int day, const QString& hhmm)
{
    return QDateTime(QDate(2026, 3, day), QTime::fromString(hhmm, u"HH:mm"_s));
}

// The end has its own day so that a stay can run past midnight, as from 22:00 on the 10th to 06:00
// on the 11th.
StaffSpan span(qint64 person, const QString& machine, int day, const QString& start, int endDay, const QString& end)
{
    return {person, machine, at(day, start), at(endDay, end)};
}

// Spans refer to a person by the id, while the tests look the rows up by the name.
PersonRecord person(qint64 id, const QString& name)
{
    return {name, u"Operatör"_s, id, u"S"_s + QString::number(id)};
}

// The pointer leads into the report's own rows, so the report must outlive it. The first match
// wins, so persons in one test need distinct names; an absent name gives nullptr.
const PersonelReportRow* rowOf(const PersonelReport& report, const QString& name)
{
    for (const PersonelReportRow& r : report.rows) {
        if (r.adSoyad == name)
            return &r;
    }
    return nullptr;
}

// The person's share of the machine, or none.
const PersonelMachineShare* shareOf(const PersonelReportRow& row, const QString& machine)
{
    for (const PersonelMachineShare& m : row.machines) {
        if (m.machineId == machine)
            return &m;
    }
    return nullptr;
}

} // namespace

TEST(PersonelReportCompute, OutputIsSharedAmongThePersonsPresent)
{
    struct Case {
        const char* name;
        QList<StaffSpan> spans;
        QMap<int, double> counts; // hour of day 10 March on machine U1 → count
        QString machine;          // where the spans and counts are
        // Expected outputs of persons A and B, then the report's total and its unattended part.
        double a, b, total, unattended;
    };
    // An hour's count is spread evenly over the hour and each piece is split among those present.
    // In the first case A is alone for half an hour and gets 50, then shares the other 50 with B:
    // 75 and 25. The stay from 07:30 to 08:30 takes half of 60 and half of 120, so 90 of 180
    // remain unattended. With a doubled span, 90 is split three ways and A holds two of the
    // shares.
    const Case cases[] = {
        {"A all hour, B the second half",
         {span(1, u"U1"_s, 10, u"08:00"_s, 10, u"09:00"_s), span(2, u"U1"_s, 10, u"08:30"_s, 10, u"09:00"_s)},
         {{8, 100}},
         u"U1"_s,
         75,
         25,
         100,
         0},
        {"A alone a quarter: the rest is unattended",
         {span(1, u"U1"_s, 10, u"08:00"_s, 10, u"08:15"_s)},
         {{8, 100}},
         u"U1"_s,
         25,
         0,
         100,
         75},
        {"a stay across two clock hours",
         {span(1, u"U1"_s, 10, u"07:30"_s, 10, u"08:30"_s)},
         {{7, 60}, {8, 120}},
         u"U1"_s,
         90,
         0,
         180,
         90},
        {"hours with nobody count in the total and as unattended",
         {span(1, u"U1"_s, 10, u"08:00"_s, 10, u"09:00"_s)},
         {{8, 40}, {3, 10}, {20, 5}},
         u"U1"_s,
         40,
         0,
         55,
         15},
        {"a person of another unit counts among the present but gets no row",
         {span(1, u"X9"_s, 10, u"10:00"_s, 10, u"11:00"_s), span(77, u"X9"_s, 10, u"10:00"_s, 10, u"11:00"_s)},
         {{10, 60}},
         u"X9"_s,
         30,
         0,
         0,
         0},
        {"the same person twice on the machine counts twice",
         {span(1, u"U1"_s, 10, u"08:00"_s, 10, u"09:00"_s), span(1, u"U1"_s, 10, u"08:00"_s, 10, u"09:00"_s),
          span(2, u"U1"_s, 10, u"08:00"_s, 10, u"09:00"_s)},
         {{8, 90}},
         u"U1"_s,
         60,
         30,
         90,
         0},
        {"an empty span is no presence",
         {span(1, u"U1"_s, 10, u"08:00"_s, 10, u"08:00"_s)},
         {{8, 100}},
         u"U1"_s,
         0,
         0,
         100,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HourlyOutputs outputs;
        for (auto it = c.counts.cbegin(); it != c.counts.cend(); ++it)
            outputs[c.machine][at(10, u"00:00"_s).addSecs(it.key() * 3600)] = HourOutput{it.value()};
        // U1 is the only machine of the unit and person 77 is not in the list. That is why the X9
        // case gives A half of 60 but leaves the total and the unattended output at 0.
        const PersonelReport r =
            computePersonelReport(outputs, {person(1, u"A"_s), person(2, u"B"_s)}, {}, c.spans, {u"U1"_s});
        // Both persons keep a row even with no output. The size is asserted first because the
        // lines below dereference the rows found.
        ASSERT_EQ(r.rows.size(), 2);
        EXPECT_NEAR(rowOf(r, u"A"_s)->output.value, c.a, 1e-9);
        EXPECT_NEAR(rowOf(r, u"B"_s)->output.value, c.b, 1e-9);
        EXPECT_NEAR(r.total, c.total, 1e-9);
        EXPECT_NEAR(r.unattended, c.unattended, 1e-9);
        // A person with no output need not have a share on the machine, and shareOf would then
        // return nullptr.
        if (c.a > 0) {
            EXPECT_NEAR(shareOf(*rowOf(r, u"A"_s), c.machine)->output.value, c.a, 1e-9);
        }
    }
}

TEST(PersonelReportCompute, TwoMachinesAtOnceCountTheTimeOnceAndBothOutputs)
{
    HourlyOutputs outputs;
    outputs[u"U1"_s][at(10, u"08:00"_s)] = {30};
    outputs[u"U2"_s][at(10, u"08:00"_s)] = {50};
    const PersonelReport r = computePersonelReport(
        outputs, {person(1, u"A"_s)}, {},
        {span(1, u"U1"_s, 10, u"08:00"_s, 10, u"09:00"_s), span(1, u"U2"_s, 10, u"08:00"_s, 10, u"09:00"_s)},
        {u"U1"_s, u"U2"_s});
    const PersonelReportRow& a = r.rows.first();
    // The person's own time is the union of the stays, so one hour on both machines stays one
    // hour, while each machine's share holds its full hour and the outputs add up to 30 + 50.
    EXPECT_DOUBLE_EQ(a.hours, 1.0);
    EXPECT_DOUBLE_EQ(shareOf(a, u"U1"_s)->hours, 1.0);
    EXPECT_DOUBLE_EQ(shareOf(a, u"U2"_s)->hours, 1.0);
    EXPECT_DOUBLE_EQ(a.output.value, 80);
    EXPECT_EQ(a.machines.size(), 2);
    EXPECT_EQ(a.days, 1);
}

TEST(PersonelReportCompute, StaysDaysAndOffShiftHours)
{
    // Shift bounds are minutes since midnight. An end of 0 means the midnight that closes the day,
    // so the second shift runs from 16:00 to 24:00.
    const QList<Shift> dayShifts{{u"Gündüz"_s, 8 * 60, 16 * 60}, {u"Akşam"_s, 16 * 60, 0}};
    struct Case {
        const char* name;
        QList<StaffSpan> spans;
        QList<Shift> shifts;
        double hours, offShift;
        int days;
    };
    // Off-shift time is the stay less its overlap with the one shift that holds most of it. From
    // 06:00 to 18:00 the shifts hold 8 h and 2 h, so 12 - 8 = 4 h are off-shift; the overlaps are
    // not added together. Equal start and end, as 360 and 360, make a shift of 24 hours.
    const Case cases[] = {
        {"06-18 against 08-16 and 16-24: the best shift holds 8 h",
         {span(1, u"U1"_s, 10, u"06:00"_s, 10, u"18:00"_s)},
         dayShifts,
         12,
         4,
         1},
        {"a 24-hour shift holds the whole stay",
         {span(1, u"U1"_s, 10, u"06:00"_s, 10, u"18:00"_s)},
         {{u"Tam"_s, 360, 360}},
         12,
         0,
         1},
        {"without shifts nothing is off-shift", {span(1, u"U1"_s, 10, u"02:00"_s, 10, u"05:00"_s)}, {}, 3, 0, 1},
        {"a stay across midnight counts on the day it began",
         {span(1, u"U1"_s, 10, u"22:00"_s, 11, u"06:00"_s)},
         {{u"Gece"_s, 22 * 60, 6 * 60}},
         8,
         0,
         1},
        {"a stay overlapping no shift is all off-shift",
         {span(1, u"U1"_s, 10, u"02:00"_s, 10, u"04:00"_s)},
         dayShifts,
         2,
         2,
         1},
        {"touching stays merge into one; days by the start of each merged stay",
         {span(1, u"U1"_s, 10, u"08:00"_s, 10, u"12:00"_s), span(1, u"U2"_s, 10, u"12:00"_s, 10, u"16:00"_s),
          span(1, u"U1"_s, 12, u"08:00"_s, 12, u"09:00"_s)},
         dayShifts,
         9,
         0,
         2},
        {"overlapping stays on two machines count once",
         {span(1, u"U1"_s, 10, u"08:00"_s, 10, u"12:00"_s), span(1, u"U2"_s, 10, u"10:00"_s, 10, u"14:00"_s)},
         dayShifts,
         6,
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit holds only U1, yet stays on U2 count in the person's hours: the 9 h of the
        // touching stays include 4 h on U2.
        const PersonelReport r = computePersonelReport({}, {person(1, u"A"_s)}, c.shifts, c.spans, {u"U1"_s});
        EXPECT_NEAR(r.rows.first().hours, c.hours, 1e-9);
        EXPECT_NEAR(r.rows.first().offShiftHours, c.offShift, 1e-9);
        EXPECT_EQ(r.rows.first().days, c.days);
    }
}

TEST(PersonelReportCompute, WholeSecondsAreTruncatedAndPersonsWithoutSpansStay)
{
    // The stay runs from 0.9 s to 2.1 s past 08:00. Cutting each end to whole seconds before
    // subtracting would give 2 s, so the fraction has to be dropped from the difference.
    StaffSpan s = span(1, u"U1"_s, 10, u"08:00"_s, 10, u"08:00"_s);
    s.start = s.start.addMSecs(900);
    s.end = s.end.addMSecs(2100); // 1.2 s: one whole second
    const PersonelReport r = computePersonelReport({}, {person(2, u"B"_s), person(1, u"A"_s)}, {}, {s}, {u"U1"_s});
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0].adSoyad, u"B"_s); // the given order
    EXPECT_EQ(r.rows[0].days, 0);
    EXPECT_TRUE(r.rows[0].machines.isEmpty());
    EXPECT_DOUBLE_EQ(r.rows[1].hours, 1.0 / 3600);
    EXPECT_DOUBLE_EQ(shareOf(r.rows[1], u"U1"_s)->hours, 1.0 / 3600);
}

TEST(PersonelReportCompute, UnattendedIsNeverNegative)
{
    // Three equal thirds of 0.1 add up to a hair above the hour's count in binary.
    HourlyOutputs outputs;
    outputs[u"U1"_s][at(10, u"08:00"_s)] = {0.1};
    QList<StaffSpan> spans{span(1, u"U1"_s, 10, u"08:00"_s, 10, u"08:20"_s),
                           span(1, u"U1"_s, 10, u"08:20"_s, 10, u"08:40"_s),
                           span(1, u"U1"_s, 10, u"08:40"_s, 10, u"09:00"_s)};
    const PersonelReport r = computePersonelReport(outputs, {person(1, u"A"_s)}, {}, spans, {u"U1"_s});
    // Compared with exactly zero, since a tolerance would let a tiny negative remainder through.
    EXPECT_GE(r.unattended, 0.0);
    EXPECT_NEAR(r.rows.first().output.value, 0.1, 1e-12);
}

TEST(PersonelReportCompute, MergeRanges)
{
    using R = TimeRange;
    // The input is out of order on purpose: the result must come back sorted by start, with
    // 12:00-13:00 and 12:30-14:00 joined into 12:00-14:00.
    const QList<R> merged =
        mergeRanges({R{at(10, u"12:00"_s), at(10, u"13:00"_s)}, R{at(10, u"08:00"_s), at(10, u"10:00"_s)},
                     R{at(10, u"10:00"_s), at(10, u"11:00"_s)}, // touches: merges
                     R{at(10, u"08:30"_s), at(10, u"09:00"_s)}, // inside: nothing changes
                     R{at(10, u"12:30"_s), at(10, u"14:00"_s)}});
    ASSERT_EQ(merged.size(), 2);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(merged[0], (R{at(10, u"08:00"_s), at(10, u"11:00"_s)}));
    EXPECT_EQ(merged[1], (R{at(10, u"12:00"_s), at(10, u"14:00"_s)}));
    EXPECT_TRUE(mergeRanges({}).isEmpty());
}

TEST(PersonelReportCompute, MainShiftSeconds)
{
    const QList<Shift> shifts{{u"Gündüz"_s, 8 * 60, 16 * 60}, {u"Gece"_s, 22 * 60, 6 * 60}};
    struct Case {
        QDateTime start, end;
        QList<Shift> shifts;
        qint64 seconds;
    };
    // The result is the largest overlap with a single shift, not the sum. From 23:00 to 09:00 the
    // night shift holds 7 h and the day shift 1 h, which gives 7 h. A stay outside the shifts
    // gives 0, but with no shifts at all the whole stay counts.
    const Case cases[] = {
        {at(10, u"06:00"_s), at(10, u"18:00"_s), shifts, 8 * 3600},
        {at(10, u"04:00"_s), at(10, u"07:00"_s), shifts, 2 * 3600}, // the night shift that began the day before
        {at(10, u"23:00"_s), at(11, u"09:00"_s), shifts, 7 * 3600},
        {at(10, u"17:00"_s), at(10, u"21:00"_s), shifts, 0},
        {at(10, u"17:00"_s), at(10, u"21:00"_s), {}, 4 * 3600},
        {at(10, u"17:00"_s), at(10, u"21:00"_s), {{u"Tam"_s, 0, 0}}, 4 * 3600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainShiftSeconds(c.start, c.end, c.shifts), c.seconds) << c.start.toString().toStdString();
}
