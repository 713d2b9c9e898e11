// DB: a write whose COMMIT went out and whose answer was lost is told apart from one that surely failed.
#include "core/errors.h"
#include "core/friendly_error.h"
#include "cut_session.h"
#include "data/transaction_helpers.h"
#include "db_fixture.h"
#include "run_task.h"
#include "spin_until.h"

#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class TransactionHelpersTest : public DbFixture {
protected:
    TransactionHelpersTest() : DbFixture({u"customers"_s}) {}
    void TearDown() override
    {
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_customer"_s);
        admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
        DbFixture::TearDown();
    }

    QString stored() { return admin.scalar(u"SELECT COUNT(*) FROM customers"_s); }
};

TxStatement customer(const QString& name)
{
    return {u"INSERT INTO customers (NAME) VALUES (:N)"_s, {{u"N"_s, name}}};
}

QList<TxStatement> twoCustomers()
{
    return {customer(u"A"_s), customer(u"B"_s)};
}

QCoro::Task<int> insertTwo(DbTransaction& tx)
{
    QCoro::Task<void> inserting = executeStatements(twoCustomers(), tx);
    co_await inserting;
    co_return 2;
}

// A commit of its own, as the part assignments give theirs.
QCoro::Task<void> ownCommit(DbTransaction& tx, const int&)
{
    co_await tx.commit();
}

enum class Write { transaction, loneWrite, ownCommit };
enum class Cut { answerLost, beforeTheCommit };

QCoro::Task<void> write(AppDatabase& db, Write kind)
{
    switch (kind) {
    case Write::transaction:
        co_await executeInTransaction(db, twoCustomers());
        break;
    case Write::loneWrite:
        co_await executeTogether(db, twoCustomers().mid(0, 1));
        break;
    case Write::ownCommit: {
        const std::function<QCoro::Task<int>(DbTransaction&)> change = insertTwo;
        co_await inOneTransaction<int>(db, change, ownCommit);
        break;
    }
    }
}

} // namespace

// A COMMIT (or a lone write) that went out and lost its answer with the connection may have stored the write: it is
// raised as CommitUncertain carrying the lost connection, made once only, and told as possibly stored. Cut before
// the COMMIT went out, the server rolls the write back: the lost connection is raised as it came.
TEST_F(TransactionHelpersTest, ACommitWhoseAnswerWasLostIsRaisedAsUncertain)
{
    struct Case {
        const char* name;
        Write write;
        Cut cut;
        QString lastSent; // the statement whose answer is lost
        bool uncertain;
        QString stored; // rows once the cut session is gone
    };
    const Case cases[] = {
        {"a transaction whose COMMIT answer was lost", Write::transaction, Cut::answerLost, u"COMMIT"_s, true,
         u"2"_s},
        {"a lone write whose answer was lost", Write::loneWrite, Cut::answerLost,
         u"INSERT INTO customers (NAME) VALUES (:N)"_s, true, u"1"_s},
        {"a transaction cut before its COMMIT", Write::transaction, Cut::beforeTheCommit, QString(), false, u"0"_s},
        {"a commit of the change's own tells it itself", Write::ownCommit, Cut::answerLost, u"COMMIT"_s, false,
         u"2"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM customers"_s);
        ProxiedConnection cut(u"2026-12-14 10:00:00"_s);
        int commits = 0;
        const QMetaObject::Connection hook =
            QObject::connect(&cut.db, &AppDatabase::statementStarted, [&](const QString& sql) {
                commits += sql == u"COMMIT"_s ? 1 : 0;
                if (sql == c.lastSent)
                    cut.proxy.dropAnswers();
            });
        if (c.cut == Cut::beforeTheCommit) {
            ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
            admin.exec(u"CREATE TRIGGER test_hold_customer BEFORE INSERT ON customers FOR EACH ROW "
                       "BEGIN IF NEW.NAME = 'B' THEN DO GET_LOCK('talvoro_cut', 60); END IF; END"_s);
        }
        QCoro::Task<void> writing = write(cut.db, c.write);
        if (c.cut == Cut::answerLost)
            ASSERT_TRUE(spinUntil([&] { return stored() == c.stored; }));
        else
            ASSERT_TRUE(cut.waitForUserLock(admin));
        cut.proxy.cut();
        std::exception_ptr failure;
        try {
            run(std::move(writing));
        } catch (...) {
            failure = std::current_exception();
        }
        QObject::disconnect(hook);
        ASSERT_TRUE(failure);
        QString told;
        bool uncertain = false;
        try {
            std::rethrow_exception(failure);
        } catch (const CommitUncertain& e) {
            uncertain = true;
            // Still the lost connection to whoever asks only that, and carrying it.
            EXPECT_EQ(e.message(), kConnectionLost);
            ASSERT_TRUE(e.cause());
            EXPECT_EQ(failureText(e.cause()), kConnectionLost);
            told = friendlyErrorText(e);
        } catch (const DbStateError& e) {
            EXPECT_EQ(e.message(), kConnectionLost);
            told = friendlyErrorText(e);
        }
        EXPECT_EQ(uncertain, c.uncertain);
        EXPECT_EQ(told, c.uncertain ? u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik kaydedilmiş olabilir. "
                                      "Yeniden denemeden önce listeye bakın."_s
                                    : u"Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s);
        EXPECT_EQ(commits, c.write == Write::loneWrite ? 0 : c.cut == Cut::answerLost ? 1 : 0) << "never made again";
        admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_hold_customer"_s);
        ASSERT_TRUE(cut.waitForSessionEnd(admin));
        EXPECT_EQ(stored(), c.stored);
        run(cut.db.close());
    }
}

// Only a lost connection is uncertain: a write the server refused, or one that never went out, surely failed.
TEST_F(TransactionHelpersTest, AnAnsweredOrUnsentWriteIsNotUncertain)
{
    admin.exec(u"CREATE TRIGGER test_hold_customer BEFORE INSERT ON customers FOR EACH ROW "
               "BEGIN IF NEW.NAME = 'B' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END"_s);
    bool refused = false;
    try {
        run(executeInTransaction(*db, twoCustomers()));
    } catch (const CommitUncertain&) {
        ADD_FAILURE() << "refused by the server";
    } catch (const DbServerError& e) {
        refused = e.code() == 1644;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(stored(), u"0"_s);

    run(db->close());
    for (const Write kind : {Write::transaction, Write::loneWrite}) {
        try {
            run(write(*db, kind));
            ADD_FAILURE() << "written without a connection";
        } catch (const CommitUncertain&) {
            ADD_FAILURE() << "never sent";
        } catch (const DbStateError& e) {
            EXPECT_EQ(e.message(), kNoConnection);
        }
    }
    EXPECT_EQ(stored(), u"0"_s);
}
