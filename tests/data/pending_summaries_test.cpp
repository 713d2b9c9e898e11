// DB: hours whose summaries wait outlive the program, stay with their server and are tried again on their own.
#include "core/app_settings.h"
#include "data/assign_run.h"
#include "data/pending_summaries.h"
#include "assign_seed.h"
#include "db_fixture.h"
#include "run_task.h"
#include "spin_until.h"
#include "tcp_proxy.h"
#include "test_values.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QDateTime kNow = at(u"2026-03-10 12:30:00"_s);
const QDateTime kEight = at(u"2026-03-10 08:00:00"_s);
const QDateTime kNine = at(u"2026-03-10 09:00:00"_s);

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
        DbFixture::TearDown();
    }
    void dropTriggers()
    {
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_hour"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
    }
    // C over the records of M1 from 08:00: one run, its hour 08:00.
    static AssignRequest assignC()
    {
        AssignRequest r;
        r.mode = AssignMode::range;
        r.targets = {{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}};
        r.partId = u"C"_s;
        r.start = kEight;
        r.end = at(u"2026-03-10 10:00:00"_s);
        r.userName = u"ali"_s;
        r.rightsCode = u"BIRIM AMIRI"_s;
        return r;
    }
    static QCoro::Task<void> runAssignment(AssignRun& writer, AssignRequest request)
    {
        co_await writer.run(request, {});
    }
    // The hours the settings file keeps for a server.
    static std::optional<QString> stored(const AppSettings& settings, const QString& server)
    {
        return AppSettings::readValueAt(*settings.path(), u"BEKLEYEN_OZET_"_s + server);
    }
    static QString connectionId(AppDatabase& on)
    {
        return run(on.query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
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

// A change cut in its recompute, then the program closed: its hour waits in the settings file under its server, is
// recomputed and told when the program connects to that server again, and leaves the file. Another server's hours
// in the same file wait for that server.
TEST_F(PendingSummariesTest, HoursLeftByACutChangeOutliveTheProgramAndStayWithTheirServer)
{
    TcpProxy proxy(quint16(TestDbInfo::get().port));
    TempFolder files;
    const AppSettings settings = makeTestSettings(files, u"dbport=%1"_s.arg(proxy.port()));
    const QString server = settings.serverip();
    const QString other = u"localhost"_s; // the same test server under another address
    ASSERT_NE(server, other);
    {
        AppDatabase program(settings);
        run(program.open());
        run(program.execute(u"SET timestamp = UNIX_TIMESTAMP(:T)"_s, {{u"T"_s, kNow.toString(u"yyyy-MM-dd HH:mm:ss"_s)}}));
        const QString id = connectionId(program);
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
        admin.exec(u"CREATE TRIGGER test_hold_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
                   "'COMBINEDLOG' THEN DO GET_LOCK('talvoro_hold', 60); SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                   "'held'; END IF"_s);
        AssignRun writer(program);
        QCoro::Task<void> running = runAssignment(writer, assignC());
        ASSERT_TRUE(waitsForUserLock(id));
        proxy.cut();
        EXPECT_ANY_THROW(run(std::move(running)));
        EXPECT_TRUE(writer.account().complete);
        EXPECT_EQ(PendingSummaries::of(program).hours(), QList<QDateTime>{kEight});
        admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
        admin.exec(u"DROP TRIGGER test_hold_hour"_s);
        settle(program);
    } // the program ends with the connection
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:10"_s);
    EXPECT_TRUE(combinedHours(admin).isEmpty());
    EXPECT_TRUE(stored(settings, server).has_value());
    {
        // A run on the other server left an hour of its own.
        AppDatabase program(settings);
        program.setHost(other);
        PendingSummaries::of(program).add({kNine});
    }

    struct Start {
        const char* name;
        QString host;
        QStringList recomputed; // all so far
    };
    const Start starts[] = {
        {"again on the first server", server, {u"2026-03-10 8"_s}},
        {"on the other server", other, {u"2026-03-10 8"_s, u"2026-03-10 9"_s}},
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
        EXPECT_EQ(stored(settings, s.host), std::nullopt) << "done, the hours leave the file";
        settle(program);
    }
    EXPECT_EQ(stored(settings, server), std::nullopt);
}

// A recompute that fails with the connection up (a server error) is tried again on its own after a while: nothing
// retries it at once, and once the wait is over it runs and is told.
TEST_F(PendingSummariesTest, ARecomputeFailingWithTheConnectionUpIsTriedAgainOnItsOwn)
{
    admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
               "'COMBINEDLOG' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
    AssignRun writer(*db);
    EXPECT_ANY_THROW(run(runAssignment(writer, assignC())));
    EXPECT_TRUE(writer.account().complete);
    EXPECT_EQ(pending.hours(), QList<QDateTime>{kEight});
    EXPECT_TRUE(db->connected());
    EXPECT_TRUE(pending.retryScheduled());
    settle(*db);
    EXPECT_TRUE(told.isEmpty());

    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    pending.setRetryDelay(0ms); // the wait is over
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told.first().first().toInt(), 1);
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s});
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(pending.retryScheduled());
    EXPECT_EQ(stored(db->settings(), db->host()), std::nullopt);
}

// The connection comes back while the recompute started by its last return still runs and then fails: that return
// is not lost, the hours are recomputed again at once and told.
TEST_F(PendingSummariesTest, AReturnWhileTheLastReturnsRecomputeStillFailsRecomputesAgain)
{
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(1h);
    pending.add({kEight});
    QSignalSpy told(&pending, &PendingSummaries::waitingRecomputed);
    const QString id = connectionId(*db);
    // The first recompute waits for the test, then fails; later ones go through.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_fail', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER test_hold_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
               "'COMBINEDLOG' AND IS_USED_LOCK('talvoro_fail') IS NOT NULL THEN DO GET_LOCK('talvoro_hold', 60); DO "
               "RELEASE_LOCK('talvoro_hold'); SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'held'; END IF"_s);
    // The connection's returns, as it tells them.
    Q_EMIT db->connectedChanged(true);
    ASSERT_TRUE(waitsForUserLock(id));
    Q_EMIT db->connectedChanged(true);

    admin.exec(u"DO RELEASE_LOCK('talvoro_fail')"_s);
    admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told.first().first().toInt(), 1);
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s});
    EXPECT_TRUE(pending.isEmpty());
}

} // namespace
