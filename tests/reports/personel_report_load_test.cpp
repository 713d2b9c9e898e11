// DB: the personnel and person reports loaded from the test server with the stand-in PERSONEL_HOURS: statement
// order, parameters, and the figures worked out by hand.

#include "core/errors.h"
#include "db_fixture.h"
#include "reports/person_report.h"
#include "reports/oee_report.h"
#include "reports/personel_report_documents.h"
#include "reports/target_audit.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Days are in March 2026, the month of the rows that SetUp inserts. As an end of a period the
// value is the first day no longer included.
QDate day(int d)
{
    return QDate(2026, 3, d);
}

// Gives each test the same small floor: a unit CNC with twelve machines, a press outside it, three
// persons and the hourly output of 10 March. The expected figures in the tests are worked out from
// these rows, so a change in SetUp shifts them.
class PersonelReportLoadTest : public DbFixture {
protected:
    PersonelReportLoadTest()
        : DbFixture(
            {u"proc_calls"_s, u"combinedlog"_s, u"personelmachines"_s, u"personel"_s, u"machines"_s, u"vardiya"_s})
    {}

    // The base class goes first, since the inserts use its admin connection. Clearing the
    // statement log comes last, so that a test counts what the loader sent and nothing from the
    // setup. Machine numbers are padded to two digits, U01 to U12, which makes order by text and
    // order by number agree.
    void SetUp() override
    {
        DbFixture::SetUp();
        // Twelve machines of the unit, so that :M1 and :M10 both occur; one press of another unit. (The
        // machines statement has no order; the server reads them by the type-and-name index.)
        for (int i = 1; i <= 12; ++i)
            admin.exec(
                u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE) VALUES ('U%1', 'Torna %1', 'CNC')"_s.arg(
                    i, 2, 10, QChar(u'0')));
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE) VALUES ('X1', 'Pres 1', 'PRES')"_s);
        // Burak has NULL as his job, which must arrive as an empty text.
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, SICILNO, GOREV) VALUES (1, 'Ayşe', 'S1', 'Operatör'), "
                   "(2, 'Burak', 'S2', NULL), (3, 'Cem', 'S3', 'Presçi')"_s);
        // In the week of 9 March, Ayşe has 4 hours on U02 and 2 on the press, which she shares
        // with Cem throughout. Burak's row has no end. The rows of 1 and 17 March lie outside that
        // week: they must be left out there and show up in the month or in the later week.
        admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME) VALUES "
                   "(1, 'U02', '2026-03-10 08:00', '2026-03-10 12:00'), "
                   "(1, 'X1', '2026-03-10 13:00', '2026-03-10 15:00'), "
                   "(2, 'U11', '2026-03-10 08:00', NULL), "
                   "(3, 'X1', '2026-03-10 13:00', '2026-03-10 15:00'), "
                   "(1, 'U02', '2026-03-01 08:00', '2026-03-01 12:00'), "
                   "(1, 'U02', '2026-03-17 08:00', '2026-03-17 10:00')"_s);
        // A single shift from 08:00 to 16:00 contains all of Ayşe's time on 10 March, so her
        // off-shift hours are 0.
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
                   "('Gündüz', '08:00', '16:00', '2026-01-01')"_s);
        // U02 makes 4 × 40 = 160. The press adds 2 × 20 = 40, U11 30 and U05 10.
        for (int h = 8; h < 12; ++h)
            hour(u"U02"_s, h, 40);
        hour(u"X1"_s, 13, 20);
        hour(u"X1"_s, 14, 20);
        hour(u"U11"_s, 9, 30);
        hour(u"U05"_s, 20, 10); // nobody on it
        // The open assignment is counted up to the server's clock. Holding it at 10:00 makes
        // Burak's stay exactly 2 hours; with a running clock the expected hours would change with
        // every run.
        freezeServerClock(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        takeStatements();
    }

    // Books the same amount in ADET and ADET2 for one hour of 10 March. The part is P1 throughout.
    void hour(const QString& machine, int saat, double adet2)
    {
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2) VALUES "
                   "('%1', '2026-03-10', %2, 'P1', %3, %3)"_s.arg(machine)
                       .arg(saat)
                       .arg(adet2));
    }

    // One line per call, "NAME ARGS".
    std::string procCalls()
    {
        // The calls are joined in the order of their ids. With no call the result is the empty
        // string, which is how a test checks that the procedure was left alone.
        QStringList out;
        for (const auto& r : admin.rows(u"SELECT PROC_NAME, ARGS FROM proc_calls ORDER BY ID"_s))
            out << r[0] + u" "_s + r[1];
        return out.join(u'\n').toStdString();
    }
};

} // namespace

TEST_F(PersonelReportLoadTest, StatementsInOrderAndTheFiguresByHand)
{
    ReportRepository repo(*db);
    const PersonelReport r = run(loadPersonelReport(repo, day(9), day(16), u"CNC"_s));
    const QStringList sent = takeStatements();
    // Stops here on a wrong count, since the lines below index the list up to 5.
    ASSERT_EQ(sent.size(), 6);
    EXPECT_TRUE(sent[0].startsWith(u"SELECT DISTINCT P.PERSONELID, P.SICILNO, P.ADSOYAD, P.GOREV FROM personel P"_s));
    EXPECT_EQ(sent[1], u"SELECT MACHINEID, MACHINETEXT, MACHINETYPE FROM machines"_s);
    // :P0 and :P1 are Ayşe and Burak, the persons found on the unit's machines. This statement
    // asks for every machine they were on, and that is how X1 of another unit gets into the ones
    // that follow.
    EXPECT_EQ(sent[2],
              u"SELECT DISTINCT MACHINEID FROM personelmachines WHERE PERSONELID IN (:P0, :P1) AND "
              "STARTTIME < :TO AND (ENDTIME IS NULL OR ENDTIME > :FROM)"_s);
    // Thirteen names: the unit's twelve machines and X1. With this many, :M1 is also the beginning
    // of :M10, :M11 and :M12, so a replacement by plain text would give them wrong values.
    EXPECT_TRUE(sent[3].contains(u"WHERE MACHINEID IN (:M0, :M1, :M2, :M3, :M4, :M5, :M6, :M7, :M8, :M9, :M10, :M11, "
                                 ":M12) AND STARTTIME < :TO"_s));
    EXPECT_EQ(sent[4], u"CALL PERSONEL_HOURS(:D1, :D2, :MACHINEIDS)"_s);
    EXPECT_TRUE(sent[5].startsWith(u"SELECT * FROM vardiya WHERE BASLAMA_TARIHI <= :TARIH"_s));
    // The end handed over is 16 March, the day after the last one of the week.
    EXPECT_EQ(procCalls(),
              "PERSONEL_HOURS [\"2026-03-09\", \"2026-03-16\", "
              "\"U01,U02,U03,U04,U05,U06,U07,U08,U09,U10,U11,U12,X1\"]");

    ASSERT_EQ(r.rows.size(), 2); // Cem works only on the press of another unit
    const PersonelReportRow& ayse = r.rows[0];
    EXPECT_EQ(ayse.adSoyad, u"Ayşe"_s);
    EXPECT_EQ(ayse.sicilNo, u"S1"_s);
    // 08:00 to 12:00 on U02 and 13:00 to 15:00 on the press. Time on another unit's machine counts
    // for a person who belongs to this unit's report.
    EXPECT_DOUBLE_EQ(ayse.hours, 6);
    EXPECT_DOUBLE_EQ(ayse.offShiftHours, 0);
    EXPECT_EQ(ayse.days, 1);
    EXPECT_EQ(ayse.machines.size(), 2);
    EXPECT_DOUBLE_EQ(ayse.output.value, 160 + 20); // the press's 40 shared with Cem
    const PersonelReportRow& burak = r.rows[1];
    EXPECT_EQ(burak.gorev, QString());
    EXPECT_DOUBLE_EQ(burak.hours, 2); // open: up to the server's now, 10:00 (U11 is :M10, U02 is :M1)
    EXPECT_DOUBLE_EQ(burak.output.value, 30);
    // The unit's own machines alone: 160 + 30 + 10. The press's 40 is part of Ayşe's output but
    // not of this total, so the persons' outputs need not add up to it.
    EXPECT_DOUBLE_EQ(r.total, 200);
    // U05's 10 pieces at 20:00, when nobody was assigned to it.
    EXPECT_DOUBLE_EQ(r.unattended, 10);
    // The name of a machine outside the unit is needed too, because Ayşe's shares include it.
    EXPECT_EQ(r.machineNames.value(u"X1"_s), u"Pres 1"_s);
}

TEST_F(PersonelReportLoadTest, AWeekWithoutSummarisedHoursStillListsItsPersons)
{
    ReportRepository repo(*db);
    // No hourly rows exist for this week, so presence has to come from the assignments alone:
    // Ayşe's 2 hours are those of 17 March.
    const PersonelReport r = run(loadPersonelReport(repo, day(16), day(23), u"CNC"_s));
    ASSERT_EQ(r.rows.size(), 2); // Burak's open assignment overlaps every later period
    EXPECT_EQ(r.rows[0].adSoyad, u"Ayşe"_s);
    EXPECT_DOUBLE_EQ(r.rows[0].hours, 2);
    EXPECT_DOUBLE_EQ(r.rows[0].output.value, 0);
    EXPECT_DOUBLE_EQ(r.total, 0);
    // X1 is absent this time, since neither of the two persons was on it during this week.
    EXPECT_EQ(procCalls(),
              "PERSONEL_HOURS [\"2026-03-16\", \"2026-03-23\", "
              "\"U01,U02,U03,U04,U05,U06,U07,U08,U09,U10,U11,U12\"]");
}

TEST_F(PersonelReportLoadTest, AUnitWithoutMachinesSendsNoActivityStatement)
{
    ReportRepository repo(*db);
    const PersonelReport r = run(loadPersonelReport(repo, day(9), day(16), u"YOK"_s));
    EXPECT_TRUE(r.rows.isEmpty());
    // An unknown unit gives an empty report and not an error.
    EXPECT_EQ(r.total, 0);
    // With no machine there is nothing to put into an IN list or into the procedure's argument, so
    // the three statements that need one are left out.
    EXPECT_EQ(takeStatements().size(), 3); // persons, machines, shifts
    EXPECT_EQ(procCalls(), "");
}

TEST_F(PersonelReportLoadTest, DocumentsOfAMonth)
{
    ReportRepository repo(*db);
    const PersonelReport r = run(loadPersonelReport(repo, day(1), QDate(2026, 4, 1), u"CNC"_s));
    // The day after the last day goes to PERSONEL_HOURS as the end.
    EXPECT_EQ(procCalls(),
              "PERSONEL_HOURS [\"2026-03-01\", \"2026-04-01\", "
              "\"U01,U02,U03,U04,U05,U06,U07,U08,U09,U10,U11,U12,X1\"]");
    // In date order: 4 hours on 1 March, 4 + 2 on the 10th and 2 on the 17th.
    EXPECT_DOUBLE_EQ(r.rows[0].hours, 4 + 2 + 4 + 2);
    // The first bytes are enough to tell the formats: a PDF begins with "%PDF", and a workbook is
    // a zip archive, which begins with "PK".
    EXPECT_TRUE(run(personelReportPdf(u"PERSONEL AYLIK"_s, r)).startsWith("%PDF"));
    EXPECT_TRUE(personelReportExcel(u"PERSONEL AYLIK"_s, r).startsWith("PK"));
}

// Here the machines follow from the person, not from a unit, so the procedure is asked for U02 and
// X1 alone. The assignments are still read for everybody on those machines, because the output has
// to be shared with colleagues.
TEST_F(PersonelReportLoadTest, PersonReportStatementsAndDays)
{
    ReportRepository repo(*db);
    const PersonReport r = run(loadPersonReport(repo, 1, day(9), day(16)));
    const QStringList sent = takeStatements();
    ASSERT_EQ(sent.size(), 6);
    EXPECT_EQ(sent[0], u"SELECT PERSONELID, SICILNO, ADSOYAD, GOREV FROM personel WHERE PERSONELID =:ID"_s);
    EXPECT_TRUE(sent[1].startsWith(u"SELECT DISTINCT MACHINEID FROM personelmachines WHERE PERSONELID =:ID"_s));
    EXPECT_EQ(sent[2], u"SELECT MACHINEID, MACHINETEXT FROM machines"_s);
    EXPECT_TRUE(sent[3].contains(u"WHERE MACHINEID IN (:M0, :M1) AND"_s));
    EXPECT_EQ(sent[4], u"CALL PERSONEL_HOURS(:D1, :D2, :MACHINEIDS)"_s);
    EXPECT_TRUE(sent[5].startsWith(u"SELECT * FROM vardiya"_s));
    EXPECT_EQ(procCalls(), "PERSONEL_HOURS [\"2026-03-09\", \"2026-03-16\", \"U02,X1\"]");

    // The rows of 1 and 17 March are outside the period, and the two stays of the 10th fall on one
    // day.
    ASSERT_EQ(r.days.size(), 1);
    EXPECT_EQ(r.days[0].day, QDate(2026, 3, 10));
    EXPECT_EQ(personClock(r.days[0].day, r.days[0].firstStart), u"08:00"_s);
    EXPECT_EQ(personClock(r.days[0].day, r.days[0].lastEnd), u"15:00"_s);
    // 160 from U02 plus half of the press's 40. Cem's stay halves it although the report is about
    // Ayşe.
    EXPECT_DOUBLE_EQ(r.row.output.value, 180);
    EXPECT_EQ(r.row.adSoyad, u"Ayşe"_s);

    // Burak's open assignment ended (at the server's now) before this week: no days.
    EXPECT_TRUE(run(loadPersonReport(repo, 2, day(16), day(23))).days.isEmpty());
    // Reaching FAIL means that no exception came. An exception of another type is not caught here
    // and fails the test as well.
    try {
        run(loadPersonReport(repo, 99, day(9), day(16)));
        FAIL() << "a person without a row";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"Personel kaydı bulunamadı (PERSONELID 99)."_s);
    }
}

// Every output of these reports from a database loaded with db/demo.sql (scripts/testdb.sh load DIR db/demo.sql),
// written into the folder named by TALVORO_DEMO_REPORT_OUT for looking at them; skipped without it. It reads the
// database as it is: run it alone (--gtest_filter=DemoFloor.*), since the other suites reload the schema.
TEST(DemoFloor, EveryOutputOfTheFourReports)
{
    const QString out = qEnvironmentVariable("TALVORO_DEMO_REPORT_OUT");
    if (out.isEmpty())
        GTEST_SKIP() << "TALVORO_DEMO_REPORT_OUT not set";
    // Declared before the database, so it is destroyed after it, and the folder still exists while
    // the database object goes away.
    TempFolder folder;
    std::unique_ptr<AppDatabase> db = openTestDatabase(folder);
    ReportRepository repo(*db);
    // ASSERT_TRUE leaves just this lambda, not the test: a file that cannot be opened is recorded
    // as a failure and the run goes on with the next output.
    const auto save = [&out](const QString& name, const QByteArray& bytes) {
        QFile f(out + u"/"_s + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QDate today = QDate::currentDate();
    // dayOfWeek() is 1 for Monday and 7 for Sunday. On a Wednesday this adds 1 - 3 = -2 days, on a
    // Monday 0.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate lastMonday = monday.addDays(-7);
    const QDate month(today.year(), today.month(), 1);
    // One day before the first of the next month, so it comes out right for months of any length.
    const QDate monthEnd = month.addMonths(1).addDays(-1);
    for (const QString& unit : {u"CNC"_s, u"PRES"_s, u"ENJEKSIYON"_s}) {
        // The personnel loader takes the first day after the period as its end: this Monday for
        // last week, monthEnd + 1 for the month.
        const PersonelReport weekly = run(loadPersonelReport(repo, lastMonday, monday, unit));
        const PersonelReport monthly = run(loadPersonelReport(repo, month, monthEnd.addDays(1), unit));
        ASSERT_FALSE(weekly.rows.isEmpty() || monthly.rows.isEmpty()) << unit.toStdString();
        save(u"personel_weekly_"_s + unit + u".pdf"_s,
             run(personelReportPdf(u"PERSONEL HAFTALIK RAPORU / "_s + unit, weekly)));
        save(u"personel_monthly_"_s + unit + u".pdf"_s,
             run(personelReportPdf(u"PERSONEL AYLIK RAPORU / "_s + unit, monthly)));
        save(u"personel_"_s + unit + u".xlsx"_s, personelReportExcel(u"PERSONEL AYLIK RAPORU / "_s + unit, monthly));
        // The OEE loader is given the last day itself, so the week ends on lastMonday + 6, a
        // Sunday. Passing the following Monday as above would ask for a day too many.
        save(u"oee_weekly_"_s + unit + u".pdf"_s,
             run(oeeReportPdf(u"OEE HAFTALIK RAPORU / "_s + unit,
                              run(loadOeeReport(repo, unit, lastMonday, lastMonday.addDays(6))))));
        save(u"oee_monthly_"_s + unit + u".pdf"_s,
             run(oeeReportPdf(u"OEE AYLIK RAPORU / "_s + unit, run(loadOeeReport(repo, unit, month, today)))));
        // The audit is also given the month's last day and not the day after it.
        const QList<TargetAuditRow> audit = run(loadTargetAudit(repo, unit, month, monthEnd));
        ASSERT_FALSE(audit.isEmpty()) << unit.toStdString();
        save(u"target_audit_"_s + unit + u".pdf"_s, run(targetAuditPdf(u"HEDEF SÜRE DENETİMİ / "_s + unit, audit, 20)));
    }
    const Rows persons = run(db->query(u"SELECT PERSONELID, ADSOYAD FROM personel WHERE AKTIF = 1 ORDER BY ADSOYAD"_s));
    int made = 0;
    for (const RowValues& p : persons) {
        const qint64 id = p.intOf(u"PERSONELID"_s);
        const PersonReport weekly = run(loadPersonReport(repo, id, lastMonday, monday));
        const PersonReport monthly = run(loadPersonReport(repo, id, month, monthEnd.addDays(1)));
        // A person without a day in the period gets no file, so the number of files depends on the
        // data. The id in the file name keeps persons of the same name apart.
        if (!weekly.days.isEmpty())
            save(u"person_weekly_%1.pdf"_s.arg(id),
                 run(personReportPdf(u"KİŞİ HAFTALIK RAPORU / "_s + p.str(u"ADSOYAD"_s), weekly)));
        if (!monthly.days.isEmpty())
            save(u"person_monthly_%1.pdf"_s.arg(id),
                 run(personReportPdf(u"KİŞİ AYLIK RAPORU / "_s + p.str(u"ADSOYAD"_s), monthly)));
        // Counts persons with at least one day this month. Without the check after the loop, a
        // database in which nobody worked would pass without having written any monthly file for a
        // person.
        made += monthly.days.isEmpty() ? 0 : 1;
    }
    EXPECT_GT(made, 0);
    settle(*db);
    run(db->close());
}
