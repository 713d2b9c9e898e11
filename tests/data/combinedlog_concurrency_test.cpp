// DB: the recompute of an hour's summaries (COMBINEDLOG of db/procedures.sql) beside other clients: a reader meanwhile
// sees the hour, two recomputes of one hour at once leave it once, and a failed one leaves it as it was. The program's
// connection recomputes; the test holds it half-way by a lock that a trigger on the summaries waits for.

#include "core/errors.h"
#include "data/database.h"
#include "db_test_support.h"
#include "print_qt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Table = std::vector<std::vector<QString>>;

const QVariantMap kHour{{u"TARIHIN"_s, QDate(2024, 3, 5)}, {u"SAATIN"_s, 10}, {u"DEBUG"_s, false}};
const QString kCall = u"CALL COMBINEDLOG(:TARIHIN, :SAATIN, :DEBUG)"_s;
const QString kAdminCall = u"CALL COMBINEDLOG('2024-03-05', 10, FALSE)"_s;
const QString kRowsPerMachine =
    u"SELECT MACHINEID, COUNT(*), CAST(SUM(ADET) AS SIGNED) FROM combinedlog WHERE TARIH = '2024-03-05' AND SAAT = 10 "
    "GROUP BY MACHINEID ORDER BY MACHINEID"_s;
const Table kOnePerMachine{{u"M1"_s, u"1"_s, u"2"_s}, {u"M2"_s, u"1"_s, u"1"_s}};

class CombinedLogConcurrencyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }

    void SetUp() override
    {
        for (const char* t : {"proc_calls", "hellolog", "mylog", "combinedlog"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
                   "('M1', '2024-03-05', '2024-03-05 10:10:00', 'P-1', 1, 30), "
                   "('M1', '2024-03-05', '2024-03-05 10:20:00', 'P-1', 1, 30), "
                   "('M2', '2024-03-05', '2024-03-05 10:30:00', 'P-2', 1, 20)"_s);
        admin.exec(kAdminCall);
        ASSERT_EQ(admin.rows(kRowsPerMachine), kOnePerMachine);
        // Every summary row the recompute writes waits while the test holds the lock.
        admin.exec(u"CREATE TRIGGER combinedlog_test_hold BEFORE INSERT ON combinedlog FOR EACH ROW BEGIN "
                   "DO GET_LOCK('combinedlog_test_hold', 60); DO RELEASE_LOCK('combinedlog_test_hold'); END"_s);
        db = openTestDatabase(folder);
    }
    void TearDown() override
    {
        holder.exec(u"DO RELEASE_LOCK('combinedlog_test_hold')"_s);
        if (db) {
            settle(*db);
            run(db->close());
        }
        admin.exec(u"DROP TRIGGER IF EXISTS combinedlog_test_hold"_s);
    }

    // The recompute stands at its first new row: it waits for the lock the test holds.
    void hold() { ASSERT_EQ(holder.scalar(u"SELECT GET_LOCK('combinedlog_test_hold', 0)"_s), u"1"_s); }
    void letGo() { holder.exec(u"DO RELEASE_LOCK('combinedlog_test_hold')"_s); }
    int waiting()
    {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock'"_s).toInt();
    }

    AdminConnection admin;
    AdminConnection holder;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
};

} // namespace

// A reader while the program recomputes the hour sees it whole, and a second recompute of the hour at the same time
// (another client's) leaves one row per machine and part, not one of each.
TEST_F(CombinedLogConcurrencyTest, AReaderSeesTheHourAndTwoRecomputesLeaveItOnce)
{
    hold();
    auto first = db->execute(kCall, kHour);
    ASSERT_TRUE(spinUntil([this] { return waiting() == 1; })) << "the recompute stands half-way";
    EXPECT_EQ(AdminConnection().rows(kRowsPerMachine), kOnePerMachine) << "a reader meanwhile";

    std::atomic<bool> failed = false;
    std::thread second([&failed] {
        try {
            AdminConnection().exec(kAdminCall);
        } catch (const std::exception&) {
            failed = true;
        }
    });
    EXPECT_TRUE(spinUntil([this] { return waiting() == 2; })) << "the second recompute waits as well";
    letGo();
    run(std::move(first));
    second.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(admin.rows(kRowsPerMachine), kOnePerMachine);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = 'COMBINEDLOG'"_s), u"3"_s);
}

// A recompute that fails half-way leaves the hour as it was, and the next one of that hour does not wait for it.
TEST_F(CombinedLogConcurrencyTest, AFailedRecomputeLeavesTheHourAsItWas)
{
    admin.exec(u"DROP TRIGGER combinedlog_test_hold"_s);
    admin.exec(u"CREATE TRIGGER combinedlog_test_hold BEFORE INSERT ON combinedlog FOR EACH ROW BEGIN "
               "IF NEW.MACHINEID = 'M2' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kırık'; END IF; END"_s);
    EXPECT_THROW(run(db->execute(kCall, kHour)), DbServerError);
    EXPECT_EQ(admin.rows(kRowsPerMachine), kOnePerMachine);
    admin.exec(u"DROP TRIGGER combinedlog_test_hold"_s);
    admin.exec(kAdminCall); // another client: a lock of the hour left held would hold it up
    EXPECT_EQ(admin.rows(kRowsPerMachine), kOnePerMachine);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = 'COMBINEDLOG'"_s), u"3"_s);
}
