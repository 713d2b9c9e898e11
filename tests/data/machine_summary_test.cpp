// DB: the loads of the machine summary, stop-reasons and scrap reports over the stand-in REPORT_SHIFT.

#include "data/machine_summary.h"
#include "data/scrap_report.h"
#include "data/stop_report.h"
#include "db_fixture.h"
#include "db_test_support.h"
#include "run_task.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Loads the machine summary, the stop report and the scrap report through ReportRepository and
// checks both their figures and the SQL statements spent on them. SetUp fills the same small set
// of machines, parts, shifts, hourly rows and scrap for every test, then empties the recorded
// statements, so a test counts from its own load on. Apart from the test of an empty period, the
// loads ask for Monday the 16th to Sunday the 22nd. Rows after that week or on a machine of
// another type show what must stay out.
const QDate kMon(2026, 3, 16);
const QDate kSun(2026, 3, 22);

class SummaryLoadTest : public DbFixture {
protected:
    SummaryLoadTest()
        : DbFixture(
            {u"proc_calls"_s, u"stopnotes"_s, u"scrap"_s, u"combinedlog"_s, u"vardiya"_s, u"parts"_s, u"machines"_s})
    {}

    void SetUp() override
    {
        DbFixture::SetUp();
        // A2 gets no hourly rows, so it shows that an active machine of an allowed type has a line
        // even without data.
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('A1', 'Torna 1', 'CNC', 1), ('A2', 'Freze 2', 'CNC', 1), ('B1', 'Pres 1', 'PRES', 1), "
                   "('C1', 'Eski CNC', 'CNC', 0)"_s);
        // P9, which has scrap below, is left out here on purpose: the reports must cope with a
        // part code that has no row in parts.
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COUNTDECIMALS, UNIT) VALUES "
                   "('P1', 'Flanş', 0, 'adet'), ('K1', 'Granül', 2, 'kg')"_s);
        // No shift covers 16:00 to 22:00; the stop report test relies on this gap. The night shift
        // runs past midnight.
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
                   "('Gündüz', '08:00', '16:00', '2026-01-01'), ('Gece', '22:00', '06:00', '2026-01-01')"_s);
        // Day shift hours only: the night shift's call finds nothing.
        hour(u"A1"_s, u"2026-03-16"_s, 8, u"P1"_s, 10, 10, 300, 3600, 3000);
        hour(u"A1"_s, u"2026-03-16"_s, 9, u"P1"_s, 10, 10, 300, 3600, 3000);
        hour(u"A1"_s, u"2026-03-16"_s, 10, u"K1"_s, 5, 2.5, 300, 3600, 3000);
        hour(u"B1"_s, u"2026-03-16"_s, 9, u"P1"_s, 10, 10, 300, 3600, 3000);
        hour(u"C1"_s, u"2026-03-17"_s, 9, u"P1"_s, 4, 4, 300, 1800, 900);
        admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, ADET, REASON) VALUES "
                   "('A1', 'P1', '2026-03-17', 2, 'Çapak'), ('A1', 'P1', '2026-03-18', 1, 'Çapak'), "
                   "('A1', 'P9', '2026-03-18', 1, NULL), ('B1', 'P1', '2026-03-17', 5, 'Ölçü'), "
                   "('A1', 'P1', '2026-03-23', 7, 'Çapak')"_s);
        statements.clear();
    }

    void hour(const QString& machine, const QString& day, int saat, const QString& part, int adet, double adet2,
              double cycle, int poweron, int yesil)
    {
        // The two-argument arg fills %1 and %2 together; each later arg fills the lowest marker
        // left, so the calls must keep the order %3 to %9. Numbers come out with a decimal point
        // whatever the locale, as SQL needs.
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, "
                   "YESIL_SN, KIRMIZI_SN) VALUES ('%1', '%2', %3, '%4', %5, %6, %7, %8, %9, 0)"_s.arg(machine, day)
                       .arg(saat)
                       .arg(part)
                       .arg(adet)
                       .arg(adet2)
                       .arg(cycle)
                       .arg(poweron)
                       .arg(yesil));
    }

    ReportRepository repo() { return ReportRepository(*db); }

    // Counts by the trimmed start of the text, case included, so a reworded statement in the
    // repository gives 0 here until the prefix follows it.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& s : statements)
            n += s.trimmed().startsWith(prefix) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(SummaryLoadTest, OneStatementEachAndACallPerShiftPeriod)
{
    const MachineSummary s = run(loadMachineSummary(repo(), {u"CNC"_s}, kMon, kSun));
    // One each for machines, shifts, parts and scrap, plus two calls: 6. The number of machines
    // adds none.
    EXPECT_EQ(statements.size(), 6) << statements.join(u"\n"_s).toStdString();
    EXPECT_EQ(count(u"SELECT MACHINEID, MACHINETEXT, MACHINETYPE FROM machines"_s), 1);
    EXPECT_EQ(count(u"SELECT * FROM vardiya"_s), 1);
    EXPECT_EQ(count(u"SELECT PARTID, COUNTDECIMALS, UNIT FROM parts"_s), 1);
    EXPECT_EQ(count(u"CALL REPORT_SHIFT"_s), 2); // day and night, the night one found nothing
    EXPECT_EQ(count(u"SELECT MACHINEID, PARTID, REASON, SUM(ADET)"_s), 1);

    QStringList names;
    for (const MachineSummaryLine& l : s.lines)
        names << l.machineName;
    // C1 is inactive but of an allowed unit: a line through its rows. B1 (PRES) is not allowed.
    EXPECT_EQ(names, (QStringList{u"Eski CNC"_s, u"Freze 2"_s, u"Torna 1"_s}));
    const MachineSummaryLine& a1 = s.lines[2];
    EXPECT_DOUBLE_EQ(a1.workSeconds, 3 * 3600); // POWERON once for the machine's day, not per part row
    EXPECT_DOUBLE_EQ(a1.processSeconds, 3 * 3000);
    EXPECT_EQ(a1.produced.format(), u"20 adet · 2,50 kg"_s);
    EXPECT_EQ(a1.scrap.format(), u"4 adet"_s); // the 23rd lies after the period
    EXPECT_TRUE(s.lines[0].scrap.isEmpty());   // scrap is never read for C1
    // The total sums the lines shown: 20 from A1 and 4 from C1. The 10 pieces of B1 stay out.
    EXPECT_EQ(s.total.produced.format(), u"24 adet · 2,50 kg"_s);
}

TEST_F(SummaryLoadTest, EveryCallEmptyGivesTheDataMarker)
{
    try {
        // The shifts are already in force in April, so both calls are made. One empty call is
        // normal, as the night shift shows above; the error comes when none returns a row.
        run(loadMachineSummary(repo(), {u"CNC"_s}, QDate(2026, 4, 6), QDate(2026, 4, 12)));
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(kNoDataMarker)) << e.what();
    }
    EXPECT_EQ(count(u"CALL REPORT_SHIFT"_s), 2);
}

TEST_F(SummaryLoadTest, NoShiftDefinitionGivesZeroLinesWithoutACall)
{
    admin.exec(u"DELETE FROM vardiya"_s);
    const MachineSummary s = run(loadMachineSummary(repo(), {u"CNC"_s}, kMon, kSun));
    EXPECT_EQ(count(u"CALL REPORT_SHIFT"_s), 0);
    // C1 is inactive and had its line through its hourly rows alone. Without a call it drops out,
    // and Torna 1 moves from index 2 to 1.
    ASSERT_EQ(s.lines.size(), 2);
    EXPECT_DOUBLE_EQ(s.lines[1].workSeconds, 0);
    // Scrap has its own statement and does not depend on the shifts.
    EXPECT_EQ(s.lines[1].scrap.format(), u"4 adet"_s);
}

TEST_F(SummaryLoadTest, NoAllowedTypeReadsNoMachines)
{
    const MachineSummary s = run(loadMachineSummary(repo(), {u"YOK"_s}, kMon, kSun));
    EXPECT_TRUE(s.lines.isEmpty());
    EXPECT_EQ(count(u"SELECT MACHINEID, PARTID, REASON"_s), 0); // no machines, no scrap statement
}

TEST_F(SummaryLoadTest, StopReportReadsTheNotesOfItsMachines)
{
    // Two of the five notes count. The others are marked deleted, belong to a machine of another
    // type, or start after the period.
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, DELETED) VALUES "
               "('A1', '2026-03-16 09:00:00', '2026-03-16 10:30:00', 'Arıza', 0), "
               "('A1', '2026-03-16 15:30:00', '2026-03-16 16:30:00', NULL, 0), "
               "('A1', '2026-03-16 11:00:00', '2026-03-16 12:00:00', 'Arıza', 1), "
               "('B1', '2026-03-16 09:00:00', '2026-03-16 12:00:00', 'Ayar', 0), "
               "('A1', '2026-03-25 09:00:00', '2026-03-25 12:00:00', 'Ayar', 0)"_s);
    const StopReport r = run(loadStopReport(repo(), {u"CNC"_s}, kMon, kSun));
    EXPECT_EQ(r.reasons, (QStringList{u"Arıza"_s, kNoReason}));
    const StopLine& a1 = r.lines[2];
    EXPECT_EQ(a1.machineName, u"Torna 1"_s);
    // 600 is the gap between POWERON 3600 and YESIL 3000 in each of A1's three hours. The notes
    // add up to 7200 and do not set this figure.
    EXPECT_DOUBLE_EQ(a1.stopSeconds, 3 * 600);
    EXPECT_DOUBLE_EQ(a1.secondsOf(u"Arıza"_s), 5400);
    EXPECT_DOUBLE_EQ(a1.secondsOf(kNoReason), 1800); // only up to the day shift's end
    EXPECT_EQ(count(u"SELECT * FROM stopnotes"_s), 1);
}

TEST_F(SummaryLoadTest, ScrapReportPairsAndReasons)
{
    const ScrapReport r = run(loadScrapReport(repo(), {u"CNC"_s}, kMon, kSun));
    ASSERT_EQ(r.parts.size(), 2);
    EXPECT_EQ(r.parts[0].partId, u"P1"_s);
    // The 20 belong to A1 alone: C1 also made 4 of P1 but has no scrap, so it gives no entry. K1
    // is missing for the same reason. The scrap is 2 + 1, without the 7 of the 23rd.
    EXPECT_DOUBLE_EQ(r.parts[0].produced, 20);
    EXPECT_DOUBLE_EQ(r.parts[0].scrap, 3);
    EXPECT_EQ(r.parts[1].partId, u"P9"_s);
    EXPECT_EQ(r.parts[1].partText, QString());
    ASSERT_EQ(r.reasons.size(), 2);
    EXPECT_EQ(r.reasons[0].first, u"Çapak"_s);
    EXPECT_EQ(r.reasons[1].first, kNoReason);
    EXPECT_FALSE(scrapRate(r.summary.lines[2].produced, r.summary.lines[2].scrap)); // two units: no rate
}
