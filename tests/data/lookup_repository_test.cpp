// DB: the lookup lists of the test server.
#include "core/errors.h"
#include "data/lookup_repository.h"
#include "data/scrap_repository.h"
#include "db_test_support.h"
#include "print_qt.h"

#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Table = std::vector<std::vector<QString>>;

// Tests the lookup lists (units, stop reasons, scrap reasons) against a real server: reading with
// use counts, inserting, reordering, renaming and deleting. The schema is reset once for the
// suite, while SetUp refills the tables for each test, so a test can rely on the same starting
// rows. The repository works through db, and the admin connection seeds rows and checks results
// independently of it. The later tests bring in further connections that hold locks or change rows
// midway, to pin down what a rename or delete does when another client gets there first.
class LookupRepositoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        for (const char* table : {"units", "parts", "stop_reasons", "stopnotes", "scrap_reasons", "scrap"})
            admin.exec(u"DELETE FROM %1"_s.arg(QLatin1String(table)));
        admin.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        // The columns here are name, decimals, order. kg and m share the order 20, so the list has
        // to settle that tie by name.
        admin.exec(u"INSERT INTO units (UNIT, DECIMALS, SIRA) VALUES ('adet', 0, 10), ('kg', 3, 20), ('m', 2, 20), "
                   "('Kas', 0, 30)"_s);
        // KG0 to KG4 give kg its five uses; adet gets two below, Kas one, and m stays unused.
        for (int i = 0; i < 5; ++i)
            admin.exec(u"INSERT INTO parts (PARTID, UNIT) VALUES ('KG%1', 'kg')"_s.arg(i));
        admin.exec(u"INSERT INTO parts (PARTID, UNIT) VALUES ('A1', 'adet'), ('A2', 'adet'), ('K1', 'Kas')"_s);
        admin.exec(u"INSERT INTO stop_reasons (REASON, SIRA) VALUES ('Arıza', 2), ('Ayar', 1), ('Mola', 1)"_s);
        admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON) VALUES "
                   "('M1', '2026-01-01 08:00', '2026-01-01 08:10', 'Arıza'), "
                   "('M1', '2026-01-01 09:00', '2026-01-01 09:10', 'Mola')"_s);
        admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Çapak', 1)"_s);
        admin.exec(u"INSERT INTO scrap (MACHINEID, TARIH, ADET, REASON) VALUES ('M1', '2026-01-01', 2, 'Çapak'), "
                   "('M2', '2026-01-01', 1, 'Çapak'), ('M2', '2026-01-02', 1, 'Çapak')"_s);
        db = openTestDatabase(folder);
    }
    void TearDown() override
    {
        // The trigger lives on the server and outlives the test; left behind, it would make the
        // next SetUp fail at its delete from units.
        admin.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        // Still null if SetUp failed before it opened the database.
        if (db)
            run(db->close());
    }

    // Unit rows as exact bytes (BINARY), so that a change of letter case or a trailing blank shows.
    Table unitRows()
    {
        // Byte order puts capitals first, so [Kas] stands before [adet] here, unlike in the list's
        // own order.
        return admin.rows(u"SELECT CONCAT('[', CAST(UNIT AS BINARY), ']'), DECIMALS, SIRA FROM units "
                          "ORDER BY CAST(UNIT AS BINARY)"_s);
    }
    Table partUnits()
    {
        // Grouping by bytes keeps kg and KG apart; grouping by the column itself would merge names
        // that its collation holds equal.
        return admin.rows(u"SELECT CONCAT('[', CAST(UNIT AS BINARY), ']'), COUNT(*) FROM parts "
                          "GROUP BY CAST(UNIT AS BINARY) ORDER BY CAST(UNIT AS BINARY)"_s);
    }

    AdminConnection admin;
    // Members are destroyed in reverse order, so the database goes before the folder it was opened
    // with.
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
};

} // namespace

TEST_F(LookupRepositoryTest, ItemsCountTheirUsesInOrder)
{
    struct Case {
        const char* name;
        LookupList list;
        // An item is name, order, decimals, uses, with order ahead of decimals, unlike the SQL
        // above. {kg, 20, 3, 5} is the unit with order 20 and three decimals that the five KG
        // parts use.
        QList<LookupItem> items;
    };
    const std::vector<Case> cases{
        {"units",
         LookupList::units(),
         {{u"adet"_s, 10, 0, 2}, {u"kg"_s, 20, 3, 5}, {u"m"_s, 20, 2, 0}, {u"Kas"_s, 30, 0, 1}}},
        {"stop reasons",
         LookupList::stopReasons(),
         {{u"Ayar"_s, 1, 0, 0}, {u"Mola"_s, 1, 0, 1}, {u"Arıza"_s, 2, 0, 1}}},
        {"scrap reasons", LookupList::scrapReasons(), {{u"Çapak"_s, 1, 0, 3}}},
    };
    LookupRepository repo(*db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(repo.items(c.list)), c.items);
    }
}

TEST_F(LookupRepositoryTest, InsertChangeOrderAndDelete)
{
    LookupRepository repo(*db);
    run(repo.insert(LookupList::units(), {u"lt"_s, 40, 1, 0}));
    run(repo.insert(LookupList::stopReasons(), {u"Temizlik"_s, 5, 7, 0}));

    // Set up after the two inserts, so that it counts the update alone.
    QSignalSpy statements(db.get(), &AppDatabase::statementStarted);
    run(repo.update(LookupList::units(), u"kg"_s, {u"kg"_s, 5, 4, 0}));
    EXPECT_EQ(statements.count(), 1); // unchanged name: one statement, no transaction
    // The item was passed with 0 uses and comes back with 5, because uses are counted from the
    // parts and not saved with the entry. Order 5 also moves kg ahead of adet, which has 10.
    EXPECT_EQ(run(repo.items(LookupList::units())).first(), (LookupItem{u"kg"_s, 5, 4, 5}));

    try {
        // KG differs from kg in bytes but is equal under the column's collation, so the unique key
        // refuses it; 1062 is MySQL's duplicate entry code.
        run(repo.insert(LookupList::units(), {u"KG"_s, 1, 0, 0}));
        ADD_FAILURE() << "a duplicate was inserted";
    } catch (const DbServerError& e) {
        EXPECT_EQ(e.code(), 1062);
    }

    // An entry that records name stays with them; an unused one goes.
    EXPECT_THROW(run(repo.remove(LookupList::units(), u"kg"_s)), AppError);
    // No part uses m, so this delete passes where the one for kg was refused.
    run(repo.remove(LookupList::units(), u"m"_s));
    run(repo.remove(LookupList::stopReasons(), u"Temizlik"_s));
    // Decimals stand before order in these rows: kg shows 4 and 5 after the update, and lt,
    // inserted with order 40, shows 1 and 40.
    EXPECT_EQ(unitRows(),
              (Table{{u"[Kas]"_s, u"0"_s, u"30"_s},
                     {u"[adet]"_s, u"0"_s, u"10"_s},
                     {u"[kg]"_s, u"4"_s, u"5"_s},
                     {u"[lt]"_s, u"1"_s, u"40"_s}}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE UNIT = 'kg'"_s), u"5"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM stop_reasons WHERE REASON = 'Temizlik'"_s), u"0"_s);
}

TEST_F(LookupRepositoryTest, RenameMovesTheRecordsThatUseTheEntry)
{
    LookupRepository repo(*db);
    // The new name is a different one to the collation, so the five parts have to move with the
    // entry, or they would name a unit that the list no longer has.
    run(repo.update(LookupList::units(), u"kg"_s, {u"kilogram"_s, 25, 2, 0}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE UNIT = 'kilogram'"_s), u"5"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM units WHERE UNIT = 'kg'"_s), u"0"_s);
    EXPECT_EQ(admin.rows(u"SELECT DECIMALS, SIRA FROM units WHERE UNIT = 'kilogram'"_s), (Table{{u"2"_s, u"25"_s}}));

    // Of the two stop notes, the one from 08:00 names this reason and changes; the Mola note must
    // stay as it is.
    run(repo.update(LookupList::stopReasons(), u"Arıza"_s, {u"Makine Arızası"_s, 2, 0, 0}));
    EXPECT_EQ(admin.rows(u"SELECT REASON FROM stopnotes ORDER BY STARTTIME"_s),
              (Table{{u"Makine Arızası"_s}, {u"Mola"_s}}));

    // To a name another entry has: the server's duplicate error, and nothing changed.
    const Table before = unitRows();
    try {
        // M collides with the existing unit m through the collation, although the bytes differ.
        run(repo.update(LookupList::units(), u"kilogram"_s, {u"M"_s, 1, 0, 0}));
        ADD_FAILURE() << "rename onto another entry succeeded";
    } catch (const DbServerError& e) {
        EXPECT_EQ(e.code(), 1062);
    }
    EXPECT_EQ(unitRows(), before);
    // The parts are checked as well as the entries, since a rename touches both tables and has to
    // fail as a whole.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE UNIT = 'kilogram'"_s), u"5"_s);
}

TEST_F(LookupRepositoryTest, RenameToACollationEqualNameIsDoneInPlace)
{
    struct Case {
        const char* name;
        QString oldName;
        QString newName;
        QString stored; // [exact bytes] of the unit row afterwards
        int parts;
    };
    // The first three cases form a chain: each starts from the spelling that the one before left,
    // kg to KG to KG with a blank to Kg. Their order must therefore be kept.
    const std::vector<Case> cases{
        {"letter case", u"kg"_s, u"KG"_s, u"[KG]"_s, 5},
        {"trailing blank", u"KG"_s, u"KG "_s, u"[KG ]"_s, 5},
        {"back without blank", u"KG "_s, u"Kg"_s, u"[Kg]"_s, 5},
        {"s and ş", u"Kas"_s, u"Kaş"_s, u"[Kaş]"_s, 1},
    };
    LookupRepository repo(*db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No other unit has the order 77, so the row can be found by it. A search by name would
        // match the old spelling as well as the new one.
        run(repo.update(LookupList::units(), c.oldName, {c.newName, 77, 4, 0}));
        const Table row = admin.rows(u"SELECT CONCAT('[', CAST(UNIT AS BINARY), ']'), DECIMALS, SIRA FROM units "
                                     "WHERE SIRA = 77"_s);
        EXPECT_EQ(row, (Table{{c.stored, u"4"_s, u"77"_s}}));
        // Still four units: the row was respelled, with no second one beside it.
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM units"_s), u"4"_s);
        // The records follow the new spelling.
        const QString bytes = c.stored.mid(1, c.stored.size() - 2);
        // The stored form without its brackets: "[KG ]" has five characters, and the middle three
        // give "KG " with its blank. Both sides are compared as bytes below, since the collation
        // would also count parts left with the old spelling.
        const QVariantMap p{{u"U"_s, bytes}};
        EXPECT_EQ(
            run(db->query(u"SELECT COUNT(*) AS N FROM parts WHERE CAST(UNIT AS BINARY) = CAST(:U AS BINARY)"_s, p))
                .first()
                .intOf(u"N"_s),
            c.parts);
        // Frees 77 again, so that the next case finds one row by it.
        admin.exec(u"UPDATE units SET SIRA = 20 WHERE SIRA = 77"_s);
    }
    // Five parts in kg, two in adet and one in Kas make 8, so the renames neither lost nor added a
    // part.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts"_s), u"8"_s);
}

TEST_F(LookupRepositoryTest, FailedRenameRollsBack)
{
    // A rename to a really different name deletes the old row, so this trigger stops it partway,
    // inside its transaction.
    admin.exec(u"CREATE TRIGGER fail_here BEFORE DELETE ON units FOR EACH ROW "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"_s);
    const Table units = unitRows();
    const Table parts = partUnits();
    LookupRepository repo(*db);
    // After the rollback there must be no ton entry and no part moved to it, which the two
    // snapshots taken before show byte by byte.
    EXPECT_THROW(run(repo.update(LookupList::units(), u"kg"_s, {u"ton"_s, 1, 0, 0})), DbServerError);
    EXPECT_EQ(unitRows(), units);
    EXPECT_EQ(partUnits(), parts);
}

// Another client recorded a use of the entry after this one read the list (with 0 uses): the delete counts at the
// write and is refused with the count of now; the entry stays.
TEST_F(LookupRepositoryTest, ADeleteOfAnEntryUsedSinceTheListWasReadIsRefused)
{
    struct Case {
        const char* name;
        LookupList list;
        QString entry;
        QString use; // the other client's records
        QString refusal;
    };
    // The scrap reason gets two new records and the others one, so the number in the refusal shows
    // that the uses were really counted.
    const std::vector<Case> cases{
        {"scrap reason", LookupList::scrapReasons(), u"Probe"_s,
         u"INSERT INTO scrap (MACHINEID, TARIH, ADET, REASON) VALUES ('M1', '2026-01-03', 1, 'Probe'), "
         "('M2', '2026-01-03', 1, 'Probe')"_s,
         u"\"Probe\" 2 kayıtta kullanılıyor, silinemez."_s},
        // A deleted note still names the reason, as the list counts it.
        {"stop reason", LookupList::stopReasons(), u"Probe"_s,
         u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, DELETED) VALUES "
         "('M1', '2026-01-01 10:00', '2026-01-01 10:05', 'Probe', 1)"_s,
         u"\"Probe\" 1 kayıtta kullanılıyor, silinemez."_s},
        {"unit", LookupList::units(), u"lt"_s, u"INSERT INTO parts (PARTID, UNIT) VALUES ('L1', 'lt')"_s,
         u"\"lt\" 1 kayıtta kullanılıyor, silinemez."_s},
    };
    LookupRepository repo(*db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(repo.insert(c.list, {c.entry, 90, 0, 0}));
        const QList<LookupItem> read = run(repo.items(c.list));
        // Makes sure that the list did show 0 uses, so that the refusal can come only from a count
        // made at the delete.
        ASSERT_TRUE(std::any_of(read.begin(), read.end(),
                                [&](const LookupItem& i) { return i.name == c.entry && i.used == 0; }));
        admin.exec(c.use);
        try {
            run(repo.remove(c.list, c.entry));
            ADD_FAILURE() << "deleted";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        // The list carries its own table and column names, so one query serves all three lists.
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM %1 WHERE %2 = '%3'"_s.arg(c.list.table, c.list.column, c.entry)),
                  u"1"_s);
    }
}

// The other client's record is on its way (written, not yet committed) when the delete comes: the delete waits for
// it and is refused, rather than passing before the record lands naming an entry the list no longer has.
TEST_F(LookupRepositoryTest, ADeleteWaitsForAUseOnItsWayAndIsRefused)
{
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Probe', 5)"_s);
    // The server's id of the connection under test, by which the admin connection can tell that
    // this session is the one waiting for a lock.
    const QString mine = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    AdminConnection other;
    // The transaction stays open, so the new record is locked and not yet visible to others while
    // the delete runs.
    other.exec(u"START TRANSACTION"_s);
    other.exec(u"INSERT INTO scrap (MACHINEID, TARIH, ADET, REASON) VALUES ('M3', '2026-01-03', 1, 'Probe')"_s);
    LookupRepository repo(*db);
    QCoro::Task<void> removing = repo.remove(LookupList::scrapReasons(), u"Probe"_s);
    // A finished task ends the wait too. A delete that did not wait is then reported by the
    // failure below instead of by a timeout.
    EXPECT_TRUE(spinUntil([&] { return removing.isReady() || waitsForRowLock(admin, mine); }));
    // Releases the record, so that the waiting delete goes on and counts it.
    other.exec(u"COMMIT"_s);
    try {
        run(std::move(removing));
        ADD_FAILURE() << "deleted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"\"Probe\" 1 kayıtta kullanılıyor, silinemez."_s);
    }
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap_reasons WHERE REASON = 'Probe'"_s), u"1"_s);
}

// This client's list still shows an entry that another client has deleted or renamed: renaming it is refused as
// gone, and nothing is written (no new entry standing empty, no deleted entry back under the new name).
TEST_F(LookupRepositoryTest, ARenameOfAnEntryAnotherClientDeletedOrRenamedIsRefused)
{
    struct Case {
        const char* name;
        // An SQL statement to run, or "-" for a rename made through the second client's
        // repository.
        QString otherClient;
        Table after; // the entries and what the records name
    };
    const std::vector<Case> cases{
        {"deleted", u"DELETE FROM scrap_reasons WHERE REASON = 'Probe'"_s, Table{{u"Çapak"_s, u"3"_s}}},
        {"renamed", u"-"_s, Table{{u"Çapak"_s, u"3"_s}, {u"Probe A"_s, u"1"_s}}},
    };
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    LookupRepository theirs(*otherDb);
    LookupRepository repo(*db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts both cases back to the three Çapak records and the one Çapak entry from SetUp.
        admin.exec(u"DELETE FROM scrap WHERE REASON <> 'Çapak'"_s);
        admin.exec(u"DELETE FROM scrap_reasons WHERE REASON <> 'Çapak'"_s);
        admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Probe', 5)"_s);
        if (c.otherClient == u"-"_s) {
            // Gives the entry one record before the rename, which must then follow it to Probe A:
            // 1 in the expected rows.
            admin.exec(u"INSERT INTO scrap (MACHINEID, TARIH, ADET, REASON) VALUES ('M3', '2026-01-03', 1, 'Probe')"_s);
            run(theirs.update(LookupList::scrapReasons(), u"Probe"_s, {u"Probe A"_s, 5, 0, 0}));
        } else {
            admin.exec(c.otherClient);
        }
        try {
            // Still sends the old name, as a client with an outdated list would.
            run(repo.update(LookupList::scrapReasons(), u"Probe"_s, {u"Probe B"_s, 5, 0, 0}));
            ADD_FAILURE() << "told as saved";
        } catch (const RowGone& e) {
            EXPECT_EQ(e.message(),
                      u"Fire nedeni \"Probe\" listede yok; bu arada adı değiştirilmiş ya da silinmiş olabilir."_s);
        }
        // Lists the entries with their record counts, so that a wrongly created Probe B would show
        // as an extra row even with no records.
        EXPECT_EQ(admin.rows(u"SELECT L.REASON, (SELECT COUNT(*) FROM scrap R WHERE R.REASON = L.REASON) "
                             "FROM scrap_reasons L ORDER BY L.REASON"_s),
                  c.after);
    }
    run(otherDb->close());
}

// Two clients rename the same entry at once: the second waits for the first, then finds the entry gone and is
// refused; the records stay with the first one's name and no empty entry is left under the second one's.
TEST_F(LookupRepositoryTest, TwoRenamesOfOneEntryAtOnceLeaveTheFirstAndRefuseTheSecond)
{
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Probe', 5)"_s);
    admin.exec(u"INSERT INTO scrap (MACHINEID, TARIH, ADET, REASON) VALUES ('M3', '2026-01-03', 1, 'Probe'), "
               "('M3', '2026-01-04', 1, 'Probe')"_s);
    const QString mine = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    // The first client's rename, under way as the second's comes.
    AdminConnection other;
    // The first rename is written out as plain statements so that it can be held open before its
    // commit: lock the entry, add the new name, move the records, delete the old name.
    other.exec(u"START TRANSACTION"_s);
    other.exec(u"SELECT REASON FROM scrap_reasons WHERE REASON = 'Probe' FOR UPDATE"_s);
    other.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Probe A', 5)"_s);
    other.exec(u"UPDATE scrap SET REASON = 'Probe A' WHERE REASON = 'Probe'"_s);
    other.exec(u"DELETE FROM scrap_reasons WHERE REASON = 'Probe'"_s);
    LookupRepository repo(*db);
    QCoro::Task<void> renaming = repo.update(LookupList::scrapReasons(), u"Probe"_s, {u"Probe B"_s, 5, 0, 0});
    // The second rename is expected to stop at the lock on Probe; it ends the wait as well if it
    // finishes without stopping.
    EXPECT_TRUE(spinUntil([&] { return renaming.isReady() || waitsForRowLock(admin, mine); }));
    other.exec(u"COMMIT"_s);
    try {
        run(std::move(renaming));
        ADD_FAILURE() << "told as saved";
    } catch (const RowGone& e) {
        EXPECT_EQ(e.message(),
                  u"Fire nedeni \"Probe\" listede yok; bu arada adı değiştirilmiş ya da silinmiş olabilir."_s);
    }
    // Both Probe records stand under Probe A, and Probe B does not appear.
    EXPECT_EQ(admin.rows(u"SELECT L.REASON, (SELECT COUNT(*) FROM scrap R WHERE R.REASON = L.REASON) "
                         "FROM scrap_reasons L ORDER BY L.REASON"_s),
              (Table{{u"Çapak"_s, u"3"_s}, {u"Probe A"_s, u"2"_s}}));
}

// Another writer takes the records that name an entry and then the entry (the other order than the lists'): the server
// rolls the program's rename, deletion or scrap edit back as the deadlock's victim. Each is made again from its first
// statement, waits for the other writer and is done once.
TEST_F(LookupRepositoryTest, AChangeChosenAsADeadlocksVictimIsMadeAgainAndDoneOnce)
{
    const QString mine = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    LookupRepository lists(*db);
    ScrapRepository scrap(*db);
    // Id and reason match row 90, which is put in afresh for each case below.
    ScrapEntry listed;
    listed.id = 90;
    listed.reason = u"Probe"_s;
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> change;
        QString foreignFirst; // the other writer's lock on a record
        QString waitsAt;      // the program's statement it holds
        QString foreignThen;  // the other writer's lock on an entry: the deadlock
        QString waitsAgainAt; // the second try's statement, held by that lock
        QString after;        // the entries and what the records name
    };
    // The rename holds the Probe entry and waits for record 90, while the other writer holds 90
    // and then asks for Probe, which closes the circle. The deletion holds Boş and waits at its
    // count for the uncommitted record 91. The scrap edit holds Boş and waits for record 90.
    const Case cases[] = {
        {"a rename",
         [&] {
             return lists.update(LookupList::scrapReasons(), u"Probe"_s, {u"Probe B"_s, 5, 0, 0});
         },
         u"SELECT ID FROM scrap WHERE ID = 90 FOR UPDATE"_s, u"UPDATE scrap SET REASON"_s,
         u"SELECT REASON FROM scrap_reasons WHERE REASON = 'Probe' LOCK IN SHARE MODE"_s,
         u"SELECT REASON FROM scrap_reasons WHERE REASON = 'Probe' FOR UPDATE"_s, u"Boş:0 Çapak:3 Probe B:1"_s},
        {"a deletion", [&] { return lists.remove(LookupList::scrapReasons(), u"Boş"_s); },
         u"INSERT INTO scrap (ID, MACHINEID, TARIH, ADET, REASON) VALUES (91, 'M3', '2026-01-04', 1, 'Boş')"_s,
         u"SELECT COUNT(*) AS USED FROM scrap"_s,
         u"SELECT REASON FROM scrap_reasons WHERE REASON = 'Boş' LOCK IN SHARE MODE"_s,
         u"SELECT REASON FROM scrap_reasons WHERE REASON = 'Boş' FOR UPDATE"_s, u"Çapak:3 Probe:1"_s},
        {"a scrap edit", [&] { return scrap.update(listed, 4, u"Boş"_s, std::nullopt, u"veli"_s); },
         u"SELECT ID FROM scrap WHERE ID = 90 FOR UPDATE"_s, u"SELECT REASON FROM scrap WHERE ID = 90 FOR UPDATE"_s,
         u"SELECT REASON FROM scrap_reasons WHERE REASON = 'Boş' FOR UPDATE"_s,
         u"SELECT REASON FROM scrap_reasons WHERE REASON = 'Boş' LOCK IN SHARE MODE"_s, u"Boş:1 Çapak:3 Probe:0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM scrap WHERE ID >= 90"_s);
        admin.exec(u"DELETE FROM scrap_reasons WHERE REASON <> 'Çapak'"_s);
        admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Probe', 5), ('Boş', 6)"_s);
        admin.exec(
            u"INSERT INTO scrap (ID, MACHINEID, TARIH, ADET, REASON) VALUES (90, 'M3', '2026-01-03', 1, 'Probe')"_s);
        // The count belongs to the server and not to this test, so only the difference matters.
        const int deadlocksBefore = deadlocksSoFar(admin);
        QSignalSpy statements(db.get(), &AppDatabase::statementStarted);
        AdminConnection foreign;
        // InnoDB rolls back the transaction that has changed fewer rows. The other writer's must
        // weigh more, or it would be the victim instead of the program's.
        startHeavierTransaction(foreign, u"2026-01-03"_s);
        foreign.exec(c.foreignFirst);
        QCoro::Task<void> changing = c.change();
        // Both conditions are needed: the program must have reached this statement and be held
        // there. If the other writer asked for the entry earlier, no circle would form.
        ASSERT_TRUE(spinUntil([&] { return runsStatement(admin, mine, c.waitsAt) && waitsForRowLock(admin, mine); }));
        foreign.exec(c.foreignThen); // the deadlock
        EXPECT_EQ(deadlocksSoFar(admin), deadlocksBefore + 1);
        // The second try starts over and now stops at its lock on the entry, which the other
        // writer took when the deadlock was resolved.
        EXPECT_TRUE(spinUntil([&] {
            return changing.isReady() || (runsStatement(admin, mine, c.waitsAgainAt) && waitsForRowLock(admin, mine));
        }));
        EXPECT_FALSE(changing.isReady()) << "not made again";
        // Frees the locks and takes back the other writer's rows. Record 91 vanishes with it, so
        // the deletion finds Boş unused and can go through.
        foreign.exec(u"ROLLBACK"_s);
        try {
            run(std::move(changing));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // Each try opens its own transaction, so 2 means the one rolled back and a single repeat.
        int transactions = 0;
        for (const QList<QVariant>& started : statements)
            transactions += started.first().toString() == u"START TRANSACTION"_s ? 1 : 0;
        EXPECT_EQ(transactions, 2);
        // Joins name and count into one line, such as "Boş:0 Çapak:3 Probe B:1" after the rename.
        QStringList entries;
        for (const auto& row : admin.rows(u"SELECT L.REASON, (SELECT COUNT(*) FROM scrap R WHERE R.REASON = L.REASON) "
                                          "FROM scrap_reasons L ORDER BY L.REASON"_s))
            entries << row[0] + u':' + row[1];
        EXPECT_EQ(entries.join(u' '), c.after);
    }
    // Row 90 is still there from the last case, the scrap edit to 4 by veli; the column has four
    // decimals, hence 4.0000.
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(ADET, ' ', UPDATED_BY) FROM scrap WHERE ID = 90"_s), u"4.0000 veli"_s);
}
