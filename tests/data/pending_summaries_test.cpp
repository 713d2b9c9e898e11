// DB: hours whose summaries wait outlive the program, stay with their server and are tried again on their own.
#include "core/app_settings.h"
#include "core/clock.h"
#include "core/hour_list.h"
#include "core/waiting_hours_file.h"
#include "data/assign_log.h"
#include "data/assign_run.h"
#include "data/pending_summaries.h"
#include "assign_seed.h"
#include "cut_session.h"
#include "db_fixture.h"
#include "run_task.h"
#include "spin_until.h"
#include "tcp_proxy.h"
#include "test_values.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QDateTime kNow = at(u"2026-03-10 12:30:00"_s);
const QDate kDay(2026, 3, 10);
const QDateTime kSeven = wallHour(kDay, 7);
const QDateTime kEight = wallHour(kDay, 8);
const QDateTime kNine = wallHour(kDay, 9);
const QDateTime kTen = wallHour(kDay, 10);

class PendingSummariesTest : public DbFixture {
protected:
    PendingSummariesTest()
        : DbFixture({u"mylog"_s, u"mylogdaily"_s, u"partassignlog"_s, u"machines"_s, u"parts"_s, u"proc_calls"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        dropTriggers();
        freezeServerClock(kNow);
        // Hours kept in the program's file are read back only up to a day after the program's clock.
        Clock::setForTesting([] { return kNow; });
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, LASTPART, LASTKATSAYI) VALUES ('M1', 'Torna', "
                   "'A', 1)"_s);
        admin.exec(u"INSERT INTO parts (PARTID) VALUES ('A'), ('C')"_s);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 08:00:00"_s, 10, u"A"_s, u"1"_s);
    }
    void TearDown() override
    {
        dropTriggers();
        admin.scalar(u"SELECT RELEASE_LOCK('talvoro_hold')"_s);
        admin.scalar(u"SELECT RELEASE_LOCK('talvoro_fail')"_s);
        Clock::resetForTesting();
        DbFixture::TearDown();
    }
    void dropTriggers()
    {
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_hour"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
    }
    // The recompute of that hour fails with a server error; the others go through.
    void failHour(int hour)
    {
        admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
                   "'COMBINEDLOG' AND JSON_VALUE(NEW.ARGS, '$[1]') = '%1' THEN SIGNAL SQLSTATE '45000' SET "
                   "MESSAGE_TEXT = 'injected'; END IF"_s.arg(hour));
    }
    // Every recompute waits for the lock 'talvoro_hold' the test holds, then goes on.
    void holdRecomputes()
    {
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
        admin.exec(u"CREATE TRIGGER test_hold_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
                   "'COMBINEDLOG' THEN DO GET_LOCK('talvoro_hold', 60); DO RELEASE_LOCK('talvoro_hold'); END IF"_s);
    }
    // The program's data folder passes through a file: nothing can be stored there, whoever runs the program.
    void blockTheStore()
    {
        folder.write(u"blocked"_s, "a file, not a folder");
        WaitingHoursFile::setFolderForTesting(folder.file(u"blocked/data"_s));
    }
    // C over the records of M1 from 08:00: one run, its hour 08:00.
    static AssignRequest assignC()
    {
        AssignRequest r;
        r.mode = AssignMode::range;
        r.targets = {{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}};
        r.partId = u"C"_s;
        r.start = at(u"2026-03-10 08:00:00"_s);
        r.end = at(u"2026-03-10 10:00:00"_s);
        r.userName = u"ali"_s;
        r.rightsCode = u"BIRIM AMIRI"_s;
        return r;
    }
    static QCoro::Task<void> runAssignment(AssignRun& writer, AssignRequest request)
    {
        co_await writer.run(request, {});
    }
    static QString keyOf(const AppDatabase& on)
    {
        return PendingSummaries::serverKey(on.host(), on.settings().dbport(), on.settings().dbname());
    }
    // The hours the program's file keeps for a server.
    static QList<QDateTime> stored(const QString& server)
    {
        return allHours(WaitingHoursFile(WaitingHoursFile::defaultPath()).read(server).value_or(MarkedHours()));
    }
    static QString connectionId(AppDatabase& on)
    {
        return run(on.query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    }
    // Runs the background recompute of every waiting hour and waits for its end.
    static bool recomputeInBackground(PendingSummaries& pending)
    {
        pending.startBackgroundRun();
        return spinUntil([&] { return !pending.backgroundRunning(); });
    }
    // True once that session waits for a user lock.
    bool waitsForUserLock(const QString& id)
    {
        return spinUntil([&] {
            return admin.scalar(
                       u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = 'User lock'"_s
                           .arg(id))
                == u"1"_s;
        });
    }
};

// A change cut in its recompute, then the program closed: its hour waits in the program's file under its server, is
// recomputed and told when the program connects to that server again, and leaves the file. Another server's hours
// in the same file wait for that server.
TEST_F(PendingSummariesTest, HoursLeftByACutChangeOutliveTheProgramAndStayWithTheirServer)
{
    TcpProxy proxy(quint16(TestDbInfo::get().port));
    TempFolder files;
    const AppSettings settings = makeTestSettings(files, u"dbport=%1"_s.arg(proxy.port()));
    const QString other = u"localhost"_s; // the same test server under another address
    ASSERT_NE(settings.serverip(), other);
    QString server;
    {
        AppDatabase program(settings);
        server = keyOf(program);
        run(program.open());
        run(program.execute(u"SET timestamp = UNIX_TIMESTAMP(:T)"_s,
                            {{u"T"_s, kNow.toString(u"yyyy-MM-dd HH:mm:ss"_s)}}));
        const QString id = connectionId(program);
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
        admin.exec(u"CREATE TRIGGER test_hold_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
                   "'COMBINEDLOG' THEN DO GET_LOCK('talvoro_hold', 60); SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                   "'held'; END IF"_s);
        AssignRun writer(program);
        QCoro::Task<void> running = runAssignment(writer, assignC());
        ASSERT_TRUE(waitsForUserLock(id));
        EXPECT_EQ(stored(server), QList<QDateTime>{kEight}) << "in the file while it is recomputed";
        proxy.cut();
        EXPECT_ANY_THROW(run(std::move(running)));
        EXPECT_TRUE(writer.account().complete);
        EXPECT_EQ(PendingSummaries::of(program).hours(), QList<QDateTime>{kEight});
        EXPECT_TRUE(PendingSummaries::of(program).allKept());
        admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
        admin.exec(u"DROP TRIGGER test_hold_hour"_s);
        settle(program);
    } // the program ends with the connection
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:10"_s);
    EXPECT_TRUE(combinedHours(admin).isEmpty());
    EXPECT_EQ(stored(server), QList<QDateTime>{kEight});
    QString otherServer;
    {
        // A run on the other server left an hour of its own.
        AppDatabase program(settings);
        program.setHost(other);
        otherServer = keyOf(program);
        PendingSummaries::of(program).add({kNine});
    }

    struct Start {
        const char* name;
        QString host;
        QString server;
        QStringList recomputed; // all so far
    };
    const Start starts[] = {
        {"again on the first server", settings.serverip(), server, {u"2026-03-10 8"_s}},
        {"on the other server", other, otherServer, {u"2026-03-10 8"_s, u"2026-03-10 9"_s}},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.name);
        AppDatabase program(settings);
        program.setHost(s.host);
        QSignalSpy told(&PendingSummaries::of(program), &PendingSummaries::waitingRecomputed);
        run(program.open());
        ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
        EXPECT_EQ(told.first().first().toInt(), 1);
        EXPECT_EQ(combinedHours(admin), s.recomputed);
        EXPECT_TRUE(PendingSummaries::of(program).isEmpty());
        EXPECT_TRUE(stored(s.server).isEmpty()) << "done, the hours leave the file";
        settle(program);
    }
    EXPECT_TRUE(stored(server).isEmpty());
}

// A kept hour older than any change can reach now (the program stood closed that long, or the computer's clock ran
// ahead when the hour was kept) is recomputed at the next start like any other, and leaves the file.
TEST_F(PendingSummariesTest, AKeptHourOfLongAgoIsRecomputedAtTheNextStart)
{
    const QDateTime longGone = wallHour(QDate(2021, 12, 17), 8);
    TempFolder files;
    const AppSettings settings = makeTestSettings(files, QString());
    QString server;
    {
        AppDatabase earlier(settings);
        server = keyOf(earlier);
        PendingSummaries::of(earlier).add({longGone});
    }
    ASSERT_EQ(stored(server), QList<QDateTime>{longGone});

    AppDatabase program(settings);
    QSignalSpy told(&PendingSummaries::of(program), &PendingSummaries::waitingRecomputed);
    run(program.open());
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(combinedHours(admin), QStringList{u"2021-12-17 8"_s});
    EXPECT_TRUE(stored(server).isEmpty());
    settle(program);
}

// Two servers on one address, another port or another database: each keeps its own hours, so none is recomputed on
// the wrong one and dropped there.
TEST_F(PendingSummariesTest, TwoServersOnOneAddressKeepTheirOwnHours)
{
    struct Case {
        const char* name;
        QString lines;
    };
    const Case cases[] = {{"another port", u"dbport=3399"_s}, {"another database", u"dbname=Diger"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder files;
        const AppSettings first = makeTestSettings(files);
        const AppSettings second = makeTestSettings(files, c.lines); // the same folder, the same file
        {
            AppDatabase a(first);
            AppDatabase b(second);
            ASSERT_EQ(a.host(), b.host());
            PendingSummaries::of(a).add({kEight});
            EXPECT_TRUE(PendingSummaries::of(b).isEmpty());
            PendingSummaries::of(b).add({kNine});
            EXPECT_EQ(PendingSummaries::of(a).hours(), QList<QDateTime>{kEight});
        }
        AppDatabase again(first);
        EXPECT_EQ(PendingSummaries::of(again).hours(), QList<QDateTime>{kEight});
        AppDatabase secondAgain(second);
        EXPECT_EQ(PendingSummaries::of(secondAgain).hours(), QList<QDateTime>{kNine});
    }
}

// Two copies of the program started from one folder: each write merges with what the file keeps, so neither drops
// the other's hours. A recompute takes away only the hours it took: the same hour that the other copy left again
// while it ran still waits.
TEST_F(PendingSummariesTest, TwoCopiesKeepEachOthersHours)
{
    PendingSummaries& mine = PendingSummaries::of(*db);
    AppDatabase copy(db->settings()); // the other copy, not connected
    PendingSummaries& theirs = PendingSummaries::of(copy);
    mine.add({kEight});
    theirs.add({kNine});
    EXPECT_EQ(theirs.hours(), (QList<QDateTime>{kEight, kNine}));
    mine.add({kTen});
    EXPECT_EQ(stored(keyOf(*db)), (QList<QDateTime>{kEight, kNine, kTen})) << "the other copy's hour 9 stays";
    mine.setRetryDelay(1h);
    ASSERT_TRUE(recomputeInBackground(mine));
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 8"_s, u"2026-03-10 9"_s, u"2026-03-10 10"_s}));
    EXPECT_TRUE(stored(keyOf(*db)).isEmpty());

    admin.exec(u"DELETE FROM proc_calls"_s);
    theirs.add({kNine});
    holdRecomputes();
    mine.startBackgroundRun(); // hour 9, left by the other copy
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));
    theirs.add({kNine}); // the other copy re-codes hour 9 again while this one recomputes it
    admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
    ASSERT_TRUE(spinUntil([&] { return !mine.backgroundRunning(); }));
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 9"_s});
    EXPECT_EQ(stored(keyOf(*db)), QList<QDateTime>{kNine}) << "the other copy's new hour 9 waits";
    EXPECT_EQ(mine.hours(), QList<QDateTime>{kNine});
}

// The file cannot be read at the first use (a folder stands where it must be): that is no empty list. Nothing is
// written over it meanwhile, the hours of this run wait in memory and are told as such, and once the file can be
// read again the next write keeps what it held and adds them.
TEST_F(PendingSummariesTest, AFailedFirstReadDropsNoStoredHours)
{
    const QString path = WaitingHoursFile::defaultPath();
    ASSERT_TRUE(QDir().mkpath(path));
    PendingSummaries& pending = PendingSummaries::of(*db);
    EXPECT_TRUE(pending.isEmpty());
    pending.add({kSeven});
    EXPECT_EQ(pending.hours(), QList<QDateTime>{kSeven});
    EXPECT_EQ(pending.unkeptCount(), 1);
    EXPECT_FALSE(pending.allKept());

    // Readable again, with an hour an earlier run stored.
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(WaitingHoursFile(path).update(keyOf(*db), {{u"earlier"_s, {kEight}}}, {}));
    pending.add({kNine});
    EXPECT_EQ(stored(keyOf(*db)), (QList<QDateTime>{kSeven, kEight, kNine}));
    EXPECT_EQ(pending.hours(), (QList<QDateTime>{kSeven, kEight, kNine}));
    EXPECT_TRUE(pending.allKept());
}

// An hour whose recompute keeps failing holds back no other, and is tried again later each time it fails again, up
// to a longest wait; once it goes through it is told.
TEST_F(PendingSummariesTest, AFailingHourHoldsBackNoOtherAndIsTriedLessOften)
{
    failHour(8);
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
    QSignalSpy changes(&pending, &PendingSummaries::changed);
    pending.add({kEight, kNine, kTen});
    ASSERT_TRUE(recomputeInBackground(pending));
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 9"_s, u"2026-03-10 10"_s}));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.takeFirst().first().toInt(), 2);
    EXPECT_EQ(pending.hours(), QList<QDateTime>{kEight});
    EXPECT_EQ(stored(keyOf(*db)), QList<QDateTime>{kEight});
    EXPECT_TRUE(pending.retryScheduled());
    EXPECT_EQ(pending.retryDelay(), 1h);

    // Each run that fails again (here started by the connection's returns) waits twice as long, up to 32 times.
    for (const std::chrono::hours wait : {2h, 4h, 8h, 16h, 32h, 32h}) {
        changes.clear();
        Q_EMIT db->connectedChanged(true);
        ASSERT_TRUE(spinUntil([&] { return changes.size() == 2; })) << "taken and given back";
        EXPECT_EQ(pending.retryDelay(), wait);
        EXPECT_TRUE(pending.retryScheduled());
    }
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(pending.hours(), QList<QDateTime>{kEight});

    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    pending.setRetryDelay(0ms); // the wait is over
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told.first().first().toInt(), 1);
    EXPECT_EQ(combinedHours(admin).last(), u"2026-03-10 8"_s);
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(pending.retryScheduled());
    EXPECT_TRUE(stored(keyOf(*db)).isEmpty());
}

// The connection comes back while the recompute started by its last return still runs and then fails: that return
// is not lost, the hours are recomputed again at once and told.
TEST_F(PendingSummariesTest, AReturnWhileTheLastReturnsRecomputeStillFailsRecomputesAgain)
{
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    pending.add({kEight});
    QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
    // The first recompute waits for the test, then fails; later ones go through.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_fail', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER test_hold_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
               "'COMBINEDLOG' AND IS_USED_LOCK('talvoro_fail') IS NOT NULL THEN DO GET_LOCK('talvoro_hold', 60); DO "
               "RELEASE_LOCK('talvoro_hold'); SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'held'; END IF"_s);
    // The connection's returns, as it tells them.
    Q_EMIT db->connectedChanged(true);
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; })) << "on its own connection";
    Q_EMIT db->connectedChanged(true);

    admin.exec(u"DO RELEASE_LOCK('talvoro_fail')"_s);
    admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told.first().first().toInt(), 1);
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s});
    EXPECT_TRUE(pending.isEmpty());
}

// Where the program cannot keep the hours in its file, the notice says so (they wait only while the program runs),
// and they are recomputed in this run all the same.
TEST_F(PendingSummariesTest, HoursThatCannotBeStoredAreToldAsKeptOnlyWhileTheProgramRuns)
{
    blockTheStore();
    failHour(8);
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    AssignRun writer(*db);
    std::optional<QString> text;
    try {
        run(runAssignment(writer, assignC()));
    } catch (const std::exception&) {
        text = changeFailureText(ChangeKind::assignment, u"Atama yapılamadı"_s, u"Beklenmeyen bir hata oluştu."_s,
                                 writer.account(), writer.hoursLeft());
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              u"Atama kaydedildi ama 1 saatlik özet yeniden hesaplanamadı: Beklenmeyen bir hata oluştu. "
              "Özetler bağlantı varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden hesaplanır. "
              "Bu saatler bilgisayarda saklanamadı: yalnızca program açık kaldıkça beklerler; program daha önce "
              "kapatılırsa özetleri \"Bakım\" sayfasından yeniden hesaplatın."_s);
    EXPECT_EQ(pending.unkeptCount(), 1);

    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
    pending.setRetryDelay(0ms);
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s});
    EXPECT_TRUE(pending.allKept());
}

// Hours the version before kept in the settings file (by address only) are taken into the program's file for the
// server it starts on, what cannot be an hour left out, and leave the settings file once the program's file holds
// them; taken once, also where the settings file keeps its line. Where the program's file cannot take them they
// stay in the settings file and wait in this run (recomputed: see the test below). An hour long gone waits like any
// other; one the computer's clock says is still to come is kept all the same and left out of runs.
TEST_F(PendingSummariesTest, HoursOfTheVersionBeforeAreTakenOverOnce)
{
    enum class Store { writable, takenBefore, blocked };
    struct Case {
        const char* name;
        Store store;
        QList<QDateTime> waiting;
        bool leavesTheSettingsFile;
    };
    const QDateTime longGone = wallHour(QDate(2021, 12, 17), 8);
    const QDateTime toCome = wallHour(QDate(2027, 1, 4), 10);
    const Case cases[] = {
        {"taken over", Store::writable, {longGone, kEight, kNine}, true},
        {"taken over before", Store::takenBefore, {}, true},
        {"the program's file cannot take them", Store::blocked, {longGone, kEight, kNine}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder files;
        const QString text = u"2026-03-10 08+1, 2026-03-10 08+43920, 2021-12-17 08, 2027-01-04 10"_s;
        const QString key = u"BEKLEYEN_OZET_"_s + TestDbInfo::get().host;
        const AppSettings settings = makeTestSettings(files, key + u" = "_s + text);
        AppDatabase program(settings);
        if (c.store == Store::takenBefore) {
            ASSERT_TRUE(
                WaitingHoursFile(WaitingHoursFile::defaultPath()).update(keyOf(program), {}, {}, program.host(), text));
        }
        if (c.store == Store::blocked) {
            files.write(u"blocked"_s, "a file");
            WaitingHoursFile::setFolderForTesting(files.file(u"blocked/data"_s));
        }
        PendingSummaries& pending = PendingSummaries::of(program);
        EXPECT_EQ(pending.hours(), c.waiting);
        EXPECT_TRUE(pending.allKept());
        EXPECT_EQ(stored(keyOf(program)), c.store == Store::writable ? c.waiting : QList<QDateTime>());
        EXPECT_EQ(AppSettings::readValueAt(*settings.path(), key).has_value(), !c.leavesTheSettingsFile);
        // Under a clock that has reached it, the hour to come is read from where it was kept.
        Clock::setForTesting([] { return at(u"2027-01-04 12:00:00"_s); });
        if (c.store == Store::writable) {
            EXPECT_EQ(stored(keyOf(program)), (QList<QDateTime>{longGone, kEight, kNine, toCome}));
        }
        if (c.store == Store::blocked) {
            EXPECT_EQ(AppSettings::readValueAt(*settings.path(), key), std::optional<QString>(text));
        }
        Clock::setForTesting([] { return kNow; });
    }
}

// Hours that waited are recomputed in the background on a connection of their own: while one waits for its hour's
// lock (another recompute of that hour holds it), the program's statements are answered and nothing of it counts
// as a change under way that a close would wait for. Once the lock is free it goes through and is told.
TEST_F(PendingSummariesTest, ABackgroundRecomputeHeldAtAnHoursLockHoldsNothingOfTheProgram)
{
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    pending.add({kEight});
    QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
    ASSERT_TRUE(holdHourLock(admin, u"2026-03-10"_s, 8));
    pending.startBackgroundRun();
    EXPECT_TRUE(pending.backgroundRunning());
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));

    QCoro::Task<Rows> read = db->query(u"SELECT COUNT(*) AS N FROM machines"_s);
    ASSERT_TRUE(spinUntil([&] { return read.isReady(); })) << "the program's statement is answered meanwhile";
    EXPECT_EQ(run(std::move(read)).first().str(u"N"_s), u"1"_s);
    EXPECT_EQ(db->pendingWrites(), 0);
    EXPECT_EQ(sessionsWaitingForALock(admin), 1) << "the recompute still waits";
    EXPECT_TRUE(pending.backgroundRunning());
    EXPECT_EQ(pending.countOf({kEight}), 1);

    releaseHourLock(admin, u"2026-03-10"_s, 8);
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told.first().first().toInt(), 1);
    EXPECT_FALSE(pending.backgroundRunning());
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s});
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_TRUE(stored(keyOf(*db)).isEmpty());
    EXPECT_EQ(db->pendingWrites(), 0);
}

// The background recompute loses its connection: the server takes no more connections when it opens, or the
// connection is cut while it waits at its hour's lock. A failed recompute: the hour stays waiting, in the file too,
// nothing is told, it is tried again later, and it goes through once the connection is there again.
TEST_F(PendingSummariesTest, ABackgroundRecomputeWithoutItsConnectionLeavesItsHourWaiting)
{
    enum class Loss { refusedAtOpen, cutAtTheLock };
    struct Case {
        const char* name;
        Loss loss;
        QStringList calls; // of COMBINEDLOG in the end
    };
    const Case cases[] = {
        {"refused when it opens", Loss::refusedAtOpen, {u"2026-03-10 8"_s}},
        {"cut at the hour's lock", Loss::cutAtTheLock, {u"2026-03-10 8"_s, u"2026-03-10 8"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM proc_calls"_s);
        ProxiedConnection program(u"2026-03-10 12:30:00"_s);
        PendingSummaries& pending = PendingSummaries::of(program.db);
        pending.setRetryDelay(1h);
        pending.add({kEight});
        QSignalSpy changes(&pending, &PendingSummaries::changed);
        QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
        if (c.loss == Loss::refusedAtOpen) {
            program.proxy.setRefusing(true);
            pending.startBackgroundRun();
        } else {
            ASSERT_TRUE(holdHourLock(admin, u"2026-03-10"_s, 8));
            pending.startBackgroundRun();
            ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));
            program.proxy.cut();
        }
        ASSERT_TRUE(spinUntil([&] { return !pending.backgroundRunning(); }));
        EXPECT_EQ(changes.size(), 2) << "taken and given back";
        EXPECT_EQ(pending.hours(), QList<QDateTime>{kEight});
        EXPECT_EQ(stored(keyOf(program.db)), QList<QDateTime>{kEight});
        EXPECT_TRUE(pending.retryScheduled());
        EXPECT_EQ(pending.retryDelay(), 1h);
        EXPECT_TRUE(told.isEmpty());

        if (c.loss == Loss::refusedAtOpen) {
            EXPECT_TRUE(program.db.connected()) << "the program's own connection stays";
            program.proxy.setRefusing(false);
            pending.setRetryDelay(0ms); // the wait is over
        } else {
            // The cut call ends on the server once the lock is free.
            releaseHourLock(admin, u"2026-03-10"_s, 8);
            ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 0; }));
            EXPECT_ANY_THROW(run(program.db.query(u"SELECT 1"_s))); // the program finds its connection gone
            program.open(u"2026-03-10 12:30:00"_s);
        }
        ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
        EXPECT_EQ(combinedHours(admin), c.calls);
        EXPECT_TRUE(pending.isEmpty());
        settle(program.db);
    }
}

// A change waits for its own hours alone: an hour another copy left, held at its lock by another recompute, is the
// background's, and the change re-coding another hour ends without a failure and with nothing of its own left.
TEST_F(PendingSummariesTest, AChangeWaitsForItsOwnHoursAlone)
{
    {
        AppDatabase copy(db->settings()); // the other copy left hour 9
        PendingSummaries::of(copy).add({kNine});
    }
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
    ASSERT_TRUE(holdHourLock(admin, u"2026-03-10"_s, 9));
    pending.startBackgroundRun();
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));

    AssignRun writer(*db);
    std::vector<double> progress;
    QCoro::Task<QDateTime> change = writer.run(assignC(), [&progress](double p) { progress.push_back(p); });
    ASSERT_TRUE(spinUntil([&] { return change.isReady(); })) << "the change does not wait for hour 9";
    EXPECT_NO_THROW(run(std::move(change)));
    EXPECT_EQ(progress, (std::vector<double>{0.0, 1.0})) << "its own hour alone";
    EXPECT_EQ(writer.hoursLeft().count, 0);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 9"_s, u"2026-03-10 8"_s})) << "hour 9's call waits";
    EXPECT_EQ(pending.countOf({kEight}), 0);
    EXPECT_EQ(pending.countOf({kNine}), 1);
    EXPECT_EQ(sessionsWaitingForALock(admin), 1) << "hour 9 still waits for its lock";

    releaseHourLock(admin, u"2026-03-10"_s, 9);
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told.first().first().toInt(), 1);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 9"_s, u"2026-03-10 8"_s}));
    EXPECT_TRUE(pending.isEmpty());
}

// With no run under way, a change still recomputes its own hours alone: an hour left before (whose recompute fails
// here) is not in its progress nor in its failure, and waits for the background.
TEST_F(PendingSummariesTest, AChangeLeavesAnEarlierHourToTheBackgroundWhenNoRunIsUnderWay)
{
    failHour(9);
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    pending.add({kNine});
    ASSERT_FALSE(pending.backgroundRunning());

    AssignRun writer(*db);
    std::vector<double> progress;
    EXPECT_NO_THROW(run(writer.run(assignC(), [&progress](double p) { progress.push_back(p); })));
    EXPECT_EQ(progress, (std::vector<double>{0.0, 1.0})) << "its own hour alone";
    EXPECT_EQ(writer.hoursLeft().count, 0);
    ASSERT_TRUE(spinUntil([&] { return !pending.backgroundRunning(); }));
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s});
    EXPECT_EQ(pending.hours(), QList<QDateTime>{kNine});
}

// While the wait after a failed background run is under way, a change whose own hours go through starts no run of
// the failing hour: the wait and its length stand.
TEST_F(PendingSummariesTest, AChangeDoesNotCutTheWaitAfterAFailure)
{
    failHour(9);
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    pending.add({kNine});
    ASSERT_TRUE(recomputeInBackground(pending));
    ASSERT_TRUE(pending.retryScheduled());

    AssignRun writer(*db);
    EXPECT_NO_THROW(run(runAssignment(writer, assignC())));
    EXPECT_FALSE(pending.backgroundRunning()) << "the failing hour waits for the retry";
    EXPECT_TRUE(pending.retryScheduled());
    EXPECT_EQ(pending.retryDelay(), 1h);
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s});
    EXPECT_EQ(pending.hours(), QList<QDateTime>{kNine});
}

// A background run that something ends with a throw (here a listener of its start) leaves neither itself counted as
// under way nor its hours taken: the next start recomputes them.
TEST_F(PendingSummariesTest, ABackgroundRunEndedByAThrowHoldsNothing)
{
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    pending.add({kNine});
    bool thrown = false;
    const QMetaObject::Connection listener = QObject::connect(&pending, &PendingSummaries::changed, [&thrown] {
        if (!std::exchange(thrown, true))
            throw std::runtime_error("listener");
    });
    pending.startBackgroundRun();
    QObject::disconnect(listener);
    ASSERT_TRUE(thrown);
    EXPECT_FALSE(pending.backgroundRunning());
    EXPECT_EQ(pending.hours(), QList<QDateTime>{kNine}) << "given back";

    ASSERT_TRUE(recomputeInBackground(pending));
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 9"_s});
    EXPECT_TRUE(pending.isEmpty());
}

// A change writes into an hour that a background recompute has taken: it recomputes that hour itself, and its mark
// of the hour is its own. Here the change's recompute is refused while the background's goes through afterwards:
// the change's hour still waits, for the background's end does not take it away.
TEST_F(PendingSummariesTest, AChangesHourTakenByABackgroundRecomputeIsNotLostByItsEnd)
{
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    pending.add({kEight}); // left earlier
    QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
    const QString program = connectionId(*db);
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
    admin.exec(
        u"CREATE TRIGGER test_hold_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
        "'COMBINEDLOG' THEN IF CONNECTION_ID() = %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
        "'refused'; END IF; DO GET_LOCK('talvoro_hold', 60); DO RELEASE_LOCK('talvoro_hold'); END IF"_s.arg(program));
    pending.startBackgroundRun();
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));

    AssignRun writer(*db);
    EXPECT_ANY_THROW(run(runAssignment(writer, assignC())));
    EXPECT_TRUE(writer.account().complete);
    EXPECT_EQ(writer.hoursLeft().count, 1);

    admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s}) << "the background's";
    EXPECT_EQ(pending.hours(), QList<QDateTime>{kEight}) << "the change's own still waits";
    EXPECT_EQ(stored(keyOf(*db)), QList<QDateTime>{kEight});
    EXPECT_EQ(writer.hoursLeft().count, 1);
}

// Where the program's file cannot take the hours of the version before, they wait in this run all the same and are
// recomputed once the program is connected; each one done leaves the settings file's key, an hour that failed stays
// in it, and so does an hour the computer's clock says is still to come, never recomputed.
TEST_F(PendingSummariesTest, HoursOfTheVersionBeforeAreRecomputedWhereTheFileCannotTakeThem)
{
    struct Case {
        const char* name;
        std::optional<int> failing;
        QStringList recomputed;
        QList<QDateTime> waiting;
        std::optional<QString> keyAfter;
    };
    const Case cases[] = {
        {"both recomputed", std::nullopt, {u"2026-03-10 8"_s, u"2026-03-10 9"_s}, {}, u"2027-01-04 10"_s},
        {"hour 9 fails", 9, {u"2026-03-10 8"_s}, {kNine}, u"2026-03-10 09, 2027-01-04 10"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM proc_calls"_s);
        if (c.failing)
            failHour(*c.failing);
        TempFolder files;
        const QString key = u"BEKLEYEN_OZET_"_s + TestDbInfo::get().host;
        const AppSettings settings = makeTestSettings(files, key + u" = 2026-03-10 08+1, 2027-01-04 10"_s);
        blockTheStore();
        AppDatabase program(settings);
        PendingSummaries& pending = PendingSummaries::of(program);
        pending.setRetryDelay(1h);
        QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
        run(program.open());
        ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
        EXPECT_EQ(combinedHours(admin), c.recomputed);
        EXPECT_EQ(pending.hours(), c.waiting);
        EXPECT_TRUE(pending.allKept()) << "the settings file still keeps what is left";
        EXPECT_EQ(AppSettings::readValueAt(*settings.path(), key), c.keyAfter);
        settle(program);
        dropTriggers();
    }
}

// The summaries are keyed by the server's wall clock: in a zone with summer time the hour the local clock skips in
// spring is recomputed, and the one it repeats in autumn once, also after a stay in the file.
TEST_F(PendingSummariesTest, SummerTimeNeitherLosesNorDoublesAnHour)
{
    const LocalZone berlin("Europe/Berlin");
    Clock::setForTesting([] { return at(u"2026-10-26 09:00:00"_s); }); // both days past by the clock
    const QList<QDateTime> hours = hoursOf({{at(u"2026-03-29 01:30:00"_s), at(u"2026-03-29 03:10:00"_s)},
                                            {at(u"2026-10-25 01:30:00"_s), at(u"2026-10-25 03:10:00"_s)}});
    {
        AppDatabase earlier(db->settings());
        PendingSummaries::of(earlier).add(hours);
    }
    PendingSummaries& pending = PendingSummaries::of(*db);
    EXPECT_EQ(pending.hours().size(), 6);
    pending.setRetryDelay(1h);
    ASSERT_TRUE(recomputeInBackground(pending));
    EXPECT_EQ(combinedHours(admin),
              (QStringList{u"2026-03-29 1"_s, u"2026-03-29 2"_s, u"2026-03-29 3"_s, u"2026-10-25 1"_s,
                           u"2026-10-25 2"_s, u"2026-10-25 3"_s}));
    EXPECT_TRUE(pending.isEmpty());
}

// A damaged file of waiting hours is set aside in its folder when the connection's list first reads it, the list goes
// on with a new file that keeps its hours, and where it lies is told once, to whoever listens once the list is made,
// however often the list is used after.
TEST_F(PendingSummariesTest, ADamagedFileIsSetAsideAndToldOnce)
{
    const QString path = WaitingHoursFile::defaultPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray damaged = R"({"servers": {"127.0.0.1:3306/Talvoro": {"m1": "2026-03-10 08")";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(damaged), damaged.size());
    }
    PendingSummaries& pending = PendingSummaries::of(*db);
    QSignalSpy told(&pending, &PendingSummaries::waitingFileSetAside);
    EXPECT_TRUE(pending.isEmpty());
    pending.add({kSeven});
    EXPECT_TRUE(pending.allKept()) << "the new file keeps them";
    EXPECT_EQ(stored(keyOf(*db)), QList<QDateTime>{kSeven});
    ASSERT_TRUE(spinUntil([&] { return !told.isEmpty(); }));
    const QString aside = QFileInfo(path).absolutePath() + u"/bekleyen_ozetler.bozuk-20260310-123000.json"_s;
    EXPECT_EQ(told.first().first().toString(), aside);
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    pending.add({kNine});
    ASSERT_TRUE(recomputeInBackground(pending));
    pending.startBackgroundRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(setAsideNotice(aside),
              u"Bekleyen saatlik özetlerin dosyası okunamadı; \"%1\" olarak kenara alındı ve yeni bir dosya "
              u"başlatıldı. İçindeki saatlerin özetleri yeniden hesaplanmamış olabilir; gerekirse \"Bakım\" "
              u"sayfasından yeniden hesaplatın."_s.arg(aside));
}

} // namespace
