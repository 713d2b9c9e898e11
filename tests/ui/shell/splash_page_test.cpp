// DB: the splash connects to the test server and loads users.
#include "core/identity.h"
#include "core/install_config.h"
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "ui/shell/splash_page.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the splash's ready callback handed over. Members are destroyed in reverse order, so the
// session goes before the database it was built on; keep `session` declared after `db`.
struct Ready {
    bool called = false;
    std::optional<AppSettings> settings;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
};

// One database serves the whole suite, while the fake platform and the settings folder are new for
// each test. A test that changes tables must therefore put them back.
class SplashTest : public ::testing::Test {
protected:
    // DEMO is the ordinary user and SERVIS the one SetUp() names as service user. A count of these
    // three rows is checked further down, so another user added here changes that test too.
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        admin.exec(QStringLiteral("INSERT INTO users (USERNAME, YETKIKODU) VALUES ('DEMO','YONETICI'), ('SERVIS',''),"
                                  " ('NOACL','')"));
        // NOACL gets no row here or in aclsections, so its case gets past the user lookup and
        // stops at the missing rights.
        admin.exec(QStringLiteral("INSERT INTO aclblocks VALUES ('DEMO',-1), ('SERVIS',-1)"));
        admin.exec(QStringLiteral("INSERT INTO aclsections VALUES ('DEMO','CNC'), ('SERVIS','CNC')"));
    }
    void SetUp() override
    {
        fakes = installFakePlatform();
        InstallConfig config;
        config.serviceUser = QStringLiteral("SERVIS");
        // The service user is set before a test builds its page; SERVIS counts as privileged only
        // through this configuration.
        InstallConfig::setCurrentForTesting(config);
        AppSettings::setSearchFoldersForTesting({folder.path()});
    }
    void TearDown() override
    {
        // Both overrides are static and would outlast the fixture, leaving the next test in the
        // process with a deleted folder or a foreign service user.
        AppSettings::resetSearchFoldersForTesting();
        InstallConfig::resetCurrentForTesting();
    }

    // SETTINGS.INI for a user of the test server; `server` and `port` replace the real ones when given.
    QByteArray settingsText(const QString& user, const QString& extra = {}, std::optional<QString> server = {},
                            std::optional<int> port = {}) const
    {
        // The first two arg() calls fill %1 and %2 one after the other; the last fills %3 to %7 in
        // one pass, so a percent sign in a password is not taken for a marker. `extra` comes last
        // in the file and can therefore open a section of its own, such as [servers].
        const auto& info = TestDbInfo::get();
        return QStringLiteral("[Settings]\r\nserverip=%1\r\ndbport=%2\r\ndbuser=%3\r\ndbpass=%4\r\ndbname=Talvoro\r\n"
                              "userid=%5\r\nuserpass=%6\r\n%7")
            .arg(server.value_or(info.host))
            .arg(port.value_or(info.port))
            .arg(info.user, info.pass, user, userPassFor(user), extra)
            .toUtf8();
    }

    // The callback keeps a reference to `ready`, so a test declares its Ready before the page and
    // the page is destroyed first.
    std::unique_ptr<SplashPage> makeSplash(Ready& ready)
    {
        auto page = std::make_unique<SplashPage>(
            QStringLiteral("2.0.30.31"),
            [&ready](AppSettings s, std::unique_ptr<AppDatabase> db, std::unique_ptr<UserSession> session) {
                ready.called = true;
                ready.settings = s;
                ready.db = std::move(db);
                ready.session = std::move(session);
            });
        page->setTimings({0, 0, 0, 0});
        // The same size setUpSplashWindow() gives the real window, as startup_test.cpp checks.
        page->resize(563, 307);
        return page;
    }

    // Returns on an error or once the page stops running. A timeout is recorded but does not end
    // the test, so a caller still has to check for the error before reading it. An error left from
    // an earlier try would end the wait at once: tests that wait again after retry() or
    // chooseServer() count on the old one being gone by then.
    static void waitIdle(SplashPage& page)
    {
        EXPECT_TRUE(spinUntil([&] { return page.error().has_value() || !page.running(); }, 20000))
            << "the splash is still at work";
    }

    TempFolder folder;
    FakePlatform fakes{};
};

} // namespace

TEST_F(SplashTest, FailuresWithTheirExactTexts)
{
    struct Case {
        const char* name;
        // Empty means that no SETTINGS.INI is written at all, which differs from a file with
        // nothing useful in it.
        std::optional<QByteArray> file;
        QString expected;
    };
    // The cases follow the way of a start: the file, its contents, the address and port, the
    // connection, the user, the rights. For the port, 65536 is added to the real one: 3306 would
    // become 68842, which cut to 16 bits is 3306 again and would connect. Options written into the
    // address must come back in the message as part of the host's name. Of the ten million letters
    // the message keeps 60 and an ellipsis.
    const Case cases[] = {
        {"no settings file", std::nullopt, QStringLiteral("SETTINGS.INI dosyası bulunamadı.")},
        {"no ServerIP", QByteArray("[Settings]\nuserid=\nuserpass=\n"),
         QStringLiteral("SETTINGS.INI içinde ServerIP tanımlı değil.")},
        {"invalid identity", QByteArray("[Settings]\nserverip=127.0.0.1\nuserid=DEMO\nuserpass=ABCD\n"),
         QStringLiteral("SETTINGS.INI içindeki kullanıcı bilgileri geçersiz.")},
        {"not UTF-8", QByteArray("[Settings]\nserverip=127.0.0.1\nuserid=\xff\xfe\n"),
         SplashPage::unreadableSettingsText()},
        {"connect failure names the host", settingsText(QStringLiteral("DEMO"), {}, QStringLiteral("127.0.0.1"), 1),
         QStringLiteral("Veritabanına bağlanılamadı (127.0.0.1).")},
        {"port beyond 65535 would reach the real server once cut",
         settingsText(QStringLiteral("DEMO"), {}, {}, TestDbInfo::get().port + 65536),
         QStringLiteral("SETTINGS.INI içindeki dbport geçersiz (%1): 1 ile 65535 arasında bir sayı olmalı.")
             .arg(TestDbInfo::get().port + 65536)},
        {"NUL in the address", settingsText(QStringLiteral("DEMO"), {}, TestDbInfo::get().host + QChar(0) + QChar('x')),
         QStringLiteral("Sunucu adresi geçersiz: adreste NUL karakteri var.")},
        {"client options in the address would switch off the certificate check",
         settingsText(QStringLiteral("DEMO"), {}, u"host=%1;ssl_verify_server_cert=0"_s.arg(TestDbInfo::get().host)),
         u"Veritabanına bağlanılamadı (host=%1;ssl_verify_server_cert=0)."_s.arg(TestDbInfo::get().host)},
        {"client options in the address would switch off TLS",
         settingsText(QStringLiteral("DEMO"), {},
                      u"host=%1;ssl_enforce=0;ssl_verify_server_cert=0"_s.arg(TestDbInfo::get().host)),
         u"Veritabanına bağlanılamadı (host=%1;ssl_enforce=0;ssl_verify_server_cert=0)."_s.arg(TestDbInfo::get().host)},
        {"huge address is cut short in the message",
         settingsText(QStringLiteral("DEMO"), {}, QString(10'000'000, QLatin1Char('a'))),
         QStringLiteral("Veritabanına bağlanılamadı (") + QString(60, QLatin1Char('a')) + QChar(0x2026)
             + QStringLiteral(").")},
        {"user not defined", settingsText(QStringLiteral("YOK")), QStringLiteral("YOK kullanıcısı tanımlı değil.")},
        {"user without rights rows", settingsText(QStringLiteral("NOACL")),
         QStringLiteral("NOACL kullanıcısı için yetki kaydı (aclblocks) bulunamadı.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder; without this a case that has no file would read the one
        // before it, wherever it stands in the list.
        QFile::remove(folder.file(QStringLiteral("SETTINGS.INI")));
        if (c.file)
            folder.write(QStringLiteral("SETTINGS.INI"), *c.file);
        // A new page and a new Ready for each case, so no error or ready call is carried over.
        Ready ready;
        auto page = makeSplash(ready);
        page->start();
        waitIdle(*page);
        ASSERT_TRUE(page->error().has_value());
        EXPECT_EQ(*page->error(), c.expected);
        EXPECT_TRUE(page->status().isEmpty());
        EXPECT_FALSE(ready.called);
        EXPECT_TRUE(page->offered().isEmpty()); // ordinary users are offered no server
        // The page is never shown, so isVisible() would be false for both buttons. isVisibleTo()
        // tells whether the button would appear together with the page.
        EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("retryButton"))->isVisibleTo(page.get()));
        EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("serverButton"))->isVisibleTo(page.get()));
    }
}

TEST_F(SplashTest, UserLoadFailureClosesTheConnectionAndShowsThePrefix)
{
    AdminConnection admin;
    // The connection still opens, but loading the user fails on the missing table, which leads to
    // the second kind of message: a prefix and the reason.
    admin.exec(QStringLiteral("RENAME TABLE userlogs TO userlogs_away"));
    folder.write(QStringLiteral("SETTINGS.INI"), settingsText(QStringLiteral("DEMO")));
    Ready ready;
    auto page = makeSplash(ready);
    page->start();
    waitIdle(*page);
    // Put back before the first ASSERT, which would leave the test and keep the table away from
    // the rest of the suite. The retry below needs it as well.
    admin.exec(QStringLiteral("RENAME TABLE userlogs_away TO userlogs"));
    ASSERT_TRUE(page->error().has_value());
    EXPECT_EQ(*page->error(),
              QStringLiteral("Kullanıcı bilgileri yüklenemedi: Sunucu bu sürüme hazır değil. Yöneticiye bildirin."));
    // "Tekrar dene" opens a new connection and now succeeds.
    page->retry();
    // Either outcome ends the wait, so a failed retry is reported at the next line and not after
    // 20 seconds.
    ASSERT_TRUE(spinUntil([&] { return ready.called || page->error().has_value(); }, 20000));
    ASSERT_TRUE(ready.called);
    EXPECT_TRUE(ready.db->connected());
    EXPECT_EQ(ready.session->userName(), QStringLiteral("DEMO"));
    EXPECT_EQ(ready.session->appVersion(), QStringLiteral("2.0.30.31"));
    EXPECT_EQ(ready.session->allUserNames().size(), 3); // the user list is loaded
}

TEST_F(SplashTest, PrivilegedAccountIsOfferedTheOtherServersAndTheChoiceIsKeptButNotWritten)
{
    const auto& info = TestDbInfo::get();
    Ready ready;
    auto page = makeSplash(ready);
    // A black-holed address would take the whole handshake limit; a refused port is quicker.
    folder.write(QStringLiteral("SETTINGS.INI"),
                 settingsText(QStringLiteral("SERVIS"),
                              QStringLiteral("[servers]\r\nMerkez=127.0.0.2\r\nYerel=%1\r\n").arg(info.host),
                              QStringLiteral("127.0.0.2"), info.port));
    // Taken before the start, to be compared byte for byte once the other server has been chosen
    // and used.
    const QByteArray written = folder.read(QStringLiteral("SETTINGS.INI"));
    page->start();
    waitIdle(*page);
    ASSERT_TRUE(page->error().has_value());
    EXPECT_EQ(*page->error(), QStringLiteral("Veritabanına bağlanılamadı (127.0.0.2)."));
    // Merkez has the address that has just failed and is left out, so Yerel is the one entry
    // remaining.
    ASSERT_EQ(page->offered().size(), 1);
    EXPECT_EQ(page->offered().at(0).first, QStringLiteral("Yerel"));
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("serverButton"))->isVisibleTo(page.get()));

    // Only the host is handed over; the port stays that of the file, which is why the file names
    // the test server's port beside the wrong address.
    page->chooseServer(info.host);
    ASSERT_TRUE(spinUntil([&] { return ready.called || page->error().has_value(); }, 20000));
    ASSERT_TRUE(ready.called);
    EXPECT_EQ(ready.db->host(), info.host);
    EXPECT_EQ(ready.settings->serverip(), QStringLiteral("127.0.0.2")); // the settings keep their address
    EXPECT_EQ(folder.read(QStringLiteral("SETTINGS.INI")), written);    // and nothing is written
}

TEST_F(SplashTest, ChosenServerIsKeptAcrossRetries)
{
    // Port 1 makes each of the three addresses fail, so the page comes back to its error and its
    // offer after every choice.
    folder.write(QStringLiteral("SETTINGS.INI"),
                 settingsText(QStringLiteral("SERVIS"), QStringLiteral("[servers]\r\nA=127.0.0.3\r\nB=127.0.0.4\r\n"),
                              QStringLiteral("127.0.0.2"), 1));
    Ready ready;
    auto page = makeSplash(ready);
    page->start();
    waitIdle(*page);
    EXPECT_EQ(page->offered().size(), 2);
    page->chooseServer(QStringLiteral("127.0.0.3"));
    waitIdle(*page);
    EXPECT_EQ(*page->error(), QStringLiteral("Veritabanına bağlanılamadı (127.0.0.3)."));
    ASSERT_EQ(page->offered().size(), 1); // the failing host is not offered again
    EXPECT_EQ(page->offered().at(0).second, QStringLiteral("127.0.0.4"));
    page->retry();
    waitIdle(*page);
    EXPECT_EQ(*page->error(), QStringLiteral("Veritabanına bağlanılamadı (127.0.0.3)."));
    EXPECT_EQ(page->chosenServer(), QStringLiteral("127.0.0.3"));
}

TEST_F(SplashTest, CloseEndsTheProcessWithCodeOne)
{
    Ready ready;
    auto page = makeSplash(ready);
    // The folder is empty, so the page stops at the missing settings file with its buttons on
    // offer.
    page->start();
    waitIdle(*page);
    page->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    // The fake process records the exit code instead of ending the test program.
    ASSERT_EQ(fakes.process->exits.size(), 1);
    EXPECT_EQ(fakes.process->exits.front(), 1);
}
