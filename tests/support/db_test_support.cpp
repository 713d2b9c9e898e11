/*
 * Ties a test process to one database server and gives suites what they need to drive it.
 * TestDbInfo reads the server's coordinates from the environment once, after a pool assignment has
 * been copied into that environment, and connections and schema loads here take their target from
 * it. Schema loads go through the testdb script. Program connections start from a settings file
 * written into a temporary folder, while AdminConnection speaks to the server directly and throws
 * on failure. The remaining helpers poll for locks, statements and idleness, so that a test can
 * act at a known moment.
 */
#include "db_test_support.h"

#include "core/waiting_hours_file.h"
#include "data/pending_summaries.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <mysql.h>
#include <algorithm>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::test {

namespace {
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// scripts/run-tests.sh may start several test servers (TALVORO_TEST_DB_POOL, their folders separated by ':') so
// database suites run side by side; ctest then hands each suite one of them ("id:N,slots:1"). The server's env.sh
// becomes this process's environment, so its CA and whatever the suite starts see the same server.
void useAssignedServer()
{
    const QString pool = env("TALVORO_TEST_DB_POOL");
    const QString group = env("CTEST_RESOURCE_GROUP_0_TESTDB");
    // In a grouped build a process without an assigned server stops here; going on would put
    // suites that run at the same time on the one server the environment names, where they reload
    // each other's schema.
    if (group.isEmpty() && env("TALVORO_TEST_DB_GROUPED") == u"1") {
        fprintf(stderr,
                "This build runs database suites side by side on the servers scripts/run-tests.sh starts: run "
                "it through that script, or configure with -DTALVORO_TEST_DB_POOL=OFF.\n");
        std::abort();
    }
    // Without a pool or an assignment the environment stays untouched, and the variables already
    // set name the server.
    if (pool.isEmpty() || group.isEmpty())
        return;
    const QStringList dirs = pool.split(u':', Qt::SkipEmptyParts);
    bool ok = false;
    // The id is an index into the pool's folders. With "id:1,slots:1" the part before the comma is
    // "id:1", the part after its colon is 1, and the second folder is taken.
    const qsizetype id = group.section(u',', 0, 0).section(u':', 1, 1).toLongLong(&ok);
    if (!ok || id < 0 || id >= dirs.size()) {
        fprintf(stderr, "The test server \"%s\" is not in TALVORO_TEST_DB_POOL.\n", qPrintable(group));
        std::abort();
    }
    QFile file(dirs[id] + QStringLiteral("/env.sh"));
    if (!file.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "Cannot read %s.\n", qPrintable(file.fileName()));
        std::abort();
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith("export "))
            continue;
        // The name starts at index 7, after "export ", so an '=' at 7 or less means there is no
        // name. Only the first '=' splits: "export A=b=c" sets A to "b=c". No shell reads the
        // line, so quotes or variables in a value would be kept literally.
        const qsizetype eq = line.indexOf('=');
        if (eq > 7)
            qputenv(line.mid(7, eq - 7).constData(), line.mid(eq + 1));
    }
}
} // namespace

const TestDbInfo& TestDbInfo::get()
{
    static const TestDbInfo info = [] {
        // Has to run before the reads below, which would otherwise pick up the variables of
        // another server.
        useAssignedServer();
        TestDbInfo i;
        i.dir = env("TALVORO_TEST_DB_DIR");
        i.host = env("TALVORO_TEST_DB_HOST");
        i.port = env("TALVORO_TEST_DB_PORT").toInt();
        i.socket = env("TALVORO_TEST_DB_SOCKET");
        i.user = env("TALVORO_TEST_DB_USER");
        i.pass = env("TALVORO_TEST_DB_PASS");
        i.adminUser = env("TALVORO_TEST_DB_ADMIN_USER");
        i.adminPass = env("TALVORO_TEST_DB_ADMIN_PASS");
        i.ca = env("TALVORO_TEST_DB_CA");
        i.otherCa = env("TALVORO_TEST_DB_OTHER_CA");
        // toInt() gives 0 for a missing or unreadable port, so one test covers both. The process
        // ends here because an exception would leave the static uninitialised and every later call
        // would try again.
        if (i.dir.isEmpty() || i.port == 0) {
            fprintf(stderr,
                    "The test database is not running: start it with scripts/testdb.sh and source its "
                    "env.sh (scripts/run-tests.sh does both).\n");
            std::abort();
        }
        return i;
    }();
    return info;
}

void resetDatabase()
{
    const auto& info = TestDbInfo::get();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            {sourcePath(QStringLiteral("scripts/testdb.sh")), QStringLiteral("load"), info.dir});
    // A script that cannot start or runs past two minutes makes waitForFinished false; a crash and
    // an error code are checked after it. The channels are merged, so the exception's text carries
    // the script's error output too.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("loading the test schema failed: " + p.readAll().toStdString());
}

// Loads the schema, then the demo data in a session whose clock stands at `moment`, so NOW() in
// the demo script gives the same time on every load. `moment` is pasted after "SET timestamp =",
// so it must be Unix seconds or an SQL expression for them.
void loadStillDemo(const QString& moment)
{
    const auto& info = TestDbInfo::get();
    const auto script = [&info](const QStringList& args, const QString& input) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The redirection applies when the process starts, so it must be set before start().
        if (!input.isEmpty())
            p.setStandardInputFile(input);
        p.start(u"bash"_s, QStringList{sourcePath(u"scripts/testdb.sh"_s)} + args);
        if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error("loading the demo failed: " + p.readAll().toStdString());
    };
    script({u"load"_s, info.dir}, {});
    script({u"sql"_s, info.dir, u"Talvoro"_s, u"--init-command=SET timestamp = %1"_s.arg(moment)},
           sourcePath(u"db/demo.sql"_s));
    AdminConnection admin;
    // With its events disabled the demo no longer changes on the server's schedule. An event that
    // does not exist makes exec() throw.
    admin.exec(u"ALTER EVENT demo_collector DISABLE"_s);
    admin.exec(u"ALTER EVENT demo_summaries DISABLE"_s);
    admin.exec(u"DELETE FROM proc_stub"_s);
}

AppSettings makeTestSettings(const TempFolder& folder, const QString& extraLines)
{
    const auto& info = TestDbInfo::get();
    // `extraLines` goes last in the section, after the default keys; ProxiedConnection names
    // dbport a second time this way.
    const QString text =
        QStringLiteral("[Settings]\nserverip=%1\ndbport=%2\ndbuser=%3\ndbpass=%4\ndbname=Talvoro\n%5\n")
            .arg(info.host)
            .arg(info.port)
            .arg(info.user, info.pass, extraLines);
    folder.write(QStringLiteral("SETTINGS.INI"), text.toUtf8());
    // The connection's waiting hours in a file of its own; the environment stays as the test main set it.
    WaitingHoursFile::setFolderForTesting(folder.file(QStringLiteral("data")));
    // The search folders are static state of AppSettings, so they are reset right after the load
    // and later loads do not look in this test's folder.
    AppSettings::setSearchFoldersForTesting({folder.path()});
    AppSettings s = AppSettings::load();
    AppSettings::resetSearchFoldersForTesting();
    return s;
}

AdminConnection::AdminConnection(const QString& database)
{
    const auto& info = TestDbInfo::get();
    m_mysql = mysql_init(nullptr);
    mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Named locals keep the bytes alive until mysql_real_connect has used the pointers.
    const QByteArray host = info.host.toUtf8(), ca = info.ca.toUtf8();
    const QByteArray user = info.adminUser.toUtf8(), pass = info.adminPass.toUtf8(), db = database.toUtf8();
    // Without this the client library would take the Unix socket for the host "localhost" and
    // ignore the port.
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m_mysql, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(m_mysql, MYSQL_OPT_SSL_CA, ca.constData());
    my_bool yes = 1;
    mysql_optionsv(m_mysql, MYSQL_OPT_SSL_ENFORCE, &yes);
    if (!mysql_real_connect(m_mysql, host.constData(), user.constData(), pass.constData(),
                            db.isEmpty() ? nullptr : db.constData(), unsigned(info.port), nullptr,
                            CLIENT_MULTI_RESULTS)) {
        // The message belongs to the handle, so it is copied before the close. The destructor does
        // not run after a throwing constructor, which is why the handle is closed here.
        const std::string err = mysql_error(m_mysql);
        mysql_close(m_mysql);
        m_mysql = nullptr;
        throw std::runtime_error("admin connection failed: " + err);
    }
}

AdminConnection::~AdminConnection()
{
    if (m_mysql)
        mysql_close(m_mysql);
}

// Runs one statement and returns the rows of all its result sets in one list, as a CALL may give
// several. Each set is fetched and freed before the return, since the connection refuses a new
// statement while results are outstanding.
std::vector<std::vector<QString>> AdminConnection::rows(const QString& sql)
{
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m_mysql, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error("admin statement failed: " + std::string(mysql_error(m_mysql)) + " in "
                                 + q.toStdString());
    std::vector<std::vector<QString>> out;
    do {
        // A statement without rows, such as an INSERT, has no result here; `continue` still
        // evaluates the loop's condition and so moves on to the next result.
        MYSQL_RES* res = mysql_store_result(m_mysql);
        if (!res)
            continue;
        const unsigned n = mysql_num_fields(res);
        while (MYSQL_ROW r = mysql_fetch_row(res)) {
            const unsigned long* len = mysql_fetch_lengths(res);
            std::vector<QString> row;
            // The length keeps values with zero bytes whole. SQL NULL becomes a null QString,
            // which isNull() tells from an empty text.
            for (unsigned i = 0; i < n; ++i)
                row.push_back(r[i] ? QString::fromUtf8(r[i], qsizetype(len[i])) : QString());
            out.push_back(std::move(row));
        }
        mysql_free_result(res);
    } while (mysql_next_result(m_mysql) == 0);
    return out;
}

void AdminConnection::exec(const QString& sql)
{
    rows(sql);
}

// The first column of the first row; no row and SQL NULL both give a null QString. GET_LOCK
// answers 1 when taken, 0 on a timeout and NULL on an error, so comparing with "1" covers the
// failures together.
QString AdminConnection::scalar(const QString& sql)
{
    const auto r = rows(sql);
    return r.empty() || r[0].empty() ? QString() : r[0][0];
}

DemoFloorPause::DemoFloorPause()
{
    // The pause is known before it waits for the floor: a step of the summaries, which would wait for the floor,
    // is left out instead.
    if (m_admin.scalar(QStringLiteral("SELECT GET_LOCK('demo_pause', 60)")) != QStringLiteral("1"))
        throw std::runtime_error("another pause of the demo floor did not end within a minute");
    // No destructor follows a throwing constructor, so the pause lock is given back by hand before
    // the throw.
    if (m_admin.scalar(QStringLiteral("SELECT GET_LOCK('demo_floor', 60)")) != QStringLiteral("1")) {
        m_admin.exec(QStringLiteral("DO RELEASE_LOCK('demo_pause')"));
        throw std::runtime_error("a step of the demo floor did not end within a minute");
    }
}

DemoFloorPause::~DemoFloorPause()
{
    // An exception leaving a destructor would end the process. The floor is released before the
    // pause, so it is already free when the pause ends.
    try {
        m_admin.exec(QStringLiteral("DO RELEASE_LOCK('demo_floor'), RELEASE_LOCK('demo_pause')"));
    } catch (const std::exception&) {
        // The connection is gone, and the locks with it.
    }
}

// Adds the user together with its block and section rows. Both texts go into the SQL as they
// stand, so they must not contain a quote.
void addLoginUser(AdminConnection& admin, const QString& name, const QString& rightsCode)
{
    admin.exec(QStringLiteral("INSERT INTO users (USERNAME, YETKIKODU) VALUES ('%1', '%2')").arg(name, rightsCode));
    admin.exec(QStringLiteral("INSERT INTO aclblocks VALUES ('%1', -1)").arg(name));
    admin.exec(QStringLiteral("INSERT INTO aclsections VALUES ('%1', 'CNC')").arg(name));
}

// Opens a bare client connection with the program's own user, outside AppDatabase. The caller owns
// the handle and must pass it to mysql_close.
st_mysql* connectRawAsApp()
{
    const auto& info = TestDbInfo::get();
    MYSQL* m = mysql_init(nullptr);
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    my_bool yes = 1;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &yes);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &yes);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, info.host.toUtf8().constData(), info.user.toUtf8().constData(),
                            info.pass.toUtf8().constData(), "Talvoro", unsigned(info.port), nullptr, 0)) {
        const std::string err = mysql_error(m);
        mysql_close(m);
        throw std::runtime_error("raw connection failed: " + err);
    }
    return m;
}

void settle(AppDatabase& db, int limitMs)
{
    // Until the events after the last answer start nothing more (a reload, a reconnect's timer): a caller that then
    // destroys the database must find no open under way, or its coroutine would stay suspended for good.
    // The waiting hours' recompute runs on a connection of its own, which goes with this one.
    const auto background = [&] {
        // A database without this child counts as having no recompute running.
        const auto* pending = db.findChild<PendingSummaries*>(QString(), Qt::FindDirectChildrenOnly);
        return pending && pending->backgroundRunning();
    };
    const auto idle = [&] {
        return db.pending() == 0 && db.opening() == 0 && !background();
    };
    QElapsedTimer waited;
    waited.start();
    do {
        // `limitMs` covers all rounds together: with 5000 and 1200 ms already spent, this round
        // gets 3800, and max() keeps a spent budget at 0. The failure is recorded without a throw,
        // so a caller such as TearDown still goes on to close the connection.
        if (!spinUntil(idle, int(std::max<qint64>(0, limitMs - waited.elapsed())))) {
            ADD_FAILURE() << "statements or opens still under way after " << limitMs << " ms: " << db.pending()
                          << " pending, " << db.opening() << " opening, background recompute " << background();
            return;
        }
        // Delivering queued events may start new work, so idleness is checked again after it.
        QCoreApplication::processEvents();
    } while (!idle());
}

// Can be polled in a tight loop: InnoDB renews this table's data only when it was not read for a
// moment, so frequent reads would keep seeing the old state. Calls for the same connection within
// 150 ms get the last answer; after an answer at 0 ms, calls at 40 and 80 repeat it and one at 160
// asks the server.
bool waitsForRowLock(AdminConnection& admin, const QString& connectionId)
{
    constexpr qint64 kRefreshMs = 150; // above the server's 100 ms
    static QElapsedTimer lastLook;
    static QString lastConnection;
    static bool lastAnswer = false;
    if (lastLook.isValid() && lastLook.elapsed() < kRefreshMs && lastConnection == connectionId)
        return lastAnswer;
    lastAnswer = admin.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE "
                                             "trx_mysql_thread_id = %1 AND trx_state = 'LOCK WAIT'")
                                  .arg(connectionId))
        == QStringLiteral("1");
    lastConnection = connectionId;
    lastLook.start(); // after the answer: the server counts from the end of the read
    return lastAnswer;
}

// True while the session runs a statement that begins with `start`: "UPDATE parts" becomes LIKE
// 'UPDATE parts%'. An idle session has a NULL INFO and does not match.
bool runsStatement(AdminConnection& admin, const QString& connectionId, const QString& start)
{
    // A '_' or '%' of the text matches itself too.
    QString pattern = start;
    pattern.replace(u'\'', u"''"_s);
    return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE '%2%'"_s.arg(
               connectionId, pattern))
        == u"1"_s;
}

// InnoDB rolls back the lighter transaction of a deadlock, judged largely by the rows it changed.
// These 200 rows, one per second from 00:00:00 to 00:03:19 of `day`, make this one the heavier
// against a small write. It stays open, so the caller must end it or close the connection.
void startHeavierTransaction(AdminConnection& foreign, const QString& day)
{
    foreign.exec(u"START TRANSACTION"_s);
    foreign.exec(
        u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) WITH RECURSIVE s (I) AS (SELECT 0 UNION ALL SELECT "
        "I + 1 FROM s WHERE I < 199) SELECT 'X9', '%1', TIMESTAMP('%1') + INTERVAL I SECOND FROM s"_s.arg(day));
}

// The counter covers the whole server, so a test compares a value from before with one from after.
// The row holds the name, then the number.
int deadlocksSoFar(AdminConnection& admin)
{
    return admin.rows(u"SHOW GLOBAL STATUS LIKE 'Innodb_deadlocks'"_s).at(0).at(1).toInt();
}

// Returns once the open has finished. The settings and waiting hours lie in `folder`, so it should
// outlive the database; DbFixture declares it first and therefore destroys it after `db`.
std::unique_ptr<AppDatabase> openTestDatabase(const TempFolder& folder)
{
    auto db = std::make_unique<AppDatabase>(makeTestSettings(folder));
    run(db->open());
    return db;
}

} // namespace talvoro::test
