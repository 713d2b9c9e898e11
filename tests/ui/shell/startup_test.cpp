/*
 * Checks what the start does to the program's window: preparing it for the splash, bringing it to
 * the front, and turning it into the main window once the database and session are handed over.
 * The fake window writes each operation as text into `ops`, and the tests compare the whole list,
 * so a changed order or an extra operation fails as well. The fakes must be installed, and their
 * state set, before the tested function is called.
 */
#include "core/app_settings.h"
#include "data/database.h"
#include "data/session.h"
#include "fake_platform.h"
#include "spin_until.h"
#include "test_env.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/splash_page.h"
#include "ui/shell/talvoro_app.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = installFakePlatform();
        // The folder stays empty, so AppSettings::load() below does not pick up a SETTINGS.INI
        // from the computer running the tests.
        AppSettings::setSearchFoldersForTesting({folder.path()});
    }
    void TearDown() override { AppSettings::resetSearchFoldersForTesting(); }
    TempFolder folder;
    FakePlatform fakes{};
};

} // namespace

TEST_F(StartupTest, SplashWindowIsBroughtBackToNormalSizedAndCentred)
{
    struct Case {
        const char* name;
        bool fullScreen, maximized, minimized;
        QStringList before; // operations before the size
    };
    const Case cases[] = {
        {"normal window", false, false, false, {}},
        {"left in full screen", true, false, false, {QStringLiteral("fullscreen off")}},
        {"left maximized and minimized", false, true, true, {QStringLiteral("unmaximize"), QStringLiteral("restore")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New fakes for each case, so `ops` starts empty.
        fakes = installFakePlatform();
        fakes.window->fullScreen = c.fullScreen;
        fakes.window->maximized = c.maximized;
        fakes.window->minimized = c.minimized;
        fakes.screens->primary = {QPointF(0, 0), QSizeF(1920, 1080), QRectF(0, 0, 1920, 1040), 1.0};
        fakes.screens->all = {fakes.screens->primary,
                              {QPointF(1920, 0), QSizeF(1280, 1024), QRectF(1920, 0, 1280, 984), 1.0}};
        // The cursor is on the second screen, so the window is centred in that screen's work area:
        // x = 1920 + (1280 - 563) / 2 = 2278.5 and y = (984 - 307) / 2 = 338.5. With the full
        // height of 1024, y would be 358.5.
        fakes.screens->cursor = QPointF(2500, 300);
        setUpSplashWindow();
        const QStringList expected = QStringList{QStringLiteral("ready"), QStringLiteral("titlebar hidden")} + c.before
            + QStringList{QStringLiteral("size 563x307"), QStringLiteral("position 2278.5,338.5"),
                          QStringLiteral("title Talvoro")};
        EXPECT_EQ(fakes.window->ops, expected);
    }
}

TEST_F(StartupTest, ActivationRestoresShowsAndFocuses)
{
    fakes.window->minimized = true;
    activateWindow();
    EXPECT_EQ(fakes.window->ops,
              (QStringList{QStringLiteral("restore"), QStringLiteral("show"), QStringLiteral("focus")}));
}

TEST_F(StartupTest, ReadyTurnsTheWindowIntoTheMainWindowWithTheShell)
{
    TalvoroApp root;
    root.showSplash(QStringLiteral("2.0.30.31"));
    ASSERT_NE(root.splash(), nullptr);
    // Drops what showSplash() recorded; the list below holds the operations of onReady() alone.
    fakes.window->ops.clear();

    auto db = std::make_unique<AppDatabase>(AppSettings::load());
    // Kept because `db` is moved away; the object itself does not move, so this pointer and the
    // session's reference stay good while `root` lives.
    AppDatabase* database = db.get();
    auto session = std::make_unique<UserSession>(*db, QStringLiteral("2.0.30.31"));
    root.onReady(AppSettings::load(), std::move(db), std::move(session));

    EXPECT_EQ(fakes.window->ops,
              (QStringList{QStringLiteral("titlebar normal"), QStringLiteral("resizable yes"),
                           QStringLiteral("minimum 1024x700"), QStringLiteral("title TALVORO 2.0, 2026 (2.0.30)"),
                           QStringLiteral("maximize")}));
    ASSERT_NE(root.shell(), nullptr);
    EXPECT_EQ(root.shell()->aboutText(), QStringLiteral("TALVORO 2.0, 2026"));
    QCoreApplication::processEvents();
    // processEvents() outside a running event loop does not carry out deleteLater(), so the
    // deferred deletes are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(root.splash(), nullptr); // the splash page is gone for good
    // The shell's first page has statements under way; their callers must resume before the database goes.
    EXPECT_TRUE(talvoro::test::spinUntil([&] { return database->pending() == 0 && database->opening() == 0; }));
}
