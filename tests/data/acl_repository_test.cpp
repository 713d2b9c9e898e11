// DB: rights are read from and written to the test server.
#include "core/acl.h"
#include "core/errors.h"
#include "core/install_config.h"
#include "data/acl_repository.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Table = std::vector<std::vector<QString>>;

// Runs AclRepository against the test server and checks what it leaves in the tables. SetUp
// empties the tables and seeds the users ALI, SERVIS and BERK, then opens db, the connection the
// repository works on. A second connection, admin, seeds further rows, plants triggers and reads
// results back, so most write checks look at stored rows rather than at the repository's own
// reads. Repository calls are coroutines that run() drives to their result. Tests of refused or
// failed changes compare everything() from before and after the call.
class AclRepositoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        // Tests commit their writes, so rows left by an earlier one would upset exact expectations
        // such as the two users listed or the 14 tags.
        for (const char* table :
             {"users", "aclblocks", "aclsections", "userlogs", "tags", "ekranlar", "machines", "machinetypes"})
            admin.exec(u"DELETE FROM %1"_s.arg(QLatin1String(table)));
        admin.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        // ALI's six display settings (1, 0, 1, 0, 12000, 1) differ in every column from what
        // addUser writes (0, 1, 0, 1, 30000, 0), so a copied user can be told from a fresh one.
        admin.exec(
            u"INSERT INTO users (USERNAME, TANIM, YETKIKODU, SHOW_PARTID, SHOW_PARTTEXT, SHOW_TARGETDURATION, "
            "SHOW_UNIT, UPDATE_INTERVAL, ONLY_TV) VALUES "
            "('ALI', 'Ali Usta', 'BIRIM AMIRI', 1, 0, 1, 0, 12000, 1), ('SERVIS', NULL, NULL, 0, 1, 0, 1, 30000, 0), "
            "('BERK', 'Berk', 'YONETICI', 0, 1, 0, 1, 30000, 0)"_s);
        // The -1 rows are the marker that a stored set of rights carries beside its real blocks;
        // ALI's blocks are therefore 1000 and 2020.
        admin.exec(u"INSERT INTO aclblocks (USERNAME, TAGID) VALUES ('ALI', -1), ('ALI', 1000), ('ALI', 2020), "
                   "('SERVIS', -1), ('BERK', -1)"_s);
        // The quote in O'Neil shows that a type name passes through load, save and copy unchanged.
        admin.exec(u"INSERT INTO aclsections (USERNAME, MACHINETYPE) VALUES ('ALI', 'CNC'), ('ALI', 'O''Neil'), "
                   "('SERVIS', 'CNC'), ('BERK', 'Pres')"_s);
        // ALI's screen 1 holds two machines, so a copy has to carry each pair over. BERK shares
        // the pair 1/M1 with ALI, which shows whether a delete goes by user.
        admin.exec(u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('ALI', '1', 'M1'), ('ALI', '1', 'M2'), "
                   "('ALI', '2', 'M3'), ('BERK', '1', 'M1')"_s);
        admin.exec(u"INSERT INTO userlogs (USERNAME, APPVER) VALUES ('ALI', '2.0.0.1')"_s);
        // SERVIS becomes the account that users() leaves out. The setting outlives the fixture
        // object, so TearDown resets it.
        InstallConfig::setCurrentForTesting({u"SERVIS"_s, {}});
        db = openTestDatabase(folder);
    }
    void TearDown() override
    {
        admin.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        InstallConfig::resetCurrentForTesting();
        // GoogleTest calls TearDown even when SetUp threw, and db is still null if that happened
        // before the database was opened.
        if (db)
            run(db->close());
    }

    Table rowsOf(const QString& sql) { return admin.rows(sql); }
    Table blocksOf(const QString& user)
    {
        // The name goes into the statement as it is, so it must hold no quote. The sort makes the
        // result independent of the order in which rows were written.
        return rowsOf(u"SELECT TAGID FROM aclblocks WHERE USERNAME = '%1' ORDER BY TAGID"_s.arg(user));
    }
    Table sectionsOf(const QString& user)
    {
        return rowsOf(u"SELECT MACHINETYPE FROM aclsections WHERE USERNAME = '%1' ORDER BY MACHINETYPE"_s.arg(user));
    }
    Table screensOf(const QString& user)
    {
        return rowsOf(
            u"SELECT EKRANID, MACHINEID FROM ekranlar WHERE USERID = '%1' ORDER BY EKRANID, MACHINEID"_s.arg(user));
    }
    // Gives no row for a user that does not exist, otherwise one row with the eight values in the
    // order of the SELECT; expected rows must list them in that order.
    Table userRow(const QString& user)
    {
        return rowsOf(u"SELECT TANIM, YETKIKODU, SHOW_PARTID, SHOW_PARTTEXT, SHOW_TARGETDURATION, SHOW_UNIT, "
                      "UPDATE_INTERVAL, ONLY_TV FROM users WHERE USERNAME = '%1'"_s.arg(user));
    }
    // Everything the repository may write, to show that a failed change left it all as it was.
    Table everything()
    {
        Table all;
        for (const char* sql :
             {"SELECT USERNAME, TANIM, YETKIKODU FROM users ORDER BY USERNAME",
              "SELECT USERNAME, TAGID FROM aclblocks ORDER BY USERNAME, TAGID",
              "SELECT USERNAME, MACHINETYPE FROM aclsections ORDER BY USERNAME, MACHINETYPE",
              "SELECT USERID, EKRANID, MACHINEID FROM ekranlar ORDER BY USERID, EKRANID, MACHINEID"}) {
            const Table part = rowsOf(QString::fromLatin1(sql));
            all.insert(all.end(), part.begin(), part.end());
            // A separator row closes each table's part, so rows of neighbouring tables cannot run
            // together and compare equal by chance.
            all.push_back({u"--"_s});
        }
        return all;
    }

    AdminConnection admin;
    TempFolder folder;
    // Declared after folder and so destroyed before it: the folder the database was opened with
    // outlasts it.
    std::unique_ptr<AppDatabase> db;
};

// Builds the shape a one-column SELECT comes back in: col({"-1", "1070"}) is {{"-1"}, {"1070"}}.
Table col(std::initializer_list<const char*> values)
{
    Table t;
    for (const char* v : values)
        t.push_back({QString::fromUtf8(v)});
    return t;
}

} // namespace

TEST_F(AclRepositoryTest, SaveAndLoadRoundTripKeepsTheMarker)
{
    AclRepository repo(*db);
    const UserAcl loaded = run(repo.load(u"ALI"_s));
    // The table holds three rows for ALI, but the marker -1 is not reported as a block.
    EXPECT_EQ(loaded.blocked(), (QList<int>{1000, 2020}));
    EXPECT_EQ(loaded.types(), (QStringList{u"CNC"_s, u"O'Neil"_s}));

    UserAcl edited = loaded.copy();
    edited.unblock(1000);
    edited.block(Acl::kMarkerTag); // never stored twice
    edited.block(1070);
    edited.block(3010);
    edited.disallowType(u"CNC"_s);
    edited.allowType(u"Pres"_s);
    EXPECT_FALSE(edited.sameAs(loaded));
    run(repo.save(u"ALI"_s, edited));

    // From 1000 and 2020, the edit drops 1000 and adds 1070 and 3010, and the marker is stored
    // once beside them. The old row for 1000 must be gone, so save replaces the set rather than
    // adding to it.
    EXPECT_EQ(blocksOf(u"ALI"_s), col({"-1", "1070", "2020", "3010"}));
    EXPECT_EQ(sectionsOf(u"ALI"_s), col({"O'Neil", "Pres"}));
    const UserAcl again = run(repo.load(u"ALI"_s));
    EXPECT_TRUE(again.sameAs(edited));
    EXPECT_EQ(again.blocked().size(), 3);

    // Nothing blocked and no types: the marker row alone, and the user can no longer log in.
    run(repo.save(u"ALI"_s, UserAcl{}));
    EXPECT_EQ(blocksOf(u"ALI"_s), col({"-1"}));
    EXPECT_TRUE(sectionsOf(u"ALI"_s).empty());
    const UserAcl empty = run(repo.load(u"ALI"_s));
    EXPECT_TRUE(empty.blocked().isEmpty());
    EXPECT_TRUE(empty.types().isEmpty());
    // Other users are untouched.
    EXPECT_EQ(sectionsOf(u"BERK"_s), col({"Pres"}));
}

TEST(UserAclTest, SameAsIgnoresOrder)
{
    UserAcl a;
    a.block(1000);
    a.block(2010);
    a.allowType(u"CNC"_s);
    a.allowType(u"Pres"_s);
    UserAcl b;
    b.allowType(u"Pres"_s);
    b.block(2010);
    b.allowType(u"CNC"_s);
    b.block(1000);
    // Blocking 1000 a second time must change nothing, so b still equals a.
    b.block(1000);
    EXPECT_TRUE(a.sameAs(b));
    b.allowType(u"Torna"_s);
    EXPECT_FALSE(a.sameAs(b));
}

TEST(UserAclTest, UserNamePattern)
{
    // The last name has 20 characters, the longest accepted; the rejected list has the same name
    // with one more.
    for (const QString& ok : {u"A"_s, u"ALI_2"_s, u"ABCDEFGHIJKLMNOPQRST"_s})
        EXPECT_TRUE(userNamePattern().match(ok).hasMatch()) << ok.toStdString();
    // "ALI\n" is here because a plain $ in a regular expression also matches before a final
    // newline, which would let this name through.
    for (const QString& bad : {u""_s, u"ali"_s, u"ALİ"_s, u"A B"_s, u"ABCDEFGHIJKLMNOPQRSTU"_s, u"ALI\n"_s})
        EXPECT_FALSE(userNamePattern().match(bad).hasMatch()) << bad.toStdString();
}

TEST_F(AclRepositoryTest, UsersLeaveOutOnlyThePrivilegedAccount)
{
    AclRepository repo(*db);
    const QList<AclUser> users = run(repo.users());
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].userName, u"ALI"_s);
    EXPECT_EQ(users[0].description, u"Ali Usta"_s);
    EXPECT_EQ(users[0].rightsCode, u"BIRIM AMIRI"_s);
    EXPECT_EQ(users[1].userName, u"BERK"_s);

    // The name is compared exactly; an installation that names nobody lists everybody.
    InstallConfig::setCurrentForTesting({u"servis"_s, {}});
    // "servis" does not equal the stored SERVIS, so nobody is hidden and all three users are
    // listed; a comparison that ignored case would still give two.
    EXPECT_EQ(run(repo.users()).size(), 3);
    InstallConfig::setCurrentForTesting({});
    EXPECT_EQ(run(repo.users()).size(), 3);
}

TEST_F(AclRepositoryTest, AddUserWritesTheDefaultsOnce)
{
    AclRepository repo(*db);
    // Rights and a screen are planted for YENI without a users row, as remains of an earlier user.
    // The new user must not inherit them.
    admin.exec(u"INSERT INTO aclsections (USERNAME, MACHINETYPE) VALUES ('YENI', 'Eski')"_s);
    admin.exec(u"INSERT INTO aclblocks (USERNAME, TAGID) VALUES ('YENI', 1000)"_s);
    admin.exec(u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('YENI', '9', 'M9')"_s);

    EXPECT_TRUE(run(repo.addUser({u"YENI"_s, u"Yeni Kişi"_s, u"OPERATOR"_s})));
    EXPECT_TRUE(screensOf(u"YENI"_s).empty()) << "screens of an earlier user of the name go";
    EXPECT_EQ(userRow(u"YENI"_s),
              (Table{{u"Yeni Kişi"_s, u"OPERATOR"_s, u"0"_s, u"1"_s, u"0"_s, u"1"_s, u"30000"_s, u"0"_s}}));
    // These are the marker and the two default blocks; the planted 1000 is gone.
    EXPECT_EQ(blocksOf(u"YENI"_s), col({"-1", "1070", "3010"}));
    EXPECT_TRUE(sectionsOf(u"YENI"_s).empty());

    // A name that exists: false, nothing written.
    const Table before = everything();
    EXPECT_FALSE(run(repo.addUser({u"ALI"_s, u"Başka"_s, u"X"_s})));
    EXPECT_EQ(everything(), before);
}

TEST_F(AclRepositoryTest, CopyUserTakesDisplaySettingsRightsAndScreensWhenAsked)
{
    struct Case {
        const char* name;
        bool withScreens;
        Table screens;
    };
    const std::vector<Case> cases{
        {"with screens", true, {{u"1"_s, u"M1"_s}, {u"1"_s, u"M2"_s}, {u"2"_s, u"M3"_s}}},
        {"without screens", false, {}},
    };
    AclRepository repo(*db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases create KOPYA, and copyUser returns false for a name that exists, so the row
        // from the previous case has to go first.
        admin.exec(u"DELETE FROM users WHERE USERNAME = 'KOPYA'"_s);
        // Left-overs of an earlier user of the name go.
        admin.exec(u"DELETE FROM ekranlar WHERE USERID = 'KOPYA'"_s);
        // This planted screen must vanish in both cases: without screens the expected result is an
        // empty list, not the old 9/M9.
        admin.exec(u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('KOPYA', '9', 'M9')"_s);
        admin.exec(u"DELETE FROM aclblocks WHERE USERNAME = 'KOPYA'"_s);
        admin.exec(u"INSERT INTO aclblocks (USERNAME, TAGID) VALUES ('KOPYA', 1090)"_s);

        EXPECT_TRUE(run(repo.copyUser(u"ALI"_s, {u"KOPYA"_s, u"Kopya"_s, u"OPERATOR"_s}, c.withScreens)));
        // Description and rights code come from the new user's data, the six display settings from
        // ALI.
        EXPECT_EQ(userRow(u"KOPYA"_s),
                  (Table{{u"Kopya"_s, u"OPERATOR"_s, u"1"_s, u"0"_s, u"1"_s, u"0"_s, u"12000"_s, u"1"_s}}));
        EXPECT_EQ(blocksOf(u"KOPYA"_s), blocksOf(u"ALI"_s));
        EXPECT_EQ(sectionsOf(u"KOPYA"_s), sectionsOf(u"ALI"_s));
        EXPECT_EQ(screensOf(u"KOPYA"_s), c.screens);
    }

    // KOPYA still exists from the last case, so the next copy meets a taken name and must return
    // false without touching its rights or screens.
    const Table before = everything();
    EXPECT_FALSE(run(repo.copyUser(u"BERK"_s, {u"KOPYA"_s, u"x"_s, u"y"_s}, true)));
    EXPECT_EQ(everything(), before);
}

TEST_F(AclRepositoryTest, CopyOfAVanishedSourceFailsAndWritesNothing)
{
    AclRepository repo(*db);
    // A successful copy would remove this left-over row, so finding it afterwards shows that the
    // failed copy changed nothing here either.
    admin.exec(u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('KOPYA', '9', 'M9')"_s);
    const Table before = everything();
    try {
        run(repo.copyUser(u"HAYALET"_s, {u"KOPYA"_s, u"Kopya"_s, u"OPERATOR"_s}, true));
        // ADD_FAILURE records the failure without leaving the test, so the comparison of the
        // tables below still runs.
        ADD_FAILURE() << "copy of a missing user succeeded";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"HAYALET kullanıcısı tanımlı değil."_s);
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(AclRepositoryTest, SaveOfAUserAnotherClientDeletedFailsAndWritesNothing)
{
    AclRepository repo(*db);
    UserAcl edited = run(repo.load(u"ALI"_s));
    edited.allowType(u"Pres"_s);
    // Deleted from another computer while this one still lists and edits the user.
    TempFolder otherFolder;
    const auto otherDb = openTestDatabase(otherFolder);
    AclRepository other(*otherDb);
    run(other.deleteUser(u"ALI"_s));
    run(otherDb->close());
    // Taken after the other client's delete, so the comparison shows that save did not write
    // rights rows for a name that has no user.
    const Table before = everything();
    try {
        run(repo.save(u"ALI"_s, edited));
        ADD_FAILURE() << "rights of a deleted user told as saved";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"ALI kullanıcısı bulunamadı; silinmiş olabilir."_s);
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(AclRepositoryTest, DeleteUserKeepsTheActivityLog)
{
    AclRepository repo(*db);
    run(repo.deleteUser(u"ALI"_s));
    EXPECT_TRUE(userRow(u"ALI"_s).empty());
    EXPECT_TRUE(blocksOf(u"ALI"_s).empty());
    EXPECT_TRUE(sectionsOf(u"ALI"_s).empty());
    EXPECT_TRUE(screensOf(u"ALI"_s).empty());
    EXPECT_EQ(rowsOf(u"SELECT USERNAME FROM userlogs"_s), col({"ALI"}));
    // BERK's screen has the same screen and machine as one of ALI's, so a delete that matched on
    // those instead of the user would remove it.
    EXPECT_EQ(screensOf(u"BERK"_s), (Table{{u"1"_s, u"M1"_s}}));
}

TEST_F(AclRepositoryTest, TagsAddTheBuiltInsTheTableLacks)
{
    AclRepository repo(*db);
    const QList<AclTagRow> builtIns = run(repo.tags());
    // SetUp emptied the tags table, so the result is the built-in list alone, in its own order.
    ASSERT_EQ(builtIns.size(), 14);
    for (qsizetype i = 0; i < builtIns.size(); ++i) {
        const AclTag& tag = Acl::builtInTags()[i];
        EXPECT_EQ(builtIns[i], (AclTagRow{tag.id, tag.formName, tag.componentName, tag.caption}));
    }

    // 2020 and 1000 are also built-in ids and 5000 is not, so the list grows by one, from 14 to
    // 15.
    admin.exec(u"INSERT INTO tags (ID, FORMNAME, FORMCAPTION, COMPONENTNAME, COMPONENTCAPTION) VALUES "
               "(2020, 'FormPartAssign', 'CNC', 'ActionDeletePart', 'Sil (eski)'), "
               "(5000, 'AForm', NULL, NULL, NULL), (1000, 'FormMain', 'x', 'SpeedButton2', 'Grafikler')"_s);
    const QList<AclTagRow> mixed = run(repo.tags());
    ASSERT_EQ(mixed.size(), 15);
    // Rows of the table come before the added built-ins, here in the order of their form names,
    // which puts 5000 first despite its higher id. NULL columns read as empty text.
    EXPECT_EQ(mixed[0], (AclTagRow{5000, u"AForm"_s, u""_s, u""_s}));
    EXPECT_EQ(mixed[1].id, 1000);
    EXPECT_EQ(mixed[2], (AclTagRow{2020, u"FormPartAssign"_s, u"ActionDeletePart"_s, u"Sil (eski)"_s}));
    QList<int> rest;
    for (qsizetype i = 3; i < mixed.size(); ++i)
        rest.append(mixed[i].id);
    // The 12 built-ins the table lacks follow in their own order; 1000 and 2020 are not repeated.
    EXPECT_EQ(rest, (QList<int>{1010, 1020, 1030, 1040, 1050, 1060, 1070, 1080, 1090, 2010, 2030, 3010}));
}

TEST_F(AclRepositoryTest, MachineTypesJoinTheListAndTheMachines)
{
    admin.exec(u"INSERT INTO machinetypes (MACHINE_TYPE) VALUES ('Pres'), ('Boya')"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETYPE) VALUES ('M1', 'CNC'), ('M2', 'Pres'), ('M3', NULL), "
               "('M4', 'CNC')"_s);
    AclRepository repo(*db);
    // Pres is in both tables and CNC on two machines, yet each appears once; M3's NULL type gives
    // no entry, and the names come sorted.
    EXPECT_EQ(run(repo.machineTypes()), (QStringList{u"Boya"_s, u"CNC"_s, u"Pres"_s}));
}

TEST_F(AclRepositoryTest, FailureInsideATransactionRollsEverythingBack)
{
    struct Case {
        const char* name;
        // The text that follows the trigger's name in CREATE TRIGGER: its timing, table and body.
        QString trigger;
        std::function<QCoro::Task<void>(AclRepository&)> change;
    };
    const std::vector<Case> cases{
        {"save fails at its last insert",
         u"BEFORE INSERT ON aclsections FOR EACH ROW IF NEW.MACHINETYPE = 'Son' THEN "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s,
         [](AclRepository& r) -> QCoro::Task<void> {
             UserAcl rights;
             rights.block(1090);
             rights.allowType(u"Torna"_s);
             // The trigger lets Torna pass and raises its error at Son, so the transaction already
             // has work to undo when it fails.
             rights.allowType(u"Son"_s);
             co_await r.save(u"ALI"_s, rights);
         }},
        {"addUser fails at its last block",
         u"BEFORE INSERT ON aclblocks FOR EACH ROW IF NEW.TAGID = 3010 THEN "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s,
         [](AclRepository& r) -> QCoro::Task<void> {
             co_await r.addUser({u"YENI"_s, u"Yeni"_s, u""_s});
         }},
        {"copyUser fails at the screens",
         u"BEFORE INSERT ON ekranlar FOR EACH ROW "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"_s,
         [](AclRepository& r) -> QCoro::Task<void> {
             // Screens must be asked for here: the trigger sits on ekranlar and would not fire
             // without an insert there.
             co_await r.copyUser(u"ALI"_s, {u"KOPYA"_s, u"Kopya"_s, u""_s}, true);
         }},
        {"deleteUser fails at the user row",
         u"BEFORE DELETE ON users FOR EACH ROW "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"_s,
         [](AclRepository& r) -> QCoro::Task<void> {
             co_await r.deleteUser(u"ALI"_s);
         }},
    };
    AclRepository repo(*db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"CREATE TRIGGER fail_here "_s + c.trigger);
        const Table before = everything();
        try {
            run(c.change(repo));
            ADD_FAILURE() << "the change did not fail";
        } catch (const DbServerError& e) {
            // The text proves that the planted trigger caused the failure and not some other
            // server error.
            EXPECT_EQ(e.message(), u"injected"_s);
        }
        // The next case creates a trigger of the same name, so this one must be gone by then.
        admin.exec(u"DROP TRIGGER fail_here"_s);
        EXPECT_EQ(everything(), before);
        // The connection goes on: the queue was released.
        EXPECT_EQ(run(db->query(u"SELECT 1 AS ONE"_s)).size(), 1);
    }
}
