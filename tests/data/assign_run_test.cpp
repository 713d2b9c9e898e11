// DB: assignments and their undo re-code records, journal and recompute hours on the test server.
#include "core/clock.h"
#include "core/errors.h"
#include "data/assign_run.h"
#include "data/assign_undo_writer.h"
#include "data/coeff_change.h"
#include "data/parts_repository.h"
#include "data/pending_summaries.h"
#include "assign_seed.h"
#include "cut_session.h"
#include "db_fixture.h"
#include "test_values.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kNow = at(u"2026-03-10 12:30:00"_s);

class AssignRunTest : public DbFixture {
protected:
    AssignRunTest()
        : DbFixture({u"mylog"_s, u"mylogdaily"_s, u"partassignlog"_s, u"machines"_s, u"parts"_s, u"proc_calls"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
        freezeServerClock(kNow);
        // Hours kept in the program's file are read back only up to a day after the program's clock.
        Clock::setForTesting([] { return kNow; });
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, LASTPART, LASTKATSAYI) VALUES "
                   "('M1', 'Torna', 'A', 1), ('M2', 'Pres', 'C', 3)"_s);
        admin.exec(u"INSERT INTO parts (PARTID) VALUES ('A'), ('B'), ('C'), ('D')"_s);
    }
    void TearDown() override
    {
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_write"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_hour"_s);
        admin.scalar(u"SELECT RELEASE_LOCK('talvoro_hold')"_s);
        Clock::resetForTesting();
        DbFixture::TearDown();
    }
    static QString connectionId(AppDatabase& on)
    {
        return run(on.query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    }
    // Journal rows that meet the condition wait for a lock the test holds (until `release`).
    void holdJournalRows(const QString& condition)
    {
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
        admin.exec(u"CREATE TRIGGER test_hold_write BEFORE INSERT ON partassignlog FOR EACH ROW IF %1 THEN "
                   "DO GET_LOCK('talvoro_hold', 60); END IF"_s.arg(condition));
    }
    void release() { admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s); }
    // The recompute of every hour waits for a lock the test holds (until `release`), then fails: a connection cut
    // while it waits leaves the hours without their summaries.
    void holdRecompute()
    {
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
        admin.exec(u"CREATE TRIGGER test_hold_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
                   "'COMBINEDLOG' THEN DO GET_LOCK('talvoro_hold', 60); SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                   "'held'; END IF"_s);
    }
    QList<QDateTime> waiting() { return PendingSummaries::of(*db).hours(); }
    int deadlocks() { return admin.rows(u"SHOW GLOBAL STATUS LIKE 'Innodb_deadlocks'"_s).at(0).at(1).toInt(); }
    // Ali's operation at 11:00 over M1's records of 08:00–08:01:30 and its active part, A ×1 to C ×1, as listed.
    std::shared_ptr<AssignOp> listedOperation(AssignRepository& repo)
    {
        const QDateTime s0 = at(u"2026-03-10 11:00:00"_s);
        run(repo.changeRange(u"M1"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:01:30"_s), u"A"_s, u"C"_s, 1.0,
                             1.0, s0, u"ali"_s));
        run(repo.setActivePart(u"M1"_s, u"A"_s, u"C"_s, 1.0, 1.0, s0, u"ali"_s));
        const AssignHistory listed = run(repo.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
        EXPECT_EQ(listed.size(), 1u);
        return listed.empty() ? std::make_shared<AssignOp>() : listed.front();
    }
    bool waitsFor(const QString& connection, const QString& what)
    {
        if (what == u"row"_s)
            return waitsForRowLock(admin, connection);
        return admin.scalar(
                   u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = 'User lock'"_s.arg(
                       connection))
            == u"1"_s;
    }
    void seed(const QString& machine, const QString& from, int n, const QString& part, const QString& k)
    {
        seedPartRecords(admin, machine, u"2026-03-10 "_s + from, n, part, k);
    }
    QString records(const QString& table, const QString& machine) { return partRecords(admin, table, machine); }
    QStringList journal()
    {
        QStringList out;
        for (
            const auto& r : admin.rows(
                u"SELECT CONCAT_WS(' ', MACHINEID, IFNULL(OLDPARTID,'-'), PARTID, IFNULL(TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM OLDKATSAYI)),'-'), "
                "IFNULL(TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM KATSAYI)),'-'), TIME(STARTTIME), TIME(ENDTIME), ZAMANDAMGASI) FROM partassignlog ORDER BY ID"_s))
            out << r[0];
        return out;
    }
    QStringList hours()
    {
        QStringList out;
        for (const auto& r :
             admin.rows(u"SELECT CONCAT(JSON_VALUE(ARGS,'$[0]'), ' ', JSON_VALUE(ARGS,'$[1]'), ' ', "
                        "JSON_VALUE(ARGS,'$[2]')) FROM proc_calls WHERE PROC_NAME='COMBINEDLOG' ORDER BY ID"_s))
            out << r[0];
        return out;
    }
    QString active(const QString& machine)
    {
        return admin.scalar(
            u"SELECT CONCAT(LASTPART, 'x', TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM LASTKATSAYI))) FROM machines WHERE MACHINEID='%1'"_s
                .arg(machine));
    }
    AssignRequest request(AssignMode mode)
    {
        AssignRequest r;
        r.mode = mode;
        r.targets = {{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}, {u"M2"_s, u"Pres"_s, u"C"_s, 3.0}};
        r.partId = u"C"_s;
        r.start = at(u"2026-03-10 08:00:00"_s);
        r.end = at(u"2026-03-10 10:00:00"_s);
        r.userName = u"ali"_s;
        r.rightsCode = u"BIRIM AMIRI"_s;
        return r;
    }
};

QCoro::Task<void> runAssignment(AssignRun& writer, AssignRequest request)
{
    co_await writer.run(request, {});
}

// Another client's write of M1's active part: D ×2 assigned, or ×2 applied to C, the part it showed.
QCoro::Task<void> writeActivePartOfM1(AssignRepository& repo, bool coefficient)
{
    if (coefficient)
        co_await repo.setActiveCoeff(u"M1"_s, u"C"_s, at(u"2026-03-10 08:00:00"_s), 2.0, u"mehmet"_s);
    else
        co_await repo.assignActivePart(u"M1"_s, u"D"_s, 2.0, false, at(u"2026-03-10 12:05:00"_s), u"mehmet"_s);
}

} // namespace

TEST_F(AssignRunTest, RangeRunOverTwoMachinesUnderOneStamp)
{
    seed(u"M1"_s, u"08:00:00"_s, 30, u"A"_s, u"2"_s);      // 08:00:00 – 08:04:50
    seed(u"M1"_s, u"08:30:00"_s, 2, u"NULL"_s, u"NULL"_s); // each its own run
    seed(u"M1"_s, u"09:00:00"_s, 10, u"C"_s, u"2"_s);      // the chosen part keeps ×2
    seed(u"M1"_s, u"09:59:10"_s, 6, u"B"_s, u"1.5"_s);     // ends 10:00:00 on the hour
    seed(u"M1"_s, u"10:00:10"_s, 5, u"B"_s, u"1.5"_s);     // outside the range
    seed(u"M2"_s, u"08:10:00"_s, 12, u"A"_s, u"1"_s);
    AssignRequest r = request(AssignMode::range);
    r.alsoActive = true;
    AssignRun writer(*db);
    QList<double> shares;
    const QDateTime stamp = run(writer.run(r, [&shares](double s) { shares << s; }));
    EXPECT_EQ(stamp, kNow);
    const QString m1 = u"Cx1:38 Cx2:10 Bx1.5:5"_s;
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), m1);
    EXPECT_EQ(records(u"mylogdaily"_s, u"M1"_s), m1);
    EXPECT_EQ(records(u"mylog"_s, u"M2"_s), u"Cx1:12"_s);
    EXPECT_EQ(journal(),
              (QStringList{
                  u"M1 A C 2 1 08:00:00 08:04:50 2026-03-10 12:30:00"_s,
                  u"M1 - C - 1 08:30:00 08:30:00 2026-03-10 12:30:00"_s,
                  u"M1 - C - 1 08:30:10 08:30:10 2026-03-10 12:30:00"_s,
                  u"M1 B C 1.5 1 09:59:10 10:00:00 2026-03-10 12:30:00"_s,
                  u"M1 A C 1 1 00:00:00 00:00:00 2026-03-10 12:30:00"_s,
                  u"M2 A C 1 1 08:10:00 08:11:50 2026-03-10 12:30:00"_s,
              }));
    // M1 took the chosen part; M2 was already on it and keeps ×3.
    EXPECT_EQ(active(u"M1"_s), u"Cx1"_s);
    EXPECT_EQ(active(u"M2"_s), u"Cx3"_s);
    EXPECT_EQ(hours(), (QStringList{u"2026-03-10 8 0"_s, u"2026-03-10 9 0"_s, u"2026-03-10 10 0"_s}));
    EXPECT_EQ(shares.first(), 0.0);
    EXPECT_EQ(shares.last(), 1.0);
    EXPECT_EQ(writer.hoursLeft().count, 0);
}

TEST_F(AssignRunTest, ActivePartSkipRules)
{
    struct Case {
        const char* name;
        AssignMode mode;
        bool alsoActive;
        double coeff;
        QString m1Before; // with coefficient 3, or 1 where the case says so
        double m1CoeffBefore;
        QString m1After;
        int journalRows;
    };
    const Case cases[] = {
        {"active: same part and coefficient writes nothing", AssignMode::active, false, 1.0, u"C"_s, 1.0, u"Cx1"_s, 0},
        {"active: same part, other coefficient", AssignMode::active, false, 2.0, u"C"_s, 1.0, u"Cx2"_s, 1},
        {"active: another part", AssignMode::active, false, 1.5, u"A"_s, 3.0, u"Cx1.5"_s, 1},
        {"range + also active: machine already on the part keeps its coefficient", AssignMode::range, true, 1.0, u"C"_s,
         3.0, u"Cx3"_s, 0},
        {"range + also active: another part", AssignMode::range, true, 1.0, u"A"_s, 3.0, u"Cx1"_s, 1},
        {"range without also active", AssignMode::range, false, 1.0, u"A"_s, 3.0, u"Ax3"_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM partassignlog"_s);
        admin.exec(u"UPDATE machines SET LASTPART='%1', LASTKATSAYI=%2 WHERE MACHINEID='M1'"_s.arg(c.m1Before)
                       .arg(c.m1CoeffBefore));
        AssignRequest r = request(c.mode);
        r.targets = {r.targets.first()};
        r.alsoActive = c.alsoActive;
        r.coeff = c.coeff;
        AssignRun writer(*db);
        takeStatements();
        run(writer.run(r, {}));
        EXPECT_EQ(active(u"M1"_s), c.m1After);
        EXPECT_EQ(journal().size(), c.journalRows);
        EXPECT_TRUE(hours().isEmpty());
    }
    // Nothing to do: the stamp is the only statement besides the active part's read.
    admin.exec(u"UPDATE machines SET LASTPART='C', LASTKATSAYI=1 WHERE MACHINEID='M1'"_s);
    AssignRequest r = request(AssignMode::active);
    r.targets = {r.targets.first()};
    AssignRun writer(*db);
    takeStatements();
    run(writer.run(r, {}));
    const QStringList sent = takeStatements();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].contains(u"GREATEST(NOW()"_s));
    EXPECT_TRUE(sent[1].contains(u"SELECT LASTPART"_s));
}

TEST_F(AssignRunTest, SegmentRecodesOnlyItsOwnRunsAndChecksTheRightsLimitAtRun)
{
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"2"_s);
    seed(u"M1"_s, u"08:10:00"_s, 10, u"A"_s, u"1"_s);
    seed(u"M1"_s, u"08:20:00"_s, 10, u"A"_s, u"2"_s);
    AssignRequest r = request(AssignMode::segment);
    r.targets = {r.targets.first()};
    r.segment = PartRun{u"A"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:21:30"_s), 20, 2.0};
    AssignRun writer(*db);
    run(writer.run(r, {}));
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Cx1:20 Ax1:10"_s);
    EXPECT_EQ(active(u"M1"_s), u"Ax1"_s);
    EXPECT_EQ(hours(), QStringList{u"2026-03-10 8 0"_s});

    // The dialog opened before midnight, three days back was still allowed; at run time it no longer is.
    admin.exec(u"DELETE FROM partassignlog"_s);
    freezeServerClock(at(u"2026-03-14 00:00:05"_s));
    r.segment = PartRun{u"A"_s, at(u"2026-03-10 08:10:00"_s), at(u"2026-03-10 08:11:30"_s), 10, 1.0};
    try {
        run(writer.run(r, {}));
        ADD_FAILURE() << "no refusal";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"En fazla 3 gün geriye atama yapabilirsiniz."_s);
    }
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Cx1:20 Ax1:10"_s);
}

TEST_F(AssignRunTest, RecordsWithAnEmptyPartCodeAreRecodedByRangeAndSegment)
{
    // The collecting service writes '' as well as NULL for "no part"; runs read both as no part.
    struct Case {
        const char* name;
        AssignMode mode;
    };
    const Case cases[] = {{"range", AssignMode::range}, {"segment", AssignMode::segment}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM mylog"_s);
        admin.exec(u"DELETE FROM mylogdaily"_s);
        admin.exec(u"DELETE FROM partassignlog"_s);
        seed(u"M1"_s, u"08:00:00"_s, 6, u"A"_s, u"1"_s);
        seed(u"M1"_s, u"08:30:00"_s, 6, u""_s, u"1"_s);
        AssignRequest r = request(c.mode);
        r.targets = {r.targets.first()};
        r.segment = PartRun{QString(), at(u"2026-03-10 08:30:00"_s), at(u"2026-03-10 08:30:50"_s), 6, 1.0};
        AssignRun writer(*db);
        run(writer.run(r, {}));
        const QString want = c.mode == AssignMode::range ? u"Cx1:12"_s : u"Ax1:6 Cx1:6"_s;
        EXPECT_EQ(records(u"mylog"_s, u"M1"_s), want);
        EXPECT_EQ(records(u"mylogdaily"_s, u"M1"_s), want);
        EXPECT_EQ(writer.hoursLeft().count, 0);
    }
}

TEST_F(AssignRunTest, RecomputeFailingAtOneHourLeavesOnlyItPendingForTheRetry)
{
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
    seed(u"M1"_s, u"09:00:00"_s, 10, u"B"_s, u"1"_s);
    seed(u"M1"_s, u"10:00:00"_s, 10, u"A"_s, u"1"_s);
    admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON proc_calls FOR EACH ROW "
               "IF NEW.PROC_NAME = 'COMBINEDLOG' AND JSON_VALUE(NEW.ARGS, '$[1]') = '9' THEN "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    AssignRequest r = request(AssignMode::range);
    r.targets = {r.targets.first()};
    r.end = at(u"2026-03-10 11:00:00"_s);
    AssignRun writer(*db);
    EXPECT_THROW(run(writer.run(r, {})), DbServerError);
    // Every record is re-coded; hours 8 and 10 were recomputed, 9 was not: it holds back no other.
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Cx1:30"_s);
    EXPECT_EQ(journal().size(), 3);
    EXPECT_EQ(hours(), (QStringList{u"2026-03-10 8 0"_s, u"2026-03-10 10 0"_s}));
    EXPECT_EQ(writer.hoursLeft().count, 1);
    EXPECT_EQ(waiting(), QList<QDateTime>{wallAt(u"2026-03-10 09:00:00"_s)});

    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    admin.exec(u"DELETE FROM proc_calls"_s);
    const QDateTime retry = run(writer.run(r, {}));
    EXPECT_EQ(retry, kNow.addSecs(1)); // a new stamp
    EXPECT_EQ(journal().size(), 3);    // nothing left to re-code
    EXPECT_EQ(hours(), QStringList{u"2026-03-10 9 0"_s});
    EXPECT_EQ(writer.hoursLeft().count, 0);
}

// A coefficient applied again after its recompute failed goes on with the change: the hour its last try left is
// recomputed by it, although nothing is left to re-code.
TEST_F(AssignRunTest, ACoefficientAppliedAgainRecomputesWhatItsLastTryLeft)
{
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
    PendingSummaries::of(*db).setRetryDelay(std::chrono::hours(1));
    admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON proc_calls FOR EACH ROW "
               "IF NEW.PROC_NAME = 'COMBINEDLOG' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    CoeffChange change(*db);
    EXPECT_THROW(run(change.apply(u"M1"_s, u"A"_s, u"BIRIM AMIRI"_s, 2.0, u"ali"_s, {})), DbServerError);
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Ax2:10"_s);
    EXPECT_EQ(change.hoursLeft().count, 1);

    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    run(change.apply(u"M1"_s, u"A"_s, u"BIRIM AMIRI"_s, 2.0, u"ali"_s, {}));
    EXPECT_EQ(change.account().groupsDone, 0);
    EXPECT_EQ(hours(), QStringList{u"2026-03-10 8 0"_s});
    EXPECT_EQ(change.hoursLeft().count, 0);
    EXPECT_TRUE(waiting().isEmpty());
}

TEST_F(AssignRunTest, UndoWriterStampsPerMachineAndKeepsFailedHours)
{
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
    seed(u"M1"_s, u"09:00:00"_s, 10, u"B"_s, u"2"_s);
    seed(u"M2"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
    AssignRepository repo(*db);
    const QDateTime s0 = at(u"2026-03-10 11:00:00"_s);
    // Two operations of M1 and one of M2.
    run(repo.changeRange(u"M1"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                         s0, u"ali"_s));
    run(repo.changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u"B"_s, u"C"_s, 2.0, 1.0,
                         s0.addSecs(1), u"ali"_s));
    run(repo.changeRange(u"M2"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                         s0, u"ali"_s));
    AssignHistory h = run(repo.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
    ASSERT_EQ(h.size(), 3u);
    QList<AssignOp> ops;
    for (const auto& op : h)
        ops.append(*op);
    admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON proc_calls FOR EACH ROW "
               "IF NEW.PROC_NAME = 'COMBINEDLOG' AND JSON_VALUE(NEW.ARGS, '$[1]') = '9' THEN "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    AssignUndoWriter writer(*db);
    EXPECT_THROW(run(writer.undo(ops, u"veli"_s, {})), DbServerError);
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Ax1:10 Bx2:10"_s);
    EXPECT_EQ(records(u"mylogdaily"_s, u"M2"_s), u"Ax1:10"_s);
    // The two reversals of M1 are apart; M2 shares the first stamp.
    AssignHistory after = run(repo.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
    ASSERT_EQ(after.size(), 6u);
    int linked = 0;
    for (const auto& op : after)
        linked += op->undoes ? 1 : 0;
    EXPECT_EQ(linked, 3);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(DISTINCT ZAMANDAMGASI) FROM partassignlog WHERE USERNAME='veli'"_s), u"2"_s);
    EXPECT_EQ(hours(), QStringList{u"2026-03-10 8 0"_s});
    EXPECT_EQ(waiting(), QList<QDateTime>{wallAt(u"2026-03-10 09:00:00"_s)});

    // The next undo (here of nothing) cuts no wait after the failure short: what was left is recomputed in the
    // background once the wait is over.
    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    run(writer.undo({}, u"veli"_s, {}));
    EXPECT_EQ(writer.hoursLeft().count, 0);
    EXPECT_FALSE(PendingSummaries::of(*db).backgroundRunning());
    EXPECT_EQ(waiting(), QList<QDateTime>{wallAt(u"2026-03-10 09:00:00"_s)});
    PendingSummaries::of(*db).setRetryDelay(std::chrono::milliseconds(0));
    ASSERT_TRUE(spinUntil([&] { return waiting().isEmpty() && !PendingSummaries::of(*db).backgroundRunning(); }));
    EXPECT_EQ(hours(), (QStringList{u"2026-03-10 8 0"_s, u"2026-03-10 9 0"_s}));
}

// Two clients undo the same operation at once: the one that comes second waits for the first, finds the operation
// undone and writes nothing; the journal holds one reversal, not a second one that re-codes nothing and would be
// offered for undo as an operation of its own.
TEST_F(AssignRunTest, TwoClientsUndoingOneOperationAtOnceWriteOneReversal)
{
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
    AssignRepository repo(*db);
    const QDateTime s0 = at(u"2026-03-10 11:00:00"_s);
    run(repo.changeRange(u"M1"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                         s0, u"ali"_s));
    run(repo.setActivePart(u"M1"_s, u"A"_s, u"C"_s, 1.0, 1.0, s0, u"ali"_s));
    const AssignHistory listed = run(repo.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
    ASSERT_EQ(listed.size(), 1u);
    const AssignOp op = *listed[0];

    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    AssignRepository other(*otherDb);
    const QString first = connectionId(*db);
    const QString second = connectionId(*otherDb);
    // The first undo stops at its first journal row; the second starts meanwhile.
    holdJournalRows(u"CONNECTION_ID() = "_s + first);
    QCoro::Task<QList<QDateTime>> firstUndo = repo.undo(op, at(u"2026-03-10 12:00:00"_s), u"veli"_s);
    ASSERT_TRUE(spinUntil([&] { return waitsFor(first, u"user lock"_s); }));
    QCoro::Task<QList<QDateTime>> secondUndo = other.undo(op, at(u"2026-03-10 12:05:00"_s), u"mehmet"_s);
    EXPECT_TRUE(spinUntil([&] { return secondUndo.isReady() || waitsFor(second, u"row"_s); }));
    release();
    EXPECT_EQ(run(std::move(firstUndo)), QList<QDateTime>{wallAt(u"2026-03-10 08:00:00"_s)});
    std::optional<QString> refusal;
    try {
        run(std::move(secondUndo));
    } catch (const AppError& e) {
        refusal = e.message();
    }
    EXPECT_EQ(refusal, u"Bu atama 10.03.2026 12:00 tarihinde geri alındı."_s);
    EXPECT_EQ(journal(),
              (QStringList{
                  u"M1 A C 1 1 08:00:00 08:01:30 2026-03-10 11:00:00"_s,
                  u"M1 A C 1 1 00:00:00 00:00:00 2026-03-10 11:00:00"_s,
                  u"M1 C A 1 1 08:00:00 08:01:30 2026-03-10 12:00:00"_s,
                  u"M1 C A 1 1 00:00:00 00:00:00 2026-03-10 12:00:00"_s,
              }));
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Ax1:10"_s);
    EXPECT_EQ(active(u"M1"_s), u"Ax1"_s);
    run(otherDb->close());
}

// Another client's assignment commits between this run's read of the active part and its write (as the write's
// transaction starts): the journal names the part really replaced, and a part already in force is not written again.
TEST_F(AssignRunTest, AnActivePartAssignedMeanwhileIsWhatTheJournalSaysWasReplaced)
{
    struct Case {
        const char* name;
        QString assignedMeanwhile;
        QStringList journal;
    };
    const Case cases[] = {
        {"another part: replaced as that part",
         u"B"_s,
         {u"M1 A B 1 2 00:00:00 00:00:00 2026-03-10 12:00:00"_s,
          u"M1 B C 2 2 00:00:00 00:00:00 2026-03-10 12:30:00"_s}},
        {"the chosen part with the coefficient: nothing to write",
         u"C"_s,
         {u"M1 A C 1 2 00:00:00 00:00:00 2026-03-10 12:00:00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM partassignlog"_s);
        admin.exec(u"UPDATE machines SET LASTPART='A', LASTKATSAYI=1 WHERE MACHINEID='M1'"_s);
        bool done = false;
        const QString meanwhile = c.assignedMeanwhile;
        // The other client is the admin connection: it commits before the program's statement is sent.
        const QMetaObject::Connection hook =
            QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
                if (done || sql != u"START TRANSACTION"_s)
                    return;
                done = true;
                admin.exec(u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, "
                           "STARTTIME, ENDTIME, ZAMANDAMGASI) VALUES ('veli', 'M1', 'A', '%1', 1, 2, '1970-01-01', "
                           "'1970-01-01', '2026-03-10 12:00:00')"_s.arg(meanwhile));
                admin.exec(u"UPDATE machines SET LASTPART='%1', LASTKATSAYI=2 WHERE MACHINEID='M1'"_s.arg(meanwhile));
            });
        AssignRequest r = request(AssignMode::active);
        r.targets = {r.targets.first()};
        r.coeff = 2.0;
        AssignRun writer(*db);
        run(writer.run(r, {}));
        QObject::disconnect(hook);
        EXPECT_TRUE(done);
        EXPECT_EQ(active(u"M1"_s), u"Cx2"_s);
        EXPECT_EQ(journal(), c.journal);
    }
}

// A run refused as changed meanwhile stops the assignment, but the run committed before it has its hours
// recomputed: its summaries do not stay stale behind re-coded records until some later assignment.
TEST_F(AssignRunTest, ARunRefusedMidwayStillRecomputesWhatWasCommittedBeforeIt)
{
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
    seed(u"M1"_s, u"09:00:00"_s, 10, u"B"_s, u"1"_s);
    int transactions = 0;
    // Another client re-codes the second run's records after this run read them, before its write of them.
    const QMetaObject::Connection hook =
        QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
            if (sql == u"START TRANSACTION"_s && ++transactions == 2)
                admin.exec(u"UPDATE mylog SET PARTID='D' WHERE MACHINEID='M1' AND PARTID='B'"_s);
        });
    AssignRequest r = request(AssignMode::range);
    r.targets = {r.targets.first()};
    AssignRun writer(*db);
    std::optional<QString> refusal;
    try {
        run(writer.run(r, {}));
    } catch (const AppError& e) {
        refusal = e.message();
    }
    QObject::disconnect(hook);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(u"bu arada değişmiş"_s)) << refusal->toStdString();
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Cx1:10 Dx1:10"_s);
    EXPECT_EQ(hours(), QStringList{u"2026-03-10 8 0"_s});
    EXPECT_EQ(writer.hoursLeft().count, 0);
}

// A run cut by the connection tells from what committed: a change cut before its COMMIT was rolled back by the
// server and claims nothing; one whose COMMIT answer was lost may stand, so its hours wait as those of a committed
// one do, and the notice says it may have been written.
TEST_F(AssignRunTest, ARunCutByTheConnectionAccountsForWhatCommittedOnly)
{
    enum class Cut { beforeTheFirstCommit, afterTheFirstCommit, firstCommitsAnswerLost };
    struct Case {
        const char* name;
        Cut cut;
        QString records; // after the cut
        int groupsDone;
        bool uncertain;
        QList<QDateTime> waiting;
        QString note;
    };
    const QDateTime h8 = wallAt(u"2026-03-10 08:00:00"_s);
    const Case cases[] = {
        {"cut while the first change waits before its commit",
         Cut::beforeTheFirstCommit,
         u"Ax1:10 Bx1:10"_s,
         0,
         false,
         {},
         QString()},
        {"cut after the first change committed",
         Cut::afterTheFirstCommit,
         u"Cx1:10 Bx1:10"_s,
         1,
         false,
         {h8},
         u" İşlem yarıda kaldı; o ana kadar 1 kayıt grubu (10 kayıt) yeni iş koduna geçti. 1 saatlik özet yeniden "
         "hesaplanmadı; bağlantı varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden hesaplanır "
         "(program kapatılsa da sonraki açılışta)."_s},
        {"cut after the first commit went out, its answer lost",
         Cut::firstCommitsAnswerLost,
         u"Cx1:10 Bx1:10"_s,
         0,
         true,
         {h8},
         u" Bağlantı son adımın onayı gelmeden koptu; o adım kaydedilmiş olabilir. 1 saatlik özet yeniden "
         "hesaplanmadı; bağlantı varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden hesaplanır "
         "(program kapatılsa da sonraki açılışta)."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
        seed(u"M1"_s, u"09:00:00"_s, 10, u"B"_s, u"1"_s);
        ProxiedConnection cut(u"2026-03-10 12:30:00"_s);
        AssignRequest r = request(AssignMode::range);
        r.targets = {r.targets.first()};
        std::optional<AssignRun> writer(std::in_place, cut.db);
        QMetaObject::Connection hook;
        if (c.cut == Cut::firstCommitsAnswerLost) {
            hook = QObject::connect(&cut.db, &AppDatabase::statementStarted, [&cut](const QString& sql) {
                if (sql == u"COMMIT"_s)
                    cut.proxy.dropAnswers();
            });
        } else {
            holdJournalRows(c.cut == Cut::beforeTheFirstCommit ? u"NEW.OLDPARTID = 'A'"_s : u"NEW.OLDPARTID = 'B'"_s);
        }
        QCoro::Task<QDateTime> running = writer->run(r, {});
        if (c.cut == Cut::firstCommitsAnswerLost)
            ASSERT_TRUE(spinUntil([&] { return records(u"mylog"_s, u"M1"_s) == c.records; }));
        else
            ASSERT_TRUE(cut.waitForUserLock(admin));
        cut.proxy.cut();
        EXPECT_ANY_THROW(run(std::move(running)));
        QObject::disconnect(hook);
        const ChangeAccount& account = writer->account();
        EXPECT_EQ(account.groupsDone, c.groupsDone);
        EXPECT_EQ(account.uncertain, c.uncertain);
        EXPECT_FALSE(account.complete);
        EXPECT_EQ(PendingSummaries::of(cut.db).hours(), c.waiting);
        EXPECT_EQ(changeNote(ChangeKind::assignment, account, writer->hoursLeft()), c.note);
        release();
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_write"_s);
        ASSERT_TRUE(cut.waitForSessionEnd(admin));
        EXPECT_EQ(records(u"mylog"_s, u"M1"_s), c.records);
        EXPECT_EQ(records(u"mylogdaily"_s, u"M1"_s), c.records);
        EXPECT_EQ(journal().size(), c.groupsDone + (c.uncertain ? 1 : 0));
        EXPECT_TRUE(hours().isEmpty());

        // Connected again: what waited is recomputed at once, and the retry re-codes the rest and recomputes it.
        cut.open(u"2026-03-10 12:30:00"_s);
        ASSERT_TRUE(
            spinUntil([&] { return PendingSummaries::of(cut.db).isEmpty() && hours().size() == c.waiting.size(); }));
        writer.reset();
        AssignRun retry(cut.db);
        run(retry.run(r, {}));
        EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Cx1:20"_s);
        EXPECT_EQ(hours().size(), qsizetype(c.waiting.size() + 2 - c.groupsDone - (c.uncertain ? 1 : 0)));
        run(cut.db.close());
    }
}

// Hours a cut change left without their summaries outlive the writer (the dialog that held it is closed): the
// connection keeps them and recomputes them once it is back, for an assignment, a coefficient change and an undo.
TEST_F(AssignRunTest, HoursLeftByACutChangeAreRecomputedWhenTheConnectionIsBack)
{
    enum class Writer { assignment, coefficient, undo };
    struct Case {
        const char* name;
        Writer writer;
        QString records; // once written
    };
    const Case cases[] = {
        {"an assignment", Writer::assignment, u"Cx1:10"_s},
        {"a coefficient change", Writer::coefficient, u"Ax2:10"_s},
        {"an undo", Writer::undo, u"Ax1:10"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        admin.exec(u"UPDATE machines SET LASTPART='A', LASTKATSAYI=1 WHERE MACHINEID='M1'"_s);
        seed(u"M1"_s, u"08:00:00"_s, 10, c.writer == Writer::undo ? u"C"_s : u"A"_s, u"1"_s);
        if (c.writer == Writer::undo)
            admin.exec(u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, "
                       "STARTTIME, ENDTIME, ZAMANDAMGASI) VALUES ('ali', 'M1', 'A', 'C', 1, 1, '2026-03-10 08:00:00', "
                       "'2026-03-10 08:01:30', '2026-03-10 11:00:00')"_s);
        ProxiedConnection cut(u"2026-03-10 12:30:00"_s);
        holdRecompute();
        QSignalSpy told(&PendingSummaries::of(cut.db), &PendingSummaries::waitingRecomputed);
        {
            AssignRun assignment(cut.db);
            CoeffChange coefficient(cut.db);
            AssignUndoWriter undo(cut.db);
            QCoro::Task<void> running;
            if (c.writer == Writer::assignment) {
                AssignRequest r = request(AssignMode::range);
                r.targets = {r.targets.first()};
                running = runAssignment(assignment, r);
            } else if (c.writer == Writer::coefficient) {
                running = coefficient.apply(u"M1"_s, u"A"_s, u"BIRIM AMIRI"_s, 2.0, u"ali"_s, {});
            } else {
                const AssignHistory h =
                    run(AssignRepository(cut.db).history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
                ASSERT_EQ(h.size(), 1u);
                running = undo.undo({*h[0]}, u"veli"_s, {});
            }
            ASSERT_TRUE(cut.waitForUserLock(admin));
            cut.proxy.cut();
            EXPECT_ANY_THROW(run(std::move(running)));
        } // the writer goes, as with the dialog that held it
        EXPECT_EQ(PendingSummaries::of(cut.db).hours(), QList<QDateTime>{wallAt(u"2026-03-10 08:00:00"_s)});
        release();
        ASSERT_TRUE(cut.waitForSessionEnd(admin));
        admin.exec(u"DROP TRIGGER test_hold_hour"_s);
        EXPECT_EQ(records(u"mylog"_s, u"M1"_s), c.records);
        EXPECT_TRUE(hours().isEmpty());

        cut.open(u"2026-03-10 12:30:00"_s);
        ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
        EXPECT_EQ(told.first().first().toInt(), 1);
        EXPECT_EQ(hours(), QStringList{u"2026-03-10 8 0"_s});
        EXPECT_TRUE(PendingSummaries::of(cut.db).isEmpty());
        run(cut.db.close());
    }
}

// An undo of a machine's newest operation, held at its first journal row, and another client's write of the same
// machine's active part meanwhile: an assignment, or a coefficient applied to the part that client showed. Both lock
// the machine's row first: the write waits for the undo, then goes on over the part the undo gave back (the
// coefficient of a part no longer in force is refused), and neither is chosen as a deadlock's victim.
TEST_F(AssignRunTest, AnUndoAndAnActivePartWriteMeetInOneOrder)
{
    struct Case {
        const char* name;
        bool coefficient;
        std::optional<QString> refusal;
        QString active; // M1's afterwards
        int journalRows;
    };
    const Case cases[] = {
        {"an assignment", false, {}, u"Dx2"_s, 5},
        {"a coefficient of the part shown before the undo", true,
         u"Torna makinasının aktif işi bu arada değişmiş (şimdi A ×1). Pencereyi kapatıp yeniden açın."_s, u"Ax1"_s, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        admin.exec(u"UPDATE machines SET LASTPART = IF(MACHINEID = 'M1', 'A', 'C'), LASTKATSAYI = IF(MACHINEID = "
                   "'M1', 1, 3)"_s);
        seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
        AssignRepository repo(*db);
        const std::shared_ptr<AssignOp> listed = listedOperation(repo);
        const int deadlocksBefore = deadlocks();

        TempFolder otherFolder;
        const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
        AssignRepository other(*otherDb);
        const QString first = connectionId(*db);
        const QString second = connectionId(*otherDb);
        holdJournalRows(u"CONNECTION_ID() = "_s + first);
        QCoro::Task<QList<QDateTime>> undoing = repo.undo(*listed, at(u"2026-03-10 12:00:00"_s), u"veli"_s);
        ASSERT_TRUE(spinUntil([&] { return waitsFor(first, u"user lock"_s); }));
        QCoro::Task<void> writing = writeActivePartOfM1(other, c.coefficient);
        ASSERT_TRUE(spinUntil([&] { return waitsFor(second, u"row"_s); }));
        release();
        EXPECT_EQ(run(std::move(undoing)), QList<QDateTime>{wallAt(u"2026-03-10 08:00:00"_s)});
        std::optional<QString> refusal;
        try {
            run(std::move(writing));
        } catch (const AppError& e) {
            refusal = e.message();
        }
        admin.exec(u"DROP TRIGGER test_hold_write"_s); // once no transaction that fired it is open
        // The undo's session took the test's lock when the trigger let it go on: the next case needs it back.
        run(db->query(u"SELECT RELEASE_ALL_LOCKS() AS R"_s));
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(deadlocks(), deadlocksBefore);
        const QStringList rows = journal();
        EXPECT_EQ(rows.size(), c.journalRows) << rows.join(u'\n').toStdString();
        EXPECT_EQ(active(u"M1"_s), c.active);
        EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Ax1:10"_s);
        run(otherDb->close());
    }
}

// Another client has deleted the part an operation replaced. Its undo would make that part the machine's active part
// again: the records may keep a code whose part is gone, the machine may not run one, so such an undo is refused whole
// and writes nothing. Once the machine runs another part, the undo gives nothing back to it and re-codes the records.
TEST_F(AssignRunTest, AnUndoThatWouldGiveTheMachineADeletedPartIsRefused)
{
    struct Case {
        const char* name;
        QString activeSince; // set by another client after the operation, or none
        std::optional<QString> refusal;
        QString records;
        QString active;
    };
    const Case cases[] = {
        {"the machine runs the operation's part", QString(), u"A iş kodu bulunamadı; silinmiş olabilir."_s, u"Cx1:10"_s,
         u"Cx1"_s},
        {"the machine runs another part since", u"B"_s, {}, u"Ax1:10"_s, u"Bx1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        admin.exec(u"INSERT IGNORE INTO parts (PARTID) VALUES ('A')"_s);
        admin.exec(u"UPDATE machines SET LASTPART='A', LASTKATSAYI=1 WHERE MACHINEID='M1'"_s);
        seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
        AssignRepository repo(*db);
        const std::shared_ptr<AssignOp> listed = listedOperation(repo);
        admin.exec(u"DELETE FROM parts WHERE PARTID='A'"_s);
        if (!c.activeSince.isEmpty())
            admin.exec(u"UPDATE machines SET LASTPART='%1' WHERE MACHINEID='M1'"_s.arg(c.activeSince));
        admin.exec(u"DELETE FROM proc_calls"_s);

        AssignUndoWriter writer(*db);
        std::optional<QString> refusal;
        try {
            run(writer.undo({*listed}, u"veli"_s, {}));
        } catch (const AppError& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(records(u"mylog"_s, u"M1"_s), c.records);
        EXPECT_EQ(records(u"mylogdaily"_s, u"M1"_s), c.records);
        EXPECT_EQ(active(u"M1"_s), c.active);
        EXPECT_EQ(journal().size(), c.refusal ? 2 : 3);
        EXPECT_EQ(writer.account().mayHaveWritten(), !c.refusal);
    }
}

// Another client deletes the chosen part after the dialog listed it: the assignment is refused at its write and
// leaves nothing behind, not a machine that runs (and records under) a code that no list holds.
TEST_F(AssignRunTest, APartDeletedMeanwhileIsNotAssigned)
{
    struct Case {
        const char* name;
        AssignMode mode;
    };
    const Case cases[] = {{"the active part", AssignMode::active}, {"a range", AssignMode::range}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM mylog"_s);
        admin.exec(u"DELETE FROM mylogdaily"_s);
        admin.exec(u"INSERT IGNORE INTO parts (PARTID) VALUES ('D')"_s);
        seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
        bool deleted = false;
        // The other client deletes the part before the program's first write starts.
        const QMetaObject::Connection hook =
            QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
                if (deleted || sql != u"START TRANSACTION"_s)
                    return;
                deleted = true;
                admin.exec(u"DELETE FROM parts WHERE PARTID='D'"_s);
            });
        AssignRequest r = request(c.mode);
        r.targets = {r.targets.first()};
        r.partId = u"D"_s;
        r.alsoActive = true;
        AssignRun writer(*db);
        std::optional<QString> refusal;
        try {
            run(writer.run(r, {}));
        } catch (const AppError& e) {
            refusal = e.message();
        }
        QObject::disconnect(hook);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(refusal, u"D iş kodu bulunamadı; silinmiş olabilir."_s);
        EXPECT_TRUE(journal().isEmpty());
        EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Ax1:10"_s);
        EXPECT_EQ(active(u"M1"_s), u"Ax1"_s);
        EXPECT_FALSE(writer.account().mayHaveWritten());
    }
}

// A deletion of the part and an assignment of it meet in one order, whichever comes first: both lock the part's row
// by its key. An assignment that writes holds the deletion (its shared lock), which then finds the part in use; a
// deletion under way holds the assignment, which then finds the part gone. Neither is a deadlock's victim.
TEST_F(AssignRunTest, APartDeletionAndAnAssignmentOfThePartMeetInOneOrder)
{
    struct Case {
        const char* name;
        bool deletionFirst;
        std::optional<QString> assignmentRefusal;
        std::optional<QString> deletionRefusal;
        QString records;
        QString partRows;
    };
    const Case cases[] = {
        {"the assignment first", false, {}, u"D iş kodu daha önce kullanılmış, silinemez."_s, u"Dx1:10"_s, u"1"_s},
        {"the deletion first", true, u"D iş kodu bulunamadı; silinmiş olabilir."_s, {}, u"Ax1:10"_s, u"0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        admin.exec(u"DELETE FROM partdetails"_s);
        admin.exec(u"INSERT IGNORE INTO parts (PARTID) VALUES ('D')"_s);
        seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
        const int deadlocksBefore = deadlocks();
        AssignRequest r = request(AssignMode::range);
        r.targets = {r.targets.first()};
        r.partId = u"D"_s;
        AssignRun writer(*db);
        const QString first = connectionId(*db);
        TempFolder otherFolder;
        const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
        const QString second = connectionId(*otherDb);
        PartsRepository parts(*otherDb);
        const std::optional<Part> d = run(parts.byId(u"D"_s));
        ASSERT_TRUE(d);

        std::optional<QCoro::Task<QDateTime>> running;
        std::optional<QCoro::Task<void>> deleting;
        if (c.deletionFirst) {
            // The deletion stops at the part's attachment, its row locked; the assignment comes meanwhile.
            ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
            admin.exec(u"INSERT INTO partdetails (PARTID) VALUES ('D')"_s);
            admin.exec(u"CREATE TRIGGER test_hold_write BEFORE DELETE ON partdetails FOR EACH ROW IF CONNECTION_ID() = "
                       "%1 THEN DO GET_LOCK('talvoro_hold', 60); END IF"_s.arg(second));
            deleting.emplace(parts.remove(*d));
            ASSERT_TRUE(spinUntil([&] { return waitsFor(second, u"user lock"_s); }));
            running.emplace(writer.run(r, {}));
            ASSERT_TRUE(spinUntil([&] { return waitsFor(first, u"row"_s); }));
        } else {
            holdJournalRows(u"CONNECTION_ID() = "_s + first);
            running.emplace(writer.run(r, {}));
            ASSERT_TRUE(spinUntil([&] { return waitsFor(first, u"user lock"_s); }));
            deleting.emplace(parts.remove(*d));
            ASSERT_TRUE(spinUntil([&] { return waitsFor(second, u"row"_s); }));
        }
        release();
        std::optional<QString> assignmentRefusal;
        try {
            EXPECT_EQ(run(std::move(*running)), kNow);
        } catch (const AppError& e) {
            assignmentRefusal = e.message();
        }
        std::optional<QString> deletionRefusal;
        try {
            run(std::move(*deleting));
        } catch (const AppError& e) {
            deletionRefusal = e.message();
        }
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_write"_s);
        // The held session took the test's lock when the trigger let it go on: the next case needs it back.
        run(db->query(u"SELECT RELEASE_ALL_LOCKS() AS R"_s));
        run(otherDb->query(u"SELECT RELEASE_ALL_LOCKS() AS R"_s));
        EXPECT_EQ(assignmentRefusal, c.assignmentRefusal);
        EXPECT_EQ(deletionRefusal, c.deletionRefusal);
        EXPECT_EQ(deadlocks(), deadlocksBefore);
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID='D'"_s), c.partRows);
        EXPECT_EQ(records(u"mylog"_s, u"M1"_s), c.records);
        run(otherDb->close());
    }
}

// An undo held on one machine (here at a record another client holds) holds no write of another machine: it locks
// its own operation's journal rows by their keys, not the gap after the newest stamp that every machine's next
// journal row goes into.
TEST_F(AssignRunTest, AnUndoHeldOnOneMachineDoesNotHoldAnotherMachinesWrite)
{
    seed(u"M1"_s, u"08:00:00"_s, 10, u"A"_s, u"1"_s);
    AssignRepository repo(*db);
    run(repo.changeRange(u"M1"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                         at(u"2026-03-10 11:00:00"_s), u"ali"_s));
    const AssignHistory listed = run(repo.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
    ASSERT_EQ(listed.size(), 1u);

    // A third client holds the machine's records: the undo waits at its re-coding, its journal locks taken.
    TempFolder holderFolder;
    const std::unique_ptr<AppDatabase> holderDb = openTestDatabase(holderFolder);
    DbTransaction holding = run(holderDb->transaction());
    run(holding.query(u"SELECT INDEXALANI FROM mylog WHERE MACHINEID='M1' FOR UPDATE"_s));
    const QString first = connectionId(*db);
    QCoro::Task<QList<QDateTime>> undoing = repo.undo(*listed[0], at(u"2026-03-10 12:00:00"_s), u"veli"_s);
    ASSERT_TRUE(spinUntil([&] { return waitsFor(first, u"row"_s); }));

    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    AssignRepository other(*otherDb);
    QCoro::Task<bool> assigning =
        other.assignActivePart(u"M2"_s, u"D"_s, 1.0, false, at(u"2026-03-10 12:05:00"_s), u"mehmet"_s);
    EXPECT_TRUE(spinUntil([&] { return assigning.isReady(); }));
    EXPECT_TRUE(waitsFor(first, u"row"_s)); // the undo is still held
    run(holding.rollback());
    EXPECT_TRUE(run(std::move(assigning)));
    EXPECT_EQ(run(std::move(undoing)), QList<QDateTime>{wallAt(u"2026-03-10 08:00:00"_s)});
    EXPECT_EQ(active(u"M2"_s), u"Dx1"_s);
    EXPECT_EQ(records(u"mylog"_s, u"M1"_s), u"Ax1:10"_s);
    run(otherDb->close());
    run(holderDb->close());
}
