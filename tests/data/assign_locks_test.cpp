// DB: the part-assignment writes meet other writers' locks on two connections of the test server: a deadlock's victim
// is made again, a re-coding holds only its own records, the live rows read without locks.
#include "core/errors.h"
#include "data/assign_repository.h"
#include "data/data_fix_repository.h"
#include "data/deadlock_retry.h"
#include "assign_seed.h"
#include "db_fixture.h"
#include "test_values.h"

#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kNow = at(u"2026-03-10 12:30:00"_s);

class AssignLocksTest : public DbFixture {
protected:
    AssignLocksTest()
        : DbFixture({u"mylog"_s, u"mylogdaily"_s, u"hellolog"_s, u"partassignlog"_s, u"machines"_s, u"parts"_s,
                     u"vclekran_vardiya"_s, u"proc_calls"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        freezeServerClock(kNow);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, LASTPART, LASTKATSAYI, SERVER_IP) VALUES "
                   "('M1', 'Torna', 'A', 1, '10.0.0.1'), ('M2', 'Pres', 'C', 1, '10.0.0.1')"_s);
        admin.exec(u"INSERT INTO parts (PARTID) VALUES ('A'), ('B'), ('C'), ('D')"_s);
    }
    void TearDown() override
    {
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_daily"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_journal"_s);
        admin.scalar(u"SELECT RELEASE_LOCK('talvoro_hold')"_s);
        admin.exec(u"DROP PROCEDURE IF EXISTS demo_tick"_s);
        admin.exec(u"DROP TABLE IF EXISTS demo_floor"_s);
        DbFixture::TearDown();
    }
    static QString connectionId(AppDatabase& on)
    {
        return run(on.query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    }
    // Whether the connection runs a statement that starts with the text (a statement held at a lock stays there).
    bool runsStatement(const QString& connection, const QString& start)
    {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE '%2%'"_s
                                .arg(connection, start))
            == u"1"_s;
    }
    // Whether the connection's statement waits in a trigger for a user lock.
    bool waitsInUserLock(const QString& connection)
    {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = "
                            "'User lock'"_s.arg(connection))
            == u"1"_s;
    }
    int deadlocks() { return admin.rows(u"SHOW GLOBAL STATUS LIKE 'Innodb_deadlocks'"_s).at(0).at(1).toInt(); }
    int transactionsStarted() { return int(takeStatements().count(u"START TRANSACTION"_s)); }
    void seed(const QString& machine, const QString& from, int n, const QString& part)
    {
        seedPartRecords(admin, machine, u"2026-03-10 "_s + from, n, part, u"1"_s);
    }
    QString records(const QString& machine) { return partRecords(admin, u"mylog"_s, machine); }
    QString active(const QString& machine)
    {
        return admin.scalar(u"SELECT LASTPART FROM machines WHERE MACHINEID='%1'"_s.arg(machine));
    }
    int journalRows() { return admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s).toInt(); }
};

// The demo's collector (db/demo.sql): its floor and the procedure of one step, as the mariadb client sends them.
void createDemoCollector(AdminConnection& admin)
{
    QFile f(sourcePath(u"db/demo.sql"_s));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the demo");
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype floor = text.indexOf(u"CREATE TABLE demo_floor"_s);
    const qsizetype floorEnd = text.indexOf(u';', floor);
    const qsizetype step = text.indexOf(u"CREATE PROCEDURE demo_tick()"_s);
    const qsizetype stepEnd = text.indexOf(u"END$$"_s, step);
    if (floor < 0 || floorEnd < 0 || step < 0 || stepEnd < 0)
        throw std::runtime_error("no collector in the demo");
    admin.exec(text.mid(floor, floorEnd - floor));
    admin.exec(text.mid(step, stepEnd + 3 - step));
}

// A write as a test case starts it.
using Write = std::function<QCoro::Task<void>(AppDatabase&)>;

QCoro::Task<void> recodeRange(AppDatabase& db)
{
    AssignRepository repo(db);
    co_await repo.changeRange(u"M1"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:01:30"_s), u"A"_s, u"C"_s, 1.0,
                              1.0, kNow, u"ali"_s, WriteChecks{true, true});
}

QCoro::Task<void> assignActive(AppDatabase& db)
{
    AssignRepository repo(db);
    co_await repo.assignActivePart(u"M1"_s, u"D"_s, 1.0, false, kNow, u"ali"_s);
}

QCoro::Task<void> undoNewest(AppDatabase& db)
{
    AssignRepository repo(db);
    const AssignHistory listed = co_await repo.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s));
    const AssignOp op = *listed.at(0);
    co_await repo.undo(op, kNow, u"veli"_s);
}

QCoro::Task<void> fixDay(AppDatabase& db)
{
    DataFixRepository repo(db);
    const FixTarget target{QDate(2026, 3, 10), u"M1"_s, u"A"_s};
    const QList<DayRecord> listed = co_await repo.records(target);
    QList<qint64> ids;
    for (const DayRecord& r : listed)
        ids << r.id;
    co_await repo.fix(target, u"C"_s, ids);
}

} // namespace

// Another writer (a collecting service of its own) takes what the program's write locks after the machine's row,
// then the machine's row: the server rolls the program's transaction back as the deadlock's victim. The write is made
// again from its first statement, waits for the other writer and finishes, once, with nothing of the failed try.
TEST_F(AssignLocksTest, AWriteChosenAsADeadlocksVictimIsMadeAgainAndFinishes)
{
    struct Case {
        const char* name;
        Write write;
        bool undo; // of a re-coding from A to C
        QString foreignFirstLock;
        QString waitsAt;      // the program's statement held by the other writer's first lock
        QString waitsAgainAt; // the second try's first statement, held at the machine's row
        QString records; // M1's afterwards
        QString active;  // M1's afterwards
        int journalRows;
    };
    const QString rangeRecords =
        u"SELECT INDEXALANI FROM mylog WHERE MACHINEID = 'M1' AND TARIH = '2026-03-10' AND TIMEID <= '2026-03-10 "
        "08:01:30' FOR UPDATE"_s;
    const Case cases[] = {
        {"a range re-coding", recodeRange, false, rangeRecords, u"UPDATE mylog"_s, u"SELECT LASTPART"_s, u"Cx1:10"_s,
         u"A"_s, 1},
        {"an active-part write", assignActive, false, u"SELECT PARTID FROM parts WHERE PARTID = 'D' FOR UPDATE"_s,
         u"SELECT PARTID FROM parts WHERE INDEXALANI"_s, u"SELECT LASTPART"_s, u"Ax1:10"_s, u"D"_s, 1},
        {"an undo", undoNewest, true, rangeRecords, u"UPDATE mylog"_s, u"SELECT LASTPART"_s, u"Ax1:10"_s, u"A"_s, 2},
        {"a data fix", fixDay, false, rangeRecords, u"SELECT COUNT(*) AS N FROM mylog"_s,
         u"SELECT MACHINEID FROM machines"_s, u"Cx1:10"_s, u"A"_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        admin.exec(u"UPDATE machines SET LASTPART = 'A' WHERE MACHINEID = 'M1'"_s);
        if (c.undo) {
            seed(u"M1"_s, u"08:00:00"_s, 10, u"C"_s);
            admin.exec(u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, "
                       "STARTTIME, ENDTIME, ZAMANDAMGASI) VALUES ('ali', 'M1', 'A', 'C', 1, 1, '2026-03-10 "
                       "08:00:00', '2026-03-10 08:01:30', '2026-03-10 11:00:00')"_s);
        } else {
            seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s);
        }
        const int deadlocksBefore = deadlocks();
        const QString program = connectionId(*db);
        takeStatements();

        AdminConnection foreign;
        foreign.exec(u"START TRANSACTION"_s);
        // Rows of its own first, so that the server picks the program's lighter transaction as the victim.
        foreign.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) WITH RECURSIVE s (I) AS (SELECT 0 UNION ALL "
                     "SELECT I + 1 FROM s WHERE I < 199) SELECT 'X9', '2026-03-10', TIMESTAMP('2026-03-10') + "
                     "INTERVAL I SECOND FROM s"_s);
        foreign.exec(c.foreignFirstLock);
        QCoro::Task<void> writing = c.write(*db);
        ASSERT_TRUE(spinUntil([&] { return runsStatement(program, c.waitsAt); }));
        foreign.exec(u"SELECT MACHINEID FROM machines WHERE MACHINEID = 'M1' FOR UPDATE"_s); // the deadlock
        EXPECT_EQ(deadlocks(), deadlocksBefore + 1);
        // The second try waits for the other writer's locks.
        ASSERT_TRUE(spinUntil([&] { return runsStatement(program, c.waitsAgainAt); }));
        EXPECT_FALSE(writing.isReady());
        foreign.exec(u"ROLLBACK"_s);
        run(std::move(writing));
        EXPECT_EQ(transactionsStarted(), 2);
        EXPECT_EQ(records(u"M1"_s), c.records);
        EXPECT_EQ(active(u"M1"_s), c.active);
        EXPECT_EQ(journalRows(), c.journalRows);
    }
}

// A failure that is not a deadlock (a server error, a lock wait that timed out) is told at once, not made again.
TEST_F(AssignLocksTest, AFailureOtherThanADeadlockIsNotMadeAgain)
{
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {{"a server error", 1644}, {"a lock wait that timed out", 1205}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s);
        AdminConnection foreign;
        if (c.code == 1205) {
            run(db->execute(u"SET SESSION innodb_lock_wait_timeout = 1"_s));
            foreign.exec(u"START TRANSACTION"_s);
            foreign.exec(u"SELECT INDEXALANI FROM mylog WHERE MACHINEID = 'M1' FOR UPDATE"_s);
        } else {
            admin.exec(u"CREATE TRIGGER test_fail_journal BEFORE INSERT ON partassignlog FOR EACH ROW SIGNAL "
                       "SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"_s);
        }
        takeStatements();
        std::optional<int> code;
        try {
            run(recodeRange(*db));
        } catch (const DbServerError& e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(transactionsStarted(), 1);
        foreign.exec(u"ROLLBACK"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_journal"_s);
        run(db->execute(u"SET SESSION innodb_lock_wait_timeout = DEFAULT"_s));
        EXPECT_EQ(records(u"M1"_s), u"Ax1:10"_s);
        EXPECT_EQ(journalRows(), 0);
    }
}

// A re-coding held on one machine (between its two tables) holds its own records only: another client's live refresh
// of the machines, the collector's next record of the same machine and a write on another machine all go on, and so
// does an active-part change on a machine whose row a step of the demo's collector updated before it came to the held
// machine's row.
TEST_F(AssignLocksTest, ARecodingHeldOnOneMachineHoldsOnlyItsOwnRecords)
{
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s);
    seed(u"M1"_s, u"08:30:00"_s, 10, u"B"_s);
    seed(u"M1"_s, u"12:00:00"_s, 10, u"A"_s); // the newest, read by every live refresh
    seed(u"M2"_s, u"12:00:00"_s, 10, u"C"_s);
    // M1 has a history, as a machine has: the gap before the re-coded range lies between records of its own.
    seedPartRecords(admin, u"M1"_s, u"2026-03-09 20:00:00"_s, 1, u"D"_s, u"1"_s);
    // M0 comes before M1 in the collector's step.
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, LASTPART, LASTKATSAYI, SERVER_IP) VALUES "
               "('M0', 'Freze', 'B', 1, '10.0.0.1')"_s);
    createDemoCollector(admin);
    admin.exec(u"INSERT INTO demo_floor (MACHINEID, MODE, CYCLE, NEXT_SWITCH) VALUES ('M0', 'work', 10, "
               "'2026-03-11 00:00:00'), ('M1', 'work', 10, '2026-03-11 00:00:00')"_s);
    const QString program = connectionId(*db);
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER test_hold_daily BEFORE UPDATE ON mylogdaily FOR EACH ROW IF CONNECTION_ID() = %1 "
               "THEN DO GET_LOCK('talvoro_hold', 60); END IF"_s.arg(program));
    QCoro::Task<void> recoding = recodeRange(*db);
    ASSERT_TRUE(spinUntil([&] {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = "
                            "'User lock'"_s.arg(program))
            == u"1"_s;
    }));

    // The collector's step records M0's part, passes over M1, whose row the re-coding holds, and lets the floor go
    // to wait for that row alone.
    AdminConnection collector;
    const QString collectorId = collector.scalar(u"SELECT CONNECTION_ID()"_s);
    collector.exec(u"SET timestamp = UNIX_TIMESTAMP('2026-03-10 12:30:00')"_s);
    std::atomic<bool> stepFailed = false;
    std::atomic<bool> stepDone = false;
    std::thread step([&] {
        try {
            collector.exec(u"CALL demo_tick()"_s);
        } catch (const std::exception&) {
            stepFailed = true;
        }
        stepDone = true;
    });
    EXPECT_TRUE(spinUntil([&] {
        return stepDone
            || (runsStatement(collectorId, u"SELECT COUNT(*) > 0 INTO v_found FROM machines"_s)
                && waitsForRowLock(admin, collectorId));
    }));

    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    run(otherDb->execute(u"SET timestamp = UNIX_TIMESTAMP('2026-03-10 12:30:00')"_s));
    AssignRepository other(*otherDb);
    // One after the other on the other client's one connection, as its statements go.
    QCoro::Task<void> refreshing = other.refreshLiveRow(u"M2"_s);
    QCoro::Task<ExecResult> collecting =
        otherDb->execute(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES ('M1', "
                         "'2026-03-10', '2026-03-10 12:02:00', 'A', 1, 10)"_s);
    QCoro::Task<bool> assigning =
        other.assignActivePart(u"M2"_s, u"D"_s, 1.0, false, at(u"2026-03-10 12:05:00"_s), u"mehmet"_s);
    QCoro::Task<bool> assigningCollected =
        other.assignActivePart(u"M0"_s, u"C"_s, 1.0, false, at(u"2026-03-10 12:06:00"_s), u"mehmet"_s);
    EXPECT_TRUE(spinUntil([&] {
        return refreshing.isReady() && collecting.isReady() && assigning.isReady() && assigningCollected.isReady();
    }));
    EXPECT_FALSE(recoding.isReady()); // still held
    EXPECT_FALSE(stepDone);           // the step still waits for M1's row
    admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
    run(std::move(recoding));
    run(std::move(refreshing));
    EXPECT_EQ(run(std::move(collecting)).affectedRows, 1u);
    EXPECT_TRUE(run(std::move(assigning)));
    EXPECT_TRUE(run(std::move(assigningCollected)));
    step.join();
    EXPECT_FALSE(stepFailed);
    admin.exec(u"DROP TRIGGER test_hold_daily"_s);
    run(db->query(u"SELECT RELEASE_ALL_LOCKS() AS R"_s));
    EXPECT_EQ(records(u"M1"_s), u"Dx1:1 Cx1:10 Bx1:10 Ax1:12"_s);
    EXPECT_EQ(partRecords(admin, u"mylogdaily"_s, u"M1"_s), u"Dx1:1 Cx1:10 Bx1:10 Ax1:11"_s);
    EXPECT_EQ(records(u"M0"_s), u"Bx1:1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT PARTID FROM vclekran_vardiya WHERE MACHINEID = 'M2'"_s), u"C"_s);
    EXPECT_EQ(active(u"M2"_s), u"D"_s);
    EXPECT_EQ(active(u"M0"_s), u"C"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(LASTPARTDATE ORDER BY MACHINEID) FROM machines WHERE MACHINEID IN "
                           "('M0', 'M1')"_s),
              u"2026-03-10 12:30:00,2026-03-10 12:30:00"_s);
    run(otherDb->close());
}

// The live rows read each machine's newest record as it stands: a record another writer holds (the collector
// correcting it, a re-coding) does not hold the refresh, nor, behind it, every statement of that client.
TEST_F(AssignLocksTest, TheLiveRefreshDoesNotWaitForARecordAnotherWriterHolds)
{
    seed(u"M1"_s, u"12:00:00"_s, 10, u"A"_s);
    AdminConnection foreign;
    foreign.exec(u"START TRANSACTION"_s);
    foreign.exec(u"UPDATE mylog SET DURATION = 12 WHERE MACHINEID = 'M1' AND TIMEID >= '2026-03-10 12:01:00'"_s);
    AssignRepository repo(*db);
    QCoro::Task<void> refreshing = repo.refreshLiveRow(u"M1"_s);
    EXPECT_TRUE(spinUntil([&] { return refreshing.isReady(); }));
    foreign.exec(u"ROLLBACK"_s);
    run(std::move(refreshing));
    // As the records stood before the other writer's change.
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(PARTID, ' ', ADET2, ' ', LASTDURATION) FROM vclekran_vardiya WHERE "
                           "MACHINEID = 'M1'"_s),
              u"A 10.0000 10.0000"_s);
}

// A site's database made by its collecting service names its indexes its own way. A re-coding finds the records'
// machine, day and time index by its columns: it writes, and held between its two tables it still holds only its own
// records: another writer's change of a record of the machine outside the range and the collector's next record of
// the machine go on.
TEST_F(AssignLocksTest, ARecodingOnADatabaseWhoseIndexesHaveOtherNamesHoldsOnlyItsOwnRecords)
{
    admin.exec(u"ALTER TABLE mylog RENAME INDEX ix_mylog_machine_time TO MYLOG_IDX1"_s);
    admin.exec(u"ALTER TABLE mylogdaily RENAME INDEX ix_mylogdaily_machine_time TO `mylogdaily machine`"_s);
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s);
    seed(u"M1"_s, u"08:30:00"_s, 10, u"B"_s);
    seed(u"M1"_s, u"12:00:00"_s, 10, u"A"_s);
    const QString program = connectionId(*db);
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER test_hold_daily BEFORE UPDATE ON mylogdaily FOR EACH ROW IF CONNECTION_ID() = %1 "
               "THEN DO GET_LOCK('talvoro_hold', 60); END IF"_s.arg(program));
    QCoro::Task<void> recoding = recodeRange(*db);
    ASSERT_TRUE(spinUntil([&] { return recoding.isReady() || waitsInUserLock(program); }));
    if (recoding.isReady()) {
        run(std::move(recoding)); // raises its failure, if it failed
        FAIL() << "the re-coding did not wait at its second table";
    }

    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    QCoro::Task<ExecResult> correcting = otherDb->execute(
        u"UPDATE mylog SET DURATION = 12 WHERE MACHINEID = 'M1' AND TARIH = '2026-03-10' AND TIMEID = '2026-03-10 "
        "08:30:30'"_s);
    QCoro::Task<ExecResult> collecting =
        otherDb->execute(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES ('M1', "
                         "'2026-03-10', '2026-03-10 12:02:00', 'A', 1, 10)"_s);
    EXPECT_TRUE(spinUntil([&] { return correcting.isReady() && collecting.isReady(); }));
    EXPECT_FALSE(recoding.isReady()); // still held
    admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
    run(std::move(recoding));
    EXPECT_EQ(run(std::move(correcting)).affectedRows, 1u);
    EXPECT_EQ(run(std::move(collecting)).affectedRows, 1u);
    admin.exec(u"DROP TRIGGER test_hold_daily"_s);
    run(db->query(u"SELECT RELEASE_ALL_LOCKS() AS R"_s));
    EXPECT_EQ(records(u"M1"_s), u"Cx1:10 Bx1:10 Ax1:11"_s);
    EXPECT_EQ(partRecords(admin, u"mylogdaily"_s, u"M1"_s), u"Cx1:10 Bx1:10 Ax1:10"_s);
    run(otherDb->close());
    admin.exec(u"ALTER TABLE mylog RENAME INDEX MYLOG_IDX1 TO ix_mylog_machine_time"_s);
    admin.exec(u"ALTER TABLE mylogdaily RENAME INDEX `mylogdaily machine` TO ix_mylogdaily_machine_time"_s);
}

// An index an administrator took out of use (IGNORED) cannot be named in a statement's hint: a re-coding leaves it out
// and writes as it does on a table without one, on either table or both.
TEST_F(AssignLocksTest, ARecodingLeavesOutAnIndexTakenOutOfUse)
{
    struct Case {
        const char* name;
        QStringList tables; // whose machine and time index is IGNORED
    };
    const Case cases[] = {
        {"the records' index", {u"mylog"_s}},
        {"the daily records' index", {u"mylogdaily"_s}},
        {"both", {u"mylog"_s, u"mylogdaily"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        admin.exec(u"UPDATE machines SET LASTPART = 'A' WHERE MACHINEID = 'M1'"_s);
        seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s);
        for (const QString& table : c.tables)
            admin.exec(u"ALTER TABLE %1 ALTER INDEX ix_%1_machine_time IGNORED"_s.arg(table));
        const auto restore = qScopeGuard([&] {
            for (const QString& table : c.tables)
                admin.exec(u"ALTER TABLE %1 ALTER INDEX ix_%1_machine_time NOT IGNORED"_s.arg(table));
        });
        run(recodeRange(*db));
        EXPECT_EQ(records(u"M1"_s), u"Cx1:10"_s);
        EXPECT_EQ(partRecords(admin, u"mylogdaily"_s, u"M1"_s), u"Cx1:10"_s);
    }
}
