// DB: the report queries, the shift definitions and the report stand-in procedures, against seeded raw rows.

#include "core/errors.h"
#include "data/assign_repository.h"
#include "data/report_repository.h"
#include "data/row_time.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Checks ReportRepository, the shift readers and the report procedures by running them on a real
// database holding a few known rows. Before each test the tables are emptied and refilled with
// fixed machines and parts; the test adds its own hours, records or shifts through the admin
// connection, reads them back through the program's connection and compares the answer with
// figures worked out by hand. The two connections are separate sessions, so a session setting made
// on one does not reach the other. Statements the program's connection starts are collected in
// sent, which lets a test check what was asked as well as what came back.
class ReportRepositoryTest : public ::testing::Test {
protected:
    // Runs once for the suite, while SetUp renews only rows. A test that replaces a procedure must
    // therefore reset the database itself, or the tests after it would call the replacement.
    static void SetUpTestSuite() { resetDatabase(); }

    void SetUp() override
    {
        // proc_calls is emptied too, so a test that compares the logged arguments finds only its
        // own calls.
        for (const char* t :
             {"proc_calls", "combinedlog", "mylog", "mylogdaily", "partassignlog", "machines", "parts", "vardiya"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        // The odd rows each separate one rule: A2 is inactive, C1 has its type in small letters,
        // and N1 has no type.
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('A1', 'Torna 1', 'CNC', 1), ('A2', 'Freze 2', 'CNC', 0), ('B1', 'Pres 1', 'PRES', 1), "
                   "('C1', 'Küçük', 'cnc', 1), ('N1', 'Tipsiz', NULL, 1)"_s);
        // The two parts differ in unit and decimals, so a count shown in the wrong part's format
        // is noticed.
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION, COUNTDECIMALS, UNIT) VALUES "
                   "('P1', 'Flanş Ø80', 10, 0, 'adet'), ('K1', 'Granül', 8, 2, 'kg')"_s);
        db = openTestDatabase(folder);
        // Connected after the database is opened, so statements sent while opening are not in the
        // list.
        QObject::connect(db.get(), &AppDatabase::statementStarted, [this](const QString& s) { sent << s; });
        repo = std::make_unique<ReportRepository>(*db);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, and db may then still be null.
        if (db) {
            settle(*db);
            run(db->close());
        }
    }

    // One summarised hour: machine, day, hour, part (empty: none), records, pieces, cycle per record, seconds
    // powered on and cutting.
    void hour(const QString& machine, const QString& day, int saat, const QString& part, int adet, double adet2,
              double cycle, int poweron, int yesil)
    {
        // An empty part is written as a bare NULL, not as an empty text. KIRMIZI_SN stays 0 here,
        // yet the tests expect stop times above zero, which come from powered-on less cutting
        // seconds.
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, "
                   "YESIL_SN, KIRMIZI_SN) VALUES ('%1', '%2', %3, %4, %5, %6, %7, %8, %9, 0)"_s.arg(machine, day)
                       .arg(saat)
                       .arg(part.isEmpty() ? u"NULL"_s : u"'"_s + part + u"'"_s)
                       .arg(adet)
                       .arg(adet2)
                       .arg(cycle)
                       .arg(poweron)
                       .arg(yesil));
    }

    // Fixes the session's clock, so NOW() and CURDATE() give the same moment on every run; the
    // admin connection keeps the real time. The list is cleared so that this statement is not
    // counted among the test's own.
    void freezeServer(const QString& local)
    {
        run(db->execute(u"SET timestamp = UNIX_TIMESTAMP(:T)"_s, {{u"T"_s, local}}));
        sent.clear();
    }

    TempFolder folder;
    AdminConnection admin;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<ReportRepository> repo;
    QStringList sent;
};

// Writes each row as one line of machine, day, part, count with unit, powered-on, cutting and stop
// time, with "-" for a missing day or count. Comparing the whole list thus checks the row order as
// well.
std::vector<std::string> texts(const QList<ReportRow>& rows)
{
    std::vector<std::string> out;
    for (const ReportRow& r : rows)
        out.push_back(QStringList{r.machineId, r.day ? r.day->date().toString(Qt::ISODate) : u"-"_s, r.part,
                                  r.count ? r.format.withUnit(*r.count) : u"-"_s, r.powerOn, r.processing, r.stop}
                          .join(u" | "_s)
                          .toStdString());
    return out;
}

} // namespace

TEST_F(ReportRepositoryTest, ShiftsOfADayAndEveryDefinition)
{
    // One shift with an open end, one that ends the day before its successor begins, and one valid
    // for a single day with neither name nor end and an unpadded start.
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) VALUES "
               "('Gece', '22:00', '6:00', '2026-03-01', NULL), "
               "('Eski', '08:00', '16:00', '2026-01-01', '2026-03-05'), "
               "('Yeni', '08:30', '16:30', '2026-03-06', NULL), "
               "(NULL, '7:5', NULL, '2026-03-06', '2026-03-06')"_s);
    freezeServer(u"2026-03-10 12:00:00"_s);
    // Sorted by the formatted text, so the comparison by day does not depend on the order of the
    // rows; the order is checked further down on the full list.
    const auto names = [](const QList<Shift>& shifts) {
        QStringList out;
        for (const Shift& s : shifts)
            out << u"%1 %2-%3"_s.arg(s.name).arg(s.startMinute).arg(s.endMinute);
        out.sort();
        return out;
    };
    struct Case {
        QDate day;
        QStringList shifts;
    };
    // Times are minutes of the day: 22:00 is 22 × 60 = 1320, and "7:5" is 7 × 60 + 5 = 425. A
    // missing name reads as empty and a missing end as 0, hence " 425-0". Both the first and the
    // last day of a shift belong to it.
    const Case cases[] = {
        {QDate(2026, 3, 5), {u"Eski 480-960"_s, u"Gece 1320-360"_s}},              // last day of Eski included
        {QDate(2026, 3, 6), {u" 425-0"_s, u"Gece 1320-360"_s, u"Yeni 510-990"_s}}, // first day of Yeni included
        {QDate(2026, 3, 10), {u"Gece 1320-360"_s, u"Yeni 510-990"_s}},             // the server's today
        {QDate(2026, 3, 11), {u"Gece 1320-360"_s, u"Yeni 510-990"_s}}, // an open end holds past the server's date
        {QDate(2026, 2, 28), {u"Eski 480-960"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(names(run(repo->shifts(c.day))), c.shifts);
    }

    // Gives every definition whatever its dates, ordered by first day.
    const QList<DatedShift> all = run(repo->shiftDefinitions()); // what the scrap page lays on its day
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], (DatedShift{QDate(2026, 1, 1), {u"Eski"_s, 480, 960}, QDate(2026, 3, 5)}));
    // A night shift keeps its end as written, 360 and below its start of 1320; nothing adds a day
    // to it, so a caller must handle the turn over midnight.
    EXPECT_EQ(all[1], (DatedShift{QDate(2026, 3, 1), {u"Gece"_s, 1320, 360}, std::nullopt}));
    // same first day: by start text, "08:30" before "7:5"
    EXPECT_EQ(all[2].shift.name, u"Yeni"_s);
    EXPECT_EQ(all[3], (DatedShift{QDate(2026, 3, 6), {u""_s, 425, 0}, QDate(2026, 3, 6)}));

    // Without definitions both readers give an empty list, not an error.
    admin.exec(u"DELETE FROM vardiya"_s);
    EXPECT_TRUE(run(repo->shifts(QDate(2026, 3, 6))).isEmpty());
    EXPECT_TRUE(run(loadShiftDefinitions(*db)).isEmpty());
}

TEST_F(ReportRepositoryTest, ABadFirstDayFailsTheWholeLoad)
{
    // With an empty sql_mode the server accepts the zero date in the row below; the setting holds
    // only for this admin session.
    admin.exec(u"SET SESSION sql_mode = ''"_s);
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('İyi', '08:00', '16:00', '2026-01-01'), ('Bozuk', '16:00', '24:00', '0000-00-00')"_s);
    // The good row does not save the load: an unreadable first day throws instead of giving a list
    // that silently lacks a shift.
    EXPECT_THROW(run(loadShiftDefinitions(*db)), RowFormatError);
}

// Every page reads shift times the same way: the assignment pages, the personnel pages and the reports.
TEST_F(ReportRepositoryTest, OneReadingOfShiftTimesForEveryPage)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Garip', '-5:00', 'x:30', '2026-01-01'), ('Boşluklu', ' 8 : 15 ', '+16:00', '2026-01-01')"_s);
    // The sign belongs to the hours, so "-5:00" is -5 × 60 = -300. Hours that are no number count
    // as 0, so "x:30" is 30. Blanks around the numbers and a leading plus are ignored: 8 × 60 + 15
    // = 495 and 16 × 60 = 960.
    const QList<Shift> expected{{u"Garip"_s, -300, 30}, {u"Boşluklu"_s, 495, 960}};
    AssignRepository assign(*db);
    EXPECT_EQ(run(assign.shifts(QDate(2026, 2, 1))), expected);
    EXPECT_EQ(run(repo->shifts(QDate(2026, 2, 1))), expected);
    QList<Shift> dated;
    for (const DatedShift& d : run(loadShiftDefinitions(*db)))
        dated << d.shift;
    // Both shifts begin on the same day, so the start text decides, and the one with the leading
    // blank comes before "-5:00".
    EXPECT_EQ(dated, (QList<Shift>{expected[1], expected[0]})); // by first day, then start text
    // the database's own fill reads them alike
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(shift_minutes('-5:00'), ' ', shift_minutes('x:30'), ' ', "
                           "shift_minutes(' 8 : 15 '), ' ', shift_minutes('+16:00'))"_s),
              u"-300 30 495 960"_s);
}

TEST_F(ReportRepositoryTest, MachineListsByUnit)
{
    // "cnc" and "CNC" are one type to the server's collation
    const QStringList types = run(repo->machineTypes({u"PRES"_s, u"CNC"_s, u"BOYA"_s}));
    // BOYA has no machine and drops out. Either spelling may stand for the merged type, so its
    // letter case is not fixed here.
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0].toUpper(), u"CNC"_s);
    EXPECT_EQ(types[1], u"PRES"_s);
    EXPECT_TRUE(sent.last().contains(u"IN (:T0, :T1, :T2)"_s));
    // The types are bound as values, so quotes within one remain part of the text and it simply
    // matches no machine.
    EXPECT_EQ(run(repo->machineTypes({u"x') OR ('1'='1"_s})), QStringList());
    // Names cover inactive machines too, so Freze 2 is listed here but missing from activeMachines
    // below. Both match the type by the server's collation, which brings in Küçük, and both sort
    // by name.
    EXPECT_EQ(run(repo->machineNames(u"CNC"_s)), (QStringList{u"Freze 2"_s, u"Küçük"_s, u"Torna 1"_s}));
    EXPECT_EQ(run(repo->activeMachines(u"CNC"_s)),
              (QList<ActiveMachine>{{u"C1"_s, u"Küçük"_s}, {u"A1"_s, u"Torna 1"_s}}));
}

TEST_F(ReportRepositoryTest, DailyReportKeepsExactlyTheUnitAndDefaultsUnknownParts)
{
    hour(u"A1"_s, u"2026-12-01"_s, 8, u"P1"_s, 100, 100, 12, 3600, 1200);
    hour(u"A1"_s, u"2026-12-01"_s, 9, u"Q9"_s, 50, 100, 10, 1800, 500); // a part parts does not know
    hour(u"B1"_s, u"2026-12-01"_s, 8, u"K1"_s, 10, 12.5, 8, 3600, 80);  // another unit
    hour(u"C1"_s, u"2026-12-01"_s, 8, u"P1"_s, 10, 10, 10, 3600, 100);  // "cnc": not the unit "CNC"
    hour(u"N1"_s, u"2026-12-01"_s, 8, u"P1"_s, 10, 10, 10, 3600, 100);  // no unit at all
    hour(u"A2"_s, u"2026-12-01"_s, 10, QString(), 0, 0, 0, 3000, 0);    // on without pieces
    hour(u"A1"_s, u"2026-12-01"_s, 23, u"P1"_s, 10, 10, 12, 3600, 120);
    // Lies after the whole-day window of 1 December but inside the night shift that starts on that
    // day.
    hour(u"A1"_s, u"2026-12-02"_s, 2, u"P1"_s, 10, 10, 12, 3600, 120);

    // Powered-on and stop time belong to the machine's day and repeat on each part's row: A1 ran
    // 3600 + 1800 + 3600 = 9000 s, or 2:30:00. Cutting is per part, 1320 s and 500 s, which leaves
    // 9000 - 1820 = 7180 s, or 1:59:40. Q9, unknown to parts, shows its id and counts in whole
    // adet.
    EXPECT_EQ(texts(run(repo->dailyReport(QDate(2026, 12, 1), QDate(2026, 12, 1), 0, 1440, u"CNC"_s))),
              (std::vector<std::string>{
                  "A2 | 2026-12-01 |  | - | 0:50:00 |  | 0:50:00",
                  "A1 | 2026-12-01 | Flanş Ø80 | 110 adet | 2:30:00 | 0:22:00 | 1:59:40",
                  "A1 | 2026-12-01 | Q9 | 100 adet | 2:30:00 | 0:08:20 | 1:59:40",
              }));
    // a night shift runs into the next day and belongs to the day it began
    EXPECT_EQ(texts(run(repo->dailyReport(QDate(2026, 12, 1), QDate(2026, 12, 1), 1320, 360, u"CNC"_s))),
              (std::vector<std::string>{"A1 | 2026-12-01 | Flanş Ø80 | 20 adet | 2:00:00 | 0:04:00 | 1:56:00"}));
    // The procedure receives only days and times, never the unit, so its answer covers all units
    // and the narrowing to "CNC" happens outside it. The end of a whole day is sent as 24:00:00,
    // not 00:00:00.
    EXPECT_EQ(admin.rows(u"SELECT ARGS FROM proc_calls WHERE PROC_NAME = 'REPORT_SHIFT' ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{{u"[\"2026-12-01\", \"2026-12-01\", \"00:00:00\", \"24:00:00\"]"_s},
                                                 {u"[\"2026-12-01\", \"2026-12-01\", \"22:00:00\", \"06:00:00\"]"_s}}));

    const QList<ReportRow> pres = run(repo->dailyReport(QDate(2026, 12, 1), QDate(2026, 12, 1), 0, 1440, u"PRES"_s));
    ASSERT_EQ(pres.size(), 1);
    EXPECT_EQ(pres[0].format, CountFormat(2, u"kg"_s));
    EXPECT_EQ(pres[0].format.withUnit(*pres[0].count), u"12,50 kg"_s);
    EXPECT_EQ(pres[0].dayName, u"Salı"_s);
    // 8 s target × 12,5 kg in 80 s of cutting
    EXPECT_DOUBLE_EQ(*pres[0].efficiency, 125.0);
}

namespace {

// VERIM is the row's target over its cycle time per piece: 100 × HEDEF / ORTALAMA, within the rounding of both (the
// average to 2 decimals, the efficiency to 1).
void expectEfficiencyIsTargetOverAverage(const QList<ReportRow>& rows)
{
    for (const ReportRow& r : rows) {
        SCOPED_TRACE(r.machineId.toStdString() + " " + r.part.toStdString());
        // Without a target or a positive average there is no quotient to compare, so such rows are
        // passed over.
        if (!r.target || !r.average || *r.average <= 0)
            continue;
        // A failed ASSERT leaves only this helper and the calling test goes on, so callers check
        // the efficiency themselves before they read it.
        ASSERT_TRUE(r.efficiency);
        // An average shown with 2 decimals may be off by 0.005 either way, which gives a range
        // rather than one value. For target 10 and average 12.00 it runs from 83.30 to 83.37; the
        // 0.05 below allows for the rounding of the efficiency itself, so 83.3 passes.
        const double slowest = 100 * *r.target / (*r.average + 0.005);
        const double fastest = 100 * *r.target / (*r.average - 0.005);
        EXPECT_GE(*r.efficiency, slowest - 0.05);
        EXPECT_LE(*r.efficiency, fastest + 0.05);
    }
}

} // namespace

// A machine counted ×k makes k pieces per cycle of k targets: a coefficient applied to past records changes the
// pieces and the efficiency with them, as the same row's target over its average and the OEE report's performance
// read it. The records are re-coded and their hours recomputed as the coefficient dialogs do it; the day's report and
// a week's (the weekly and monthly summaries call the same procedure over their range) read it alike.
TEST_F(ReportRepositoryTest, ACoefficientScalesTheEfficiencyWithThePiecesAsTargetOverAverage)
{
    // Puts the server's clock at noon of the day under test, so the hours at 08:00 and 09:00 are
    // already past.
    freezeServer(u"2026-12-01 12:00:00"_s);
    AssignRepository assign(*db);
    const QList<QDateTime> hours{QDateTime(QDate(2026, 12, 1), QTime(8, 0)),
                                 QDateTime(QDate(2026, 12, 1), QTime(9, 0))};
    struct Case {
        double coeff;
        const char* count;
        double efficiency;
    };
    // The cutting time stays 6 × 12 = 72 s. Twelve pieces at a target of 10 s give 120 / 72 =
    // 166.7 %, three give 30 / 72 = 41.7 %.
    const Case cases[] = {{2, "12 adet", 166.7}, {0.5, "3 adet", 41.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coeff);
        for (const char* t : {"mylog", "partassignlog", "combinedlog"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        // The machine's current coefficient goes back to 1 as well, so the value set by one case
        // does not carry into the next.
        admin.exec(u"UPDATE machines SET LASTPART = 'P1', LASTKATSAYI = 1 WHERE MACHINEID = 'A1'"_s);
        // 6 cycles of 12 s against a target of 10 s: 83,3 %
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
                   "('A1', '2026-12-01', '2026-12-01 08:10:00', 'P1', 1, 12), "
                   "('A1', '2026-12-01', '2026-12-01 08:20:00', 'P1', 1, 12), "
                   "('A1', '2026-12-01', '2026-12-01 08:30:00', 'P1', 1, 12), "
                   "('A1', '2026-12-01', '2026-12-01 09:10:00', 'P1', 1, 12), "
                   "('A1', '2026-12-01', '2026-12-01 09:20:00', 'P1', 1, 12), "
                   "('A1', '2026-12-01', '2026-12-01 09:30:00', 'P1', 1, 12)"_s);
        // the day before, which the coefficient does not reach
        hour(u"A1"_s, u"2026-11-30"_s, 8, u"P1"_s, 100, 100, 12.5, 3600, 1250);
        // The report reads the hourly summary, not the single records, so the hours must be
        // combined before it can show them.
        run(assign.combine(hours, {}));
        const QList<ReportRow> before =
            run(repo->dailyReport(QDate(2026, 12, 1), QDate(2026, 12, 1), 0, 1440, u"CNC"_s));
        ASSERT_EQ(before.size(), 1);
        EXPECT_EQ(before[0].format.withUnit(*before[0].count), u"6 adet"_s);
        ASSERT_TRUE(before[0].efficiency);
        EXPECT_DOUBLE_EQ(*before[0].efficiency, 83.3);
        expectEfficiencyIsTargetOverAverage(before);

        // Returns the hours whose records changed, and exactly these are combined again; otherwise
        // the report would still show the sums of the old coefficient.
        const QList<QDateTime> touched =
            run(assign.setActiveCoeff(u"A1"_s, u"P1"_s, QDateTime(QDate(2026, 12, 1), QTime(0, 0)), c.coeff, u"ali"_s));
        run(assign.combine(touched, {}));
        const QList<ReportRow> after =
            run(repo->dailyReport(QDate(2026, 12, 1), QDate(2026, 12, 1), 0, 1440, u"CNC"_s));
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after[0].format.withUnit(*after[0].count), QString::fromUtf8(c.count));
        ASSERT_TRUE(after[0].efficiency);
        EXPECT_DOUBLE_EQ(*after[0].efficiency, c.efficiency);
        // Both efficiencies are rounded to 1 decimal, so their quotient is slightly off: 166.7 /
        // 83.3 = 2.0012 and 41.7 / 83.3 = 0.5006, both within 0.002.
        EXPECT_NEAR(*after[0].efficiency / *before[0].efficiency, c.coeff, 0.002);
        // A coefficient changes how many pieces a cycle counts for, not how long the machine was
        // cutting.
        EXPECT_EQ(after[0].processing, before[0].processing);
        expectEfficiencyIsTargetOverAverage(after);

        const QList<ReportRow> week =
            run(repo->dailyReport(QDate(2026, 11, 30), QDate(2026, 12, 6), 0, 1440, u"CNC"_s));
        // One row per day, the earlier first: 30 November keeps its efficiency whatever the
        // coefficient, 1 December has the new one.
        ASSERT_EQ(week.size(), 2);
        ASSERT_TRUE(week[0].efficiency && week[1].efficiency);
        EXPECT_DOUBLE_EQ(*week[0].efficiency, 80.0); // 10 s × 100 pieces in 1 250 s
        EXPECT_DOUBLE_EQ(*week[1].efficiency, c.efficiency);
        expectEfficiencyIsTargetOverAverage(week);
    }
}

TEST_F(ReportRepositoryTest, AnEmptyWindowRaisesTheMarker)
{
    hour(u"A1"_s, u"2026-12-01"_s, 8, u"P1"_s, 100, 100, 12, 3600, 1200);
    // Each call just misses the one seeded hour: the first two end the day before it, the third
    // because the end day of PERSONEL_HOURS is left out, and the last because it asks for another
    // machine.
    for (const QString& statement : {u"CALL REPORT_SHIFT('2026-11-01', '2026-11-30', '00:00:00', '24:00:00')"_s,
                                     u"CALL REPORT_CROSS_TABLE('2026-11-01', '2026-11-30')"_s,
                                     u"CALL PERSONEL_HOURS('2026-11-01', '2026-12-01', 'A1')"_s,
                                     u"CALL PERSONEL_HOURS('2026-12-01', '2026-12-02', 'B1')"_s}) {
        SCOPED_TRACE(statement.toStdString());
        try {
            run(db->query(statement));
            ADD_FAILURE() << "no error";
        } catch (const DbServerError& e) {
            // 1644 is the server's code for any SIGNAL with a state of the procedure's own, so the
            // marker in the message is needed to tell "no data" from other raised errors.
            EXPECT_EQ(e.code(), 1644);
            EXPECT_TRUE(e.message().contains(kNoDataMarker));
        }
    }
    // the connection goes on after the signal
    EXPECT_EQ(run(db->query(u"SELECT 1 AS X"_s)).first().str(u"X"_s), u"1"_s);
}

TEST_F(ReportRepositoryTest, PersonelHoursGivesEachHourOfTheListedMachines)
{
    hour(u"A1"_s, u"2026-12-01"_s, 8, u"P1"_s, 100, 100, 12, 3600, 1200);
    hour(u"A1"_s, u"2026-12-01"_s, 8, u"K1"_s, 5, 2.5, 12, 3600, 60);
    hour(u"B1"_s, u"2026-12-01"_s, 9, u"K1"_s, 10, 12.5, 8, 3600, 80);
    hour(u"C1"_s, u"2026-12-01"_s, 9, u"P1"_s, 10, 10, 8, 3600, 80);   // not listed
    hour(u"A1"_s, u"2026-12-02"_s, 0, u"P1"_s, 10, 10, 12, 3600, 120); // the day after the range
    // The second date is the first day no longer wanted, so this asks for 1 December alone and
    // leaves out the hour at midnight of the 2nd.
    const Rows rows =
        run(db->query(u"CALL PERSONEL_HOURS(:D1, :D2, :MACHINEIDS)"_s,
                      {{u"D1"_s, u"2026-12-01"_s}, {u"D2"_s, u"2026-12-02"_s}, {u"MACHINEIDS"_s, u"A1,B1"_s}}));
    QStringList got;
    for (const RowValues& r : rows)
        got << QStringList{r.str(u"TARIH"_s), r.str(u"MACHINEID"_s), r.str(u"SAAT"_s),
                           QString::number(r.dbl(u"ADET2"_s))}
                   .join(u' ');
    // Records of one hour are added up whatever their part: 100 of P1 and 2.5 of K1 make 102.5 for
    // A1 at 8.
    EXPECT_EQ(got, (QStringList{u"2026-12-01 A1 8 102.5"_s, u"2026-12-01 B1 9 12.5"_s}));
}

TEST_F(ReportRepositoryTest, CrossTableNamesItsColumnsFromTheMachines)
{
    hour(u"A1"_s, u"2026-12-01"_s, 8, u"P1"_s, 100, 100, 12, 3600, 1200);
    hour(u"B1"_s, u"2026-12-02"_s, 8, u"K1"_s, 10, 12.5, 8, 3600, 80);
    hour(u"X9"_s, u"2026-12-02"_s, 9, u"P1"_s, 10, 10, 8, 3600, 80);      // a machine id unknown to machines
    hour(u"A1"_s, u"2026-12-09"_s, 8, u"P1"_s, 100, 100, 12, 3600, 1200); // after the range
    const CrossTable table = run(repo->crossTable(QDate(2026, 12, 1), QDate(2026, 12, 7)));
    // Columns follow the machine ids, A1, B1, X9, not the names. An id unknown to machines stands
    // as its own heading.
    EXPECT_EQ(table.machineNames, (QStringList{u"Torna 1"_s, u"Pres 1"_s, u"X9"_s}));
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows[0].part, u"Flanş Ø80"_s);
    // A machine that made none of the part gets 0, so each row has as many values as there are
    // machine names.
    EXPECT_EQ(table.rows[0].values, (QList<double>{100, 0, 10}));
    EXPECT_EQ(table.rows[1].part, u"Granül"_s);
    EXPECT_EQ(table.rows[1].format, CountFormat(2, u"kg"_s));
    EXPECT_EQ(table.rows[1].values, (QList<double>{0, 12.5, 0}));

    // A procedure of the site may give short keys and empty cells; an empty result reads nothing more.
    admin.exec(u"CREATE OR REPLACE PROCEDURE REPORT_CROSS_TABLE(IN p_startdate DATE, IN p_enddate DATE) "
               "SELECT 'Flanş' AS PARCA, 'P1' AS PARCA_KODU, NULL AS M_A1, 'abc' AS Z, 4 AS `MXB1` "
               "FROM DUAL WHERE p_startdate <= p_enddate"_s);
    const CrossTable odd = run(repo->crossTable(QDate(2026, 12, 1), QDate(2026, 12, 7)));
    // The first two characters of a column name are dropped to get the machine id, whatever they
    // are: M_A1 gives A1 and MXB1 gives B1. A name as short as Z is kept whole.
    EXPECT_EQ(odd.machineNames, (QStringList{u"Torna 1"_s, u"Z"_s, u"Pres 1"_s}));
    // Both NULL and a text that is no number, such as 'abc', read as 0.
    EXPECT_EQ(odd.rows[0].values, (QList<double>{0, 0, 4}));
    EXPECT_EQ(odd.rows[0].format, CountFormat(0, u"adet"_s));
    sent.clear();
    // With the dates reversed the replacement procedure returns no rows and raises no error. Only
    // the CALL is then sent; the lookups of names and formats are skipped.
    EXPECT_TRUE(run(repo->crossTable(QDate(2026, 12, 7), QDate(2026, 12, 1))).rows.isEmpty());
    EXPECT_EQ(sent.size(), 1);
    resetDatabase(); // the stand-in comes back for the suites after this one
}

TEST_F(ReportRepositoryTest, MachineDetailKeepsARecordOfAnUnknownPart)
{
    // Records 11 and 12 are the ones wanted; 13 belongs to another machine and 14 to the next day.
    admin.exec(u"INSERT INTO mylog (INDEXALANI, MACHINEID, TARIH, TIMEID, PARTID, DURATION) VALUES "
               "(11, 'A1', '2026-12-01', '2026-12-01 08:05:09', 'P1', 12.5), "
               "(12, 'A1', '2026-12-01', '2026-12-01 08:05:30', 'ZZ', NULL), "
               "(13, 'B1', '2026-12-01', '2026-12-01 08:06:00', 'P1', 3), "
               "(14, 'A1', '2026-12-02', '2026-12-02 08:06:00', 'P1', 3)"_s);
    // The machine is asked for by its text, not its id.
    const Rows rows = run(repo->machineDetail(u"Torna 1"_s, QDate(2026, 12, 1)));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].str(u"SATIRNO"_s), u"11"_s);
    EXPECT_EQ(rows[0].str(u"PARCA_TANIMI"_s), u"Flanş Ø80"_s);
    EXPECT_EQ(rows[0].str(u"ZAMAN"_s), u"08:05:09"_s);
    EXPECT_EQ(rows[1].str(u"PARCA_KODU"_s), u"ZZ"_s);
    // The record of a part unknown to parts stays in the list with its code, and only the
    // description is null.
    EXPECT_TRUE(rows[1].isNull(u"PARCA_TANIMI"_s));
    // A name no machine bears gives an empty answer, not an error.
    EXPECT_TRUE(run(repo->machineDetail(u"Yok"_s, QDate(2026, 12, 1))).isEmpty());
}
