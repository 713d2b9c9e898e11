// DB: work orders on the test server.
#include "core/errors.h"
#include "core/friendly_error.h"
#include "data/workorder_repository.h"
#include "data/scrap_repository.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Returns an order without id or customer, ready to insert. The fraction in the target and the 15
// seconds in the start show up if a round trip through the database cuts either off.
WorkOrder newOrder(const QString& number, QStringList machines = {})
{
    WorkOrder o;
    o.orderNo = number;
    o.partId = u"P1"_s;
    o.target = 120.5;
    o.start = QDateTime(QDate(2024, 3, 1), QTime(7, 30, 15));
    o.due = QDate(2024, 3, 20);
    o.note = u"ilk not"_s;
    for (const auto& m : machines)
        o.addMachine(m);
    return o;
}

// Tests act through repo and check through the separate admin connection, so a mistake shared by
// the repository's writing and reading would still show in the stored rows.
class WorkOrderRepositoryTest : public DbFixture {
protected:
    // workorder_machines stands before workorders because its rows refer to orders through a
    // foreign key.
    WorkOrderRepositoryTest()
        : DbFixture(
            {u"workorder_machines"_s, u"workorders"_s, u"workorders_log"_s, u"customers"_s, u"parts"_s, u"scrap"_s,
             u"scrap_reasons"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        // Orders read their part text from this row. The letter ş also shows whether text outside
        // ASCII comes back unchanged.
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT) VALUES ('P1', 'Flanş')"_s);
        repo = std::make_unique<WorkOrderRepository>(*db);
    }
    void TearDown() override
    {
        // The repository works on *db, so it is released before the base class takes the database
        // down.
        repo.reset();
        DbFixture::TearDown();
    }

    QString scalar(const QString& sql) { return admin.scalar(sql); }
    // The default condition 1 is true for every row, so a bare call counts the whole table. Table
    // and condition go into the SQL as they are, and callers must pass valid SQL text.
    int count(const QString& table, const QString& where = u"1"_s)
    {
        return scalar(u"SELECT COUNT(*) FROM %1 WHERE %2"_s.arg(table, where)).toInt();
    }
    // Sorted by the database as text, so the result does not depend on the order of insertion, and
    // M10 comes before M2.
    QStringList machinesOf(qint64 id)
    {
        QStringList out;
        for (const auto& r : admin.rows(
                 u"SELECT MACHINEID FROM workorder_machines WHERE WORKORDERID = %1 ORDER BY MACHINEID"_s.arg(id)))
            out << r[0];
        return out;
    }

    std::unique_ptr<WorkOrderRepository> repo;
};

TEST_F(WorkOrderRepositoryTest, InsertStoresTheOrderAndReadsItBack)
{
    // The customer has to exist first, as its id goes into the order and its name is expected back
    // with it.
    const qint64 customer = run(repo->addCustomer(u"Acme"_s));
    WorkOrder o = newOrder(u"IE-1"_s, {u"M2"_s, u"M1"_s});
    o.customerId = customer;
    const qint64 id = run(repo->insert(o, u"ayse"_s));
    // CONCAT_WS skips nulls, so a column that was not stored would shorten the text and fail the
    // comparison. The target appears as 120.5000 because the column keeps four decimals.
    EXPECT_EQ(scalar(u"SELECT CONCAT_WS('|', ORDERNO, CUSTOMERID, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, NOTE, "
                     u"USERNAME) FROM workorders WHERE ID = %1"_s.arg(id)),
              u"IE-1|%1|P1|120.5000|2024-03-01 07:30:15|2024-03-20|A|ilk not|ayse"_s.arg(customer));

    const QList<WorkOrder> all = run(repo->orders());
    ASSERT_EQ(all.size(), 1);
    const WorkOrder& back = all.first();
    EXPECT_EQ(back.id, id);
    EXPECT_EQ(back.customerId, customer);
    EXPECT_EQ(back.customerName, u"Acme"_s);
    EXPECT_EQ(back.partText, u"Flanş"_s);
    EXPECT_DOUBLE_EQ(back.target, 120.5);
    EXPECT_EQ(back.start, o.start);
    EXPECT_EQ(back.due, o.due);
    EXPECT_EQ(back.status, OrderStatus::Open);
    EXPECT_EQ(back.note, u"ilk not"_s);
    // A sorted copy is compared, because the order in which an order's machines are read back is
    // not part of what is tested.
    QStringList machines = back.machineIds;
    machines.sort();
    EXPECT_EQ(machines, (QStringList{u"M1"_s, u"M2"_s}));
}

// Order numbers need not be unique. If the machines were attached by looking the number up again,
// M9 could land on the first order; with the id of the insert itself each order keeps its own
// machine.
TEST_F(WorkOrderRepositoryTest, InsertTakesTheNewIdEvenWhenTheNumberIsTaken)
{
    const qint64 first = run(repo->insert(newOrder(u"IE-7"_s, {u"M1"_s}), u"ayse"_s));
    const qint64 second = run(repo->insert(newOrder(u"IE-7"_s, {u"M9"_s}), u"ayse"_s));
    EXPECT_NE(first, second);
    EXPECT_EQ(machinesOf(first), QStringList{u"M1"_s});
    EXPECT_EQ(machinesOf(second), QStringList{u"M9"_s});
    // Inside one transaction, without a read-back by number.
    EXPECT_FALSE(statements.join(u'\n').contains(u"SELECT ID FROM workorders"_s));
    // The list covers both inserts: its first entry opens the transaction of the first, its last
    // commits that of the second.
    EXPECT_EQ(statements.first(), u"START TRANSACTION"_s);
    EXPECT_EQ(statements.last(), u"COMMIT"_s);
}

TEST_F(WorkOrderRepositoryTest, OrdersFilterByStatusSetAndReadEveryField)
{
    // The rows cover what the reader must cope with: a null, an empty and a filled note, a part
    // that is not in the table, an unknown status letter and an empty status.
    admin.exec(u"INSERT INTO workorders (ID, ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, NOTE) VALUES "
               u"(1, 'A1', 'P1', 10, '2024-03-01 08:00', '2024-03-05', 'A', NULL),"
               u"(2, 'T1', 'P1', 10, '2024-03-01', '2024-03-04', 'T', ''),"
               u"(3, 'I1', 'NOPART', 10, '2024-03-01', '2024-03-05', 'I', 'x'),"
               u"(4, 'X1', 'P1', 10, '2024-03-01', '2024-03-01', 'X', NULL),"
               u"(5, 'E1', 'P1', 10, '2024-03-01', '2024-03-05', '', NULL)"_s);
    admin.exec(u"INSERT INTO workorder_machines VALUES (1, 'M2'), (1, 'M1')"_s);

    struct Case {
        QList<OrderStatus> statuses;
        QString condition;
        QList<qint64> ids;
    };
    // The order is by due date and then id: 4 is due on 1 March, 2 on the 4th, and 1, 3 and 5
    // share the 5th. The filter compares the stored letters, so asking for open orders does not
    // return 4 and 5, even though both read as Open below.
    const std::vector<Case> cases{
        {{}, QString(), {4, 2, 1, 3, 5}},
        {{OrderStatus::Open, OrderStatus::Cancelled}, u"WHERE W.STATUS IN (:S0, :S1) "_s, {1, 3}},
        {{OrderStatus::Completed}, u"WHERE W.STATUS IN (:S0) "_s, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        statements.clear();
        const QList<WorkOrder> orders = run(repo->orders(c.statuses));
        QList<qint64> ids;
        for (const auto& o : orders)
            ids << o.id.value_or(-1);
        EXPECT_EQ(ids, c.ids);
        // A single statement brings the orders along with their machines and names; there is no
        // further read per order.
        ASSERT_EQ(statements.size(), 1);
        // With an empty set the condition is empty and only the sorting is compared here, so the
        // ids above show that nothing was filtered out.
        EXPECT_TRUE(statements.first().endsWith(c.condition + u"ORDER BY W.TERMIN, W.ID"_s))
            << statements.first().toStdString();
    }

    const QList<WorkOrder> all = run(repo->orders());
    QHash<qint64, WorkOrder> byId;
    for (const auto& o : all)
        byId.insert(*o.id, o);
    QStringList m1 = byId[1].machineIds;
    m1.sort();
    EXPECT_EQ(m1, (QStringList{u"M1"_s, u"M2"_s}));
    EXPECT_TRUE(byId[2].machineIds.isEmpty());
    // A null note comes back as no value and an empty one as an empty string; the two must not be
    // merged.
    EXPECT_EQ(byId[1].note, std::nullopt);
    EXPECT_EQ(byId[2].note, u""_s);
    EXPECT_EQ(byId[2].status, OrderStatus::Completed);
    EXPECT_EQ(byId[3].status, OrderStatus::Cancelled);
    // An order whose part is unknown is still listed, with an empty part text, and does not drop
    // out of the result.
    EXPECT_EQ(byId[3].partText, u""_s);
    // A status letter the program does not know, and an empty status, both read as Open.
    EXPECT_EQ(byId[4].status, OrderStatus::Open);
    EXPECT_EQ(byId[5].status, OrderStatus::Open);
    EXPECT_EQ(byId[1].customerId, std::nullopt);
    EXPECT_EQ(byId[1].customerName, std::nullopt);
    EXPECT_EQ(byId[1].start, QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
}

// Both orders are numbered N. The one due on 9 March wins over the one due on 2 March, although it
// has the lower id and is completed, so neither id nor status decides.
TEST_F(WorkOrderRepositoryTest, ByOrderNoKeepsTheLaterOfTwoEqualNumbers)
{
    admin.exec(u"INSERT INTO workorders (ID, ORDERNO, PARTID, BASLANGIC, TERMIN, STATUS) VALUES "
               u"(10, 'N', 'P1', '2024-03-01', '2024-03-09', 'T'), (11, 'N', 'P1', '2024-03-01', '2024-03-02', 'A'),"
               u"(12, 'M', 'P1', '2024-03-01', '2024-03-02', 'A')"_s);
    const auto map = run(repo->byOrderNo());
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(u"N"_s).id, 10); // due 9 March comes after due 2 March
    EXPECT_EQ(map.value(u"M"_s).id, 12);
}

TEST_F(WorkOrderRepositoryTest, UpdateLogsTheOldStateAndRewritesMachines)
{
    // The machines are given out of order on purpose. The log is expected to list them sorted as
    // text, M1, M10, M2, whatever the order of input.
    const qint64 id = run(repo->insert(newOrder(u"IE-1"_s, {u"M2"_s, u"M10"_s, u"M1"_s}), u"ayse"_s));
    WorkOrder changed = newOrder(u"IE-1b"_s, {u"M3"_s});
    changed.id = id;
    changed.target = 99;
    // Removing the note must store a null, which the later check on NOTE IS NULL shows as 1.
    changed.note.reset();
    changed.due = QDate(2024, 4, 1);
    run(repo->update(changed, u"mehmet"_s));

    // The log row carries the values from before the update, with ayse as the user of the order
    // and mehmet as the one who changed it. The machines must therefore be gathered before their
    // rows are rewritten.
    EXPECT_EQ(scalar(u"SELECT CONCAT_WS('|', ACTION, ID, ORDERNO, HEDEF, TERMIN, STATUS, NOTE, MACHINES, USERNAME, "
                     u"CHANGED_BY) FROM workorders_log"_s),
              u"U|%1|IE-1|120.5000|2024-03-20|A|ilk not|M1, M10, M2|ayse|mehmet"_s.arg(id));
    // USERNAME keeps the creator while UPDATED_BY takes the new user. Status stays A, as an update
    // does not close an order.
    EXPECT_EQ(scalar(u"SELECT CONCAT_WS('|', ORDERNO, HEDEF, TERMIN, STATUS, USERNAME, UPDATED_BY, "
                     u"NOTE IS NULL, UPDATED_AT IS NOT NULL) FROM workorders WHERE ID = %1"_s.arg(id)),
              u"IE-1b|99.0000|2024-04-01|A|ayse|mehmet|1|1"_s);
    EXPECT_EQ(machinesOf(id), QStringList{u"M3"_s});

    // An empty set leaves the order on every machine.
    changed.machineIds.clear();
    run(repo->update(changed, u"mehmet"_s));
    EXPECT_TRUE(machinesOf(id).isEmpty());
    // Each update writes its own log row, even the second one, where only the machine set changed.
    EXPECT_EQ(count(u"workorders_log"_s), 2);
}

TEST_F(WorkOrderRepositoryTest, ChangingAnOrderThatIsNoLongerOpenFailsAndWritesNothing)
{
    const qint64 id = run(repo->insert(newOrder(u"IE-1"_s, {u"M1"_s}), u"ayse"_s));
    WorkOrder changed = newOrder(u"IE-1b"_s, {u"M3"_s});
    changed.id = id;
    struct Case {
        QString status;
        QString message;
    };
    // The letter X gets its own message. orders() would show such an order as Open, but update and
    // close go by the stored letter and accept nothing other than A.
    const std::vector<Case> cases{
        {u"T"_s, u"İş emri tamamlandı; değiştirilemez."_s},
        {u"I"_s, u"İş emri iptal; değiştirilemez."_s},
        {u"X"_s, u"İş emri açık değil; değiştirilemez."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        // The status is set through the admin connection, as if somebody else had closed the order
        // after it was loaded. The repository must look at the stored status, not at the one in
        // the object it is given.
        admin.exec(u"UPDATE workorders SET STATUS = '%1' WHERE ID = %2"_s.arg(c.status).arg(id));
        try {
            run(repo->update(changed, u"mehmet"_s));
            ADD_FAILURE() << "update went through";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
            // The message of an AppError is meant for the user, so friendlyErrorText hands it on
            // word for word.
            EXPECT_EQ(friendlyErrorText(e), c.message);
        }
        try {
            run(repo->close(id, OrderStatus::Cancelled, u"mehmet"_s));
            ADD_FAILURE() << "close went through";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // A refused change leaves no trace: no log row, the old machine, the old number and no
        // closing time.
        EXPECT_EQ(count(u"workorders_log"_s), 0);
        EXPECT_EQ(machinesOf(id), QStringList{u"M1"_s});
        EXPECT_EQ(scalar(u"SELECT CONCAT_WS('|', ORDERNO, STATUS, KAPANIS IS NULL) FROM workorders"_s),
                  u"IE-1|%1|1"_s.arg(c.status));
    }
    // The queue is free again afterwards.
    EXPECT_EQ(run(repo->orders()).size(), 1);
    // Both failures must have ended their transactions; one left open would keep later statements
    // waiting.
    EXPECT_EQ(db->pending(), 0);
}

TEST_F(WorkOrderRepositoryTest, ChangingAMissingOrderFails)
{
    WorkOrder ghost = newOrder(u"IE-0"_s, {u"M1"_s});
    // An id that no order has: update and close must report it instead of quietly changing zero
    // rows, and must not leave machine rows for it.
    ghost.id = 4242;
    EXPECT_THROW(run(repo->update(ghost, u"mehmet"_s)), AppError);
    EXPECT_THROW(run(repo->close(4242, OrderStatus::Completed, u"mehmet"_s)), AppError);
    EXPECT_EQ(count(u"workorders_log"_s), 0);
    EXPECT_EQ(count(u"workorder_machines"_s), 0);
    // This order was never stored and has no id at all, which update has to refuse as well.
    WorkOrder unsaved = newOrder(u"IE-0"_s);
    EXPECT_THROW(run(repo->update(unsaved, u"mehmet"_s)), AppError);
}

TEST_F(WorkOrderRepositoryTest, CloseSetsStatusAndServerTimeOnce)
{
    struct Case {
        OrderStatus status;
        QString letter;
    };
    for (const Case& c : {Case{OrderStatus::Completed, u"T"_s}, Case{OrderStatus::Cancelled, u"I"_s}}) {
        SCOPED_TRACE(c.letter.toStdString());
        const qint64 id = run(repo->insert(newOrder(u"IE-"_s + c.letter), u"ayse"_s));
        // The lower limit is taken from the server's clock, like the closing time itself, so a
        // difference between the clocks of server and test machine does not matter.
        const QString before = admin.scalar(u"SELECT NOW()"_s);
        run(repo->close(id, c.status, u"mehmet"_s));
        EXPECT_EQ(scalar(u"SELECT CONCAT_WS('|', STATUS, UPDATED_BY, KAPANIS >= '%1', KAPANIS <= NOW()) FROM "
                         u"workorders WHERE ID = %2"_s.arg(before)
                             .arg(id)),
                  c.letter + u"|mehmet|1|1"_s);
        // The log shows status A, the state before closing, and marks the change as an update.
        EXPECT_EQ(
            scalar(u"SELECT CONCAT_WS('|', ACTION, STATUS, CHANGED_BY) FROM workorders_log WHERE ID = %1"_s.arg(id)),
            u"U|A|mehmet"_s);
        // Once closed, the order cannot be closed again, not even to the same status. The failed
        // second attempt adds no log row, so the count stays at 1.
        EXPECT_THROW(run(repo->close(id, c.status, u"mehmet"_s)), AppError);
        EXPECT_EQ(count(u"workorders_log"_s, u"ID = %1"_s.arg(id)), 1);
    }
    EXPECT_THROW(run(repo->close(1, OrderStatus::Open, u"mehmet"_s)), AppError);
}

TEST_F(WorkOrderRepositoryTest, DeleteLogsTheOrderAndRemovesItsMachinesWithoutACascadingKey)
{
    // The production database may have no cascading key: the program removes the rows itself.
    admin.exec(u"ALTER TABLE workorder_machines DROP FOREIGN KEY fk_workorder_machines_order"_s);
    const qint64 id = run(repo->insert(newOrder(u"IE-1"_s, {u"M2"_s, u"M1"_s}), u"ayse"_s));
    // The second order shares machine M1 with the first, so a delete that went by machine instead
    // of order id would be noticed below.
    const qint64 other = run(repo->insert(newOrder(u"IE-2"_s, {u"M1"_s}), u"ayse"_s));
    run(repo->remove(id, u"mehmet"_s));
    // The key is put back before the checks, since the table is shared with the other tests. The
    // server refuses a foreign key while machine rows without an order exist, so leftovers would
    // already fail here.
    admin.exec(u"ALTER TABLE workorder_machines ADD CONSTRAINT fk_workorder_machines_order FOREIGN KEY (WORKORDERID) "
               u"REFERENCES workorders (ID) ON DELETE CASCADE"_s);

    EXPECT_EQ(count(u"workorders"_s, u"ID = %1"_s.arg(id)), 0);
    EXPECT_TRUE(machinesOf(id).isEmpty());
    EXPECT_EQ(machinesOf(other), QStringList{u"M1"_s});
    // The delete is logged as D with the machines M1 and M2, which means they are read before
    // their rows are removed.
    EXPECT_EQ(scalar(u"SELECT CONCAT_WS('|', ACTION, ID, ORDERNO, STATUS, MACHINES, USERNAME, CHANGED_BY, "
                     u"CREATED_AT IS NOT NULL) FROM workorders_log"_s),
              u"D|%1|IE-1|A|M1, M2|ayse|mehmet|1"_s.arg(id));
    // A missing id writes nothing and fails nothing.
    run(repo->remove(id, u"mehmet"_s));
    EXPECT_EQ(count(u"workorders_log"_s), 1);
}

TEST_F(WorkOrderRepositoryTest, AFailingStatementRollsBackTheWholeChange)
{
    // One valid machine stands before the one that is too long, so the failure comes only after
    // the order has been written. Empty tables afterwards show that the earlier writes were
    // undone.
    const QString tooLong(40, u'M'); // MACHINEID holds 32 characters
    EXPECT_THROW(run(repo->insert(newOrder(u"IE-1"_s, {u"M1"_s, tooLong}), u"ayse"_s)), DbServerError);
    EXPECT_EQ(count(u"workorders"_s), 0);
    EXPECT_EQ(count(u"workorder_machines"_s), 0);

    const qint64 id = run(repo->insert(newOrder(u"IE-1"_s, {u"M1"_s}), u"ayse"_s));
    WorkOrder changed = newOrder(u"IE-1b"_s, {u"M2"_s, tooLong});
    changed.id = id;
    // By the time the second machine fails, an update has replaced the order's values and
    // machines. Log, number and machine must all be back at their old state.
    EXPECT_THROW(run(repo->update(changed, u"mehmet"_s)), DbServerError);
    EXPECT_EQ(count(u"workorders_log"_s), 0);
    EXPECT_EQ(scalar(u"SELECT ORDERNO FROM workorders"_s), u"IE-1"_s);
    EXPECT_EQ(machinesOf(id), QStringList{u"M1"_s});
    // The dropped transaction's ROLLBACK frees the queue.
    EXPECT_TRUE(spinUntil([this] { return db->pending() == 0; }));
}

// The dates are checked before the transaction begins, so not even a START TRANSACTION is sent. An
// invalid start and an invalid due day are tried separately, each with the other one valid.
TEST_F(WorkOrderRepositoryTest, InvalidDatesAreRefusedBeforeAnythingIsSent)
{
    WorkOrder noStart = newOrder(u"IE-1"_s);
    noStart.start = QDateTime();
    WorkOrder noDue = newOrder(u"IE-1"_s);
    noDue.due = QDate();
    EXPECT_THROW(run(repo->insert(noStart, u"ayse"_s)), AppError);
    EXPECT_THROW(run(repo->insert(noDue, u"ayse"_s)), AppError);
    EXPECT_TRUE(statements.isEmpty());
}

TEST_F(WorkOrderRepositoryTest, Customers)
{
    // Without an id saveCustomer creates a customer and returns the new id. The last argument is
    // the active flag, here off, while addCustomer below leaves the customer active and without a
    // note.
    const qint64 a = run(repo->saveCustomer(u"Zeta"_s, std::nullopt, u"not"_s, false));
    const qint64 b = run(repo->addCustomer(u"acme"_s));
    // A second name that differs only in letter case gets its own id.
    const qint64 c = run(repo->addCustomer(u"ACME"_s));
    EXPECT_NE(b, c);
    EXPECT_EQ(scalar(u"SELECT NAME FROM customers WHERE ID = %1"_s.arg(c)), u"ACME"_s);
    EXPECT_EQ(scalar(u"SELECT ACTIVE FROM customers WHERE ID = %1"_s.arg(a)), u"0"_s);

    // The list is sorted by name, which puts Zeta last. The two spellings of acme come before it,
    // and since both are active and without a note, the checks on the first entry hold for either.
    QList<Customer> list = run(repo->customers());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.last().name, u"Zeta"_s);
    EXPECT_FALSE(list.last().active);
    EXPECT_EQ(list.last().note, u"not"_s);
    EXPECT_TRUE(list.first().active);
    EXPECT_EQ(list.first().note, std::nullopt);

    // With an id the same call changes that customer and returns the id it was given. Passing no
    // note clears the stored one instead of keeping it.
    EXPECT_EQ(run(repo->saveCustomer(u"Zeta AŞ"_s, a, std::nullopt, true)), a);
    list = run(repo->customers());
    EXPECT_EQ(list.last().name, u"Zeta AŞ"_s);
    EXPECT_TRUE(list.last().active);
    EXPECT_EQ(list.last().note, std::nullopt);
}

} // namespace

// Guards against a statement of one task slipping into the open transaction of another, where the
// ROLLBACK would take it along.
TEST_F(WorkOrderRepositoryTest, ScrapQueuedDuringAFailingOrderTransactionStays)
{
    // The scrap insert is asked for while the order's transaction holds the queue; the order then fails on its
    // machine row. The scrap row runs after the ROLLBACK, in its own transaction with its reason, and stays.
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Çapak', 1)"_s);
    // Being the order's only machine, it makes the first machine insert fail, which keeps the
    // expected list of statements short.
    const QString tooLong(40, u'M');
    ScrapRepository scrap(*db);
    takeStatements();
    // Both operations are created before either is waited for; running the first to its end here
    // would leave nothing to overlap.
    auto ordering = repo->insert(newOrder(u"IE-1"_s, {tooLong}), u"ayse"_s);
    auto scrapping =
        scrap.insert({{u"V1"_s, 3.0}}, QDate(2024, 3, 5), u"M1"_s, u"P1"_s, u"Çapak"_s, std::nullopt, u"ahmet"_s);
    EXPECT_THROW(run(std::move(ordering)), DbServerError);
    run(std::move(scrapping));
    EXPECT_EQ(count(u"workorders"_s), 0);
    EXPECT_EQ(count(u"workorder_machines"_s), 0);
    // Compares the complete row, reason and user included, to show that the scrap insert was
    // carried out in full after the order failed.
    EXPECT_EQ(admin.rows(u"SELECT MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME FROM scrap"_s),
              (std::vector<std::vector<QString>>{
                  {u"M1"_s, u"P1"_s, u"2024-03-05"_s, u"V1"_s, u"3.0000"_s, u"Çapak"_s, u"ahmet"_s}}));
    QStringList kinds;
    // Keeps the first three words of each statement, enough to tell its kind and table without the
    // values. Shorter ones such as COMMIT stay whole.
    for (const QString& s : takeStatements())
        kinds << s.section(u' ', 0, 2);
    // The position of ROLLBACK is the point: it comes before the second START TRANSACTION, and the
    // scrap statements lie between that one and its COMMIT. The DELETE on the machine table is
    // part of storing machines and runs for a new order too.
    EXPECT_EQ(kinds,
              (QStringList{u"START TRANSACTION"_s, u"INSERT INTO workorders"_s, u"DELETE FROM workorder_machines"_s,
                           u"INSERT INTO workorder_machines"_s, u"ROLLBACK"_s, u"START TRANSACTION"_s,
                           u"SELECT REASON FROM"_s, u"INSERT INTO scrap"_s, u"COMMIT"_s}));
    // The queue is free again.
    EXPECT_GT(run(repo->insert(newOrder(u"IE-2"_s, {u"M1"_s}), u"ayse"_s)), 0);
}
