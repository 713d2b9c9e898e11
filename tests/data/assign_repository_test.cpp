// DB: part assignments rewrite the records of the test server.
#include "core/errors.h"
#include "data/assign_repository.h"
#include "data/row_time.h"
#include "data/sql_params.h"
#include "db_fixture.h"
#include "runs_reference.h"
#include "test_values.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A record of M1 on 2024-03-05 (or the day given with the time); "NULL" stands for NULL.
struct Rec {
    // Either "HH:mm:ss" or a full "yyyy-MM-dd HH:mm:ss"; seed tells them apart by length.
    QString time;
    QString part;
    QString coeff;
};

QString sqlValue(const QString& v)
{
    // The value is quoted as it stands, so fixture values must not contain an apostrophe. An empty
    // string becomes '' and stays distinct from NULL, a difference several tests depend on.
    return v == u"NULL"_s ? v : u"'"_s + v + u"'"_s;
}

// Writes each record to both tables, because a range change has to keep mylog and mylogdaily
// alike. TARIH is derived from the record's time, so a night record dated the day before can't be
// made here and has to be inserted by hand.
void seed(AdminConnection& admin, const QList<Rec>& recs, const QString& machine = u"M1"_s)
{
    for (const Rec& r : recs) {
        // Eight characters are a bare time such as "10:00:00" and get the default day put in
        // front; longer texts already carry their own.
        const QString t = r.time.size() == 8 ? u"2024-03-05 "_s + r.time : r.time;
        for (const QString& table : {u"mylog"_s, u"mylogdaily"_s})
            admin.exec(
                u"INSERT INTO %1 (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI) VALUES ('%2', DATE('%3'), '%3', %4, %5)"_s
                    .arg(table, machine, t, sqlValue(r.part), sqlValue(r.coeff)));
    }
}

// The records of a machine as "time part coefficient", in time order.
QStringList dump(AdminConnection& admin, const QString& table, const QString& machine = u"M1"_s)
{
    QStringList out;
    // The brackets keep an empty part ("[]") apart from a missing one ("NULL"). The IFNULLs are
    // needed because CONCAT_WS silently skips NULL arguments, which would shift the fields. Zeros
    // are trimmed before the dot, so 1.5000 becomes 1.5 and 1.0000 becomes 1. The day is not
    // shown, so records of different days with the same time look alike. INDEXALANI settles the
    // order within one second.
    for (
        const auto& row : admin.rows(
            u"SELECT CONCAT_WS(' ', TIME(TIMEID), IFNULL(CONCAT('[', PARTID, ']'), 'NULL'), IFNULL(TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM KATSAYI)), 'NULL')) "
            "FROM %1 WHERE MACHINEID = '%2' ORDER BY TIMEID, INDEXALANI"_s.arg(table, machine)))
        out.append(row[0]);
    return out;
}

int journalCount(AdminConnection& admin)
{
    return admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s).toInt();
}

QStringList calls(AdminConnection& admin, const QString& proc)
{
    QStringList out;
    for (const auto& row : admin.rows(u"SELECT ARGS FROM test_calls WHERE PROC_NAME = '%1' ORDER BY ID"_s.arg(proc)))
        out.append(row[0]);
    return out;
}

// Runs the repository against a real server. The two stored procedures it calls are replaced by
// small ones that record their arguments, so tests can check calls without the real calculations.
// Tests prepare and inspect data through admin, while the code under test works through repo.
class AssignRepositoryTest : public DbFixture {
protected:
    AssignRepositoryTest()
        : DbFixture(
            {u"mylog"_s, u"mylogdaily"_s, u"partassignlog"_s, u"machines"_s, u"vclekran_vardiya"_s, u"vardiya"_s})
    {}

    void SetUp() override
    {
        // The base class goes first, because everything below uses the connections it provides.
        DbFixture::SetUp();
        // Triggers live on in the database after a test ends. They are dropped here rather than in
        // the tests that create them, so that a test cut short can't make later ones fail or its
        // own next CREATE TRIGGER collide.
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_daily"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_other_writer"_s);
        // The two helper tables are kept between tests and emptied each time, so calls recorded by
        // an earlier test are not counted again.
        admin.exec(u"CREATE TABLE IF NOT EXISTS test_calls (ID INT AUTO_INCREMENT PRIMARY KEY, PROC_NAME VARCHAR(64), "
                   "ARGS VARCHAR(255))"_s);
        admin.exec(u"DELETE FROM test_calls"_s);
        admin.exec(u"CREATE TABLE IF NOT EXISTS test_live (MACHINEID VARCHAR(32), PARTID VARCHAR(50), KATSAYI "
                   "DECIMAL(10,4))"_s);
        admin.exec(u"DELETE FROM test_live"_s);
        // Notes date, hour and debug flag as one text, for example "2024-03-05 23 0", which is the
        // form the combine test compares.
        admin.exec(u"CREATE OR REPLACE PROCEDURE COMBINEDLOG(IN TARIHIN DATE, IN SAATIN INT, IN DEBUG BOOLEAN) "
                   "INSERT INTO test_calls (PROC_NAME, ARGS) VALUES ('COMBINEDLOG', CONCAT_WS(' ', TARIHIN, SAATIN, "
                   "DEBUG))"_s);
        // Returns the rows of test_live for all machines, as a result set after its own INSERT.
        // Two extra columns have names that are not plain identifiers, and the last would end the
        // column list early if it were pasted into a statement. RefreshLiveRowUpserts relies on
        // both being left out.
        admin.exec(u"CREATE OR REPLACE PROCEDURE VCLEKRAN_PREPARE_VARDIYA(IN SERVERIP VARCHAR(64), IN DEBUG BOOLEAN) "
                   "BEGIN INSERT INTO test_calls (PROC_NAME, ARGS) VALUES ('VCLEKRAN_PREPARE_VARDIYA', "
                   "CONCAT_WS(' ', SERVERIP, DEBUG)); SELECT MACHINEID, PARTID, KATSAYI, 'x' AS `A B`, "
                   "'y' AS `PARTID) VALUES (1); DROP TABLE machines; --` FROM test_live ORDER BY MACHINEID; END"_s);
        // M1 has a collecting server and M2 has an empty one, which gives the refresh test its
        // case without a call. Both start with active part X at coefficient 1, the state most
        // tests assume as the old one.
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, LASTPART, LASTKATSAYI, SERVER_IP) VALUES "
                   "('M1', 'Pres 1', 'X', 1, '10.0.0.5'), ('M2', 'Pres 2', 'X', 1, '')"_s);
        // Built last because it works on the open database of the fixture, and rebuilt for each
        // test so that no state carries over.
        repo = std::make_unique<AssignRepository>(*db);
    }
    void TearDown() override
    {
        // Released before the base class tears down, since it was built on the database that the
        // fixture owns.
        repo.reset();
        DbFixture::TearDown();
    }

    std::unique_ptr<AssignRepository> repo;
};

TEST_F(AssignRepositoryTest, StampsAreDistinctAndNeverBehindTheServerClock)
{
    // With the clock frozen, two operations fall into the same second on demand, which otherwise
    // would depend on how fast the test runs.
    freezeServerClock(at(u"2024-03-05 10:00:00"_s));
    const QDateTime s1 = run(repo->newStamp(u"ali"_s));
    EXPECT_EQ(s1, at(u"2024-03-05 10:00:00"_s));
    // This journal row under s1 is what moves the next stamp on to 10:00:01. Stamps of one user
    // must differ because rows of one machine with the same stamp are read back as a single
    // operation, and would then be undone together.
    run(repo->setActivePart(u"M1"_s, u"X"_s, u"Y"_s, 1.0, std::nullopt, s1, u"ali"_s));
    // The same second: the next operation of the user still gets its own stamp.
    const QDateTime s2 = run(repo->newStamp(u"ali"_s));
    EXPECT_EQ(s2, at(u"2024-03-05 10:00:01"_s));
    // Another user is not pushed by ali's stamps.
    EXPECT_EQ(run(repo->newStamp(u"veli"_s)), at(u"2024-03-05 10:00:00"_s));
    // A last stamp ahead of the clock: one second after it.
    admin.exec(u"INSERT INTO partassignlog (USERNAME, ZAMANDAMGASI) VALUES ('ali', '2024-03-05 11:00:00')"_s);
    // The clock still stands at 10:00:00, so the result follows the journal: 11:00:00 plus one
    // second. In effect the stamp is the later of the clock and the user's last stamp plus a
    // second.
    EXPECT_EQ(run(repo->newStamp(u"ali"_s)), at(u"2024-03-05 11:00:01"_s));
    // A clock that moved on past the journal wins.
    freezeServerClock(at(u"2024-03-06 08:00:00"_s));
    EXPECT_EQ(run(repo->newStamp(u"ali"_s)), at(u"2024-03-06 08:00:00"_s));
    EXPECT_EQ(run(repo->serverNow()), at(u"2024-03-06 08:00:00"_s));
}

TEST_F(AssignRepositoryTest, SetActivePartWritesJournalAndMachine)
{
    const QDateTime stamp = at(u"2024-03-05 10:00:00"_s);
    // No new coefficient is given, so the machine keeps its 1.0000 and the journal stores NULL for
    // both the old and the new one, although the old value was passed in.
    run(repo->setActivePart(u"M1"_s, u"X"_s, u"Y"_s, 1.0, std::nullopt, stamp, u"ali"_s));
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', LASTPART, LASTKATSAYI) FROM machines WHERE MACHINEID='M1'"_s),
              u"Y 1.0000"_s);
    // With a new coefficient both values are journalled, 1.0000 and 2.1250, which is what an undo
    // later needs to go back.
    run(repo->setActivePart(u"M1"_s, u"Y"_s, u"Z"_s, 1.0, 2.125, stamp, u"ali"_s));
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', LASTPART, LASTKATSAYI) FROM machines WHERE MACHINEID='M1'"_s),
              u"Z 2.1250"_s);
    // STARTTIME and ENDTIME at the epoch mark these as active-part rows; the history reader tells
    // them from range rows by that.
    const auto rows = admin.rows(
        u"SELECT IFNULL(OLDPARTID,'NULL'), PARTID, IFNULL(OLDKATSAYI,'NULL'), IFNULL(KATSAYI,'NULL'), STARTTIME, "
        "ENDTIME, ZAMANDAMGASI FROM partassignlog ORDER BY ID"_s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              (std::vector<QString>{u"X"_s, u"Y"_s, u"NULL"_s, u"NULL"_s, u"1970-01-01 00:00:00"_s,
                                    u"1970-01-01 00:00:00"_s, u"2024-03-05 10:00:00"_s}));
    EXPECT_EQ(rows[1][2], u"1.0000"_s);
    EXPECT_EQ(rows[1][3], u"2.1250"_s);
    EXPECT_EQ(run(repo->activePart(u"M1"_s)).coeff, 2.125);
    // An unknown machine is no error: it reads as no part with coefficient 1, the neutral factor.
    const ActivePart none = run(repo->activePart(u"M9"_s));
    EXPECT_EQ(none.coeff, 1.0);
    EXPECT_TRUE(none.partId.isEmpty());
}

// Another client assigns a part between this client's read of the active part and its write: the write is refused
// with what is in force now, instead of putting the old part back or journalling a part that was never replaced.
TEST_F(AssignRepositoryTest, SetActivePartRefusesAPartAssignedMeanwhile)
{
    const QDateTime stamp = at(u"2024-03-05 10:00:00"_s);
    // The state this client believes in. Both writes below pass it as the old part and
    // coefficient, and it is true for the first but outdated for the second.
    const ActivePart seen = run(repo->activePart(u"M1"_s));
    // Declared before the database opened in it, so that it is destroyed after that database.
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    AssignRepository other(*otherDb);
    run(other.setActivePart(u"M1"_s, seen.partId, u"Q"_s, seen.coeff, 3.0, stamp, u"veli"_s));

    // Stays empty if nothing is thrown, so the comparison below also fails when the write goes
    // through unexpectedly.
    std::optional<QString> refusal;
    try {
        run(repo->setActivePart(u"M1"_s, seen.partId, u"Y"_s, seen.coeff, 1.5, stamp, u"ali"_s));
    } catch (const AppError& e) {
        refusal = e.message();
    }
    // The message names the machine by its text and gives the part and coefficient now in force,
    // so the user can decide again from current data.
    EXPECT_EQ(refusal, u"Pres 1 makinasının aktif işi bu arada değişmiş (şimdi Q ×3). Aktif iş değiştirilmedi."_s);
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', LASTPART, LASTKATSAYI) FROM machines WHERE MACHINEID='M1'"_s),
              u"Q 3.0000"_s);
    // A single row proves that the refused write left no trace in the journal either, since the
    // journal would otherwise claim that X was replaced by Y.
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(CONCAT(USERNAME, ' ', OLDPARTID, '>', PARTID)) FROM partassignlog"_s),
              u"veli X>Q"_s);
    run(otherDb->close());
}

TEST_F(AssignRepositoryTest, ChangeRangeTouchesExactlyTheMatchingRecordsInBothTables)
{
    // The records sit one second before the start, on both bounds and one second after the end of
    // the range 10:00:00 to 10:50:00. Between them are different coefficients, a missing
    // coefficient, a missing part and an empty part code.
    const QList<Rec> base{{u"09:59:59"_s, u"X"_s, u"1"_s},     {u"10:00:00"_s, u"X"_s, u"1.1"_s},
                          {u"10:10:00"_s, u"X"_s, u"2.125"_s}, {u"10:20:00"_s, u"X"_s, u"NULL"_s},
                          {u"10:30:00"_s, u"NULL"_s, u"1"_s},  {u"10:40:00"_s, u""_s, u"1"_s},
                          {u"10:50:00"_s, u"X"_s, u"1"_s},     {u"10:50:01"_s, u"X"_s, u"1"_s}};
    struct Case {
        const char* name;
        QString oldPart;
        // Takes part in the match just when a new coefficient is given; the first case passes 1.1
        // and still changes records with other coefficients. The cases use 1.1, which has no exact
        // binary form, and 2.125, which has one, because comparing a double with a decimal column
        // must work for both.
        CoeffMatch oldCoeff;
        std::optional<double> newCoeff;
        // Records changed in one table, not the sum of the two: the first case expects 4 although
        // four are changed in mylog and four in mylogdaily.
        quint64 changed;
        QStringList after;
    };
    // In the first case X stands at 10:00:00, 10:10:00, 10:20:00 and 10:50:00 inside the range,
    // which makes 4. Given a coefficient of 1.1 and a new one of 3, just 10:00:00 fits. A NULL
    // coefficient is matched by nullCoeff and not by any number, and an empty old part covers both
    // NULL and ''.
    const Case cases[] = {
        {"bounds: end included, end + 1 s not; coefficients kept without a new one",
         u"X"_s,
         1.1,
         std::nullopt,
         4,
         {u"09:59:59 [X] 1"_s, u"10:00:00 [Y] 1.1"_s, u"10:10:00 [Y] 2.125"_s, u"10:20:00 [Y] NULL"_s,
          u"10:30:00 NULL 1"_s, u"10:40:00 [] 1"_s, u"10:50:00 [Y] 1"_s, u"10:50:01 [X] 1"_s}},
        {"coefficient 1.1",
         u"X"_s,
         1.1,
         3.0,
         1,
         {u"09:59:59 [X] 1"_s, u"10:00:00 [Y] 3"_s, u"10:10:00 [X] 2.125"_s, u"10:20:00 [X] NULL"_s,
          u"10:30:00 NULL 1"_s, u"10:40:00 [] 1"_s, u"10:50:00 [X] 1"_s, u"10:50:01 [X] 1"_s}},
        {"coefficient 2.125",
         u"X"_s,
         2.125,
         1.0,
         1,
         {u"09:59:59 [X] 1"_s, u"10:00:00 [X] 1.1"_s, u"10:10:00 [Y] 1"_s, u"10:20:00 [X] NULL"_s, u"10:30:00 NULL 1"_s,
          u"10:40:00 [] 1"_s, u"10:50:00 [X] 1"_s, u"10:50:01 [X] 1"_s}},
        {"records without a coefficient",
         u"X"_s,
         CoeffMatch::nullCoeff(),
         2.0,
         1,
         {u"09:59:59 [X] 1"_s, u"10:00:00 [X] 1.1"_s, u"10:10:00 [X] 2.125"_s, u"10:20:00 [Y] 2"_s,
          u"10:30:00 NULL 1"_s, u"10:40:00 [] 1"_s, u"10:50:00 [X] 1"_s, u"10:50:01 [X] 1"_s}},
        {"empty old part: records without a part and those with an empty code",
         u""_s,
         CoeffMatch(),
         std::nullopt,
         2,
         {u"09:59:59 [X] 1"_s, u"10:00:00 [X] 1.1"_s, u"10:10:00 [X] 2.125"_s, u"10:20:00 [X] NULL"_s,
          u"10:30:00 [Y] 1"_s, u"10:40:00 [Y] 1"_s, u"10:50:00 [X] 1"_s, u"10:50:01 [X] 1"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record tables are reset for each case, but the journal is left to grow, so that its
        // first row after the loop is still the one from the first case.
        admin.exec(u"DELETE FROM mylog"_s);
        admin.exec(u"DELETE FROM mylogdaily"_s);
        seed(admin, base);
        // The same time, part and coefficient as a record in the range, but on another machine; it
        // would change too if the machine were missing from the condition.
        seed(admin, {{u"10:10:00"_s, u"X"_s, u"1.1"_s}}, u"M2"_s);
        const quint64 n =
            run(repo->changeRange(u"M1"_s, at(u"2024-03-05 10:00:00"_s), at(u"2024-03-05 10:50:00"_s), c.oldPart,
                                  u"Y"_s, c.oldCoeff, c.newCoeff, at(u"2024-03-05 12:00:00"_s), u"ali"_s));
        EXPECT_EQ(n, c.changed);
        EXPECT_EQ(dump(admin, u"mylog"_s), c.after);
        EXPECT_EQ(dump(admin, u"mylogdaily"_s), c.after);
        EXPECT_EQ(dump(admin, u"mylog"_s, u"M2"_s), QStringList{u"10:10:00 [X] 1.1"_s});
    }
    // Without a new coefficient the journal keeps neither.
    const auto first = admin.rows(u"SELECT IFNULL(OLDKATSAYI,'NULL'), IFNULL(KATSAYI,'NULL'), STARTTIME, ENDTIME "
                                  "FROM partassignlog ORDER BY ID LIMIT 1"_s);
    // The end is journalled as it was given, 10:50:00, and not as the exclusive bound one second
    // later. An undo reads the range back from here.
    EXPECT_EQ(first[0],
              (std::vector<QString>{u"NULL"_s, u"NULL"_s, u"2024-03-05 10:00:00"_s, u"2024-03-05 10:50:00"_s}));
}

TEST_F(AssignRepositoryTest, ChangeRangeFailingMidwayLeavesNothingChanged)
{
    seed(admin, {{u"10:00:00"_s, u"X"_s, u"1"_s}, {u"10:10:00"_s, u"X"_s, u"1"_s}});
    // Makes the server refuse the update of the second table. SQLSTATE 45000 is the general state
    // for errors raised by the user, and it reaches the client as a server error.
    admin.exec(u"CREATE TRIGGER test_fail_daily BEFORE UPDATE ON mylogdaily FOR EACH ROW "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"_s);
    const QStringList before = dump(admin, u"mylog"_s);
    EXPECT_THROW(run(repo->changeRange(u"M1"_s, at(u"2024-03-05 09:00:00"_s), at(u"2024-03-05 11:00:00"_s), u"X"_s,
                                       u"Y"_s, CoeffMatch(), 2.0, at(u"2024-03-05 12:00:00"_s), u"ali"_s)),
                 DbServerError);
    // Both tables and the journal must be as before, which holds just if all three writes share
    // one transaction. A change to mylog alone would leave the two record tables disagreeing, with
    // no journal row to undo it by.
    EXPECT_EQ(dump(admin, u"mylog"_s), before);
    EXPECT_EQ(dump(admin, u"mylogdaily"_s), before);
    EXPECT_EQ(journalCount(admin), 0);
    // The connection is usable again afterwards.
    EXPECT_EQ(run(repo->activePart(u"M1"_s)).partId, u"X"_s);
}

TEST_F(AssignRepositoryTest, HistoryUndoAndRedoRestoreExactly)
{
    // The parts an undo gives back to the machine are in the list (an undo refuses to give back a deleted one).
    admin.exec(u"INSERT IGNORE INTO parts (PARTID) VALUES ('X'), ('Y')"_s);
    // The records at 09:50 and 11:10 lie outside the range changed below and keep X throughout, so
    // an undo that reached too far would show in the dump.
    seed(admin,
         {{u"09:50:00"_s, u"X"_s, u"1"_s},
          {u"10:00:00"_s, u"X"_s, u"1"_s},
          {u"10:30:00"_s, u"X"_s, u"1"_s},
          {u"11:00:00"_s, u"X"_s, u"1"_s},
          {u"11:10:00"_s, u"X"_s, u"1"_s}});
    // The clock is moved on by hand before each step, so the three operations get rising stamps
    // and the history order is certain.
    freezeServerClock(at(u"2024-03-05 12:00:00"_s));
    const QDateTime r1 = at(u"2024-03-05 10:00:00"_s), r2 = at(u"2024-03-05 11:00:00"_s);
    const QStringList original = dump(admin, u"mylog"_s);

    // A: X → Y at 1.5 over the range, and as the active part.
    const QDateTime sa = run(repo->newStamp(u"ali"_s));
    // Both calls use the stamp sa. That is what ties the range row and the active-part row
    // together, so the history below shows one operation and a single undo takes back both.
    run(repo->changeRange(u"M1"_s, r1, r2, u"X"_s, u"Y"_s, 1.0, 1.5, sa, u"ali"_s));
    run(repo->setActivePart(u"M1"_s, u"X"_s, u"Y"_s, 1.0, 1.5, sa, u"ali"_s));
    const QStringList afterA = dump(admin, u"mylog"_s);
    EXPECT_EQ(afterA,
              (QStringList{u"09:50:00 [X] 1"_s, u"10:00:00 [Y] 1.5"_s, u"10:30:00 [Y] 1.5"_s, u"11:00:00 [Y] 1.5"_s,
                           u"11:10:00 [X] 1"_s}));

    const QDateTime from = at(u"2024-03-05 00:00:00"_s), to = at(u"2024-03-06 00:00:00"_s);
    AssignHistory h = run(repo->history(from, to));
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0]->machineText, u"Pres 1"_s);
    ASSERT_TRUE(h[0]->canUndo());
    // Counts the records at 10:00, 10:30 and 11:00. The active part belongs to the operation but
    // is not a record.
    EXPECT_EQ(run(repo->undoCount(*h[0])), 3);

    // B: the undo of A, by another user a few minutes later.
    freezeServerClock(at(u"2024-03-05 12:05:00"_s));
    const QDateTime sb = run(repo->newStamp(u"veli"_s));
    // Returns the hours whose summaries have to be recalculated. The range 10:00 to 11:00 includes
    // its end and therefore touches two, and r1 and r2 can serve as the expected values because
    // they stand on full hours.
    const QList<QDateTime> hours = run(repo->undo(*h[0], sb, u"veli"_s));
    EXPECT_EQ(hours, (QList<QDateTime>{r1, r2}));
    EXPECT_EQ(dump(admin, u"mylog"_s), original);
    EXPECT_EQ(dump(admin, u"mylogdaily"_s), original);
    EXPECT_EQ(
        admin.scalar(
            u"SELECT CONCAT_WS(' ', LASTPART, TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM LASTKATSAYI))) FROM machines WHERE MACHINEID='M1'"_s),
        u"X 1"_s);
    // The history is read again because the undo was written as an ordinary operation of its own.
    // The links are worked out from the rows, and they point into this list, so they must be
    // compared with elements of the same h.
    h = run(repo->history(from, to));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0]->undoes, h[1].get());
    EXPECT_EQ(h[1]->undoneBy, h[0].get());
    EXPECT_FALSE(h[1]->canUndo());
    ASSERT_TRUE(h[0]->canUndo());

    // C: the undo of the undo puts A back in force.
    freezeServerClock(at(u"2024-03-05 12:10:00"_s));
    const QDateTime sc = run(repo->newStamp(u"ali"_s));
    // At this point h[0] is B. Undoing it swaps its old and new values again, giving X to Y at
    // 1.5, so the records end up as after A.
    run(repo->undo(*h[0], sc, u"ali"_s));
    EXPECT_EQ(dump(admin, u"mylog"_s), afterA);
    EXPECT_EQ(
        admin.scalar(
            u"SELECT CONCAT_WS(' ', LASTPART, TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM LASTKATSAYI))) FROM machines WHERE MACHINEID='M1'"_s),
        u"Y 1.5"_s);
    h = run(repo->history(from, to));
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0]->undoes, h[1].get());
    EXPECT_EQ(h[1]->undoneBy, h[0].get());
    EXPECT_EQ(h[2]->undoneBy, nullptr);
    // A is in force again through C, so it is offered for undo once more, while B, which C has
    // undone, is not.
    EXPECT_TRUE(h[2]->canUndo());
    EXPECT_FALSE(h[1]->canUndo());

    // Filters travel as parameters.
    EXPECT_EQ(run(repo->history(from, to, std::nullopt, u"veli"_s)).size(), 1u);
    EXPECT_EQ(run(repo->history(from, to, u"M2"_s)).size(), 0u);
    // Nothing is found because no machine has this id. Pasted into the text of the statement, the
    // condition would hold for all rows and return the three operations.
    EXPECT_EQ(run(repo->history(from, to, u"M1' OR '1'='1"_s)).size(), 0u);
}

TEST_F(AssignRepositoryTest, UndoLeavesAMovedOnActivePartAlone)
{
    const QDateTime s1 = at(u"2024-03-05 10:00:00"_s);
    run(repo->setActivePart(u"M1"_s, u"X"_s, u"Y"_s, 1.0, std::nullopt, s1, u"ali"_s));
    // After this the machine stands at Z, so the older change from X to Y no longer describes what
    // is in force.
    run(repo->setActivePart(u"M1"_s, u"Y"_s, u"Z"_s, 1.0, std::nullopt, s1.addSecs(1), u"ali"_s));
    const AssignHistory h = run(repo->history(at(u"2024-03-05 00:00:00"_s), at(u"2024-03-06 00:00:00"_s)));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(run(repo->undoCount(*h[1])), 0); // no range rows
    // The undo would set Y back to X, but the machine has Z. That row is passed over without an
    // error, and as there are no range rows either, the result is no hours and no new journal
    // entry.
    const QList<QDateTime> hours = run(repo->undo(*h[1], s1.addSecs(2), u"ali"_s));
    EXPECT_TRUE(hours.isEmpty());
    EXPECT_EQ(admin.scalar(u"SELECT LASTPART FROM machines WHERE MACHINEID='M1'"_s), u"Z"_s);
    EXPECT_EQ(journalCount(admin), 2);
}

TEST_F(AssignRepositoryTest, CombineCallsEachHourInOrderWithProgress)
{
    // 23:30 to 01:10 touches the hours 23, 0 and 1, and the last two belong to the next date. The
    // calls must carry that date with them, or the hours after midnight would be recalculated for
    // the wrong day.
    const QList<QDateTime> hours = hoursOf({{at(u"2024-03-05 23:30:00"_s), at(u"2024-03-06 01:10:00"_s)}});
    QList<double> progress;
    std::function<void(double)> report = [&progress](double f) {
        progress.append(f);
    };
    run(repo->combine(hours, report));
    EXPECT_EQ(calls(admin, u"COMBINEDLOG"_s),
              (QStringList{u"2024-03-05 23 0"_s, u"2024-03-06 0 0"_s, u"2024-03-06 1 0"_s}));
    // Progress is reported after an hour is done, not before: it starts at one third and ends at
    // exactly 1.
    EXPECT_EQ(progress, (QList<double>{1.0 / 3.0, 2.0 / 3.0, 1.0}));
}

TEST_F(AssignRepositoryTest, RunsSplitByPartCoefficientAndGap)
{
    // The distance from 08:10 to 08:41 is 1860 seconds, just over the 1800 used as gap below. The
    // record of 4 March lies outside the window and must not appear.
    seed(admin,
         {{u"08:00:00"_s, u"X"_s, u"1"_s},
          {u"08:10:00"_s, u"X"_s, u"1"_s},
          {u"08:41:00"_s, u"X"_s, u"1"_s},
          {u"09:00:00"_s, u"X"_s, u"NULL"_s},
          {u"09:05:00"_s, u"X"_s, u"NULL"_s},
          {u"09:10:00"_s, u"Y"_s, u"1"_s},
          {u"09:20:00"_s, u"X"_s, u"1"_s},
          {u"2024-03-04 08:00:00"_s, u"X"_s, u"1"_s}});
    const auto text = [](const QList<PartRun>& runs) {
        QStringList out;
        for (const auto& r : runs)
            out.append(u"%1 %2-%3 n%4 k%5"_s.arg(r.partId, r.start.toString(u"HH:mm"_s), r.end.toString(u"HH:mm"_s))
                           .arg(r.rowCount)
                           .arg(r.coeff ? QString::number(*r.coeff) : u"NULL"_s));
        return out;
    };
    const QDateTime from = at(u"2024-03-05 08:00:00"_s), to = at(u"2024-03-05 09:30:00"_s);
    // Without a gap, time alone splits nothing, so the first three records form one run up to
    // 08:41. Two records without a coefficient don't join, since NULL does not equal NULL, and
    // give a run each. X at 09:20 starts anew because Y came between.
    EXPECT_EQ(text(run(repo->runs(u"M1"_s, from, to))),
              (QStringList{u"X 08:00-08:41 n3 k1"_s, u"X 09:00-09:00 n1 kNULL"_s, u"X 09:05-09:05 n1 kNULL"_s,
                           u"Y 09:10-09:10 n1 k1"_s, u"X 09:20-09:20 n1 k1"_s}));
    EXPECT_EQ(text(run(repo->runs(u"M1"_s, from, to, 1800))).mid(0, 2),
              (QStringList{u"X 08:00-08:10 n2 k1"_s, u"X 08:41-08:41 n1 k1"_s}));
    // Just the last stretch of X counts as the active block; the earlier X runs are cut off by the
    // Y at 09:10.
    EXPECT_EQ(text(run(repo->activeBlock(u"M1"_s, u"X"_s, from, to))), QStringList{u"X 09:20-09:20 n1 k1"_s});
}

// A run as "part coefficient start end count". Spellings of a part that the column's collation holds equal
// ("ab", "AB", "ab ") make one run, which may carry any of them: the part is compared folded.
QString runText(const QString& part, const std::optional<double>& coeff, const QDateTime& start, const QDateTime& end,
                qint64 count)
{
    return u"%1 %2 %3 %4 n%5"_s
        .arg(part.trimmed().toUpper(), coeff ? QString::number(*coeff) : u"NULL"_s,
             start.toString(u"yyyy-MM-dd HH:mm:ss"_s), end.toString(u"yyyy-MM-dd HH:mm:ss"_s))
        .arg(count);
}

// The runs of the plain window statement, in its order.
QStringList windowRuns(AppDatabase& db, const QString& machine, const QDateTime& from, const QDateTime& to,
                       std::optional<qint64> gap)
{
    // The date bounds are a day wider than the times on both sides, because a night record may
    // carry the date of the day before; T1 and T2 then cut exactly. Without a gap, the window
    // length plus one second is passed, 14401 for 08:00 to 12:00. Two records inside the window
    // are never that far apart, so nothing is split by time.
    const QVariantMap p{{u"MACHINEID"_s, machine},
                        {u"D1"_s, sqlDate(from.addDays(-1).date())},
                        {u"D2"_s, sqlDate(to.addDays(1).date())},
                        {u"T1"_s, sqlDateTime(from)},
                        {u"T2"_s, sqlDateTime(to)},
                        {u"GAP"_s, gap ? *gap : from.secsTo(to) + 1}};
    QStringList out;
    for (const RowValues& row : run(db.query(windowRunsStatement(), p))) {
        // Left empty for NULL so that a missing coefficient is not compared as 0.
        std::optional<double> coeff;
        if (!row.isNull(u"KATSAYI"_s))
            coeff = row.dbl(u"KATSAYI"_s);
        out.append(runText(row.str(u"PARTID"_s), coeff, *parseSqlDateTime(row.value(u"S"_s)),
                           *parseSqlDateTime(row.value(u"E"_s)), row.intOf(u"N"_s)));
    }
    return out;
}

QStringList runTexts(const QList<PartRun>& runs)
{
    QStringList out;
    for (const PartRun& r : runs)
        out.append(runText(r.partId, r.coeff, r.start, r.end, r.rowCount));
    return out;
}

// Runs that start at the same second may come in either order from the window statement.
QStringList sorted(QStringList runs)
{
    // Fields 2 and 3 are the start date and time, counted from 0 after part and coefficient. This
    // holds as long as a part has no blank inside; an empty part still counts as a field. The ISO
    // form sorts by time when compared as text, and ties are settled by the whole text, so both
    // sides end up in the same order.
    std::sort(runs.begin(), runs.end(), [](const QString& a, const QString& b) {
        return a.section(u' ', 2, 3) != b.section(u' ', 2, 3) ? a.section(u' ', 2, 3) < b.section(u' ', 2, 3) : a < b;
    });
    return runs;
}

// A month of records of M2 with every awkward turn, drawn from a fixed sequence: steps of 0 s (equal times),
// 1 s, 10 s, around the bucket width and the split gap and beyond; parts X, Y, "x" (equal to X), "" and NULL
// changing back and forth; coefficients 1, 1.5 and NULL; and some records dated the day before (night shift).
void seedMixed(AdminConnection& admin, int count)
{
    // The number of entries must agree with the 16 asked of next below, and that of the parts with
    // the 6. The value 10 is repeated to make short steps the common case.
    const qint64 steps[] = {10, 10, 10, 10, 0, 1, 10, 30, 599, 600, 601, 1799, 1800, 1801, 7200, 10};
    // Ready-made SQL literals with their quotes, so that NULL can stand bare next to '' and the
    // spelling with a trailing blank.
    const QString parts[] = {u"'X'"_s, u"'Y'"_s, u"'x'"_s, u"NULL"_s, u"''"_s, u"'X '"_s};
    // A fixed start value gives the same records in each run, so a failing comparison can be
    // repeated. The arithmetic is unsigned and wraps at 32 bits by definition.
    quint32 state = 12345;
    const auto next = [&state](quint32 n) {
        state = state * 1103515245u + 12345u;
        // Uses the upper half of the state, because the low bits of such a generator repeat after
        // a few steps.
        return (state >> 16) % n;
    };
    QDateTime t = at(u"2024-03-01 00:00:00"_s);
    QString part = parts[0];
    QStringList values;
    for (int i = 0; i < count; ++i) {
        t = t.addSecs(steps[next(16)]);
        if (next(20) == 0)
            part = parts[next(6)];
        const quint32 k = next(100);
        // Of the hundred values 0 to 99, three give NULL, seven give 1.5 and ninety give 1.
        const QString coeff = k < 3 ? u"NULL"_s : k < 10 ? u"1.5"_s : u"1"_s;
        // Before 06:00 about one record in four gets the previous date. The draw happens just for
        // those hours, since && stops early, so changing this condition shifts all later random
        // values too.
        const QDate day = t.time().hour() < 6 && next(4) == 0 ? t.date().addDays(-1) : t.date();
        values.append(u"('M2', '%1', '%2', %3, %4)"_s.arg(sqlDate(day), sqlDateTime(t), part, coeff));
    }
    // Sent as one statement, which keeps thousands of records quick to insert. They go to mylog
    // alone, unlike those of seed.
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI) VALUES "_s + values.join(u","_s));
}

TEST_F(AssignRepositoryTest, RunsAreThoseOfThePlainWindowStatement)
{
    // Hand-made turns inside one window: a run across the window start, X-Y-X inside a minute, parts NULL
    // and empty, null coefficients, three records of one second, gaps of exactly and just over 30 minutes,
    // spellings of one part, a coefficient change, a night record dated the day before, a run across the end.
    seed(admin,
         {{u"07:50:00"_s, u"X"_s, u"1"_s},    {u"08:00:00"_s, u"X"_s, u"1"_s},    {u"08:20:00"_s, u"X"_s, u"1"_s},
          {u"08:30:00"_s, u"Y"_s, u"1"_s},    {u"08:30:20"_s, u"X"_s, u"1"_s},    {u"08:30:40"_s, u"Y"_s, u"1"_s},
          {u"08:40:00"_s, u"NULL"_s, u"1"_s}, {u"08:41:00"_s, u"NULL"_s, u"1"_s}, {u"08:42:00"_s, u""_s, u"1"_s},
          {u"08:50:00"_s, u"X"_s, u"NULL"_s}, {u"08:51:00"_s, u"X"_s, u"NULL"_s}, {u"09:00:00"_s, u"X"_s, u"1"_s},
          {u"09:00:00"_s, u"Y"_s, u"1"_s},    {u"09:00:00"_s, u"X"_s, u"1"_s},    {u"09:10:00"_s, u"X"_s, u"1"_s},
          {u"09:40:00"_s, u"X"_s, u"1"_s},    {u"10:10:01"_s, u"X"_s, u"1"_s},    {u"10:20:00"_s, u"ab"_s, u"1"_s},
          {u"10:21:00"_s, u"AB"_s, u"1"_s},   {u"10:22:00"_s, u"ab "_s, u"1"_s},  {u"10:30:00"_s, u"X"_s, u"1"_s},
          {u"10:31:00"_s, u"X"_s, u"1.5"_s},  {u"11:50:00"_s, u"X"_s, u"1"_s},    {u"12:00:00"_s, u"X"_s, u"1"_s},
          {u"12:10:00"_s, u"X"_s, u"1"_s}});
    // Inserted by hand because its date is a day behind its time, which seed can't express.
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI) VALUES ('M1', '2024-03-05', "
               "'2024-03-06 01:00:00', 'X', 1)"_s);
    seedMixed(admin, 6000);

    struct Case {
        QString machine;
        QString from, to;
        std::optional<qint64> gap;
    };
    // One window has its end before its start and must give no runs instead of an error. Others
    // begin or end in the middle of a run or at odd seconds such as 13:17:23, where a calculation
    // that works in fixed blocks of time would have to handle partial ones.
    const QList<Case> cases{
        {u"M1"_s, u"2024-03-05 08:00:00"_s, u"2024-03-05 12:00:00"_s, std::nullopt},
        {u"M1"_s, u"2024-03-05 08:00:00"_s, u"2024-03-05 12:00:00"_s, 1800},
        {u"M1"_s, u"2024-03-05 08:00:00"_s, u"2024-03-05 12:00:00"_s, 0},
        {u"M1"_s, u"2024-03-04 00:00:00"_s, u"2024-03-07 00:00:00"_s, 600},
        {u"M1"_s, u"2024-03-05 08:30:20"_s, u"2024-03-05 09:00:00"_s, 1800},
        {u"M1"_s, u"2024-03-05 12:00:00"_s, u"2024-03-05 08:00:00"_s, std::nullopt}, // ends before it starts
        {u"M2"_s, u"2024-03-01 00:00:00"_s, u"2024-04-01 00:00:00"_s, std::nullopt},
        {u"M2"_s, u"2024-03-01 00:00:00"_s, u"2024-04-01 00:00:00"_s, 1800},
        {u"M2"_s, u"2024-03-02 13:17:23"_s, u"2024-03-09 07:01:09"_s, 1800},
        {u"M2"_s, u"2024-03-01 00:00:00"_s, u"2024-04-01 00:00:00"_s, 599},
        {u"M2"_s, u"2024-03-01 00:00:00"_s, u"2024-04-01 00:00:00"_s, 10},
        {u"M2"_s, u"2024-03-01 00:00:00"_s, u"2024-04-01 00:00:00"_s, 0},
        {u"M2"_s, u"2024-03-01 00:00:00"_s, u"2024-03-03 00:00:00"_s, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.machine + u" "_s + c.from + u" – "_s + c.to + u" gap "_s + (c.gap ? QString::number(*c.gap) : u"none"_s))
                .toStdString());
        const QDateTime from = at(c.from), to = at(c.to);
        const QList<PartRun> runs = run(repo->runs(c.machine, from, to, c.gap));
        const QStringList expected = windowRuns(*db, c.machine, from, to, c.gap);
        // Both sides are sorted, as the order of runs starting in the same second is not fixed in
        // the reference. That would hide a wrong order from the repository, so its own result is
        // checked separately for rising start times.
        EXPECT_EQ(sorted(runTexts(runs)), sorted(expected));
        EXPECT_TRUE(std::is_sorted(runs.begin(), runs.end(),
                                   [](const PartRun& a, const PartRun& b) { return a.start < b.start; }));
        // The fixture really has the turns: many runs to compare, not a few.
        if (c.machine == u"M1"_s && c.gap == 1800 && from.time().hour() == 8 && from.time().minute() == 0) {
            EXPECT_GT(runs.size(), 15);
        }
        if (c.machine == u"M2"_s && c.gap != -5) {
            // The case with gap -5 is left out of this minimum, as its window covers two days and
            // not a month or a week.
            EXPECT_GT(expected.size(), 100);
        }
    }

    // Records of one second stay in record order: X, then Y, then X.
    const QList<PartRun> second =
        run(repo->runs(u"M1"_s, at(u"2024-03-05 09:00:00"_s), at(u"2024-03-05 09:00:00"_s), 1800));
    // Start and end of the window are the same second and the records are still found, so both
    // bounds are inclusive.
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second[0].partId + second[1].partId + second[2].partId, u"XYX"_s);
}

TEST_F(AssignRepositoryTest, BlocksAreWholeStretchesOfOnePart)
{
    seed(admin,
         {{u"07:00:00"_s, u"Z"_s, u"1"_s},
          {u"07:30:00"_s, u"X"_s, u"1"_s},
          {u"08:00:00"_s, u"X"_s, u"1"_s},
          {u"08:30:00"_s, u"NULL"_s, u"1"_s},
          {u"09:00:00"_s, u"Y"_s, u"1"_s},
          {u"10:00:00"_s, u"X"_s, u"1"_s},
          {u"10:30:00"_s, u"X"_s, u"2"_s},
          {u"11:00:00"_s, u"X"_s, u"1"_s},
          {u"12:00:00"_s, u"Z"_s, u"1"_s}});
    // The first two times choose which blocks are wanted, the last two how far they may be
    // followed. The X block that touches 08:00 is returned from its real start at 07:30, and the
    // last one runs on to 11:00, past the asked end of 10:30.
    const QList<PartBlock> blocks =
        run(repo->blocksIn(u"M1"_s, at(u"2024-03-05 08:00:00"_s), at(u"2024-03-05 10:30:00"_s),
                           at(u"2024-03-05 00:00:00"_s), at(u"2024-03-05 13:00:00"_s)));
    ASSERT_EQ(blocks.size(), 3); // the block without a part is left out
    EXPECT_EQ(blocks[0].start(), at(u"2024-03-05 07:30:00"_s));
    EXPECT_EQ(blocks[0].end(), at(u"2024-03-05 08:00:00"_s));
    EXPECT_EQ(blocks[0].count(), 2);
    EXPECT_EQ(blocks[1].runs.first().partId, u"Y"_s);
    EXPECT_EQ(blocks[2].start(), at(u"2024-03-05 10:00:00"_s));
    EXPECT_EQ(blocks[2].end(), at(u"2024-03-05 11:00:00"_s));
    // A change of coefficient does not end a block: the records with 1, 2 and 1 again are three
    // runs of one stretch of X.
    EXPECT_EQ(blocks[2].runs.size(), 3);
    // Z follows at 12:00, so X is no longer running at the end of the data.
    EXPECT_FALSE(blocks[2].open);

    // A block reaching back before the earliest changeable date is refused, and nothing is written.
    const QStringList before = dump(admin, u"mylog"_s);
    try {
        // The limit is 07:45, but the first X block begins at 07:30. The later X block would be
        // allowed, yet the call is refused as a whole, so a user never gets half of a change.
        run(repo->setBlockCoeff(u"M1"_s, u"X"_s, at(u"2024-03-05 08:00:00"_s), at(u"2024-03-05 10:30:00"_s),
                                at(u"2024-03-05 07:45:00"_s), 3.0, u"ali"_s));
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"X bloğu yetkinizin izin verdiği tarihten önce başlıyor."_s);
    }
    EXPECT_EQ(dump(admin, u"mylog"_s), before);
    EXPECT_EQ(journalCount(admin), 0);
}

TEST_F(AssignRepositoryTest, SetBlockCoeffOnTheOpenBlockAlsoSetsTheActiveCoefficient)
{
    seed(admin,
         {{u"07:00:00"_s, u"Z"_s, u"1"_s},
          {u"08:00:00"_s, u"X"_s, u"1"_s},
          {u"08:10:00"_s, u"X"_s, u"NULL"_s},
          {u"08:20:00"_s, u"X"_s, u"1.5"_s},
          {u"09:10:00"_s, u"X"_s, u"1"_s}});
    freezeServerClock(at(u"2024-03-05 09:30:00"_s));
    // The window ends at 08:30, but the block goes on to the record at 09:10, and that one is
    // re-coded too. As no other part follows, the block is open, so the coefficient must also be
    // set on the machine, or new records would go back to the old one.
    const QList<QDateTime> hours =
        run(repo->setBlockCoeff(u"M1"_s, u"X"_s, at(u"2024-03-05 08:00:00"_s), at(u"2024-03-05 08:30:00"_s),
                                at(u"2024-03-05 00:00:00"_s), 1.5, u"ali"_s));
    // Records without a coefficient are re-coded too.
    EXPECT_EQ(dump(admin, u"mylog"_s),
              (QStringList{u"07:00:00 [Z] 1"_s, u"08:00:00 [X] 1.5"_s, u"08:10:00 [X] 1.5"_s, u"08:20:00 [X] 1.5"_s,
                           u"09:10:00 [X] 1.5"_s}));
    EXPECT_EQ(dump(admin, u"mylogdaily"_s), dump(admin, u"mylog"_s));
    EXPECT_EQ(hours, (QList<QDateTime>{wallAt(u"2024-03-05 08:00:00"_s), wallAt(u"2024-03-05 09:00:00"_s)}));
    EXPECT_EQ(
        admin.scalar(
            u"SELECT TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM LASTKATSAYI)) FROM machines WHERE MACHINEID='M1'"_s),
        u"1.5"_s);
    // One stamp for all rows makes them a single operation in the history.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(DISTINCT ZAMANDAMGASI) FROM partassignlog"_s), u"1"_s);
    // The runs written are 08:00 (1), 08:10 (NULL) and 09:10 (1). The record at 08:20 already has
    // 1.5 and needs no row.
    EXPECT_EQ(journalCount(admin), 4); // the active coefficient and three runs
}

TEST_F(AssignRepositoryTest, SetActiveCoeff)
{
    freezeServerClock(at(u"2024-03-05 12:00:00"_s));
    struct Case {
        const char* name;
        double machineCoeff;
        QList<Rec> recs;
        double k;
        QStringList after;
        int journal;
        int hours;
    };
    // The journal counts follow from what really differs. In the second case the machine already
    // has 2, so just the two X runs are journalled, at 10:00 and 11:00, giving two hours. In the
    // third the machine changes from 1 to 1.1 as well, which gives one active-part row and one
    // run, but a single hour.
    const Case cases[] = {
        {"already in force: nothing written",
         2.0,
         {{u"10:00:00"_s, u"X"_s, u"2"_s}, {u"11:00:00"_s, u"X"_s, u"2"_s}},
         2.0,
         {u"10:00:00 [X] 2"_s, u"11:00:00 [X] 2"_s},
         0,
         0},
        {"records without a coefficient are re-coded",
         2.0,
         {{u"09:00:00"_s, u"Y"_s, u"1"_s}, {u"10:00:00"_s, u"X"_s, u"NULL"_s}, {u"11:00:00"_s, u"X"_s, u"1"_s}},
         2.0,
         {u"09:00:00 [Y] 1"_s, u"10:00:00 [X] 2"_s, u"11:00:00 [X] 2"_s},
         2,
         2},
        {"new active coefficient", 1.0, {{u"10:00:00"_s, u"X"_s, u"1"_s}}, 1.1, {u"10:00:00 [X] 1.1"_s}, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal is emptied as well here, since each case counts its rows from zero.
        admin.exec(u"DELETE FROM mylog"_s);
        admin.exec(u"DELETE FROM mylogdaily"_s);
        admin.exec(u"DELETE FROM partassignlog"_s);
        admin.exec(u"UPDATE machines SET LASTPART='X', LASTKATSAYI=%1 WHERE MACHINEID='M1'"_s.arg(c.machineCoeff));
        seed(admin, c.recs);
        const QList<QDateTime> hours = run(repo->setActiveCoeff(u"M1"_s, u"X"_s, at(u"2024-03-05 08:00:00"_s), c.k, u"ali"_s));
        EXPECT_EQ(dump(admin, u"mylog"_s), c.after);
        EXPECT_EQ(journalCount(admin), c.journal);
        EXPECT_EQ(hours.size(), c.hours);
    }
}

TEST_F(AssignRepositoryTest, CoefficientSetOnRecordsWithoutOneIsNotOfferedForUndo)
{
    seed(admin, {{u"10:00:00"_s, u"X"_s, u"NULL"_s}, {u"11:00:00"_s, u"X"_s, u"NULL"_s}});
    // The machine already has the coefficient, so the operation consists of range rows alone and
    // the refusal comes from the records, not from the machine.
    admin.exec(u"UPDATE machines SET LASTPART='X', LASTKATSAYI=2 WHERE MACHINEID='M1'"_s);
    freezeServerClock(at(u"2024-03-05 12:00:00"_s));
    run(repo->setActiveCoeff(u"M1"_s, u"X"_s, at(u"2024-03-05 08:00:00"_s), 2.0, u"ali"_s));
    const QStringList changed{u"10:00:00 [X] 2"_s, u"11:00:00 [X] 2"_s};
    ASSERT_EQ(dump(admin, u"mylog"_s), changed);

    const AssignHistory h = run(repo->history(at(u"2024-03-05 00:00:00"_s), at(u"2024-03-06 00:00:00"_s)));
    // The two records without a coefficient are separate runs, but their rows share one stamp and
    // so form one operation.
    ASSERT_EQ(h.size(), 1u);
    EXPECT_FALSE(h[0]->canUndo());
    const QString reason = u"Bu işlem geri alınamaz: kayıtların önceki katsayısı boştu veya kayıtlı değil."_s;
    EXPECT_EQ(h[0]->undoRefusal(), reason);
    // Asked anyway, it writes nothing rather than a reversal that changes nothing.
    const int journal = journalCount(admin);
    try {
        // Calls undo without asking canUndo first, to show that the repository itself keeps the
        // rule and does not depend on its caller.
        run(repo->undo(*h[0], run(repo->newStamp(u"ali"_s)), u"ali"_s));
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), reason);
    }
    EXPECT_EQ(journalCount(admin), journal);
    EXPECT_EQ(dump(admin, u"mylog"_s), changed);
}

TEST_F(AssignRepositoryTest, CoefficientSetOnAMachineWithoutOneIsNotOfferedForUndo)
{
    // There are no records in this test, so the operation holds just the active-part row, and the
    // refusal has to speak of the machine instead of the records.
    admin.exec(u"UPDATE machines SET LASTPART='X', LASTKATSAYI=NULL WHERE MACHINEID='M1'"_s);
    freezeServerClock(at(u"2024-03-05 12:00:00"_s));
    run(repo->setActiveCoeff(u"M1"_s, u"X"_s, at(u"2024-03-05 08:00:00"_s), 2.0, u"ali"_s));
    // CONCAT gives NULL as soon as one argument is NULL, unlike CONCAT_WS, so a lost coefficient
    // could not pass unnoticed here.
    const QString active = u"SELECT CONCAT(LASTPART, ' ', LASTKATSAYI) FROM machines WHERE MACHINEID='M1'"_s;
    ASSERT_EQ(admin.scalar(active), u"X 2.0000"_s);

    const AssignHistory h = run(repo->history(at(u"2024-03-05 00:00:00"_s), at(u"2024-03-06 00:00:00"_s)));
    ASSERT_EQ(h.size(), 1u);
    EXPECT_FALSE(h[0]->canUndo());
    const QString reason = u"Bu işlem geri alınamaz: makinanın önceki katsayısı boştu veya kayıtlı değil."_s;
    EXPECT_EQ(h[0]->undoRefusal(), reason);
    // Asked anyway, it writes nothing: the machine keeps ×2 instead of counting every piece ×0.
    const int journal = journalCount(admin);
    try {
        run(repo->undo(*h[0], run(repo->newStamp(u"ali"_s)), u"ali"_s));
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), reason);
    }
    EXPECT_EQ(journalCount(admin), journal);
    EXPECT_EQ(admin.scalar(active), u"X 2.0000"_s);
}

TEST_F(AssignRepositoryTest, RecordsThatChangedMeanwhileAreReportedNotShownAsDone)
{
    seed(admin, {{u"10:00:00"_s, u"X"_s, u"1"_s}});
    admin.exec(u"UPDATE machines SET LASTPART='X', LASTKATSAYI=2 WHERE MACHINEID='M1'"_s);
    // Another writer changes the records between the read of the runs and their re-coding.
    admin.exec(u"CREATE TRIGGER test_other_writer AFTER INSERT ON partassignlog FOR EACH ROW "
               "UPDATE mylog SET KATSAYI = 9 WHERE MACHINEID = NEW.MACHINEID"_s);
    freezeServerClock(at(u"2024-03-05 12:00:00"_s));
    try {
        run(repo->setActiveCoeff(u"M1"_s, u"X"_s, at(u"2024-03-05 08:00:00"_s), 2.0, u"ali"_s));
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(u"bu arada değişmiş"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(journalCount(admin), 0);
    // The record shows 1 and not 9, because the trigger ran inside the same transaction and was
    // rolled back together with the journal row.
    EXPECT_EQ(dump(admin, u"mylog"_s), QStringList{u"10:00:00 [X] 1"_s});
}

TEST_F(AssignRepositoryTest, RefreshLiveRowUpserts)
{
    // The procedure returns both machines, and just the row of M1 may reach the live table. The
    // apostrophe in the part shows that values are bound and not pasted in.
    admin.exec(u"INSERT INTO test_live VALUES ('M0', 'Q', 1), ('M1', 'O''Brien', 1.5)"_s);
    run(repo->refreshLiveRow(u"M1"_s));
    EXPECT_EQ(calls(admin, u"VCLEKRAN_PREPARE_VARDIYA"_s), QStringList{u"10.0.0.5 0"_s});
    EXPECT_EQ(
        admin.scalar(
            u"SELECT CONCAT_WS(' ', MACHINEID, PARTID, TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM KATSAYI))) FROM vclekran_vardiya"_s),
        u"M1 O'Brien 1.5"_s);
    // The coefficient goes from 1.5 to NULL to check that an empty value overwrites the old one
    // instead of being skipped.
    admin.exec(u"UPDATE test_live SET PARTID = 'Z', KATSAYI = NULL WHERE MACHINEID = 'M1'"_s);
    run(repo->refreshLiveRow(u"M1"_s));
    // Still one row after the second refresh, so the existing one was updated.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM vclekran_vardiya"_s), u"1"_s);
    EXPECT_EQ(
        admin.scalar(u"SELECT CONCAT_WS(' ', MACHINEID, PARTID, IFNULL(KATSAYI, 'NULL')) FROM vclekran_vardiya"_s),
        u"M1 Z NULL"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM machines"_s), u"2"_s);

    // No collecting server: no call at all.
    admin.exec(u"DELETE FROM test_calls"_s);
    // M2 has an empty server field and M9 no row in machines at all; both end quietly before the
    // procedure is called.
    run(repo->refreshLiveRow(u"M2"_s));
    run(repo->refreshLiveRow(u"M9"_s));
    EXPECT_TRUE(calls(admin, u"VCLEKRAN_PREPARE_VARDIYA"_s).isEmpty());
}

TEST_F(AssignRepositoryTest, RecentPartsAndShifts)
{
    admin.exec(u"INSERT INTO partassignlog (USERNAME, PARTID) VALUES ('ali','A'),('ali','B'),('ali','A'),('veli','C'),"
               "('ali',NULL)"_s);
    // Newest first and without repeats: the rows of ali read backwards are NULL, A, B, A. NULL
    // appears as an empty text, the second A is dropped, and C belongs to another user.
    EXPECT_EQ(run(repo->recentParts(u"ali"_s)), (QStringList{u""_s, u"A"_s, u"B"_s}));
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) VALUES "
               "('Gece', '22:00', '06:00', '2024-01-01', NULL), ('Eski', '08:00', '16:00', '2023-01-01', "
               "'2023-12-31'), (NULL, '7', NULL, '2024-03-05', '2024-03-05')"_s);
    // Gece has no end date and is still valid, Eski ended the year before, and the third is valid
    // on this one day, so both date bounds are inclusive.
    const QList<Shift> shifts = run(repo->shifts(QDate(2024, 3, 5)));
    ASSERT_EQ(shifts.size(), 2);
    EXPECT_EQ(shifts[0].name, u"Gece"_s);
    EXPECT_EQ(shifts[0].startMinute, 1320);
    EXPECT_EQ(shifts[0].endMinute, 360);
    EXPECT_EQ(shifts[1].name, u""_s);
    // A bare "7" is read as a full hour, 7 * 60 = 420. A missing end time becomes 0 and a missing
    // name an empty text, so incomplete rows are still returned.
    EXPECT_EQ(shifts[1].startMinute, 420);
    EXPECT_EQ(shifts[1].endMinute, 0);
}

} // namespace
