// DB: the user session loads from the test server.
#include "core/acl.h"
#include "core/errors.h"
#include "core/install_config.h"
#include "data/session.h"
#include "db_test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Handed to the sessions built below and read back as APPVER in the activity rows. The expected
// rows spell it out again, so a new value has to be changed there too.
const QString kVersion = u"2.0.30.31"_s;

// Each test starts from the same three users, written by SetUp over a separate admin connection,
// and reads them through a freshly opened database. The database is reset once for the whole
// suite, so a test that alters a table has to put it back itself.
class SessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        AdminConnection admin;
        // Tests leave rows behind, and several expectations compare whole tables, such as the
        // exact list of activity rows. Emptying the tables here also covers a test that ended
        // early.
        for (const char* table : {"users", "aclblocks", "aclsections", "userlogs", "tags", "machines"})
            admin.exec(u"DELETE FROM %1"_s.arg(QLatin1String(table)));
        // ALI: a plain user; VELI: another one; SERVIS: the privileged account of this installation.
        admin.exec(u"INSERT INTO users (USERNAME, TANIM, YETKIKODU) VALUES ('ALI', 'Ali Usta', 'BIRIM AMIRI'), "
                   "('VELI', NULL, NULL), ('SERVIS', 'Servis', 'YONETICI')"_s);
        // Each user gets at least one block row and, below, one section row, because a load is
        // refused when either is absent. VELI holds nothing but -1, so the maintenance tag is open
        // to that user and closed to ALI.
        admin.exec(u"INSERT INTO aclblocks (USERNAME, TAGID) VALUES ('ALI', -1), ('ALI', 1070), ('ALI', 3010), "
                   "('VELI', -1), ('SERVIS', -1)"_s);
        admin.exec(u"INSERT INTO aclsections (USERNAME, MACHINETYPE) VALUES ('ALI', 'CNC'), ('ALI', 'Pres'), "
                   "('VELI', 'Torna'), ('SERVIS', 'CNC')"_s);
        // The configuration is static and outlives the test, hence the reset in TearDown; without
        // it SERVIS would stay the privileged name for whatever runs next.
        InstallConfig::setCurrentForTesting({u"SERVIS"_s, {}});
        db = openTestDatabase(folder);
    }
    void TearDown() override
    {
        InstallConfig::resetCurrentForTesting();
        // Null when SetUp failed before the database was open. After the tag test, which closes
        // the database itself, this is a second close.
        if (db)
            run(db->close());
    }

    // The activity rows as "USERNAME/APPVER/FROMTIMER", oldest first.
    static QStringList activityRows()
    {
        AdminConnection admin;
        QStringList out;
        for (const auto& r : admin.rows(u"SELECT USERNAME, APPVER, FROMTIMER FROM userlogs ORDER BY ID"_s))
            out.append(r[0] + u'/' + r[1] + u'/' + r[2]);
        return out;
    }

    // What the session shows through its getters, taken before and after a load that must fail, so
    // that one comparison proves nothing moved.
    struct Snapshot {
        QString userName, rightsCode, firstUserName;
        QStringList allUserNames, types;
        QSet<int> blocked;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot snapshot(const UserSession& s)
    {
        // The values go in by position. The first three are all QString, so a swap here or in the
        // struct would compile and mix up the fields unnoticed.
        return {s.userName(),     s.rightsCode(),          s.firstUserName(),
                s.allUserNames(), s.allowedMachineTypes(), s.blockedTags()};
    }

    // Declared before db so that it is destroyed after it: the folder outlasts the database opened
    // in it.
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
};

} // namespace

TEST_F(SessionTest, LoadFillsTheSessionAndKeepsTheFirstUser)
{
    UserSession session(*db, kVersion);
    QSignalSpy loaded(&session, &UserSession::loaded);

    // The second argument asks for the list of all user names. Success is an empty optional; a
    // refusal would come back as its text.
    EXPECT_EQ(run(session.load(u"ALI"_s, true)), std::nullopt);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(session.userName(), u"ALI"_s);
    EXPECT_EQ(session.firstUserName(), u"ALI"_s);
    EXPECT_EQ(session.rightsCode(), u"BIRIM AMIRI"_s);
    EXPECT_EQ(session.blockedTags(), (QSet<int>{-1, 1070, 3010}));
    EXPECT_EQ(session.allowedMachineTypes(), (QStringList{u"CNC"_s, u"Pres"_s}));
    // Sorted in a copy, because the order in which the session lists the names is not part of what
    // is tested.
    QStringList names = session.allUserNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{u"ALI"_s, u"SERVIS"_s, u"VELI"_s}));
    // A tag is allowed when it is not among the blocked ones. Loading VELI below replaces ALI's
    // set by {-1}, which turns the maintenance answer from false to true.
    EXPECT_TRUE(session.isAllowed(Acl::kTagGraphs));
    EXPECT_FALSE(session.isAllowed(Acl::kTagMaintenance));
    EXPECT_FALSE(session.isServiceUser());
    EXPECT_FALSE(session.canChangeUser());

    // Another user without the user list: the list and the first user stay; a null rights code reads "".
    EXPECT_EQ(run(session.load(u"VELI"_s, false)), std::nullopt);
    EXPECT_EQ(session.userName(), u"VELI"_s);
    EXPECT_EQ(session.firstUserName(), u"ALI"_s);
    EXPECT_EQ(session.rightsCode(), u""_s);
    EXPECT_EQ(session.allUserNames().size(), 3);
    EXPECT_EQ(session.blockedTags(), (QSet<int>{-1}));
    EXPECT_TRUE(session.isAllowed(Acl::kTagMaintenance));
    EXPECT_FALSE(session.isAllowed(Acl::kMarkerTag));

    // Both loads have already written a row with FROMTIMER 0. This call adds the third, for the
    // current user VELI and not the first user ALI, and its true becomes the 1.
    run(session.logUser(true));
    EXPECT_EQ(activityRows(), (QStringList{u"ALI/2.0.30.31/0"_s, u"VELI/2.0.30.31/0"_s, u"VELI/2.0.30.31/1"_s}));
}

// Two questions are kept apart: isServiceUser() looks at the user loaded now, canChangeUser() at
// the first one. After SERVIS and then ALI the former is false and the latter still true, so the
// privileged account can switch to a plain user and back.
TEST_F(SessionTest, PrivilegedAccountIsRecognisedByItsExactName)
{
    UserSession session(*db, kVersion);
    ASSERT_EQ(run(session.load(u"SERVIS"_s)), std::nullopt);
    EXPECT_TRUE(session.isServiceUser());
    EXPECT_TRUE(session.canChangeUser());

    ASSERT_EQ(run(session.load(u"ALI"_s)), std::nullopt);
    EXPECT_FALSE(session.isServiceUser());
    EXPECT_TRUE(session.canChangeUser());

    // The database finds "servis" as SERVIS, but the name is not the configured one.
    UserSession lower(*db, kVersion);
    ASSERT_EQ(run(lower.load(u"servis"_s)), std::nullopt);
    EXPECT_FALSE(lower.isServiceUser());
    EXPECT_FALSE(lower.canChangeUser());

    // An installation that names no privileged account has none.
    InstallConfig::setCurrentForTesting({});
    // Nothing is loaded again before this line, so the answer follows the configuration at the
    // time of the call and is not fixed when the user is loaded.
    EXPECT_FALSE(session.canChangeUser());
}

TEST_F(SessionTest, RefusedLoadNamesTheReasonLogsTheAttemptAndChangesNothing)
{
    // The setup statements bring the database into the refused state. Cleanup is needed only where
    // the table itself was altered; leftover rows go with the next SetUp.
    struct Case {
        const char* name;
        QStringList setup;
        QString user;
        QString text;
        QStringList cleanup;
    };
    // From the second case on, just one condition is broken and the other rows are there, so the
    // text can come only from that condition. Two equal users need the primary key dropped, and
    // they must be deleted before the key is added again, since it would not accept duplicates.
    const std::vector<Case> cases{
        {"no users row", {}, u"GHOST"_s, u"GHOST kullanıcısı tanımlı değil."_s, {}},
        {"two users rows",
         {u"ALTER TABLE users DROP PRIMARY KEY"_s, u"INSERT INTO users (USERNAME) VALUES ('IKIZ'), ('IKIZ')"_s,
          u"INSERT INTO aclblocks (USERNAME, TAGID) VALUES ('IKIZ', -1)"_s,
          u"INSERT INTO aclsections (USERNAME, MACHINETYPE) VALUES ('IKIZ', 'CNC')"_s},
         u"IKIZ"_s,
         u"IKIZ kullanıcısı tanımlı değil."_s,
         {u"DELETE FROM users WHERE USERNAME = 'IKIZ'"_s, u"ALTER TABLE users ADD PRIMARY KEY (USERNAME)"_s}},
        {"no aclblocks row",
         {u"INSERT INTO users (USERNAME) VALUES ('BLOKSUZ')"_s,
          u"INSERT INTO aclsections (USERNAME, MACHINETYPE) VALUES ('BLOKSUZ', 'CNC')"_s},
         u"BLOKSUZ"_s,
         u"BLOKSUZ kullanıcısı için yetki kaydı (aclblocks) bulunamadı."_s,
         {}},
        {"no aclsections row",
         {u"INSERT INTO users (USERNAME) VALUES ('BIRIMSIZ')"_s,
          u"INSERT INTO aclblocks (USERNAME, TAGID) VALUES ('BIRIMSIZ', -1), ('BIRIMSIZ', 1000)"_s},
         u"BIRIMSIZ"_s,
         u"BIRIMSIZ kullanıcısı için birim yetkisi (aclsections) bulunamadı."_s,
         {}},
    };

    UserSession session(*db, kVersion);
    ASSERT_EQ(run(session.load(u"ALI"_s, true)), std::nullopt);
    // ALI is loaded first so that there is something to lose; a session still empty could not show
    // that a refusal keeps its values.
    const Snapshot before = snapshot(session);
    QSignalSpy loaded(&session, &UserSession::loaded);

    AdminConnection admin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& sql : c.setup)
            admin.exec(sql);
        // Counted afresh in each case because the refused attempts add up: the first case goes
        // from 1 row, ALI's load, to 2.
        const int rowsBefore = activityRows().size();

        EXPECT_EQ(run(session.load(c.user, true)), std::optional<QString>(c.text));

        const QStringList rows = activityRows();
        ASSERT_EQ(rows.size(), rowsBefore + 1);
        // The row carries the name that was asked for, even GHOST, which has no users row at all.
        EXPECT_EQ(rows.last(), c.user + u"/2.0.30.31/0"_s);
        EXPECT_TRUE(snapshot(session) == before);
        EXPECT_EQ(loaded.count(), 0);
        for (const QString& sql : c.cleanup)
            admin.exec(sql);
    }
}

TEST_F(SessionTest, FailingLoadRaisesTheDatabaseErrorAndChangesNothing)
{
    UserSession session(*db, kVersion);
    ASSERT_EQ(run(session.load(u"ALI"_s)), std::nullopt);
    const Snapshot before = snapshot(session);

    AdminConnection admin;
    // With the table gone the server itself reports an error. That is thrown as an exception,
    // unlike a refusal, which load() returns as text.
    admin.exec(u"RENAME TABLE aclsections TO aclsections_away"_s);
    try {
        run(session.load(u"VELI"_s));
        // FAIL() would return from the test here and skip the rename below, leaving the later
        // tests without their table.
        ADD_FAILURE() << "the load did not fail";
    } catch (const DbServerError& e) {
        EXPECT_EQ(e.code(), 1146);
    }
    admin.exec(u"RENAME TABLE aclsections_away TO aclsections"_s);
    EXPECT_TRUE(snapshot(session) == before);
}

TEST_F(SessionTest, SectionListCarriesTypesAsParameters)
{
    AdminConnection admin;
    // Pasted into the statement as text, the last type would close the IN list and make the
    // condition true for every machine, M3 included. The doubled quote is SQL escaping; the stored
    // name has one.
    admin.exec(u"INSERT INTO aclsections (USERNAME, MACHINETYPE) VALUES ('VELI', 'O''Neil \"Pres\"'), "
               "('VELI', 'x) OR (1=1')"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETYPE) VALUES ('M1', 'Torna'), ('M2', 'O''Neil \"Pres\"'), "
               "('M3', 'CNC'), ('M4', 'x) OR (1=1')"_s);

    UserSession session(*db, kVersion);
    ASSERT_EQ(run(session.load(u"VELI"_s)), std::nullopt);
    const AclSqlList list = session.aclSectionSqlList();
    // One placeholder for each section row, numbered from 0: VELI has Torna from SetUp and the two
    // types added here.
    EXPECT_EQ(list.placeholders, u":ACLT0,:ACLT1,:ACLT2"_s);
    EXPECT_EQ(list.params.size(), 3);

    // The caller's own parameters share one map with those of the list, so their names must not
    // take the ACLT form.
    QVariantMap params = list.params;
    params.insert(u"ACTIVE"_s, 1);
    const Rows rows = run(db->query(
        u"SELECT MACHINEID FROM machines WHERE ACTIVE = :ACTIVE AND MACHINETYPE IN (%1) ORDER BY MACHINEID"_s.arg(
            list.placeholders),
        params));
    QStringList ids;
    for (const RowValues& r : rows)
        ids.append(r.str(u"MACHINEID"_s));
    EXPECT_EQ(ids, (QStringList{u"M1"_s, u"M2"_s, u"M4"_s}));
}

TEST_F(SessionTest, UpdateTagsWritesOnlyForThePrivilegedAccountWhileConnected)
{
    AdminConnection admin;
    admin.exec(u"INSERT INTO tags (ID, FORMNAME, FORMCAPTION, COMPONENTNAME, COMPONENTCAPTION) "
               "VALUES (1000, 'Eski', 'Eski', 'Eski', 'Eski')"_s);
    // Reads over the admin connection, so it neither adds to the statement count taken on db nor
    // stops working once db is closed.
    const auto tagRows = [&admin] {
        return admin.rows(u"SELECT ID, FORMNAME, FORMCAPTION, COMPONENTNAME, COMPONENTCAPTION FROM tags ORDER BY ID"_s);
    };
    const auto before = tagRows();

    struct Case {
        const char* name;
        QString user;
    };
    const std::vector<Case> refused{
        {"another user", u"ALI"_s}, {"name in other letter case", u"servis"_s}, {"empty name", u""_s}};
    QSignalSpy statements(db.get(), &AppDatabase::statementStarted);
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        run(Acl::updateTags(*db, c.user, u"TALVORO 2.0, 2026"_s, Acl::mainTags()));
    }
    // Stronger than unchanged rows: a refused call returns before it sends any statement at all.
    EXPECT_EQ(statements.count(), 0);
    EXPECT_EQ(tagRows(), before);

    run(Acl::updateTags(*db, u"SERVIS"_s, u"TALVORO 2.0, 2026"_s, Acl::mainTags()));
    const auto after = tagRows();
    ASSERT_EQ(after.size(), size_t(Acl::mainTags().size()));
    // Rows sorted by ID are compared with the tags by position, so mainTags() has to be in
    // ascending order of id. The caption passed to the call lands in FORMCAPTION, the tag's own in
    // COMPONENTCAPTION.
    for (size_t i = 0; i < after.size(); ++i) {
        const AclTag& tag = Acl::mainTags()[qsizetype(i)];
        EXPECT_EQ(after[i],
                  (std::vector<QString>{QString::number(tag.id), tag.formName, u"TALVORO 2.0, 2026"_s,
                                        tag.componentName, tag.caption}));
    }

    run(db->close());
    // Drops the statements of the successful update. With the table emptied as well, anything the
    // last call sent or wrote would show.
    statements.clear();
    admin.exec(u"DELETE FROM tags"_s);
    run(Acl::updateTags(*db, u"SERVIS"_s, u"İş Emirleri"_s, Acl::customerTags()));
    EXPECT_EQ(statements.count(), 0);
    EXPECT_TRUE(tagRows().empty());
}
