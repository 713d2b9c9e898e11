// DB: the demo database (db/demo.sql) stays consistent: its summaries have their records behind them, and the
// program's own recomputations over its history change nothing they should not; a pause of its floor holds it still.
#include "data/assign_repository.h"
#include "data/maintenance_repository.h"
#include "db_test_support.h"
#include "print_qt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <semaphore>
#include <stdexcept>
#include <thread>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The summaries with every figure, one text per row, in a fixed order.
QStringList summaries(AdminConnection& admin, const QString& where = u"1"_s)
{
    QStringList out;
    const QString sql = u"SELECT CONCAT_WS('|', MACHINEID, TARIH, SAAT, IFNULL(PARTID, '-'), ADET, ADET2, "
                        "IFNULL(ORTALAMA_SURE, '-'), POWERON_SN, YESIL_SN, KIRMIZI_SN) FROM combinedlog "
                        "WHERE %1 ORDER BY MACHINEID, TARIH, SAAT, PARTID"_s;
    for (const auto& row : admin.rows(sql.arg(where)))
        out << row[0];
    return out;
}

// The hours the checks compare: those of the demo's floor ended two hours before the load's moment, when the summary
// event of the last hours had not all caught up with the records. Taken from the moment, not from each read: read
// anew, the bound would take in one more hour when a check runs across the top of an hour.
QString settledBound;
QString settled()
{
    return u"TIMESTAMP(TARIH) + INTERVAL SAAT HOUR < '%1'"_s.arg(settledBound);
}

// Summaries of parts whose record count differs from the part records of their machine and hour. The hour is a
// range of TIMEID, so the machine/day/time index finds the records (HOUR() over the column would read the whole
// day for every summary); the records' days are checked against their times on their own.
int summariesWithoutTheirRecords(AdminConnection& admin)
{
    return admin
        .scalar(u"SELECT COUNT(*) FROM combinedlog C WHERE C.PARTID IS NOT NULL AND C.ADET <> "
                "(SELECT COUNT(*) FROM mylog L WHERE L.MACHINEID = C.MACHINEID AND L.TARIH = C.TARIH "
                "AND L.TIMEID >= TIMESTAMP(C.TARIH) + INTERVAL C.SAAT HOUR "
                "AND L.TIMEID < TIMESTAMP(C.TARIH) + INTERVAL C.SAAT + 1 HOUR AND L.PARTID = C.PARTID) AND "_s
                + settled())
        .toInt();
}

// The tables a step of the demo's collector or summaries writes, one checksum each.
std::map<QString, QString> floorSums(AdminConnection& admin)
{
    std::map<QString, QString> sums;
    for (const auto& row :
         admin.rows(u"CHECKSUM TABLE demo_floor, hellolog, mylog, mylogdaily, machines, combinedlog"_s))
        sums[row[0]] = row[1];
    return sums;
}

// Whether a connection is running a statement that begins with the text.
bool running(AdminConnection& admin, const QString& statementStart)
{
    return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() "
                        "AND INFO LIKE '%1%'"_s.arg(statementStart))
        != u"0"_s;
}

class DemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The demo is loaded as at 40 s past the top of the last hour but one, not whenever the suite runs: there the
        // recent hours meet the history within a minute, where their summaries agreed least with a recomputation.
        const QString moment = AdminConnection().scalar(
            u"SELECT UNIX_TIMESTAMP(DATE_FORMAT(NOW() - INTERVAL 1 HOUR, '%Y-%m-%d %H:00:40'))"_s);
        // The floor stands still while the checks read it, and the maintenance stand-ins run without their pause.
        loadStillDemo(moment);
        AdminConnection admin;
        settledBound = admin.scalar(u"SELECT FROM_UNIXTIME(%1) - INTERVAL 2 HOUR"_s.arg(moment));
    }
    void SetUp() override { db = openTestDatabase(folder); }
    void TearDown() override
    {
        if (db) {
            settle(*db);
            run(db->close());
        }
    }

    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
};

} // namespace

TEST_F(DemoTest, EverySummaryHasItsRecordsAndNothingStartsAfterTheLoad)
{
    EXPECT_EQ(summariesWithoutTheirRecords(admin), 0);
    // Every record lies on its own day, so the hour ranges above see all the records of their day.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE TARIH <> DATE(TIMEID)"_s), u"0"_s);
    // The history reaches back three weeks and more, for the weekly and monthly charts.
    EXPECT_LE(admin.scalar(u"SELECT DATEDIFF(MIN(TARIH), CURRENT_DATE) FROM combinedlog"_s).toInt(), -21);
    EXPECT_LE(admin.scalar(u"SELECT DATEDIFF(MIN(TARIH), CURRENT_DATE) FROM mylog"_s).toInt(), -21);
    // The assignment history covers it too; nothing of it lies ahead of the load.
    EXPECT_LE(admin.scalar(u"SELECT DATEDIFF(MIN(ZAMANDAMGASI), NOW()) FROM partassignlog"_s).toInt(), -21);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog WHERE ZAMANDAMGASI > NOW()"_s), u"0"_s);
    // An assignment still running began before the load, whatever the hour of the load.
    EXPECT_GT(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE ENDTIME IS NULL"_s).toInt(), 0);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE STARTTIME > NOW() OR ENDTIME > NOW()"_s),
              u"0"_s);
}

TEST_F(DemoTest, MaintenanceOverTheHistoryKeepsEverySummary)
{
    const QStringList before = summaries(admin, settled());
    ASSERT_GT(before.size(), 1000);
    const QDate first = QDate::fromString(admin.scalar(u"SELECT MIN(TARIH) FROM combinedlog"_s), Qt::ISODate);
    MaintenanceRepository repo(*db);
    const QDate today = run(repo.serverNow()).date();
    ASSERT_TRUE(first.isValid() && first < today);
    run(repo.repairHello(first, today));
    for (QDate day = first; day <= today; day = day.addDays(1))
        run(repo.combinedMaintenance(day, std::nullopt));
    EXPECT_EQ(summaries(admin, settled()), before);
}

// A past stretch re-coded to another part and the re-coding undone: the hours follow the records both ways.
TEST_F(DemoTest, RecodingAndUndoOverThePastKeepTheSummariesRight)
{
    const auto day = admin.rows(u"SELECT MACHINEID, PARTID, MIN(TIMEID), MAX(TIMEID) FROM mylog "
                                "WHERE MACHINEID = 'M01' AND TARIH < CURRENT_DATE - INTERVAL 2 DAY "
                                "GROUP BY MACHINEID, TARIH, PARTID ORDER BY COUNT(*) DESC, TARIH LIMIT 1"_s);
    ASSERT_EQ(day.size(), 1u) << "M01 worked in the history";
    const QString part = day[0][1];
    const QString other = part == u"P-100"_s ? u"P-110"_s : u"P-100"_s;
    const QDateTime from = QDateTime::fromString(day[0][2], u"yyyy-MM-dd HH:mm:ss"_s);
    const QDateTime to = QDateTime::fromString(day[0][3], u"yyyy-MM-dd HH:mm:ss"_s);
    const QString dayWhere = u"MACHINEID = 'M01' AND TARIH = '%1'"_s.arg(from.date().toString(Qt::ISODate));
    const QStringList before = summaries(admin, dayWhere);
    const QString pieces = admin.scalar(u"SELECT SUM(ADET2) FROM combinedlog WHERE "_s + dayWhere);

    AssignRepository repo(*db);
    const QDateTime stamp = run(repo.newStamp(u"DEMO"_s));
    EXPECT_GT(run(repo.changeRange(u"M01"_s, from, to, part, other, CoeffMatch(), std::nullopt, stamp, u"DEMO"_s)), 0u);
    const QList<QDateTime> hours = hoursOf({{from, to}});
    run(repo.combine(hours, {}));
    EXPECT_EQ(summariesWithoutTheirRecords(admin), 0);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM combinedlog WHERE PARTID = '%1' AND "_s.arg(part) + dayWhere),
              u"0"_s);
    EXPECT_EQ(admin.scalar(u"SELECT SUM(ADET2) FROM combinedlog WHERE "_s + dayWhere), pieces);

    AssignHistory history = run(repo.history(stamp, stamp.addSecs(1), u"M01"_s, u"DEMO"_s));
    ASSERT_EQ(history.size(), 1u);
    const QList<QDateTime> undone = run(repo.undo(*history.front(), run(repo.newStamp(u"DEMO"_s)), u"DEMO"_s));
    run(repo.combine(undone, {}));
    EXPECT_EQ(summaries(admin, dayWhere), before);
    EXPECT_EQ(summariesWithoutTheirRecords(admin), 0);
}

// A pause of the floor taken while a step is under way begins once that step has ended; steps due meanwhile are
// left out, and the floor moves again afterwards.
TEST_F(DemoTest, APauseOfTheFloorWaitsForTheStepUnderWayAndLeavesOutTheNext)
{
    // A transaction holds the floor's rows: a step begun now stops at its first write.
    AdminConnection holder;
    holder.exec(u"START TRANSACTION"_s);
    holder.exec(u"SELECT COUNT(*) FROM demo_floor FOR UPDATE"_s);
    std::atomic<bool> failed = false;
    std::thread step([&] {
        try {
            AdminConnection().exec(u"CALL demo_tick()"_s);
        } catch (const std::exception&) {
            failed = true;
        }
    });
    EXPECT_TRUE(spinUntil([&] { return running(admin, u"UPDATE demo_floor"_s); })) << "the step is under way";

    std::atomic<bool> paused = false;
    std::map<QString, QString> atPause;
    std::binary_semaphore end(0);
    std::thread pausing([&] {
        try {
            DemoFloorPause pause;
            atPause = floorSums(pause.admin());
            paused = true;
            end.acquire();
        } catch (const std::exception&) {
            failed = true;
        }
    });
    // The floor's lock, not the pause's own, which the pause takes at once: caught between the two, the pause would
    // seem to wait and then not.
    EXPECT_TRUE(spinUntil([&] { return running(admin, u"SELECT GET_LOCK(_demo_floor_"_s); }))
        << "the pause waits for the step";
    EXPECT_FALSE(paused);
    holder.exec(u"COMMIT"_s);
    step.join();
    EXPECT_TRUE(spinUntil([&] { return paused.load() || failed; }));

    const std::map<QString, QString> afterStep = floorSums(admin);
    admin.exec(u"CALL demo_tick()"_s);
    admin.exec(u"CALL demo_combine(1)"_s);
    EXPECT_EQ(floorSums(admin), afterStep) << "no step writes during the pause";
    end.release();
    pausing.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(atPause, afterStep) << "the step under way had ended when the pause began";

    admin.exec(u"CALL demo_tick()"_s);
    EXPECT_NE(floorSums(admin), afterStep) << "the floor moves again";
}

// The summaries' step of every minute keeps the newest ten thousand rows of the procedure calls, however many
// there were and whatever gaps their ids leave, and leaves fewer alone.
TEST_F(DemoTest, TheSummariesStepKeepsTheNewestProcedureCalls)
{
    struct Case {
        int inserted;
        bool gaps; // every third id taken out again
        int kept;  // rows there after the step, its own two calls included
    };
    const std::vector<Case> cases{{18000, true, 10000}, {12000, false, 10000}, {300, false, 302}};
    const QString digits = u"(SELECT 0 AS D UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
                           "UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL "
                           "SELECT 9)"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inserted);
        admin.exec(u"DELETE FROM proc_calls"_s);
        admin.exec(u"INSERT INTO proc_calls (PROC_NAME) SELECT 'TEST' FROM %1 A, %1 B, %1 C, %1 D, %1 E LIMIT %2"_s
                       .arg(digits)
                       .arg(c.inserted));
        if (c.gaps)
            admin.exec(u"DELETE FROM proc_calls WHERE MOD(ID, 3) = 0"_s);
        const QString newest = admin.scalar(u"SELECT MAX(ID) FROM proc_calls"_s);
        admin.exec(u"CALL demo_combine(1)"_s);
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls"_s), QString::number(c.kept));
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE ID = %1"_s.arg(newest)), u"1"_s);
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = 'COMBINEDLOG'"_s), u"2"_s);
    }
    admin.exec(u"DELETE FROM proc_calls"_s);
}

// The summaries' step of every minute meets the collector's step at the top of the minute: it waits for that step to
// end and then recomputes its hours, instead of being left out for the minute.
TEST_F(DemoTest, TheSummariesWaitForTheCollectorsStepUnderWay)
{
    AdminConnection holder;
    holder.exec(u"START TRANSACTION"_s);
    holder.exec(u"SELECT COUNT(*) FROM demo_floor FOR UPDATE"_s);
    admin.exec(u"DELETE FROM proc_calls"_s);
    std::atomic<bool> failed = false;
    std::thread step([&] {
        try {
            AdminConnection().exec(u"CALL demo_tick()"_s);
        } catch (const std::exception&) {
            failed = true;
        }
    });
    EXPECT_TRUE(spinUntil([&] { return running(admin, u"UPDATE demo_floor"_s); })) << "the collector's step is under way";
    std::thread summaries([&] {
        try {
            AdminConnection().exec(u"CALL demo_combine(1)"_s);
        } catch (const std::exception&) {
            failed = true;
        }
    });
    EXPECT_TRUE(spinUntil([&] {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock'"_s)
            == u"1"_s;
    })) << "the summaries wait for the floor";
    holder.exec(u"COMMIT"_s);
    step.join();
    summaries.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = 'COMBINEDLOG'"_s), u"2"_s)
        << "the last hour and this one were recomputed";
}

// A user's live screen and a TV screen hold at most 20 machines; DEMO's first screen holds every machine in use.
TEST_F(DemoTest, EveryScreenHoldsAtMostTwentyMachines)
{
    const std::vector<std::pair<const char*, QString>> screens{
        {"user screens", u"SELECT CONCAT(USERID, '/', EKRANID), COUNT(*) FROM ekranlar GROUP BY USERID, EKRANID"_s},
        {"TV screens", u"SELECT TVSCREENID, COUNT(*) FROM tvscreenmachines GROUP BY TVSCREENID"_s},
    };
    for (const auto& [kind, sql] : screens) {
        SCOPED_TRACE(kind);
        const auto rows = admin.rows(sql);
        EXPECT_FALSE(rows.empty());
        for (const auto& row : rows)
            EXPECT_LE(row[1].toInt(), 20) << row[0].toStdString();
    }
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM ekranlar WHERE USERID = 'DEMO' AND EKRANID = 'Atölye'"_s),
              admin.scalar(u"SELECT COUNT(*) FROM machines WHERE ACTIVE = 1"_s));
}

// A re-coding of a machine holds the machine's row, then locks its records; the demo's collector reads the machines
// and their newest records without locks, so a step of it meets the re-coding in a queue (at the machine's row it
// writes last), never in a deadlock.
TEST_F(DemoTest, TheCollectorsStepAndARecodingMeetWithoutADeadlock)
{
    admin.exec(u"UPDATE demo_floor SET MODE = 'work', NEXT_SWITCH = NOW() + INTERVAL 1 DAY WHERE MACHINEID = 'M01'"_s);
    const auto newest = admin.rows(u"SELECT TIMEID, PARTID FROM mylog WHERE MACHINEID = 'M01' ORDER BY TARIH DESC, "
                                   "TIMEID DESC LIMIT 1"_s);
    ASSERT_EQ(newest.size(), 1u);
    const QDateTime end = QDateTime::fromString(newest[0][0], u"yyyy-MM-dd HH:mm:ss"_s);
    const QString part = newest[0][1];
    const int deadlocksBefore = admin.rows(u"SHOW GLOBAL STATUS LIKE 'Innodb_deadlocks'"_s).at(0).at(1).toInt();

    // The re-coding stops at its journal row, the machine's row locked; the collector's step comes meanwhile.
    const QString program = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER test_hold_journal BEFORE INSERT ON partassignlog FOR EACH ROW IF CONNECTION_ID() = %1 "
               "THEN DO GET_LOCK('talvoro_hold', 60); END IF"_s.arg(program));
    AssignRepository repo(*db);
    QCoro::Task<quint64> recoding = repo.changeRange(u"M01"_s, end.addSecs(-1200), end, part, part, CoeffMatch(),
                                                     std::nullopt, end.addSecs(60), u"DEMO"_s);
    ASSERT_TRUE(spinUntil([&] {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = "
                            "'User lock'"_s.arg(program))
            == u"1"_s;
    }));
    AdminConnection collector;
    const QString collectorId = collector.scalar(u"SELECT CONNECTION_ID()"_s);
    // Its step comes a minute after the machine's newest record, so that the machine is due for its next one.
    collector.exec(u"SET timestamp = GREATEST(UNIX_TIMESTAMP(), UNIX_TIMESTAMP('%1')) + 60"_s.arg(newest[0][0]));
    std::atomic<bool> failed = false;
    std::atomic<bool> done = false;
    std::thread step([&] {
        try {
            collector.exec(u"CALL demo_tick()"_s);
        } catch (const std::exception&) {
            failed = true;
        }
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done || waitsForRowLock(admin, collectorId); }));
    admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
    run(std::move(recoding));
    step.join();
    admin.exec(u"DROP TRIGGER test_hold_journal"_s);
    run(db->query(u"SELECT RELEASE_ALL_LOCKS() AS R"_s));
    admin.exec(u"DELETE FROM partassignlog WHERE USERNAME = 'DEMO' AND ZAMANDAMGASI = '%1'"_s.arg(
        end.addSecs(60).toString(u"yyyy-MM-dd HH:mm:ss"_s)));
    EXPECT_FALSE(failed);
    EXPECT_EQ(admin.rows(u"SHOW GLOBAL STATUS LIKE 'Innodb_deadlocks'"_s).at(0).at(1).toInt(), deadlocksBefore);
    EXPECT_GT(admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID = 'M01' AND TIMEID > '%1'"_s.arg(newest[0][0]))
                  .toInt(),
              0)
        << "the step wrote the machine's next record";
}

// A machine whose row another writer holds (a re-coding, for as long as it runs) waits alone: the step passes over it
// and writes the other machines' records, and so do the steps after it while it waits; the machine gets its record
// once its row is free.
TEST_F(DemoTest, AMachineWhoseRowIsHeldWaitsAloneAndTheOthersGetTheirRecords)
{
    admin.exec(u"UPDATE demo_floor SET MODE = 'work', NEXT_SWITCH = NOW() + INTERVAL 10 DAY"_s);
    const int others = admin
                           .scalar(u"SELECT COUNT(*) FROM demo_floor F JOIN machines M ON M.MACHINEID = F.MACHINEID "
                                   "WHERE M.ACTIVE = 1 AND F.MACHINEID <> 'M01'"_s)
                           .toInt();
    ASSERT_GT(others, 0);
    // Two steps an hour apart after every record so far: every machine is due at each.
    const qint64 first =
        admin.scalar(u"SELECT GREATEST(UNIX_TIMESTAMP(), UNIX_TIMESTAMP(MAX(TIMEID))) + 3600 FROM mylog"_s).toLongLong();
    const qint64 second = first + 3600;
    const auto recordsAt = [&](qint64 moment, const QString& which) {
        return admin
            .scalar(u"SELECT COUNT(DISTINCT L.MACHINEID) FROM mylog L JOIN machines M ON M.MACHINEID = L.MACHINEID "
                    "WHERE L.TIMEID = FROM_UNIXTIME(%1) AND M.LASTPARTDATE >= FROM_UNIXTIME(%1) AND L.MACHINEID %2"_s
                        .arg(moment)
                        .arg(which))
            .toInt();
    };

    AdminConnection holder;
    holder.exec(u"START TRANSACTION"_s);
    holder.exec(u"SELECT * FROM machines WHERE MACHINEID = 'M01' FOR UPDATE"_s);
    AdminConnection waiting;
    const QString waitingId = waiting.scalar(u"SELECT CONNECTION_ID()"_s);
    waiting.exec(u"SET timestamp = %1"_s.arg(first));
    std::atomic<bool> failed = false;
    std::atomic<bool> done = false;
    std::thread step([&] {
        try {
            waiting.exec(u"CALL demo_tick()"_s);
        } catch (const std::exception&) {
            failed = true;
        }
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done || waitsForRowLock(admin, waitingId); }));
    EXPECT_FALSE(done) << "the step waits for M01's row";
    EXPECT_EQ(recordsAt(first, u"<> 'M01'"_s), others);
    EXPECT_EQ(recordsAt(first, u"= 'M01'"_s), 0);

    AdminConnection next;
    next.exec(u"SET timestamp = %1"_s.arg(second));
    next.exec(u"CALL demo_tick()"_s);
    EXPECT_EQ(recordsAt(second, u"<> 'M01'"_s), others) << "the next step was not left out";
    EXPECT_FALSE(done) << "the first step still waits";

    holder.exec(u"COMMIT"_s);
    step.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID = 'M01' AND TIMEID = FROM_UNIXTIME(%1)"_s.arg(
                  first)),
              u"1"_s)
        << "the held machine got its record once its row was free";
    EXPECT_EQ(admin.scalar(u"SELECT IS_FREE_LOCK('demo_floor')"_s), u"1"_s);
}
