// DB: personnel assignments on the test server.
#include "personel_fixture.h"
#include "cut_session.h"
#include "data/personel_rows.h"
#include "data/row_read.h"
#include "data/row_time.h"
#include "spin_until.h"

#include <QScopeGuard>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {
using PersonelRepositoryTest = PersonelFixture;

// Ranges to save, the interval left out of the check (the one being edited) and the interval they overlap.
struct ConflictCase {
    // SCOPED_TRACE prints this, so a failed expectation inside the loop tells which case it
    // belongs to.
    const char* name;
    // The order matters when several ranges conflict: the case "earlier range decides" expects the
    // row hit by the first range given.
    QList<OpenRange> ranges;
    // Empty when a new interval is checked. With an id, the stored row with that id cannot
    // conflict, as an edit would otherwise collide with itself.
    std::optional<qint64> exceptId;
    // The id of the row that must be reported, or empty when the ranges have to fit.
    std::optional<qint64> conflictWith;
};
} // namespace

// findConflict is called directly on a list in memory, so the rule is tested apart from the SQL
// that supplies its rows. An interval includes its start but not its end: 16:00 to 20:00 fits
// exactly between the two rows, while 15:59 to 17:00 hits the first one by a minute.
TEST(AssignmentConflicts, HalfOpenIntervals)
{
    // Existing rows of one person on one machine: 08:00-16:00 and an open row from 20:00.
    const QList<PersonelAssignment> rows{row(1, at(10, 8), at(10, 16)), row(2, at(10, 20), std::nullopt)};
    // Two cases fix which row is reported when there is a choice. An open range from 09:00
    // overlaps both rows and expects row 1, the first in the list. The ranges 21:00-22:00 and
    // 12:00-13:00 hit rows 2 and 1 and expect 2, so the first range is checked against the rows
    // before the second is looked at.
    const std::vector<ConflictCase> cases{
        {"touching the end", {{at(10, 16), at(10, 20)}}, {}, {}},
        {"touching the start", {{at(10, 7), at(10, 8)}}, {}, {}},
        {"one minute into it", {{at(10, 15, 59), at(10, 17)}}, {}, 1},
        {"inside", {{at(10, 9), at(10, 10)}}, {}, 1},
        {"around", {{at(10, 7), at(10, 17)}}, {}, 1},
        {"ends after the open row starts", {{at(10, 19), at(10, 20, 1)}}, {}, 2},
        {"far after the open row started", {{at(11, 9), at(11, 10)}}, {}, 2},
        {"open range after the closed row", {{at(10, 16), std::nullopt}}, {}, 2},
        {"open range inside the closed row", {{at(10, 9), std::nullopt}}, {}, 1},
        {"only its own interval", {{at(10, 9), at(10, 10)}}, 1, {}},
        {"second range hits", {{at(10, 6), at(10, 7)}, {at(10, 12), at(10, 13)}}, {}, 1},
        {"earlier range decides", {{at(10, 21), at(10, 22)}, {at(10, 12), at(10, 13)}}, {}, 2},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PersonelAssignment> hit = findConflict(rows, c.ranges, c.exceptId);
        // Comparing optionals covers three failures in one line: a missed conflict, an invented
        // one and the wrong row.
        EXPECT_EQ(hit ? std::optional<qint64>(hit->id) : std::nullopt, c.conflictWith);
    }
}

// The overlap check reads only the intervals that end after the earliest range starts; it finds the same interval
// as the rule applied to every interval of the person on the machine, at the edges too: an end on a range's start,
// an end within the second a range starts, ties of start, an open interval, a range before everything.
TEST_F(PersonelRepositoryTest, TheOverlapCheckFindsWhatTheWholeHistoryWouldGive)
{
    // Ends nine days before the other rows begin, so a read that starts at a range on the 10th can
    // leave it out, while a range on the 1st must still find it.
    const qint64 old = insertRow(7, u"M1"_s, at(1, 8), at(1, 16));
    // The end lies one second past 16:00, which lets a range starting between 16:00:00 and
    // 16:00:01 overlap it by a fraction of a second.
    const qint64 endsOnTheSecond = insertRow(7, u"M1"_s, at(10, 8), QDateTime(QDate(2026, 12, 10), QTime(16, 0, 1)));
    const qint64 sameStart = insertRow(7, u"M1"_s, at(10, 8), at(10, 12));
    const qint64 open = insertRow(7, u"M1"_s, at(10, 20), std::nullopt);
    // This row and the next lie within the hours of the tied rows, but on another machine and for
    // another person. Neither id is expected by a case, so a check that forgot one of the two
    // filters could show up here.
    insertRow(7, u"M2"_s, at(10, 9), at(10, 10));
    insertRow(8, u"M1"_s, at(10, 9), at(10, 10));
    // The tie cases mean nothing unless both rows really have the same stored start, so this is
    // confirmed before they run.
    ASSERT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE PERSONELID = 7 AND MACHINEID = 'M1' AND "
                           "STARTTIME = '2026-12-10 08:00:00'"_s),
              u"2"_s);

    // A bound rounded up to 16:00:01 would drop the row ending at that second, although the range
    // still shares half a second with it.
    const QDateTime halfPast16 = QDateTime(QDate(2026, 12, 10), QTime(16, 0, 0, 500));
    // The last case needs the earliest start over the whole list, not that of the first range:
    // 17:00-18:00 on the 10th is free, and only the second range, 15:00-17:00 on the 1st, reaches
    // the old row ending at 16:00. A read bounded by the first range would miss it.
    const std::vector<ConflictCase> cases{
        {"inside the old interval", {{at(1, 9), at(1, 10)}}, {}, old},
        {"touching the old interval's end", {{at(1, 16), at(1, 17)}}, {}, {}},
        {"before everything", {{at(1, 6), at(1, 7)}}, {}, {}},
        {"ties of start, the first by start", {{at(10, 9), at(10, 10)}}, {}, endsOnTheSecond},
        {"ties of start, one left out", {{at(10, 9), at(10, 10)}}, endsOnTheSecond, sameStart},
        {"half a second before an end", {{halfPast16, at(10, 17)}}, {}, endsOnTheSecond},
        {"on the end's second", {{at(10, 16, 0).addSecs(1), at(10, 17)}}, {}, {}},
        {"the open interval", {{at(11, 9), at(11, 10)}}, {}, open},
        {"an open range", {{at(10, 17), std::nullopt}}, {}, open},
        {"a late range and an early one", {{at(10, 17), at(10, 18)}, {at(1, 15), at(1, 17)}}, {}, old},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A transaction per case keeps the shared locks of one case from lasting into the next.
        // Both reads below run in it.
        DbTransaction tx = run(db->transaction());
        // The yardstick: the person's rows on the machine are read without a lower bound on their
        // end.
        const Rows all =
            run(tx.query(u"SELECT ID, PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY, PLANID "
                         "FROM personelmachines WHERE PERSONELID = 7 AND MACHINEID = 'M1' ORDER BY "
                         "STARTTIME LOCK IN SHARE MODE"_s));
        const std::optional<PersonelAssignment> whole =
            findConflict(recordsOf<PersonelAssignment>(all), c.ranges, c.exceptId);
        // Checks the expected value in the table against the full history first, so that a failure
        // at the second comparison points to the bounded read and not to a wrong case.
        EXPECT_EQ(whole ? std::optional<qint64>(whole->id) : std::nullopt, c.conflictWith);
        std::optional<qint64> found;
        try {
            // The check gives no result when the ranges fit and throws when they do not, so found
            // stays empty unless a conflict carries an existing row out.
            run(requireNoOverlap(tx, 7, u"M1"_s, c.ranges, c.exceptId));
        } catch (const AssignmentConflict& e) {
            found = e.existing().id;
        }
        EXPECT_EQ(found, c.conflictWith);
        // Nothing was written; the rollback is there to give back the locks taken by the reads.
        run(tx.rollback());
    }
}

// Follows assign from the rows it writes to the conflict it throws. Two ranges in one call become
// two rows, and a call is accepted or refused as a whole.
TEST_F(PersonelRepositoryTest, AssignWritesClosedHandRowsAndRefusesOverlaps)
{
    PersonelRepository repo(*db);
    // The ranges already have an end, so the person assigning is stored as the one who closed the
    // rows too. PLANID stays NULL, which the query below shows as "yok".
    run(repo.assign(u"M1"_s, 7, {{at(10, 8), at(10, 16)}, {at(11, 8), at(11, 16)}}, u"ahmet"_s));
    EXPECT_EQ(admin.rows(u"SELECT STARTTIME, ENDTIME, USERNAME, ENDED_BY, IFNULL(PLANID, 'yok') FROM "
                         "personelmachines ORDER BY STARTTIME"_s),
              (std::vector<std::vector<QString>>{
                  {u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"ahmet"_s, u"ahmet"_s, u"yok"_s},
                  {u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"ahmet"_s, u"ahmet"_s, u"yok"_s}}));

    // Another machine or another person at the same time is fine; the same person and machine is not,
    // and nothing of the refused call is written (its first range alone would have fit).
    run(repo.assign(u"M2"_s, 7, {{at(10, 8), at(10, 16)}}, u"ahmet"_s));
    run(repo.assign(u"M1"_s, 8, {{at(10, 8), at(10, 16)}}, u"ahmet"_s));
    try {
        // The second range, 15:00-17:00 on the 11th, overlaps the stored 08:00-16:00 of that day.
        // The free range on the 12th comes first, so a version that wrote range by range would
        // leave it behind.
        run(repo.assign(u"M1"_s, 7, {{at(12, 8), at(12, 16)}, {at(11, 15), at(11, 17)}}, u"ahmet"_s));
        // Without this, a call that throws nothing would run past the catch block and skip the
        // checks in it.
        FAIL() << "no conflict";
    } catch (const AssignmentConflict& e) {
        // The exception describes the stored interval in the way, not the one requested, and
        // brings the names of person and machine along with it.
        EXPECT_EQ(e.existing().start, at(11, 8));
        EXPECT_EQ(e.existing().name, u"Ayşe Yılmaz"_s);
        EXPECT_EQ(e.existing().machineText, u"Pres 1"_s);
    }
    // Two rows from the first call and one from each of the two that followed. A fifth would be
    // the free range of the refused call.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines"_s), u"4"_s);
}

// An edit is checked against the person's other intervals on the machine but not against the row
// being edited, both when it fits and when it does not.
TEST_F(PersonelRepositoryTest, UpdateMayOverlapOnlyItsOwnInterval)
{
    const qint64 first = insertRow(7, u"M1"_s, at(10, 8), at(10, 16));
    insertRow(7, u"M1"_s, at(10, 18), at(10, 22));
    PersonelRepository repo(*db);
    const QList<PersonelAssignment> rows = run(repo.machineHistory(u"M1"_s));
    ASSERT_EQ(rows.size(), 2);
    // The history lists the latest start first: the 18:00 row is at index 0 and the 08:00 row,
    // which is edited here, at index 1. The assertion on the id guards this order.
    const PersonelAssignment own = rows[1];
    ASSERT_EQ(own.id, first);

    // 07:00-17:00 covers the row's own stored 08:00-16:00 completely and ends before the other row
    // starts at 18:00, so it must be accepted.
    run(repo.update(own, at(10, 7), at(10, 17), u"mehmet"_s));
    // The row was inserted closed but without a closer, so the edit fills in ENDED_BY. USERNAME
    // still names the one who made the assignment.
    EXPECT_EQ(
        admin.rows(u"SELECT STARTTIME, ENDTIME, ENDED_BY, USERNAME FROM personelmachines WHERE ID = %1"_s.arg(first)),
        (std::vector<std::vector<QString>>{
            {u"2026-12-10 07:00:00"_s, u"2026-12-10 17:00:00"_s, u"mehmet"_s, u"ahmet"_s}}));
    // Reaches one hour into the 18:00 row. Leaving out the row's own id must not switch off the
    // check against its neighbours.
    EXPECT_THROW(run(repo.update(own, at(10, 7), at(10, 19), u"mehmet"_s)), AssignmentConflict);
}

// The times of an edit come from the caller, but the closer is decided by what the table holds
// when the edit is saved, not by the record the caller read earlier.
TEST_F(PersonelRepositoryTest, AnEditKeepsWhoClosedTheRowAsStored)
{
    const qint64 open = insertRow(7, u"M1"_s, at(10, 8), std::nullopt);
    const qint64 closed = insertRow(7, u"M2"_s, at(10, 8), at(10, 16));
    // insertRow leaves ENDED_BY empty, so a closer has to be set by hand for the second edit to
    // have something to keep.
    admin.exec(u"UPDATE personelmachines SET ENDED_BY = 'ayse' WHERE ID = %1"_s.arg(closed));
    PersonelRepository repo(*db);
    const QList<PersonelAssignment> m1 = run(repo.machineHistory(u"M1"_s));
    const QList<PersonelAssignment> m2 = run(repo.machineHistory(u"M2"_s));
    ASSERT_EQ(m1.size(), 1);
    ASSERT_EQ(m2.size(), 1);
    // Listed open here, closed by another client before this one's edit is saved.
    admin.exec(
        u"UPDATE personelmachines SET ENDTIME = '2026-12-10 15:00:00', ENDED_BY = 'veli' WHERE ID = %1"_s.arg(open));
    // m1[0] still says the interval is open, so a decision based on it would put mehmet in place
    // of veli. The end becomes 14:00 as requested, and veli stays.
    run(repo.update(m1[0], at(10, 8), at(10, 14), u"mehmet"_s));
    run(repo.update(m2[0], at(10, 9), at(10, 16), u"mehmet"_s));
    EXPECT_EQ(admin.rows(u"SELECT ID, ENDTIME, ENDED_BY FROM personelmachines ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{{QString::number(open), u"2026-12-10 14:00:00"_s, u"veli"_s},
                                                 {QString::number(closed), u"2026-12-10 16:00:00"_s, u"ayse"_s}}));
}

// Checks the exact statements as well as the resulting tables, because the tables alone cannot
// show that copy and delete share a transaction or in which order they ran.
TEST_F(PersonelRepositoryTest, DeletionsAreLoggedBeforeTheyHappen)
{
    const qint64 a = insertRow(7, u"M1"_s, at(10, 8), at(10, 16));
    const qint64 b = insertRow(7, u"M1"_s, at(11, 8), at(11, 16));
    const qint64 c = insertRow(8, u"M1"_s, at(11, 8), at(11, 16));
    // An open row is among the deleted ones to show that a NULL end reaches the log as NULL.
    const qint64 d = insertRow(8, u"M2"_s, at(11, 8), std::nullopt);
    PersonelRepository repo(*db);

    statements.clear();
    // An empty list must end before any SQL is sent: there is nothing to delete, and IN () is not
    // valid in MySQL.
    run(repo.deleteMany({}, u"mehmet"_s));
    EXPECT_TRUE(statements.isEmpty());

    // The copy and the delete in one transaction.
    run(repo.deleteOne(a, u"mehmet"_s));
    // Asserted rather than expected, since the lines below index into the list.
    ASSERT_EQ(statements.size(), 4);
    EXPECT_EQ(statements[0], u"START TRANSACTION"_s);
    // The copy has to come first. After the delete the INSERT would find no row to copy, and the
    // log would stay empty without an error.
    EXPECT_TRUE(statements[1].startsWith(u"INSERT INTO personelmachines_log"_s));
    EXPECT_TRUE(statements[1].endsWith(u"WHERE ID =:ID"_s));
    EXPECT_EQ(statements[2], u"DELETE FROM personelmachines WHERE ID =:ID"_s);
    EXPECT_EQ(statements[3], u"COMMIT"_s);

    statements.clear();
    run(repo.deleteMany({b, c, d}, u"zeynep"_s));
    ASSERT_EQ(statements.size(), 4);
    // Three ids give three placeholders, and both statements carry the same list, so the rows
    // logged are the rows removed.
    EXPECT_TRUE(statements[1].endsWith(u"WHERE ID IN (:I0, :I1, :I2)"_s));
    EXPECT_EQ(statements[2], u"DELETE FROM personelmachines WHERE ID IN (:I0, :I1, :I2)"_s);
    EXPECT_EQ(statements[3], u"COMMIT"_s);

    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines"_s), u"0"_s);
    // DELETED_BY tells the two calls apart: row a was removed by mehmet, the other three by
    // zeynep.
    EXPECT_EQ(admin.rows(u"SELECT ID, PERSONELID, MACHINEID, STARTTIME, IFNULL(ENDTIME, '-'), USERNAME, DELETED_BY "
                         "FROM personelmachines_log ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{
                  {QString::number(a), u"7"_s, u"M1"_s, u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"ahmet"_s,
                   u"mehmet"_s},
                  {QString::number(b), u"7"_s, u"M1"_s, u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"ahmet"_s,
                   u"zeynep"_s},
                  {QString::number(c), u"8"_s, u"M1"_s, u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"ahmet"_s,
                   u"zeynep"_s},
                  {QString::number(d), u"8"_s, u"M2"_s, u"2026-12-11 08:00:00"_s, u"-"_s, u"ahmet"_s, u"zeynep"_s}}));
}

// Takes a person through insert, a refused duplicate and an update, and pins down how an optional
// registry number is stored.
TEST_F(PersonelRepositoryTest, PersonsAndDuplicateRegistryNumbers)
{
    PersonelRepository repo(*db);
    Personel p;
    p.name = u"Zeynep Kaya"_s;
    p.sicilNo = u"200"_s;
    p.gorev = u"Operatör"_s;
    run(repo.save(p, u"ahmet"_s));
    QList<Personel> all = run(repo.list());
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[2].name, u"Zeynep Kaya"_s);
    EXPECT_TRUE(all[2].active);
    EXPECT_EQ(all[2].machineType, std::nullopt);
    EXPECT_EQ(all[0].sicilNo, std::nullopt); // Ali Demir

    Personel copy = p;
    copy.name = u"Başka"_s;
    copy.sicilNo = u"100"_s; // Ayşe's number
    try {
        // The number 100 is already taken, so the refusal comes from the server as a
        // DbServerError, which isDuplicate then has to recognise.
        run(repo.save(copy, u"ahmet"_s));
        FAIL() << "duplicate accepted";
    } catch (const DbServerError& e) {
        EXPECT_TRUE(PersonelRepository::isDuplicate(e));
    }
    // The number is read from the server's code, never from digits in a text.
    EXPECT_FALSE(PersonelRepository::isDuplicate(AppError(u"Sicil 1062 bulunamadı"_s)));
    // Code 1064 is MySQL's syntax error. The digits 1062, its duplicate key code, appear only in
    // the message and must not count.
    EXPECT_FALSE(PersonelRepository::isDuplicate(DbServerError(1064, u"42000"_s, u"near '1062'"_s)));

    // This record was read back from the list and carries its id, so saving it changes the
    // existing person.
    Personel edit = all[2];
    // An empty number must be written as NULL, which the query shows as "-". Ali Demir has none
    // either, and a unique key in MySQL accepts several NULLs.
    edit.sicilNo = std::nullopt;
    edit.note = u"gece"_s;
    run(repo.save(edit, u"mehmet"_s));
    EXPECT_EQ(admin.rows(u"SELECT IFNULL(SICILNO, '-'), ACIKLAMA, UPDATED_BY FROM personel WHERE PERSONELID = %1"_s.arg(
                  *edit.id)),
              (std::vector<std::vector<QString>>{{u"-"_s, u"gece"_s, u"mehmet"_s}}));
}

TEST_F(PersonelRepositoryTest, DeactivationEndsOpenRowsAndPlansAndFills)
{
    insertRow(7, u"M1"_s, at(14, 8), std::nullopt);
    insertRow(7, u"M2"_s, at(13, 8), at(13, 16));
    insertRow(8, u"M1"_s, at(14, 8), std::nullopt);
    const qint64 later = insertRow(7, u"M3"_s, at(15, 8), std::nullopt); // not started yet: it goes, logged
    // Plans 1 and 5 have not started yet: they end now all the same, or they would stay open.
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, ENDTIME, "
               "FILLED_UNTIL, USERNAME) VALUES "
               "(1, 7, 'M1', 'Yok', '2026-12-20 00:00:00', NULL, NULL, 'ahmet'), "
               "(2, 7, 'M2', 'Yok', '2026-12-01 00:00:00', '2026-12-30 00:00:00', '2026-12-13', 'ahmet'), "
               "(3, 7, 'M2', 'Yok', '2026-11-01 00:00:00', '2026-11-30 00:00:00', '2026-11-29', 'ahmet'), "
               "(4, 8, 'M2', 'Yok', '2026-12-01 00:00:00', NULL, '2026-12-13', 'ahmet'), "
               "(5, 7, 'M3', 'Yok', '2026-12-18 06:00:00', '2026-12-25 00:00:00', NULL, 'ahmet')"_s);
    // Now becomes 14 December 12:00. The rows from the 13th and 14th lie before it and the one on
    // the 15th after it, which decides whether a row is kept, cut or removed.
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    run(repo.setActive(7, false, u"mehmet"_s));

    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 7"_s), u"0"_s);
    // Looks at rows without a plan. The M2 row ended the day before and keeps its own end with no
    // closer; person 8 keeps the open row.
    EXPECT_EQ(admin.rows(u"SELECT PERSONELID, MACHINEID, IFNULL(ENDTIME, '-'), IFNULL(ENDED_BY, '-') FROM "
                         "personelmachines WHERE PLANID IS NULL ORDER BY PERSONELID, MACHINEID"_s),
              (std::vector<std::vector<QString>>{{u"7"_s, u"M1"_s, u"2026-12-14 12:00:00"_s, u"mehmet"_s},
                                                 {u"7"_s, u"M2"_s, u"2026-12-13 16:00:00"_s, u"-"_s},
                                                 {u"8"_s, u"M1"_s, u"-"_s, u"-"_s}}));
    EXPECT_EQ(admin.rows(u"SELECT ID, DELETED_BY FROM personelmachines_log"_s),
              (std::vector<std::vector<QString>>{{QString::number(later), u"mehmet"_s}}));
    // Plans 1 and 5 receive an end that lies before their own start, 14 December against the 20th
    // and the 18th. Plan 3 was already over and plan 4 belongs to another person, so neither
    // changes.
    EXPECT_EQ(
        admin.rows(u"SELECT PLANID, IFNULL(ENDTIME, '-'), IFNULL(ENDED_BY, '-') FROM personel_plan ORDER BY PLANID"_s),
        (std::vector<std::vector<QString>>{{u"1"_s, u"2026-12-14 12:00:00"_s, u"mehmet"_s},
                                           {u"2"_s, u"2026-12-14 12:00:00"_s, u"mehmet"_s},
                                           {u"3"_s, u"2026-11-30 00:00:00"_s, u"-"_s},
                                           {u"4"_s, u"-"_s, u"-"_s},
                                           {u"5"_s, u"2026-12-14 12:00:00"_s, u"mehmet"_s}}));
    EXPECT_EQ(fillCalls(), 1);
    // The fill has to run after the plans are ended; run earlier, it would still find them open.
    EXPECT_EQ(statements.last(), u"CALL PERSONEL_PLAN_FILL()"_s);

    // Making the person active again touches nothing else.
    statements.clear();
    run(repo.setActive(7, true, u"mehmet"_s));
    // A single statement, so neither rows nor plans can have been touched and no fill was called.
    EXPECT_EQ(statements.size(), 1);
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 7"_s), u"1"_s);
    EXPECT_EQ(fillCalls(), 1);
}

// Making a person inactive leaves them no time after the server's now, whatever wrote the interval's end (an edit
// made while they were active, another client): an interval that runs past now ends at now, one that has not started
// goes with its copy in the log. The past and other persons' intervals stay; the open plan the question counted ends.
TEST_F(PersonelRepositoryTest, AnInactivationLeavesThePersonNoTimeAfterNow)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (5, 7, 'M2', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
    struct Case {
        const char* name;
        qint64 person;
        QString machine;
        QDateTime start;
        std::optional<QDateTime> end;
        // Goes into the insert as SQL text: NULL for a row without a plan, otherwise the plan's
        // id.
        QString plan;
        QString after; // ENDTIME and ENDED_BY afterwards, or "gone"
    };
    const QString cutNow = u"2026-12-14 12:00:00 mehmet"_s;
    // The two cases at exactly 12:00 fix the borders. A row starting now has no time before now,
    // so cutting it would leave an empty interval and it is removed. A row ending now has no time
    // after now, so it keeps its end and gets no closer.
    const Case cases[] = {
        {"open-ended", 7, u"M1"_s, at(14, 8), std::nullopt, u"NULL"_s, cutNow},
        {"ending tomorrow", 7, u"M1"_s, at(13, 20), at(15, 6), u"NULL"_s, cutNow},
        {"its plan's, ending tonight", 7, u"M2"_s, at(14, 8), at(14, 16), u"5"_s, cutNow},
        {"starting tomorrow", 7, u"M1"_s, at(15, 8), at(15, 16), u"NULL"_s, u"gone"_s},
        {"starting tomorrow, open-ended", 7, u"M2"_s, at(15, 8), std::nullopt, u"NULL"_s, u"gone"_s},
        {"starting now", 7, u"M2"_s, at(14, 12), at(14, 16), u"NULL"_s, u"gone"_s},
        {"ending now", 7, u"M2"_s, at(14, 6), at(14, 12), u"NULL"_s, u"2026-12-14 12:00:00 -"_s},
        {"ended yesterday", 7, u"M1"_s, at(13, 8), at(13, 16), u"NULL"_s, u"2026-12-13 16:00:00 -"_s},
        {"another person's, ending tomorrow", 8, u"M1"_s, at(13, 20), at(15, 6), u"NULL"_s, u"2026-12-15 06:00:00 -"_s},
    };
    // Filled in the order of the cases, so index i means the same row in both lists.
    std::vector<qint64> ids;
    for (const Case& c : cases)
        ids.push_back(insertRow(c.person, c.machine, c.start, c.end, c.plan));
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    const QList<PersonelPlan> counted = run(repo.openPlans());
    ASSERT_EQ(counted.size(), 1);

    run(repo.setActive(7, false, u"mehmet"_s));
    QStringList gone;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto stored = admin.rows(
            u"SELECT CONCAT(IFNULL(ENDTIME, '-'), ' ', IFNULL(ENDED_BY, '-')) FROM personelmachines WHERE ID = %1"_s
                .arg(ids[i]));
        EXPECT_EQ(stored.empty() ? u"gone"_s : stored[0][0], cases[i].after);
        // Builds the expected log from the same table of cases. The ids were handed out in that
        // order, which is why the log can be compared when sorted by ID.
        if (cases[i].after == u"gone"_s)
            gone << QString::number(ids[i]) + u" mehmet"_s;
    }
    // States the rule itself, apart from the single cases: no row of the person is open or ends
    // after the server's now.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE PERSONELID = 7 AND (ENDTIME IS NULL OR "
                           "ENDTIME > NOW())"_s),
              u"0"_s);
    QStringList logged;
    for (const auto& r : admin.rows(u"SELECT CONCAT(ID, ' ', DELETED_BY) FROM personelmachines_log ORDER BY ID"_s))
        logged << r[0];
    EXPECT_EQ(logged, gone);
    EXPECT_TRUE(run(repo.openPlans()).isEmpty()) << "the plan the question counted has ended";
}

// Every plan the question counts is over once the person is inactive, one that has not started yet as well: still
// open, it would stay on the machine's card as planned and be counted again by the next inactivation.
TEST_F(PersonelRepositoryTest, AnInactivationEndsEveryPlanItCounted)
{
    struct Case {
        const char* name;
        qint64 person;
        QDateTime start;
        std::optional<QDateTime> end;
        QString after; // ENDTIME and ENDED_BY afterwards
    };
    const QString endedNow = u"2026-12-14 12:00:00 mehmet"_s;
    // The first five are the plans expected to count as open. One of them runs from the 19th to
    // the 19th: it has no length, yet its end is still to come, so it counts and has to be ended
    // like the others.
    const Case cases[] = {
        {"running, open-ended", 7, at(10, 8), std::nullopt, endedNow},
        {"running, ending later", 7, at(10, 8), at(20, 8), endedNow},
        {"starting later, open-ended", 7, at(19, 8), std::nullopt, endedNow},
        {"starting later, ending at its start", 7, at(19, 8), at(19, 8), endedNow},
        {"starting later, ending later", 7, at(19, 8), at(25, 8), endedNow},
        {"ended yesterday", 7, at(1, 8), at(13, 8), u"2026-12-13 08:00:00 -"_s},
        {"another person's, starting later", 8, at(19, 8), std::nullopt, u"- -"_s},
    };
    // The end is passed with its quotes or as a bare NULL; quoted, NULL would be a text instead of
    // a missing end. PLANID is left to the table, so sorting by it gives back the order of the
    // cases.
    for (const Case& c : cases)
        admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, ENDTIME, USERNAME) "
                   "VALUES (%1, 'M1', 'Yok', '%2', %3, 'ahmet')"_s.arg(c.person)
                       .arg(stamp(c.start), c.end ? u"'%1'"_s.arg(stamp(*c.end)) : u"NULL"_s));
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    // openPlans returns plans of more than one person, so the count has to be narrowed to the one
    // asked about.
    const auto openOf = [&](qint64 person) {
        const QList<PersonelPlan> plans = run(repo.openPlans());
        return std::count_if(plans.cbegin(), plans.cend(), [person](const PersonelPlan& p) {
            return p.personelId == person;
        });
    };
    ASSERT_EQ(openOf(7), 5);

    run(repo.setActive(7, false, u"mehmet"_s));
    const auto stored = [&] {
        QStringList out;
        for (const auto& r : admin.rows(u"SELECT CONCAT(IFNULL(ENDTIME, '-'), ' ', IFNULL(ENDED_BY, '-')) FROM "
                                        "personel_plan ORDER BY PLANID"_s))
            out << r[0];
        return out;
    };
    const QStringList after = stored();
    ASSERT_EQ(after.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(after[qsizetype(i)], cases[i].after);
    }
    EXPECT_EQ(openOf(7), 0);
    EXPECT_EQ(openOf(8), 1);

    // Active and inactive again: nothing of the person is open to count or to end a second time.
    run(repo.setActive(7, true, u"zeynep"_s));
    EXPECT_EQ(openOf(7), 0);
    run(repo.setActive(7, false, u"zeynep"_s));
    // The clock stands still, so a second cut would write the same time again, but with zeynep as
    // the closer. Comparing the names is what reveals a plan ended twice.
    EXPECT_EQ(stored(), after);
}

// The server's clock moves on between the inactivation's statements: every interval is still cut at one moment, so
// one starting then is removed, not copied to the log as removed and left one second long.
TEST_F(PersonelRepositoryTest, AnInactivationCutsEveryIntervalAtOneMoment)
{
    const qint64 startingNow = insertRow(7, u"M1"_s, at(14, 12), at(14, 16), u"NULL"_s);
    const qint64 running = insertRow(7, u"M2"_s, at(14, 8), std::nullopt, u"NULL"_s);
    freezeServerClock(at(14, 12));
    // The clock moves after the copy to the log has begun. A delete that asked for the time again
    // would get 12:00:01, take the row starting at 12:00:00 for a running one and leave it in
    // place.
    admin.exec(u"CREATE TRIGGER test_clock_moves BEFORE INSERT ON personelmachines_log FOR EACH ROW "
               "SET @@timestamp = @@timestamp + 1"_s);
    // Runs on a failed assertion or an exception too; a trigger left behind would shift the clock
    // in later tests.
    const auto dropTrigger = qScopeGuard([this] { admin.exec(u"DROP TRIGGER IF EXISTS test_clock_moves"_s); });
    PersonelRepository repo(*db);
    run(repo.setActive(7, false, u"mehmet"_s));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE ID = %1"_s.arg(startingNow)), u"0"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines_log WHERE ID = %1"_s.arg(startingNow)), u"1"_s);
    // 12:00:01 here would mean that the cut used a later time than the copy.
    EXPECT_EQ(admin.scalar(u"SELECT ENDTIME FROM personelmachines WHERE ID = %1"_s.arg(running)),
              u"2026-12-14 12:00:00"_s);
}

// An interval another client writes for the person while the inactivation comes is waited for and cut with the
// rest: the program's own assignment (it holds the person's row) and a row another program writes in a transaction
// of its own.
TEST_F(PersonelRepositoryTest, AnIntervalWrittenMeanwhileByAnotherClientEndsWithTheRest)
{
    freezeServerClock(at(14, 12));
    const QString mine = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    // The timestamp setting belongs to one session, so the second connection needs its own to
    // agree on what now is.
    run(otherDb->execute(u"SET timestamp = UNIX_TIMESTAMP('2026-12-14 12:00:00')"_s));
    const QString theirs = run(otherDb->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    PersonelRepository repo(*db);
    PersonelRepository other(*otherDb);
    AdminConnection foreign;
    // The order matters: the lock is released first so that an insert held by the trigger can
    // finish, since dropping the trigger has to wait for statements using the table. The
    // connection is closed once its work has settled.
    const auto cleanUp = qScopeGuard([&] {
        admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS personel_test_hold"_s);
        settle(*otherDb);
        run(otherDb->close());
    });
    enum class Writer { program, foreign };
    struct Case {
        const char* name;
        Writer writer;
    };
    const Case cases[] = {{"the program's assignment", Writer::program}, {"another program's row", Writer::foreign}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves person 7 inactive and rows in both tables, so each case starts
        // by clearing this.
        admin.exec(u"DELETE FROM personelmachines"_s);
        admin.exec(u"DELETE FROM personelmachines_log"_s);
        admin.exec(u"UPDATE personel SET AKTIF = 1 WHERE PERSONELID = 7"_s);
        std::optional<QCoro::Task<void>> assigning;
        if (c.writer == Writer::program) {
            // The assignment has locked its person and stops at its insert.
            ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
            // Stops the other connection alone, so the inactivation is not held by this trigger.
            // The lock is given back as soon as it is obtained, or the other session would keep it
            // after its insert.
            admin.exec(u"CREATE TRIGGER personel_test_hold BEFORE INSERT ON personelmachines FOR EACH ROW IF "
                       "CONNECTION_ID() = %1 THEN DO GET_LOCK('talvoro_hold', 60); DO RELEASE_LOCK('talvoro_hold'); "
                       "END IF"_s.arg(theirs));
            assigning.emplace(other.assign(u"M1"_s, 7, {{at(15, 8), at(15, 16)}}, u"ayse"_s));
            const QString held = u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = "
                                 "'User lock'"_s.arg(theirs);
            // The inactivation may start only once the assignment is really stopped in its insert;
            // otherwise it could come first and the test would prove nothing.
            ASSERT_TRUE(spinUntil([&] { return admin.scalar(held) == u"1"_s; }));
        } else {
            foreign.exec(u"START TRANSACTION"_s);
            // One row is running at 12:00 and has to be cut, the other starts the next morning and
            // has to go. Both stay uncommitted until the inactivation is seen waiting.
            foreign.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "
                         "(7, 'M1', '2026-12-13 20:00:00', '2026-12-15 06:00:00', 'ayse'), "
                         "(7, 'M2', '2026-12-15 08:00:00', '2026-12-15 16:00:00', 'ayse')"_s);
        }
        QCoro::Task<void> deactivating = repo.setActive(7, false, u"mehmet"_s);
        // Ends on either outcome, finished or waiting for a row lock, so a wrong result is
        // reported by the next line instead of by a timeout.
        EXPECT_TRUE(spinUntil([&] { return deactivating.isReady() || waitsForRowLock(admin, mine); }));
        EXPECT_FALSE(deactivating.isReady()) << "the inactivation passed the other write";
        if (assigning) {
            // The writer has to finish before the inactivation is awaited, because the
            // inactivation is waiting for locks that end with the writer's transaction.
            admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
            run(std::move(*assigning));
        } else {
            foreign.exec(u"COMMIT"_s);
        }
        run(std::move(deactivating));
        admin.exec(u"DROP TRIGGER IF EXISTS personel_test_hold"_s);
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE PERSONELID = 7 AND (ENDTIME IS NULL OR "
                               "ENDTIME > NOW())"_s),
                  u"0"_s);
        // Both writers add an interval starting on the 15th at 08:00, so one query serves both
        // cases.
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines_log WHERE STARTTIME = '2026-12-15 08:00:00' AND "
                               "DELETED_BY = 'mehmet'"_s),
                  u"1"_s)
            << "the interval that had not started went, logged";
    }
}

// A connection cut while the inactivation writes leaves nothing of it; made again, it changes everything.
TEST_F(PersonelRepositoryTest, AnInactivationCutMidWayLeavesNothingOrEverything)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (5, 7, 'M2', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
    insertRow(7, u"M1"_s, at(14, 8), std::nullopt);
    insertRow(7, u"M1"_s, at(15, 8), at(15, 16));
    insertRow(7, u"M2"_s, at(13, 20), at(15, 6), u"5"_s);
    // Flattens the four tables an inactivation touches into lines of text, so that one comparison
    // covers the person, the intervals, the plans and the log.
    const auto tables = [&] {
        QStringList out;
        for (const QString& sql :
             {u"SELECT PERSONELID, AKTIF FROM personel ORDER BY PERSONELID"_s,
              u"SELECT ID, STARTTIME, IFNULL(ENDTIME, '-'), IFNULL(ENDED_BY, '-') FROM personelmachines ORDER BY ID"_s,
              u"SELECT PLANID, IFNULL(ENDTIME, '-') FROM personel_plan ORDER BY PLANID"_s,
              u"SELECT ID FROM personelmachines_log ORDER BY ID"_s})
            for (const std::vector<QString>& r : admin.rows(sql))
                out << QStringList(r.begin(), r.end()).join(u' ');
        return out;
    };
    const QStringList before = tables();
    {
        ProxiedConnection cut(u"2026-12-14 12:00:00"_s);
        PersonelRepository repo(cut.db);
        // Held by the test's own connection, so that the trigger below blocks when it asks for the
        // same lock.
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
        const auto dropTrigger = qScopeGuard([&] {
            admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
            admin.exec(u"DROP TRIGGER IF EXISTS personel_test_cut"_s);
        });
        // The last write of the transaction stops; everything before it is written and not committed.
        admin.exec(u"CREATE TRIGGER personel_test_cut BEFORE UPDATE ON personel_plan FOR EACH ROW IF CONNECTION_ID() "
                   "= %1 THEN DO GET_LOCK('talvoro_cut', 60); END IF"_s.arg(cut.connectionId));
        QCoro::Task<void> deactivating = repo.setActive(7, false, u"mehmet"_s);
        // Cutting earlier could hit the transaction before it had written anything, and an
        // unchanged table would then prove little.
        ASSERT_TRUE(cut.waitForUserLock(admin));
        cut.proxy.cut();
        EXPECT_THROW(run(std::move(deactivating)), std::exception);
        // Lets the server's session leave its wait. The tables are compared after that session has
        // ended, when its transaction has been rolled back and its locks are gone.
        admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
        ASSERT_TRUE(cut.waitForSessionEnd(admin));
    }
    EXPECT_EQ(tables(), before) << "nothing of the cut inactivation stands";

    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    run(repo.setActive(7, false, u"mehmet"_s));
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 7"_s), u"0"_s);
    // Two rows are left, the open one and the plan's one, both cut at 12:00. The third started on
    // the 15th and is the single entry in the log.
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(IFNULL(ENDTIME, '-') ORDER BY ID) FROM personelmachines"_s),
              u"2026-12-14 12:00:00,2026-12-14 12:00:00"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines_log"_s), u"1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT ENDTIME FROM personel_plan"_s), u"2026-12-14 12:00:00"_s);
}

TEST_F(PersonelRepositoryTest, MachineHistoryAndPeriod)
{
    // Half an hour at the start of each hour: the rows do not overlap, and a gap from half past to
    // the full hour lies between neighbours.
    for (int i = 0; i < 105; ++i)
        insertRow(7, u"M1"_s, at(1, 0).addSecs(i * 3600), at(1, 0).addSecs(i * 3600 + 1800));
    insertRow(7, u"M2"_s, at(10, 8), std::nullopt);
    insertRow(99, u"M2"_s, at(10, 8), at(10, 9)); // a person that no longer exists is never listed
    PersonelRepository repo(*db);
    const QList<PersonelAssignment> history = run(repo.machineHistory(u"M1"_s));
    ASSERT_EQ(history.size(), 100);
    // Five more rows exist than the history returns, so this shows which are dropped: the first
    // listed is the last inserted, starting 104 hours after midnight on the 1st, on the 5th at
    // 08:00.
    EXPECT_EQ(history.first().start, at(1, 0).addSecs(104 * 3600));

    // The open row started two days before the period and has no end, so it reaches into it and
    // must be listed.
    const QList<PersonelAssignment> period = run(repo.machineAssignments(u"M2"_s, at(12, 0), at(13, 0)));
    ASSERT_EQ(period.size(), 1);
    EXPECT_EQ(period[0].end, std::nullopt);
    EXPECT_EQ(period[0].planId, std::nullopt);
    // The period is exactly the gap from 00:30 to 01:00. The next row starts at its end, so
    // neither border counts as an overlap.
    EXPECT_EQ(run(repo.machineAssignments(u"M1"_s, at(1, 0, 30), at(1, 1))).size(), 0); // ends exactly at from
}

TEST_F(PersonelRepositoryTest, BrokenStartFailsTheRead)
{
    // A strict session may refuse a zero date, so the mode is set before the insert. It applies to
    // the admin session and not to the connection that reads.
    admin.exec(u"SET SESSION sql_mode = ''"_s);
    admin.exec(
        u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME) VALUES (7, 'M1', '0000-00-00 00:00:00')"_s);
    PersonelRepository repo(*db);
    // A start that is no date must stop the whole read with an error instead of giving the caller
    // a row without a usable time or a list that silently lacks it.
    EXPECT_THROW(run(repo.machineHistory(u"M1"_s)), RowFormatError);
}
