// DB: work-order progress read from the test server.
#include "core/clock.h"
#include "core/friendly_error.h"
#include "data/row_time.h"
#include "data/workorder_progress.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// WORKORDER_HOURS is the production database's; here it reads rows the test controls and records its calls.
const char* const kSetup[] = {
    "CREATE TABLE IF NOT EXISTS wo_hours_fixture (MACHINEID VARCHAR(32), PARTID VARCHAR(50), TARIH DATE NULL, "
    "SAAT INT NULL, ADET2 DECIMAL(16,4) NULL)",
    "CREATE TABLE IF NOT EXISTS wo_hours_calls (D1 DATE)",
    "DROP PROCEDURE IF EXISTS WORKORDER_HOURS",
    "CREATE PROCEDURE WORKORDER_HOURS(IN D1 DATE) BEGIN INSERT INTO wo_hours_calls VALUES (D1); "
    "SELECT MACHINEID, PARTID, TARIH, SAAT, ADET2 FROM wo_hours_fixture WHERE TARIH IS NULL OR TARIH >= D1 "
    "ORDER BY TARIH, SAAT, MACHINEID; END",
    "DELETE FROM wo_hours_fixture",
    "DELETE FROM wo_hours_calls",
    "DELETE FROM workorder_machines",
    "DELETE FROM workorders",
    "DELETE FROM scrap",
    // Open orders of part P: 1 (no machines, from 1 March 08:00) and 2 (M1 only, from 2 March 10:30);
    // a completed order of P that started earlier; an open order of Q without production, overdue.
    "INSERT INTO workorders (ID, ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS) VALUES "
    "(1, 'IE-1', 'P', 10, '2024-03-01 08:00:00', '2024-03-11', 'A'),"
    "(2, 'IE-2', 'P', 100, '2024-03-02 10:30:00', '2024-03-18', 'A'),"
    "(3, 'IE-3', 'P', 5, '2024-02-01 00:00:00', '2024-02-10', 'T'),"
    "(4, 'IE-4', 'Q', 50, '2024-03-05 00:00:00', '2024-03-08', 'A')",
    "INSERT INTO workorder_machines VALUES (2, 'M1')",
    "INSERT INTO wo_hours_fixture VALUES "
    "('M1', 'P', '2024-03-01', 7, 4),"   // before every start hour of P: nobody's
    "('M1', 'P', '2024-03-01', 8, 6),"   // order 1
    "('M2', 'P', '2024-03-02', 10, 8),"  // 4 to order 1, the leftover 4 to order 1 as well (2 lists only M1)
    "('M1', 'P', '2024-03-03', 11, 10)," // order 2, just before the recent window
    "('M1', 'P', '2024-03-05', 9, 50),"  // order 2 after scrap: 40, recent
    "('M1', 'Z', '2024-03-05', 9, 99)",  // a part without orders
    "INSERT INTO scrap (MACHINEID, PARTID, TARIH, ADET) VALUES ('M1', 'P', '2024-03-05', 6), "
    "('M1', 'P', '2024-03-05', 4), ('M1', 'Z', '2024-03-05', 1)",
};

// Keeps its own database, repository and statement list in place of the shared fixture. Each test
// starts from the rows of kSetup and a fixed clock, so it may change orders and production freely.
class LoadOrderViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        AdminConnection admin;
        // The statements must run in the order of the array: the tables exist before they are
        // emptied, workorder_machines is emptied before workorders, and orders are inserted before
        // their machines.
        for (const char* sql : kSetup)
            admin.exec(QString::fromUtf8(sql));
        // Lateness, the finish forecast and the recent window depend on the current time. Fixed at
        // 10 March 12:00, they give the same answers on any day the tests run.
        Clock::setForTesting([] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); });
        db = openTestDatabase(folder);
        repo = std::make_unique<WorkOrderRepository>(*db);
        QObject::connect(db.get(), &AppDatabase::statementStarted, [this](const QString& s) { sent.append(s); });
    }
    void TearDown() override
    {
        // The test clock is global, so it is reset here to keep the fixed date from reaching other
        // suites. The repository was built on *db and goes before the database closes; db can
        // still be null if SetUp stopped early.
        Clock::resetForTesting();
        repo.reset();
        if (db)
            run(db->close());
    }

    // Clears the statement list first, so that afterwards sent holds what this one load issued and
    // nothing from opening the database or from an earlier load.
    QList<OrderView> load(QList<OrderStatus> statuses)
    {
        sent.clear();
        return run(loadOrderViews(*repo, statuses));
    }

    // Members are destroyed in reverse order, so the folder handed to openTestDatabase outlives
    // the database opened with it.
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<WorkOrderRepository> repo;
    QStringList sent;
};

TEST_F(LoadOrderViewsTest, OpenOrdersGetProgressFinishAndRisk)
{
    // Called without a status set, the load returns the three open orders; the completed order 3
    // is left out.
    const QList<OrderView> views = run(loadOrderViews(*repo));
    ASSERT_EQ(views.size(), 3);
    // TERMIN order: 4 (8 March), 1 (11 March), 2 (18 March).
    EXPECT_EQ(views[0].order.id, 4);
    EXPECT_EQ(views[1].order.id, 1);
    EXPECT_EQ(views[2].order.id, 2);

    const OrderView& q = views[0];
    // An open order without production still has a progress object, with zero in it. With no
    // recent output there is no rate to forecast from, so finish stays empty.
    ASSERT_TRUE(q.progress);
    EXPECT_DOUBLE_EQ(q.produced(), 0);
    EXPECT_DOUBLE_EQ(q.percent(), 0);
    EXPECT_DOUBLE_EQ(q.remaining(), 50);
    EXPECT_EQ(q.finish, std::nullopt);
    EXPECT_EQ(q.risk, OrderRisk::Late); // due before today

    const OrderView& first = views[1];
    // 6 pieces come from 1 March and 8 from 2 March, so 14 of 10 are produced: 140 percent, with
    // -4 remaining. Neither value is clamped, and a caller must expect more than 100 and less than
    // 0.
    EXPECT_DOUBLE_EQ(first.produced(), 14);
    EXPECT_DOUBLE_EQ(first.percent(), 140);
    EXPECT_DOUBLE_EQ(first.remaining(), -4);
    EXPECT_EQ(first.finish, std::nullopt);
    // The target is already met, so there is no risk although the order is due the very next day.
    EXPECT_EQ(first.risk, OrderRisk::None);
    // Order 1 lacked 4 pieces when this row of 8 came. The other 4 stayed with it too, since order
    // 2 does not run on M2, so the machine day shows the full 8.
    EXPECT_DOUBLE_EQ(first.progress->onMachineDay(u"M2"_s, QDate(2024, 3, 2)), 8);

    const OrderView& second = views[2];
    // 10 pieces of 3 March plus 40 of 5 March make 50. The 40 is the hourly 50 less the two scrap
    // rows of 6 and 4, and it alone counts as recent.
    EXPECT_DOUBLE_EQ(second.produced(), 50);
    EXPECT_DOUBLE_EQ(second.progress->recent(), 40);
    EXPECT_DOUBLE_EQ(second.progress->onMachineDay(u"M1"_s, QDate(2024, 3, 3)), 10);
    EXPECT_DOUBLE_EQ(second.progress->onMachineDay(u"M1"_s, QDate(2024, 3, 5)), 40);
    // 50 left at 40 a week: 8.75 days from 10 March 12:00 is 19 March 06:00, after the due day.
    EXPECT_EQ(second.finish, QDate(2024, 3, 19));
    EXPECT_EQ(second.risk, OrderRisk::Late);

    // Production is read from the day of the earliest start of an open order.
    EXPECT_EQ(AdminConnection().scalar(u"SELECT GROUP_CONCAT(D1) FROM wo_hours_calls"_s), u"2024-03-01"_s);
}

TEST_F(LoadOrderViewsTest, StatementsPerStatusSet)
{
    // The first 40 characters identify a read of orders whatever status filter follows further on
    // in the statement.
    const QString ordersSql = ordersStatement({}).sql.left(40);
    struct Case {
        const char* name;
        QList<OrderStatus> statuses;
        int orderReads;
        bool production;
        int views;
    };
    // Asking for open orders alone needs one read. As soon as the set holds open orders and
    // others, a second read of orders is expected before production. Without open orders in the
    // set, neither production nor scrap is read.
    const std::vector<Case> cases{
        {"only open: orders once, then production and scrap", {OrderStatus::Open}, 1, true, 3},
        {"every status: orders twice", {}, 2, true, 4},
        {"open and completed: orders twice", {OrderStatus::Open, OrderStatus::Completed}, 2, true, 4},
        {"no open order asked for: no production", {OrderStatus::Completed}, 1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<OrderView> views = load(c.statuses);
        EXPECT_EQ(views.size(), c.views);
        QStringList expected;
        for (int i = 0; i < c.orderReads; ++i)
            expected << ordersSql;
        if (c.production)
            expected << u"CALL WORKORDER_HOURS(:D1)"_s << u"SELECT TARIH, MACHINEID, PARTID, SUM(ADET) AS FIRE"_s;
        // Must be fatal, because the loop below indexes expected by the length of sent. On failure
        // the statements are printed to show what was really run.
        ASSERT_EQ(sent.size(), expected.size()) << sent.join(u'\n').toStdString();
        for (qsizetype i = 0; i < sent.size(); ++i)
            EXPECT_TRUE(sent[i].startsWith(expected[i])) << sent[i].toStdString();
        for (const auto& v : views) {
            // Open orders are covered by the test above; here the others must come without
            // progress, finish or risk, and percent() must give 0 instead of reading a progress
            // that is not there.
            if (v.order.status == OrderStatus::Open)
                continue;
            EXPECT_FALSE(v.progress);
            EXPECT_FALSE(v.finish);
            EXPECT_EQ(v.risk, OrderRisk::None);
            EXPECT_DOUBLE_EQ(v.percent(), 0);
        }
    }
    // The completed order carries no progress even when every status is read.
    const QList<OrderView> all = load({});
    // Order 3 was due on 10 February, before the open ones, so it leads the list sorted by TERMIN.
    EXPECT_EQ(all.first().order.id, 3);
    EXPECT_FALSE(all.first().progress);
}

TEST_F(LoadOrderViewsTest, NoOpenOrderRunsNoProductionStatement)
{
    AdminConnection().exec(u"UPDATE workorders SET STATUS = 'T'"_s);
    const QList<OrderView> views = load({});
    EXPECT_EQ(views.size(), 4);
    // Although every status is asked for, the first read finds no open order, so the second read
    // of orders seen in the test above is left out along with production and scrap.
    EXPECT_EQ(sent.size(), 1);
    for (const auto& v : views)
        EXPECT_FALSE(v.progress);
    EXPECT_EQ(AdminConnection().scalar(u"SELECT COUNT(*) FROM wo_hours_calls"_s), u"0"_s);
}

TEST_F(LoadOrderViewsTest, UnreadableQuantitiesCountNothingButAnUnreadableDayFailsTheLoad)
{
    AdminConnection admin;
    // The day is valid and lies in the recent window, but hour and quantity are null. Such a row
    // adds nothing, and order 2 stays at 50.
    admin.exec(u"INSERT INTO wo_hours_fixture VALUES ('M1', 'P', '2024-03-09', NULL, NULL)"_s);
    const QList<OrderView> views = load({OrderStatus::Open});
    EXPECT_DOUBLE_EQ(views[2].produced(), 50);

    // The procedure lets a row without TARIH through its date filter, so the null day does reach
    // the loader. It is treated as an error, since the production could not be placed on any day.
    admin.exec(u"INSERT INTO wo_hours_fixture VALUES ('M1', 'P', NULL, 3, 5)"_s);
    try {
        load({OrderStatus::Open});
        // Without this line a load that raises nothing would let the test pass.
        ADD_FAILURE() << "the load went through";
    } catch (const RowFormatError& e) {
        EXPECT_EQ(friendlyErrorText(e), u"Beklenmeyen bir hata oluştu."_s);
    }
}

} // namespace
