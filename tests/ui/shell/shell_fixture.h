#pragma once

// A main shell on the test database: the connection, a session of the given version, the shell started for a
// user with short timings and shown, and a wait on a condition. DB suites only.
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "run_task.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/update_check.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace talvoro::test {

class ShellFixture : public ::testing::Test {
protected:
    // Drops and reconnections come from the test: pings, activity and hourly checks stay out of the way, retries and
    // texts are quick.
    static ShellTimings shortTimings()
    {
        ShellTimings t;
        t.pingMs = 3600000;
        t.activityMs = 3600000;
        t.updateMs = 3600000;
        t.reconnectMs = 150;
        t.firstRetryMs = 100;
        t.clockMs = 50;
        t.updateInfoMs = 200;
        return t;
    }

    void SetUp() override
    {
        installFakePlatform();
        db = openTestDatabase(folder);
        session = std::make_unique<UserSession>(*db, appVersion);
    }
    void TearDown() override
    {
        shell.reset();
        // Reconnect attempts and page loads may still be under way: let them finish before the database goes, so
        // no coroutine is left waiting for an answer that never comes.
        if (db)
            settle(*db);
        session.reset();
        db.reset();
    }

    // Loads the user, builds and shows the shell, and waits for the start's update check to end, so no statement
    // of it is pending when the test closes.
    MainShell& start(const QString& user, ShellTimings timings = shortTimings())
    {
        EXPECT_EQ(run(session->load(user, loadUserList)), std::nullopt);
        shell = std::make_unique<MainShell>(db->settings(), *db, *session, aboutText, nullptr, timings);
        if (launcher)
            shell->updates().setDialogLauncher(launcher);
        shell->resize(1280, 800);
        shell->show();
        QSignalSpy checked(&shell->updates(), &UpdateCheck::checkDone);
        EXPECT_TRUE(spinUntil([&] { return !checked.isEmpty(); }, 20000)) << "the start's update check";
        return *shell;
    }
    // A new session of the same version (the run's first user counts).
    void newSession() { session = std::make_unique<UserSession>(*db, appVersion); }
    // Spins the event loop until the condition holds or the limit passes; returns the condition.
    static bool waitFor(const std::function<bool()>& condition, int limitMs = 10000)
    {
        return spinUntil(condition, limitMs);
    }

    // Set by a suite before SetUp (in its constructor).
    QString appVersion = QStringLiteral("2.0.0.1");
    QString aboutText = QStringLiteral("TALVORO 2.0, 2026");
    bool loadUserList = true;
    UpdateDialogLauncher launcher; // none: the real dialog

    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<MainShell> shell;
};

} // namespace talvoro::test
