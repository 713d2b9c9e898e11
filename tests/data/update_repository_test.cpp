// DB: releases are read from the test server.
#include "core/errors.h"
#include "data/update_repository.h"
#include "db_test_support.h"
#include "print_qt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Tests how a release is published to the database in parts and downloaded again as an installer
// file. A publish first stores its parts as staged rows, then switches to them in one transaction
// that replaces the release row, then removes other versions' parts; tests break in at each of
// these steps and check which release is left in force. Download works from the row that latest()
// returned and must yield the published bytes or an AppError. The fixture drives the repository
// through db, while a second connection, gui, inspects and damages the tables behind its back.
const QString kMissing = u"Güncelleme paketi sunucuda eksik. Paketi yeniden yayınlayın."_s;
// Covers content that is there but wrong, and also a file name that can't be used; kMissing is for
// a part whose row is gone.
const QString kCorrupt = u"İndirilen paket bozuk. Tekrar deneyin."_s;
// The tests choose part counts through this unit. A part holds 4 MiB, so 3 * kMiB makes one part,
// 5 * kMiB two and 9 * kMiB three.
constexpr qsizetype kMiB = 1024 * 1024;

// The same seed gives the same bytes on each run, so a failure can be repeated; different seeds
// keep one release's content from passing for another's.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    // Division rounds down, so one extra word covers the remainder: size 1 gives 0 + 1 words, 4
    // bytes, of which 1 is used. It also keeps the buffer non-empty for size 0.
    std::vector<quint32> words(size_t(size / 4 + 1));
    gen.fillRange(words.data(), words.size());
    // QByteArray copies the bytes here, so the vector may go out of scope.
    return QByteArray(reinterpret_cast<const char*>(words.data()), size);
}

// Lowercase hex, 64 characters, the form in which the release row's digest is compared.
QString sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The database is rebuilt once for the suite and shared by its tests, so SetUp empties both
// release tables before each one. TMPDIR is redirected for the length of a test, which keeps the
// update folder inside tmp and lets tests list or wreck it freely.
class UpdateRepositoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        gui.exec(u"DELETE FROM app_releases"_s);
        gui.exec(u"DELETE FROM app_release_chunks"_s);
        gui.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        // The update folder goes under this test's own temp folder.
        m_oldTmp = qgetenv("TMPDIR");
        // Must come before a test's first call of updateFolder(), which derives its path from the
        // temp folder.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        db = openTestDatabase(folder);
    }
    void TearDown() override
    {
        // An ASSERT that fails leaves the test body early but still reaches TearDown, so a trigger
        // set up there doesn't outlive its test and break the next one.
        gui.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        qputenv("TMPDIR", m_oldTmp);
        // db is still null if SetUp threw before opening it. A test may already have closed the
        // connection itself, as MinimumVersionIsKeptUntilReplaced does, so this can be a second
        // close.
        if (db)
            run(db->close());
    }

    // Names in the update folder, hidden ones included.
    QStringList folderEntries()
    {
        // Hidden files are listed so that a partial download left under a dotted name would show
        // up too.
        return QDir(UpdateRepository::updateFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Returns the text of the AppError that the download raised. Another kind of exception passes
    // through and fails the test.
    QString downloadFailure(UpdateRepository& repo, const AppRelease& release)
    {
        try {
            run(repo.download(release));
        } catch (const AppError& e) {
            return e.message();
        }
        // A download that succeeds gives this marker, which equals none of the expected texts, so
        // the caller's comparison fails and shows why.
        return u"(no AppError)"_s;
    }

    // A connection separate from db: its statements are not signalled by db's statementStarted, so
    // they neither disturb the statement counts nor set off the hooks.
    AdminConnection gui{u"Talvoro_GUI"_s};
    TempFolder tmp;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    QByteArray m_oldTmp;
};

} // namespace

TEST_F(UpdateRepositoryTest, PublishAndDownloadRoundTrip)
{
    struct Case {
        const char* name;
        qsizetype size;
        int parts;
    };
    // Sizes sit on both sides of the part limit: 4194304 bytes fill one part and one byte more
    // opens a second. 20 MiB + 12345 fills five parts and starts a sixth. An empty installer has a
    // release row and no parts.
    const std::vector<Case> cases{
        {"empty", 0, 0},
        {"one byte", 1, 1},
        {"two bytes", 2, 1},
        {"exactly one part", 4194304, 1},
        {"one byte more", 4194305, 2},
        {"about 20 MiB", 20 * kMiB + 12345, 6},
    };
    UpdateRepository repo(*db);
    quint32 seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = randomBytes(c.size, seed++);
        // The seed has already moved on, so the first case is published as 2.0.2.1. Each case gets
        // a version of its own, which makes each publish clear away the one before.
        const QString version = u"2.0.%1.1"_s.arg(seed);
        QList<double> published;
        run(repo.publish(version, u"C:\\build\\Talvoro_Setup.exe"_s, bytes, u"Notlar"_s, std::nullopt,
                         [&published](double p) { published.append(p); }));
        // Publishing reports progress once per stored part, so an empty installer reports none and
        // last() must not be called on the list.
        EXPECT_EQ(published.size(), c.parts);
        if (c.parts > 0) {
            EXPECT_EQ(published.last(), 1.0);
        }
        // Counted without a filter on the version: parts left from the previous case would raise
        // the number.
        EXPECT_EQ(gui.scalar(u"SELECT COUNT(*) FROM app_release_chunks"_s), QString::number(c.parts));
        EXPECT_EQ(gui.scalar(u"SELECT COUNT(*) FROM app_releases"_s), u"1"_s);

        const std::optional<AppRelease> release = run(repo.latest());
        ASSERT_TRUE(release);
        EXPECT_EQ(release->version, version);
        // The name is stored as given, path included; it is cut down to a bare file name only when
        // the download saves it.
        EXPECT_EQ(release->fileName, u"C:\\build\\Talvoro_Setup.exe"_s);
        EXPECT_EQ(release->size, c.size);
        EXPECT_EQ(release->sha256, sha(bytes));
        EXPECT_EQ(release->parts, c.parts);
        EXPECT_EQ(release->notes, std::optional<QString>(u"Notlar"_s));

        QList<double> progress;
        const QString path = run(repo.download(*release, [&progress](double p) { progress.append(p); }));
        EXPECT_EQ(QFileInfo(path).fileName(), u"Talvoro_Setup.exe"_s);
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(UpdateRepository::updateFolder()).absoluteFilePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        EXPECT_TRUE(saved == bytes);
        EXPECT_EQ(sha(saved), release->sha256);
        // Download reads in slices smaller than a part and reports after each. The division rounds
        // up, so one byte gives 1 report and an empty file 0.
        EXPECT_EQ(progress.size(), (c.size + UpdateRepository::kSliceBytes - 1) / UpdateRepository::kSliceBytes);
        if (!progress.isEmpty()) {
            EXPECT_EQ(progress.last(), 1.0);
        }
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_NO_THROW(UpdateRepository::verifyInstaller(path, release->sha256));
        // From the second case on, the download replaces the file of the case before, and no
        // working file may stay beside it.
        EXPECT_EQ(folderEntries(), QStringList{u"Talvoro_Setup.exe"_s});
    }
    // Only the last release's chunks remain.
    EXPECT_EQ(gui.scalar(u"SELECT COUNT(DISTINCT VERSION) FROM app_release_chunks"_s), u"1"_s);
}

TEST_F(UpdateRepositoryTest, UpdateFolderIsTheUsersOwn)
{
    const QString dir = UpdateRepository::updateFolder();
    EXPECT_TRUE(dir.startsWith(tmp.path()));
    // Masks out the owner's bits: nothing may be left for group or others.
    EXPECT_EQ(QFileInfo(dir).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                     | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    // Opened up by somebody: closed again before use.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    // Called for its effect: each call checks the folder again and tightens the permissions of one
    // that already exists.
    UpdateRepository::updateFolder();
    EXPECT_FALSE(QFileInfo(dir).permissions() & QFileDevice::ReadOther);

    // A link planted in its place is refused.
    QDir(dir).removeRecursively();
    // The folder had to be removed first, since a link can't be made over an existing name. It
    // points to a real, writable folder, so only the fact that it is a link can cause the refusal.
    ASSERT_TRUE(QFile::link(folder.path(), dir));
    EXPECT_THROW(UpdateRepository::updateFolder(), AppError);
    // Removes the link itself; the folder it points to stays.
    QFile::remove(dir);
}

TEST_F(UpdateRepositoryTest, InstallerNameStaysInTheFolder)
{
    struct Case {
        QString fileName;
        std::optional<QString> saved;
    };
    // Both slash and backslash separate folders, whatever system runs the test, and only what
    // follows the last one counts: "C:\\build\\Talvoro_Setup.exe" gives "Talvoro_Setup.exe", while
    // "builds/.." gives ".." and is refused. An empty rest, a dot name or a colon in the rest
    // gives no name. A leading dot alone is accepted.
    const std::vector<Case> cases{
        {u"Talvoro_Setup.exe"_s, u"Talvoro_Setup.exe"_s},
        {u"C:\\build\\Talvoro_Setup.exe"_s, u"Talvoro_Setup.exe"_s},
        {u"../../etc/Talvoro_Setup.exe"_s, u"Talvoro_Setup.exe"_s},
        {u"dir/.hidden"_s, u".hidden"_s},
        {u""_s, std::nullopt},
        {u"."_s, std::nullopt},
        {u".."_s, std::nullopt},
        {u"builds/.."_s, std::nullopt},
        {u"C:\\.."_s, std::nullopt},
        {u"out/"_s, std::nullopt},
        {u"C:setup.exe"_s, std::nullopt},
        {u"setup.exe:stream"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        EXPECT_EQ(UpdateRepository::installerFileName(c.fileName), c.saved);
    }

    // A refused name is refused before anything is downloaded or written.
    UpdateRepository repo(*db);
    // Publishing takes the name unchecked; the refusal belongs to the download.
    run(repo.publish(u"2.0.1"_s, u".."_s, randomBytes(1000, 7), std::nullopt, std::nullopt));
    const AppRelease release = *run(repo.latest());
    // The spy starts after latest(), so it counts the download's statements alone.
    QSignalSpy statements(db.get(), &AppDatabase::statementStarted);
    EXPECT_EQ(downloadFailure(repo, release), kCorrupt);
    EXPECT_EQ(statements.count(), 0);
    // Not even the update folder has been created under tmp, so the name is checked before
    // updateFolder() is called.
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(UpdateRepositoryTest, RepublishReplacesTheSameVersion)
{
    UpdateRepository repo(*db);
    // Two parts, followed by a replacement of one part: if part 1 of the first upload stayed
    // behind, the chunk count below would be 2.
    const QByteArray first = randomBytes(5 * kMiB, 11);
    const QByteArray second = randomBytes(3 * kMiB, 12);
    run(repo.publish(u"2.0.5"_s, u"a.exe"_s, first, u"eski"_s, std::nullopt));
    run(repo.publish(u"2.0.5"_s, u"b.exe"_s, second, std::nullopt, std::nullopt));

    // The row is replaced as a whole: the old notes don't survive a publish without notes. 3 MiB
    // is 3145728 bytes and fits one part.
    EXPECT_EQ(gui.rows(u"SELECT VERSION, FILE_NAME, SIZE, PARTS, NOTES IS NULL FROM app_releases"_s),
              (std::vector<std::vector<QString>>{{u"2.0.5"_s, u"b.exe"_s, u"3145728"_s, u"1"_s, u"1"_s}}));
    EXPECT_EQ(gui.scalar(u"SELECT COUNT(*) FROM app_release_chunks"_s), u"1"_s);
    const AppRelease release = *run(repo.latest());
    EXPECT_EQ(release.notes, std::nullopt);
    QFile file(run(repo.download(release)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == second);
}

TEST_F(UpdateRepositoryTest, MinimumVersionIsKeptUntilReplaced)
{
    struct Step {
        QString version;
        std::optional<QString> given;
        std::optional<QString> inForce;
    };
    // A publish without a minimum takes over the one in force: 2.0.3 gives none and keeps 2.0.1.
    // The last step republishes 2.0.4 without one, and the 2.0.3 set by its own earlier publish
    // must still hold.
    const std::vector<Step> steps{
        {u"2.0.1"_s, std::nullopt, std::nullopt}, {u"2.0.2"_s, u"2.0.1"_s, u"2.0.1"_s},
        {u"2.0.3"_s, std::nullopt, u"2.0.1"_s},   {u"2.0.4"_s, u"2.0.3"_s, u"2.0.3"_s},
        {u"2.0.4"_s, std::nullopt, u"2.0.3"_s},
    };
    UpdateRepository repo(*db);
    // With no release published, both reads give an empty result and don't throw.
    EXPECT_EQ(run(repo.minVersion()), std::nullopt);
    EXPECT_EQ(run(repo.latest()), std::nullopt);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.version.toStdString());
        run(repo.publish(s.version, u"s.exe"_s, randomBytes(10, 3), std::nullopt, s.given));
        EXPECT_EQ(run(repo.minVersion()), s.inForce);
        EXPECT_EQ(run(repo.latest())->version, s.version);
    }
    // minVersion never fails: without a connection it gives none.
    run(db->close());
    EXPECT_EQ(run(repo.minVersion()), std::nullopt);
}

TEST_F(UpdateRepositoryTest, BrokenChunksGiveTheirTextsAndWriteNoFile)
{
    struct Case {
        const char* name;
        QString damage;
        QString text;
    };
    // The 5 MiB installer has part 0 with 4 MiB and part 1 with 1 MiB, so damage to part 1 comes
    // to light only after part 0 was read. Taking 70000 off SIZE still leaves a size that needs
    // two parts, so the part count alone can't reveal it; PARTS = 1 is too few for the size.
    const std::vector<Case> cases{
        {"missing chunk", u"DELETE FROM app_release_chunks WHERE PART = 1"_s, kMissing},
        {"corrupted chunk", u"UPDATE app_release_chunks SET DATA = INSERT(DATA, 70000, 1, 'x') WHERE PART = 1"_s,
         kCorrupt},
        {"short chunk", u"UPDATE app_release_chunks SET DATA = LEFT(DATA, 1000) WHERE PART = 1"_s, kCorrupt},
        {"size a slice short", u"UPDATE app_releases SET SIZE = SIZE - 70000"_s, kCorrupt},
        {"parts that do not fit", u"UPDATE app_releases SET PARTS = 1"_s, kCorrupt},
        {"digest of another file", u"UPDATE app_releases SET SHA256 = REPEAT('0', 64)"_s, kCorrupt},
    };
    UpdateRepository repo(*db);
    const QByteArray bytes = randomBytes(5 * kMiB, 21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Publishing the same version and bytes again repairs the damage of the previous case.
        run(repo.publish(u"2.0.9"_s, u"Talvoro_Setup.exe"_s, bytes, std::nullopt, std::nullopt));
        // An installer saved before stays as it was.
        const QString dir = UpdateRepository::updateFolder();
        QFile earlier(QDir(dir).filePath(u"Talvoro_Setup.exe"_s));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier");
        earlier.close();

        gui.exec(c.damage);
        // latest() runs after the damage, so the download works from the altered release row where
        // the case changed that one.
        EXPECT_EQ(downloadFailure(repo, *run(repo.latest())), c.text);
        // A failed download removes what it had written and never touches the installer's final
        // name.
        EXPECT_EQ(folderEntries(), QStringList{u"Talvoro_Setup.exe"_s});
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier");
        earlier.close();
    }
}

TEST_F(UpdateRepositoryTest, SurplusPartsAreNotRead)
{
    UpdateRepository repo(*db);
    const QByteArray bytes = randomBytes(100000, 5);
    run(repo.publish(u"2.0.9"_s, u"s.exe"_s, bytes, std::nullopt, std::nullopt));
    // The size needs a single part, so the claimed count is far too high. Too few parts is an
    // error, but too many is not: reading ends once SIZE bytes have come.
    gui.exec(u"UPDATE app_releases SET PARTS = 1000000"_s);
    QSignalSpy statements(db.get(), &AppDatabase::statementStarted);
    QFile file(run(repo.download(*run(repo.latest()))));
    // 100000 bytes take two slices. A download that trusted PARTS would send far more statements.
    EXPECT_EQ(statements.count(), 1 + 2); // latest, then two slices
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == bytes);
}

TEST_F(UpdateRepositoryTest, SavedInstallerIsCheckedAgainBeforeStart)
{
    UpdateRepository repo(*db);
    run(repo.publish(u"2.0.9"_s, u"s.exe"_s, randomBytes(70000, 9), std::nullopt, std::nullopt));
    const AppRelease release = *run(repo.latest());
    const QString path = run(repo.download(release));
    EXPECT_NO_THROW(UpdateRepository::verifyInstaller(path, release.sha256));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Overwrites one byte in place, so the length stays the same and only the digest can tell the
    // difference.
    file.seek(100);
    file.write("X");
    // Flushes the change to disk before verifyInstaller reads the file.
    file.close();
    try {
        UpdateRepository::verifyInstaller(path, release.sha256);
        ADD_FAILURE() << "a changed installer passed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kCorrupt);
    }
    QFile::remove(path);
    // A file that has vanished since the download is refused as well, with an AppError.
    EXPECT_THROW(UpdateRepository::verifyInstaller(path, release.sha256), AppError);
}

TEST_F(UpdateRepositoryTest, FailedReleaseRowKeepsThePublishedRelease)
{
    UpdateRepository repo(*db);
    const QByteArray old = randomBytes(200000, 31);
    run(repo.publish(u"2.0.1"_s, u"s.exe"_s, old, std::nullopt, u"2.0.0"_s));
    // Parts go into another table, so the upload succeeds and the failure hits the switch, where
    // the new release row is inserted.
    gui.exec(u"CREATE TRIGGER fail_here BEFORE INSERT ON app_releases FOR EACH ROW "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"_s);
    EXPECT_THROW(run(repo.publish(u"2.0.2"_s, u"s.exe"_s, randomBytes(300000, 32), std::nullopt, u"2.0.2"_s)),
                 DbServerError);
    gui.exec(u"DROP TRIGGER fail_here"_s);

    const AppRelease release = *run(repo.latest());
    EXPECT_EQ(release.version, u"2.0.1"_s);
    // The minimum lives in the release row, so the failed publish's 2.0.2 is rolled back together
    // with its version.
    EXPECT_EQ(run(repo.minVersion()), std::optional<QString>(u"2.0.0"_s));
    QFile file(run(repo.download(release)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old parts must still be there: they may be removed only after the switch has been
    // committed.
    EXPECT_TRUE(file.readAll() == old);
}

// The clean-up after the switch fails: the new release is live all the same, and says so; the parts left over go
// with the next publish.
TEST_F(UpdateRepositoryTest, FailedCleanUpAfterTheSwitchLeavesTheReleaseLive)
{
    UpdateRepository repo(*db);
    run(repo.publish(u"2.0.1"_s, u"eski.exe"_s, randomBytes(1000, 51), std::nullopt, u"2.0.0"_s));
    // Only rows of 2.0.1 refuse deletion, so the switch itself goes through and just the clean-up
    // of the old version fails.
    gui.exec(u"CREATE TRIGGER fail_here BEFORE DELETE ON app_release_chunks FOR EACH ROW "
             "IF OLD.VERSION = '2.0.1' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    const QByteArray next = randomBytes(300000, 52);
    try {
        run(repo.publish(u"2.0.2"_s, u"yeni.exe"_s, next, std::nullopt, std::nullopt));
        ADD_FAILURE() << "the failed clean-up was not told";
    } catch (const ReleaseCleanupFailed& e) {
        try {
            // The exception carries the server's error as its cause; rethrowing it is the way to
            // check its type and text.
            std::rethrow_exception(e.cause());
        } catch (const DbServerError& cause) {
            EXPECT_EQ(cause.message(), u"injected"_s);
        }
    }
    gui.exec(u"DROP TRIGGER fail_here"_s);

    EXPECT_EQ(gui.rows(u"SELECT VERSION, FILE_NAME, MIN_VERSION FROM app_releases"_s),
              (std::vector<std::vector<QString>>{{u"2.0.2"_s, u"yeni.exe"_s, u"2.0.0"_s}}));
    QFile file(run(repo.download(*run(repo.latest()))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == next);
    // The leftover parts of 2.0.1 don't disturb the download above, which reads by version.
    EXPECT_EQ(gui.scalar(u"SELECT GROUP_CONCAT(DISTINCT VERSION ORDER BY VERSION) FROM app_release_chunks"_s),
              u"2.0.1,2.0.2"_s);

    // Clean-up removes parts of versions other than the one just published, not merely of the one
    // before, so the leftovers of 2.0.1 go together with 2.0.2.
    run(repo.publish(u"2.0.3"_s, u"son.exe"_s, randomBytes(10, 53), std::nullopt, std::nullopt));
    EXPECT_EQ(gui.scalar(u"SELECT GROUP_CONCAT(DISTINCT VERSION) FROM app_release_chunks"_s), u"2.0.3"_s);
}

// Publishing the version in force again: until the new parts are all stored, every client still downloads the old
// release whole, and a failed upload leaves it so.
TEST_F(UpdateRepositoryTest, RepublishKeepsTheReleaseInForceWholeUntilTheNewPartsAreStored)
{
    UpdateRepository repo(*db);
    const QByteArray old = randomBytes(5 * kMiB, 41);
    run(repo.publish(u"2.0.9"_s, u"eski.exe"_s, old, u"eski"_s, u"2.0.1"_s));
    // The new release's second part fails on the way.
    gui.exec(u"CREATE TRIGGER fail_here BEFORE INSERT ON app_release_chunks FOR EACH ROW "
             "IF NEW.PART NOT IN (0, -1) THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    const QByteArray next = randomBytes(6 * kMiB, 42);
    // The second round starts with the staged part that the first one may have left, which must
    // not get in the way of a new upload.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_THROW(run(repo.publish(u"2.0.9"_s, u"yeni.exe"_s, next, std::nullopt, std::nullopt)), DbServerError);
        const AppRelease release = *run(repo.latest());
        EXPECT_EQ(release.fileName, u"eski.exe"_s);
        QFile file(run(repo.download(release)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == old);
    }
    gui.exec(u"DROP TRIGGER fail_here"_s);

    run(repo.publish(u"2.0.9"_s, u"yeni.exe"_s, next, std::nullopt, std::nullopt));
    EXPECT_EQ(gui.rows(u"SELECT VERSION, FILE_NAME, PARTS, MIN_VERSION FROM app_releases"_s),
              (std::vector<std::vector<QString>>{{u"2.0.9"_s, u"yeni.exe"_s, u"2"_s, u"2.0.1"_s}}));
    // The switch gives staged parts their final numbers, so no negative ones remain; 6 MiB makes
    // parts 0 and 1.
    EXPECT_EQ(gui.scalar(u"SELECT GROUP_CONCAT(PART ORDER BY PART) FROM app_release_chunks"_s), u"0,1"_s);
    QFile file(run(repo.download(*run(repo.latest()))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == next);
}

// Another client publishing at the same time touches this publish's staged parts before its switch: its clean-up of
// other versions removes them, or a publish of the same version replaces them. The switch is refused, and the release
// in force stays whole.
TEST_F(UpdateRepositoryTest, StagedPartsChangedByAnotherPublishAreNotMadeLive)
{
    struct Case {
        const char* name;
        QString otherClient;
    };
    // The first case takes the staged rows away. The second keeps their number and alters the
    // content of part 1, staged as -2, so counting rows would not notice it: the switch has to
    // compare digests.
    const std::vector<Case> cases{
        {"clean-up of another version", u"DELETE FROM app_release_chunks WHERE VERSION <> '2.0.1'"_s},
        {"same version staged again",
         u"UPDATE app_release_chunks SET DATA = 'foreign' WHERE VERSION = '2.0.2' AND PART = -2"_s},
    };
    UpdateRepository repo(*db);
    const QByteArray old = randomBytes(1000, 61);
    run(repo.publish(u"2.0.1"_s, u"eski.exe"_s, old, std::nullopt, std::nullopt));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Between the last staged part and the switch.
        bool done = false;
        // The slot runs within the signal, so the other client's change is stored before the
        // publish goes on to check its parts.
        const auto hook = QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
            // Acts on the first transaction only. The flag is set before the statement runs and
            // later proves that the interference took place.
            if (done || sql != u"START TRANSACTION"_s)
                return;
            done = true;
            gui.exec(c.otherClient);
        });
        try {
            run(repo.publish(u"2.0.2"_s, u"yeni.exe"_s, randomBytes(5 * kMiB, 62), std::nullopt, std::nullopt));
            ADD_FAILURE() << "published with parts it did not send";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), u"Yüklenen parçalar eksik ya da değişmiş; başka bir yayın aynı anda sürmüş "
                                   "olabilir. Tekrar deneyin."_s);
        }
        // The slot holds references to done and c, which end with this round, and must not fire
        // for the reads below.
        QObject::disconnect(hook);
        EXPECT_TRUE(done);
        const AppRelease release = *run(repo.latest());
        EXPECT_EQ(release.fileName, u"eski.exe"_s);
        QFile file(run(repo.download(release)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == old);
    }
}

// Another writer holds the release in force and then asks for the staged parts while this publish switches to them:
// the server rolls the switch back as the deadlock's victim. The switch alone is made again (the parts were sent
// before it and stay as sent), waits for the other writer and makes the release live once, whole.
TEST_F(UpdateRepositoryTest, ASwitchChosenAsADeadlocksVictimIsMadeAgainAndPublishesOnce)
{
    UpdateRepository repo(*db);
    run(repo.publish(u"2.0.1"_s, u"eski.exe"_s, randomBytes(1000, 71), std::nullopt, u"2.0.0"_s));
    // The server's id of the publishing connection, by which the admin connection can watch what
    // it runs and waits for.
    const QString mine = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    AdminConnection foreign;
    AdminConnection admin;
    const int deadlocksBefore = deadlocksSoFar(admin);
    int transactions = 0;
    // Counts each transaction the publish starts, but sets up the conflict in the first alone, so
    // that the repeated switch can succeed.
    const auto hook = QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
        if (sql != u"START TRANSACTION"_s || ++transactions > 1)
            return;
        // InnoDB tends to roll back the transaction that has changed less, so the foreign one is
        // made the heavier to make the publish the victim.
        startHeavierTransaction(foreign, u"2026-01-05"_s);
        // Locks the row of the release in force, which the switch must delete.
        foreign.exec(u"SELECT PLATFORM FROM Talvoro_GUI.app_releases WHERE PLATFORM = 'windows' FOR UPDATE"_s);
    });
    const QByteArray bytes = randomBytes(9 * kMiB, 72);
    QCoro::Task<void> publishing = repo.publish(u"2.0.2"_s, u"yeni.exe"_s, bytes, std::nullopt, std::nullopt);
    // The foreign transaction may ask for the parts only once the publish is blocked on the
    // release row; asked earlier, there would be no cycle yet.
    ASSERT_TRUE(spinUntil([&] {
        return runsStatement(admin, mine, u"DELETE FROM Talvoro_GUI.app_releases"_s) && waitsForRowLock(admin, mine);
    }));
    // Closes the circle: the publish holds the staged parts and waits for the release row, while
    // foreign holds that row and wants the parts. The server rolls the publish back and this
    // statement gets its locks.
    foreign.exec(u"SELECT PART FROM Talvoro_GUI.app_release_chunks WHERE VERSION = '2.0.2' FOR UPDATE"_s);
    EXPECT_EQ(deadlocksSoFar(admin), deadlocksBefore + 1);
    // The repeated switch begins by checking the staged parts, now locked by foreign, and waits
    // there. isReady() ends the wait early if the publish gave up instead.
    EXPECT_TRUE(spinUntil([&] {
        return publishing.isReady()
            || (runsStatement(admin, mine, u"SELECT SHA2(DATA, 256)"_s) && waitsForRowLock(admin, mine));
    }));
    EXPECT_FALSE(publishing.isReady()) << "not made again";
    // Frees the release row and the parts, so the waiting switch can finish.
    foreign.exec(u"ROLLBACK"_s);
    try {
        run(std::move(publishing));
    } catch (const std::exception& e) {
        // Caught here so that the hook, which refers to local variables, is still disconnected
        // after a failure.
        ADD_FAILURE() << e.what();
    }
    QObject::disconnect(hook);
    // The first try and one repeat.
    EXPECT_EQ(transactions, 2);
    EXPECT_EQ(gui.rows(u"SELECT VERSION, FILE_NAME, PARTS, MIN_VERSION FROM app_releases"_s),
              (std::vector<std::vector<QString>>{{u"2.0.2"_s, u"yeni.exe"_s, u"3"_s, u"2.0.0"_s}}));
    // 9 MiB makes three parts. Each appears once under its final number, and nothing of 2.0.1 is
    // left.
    EXPECT_EQ(gui.scalar(u"SELECT GROUP_CONCAT(CONCAT(VERSION, ':', PART) ORDER BY PART) FROM app_release_chunks"_s),
              u"2.0.2:0,2.0.2:1,2.0.2:2"_s);
    QFile file(run(repo.download(*run(repo.latest()))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == bytes);
}
