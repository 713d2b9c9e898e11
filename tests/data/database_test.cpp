// DB: the connection and its statement queue against the test server.
#include "core/errors.h"
#include "core/friendly_error.h"
#include "data/database.h"
#include "db_test_support.h"
#include "tcp_proxy.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Several different causes must all read as this one sentence: no connection, a handshake that
// runs out of time, a server without TLS, a certificate of an unknown authority and a host
// carrying client options.
const QString kConnectSentence = u"Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s;

// What became of one statement: its first value or its error text.
struct Outcome {
    bool done = false;
    bool failed = false;
    QString value;
    QString error;
    // Place in the order of finishing, counted from 0 by the counter the statements share; -1 as
    // long as the statement has not ended.
    int finishedAs = -1;
};

// A QCoro task runs at once up to its first real wait, so calling this already queues the
// statement. The text and parameters are taken by value because the coroutine outlives the
// caller's temporaries, while out and finishCounter must stay alive until done is set. Only a
// Failure is recorded; with another exception done stays false and the waiting test fails on it.
QCoro::Task<void> record(AppDatabase* db, QString sql, QVariantMap params, Outcome* out, int* finishCounter)
{
    try {
        const Rows rows = co_await db->query(sql, params);
        // A result without rows or columns gives an empty text instead of an index out of range.
        out->value = rows.isEmpty() || rows[0].columns().isEmpty() ? QString() : rows[0].str(rows[0].columns()[0]);
    } catch (const Failure& e) {
        out->failed = true;
        out->error = e.text();
    }
    out->done = true;
    out->finishedAs = (*finishCounter)++;
}

// Several statements in a row, as a page's load would do.
QCoro::Task<void> chain(AppDatabase* db, int id, QList<int>* calls, QList<int>* results, int* seq)
{
    // The number is taken, noted in calls and handed to query() without a wait in between, so
    // calls holds the order in which the chains called query(). The numbers come back through the
    // server into results, and the two lists match only if statements are answered in that same
    // order.
    for (int i = 0; i < 3; ++i) {
        const int mine = (*seq)++;
        calls->append(mine);
        const QVariantMap params{{u"N"_s, mine}};
        const Rows r = co_await db->query(u"SELECT :N AS N"_s, params);
        results->append(int(r[0].intOf(u"N"_s)));
        Q_UNUSED(id);
    }
}

class DatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        AdminConnection admin;
        admin.exec(u"CREATE TABLE IF NOT EXISTS qtest (ID INT PRIMARY KEY, NOTE VARCHAR(20))"_s);
        admin.exec(u"DELETE FROM qtest"_s);
        db = openTestDatabase(folder);
    }
    // A test may have reset db itself, as CloseDuringSlowOpenLeavesItClosed does.
    void TearDown() override
    {
        if (db)
            run(db->close());
    }

    // Statements of our test user that the server is running now.
    static int serverConnectionsOfAppUser()
    {
        // Each row of the process list is one session, so an idle connection of the user counts
        // just like a busy one.
        AdminConnection admin;
        return admin
            .scalar(
                u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '%1'"_s.arg(TestDbInfo::get().user))
            .toInt();
    }

    // Declared before db and therefore destroyed after it, so the folder the database was opened
    // with outlasts the database.
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
};

// All three statements are called before the test waits for any of them. The middle one fails with
// the server's code 1146 for a table that does not exist; finishing as 0, 1, 2 shows that the
// failure neither overtakes its neighbours nor takes them along.
TEST_F(DatabaseTest, FailingStatementFailsOnlyItselfAndResultsComeInCallOrder)
{
    Outcome a, b, c;
    int counter = 0;
    auto t1 = record(db.get(), u"SELECT 'eins' AS X"_s, {}, &a, &counter);
    auto t2 = record(db.get(), u"SELECT * FROM no_such_table"_s, {}, &b, &counter);
    auto t3 = record(db.get(), u"SELECT 'drei' AS X"_s, {}, &c, &counter);
    // The worker may already have run the first one on a fast or idle machine.
    EXPECT_LE(db->pending(), 3);
    ASSERT_TRUE(spinUntil([&] { return a.done && b.done && c.done; }));
    EXPECT_EQ(a.value, u"eins"_s);
    EXPECT_TRUE(b.failed);
    EXPECT_TRUE(b.error.contains(u"1146"_s)) << b.error.toStdString();
    EXPECT_EQ(c.value, u"drei"_s);
    EXPECT_EQ(a.finishedAs, 0);
    EXPECT_EQ(b.finishedAs, 1);
    EXPECT_EQ(c.finishedAs, 2);
    EXPECT_EQ(db->pending(), 0);
    EXPECT_TRUE(db->connected());
}

TEST_F(DatabaseTest, InterleavedCoroutinesKeepCallOrder)
{
    QList<int> calls, results;
    int seq = 0;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 20; ++i)
        tasks.push_back(chain(db.get(), i, &calls, &results, &seq));
    // 20 chains of 3 statements each give 60 results. The lists and the counter are locals the
    // chains write to, so all of them must be through before the test goes on.
    ASSERT_TRUE(spinUntil([&] { return results.size() == 60; }));
    EXPECT_EQ(results, calls);
    EXPECT_EQ(db->pending(), 0);
}

TEST_F(DatabaseTest, CallFollowedByStatementWorks)
{
    AdminConnection admin;
    admin.exec(u"DROP PROCEDURE IF EXISTS two_results"_s);
    admin.exec(QStringLiteral("CREATE PROCEDURE two_results(IN n INT) BEGIN SELECT n AS A; SELECT n + 1 AS B; END"));
    // The call yields two result sets and a closing status, and query() returns the first set:
    // with N = 41 that is one row with A = 41, not the 42 of B.
    const Rows rows = run(db->query(u"CALL two_results(:N)"_s, {{u"N"_s, 41}}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].intOf(u"A"_s), 41);
    run(db->execute(u"CALL two_results(1)"_s));
    // A result of the CALL left unread on the connection would make this next statement fail as
    // out of sync.
    const Rows after = run(db->query(u"SELECT 7 AS S"_s));
    EXPECT_EQ(after[0].intOf(u"S"_s), 7);
}

// Run against an empty qtest: row 1 is inserted in the transaction, row 2 is queued from outside
// it, and the second insert of key 1 fails. The code goes out through error, so the caller can
// tell the duplicate key from another failure.
QCoro::Task<void> failingTransaction(AppDatabase* db, QString* error)
{
    auto tx = co_await db->transaction();
    co_await tx.execute(u"INSERT INTO qtest VALUES (1, 'tx-a')"_s);
    // Another caller queues a write while the transaction is open.
    auto other = db->execute(u"INSERT INTO qtest VALUES (2, 'other')"_s);
    // C++ allows no co_await inside a catch block, so the handler only notes the failure and the
    // rollback follows after it.
    bool failed = false;
    try {
        co_await tx.execute(u"INSERT INTO qtest VALUES (1, 'tx-dup')"_s);
        co_await tx.commit();
    } catch (const DbServerError& e) {
        *error = QString::number(e.code());
        failed = true;
    }
    // The rollback has to come before the wait for other: that insert is behind the open
    // transaction in the queue, so waiting for it first would never end.
    if (failed)
        co_await tx.rollback();
    co_await std::move(other);
}

// Leaves with tx neither committed nor rolled back, so unwinding the coroutine destroys it while
// the transaction is still open.
QCoro::Task<void> abandonedTransaction(AppDatabase* db)
{
    auto tx = co_await db->transaction();
    co_await tx.execute(u"INSERT INTO qtest VALUES (5, 'gone')"_s);
    throw AppError(u"vazgeçildi"_s);
}

TEST_F(DatabaseTest, TransactionHoldsTheQueueSoARollbackSparesOtherCallersWrites)
{
    QString error;
    run(failingTransaction(db.get(), &error));
    EXPECT_EQ(error, u"1062"_s);
    AdminConnection admin;
    const auto rows = admin.rows(u"SELECT ID, NOTE FROM qtest ORDER BY ID"_s);
    // Had the other caller's insert run inside the transaction, the rollback would have removed it
    // too and the table would be empty. One row named 'other' shows that it ran after the rollback
    // and that 'tx-a' is gone.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], u"other"_s);
    EXPECT_EQ(db->pending(), 0);
}

TEST_F(DatabaseTest, TransactionLeftByAnExceptionRollsBackAndReleasesTheQueue)
{
    EXPECT_THROW(run(abandonedTransaction(db.get())), AppError);
    // This goes over the same connection, which would still see its own uncommitted row 5. A count
    // of 0 therefore proves the rollback, and getting an answer at all proves that the queue was
    // released.
    const Rows rows = run(db->query(u"SELECT COUNT(*) AS C FROM qtest"_s));
    EXPECT_EQ(rows[0].intOf(u"C"_s), 0);
    EXPECT_EQ(db->pending(), 0);
}

TEST_F(DatabaseTest, ExecuteReportsAffectedRowsAndInsertId)
{
    AdminConnection admin;
    admin.exec(u"CREATE TABLE IF NOT EXISTS autoinc (ID INT AUTO_INCREMENT PRIMARY KEY, V INT)"_s);
    // TRUNCATE also sets the auto-increment counter back to 1, which the insertId below relies on
    // when the table is left from an earlier run; DELETE would keep the counter.
    admin.exec(u"TRUNCATE autoinc"_s);
    const ExecResult first = run(db->execute(u"INSERT INTO autoinc (V) VALUES (1)"_s));
    EXPECT_EQ(first.insertId, 1u);
    run(db->execute(u"INSERT INTO autoinc (V) VALUES (2)"_s));
    const ExecResult upd = run(db->execute(u"UPDATE autoinc SET V = 9 WHERE V = 99"_s));
    EXPECT_EQ(upd.affectedRows, 0u);
    // Both rows get a new value, 1 becomes 11 and 2 becomes 12, so the result is 2 whether matched
    // or really changed rows are counted.
    const ExecResult upd2 = run(db->execute(u"UPDATE autoinc SET V = V + 10"_s));
    EXPECT_EQ(upd2.affectedRows, 2u);
}

TEST_F(DatabaseTest, KilledConnectionFailsRunningStatementAsDroppedAndQueuedOnesAsMissing)
{
    // The server's id of this session, which is both the ID in the process list and the argument
    // of KILL.
    const QString id = run(db->query(u"SELECT CONNECTION_ID() AS ID"_s))[0].str(u"ID"_s);
    QSignalSpy spy(db.get(), &AppDatabase::connectedChanged);
    Outcome slow, q1, q2;
    int counter = 0;
    auto t1 = record(db.get(), u"SELECT SLEEP(5) AS S"_s, {}, &slow, &counter);
    auto t2 = record(db.get(), u"SELECT 1"_s, {}, &q1, &counter);
    auto t3 = record(db.get(), u"SELECT 2"_s, {}, &q2, &counter);
    // Wait until the server runs the sleep, then kill the connection from an admin session.
    ASSERT_TRUE(spinUntil([&] {
        // The kill must hit the sleep itself. If it came earlier, the first statement would not be
        // the one running when the connection drops, and the errors expected below would differ.
        AdminConnection admin;
        return admin.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND "
                                           "INFO LIKE 'SELECT SLEEP%'")
                                .arg(id))
            == u"1"_s;
    }));
    AdminConnection().exec(u"KILL "_s + id);
    ASSERT_TRUE(spinUntil([&] { return slow.done && q1.done && q2.done; }));
    // The two texts keep apart a statement that was running when the connection dropped and those
    // that were still queued and found no connection any more.
    EXPECT_EQ(slow.error, kConnectionLost);
    EXPECT_EQ(q1.error, kNoConnection);
    EXPECT_EQ(q2.error, kNoConnection);
    EXPECT_FALSE(db->connected());
    // One drop is reported once, although three statements fail because of it.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy[0][0].toBool());
    EXPECT_EQ(db->pending(), 0);

    // The connection comes back with open().
    run(db->open());
    EXPECT_TRUE(db->connected());
    EXPECT_EQ(run(db->query(u"SELECT 5 AS V"_s))[0].intOf(u"V"_s), 5);
}

TEST_F(DatabaseTest, StatementWithoutConnectionFailsAsMissing)
{
    // TearDown closes the same database again, so closing one that is already closed has to go
    // through without an error.
    run(db->close());
    EXPECT_FALSE(db->connected());
    try {
        run(db->query(u"SELECT 1"_s));
        FAIL() << "expected a failure";
    } catch (const DbStateError& e) {
        EXPECT_EQ(e.message(), kNoConnection);
        EXPECT_EQ(friendlyErrorText(e), kConnectSentence);
    }
}

TEST_F(DatabaseTest, PingSendsOneSelectWhenIdleAndNothingWhileBusy)
{
    QStringList sent;
    QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& s) { sent.append(s); });
    run(db->ping());
    EXPECT_EQ(sent, QStringList{u"SELECT 1"_s});

    sent.clear();
    // Called but not awaited yet, so the statement is still under way when ping() is called. The
    // list then holds the sleep alone, without a second "SELECT 1".
    auto busy = db->query(u"SELECT SLEEP(0.3)"_s);
    run(db->ping());
    EXPECT_EQ(sent, QStringList{u"SELECT SLEEP(0.3)"_s});
    run(std::move(busy));
    EXPECT_TRUE(db->connected());
}

TEST_F(DatabaseTest, PingThatTimesOutClosesTheConnectionByForce)
{
    TcpProxy proxy(quint16(TestDbInfo::get().port));
    TempFolder f2;
    AppDatabase viaProxy(makeTestSettings(f2, u"dbport=%1"_s.arg(proxy.port())));
    run(viaProxy.open());
    // Must be well below what the test is willing to wait, since on a frozen line this limit is
    // what ends the ping.
    viaProxy.setPingTimeoutMs(300);
    QSignalSpy spy(&viaProxy, &AppDatabase::connectedChanged);
    proxy.setFrozen(true);
    // A ping that fails throws nothing here; its outcome shows in connected() and in the single
    // connectedChanged signal.
    run(viaProxy.ping());
    EXPECT_FALSE(viaProxy.connected());
    EXPECT_EQ(spy.count(), 1);
    try {
        run(viaProxy.query(u"SELECT 1"_s));
        FAIL() << "expected a failure";
    } catch (const DbStateError& e) {
        EXPECT_EQ(e.message(), kNoConnection);
    }
}

TEST_F(DatabaseTest, CloseDuringSlowOpenLeavesItClosed)
{
    run(db->close());
    // The last check waits until the test user has no session left on the server, so the fixture's
    // own connection must be gone as well. TearDown then finds db null and skips it.
    db.reset();
    TcpProxy proxy(quint16(TestDbInfo::get().port));
    // The delay keeps open() under way long enough for close() to be called in the middle of it.
    proxy.setConnectDelayMs(600);
    TempFolder f2;
    AppDatabase slow(makeTestSettings(f2, u"dbport=%1"_s.arg(proxy.port())));
    bool opened = false, failed = false;
    // The lambda captures nothing and takes pointers as parameters: the lambda object is gone at
    // the end of this statement while its coroutine is still suspended, so a capture would dangle,
    // whereas parameters live in the coroutine's frame.
    auto openTask = [](AppDatabase* d, bool* ok, bool* bad) -> QCoro::Task<void> {
        try {
            co_await d->open();
            *ok = true;
        } catch (...) {
            *bad = true;
        }
    }(&slow, &opened, &failed);
    run(slow.close());
    ASSERT_TRUE(spinUntil([&] { return opened || failed; }, 20000));
    // The overtaken open() ends without an error; that the close won shows only in connected()
    // being false.
    EXPECT_TRUE(opened);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(slow.connected());
    // The server drops a session a little after the client lets go of it, so the count is polled
    // instead of read once.
    EXPECT_TRUE(spinUntil([] { return serverConnectionsOfAppUser() == 0; }, 10000));
}

TEST_F(DatabaseTest, OpenWhileConnectedDoesNothing)
{
    const int before = serverConnectionsOfAppUser();
    run(db->open());
    // A second session opened behind the first would raise the count by one.
    EXPECT_EQ(serverConnectionsOfAppUser(), before);
    EXPECT_TRUE(db->connected());
}

TEST_F(DatabaseTest, ParameterTextsReachTheServerUnchanged)
{
    // The length is given for the text with a NUL: "nul", the NUL and "byte" make 8 bytes, and
    // without it the text would end after "nul".
    const QString values[] = {
        u"O'Reilly"_s, u"back\\slash"_s,     QString::fromUtf8("nul\0byte", 8), u"emoji 😀"_s,
        u"şİğüçöı"_s,  u"değer :X içinde"_s, u"\"çift\" ve `ters`"_s,           u"--;/* yorum */"_s,
    };
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        // X is a parameter of its own, so the value "değer :X içinde" tests that text already put
        // in for :V is not searched for placeholders again; otherwise it would come back with the
        // value of X inside it.
        const Rows r = run(db->query(u"SELECT :V AS V, :X AS X"_s, {{u"V"_s, v}, {u"X"_s, u"x"_s}}));
        EXPECT_EQ(r[0].str(u"V"_s), v);
        EXPECT_EQ(r[0].str(u"X"_s), u"x"_s);
    }
}

TEST_F(DatabaseTest, PlaceholderInsideQuotedLiteralIsLeftAlone)
{
    // Of the four places that spell :V only the last is a placeholder. The doubled quote in the
    // third does not end its literal, so the :V after it is still plain text.
    const Rows r = run(db->query(u"SELECT ':V' AS A, \":V\" AS B, 'it''s :V' AS C, :V AS D"_s, {{u"V"_s, u"dolu"_s}}));
    EXPECT_EQ(r[0].str(u"A"_s), u":V"_s);
    EXPECT_EQ(r[0].str(u"B"_s), u":V"_s);
    EXPECT_EQ(r[0].str(u"C"_s), u"it's :V"_s);
    EXPECT_EQ(r[0].str(u"D"_s), u"dolu"_s);
}

TEST_F(DatabaseTest, MissingParameterFailsBeforeAnythingIsSent)
{
    // The global counter covers the inserts of every session, so the comparison holds only while
    // no other client inserts into the test server. It is read over admin connections, apart from
    // the one under test.
    const QString before = AdminConnection().scalar(
        u"SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME='COM_INSERT'"_s);
    try {
        run(db->execute(u"INSERT INTO qtest VALUES (:ID, :NOTE)"_s, {{u"ID"_s, 3}}));
        FAIL() << "expected a failure";
    } catch (const DbClientError& e) {
        // ID was given and NOTE was not, so the message names the first parameter that is missing.
        // The user sees only the general sentence, not this internal text.
        EXPECT_EQ(e.message(), u"There is no parameter with name: NOTE"_s);
        EXPECT_EQ(friendlyErrorText(e), u"Beklenmeyen bir hata oluştu."_s);
    }
    const QString after = AdminConnection().scalar(
        u"SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME='COM_INSERT'"_s);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(db->connected());
}

TEST_F(DatabaseTest, NumbersCompareEqualToDecimalColumns)
{
    // The last value is 2 to the power of 53 plus 1, which a double cannot hold: sent by way of
    // one it would arrive as 9007199254740992.
    struct Case {
        QVariant value;
        const char* column;
    } cases[] = {
        {1.1, "1.1000"},
        {1234567, "1234567.0000"},
        {0.1, "0.1000"},
        {2.125, "2.1250"},
        {-0.5, "-0.5000"},
        {1e-4, "0.0001"},
        {qint64(9007199254740993LL), "9007199254740993.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // EQ compares the number as it was sent. D alone would not be enough, because the cast
        // rounds to four places and would hide a tail such as 1.1000000000000001.
        const Rows r =
            run(db->query(u"SELECT CAST('%1' AS DECIMAL(30,4)) = :V AS EQ, CAST(:V AS DECIMAL(30,4)) AS D"_s.arg(
                              QLatin1String(c.column)),
                          {{u"V"_s, c.value}}));
        EXPECT_EQ(r[0].str(u"EQ"_s), u"1"_s);
        EXPECT_EQ(r[0].str(u"D"_s), QLatin1String(c.column));
    }
}

TEST_F(DatabaseTest, NonFiniteNumbersAreRefused)
{
    // SQL has no literal for NaN or infinity, so the client refuses the value itself and the
    // connection is not affected.
    for (double d : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(run(db->query(u"SELECT :V"_s, {{u"V"_s, d}})), DbClientError);
    }
    EXPECT_TRUE(db->connected());
}

TEST_F(DatabaseTest, NullBoolDateAndBytesParameters)
{
    // The time carries 900 ms, which are cut and not rounded: the seconds stay 09. The bytes start
    // with a NUL, hence the explicit length of 4, and include a quote and a backslash, 27 and 5C
    // in hex, which must arrive unchanged.
    const Rows r = run(db->query(u"SELECT :N IS NULL AS N, :T AS T, :F AS F, :D AS D, :DT AS DT, HEX(:B) AS B"_s,
                                 {{u"N"_s, QVariant()},
                                  {u"T"_s, true},
                                  {u"F"_s, false},
                                  {u"D"_s, QDate(2026, 3, 7)},
                                  {u"DT"_s, QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9, 900))},
                                  {u"B"_s, QByteArray("\x00\xff'\\", 4)}}));
    EXPECT_EQ(r[0].str(u"N"_s), u"1"_s);
    EXPECT_EQ(r[0].str(u"T"_s), u"1"_s);
    EXPECT_EQ(r[0].str(u"F"_s), u"0"_s);
    EXPECT_EQ(r[0].str(u"D"_s), u"2026-03-07"_s);
    EXPECT_EQ(r[0].str(u"DT"_s), u"2026-03-07 08:05:09"_s);
    EXPECT_EQ(r[0].str(u"B"_s), u"00FF275C"_s);
}

TEST_F(DatabaseTest, RowsKeepNullsAndLaterDuplicateLabelWins)
{
    const Rows r =
        run(db->query(u"SELECT NULL AS A, 1 AS B, 2 AS B, '2026-03-07 08:05:09' + INTERVAL 0 SECOND AS T"_s));
    EXPECT_TRUE(r[0].isNull(u"A"_s));
    EXPECT_EQ(r[0].str(u"A"_s), QString());
    // Both columns are labelled B, with 1 and then 2; a lookup by name gives the later one.
    EXPECT_EQ(r[0].intOf(u"B"_s), 2);
    EXPECT_EQ(r[0].str(u"T"_s), u"2026-03-07 08:05:09"_s);
    // A column that is not in the result reads as null too, so isNull() cannot tell a misspelt
    // name from a real NULL.
    EXPECT_TRUE(r[0].isNull(u"NOPE"_s));
}

TEST_F(DatabaseTest, ConnectionUsesUtf8mb4GeneralCi)
{
    // 'ş' = 'S' is true only under a collation that ignores both case and accents. SSL_VERSION is
    // empty on an unencrypted session, so the check for its start also proves that TLS is in use.
    const Rows r = run(db->query(
        QStringLiteral("SELECT @@character_set_client AS C, @@character_set_results AS R, @@collation_connection AS K, "
                       "'ş' = 'S' AS SAME, (SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE "
                       "VARIABLE_NAME = 'SSL_VERSION') AS TLS")));
    EXPECT_EQ(r[0].str(u"C"_s), u"utf8mb4"_s);
    EXPECT_EQ(r[0].str(u"R"_s), u"utf8mb4"_s);
    EXPECT_EQ(r[0].str(u"K"_s), u"utf8mb4_general_ci"_s);
    EXPECT_EQ(r[0].str(u"SAME"_s), u"1"_s);
    EXPECT_TRUE(r[0].str(u"TLS"_s).startsWith(u"TLS"_s)) << r[0].str(u"TLS"_s).toStdString();
}

// The handshake's limit bounds the open, not the statements after it: one that runs longer is not cut. Each open is
// bounded by the program's own limit of 1 s, which a loaded machine may miss: it is tried again. The statement waits
// for a lock the test holds until the server has seen it run for longer than the limit.
TEST_F(DatabaseTest, LongStatementIsNotCutByTheHandshakeLimit)
{
    run(db->close());
    TempFolder f2;
    AppDatabase quick(makeTestSettings(f2));
    quick.setConnectTimeoutSeconds(1);
    // A failed try is swallowed and the loop ends with the first success; the assertion after it
    // catches the case that all 100 tries failed.
    for (int tries = 0; tries < 100 && !quick.connected(); ++tries) {
        try {
            run(quick.open());
        } catch (const std::exception&) {
        }
    }
    ASSERT_TRUE(quick.connected());
    const QString id = run(quick.query(u"SELECT CONNECTION_ID() AS C"_s))[0].str(u"C"_s);
    AdminConnection admin;
    // A named lock belongs to the session that took it, so admin has to live until the release
    // below. The timeout of 0 makes the call return at once, and 1 means that the lock was really
    // taken.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_long', 0)"_s), u"1"_s);
    QCoro::Task<Rows> waiting = quick.query(u"SELECT GET_LOCK('talvoro_long', 600) AS L"_s);
    // 1500 ms lies clearly above the limit of 1 s, and the state shows that the statement is still
    // waiting for the lock at that moment.
    const QString longer =
        u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = 'User lock' AND TIME_MS > 1500"_s
            .arg(id);
    // isReady() ends the wait early if the statement was cut after all; the failure then surfaces
    // when its result is taken.
    EXPECT_TRUE(spinUntil([&] { return waiting.isReady() || admin.scalar(longer) == u"1"_s; }));
    admin.exec(u"DO RELEASE_LOCK('talvoro_long')"_s);
    const Rows r = run(std::move(waiting));
    EXPECT_EQ(r[0].str(u"L"_s), u"1"_s);
    EXPECT_TRUE(quick.connected());
    run(quick.query(u"SELECT RELEASE_LOCK('talvoro_long') AS R"_s));
}

TEST_F(DatabaseTest, ConnectionDroppedWhileIdleClearsTheFlagWithoutAStatement)
{
    const QString id = run(db->query(u"SELECT CONNECTION_ID() AS ID"_s))[0].str(u"ID"_s);
    QSignalSpy spy(db.get(), &AppDatabase::connectedChanged);
    QStringList sent;
    QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& s) { sent.append(s); });
    AdminConnection().exec(u"KILL "_s + id);
    ASSERT_TRUE(spinUntil([&] { return !db->connected(); }, 20000));
    EXPECT_TRUE(sent.isEmpty()); // noticed from the socket, not from a statement or ping
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy[0][0].toBool());
    try {
        run(db->query(u"SELECT 1"_s));
        FAIL() << "expected a failure";
    } catch (const DbStateError& e) {
        EXPECT_EQ(e.message(), kNoConnection);
    }
    // The drop was already reported when the socket closed; the refused statement must not report
    // it a second time.
    EXPECT_EQ(spy.count(), 1);
    run(db->open());
    EXPECT_EQ(run(db->query(u"SELECT 5 AS V"_s))[0].intOf(u"V"_s), 5);
}

TEST_F(DatabaseTest, StatementOverTheServersPacketLimitKeepsTheServersReason)
{
    const qint64 limit = run(db->query(u"SELECT @@max_allowed_packet AS L"_s))[0].intOf(u"L"_s);
    // With a limit of 0 the text below would be empty and the statement would simply succeed.
    ASSERT_GT(limit, 0);
    QSignalSpy spy(db.get(), &AppDatabase::connectedChanged);
    try {
        // The value alone is as long as the limit, so together with the rest of the statement it
        // is over it.
        run(db->query(u"SELECT LENGTH(:V) AS L"_s, {{u"V"_s, QString(limit, QLatin1Char('x'))}}));
        FAIL() << "expected a failure";
    } catch (const DbServerError& e) {
        EXPECT_EQ(e.code(), 1153);
        EXPECT_EQ(friendlyErrorText(e), u"Gönderilen veri sunucunun kabul ettiği boyuttan büyük."_s);
    }
    // Nothing too large was sent, so the connection stands.
    EXPECT_TRUE(db->connected());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(run(db->query(u"SELECT 7 AS V"_s))[0].intOf(u"V"_s), 7);
}

// Sends a packet header and then one byte every 100 ms, for ever: a greeting that never ends.
class TricklingServer : public QObject {
public:
    // Accepting and trickling both run on the event loop of the thread that creates the server, so
    // it works only while the test keeps that loop spinning.
    TricklingServer()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("trickling server cannot listen");
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // The socket is handed over from m_server to this object, which keeps the pointers
                // in m_sockets valid as long as the timer can fire. Closed sockets stay in the
                // list, hence the check of the state before each write.
                s->setParent(this);
                // The header is a three-byte length, lowest byte first, and a sequence number:
                // ffff00 is 65535 and the number is 0.
                s->write(QByteArray::fromHex("ffff0000")); // a 64 KiB greeting is announced
                m_sockets.append(s);
            }
        });
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QTcpSocket* s : std::as_const(m_sockets))
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->write("\x0a", 1);
        });
        // At ten bytes a second the announced 65535 bytes would take about 6550 seconds, far
        // beyond what the test waits for.
        m_timer.start(100);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QTimer m_timer;
    QList<QTcpSocket*> m_sockets;
};

TEST_F(DatabaseTest, HandshakeLimitIsATotalDeadlineForATricklingGreeting)
{
    TricklingServer trickle;
    TempFolder f2;
    AppDatabase slow(makeTestSettings(f2, u"dbport=%1"_s.arg(trickle.port())));
    slow.setConnectTimeoutSeconds(1);
    bool done = false;
    std::exception_ptr failure;
    auto openTask = [](AppDatabase* d, bool* finished, std::exception_ptr* error) -> QCoro::Task<void> {
        try {
            co_await d->open();
        } catch (...) {
            *error = std::current_exception();
        }
        *finished = true;
    }(&slow, &done, &failure);
    // Every read gets a byte well within the 1 s limit; only a deadline over the whole handshake ends it.
    ASSERT_TRUE(spinUntil([&] { return done; }, 20000));
    // Without this check a successful open() would leave the pointer null, and rethrowing a null
    // exception_ptr is undefined.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const DbTransportError& e) {
        // The kind is checked as well, because a dropped or refused connection would give the user
        // the same sentence.
        EXPECT_EQ(e.kind(), DbTransportError::Kind::Timeout) << e.what();
        EXPECT_EQ(friendlyErrorText(e), kConnectSentence);
    }
    EXPECT_FALSE(slow.connected());
}

TEST(ConnectionTarget, PortOutsideTheRangeAndNulInTheAddressAreRefused)
{
    const auto& info = TestDbInfo::get();
    struct Case {
        const char* name;
        QString host;
        int port;
        QString expected;
    };
    // Cut to 16 bits, port + 65536 is the port itself: 3306 + 65536 = 68842 would become 3306
    // again and reach the real server. In the same way a C string ends at the NUL, which would
    // leave the real address. Both therefore have to be refused, and the message shows the number
    // uncut.
    const Case cases[] = {
        {"port above the range reaching the real server when cut", info.host, info.port + 65536,
         u"SETTINGS.INI içindeki dbport geçersiz (%1): 1 ile 65535 arasında bir sayı olmalı."_s.arg(info.port + 65536)},
        {"port 0", info.host, 0, u"SETTINGS.INI içindeki dbport geçersiz (0): 1 ile 65535 arasında bir sayı olmalı."_s},
        {"negative port", info.host, -1,
         u"SETTINGS.INI içindeki dbport geçersiz (-1): 1 ile 65535 arasında bir sayı olmalı."_s},
        {"NUL after the real address", info.host + QChar(0) + u"x"_s, info.port,
         u"Sunucu adresi geçersiz: adreste NUL karakteri var."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder f;
        AppDatabase db(makeTestSettings(f, u"dbport=%1"_s.arg(c.port)));
        db.setHost(c.host);
        try {
            run(db.open());
            ADD_FAILURE() << "expected a refusal";
        } catch (const AppError& e) {
            EXPECT_EQ(friendlyErrorText(e), c.expected);
        }
        EXPECT_FALSE(db.connected());
        // A refused open must not go on counting as one under way.
        EXPECT_EQ(db.opening(), 0);
    }
    EXPECT_EQ(hostForMessage(u"db.example"_s), u"db.example"_s);
    // An oversized host is shortened for the message to its first 60 characters and an ellipsis,
    // while the short one above stays as it is.
    const QString huge(10'000'000, QLatin1Char('a'));
    EXPECT_EQ(hostForMessage(huge), QString(60, QLatin1Char('a')) + QChar(0x2026));
}

// Connection refusals: every one reads as the connection sentence, and no connection is installed.
class RefusedConnectionTest : public ::testing::Test {};

TEST_F(RefusedConnectionTest, ServerWithoutTlsIsRefused)
{
    PlainGreetingServer plain;
    TempFolder f;
    AppDatabase db(makeTestSettings(f, u"dbport=%1"_s.arg(plain.port())));
    try {
        run(db.open());
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(friendlyErrorText(e), kConnectSentence) << e.what();
        // The sentence alone would not show at which level the open failed; the type says that it
        // was the transport.
        EXPECT_NE(dynamic_cast<const DbTransportError*>(&e), nullptr) << e.what();
    }
    EXPECT_FALSE(db.connected());
}

TEST_F(RefusedConnectionTest, CertificateOfUnknownAuthorityIsRefused)
{
    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    qputenv("SSL_CERT_FILE", TestDbInfo::get().otherCa.toUtf8());
    TempFolder f;
    AppDatabase db(makeTestSettings(f));
    // The result is only noted here and judged at the end: FAIL() would leave the test at once,
    // and the changed variable would stay in force for the tests that follow in this process.
    bool refused = false;
    try {
        run(db.open());
    } catch (const std::exception& e) {
        refused = true;
        EXPECT_EQ(friendlyErrorText(e), kConnectSentence) << e.what();
    }
    qputenv("SSL_CERT_FILE", saved);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(db.connected());
}

// The client library reads "key=value;…" in the host as its own options, which would switch off the certificate
// check or TLS itself; such a host is refused before anything is sent.
TEST_F(RefusedConnectionTest, HostCarryingClientOptionsIsRefused)
{
    const auto& info = TestDbInfo::get();
    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    // An untrusted certificate: only a switched-off check would let these in.
    qputenv("SSL_CERT_FILE", info.otherCa.toUtf8());
    const QString hosts[] = {
        u"host=%1;ssl_verify_server_cert=0"_s.arg(info.host),
        u"host=%1;ssl_enforce=0;ssl_verify_server_cert=0"_s.arg(info.host),
    };
    for (const QString& host : hosts) {
        SCOPED_TRACE(host.toStdString());
        TempFolder f;
        AppDatabase db(makeTestSettings(f));
        db.setHost(host);
        try {
            run(db.open());
            // ADD_FAILURE() lets the loop go on, unlike FAIL(), so the other host is tried too and
            // the variable is restored at the end.
            ADD_FAILURE() << "expected a refusal";
        } catch (const std::exception& e) {
            EXPECT_EQ(friendlyErrorText(e), kConnectSentence) << e.what();
        }
        EXPECT_FALSE(db.connected());
        EXPECT_EQ(db.opening(), 0);
    }
    qputenv("SSL_CERT_FILE", saved);
}

TEST(ConnectionTarget, OnlyAddressesAndHostNamesAreServerAddresses)
{
    // The last two cases stand at the length limits of host names: a label may have 63 characters,
    // so 64 are refused, and four labels of 63 with their dots make 256 characters, too long as a
    // whole although each label is allowed.
    const struct {
        QString host;
        bool accepted;
    } cases[] = {
        {u"127.0.0.1"_s, true},
        {u"::1"_s, true},
        {u"fe80::1%eth0"_s, true},
        {u"localhost"_s, true},
        {u"db-1.fabrika.local"_s, true},
        {u"db.example."_s, true},
        {u"SUNUCU_2"_s, true},
        {u""_s, false},
        {u"host=127.0.0.1"_s, false},
        {u"127.0.0.1;ssl_enforce=0"_s, false},
        {u"db example"_s, false},
        {u"db..example"_s, false},
        {u"-db.example"_s, false},
        {u"sunucu.şirket"_s, false},
        {QString(64, u'a'), false},
        {(QString(63, u'a') + u'.').repeated(4), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isServerAddress(c.host), c.accepted) << c.host.toStdString();
}

TEST_F(RefusedConnectionTest, TryOpenLogsAndReportsFalse)
{
    PlainGreetingServer plain;
    TempFolder f;
    AppDatabase db(makeTestSettings(f, u"dbport=%1"_s.arg(plain.port())));
    // Against the same kind of server open() throws; tryOpen() turns that into false, so the
    // caller needs no handler.
    EXPECT_FALSE(run(db.tryOpen()));
    EXPECT_FALSE(db.connected());
}

TEST_F(RefusedConnectionTest, WrongPasswordIsAServerError)
{
    TempFolder f;
    AppDatabase db(makeTestSettings(f, u"dbpass=yanlis"_s));
    try {
        run(db.open());
        FAIL() << "expected a failure";
    } catch (const DbServerError& e) {
        // 1045 is the server's code for denied access. The server was reached and has answered, so
        // the user reads about missing rights and not the sentence about the connection.
        EXPECT_EQ(e.code(), 1045);
        EXPECT_EQ(friendlyErrorText(e), u"Bu işlem için yetkiniz yok."_s);
    }
}

} // namespace
