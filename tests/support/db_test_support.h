#pragma once

#include "core/app_settings.h"
#include "data/database.h"
#include "test_env.h"
#include "run_task.h"
#include "spin_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct st_mysql;

namespace talvoro::test {

// Where the throwaway server of scripts/testdb.sh listens (from its env.sh).
struct TestDbInfo {
    QString dir, host, socket, user, pass, adminUser, adminPass, ca, otherCa;
    int port = 0;
    static const TestDbInfo& get(); // fails the test run when the environment is missing
};

// Drops and reloads both schemas from db/*.sql.
void resetDatabase();

// Reloads both schemas and the demo floor of db/demo.sql as at `moment` (Unix seconds), then holds the floor still:
// the demo's collector and summary events off, and the maintenance stand-ins without their pause.
void loadStillDemo(const QString& moment);

// SETTINGS.INI in a temp folder pointing at the test server; extra lines go into [Settings]. The program's own data
// folder (where waiting summary hours are kept) moves into that folder too, so that each test keeps its own.
AppSettings makeTestSettings(const TempFolder& folder, const QString& extraLines = {});

// A plain blocking admin connection beside the program's, for setup, checks and KILL.
class AdminConnection {
public:
    AdminConnection(const QString& database = QStringLiteral("Talvoro"));
    ~AdminConnection();
    void exec(const QString& sql);
    std::vector<std::vector<QString>> rows(const QString& sql);
    QString scalar(const QString& sql);

private:
    st_mysql* m_mysql = nullptr;
};

// The demo floor of db/demo.sql stands still while this lives: it holds the lock that every step of the demo's
// collector and summaries takes, so it begins once a step under way has ended, and steps due meanwhile are left out
// (a step of the summaries sees the pause by its own lock, demo_pause, and does not wait for the floor).
// Throws std::runtime_error when a step does not end within a minute. The lock is let go before the pause ends: left
// to the connection's close, the server would drop it some time after, and a step called at once could still find it.
class DemoFloorPause {
public:
    DemoFloorPause();
    ~DemoFloorPause();
    DemoFloorPause(const DemoFloorPause&) = delete;
    DemoFloorPause& operator=(const DemoFloorPause&) = delete;
    // The connection that holds the pause, for the checks made meanwhile.
    AdminConnection& admin() { return m_admin; }

private:
    AdminConnection m_admin;
};

// A user who may log in with every page open and machine type CNC (the −1 marker is its only block).
void addLoginUser(AdminConnection& admin, const QString& name, const QString& rightsCode = {});

// A plain libmariadb connection as the program's account over verified TLS, for raw-client comparisons.
// Throws std::runtime_error when it cannot connect; close it with mysql_close.
st_mysql* connectRawAsApp();

// Lets every statement and open of the connection finish, also those the events after them start and a background
// recompute of its waiting hours, so no coroutine is left waiting when it goes; a test fails when they do not end
// within the limit.
void settle(AppDatabase& db, int limitMs = 20000);

// True while the session waits for a row lock, for a spinUntil. The server refreshes its list of transactions only
// when nobody read it for a tenth of a second, so a faster poll would see the same rows however long it ran: until
// that much time has passed since the last look, this repeats its last answer without asking.
bool waitsForRowLock(AdminConnection& admin, const QString& connectionId);

// Whether the session runs a statement that starts with `start` (one held at a lock stays listed).
bool runsStatement(AdminConnection& admin, const QString& connectionId, const QString& start);

// Starts a transaction on `foreign` that first writes 200 rows of its own (hellolog, machine 'X9', on `day`), so
// that when it meets a write of the program in a deadlock the server rolls the program's lighter transaction back.
// A ROLLBACK takes the rows away again.
void startHeavierTransaction(AdminConnection& foreign, const QString& day);

// How many deadlocks the server has resolved since it started.
int deadlocksSoFar(AdminConnection& admin);

// The database connection of a test: opened against the test server.
std::unique_ptr<AppDatabase> openTestDatabase(const TempFolder& folder);

} // namespace talvoro::test
