// DB: scrap records on the test server.
#include "core/errors.h"
#include "data/lookup_repository.h"
#include "data/scrap_repository.h"
#include "db_fixture.h"
#include "print_qt.h"
#include "spin_until.h"

#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The repository works on db, while admin prepares and reads the tables over another connection,
// so it can also ask the server about db while db is waiting for a lock. run() drives a task to
// its end and passes on its result or its AppError.
class ScrapRepositoryTest : public DbFixture {
protected:
    // The tests count on these tables being empty at the start, since many of them compare or
    // count whole tables without a WHERE.
    ScrapRepositoryTest() : DbFixture({u"scrap"_s, u"scrap_log"_s, u"scrap_reasons"_s}) {}
    void TearDown() override
    {
        // A trigger left behind by a test that stopped halfway would run on every later insert
        // into scrap and could hold it up for 60 seconds. IF EXISTS is for the tests that never
        // create it.
        admin.exec(u"DROP TRIGGER IF EXISTS scrap_test_hold"_s);
        DbFixture::TearDown();
    }
    // The reasons 'Ölçü' and 'Probe' and one record of shift V1 with `reason`, as this client lists it.
    ScrapEntry listedRecord(const QString& reason)
    {
        // Some tests call this once per case, so the rows of the case before have to go first;
        // that also makes first() below the one record.
        admin.exec(u"DELETE FROM scrap"_s);
        admin.exec(u"DELETE FROM scrap_reasons"_s);
        admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Ölçü', 1), ('Probe', 2)"_s);
        admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME) "
                   "VALUES ('M1', 'P1', '2026-12-14', 'V1', 3, '%1', 'ahmet')"_s.arg(reason));
        ScrapRepository repo(*db);
        // The entry is a copy of the row as it is now. Later changes to the table do not reach it,
        // and the tests use it as the outdated view of a client.
        return run(repo.forDay(QDate(2026, 12, 14))).first();
    }
};

} // namespace

TEST_F(ScrapRepositoryTest, InsertOneRowPerShiftAndReadTheDay)
{
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Çapak', 1)"_s);
    ScrapRepository repo(*db);
    // Seven pieces in the ratio 50:30:20 would be 3.5, 2.1 and 1.4; the shares come out as the
    // whole numbers 4, 2 and 1, which still add up to 7.
    const ShiftQuantities split = splitByProduction({{u"V1"_s, 50}, {u"V2"_s, 30}, {u"V3"_s, 20}}, 0, 7);
    run(repo.insert(split, QDate(2026, 12, 14), u"M1"_s, u"P1"_s, u"Çapak"_s, std::nullopt, u"ahmet"_s));
    // A second day gives forDay something to leave out. It also covers a fractional quantity and a
    // note without a reason.
    run(repo.insert({{u"V1"_s, 1.25}}, QDate(2026, 12, 15), u"M1"_s, u"P1"_s, std::nullopt, u"not"_s, u"ahmet"_s));
    // IFNULL shows '-' only for NULL, so a reason or note that was not given must be stored as
    // NULL and not as an empty text.
    EXPECT_EQ(admin.rows(u"SELECT MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, IFNULL(REASON, '-'), "
                         "IFNULL(NOTE, '-'), USERNAME FROM scrap ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{
                  {u"M1"_s, u"P1"_s, u"2026-12-14"_s, u"V1"_s, u"4.0000"_s, u"Çapak"_s, u"-"_s, u"ahmet"_s},
                  {u"M1"_s, u"P1"_s, u"2026-12-14"_s, u"V2"_s, u"2.0000"_s, u"Çapak"_s, u"-"_s, u"ahmet"_s},
                  {u"M1"_s, u"P1"_s, u"2026-12-14"_s, u"V3"_s, u"1.0000"_s, u"Çapak"_s, u"-"_s, u"ahmet"_s},
                  {u"M1"_s, u"P1"_s, u"2026-12-15"_s, u"V1"_s, u"1.2500"_s, u"-"_s, u"not"_s, u"ahmet"_s}}));

    const QList<ScrapEntry> day = run(repo.forDay(QDate(2026, 12, 14)));
    // This is an ASSERT because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(day.size(), 3);
    EXPECT_EQ(day[0].shiftName, u"V1"_s);
    EXPECT_EQ(day[0].quantity, 4.0);
    EXPECT_EQ(day[0].reason, u"Çapak"_s);
    EXPECT_EQ(day[0].note, std::nullopt);

    // The arguments replace the stored values: nullopt clears the reason Çapak to NULL instead of
    // leaving it alone. The editor goes into UPDATED_BY, and USERNAME keeps the person who entered
    // the record.
    run(repo.update(day[1], 2.5, std::nullopt, u"düzeltildi"_s, u"mehmet"_s));
    EXPECT_EQ(
        admin.rows(u"SELECT VARDIYA_NAME, ADET, IFNULL(REASON, '-'), NOTE, UPDATED_BY, USERNAME FROM scrap "
                   "WHERE ID = %1"_s.arg(day[1].id)),
        (std::vector<std::vector<QString>>{{u"V2"_s, u"2.5000"_s, u"-"_s, u"düzeltildi"_s, u"mehmet"_s, u"ahmet"_s}}));
}

TEST_F(ScrapRepositoryTest, DeleteCopiesTheRecordFirst)
{
    admin.exec(u"INSERT INTO scrap (ID, MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME) "
               "VALUES (41, 'M1', 'P1', '2026-12-14', 'V1', 3, 'Çapak', 'ahmet')"_s);
    ScrapRepository repo(*db);
    // Dropping what was recorded so far makes index 0 the first statement of deleteOne.
    statements.clear();
    run(repo.deleteOne(41, u"zeynep"_s));
    // The copy has to come before the DELETE, while the row can still be read, and the transaction
    // around both keeps a record from vanishing without its copy. Statements are recorded with
    // their placeholders, hence the :ID below.
    ASSERT_EQ(statements.size(), 4);
    EXPECT_EQ(statements[0], u"START TRANSACTION"_s);
    EXPECT_TRUE(statements[1].startsWith(u"INSERT INTO scrap_log"_s));
    EXPECT_EQ(statements[2], u"DELETE FROM scrap WHERE ID =:ID"_s);
    EXPECT_EQ(statements[3], u"COMMIT"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap"_s), u"0"_s);
    EXPECT_EQ(admin.rows(u"SELECT ID, MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME, DELETED_BY "
                         "FROM scrap_log"_s),
              (std::vector<std::vector<QString>>{{u"41"_s, u"M1"_s, u"P1"_s, u"2026-12-14"_s, u"V1"_s, u"3.0000"_s,
                                                  u"Çapak"_s, u"ahmet"_s, u"zeynep"_s}}));
}

TEST_F(ScrapRepositoryTest, AChangeOfARecordAnotherClientDeletedFailsAndWritesNothing)
{
    admin.exec(u"INSERT INTO scrap (ID, MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, USERNAME) "
               "VALUES (41, 'M1', 'P1', '2026-12-14', 'V1', 3, 'ahmet')"_s);
    ScrapRepository repo(*db);
    const QList<ScrapEntry> listed = run(repo.forDay(QDate(2026, 12, 14)));
    ASSERT_EQ(listed.size(), 1);
    // The listed entry still carries ID 41, but its row is gone. An UPDATE that matches no row is
    // no error in SQL, so the repository has to notice this itself.
    admin.exec(u"DELETE FROM scrap WHERE ID = 41"_s);
    try {
        // Çapak is not in the reason list either, so two refusals would fit; the missing record is
        // the one to be reported.
        run(repo.update(listed[0], 5, u"Çapak"_s, std::nullopt, u"zeynep"_s));
        ADD_FAILURE() << "told as written";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"Fire kaydı bulunamadı; silinmiş olabilir."_s);
    }
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap"_s), u"0"_s);
}

TEST_F(ScrapRepositoryTest, ReasonsInTheirOrder)
{
    // Ayar and Ölçü share SIRA 2 and are then ordered by name. Ölçü is inserted first, so
    // insertion order could not give the expected list.
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Ölçü', 2), ('Çapak', 1), ('Ayar', 2)"_s);
    ScrapRepository repo(*db);
    EXPECT_EQ(run(repo.reasons()), (QStringList{u"Çapak"_s, u"Ayar"_s, u"Ölçü"_s}));
}

// The reason was chosen from the list as this client read it; another client deleted it before the save. A new
// record and a change to that reason are refused and write nothing; a record keeps its own reason that has left
// the list.
TEST_F(ScrapRepositoryTest, AReasonDeletedSinceTheListWasReadIsRefused)
{
    struct Case {
        const char* name;
        // A function and not a started task, because the write may begin only after Probe has been
        // deleted.
        std::function<QCoro::Task<void>(ScrapRepository&, ScrapEntry)> write;
        QString refusal; // empty: written
        QString after;   // the records afterwards
    };
    const QString gone = u"Fire nedeni \"Probe\" listede yok; silinmiş olabilir."_s;
    // The lambdas capture nothing: a coroutine does not copy the captures of its lambda into its
    // frame, so they would be lost if the lambda ended first. The entry is passed by value and
    // does live in the frame.
    const std::vector<Case> cases{
        {"a new record over three shifts",
         [](ScrapRepository& r, ScrapEntry) -> QCoro::Task<void> {
             // Three shares mean three rows, so the refusal must leave none of them behind, not
             // just stop at the first.
             const ShiftQuantities shares{{u"V1"_s, 1}, {u"V2"_s, 2}, {u"V3"_s, 3}};
             co_await r.insert(shares, QDate(2026, 12, 14), u"M1"_s, u"P1"_s, u"Probe"_s, std::nullopt, u"ahmet"_s);
         },
         gone, u"V1 3.0000 Ölçü"_s},
        {"a change to it",
         [](ScrapRepository& r, ScrapEntry e) -> QCoro::Task<void> {
             co_await r.update(e, 5, u"Probe"_s, std::nullopt, u"zeynep"_s);
         },
         gone, u"V1 3.0000 Ölçü"_s},
        {"a change without a reason",
         [](ScrapRepository& r, ScrapEntry e) -> QCoro::Task<void> {
             // Without a reason there is nothing to look up in the list, so this is written and
             // clears Ölçü to NULL.
             co_await r.update(e, 5, std::nullopt, std::nullopt, u"zeynep"_s);
         },
         u""_s, u"V1 5.0000 -"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScrapEntry listed = listedRecord(u"Ölçü"_s);
        ScrapRepository repo(*db);
        // Probe is still listed at this read. The refusal must come from the table as it is at the
        // save, not from what was read here.
        ASSERT_TRUE(run(repo.reasons()).contains(u"Probe"_s));
        admin.exec(u"DELETE FROM scrap_reasons WHERE REASON = 'Probe'"_s);
        try {
            run(c.write(repo, listed));
            // Reached when the write did not throw, so it passes only for a case whose refusal is
            // empty.
            EXPECT_EQ(QString(), c.refusal) << "written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        // All rows are joined into one text, so a surplus row shows up as well as a wrong one.
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(CONCAT_WS(' ', VARDIYA_NAME, ADET, IFNULL(REASON, '-')) "
                               "ORDER BY ID) FROM scrap"_s),
                  c.after);
    }
}

// A record whose reason has left the list since it was written keeps it when it is changed otherwise.
TEST_F(ScrapRepositoryTest, ARecordKeepsItsOwnReasonThatLeftTheList)
{
    // Eski goes into the record but not into scrap_reasons, just as if it had been removed from
    // the list later.
    admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME) "
               "VALUES ('M1', 'P1', '2026-12-14', 'V1', 3, 'Eski', 'ahmet')"_s);
    ScrapRepository repo(*db);
    const ScrapEntry listed = run(repo.forDay(QDate(2026, 12, 14))).first();
    // The reason passed equals the one in the listed entry, which is why it is accepted although
    // the list lacks it. In the test above, Probe differed from the listed Ölçü and was refused.
    run(repo.update(listed, 4, u"Eski"_s, u"not"_s, u"zeynep"_s));
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', ADET, REASON, NOTE) FROM scrap"_s), u"4.0000 Eski not"_s);
}

// Two clients at once on the same reason: each waits for the other's change to end, and the second is then refused
// by what the first wrote. Neither writes past the other.
TEST_F(ScrapRepositoryTest, ARecordAndTheDeletionOfItsReasonAtOnce)
{
    // The server's id for the connection, by which its lock waits are found later. It is valid
    // only as long as the database object stays on that connection.
    const auto connectionOf = [](AppDatabase& d) {
        return run(d.query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    };
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Probe', 1)"_s);
    ScrapRepository repo(*db);
    const QString mine = connectionOf(*db);

    // The deletion first: the other client holds it open; the record waits for it, then finds the reason gone.
    {
        AdminConnection other;
        other.exec(u"START TRANSACTION"_s);
        other.exec(u"DELETE FROM scrap_reasons WHERE REASON = 'Probe'"_s);
        // The task is kept and not run to its end here, since it cannot finish while the other
        // transaction holds the reason's row.
        QCoro::Task<void> adding = repo.insert({{u"V1"_s, 2}}, QDate(2026, 12, 14), u"M1"_s, u"P1"_s, u"Probe"_s,
                                               std::nullopt, u"ahmet"_s);
        // Committing only after the wait has been seen makes the overlap certain instead of a
        // matter of timing. isReady() ends the wait early if the insert finished without being
        // held up.
        EXPECT_TRUE(spinUntil([&] { return adding.isReady() || waitsForRowLock(admin, mine); }));
        other.exec(u"COMMIT"_s);
        try {
            run(std::move(adding));
            ADD_FAILURE() << "written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), u"Fire nedeni \"Probe\" listede yok; silinmiş olabilir."_s);
        }
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap"_s), u"0"_s);
    }

    // The record first: its write stops at a lock the test holds, after the reason is held; the deletion by another
    // copy of the program waits for it, then counts the record and is refused.
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Probe', 1)"_s);
    // GET_LOCK belongs to the session that took it, so the lock needs a connection that neither
    // inserts nor deletes. The timeout 0 makes a lock that is already taken fail at once.
    AdminConnection locker;
    ASSERT_EQ(locker.scalar(u"SELECT GET_LOCK('scrap_test_hold', 0)"_s), u"1"_s);
    // The trigger runs inside the repository's INSERT and stops it in the middle of its
    // transaction, with the row locks taken so far still held. SET takes up the result because a
    // trigger may not return one.
    admin.exec(u"CREATE TRIGGER scrap_test_hold BEFORE INSERT ON scrap FOR EACH ROW "
               "SET @held = GET_LOCK('scrap_test_hold', 60)"_s);
    QCoro::Task<void> adding = repo.insert({{u"V1"_s, 2}}, QDate(2026, 12, 14), u"M1"_s, u"P1"_s, u"Probe"_s,
                                           std::nullopt, u"ahmet"_s);
    // The server shows the state "User lock" for a session waiting in GET_LOCK, so from here on
    // the insert has reached the trigger.
    EXPECT_TRUE(spinUntil([&] {
        return admin.scalar(u"SELECT STATE FROM information_schema.PROCESSLIST WHERE ID = "_s + mine)
            == u"User lock"_s;
    }));
    // The deletion needs a connection of its own, because a session is not held up by its own row
    // locks.
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    const QString theirs = connectionOf(*otherDb);
    LookupRepository lists(*otherDb);
    QCoro::Task<void> removing = lists.remove(LookupList::scrapReasons(), u"Probe"_s);
    EXPECT_TRUE(spinUntil([&] { return removing.isReady() || waitsForRowLock(admin, theirs); }));
    // The wait above ends in either of two ways; this check tells being held up from having
    // finished.
    EXPECT_FALSE(removing.isReady()) << "the deletion passed the record on its way";
    // The insert waits for this lock and the deletion waits for the insert, so the lock must be
    // released before either task is run to its end, and the insert has to be finished first.
    locker.scalar(u"SELECT RELEASE_LOCK('scrap_test_hold')"_s);
    run(std::move(adding));
    try {
        run(std::move(removing));
        ADD_FAILURE() << "deleted";
    } catch (const AppError& e) {
        // The 1 is the record just written: the count has to include a row that was committed
        // while the deletion was waiting.
        EXPECT_EQ(e.message(), u"\"Probe\" 1 kayıtta kullanılıyor, silinemez."_s);
    }
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', VARDIYA_NAME, ADET, REASON) FROM scrap"_s), u"V1 2.0000 Probe"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap_reasons"_s), u"1"_s);
    admin.exec(u"DROP TRIGGER scrap_test_hold"_s);
    settle(*otherDb);
    run(otherDb->close());
}

// Another client renamed the record's reason after this client listed the record: an edit that leaves the reason as
// listed saves with the record's stored reason (the new name), also when the rename is still under way as the edit
// comes; a reason chosen anew is written as chosen.
TEST_F(ScrapRepositoryTest, AnEditThatLeavesItsReasonAloneKeepsTheNameAnotherClientRenamedItTo)
{
    struct Case {
        const char* name;
        bool underWay; // the rename is held open on another connection while the edit runs
        std::optional<QString> reason;
        QString after;
    };
    // A reason counts as left alone when it equals the listed one, even though that name is no
    // longer in the list. Ölçü differs from the listed Probe, so it is written over the renamed
    // reason.
    const std::vector<Case> cases{
        {"renamed before, left alone", false, u"Probe"_s, u"V1 5.0000 Probe 2"_s},
        {"renamed before, another chosen", false, u"Ölçü"_s, u"V1 5.0000 Ölçü"_s},
        {"renamed meanwhile, left alone", true, u"Probe"_s, u"V1 5.0000 Probe 2"_s},
    };
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    LookupRepository lists(*otherDb);
    const QString mine = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScrapEntry listed = listedRecord(u"Probe"_s);
        ASSERT_EQ(listed.reason, u"Probe"_s);
        ScrapRepository repo(*db);
        if (!c.underWay) {
            // The rename has to reach the records too: the edit keeps the stored reason, so "Probe
            // 2" can come out only if this call changed it in scrap.
            run(lists.update(LookupList::scrapReasons(), u"Probe"_s, {u"Probe 2"_s, 2, 0, 0}));
            run(repo.update(listed, 5, c.reason, std::nullopt, u"zeynep"_s));
        } else {
            AdminConnection other;
            // The rename is spelled out in single statements so that it can be held open before
            // its commit. The new name is added before the record is moved to it and the old one
            // is removed last, so the record's reason is in the list at each step.
            other.exec(u"START TRANSACTION"_s);
            other.exec(u"SELECT REASON FROM scrap_reasons WHERE REASON = 'Probe' FOR UPDATE"_s);
            other.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Probe 2', 2)"_s);
            other.exec(u"UPDATE scrap SET REASON = 'Probe 2' WHERE REASON = 'Probe'"_s);
            other.exec(u"DELETE FROM scrap_reasons WHERE REASON = 'Probe'"_s);
            QCoro::Task<void> editing = repo.update(listed, 5, c.reason, std::nullopt, u"zeynep"_s);
            // The edit must take the record's reason after this wait: a value read before the
            // commit would still be Probe and would undo the rename.
            EXPECT_TRUE(spinUntil([&] { return editing.isReady() || waitsForRowLock(admin, mine); }));
            other.exec(u"COMMIT"_s);
            run(std::move(editing));
        }
        EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', VARDIYA_NAME, ADET, REASON) FROM scrap"_s), c.after);
    }
    settle(*otherDb);
    run(otherDb->close());
}
