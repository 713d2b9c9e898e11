// DB: the real program as a process against the test server, on the X display that xvfb-run gives the suite.
#include "core/identity.h"
#include "core/single_instance.h"
#include "db_test_support.h"
#include "x_display.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Real key presses (XTest, through xdotool) to the window that has the focus.
void pressKeys(const QStringList& keys)
{
    QProcess::execute(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"30"_s} + keys);
}

quint16 freePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Stands for a copy the user started: holds the default port and answers every activation.
class RunningCopy {
public:
    RunningCopy()
    {
        m_server.listen(QHostAddress::LocalHost, SingleInstance::kDefaultPort);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* peer = m_server.nextPendingConnection()) {
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                    if (peer->readAll().contains('\n')) {
                        peer->write(SingleInstance::kOkLine + '\n');
                        peer->disconnectFromHost();
                    }
                });
            }
        });
    }
    // False when something else holds the port (a demo, which answers the same way).
    bool listening() const { return m_server.isListening(); }

private:
    QTcpServer m_server;
};

class HostProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        addLoginUser(admin, u"ALI"_s);
    }
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
        ASSERT_TRUE(display.open());
        // Each test guards its own port, so a demo on this computer or a parallel run never answers its copies.
        instancePort = freePort();
        AdminConnection admin(u"Talvoro_GUI"_s);
        admin.exec(u"DELETE FROM app_release_chunks"_s);
        admin.exec(u"DELETE FROM app_releases"_s);
    }
    void TearDown() override
    {
        for (QProcess* p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // The program with SETTINGS.INI in its profile folder pointing at the test server (or at another port);
    // extra lines go into [Settings].
    void start(QProcess& process, const QString& settingsLines, const QStringList& arguments = {},
               std::optional<quint16> port = std::nullopt)
    {
        makeTestSettings(profile, settingsLines);
        if (port) {
            QString text = QString::fromUtf8(profile.read(u"SETTINGS.INI"_s));
            text.replace(QRegularExpression(u"dbport=\\d+"_s), u"dbport=%1"_s.arg(*port));
            profile.write(u"SETTINGS.INI"_s, text.toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"USERPROFILE"_s, profile.path());
        env.remove(u"QT_QPA_PLATFORM"_s); // the real display
        // The exit code is under test; leaks are the other suites' business and would change it.
        env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
        env.insert(u"TALVORO_INSTANCE_PORT"_s, QString::number(instancePort));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TALVORO_EXECUTABLE), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    QString loginLines() const { return u"userid=ALI\nuserpass="_s + userPassFor(u"ALI"_s); }

    // Waits until the process shows a window that satisfies the predicate; the largest such window.
    std::optional<XDisplay::Window> waitForWindow(QProcess& process, const std::function<bool(const QRect&)>& fits,
                                                  int limitMs = 30000)
    {
        std::optional<XDisplay::Window> found;
        spinUntil(
            [&] {
                for (const XDisplay::Window& w : display.windowsOf(process.processId()))
                    if (fits(w.geometry)) {
                        found = w;
                        return true;
                    }
                return process.state() == QProcess::NotRunning;
            },
            limitMs);
        return found;
    }
    static bool isMainWindow(const QRect& r) { return r.width() >= 1024 && r.height() >= 700; }
    static bool isSplash(const QRect& r) { return r.size() == QSize(563, 307); }

    // The exit code, or -1 when it crashed or did not end in time.
    static int exitCode(QProcess& process, int limitMs = 15000)
    {
        if (!spinUntil([&] { return process.state() == QProcess::NotRunning; }, limitMs))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    XDisplay display;
    quint16 instancePort = 0;
    TempFolder profile;
    QProcess first, second;
};

} // namespace

TEST_F(HostProcessTest, ClosingTheMainWindowEndsWithZeroAndOddArgumentsChangeNothing)
{
    // Arguments are not read: invalid UTF-8, empty ones and option-like ones start the program as usual.
    const QStringList arguments{QString::fromLatin1("\xff\xfe"), QString(), u"--sunucu"_s, u"ç ğ ı"_s, u"--"_s};
    start(first, loginLines(), arguments);
    const auto main = waitForWindow(first, isMainWindow);
    ASSERT_TRUE(main) << first.readAllStandardError().toStdString();
    display.requestClose(main->id);
    EXPECT_EQ(exitCode(first), 0);
}

// The time it takes is a benchmark's figure (bench_startup_bench): here the start is slowed by the sanitizers.
TEST_F(HostProcessTest, SecondStartEndsWithZeroAndTheFirstRunsOn)
{
    start(first, loginLines());
    ASSERT_TRUE(waitForWindow(first, [](const QRect&) { return true; }));
    start(second, loginLines());
    // Had the first not answered, the second would run on unguarded instead of ending.
    EXPECT_EQ(exitCode(second), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(display.windowsOf(first.processId()).isEmpty());
}

// Screenshot runs and tests start their copy on a port of their own beside the copy the user runs.
TEST_F(HostProcessTest, ACopyOnItsOwnInstancePortRunsBesideTheUsersCopy)
{
    RunningCopy usersCopy;
    if (!usersCopy.listening())
        std::cerr << "another program holds the default instance port; it stands for the user's copy\n";
    start(first, loginLines());
    EXPECT_TRUE(waitForWindow(first, isMainWindow)) << "exit code " << first.exitCode();
}

TEST_F(HostProcessTest, SplashCloseAfterARefusedConnectionEndsWithOne)
{
    // Nothing listens on the port: the splash shows the failure with its buttons.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    start(second, loginLines(), {}, port);
    ASSERT_TRUE(waitForWindow(second, isSplash));
    // Shift+Tab from the window reaches its last button, "Kapat", once the failure shows it; until then the
    // keys find nothing to act on.
    spinUntil(
        [&] {
            if (const auto splash = waitForWindow(second, isSplash, 1000))
                display.focus(splash->id);
            pressKeys({u"shift+Tab"_s, u"space"_s});
            return second.state() == QProcess::NotRunning;
        },
        30000);
    EXPECT_EQ(exitCode(second), 1);
}

TEST_F(HostProcessTest, LeavingAMandatoryUpdateEndsWithZero)
{
    // This build (2.0.30.31) is below the minimum and no newer release exists: the dialog offers only "Çıkış".
    AdminConnection admin(u"Talvoro_GUI"_s);
    admin.exec(u"INSERT INTO app_releases (PLATFORM, VERSION, FILE_NAME, SIZE, SHA256, PARTS, MIN_VERSION) "
               "VALUES ('windows', '2.0.30.31', 's.exe', 0, REPEAT('0', 64), 0, '2.0.31')"_s);
    start(first, loginLines());
    ASSERT_TRUE(waitForWindow(first, isMainWindow));
    // The dialog is the smaller window over the main one.
    const auto isDialog = [](const QRect& r) {
        return !isMainWindow(r);
    };
    ASSERT_TRUE(waitForWindow(first, isDialog)) << first.readAllStandardError().toStdString();
    spinUntil(
        [&] {
            if (const auto dialog = waitForWindow(first, isDialog, 1000))
                display.focus(dialog->id);
            pressKeys({u"shift+Tab"_s, u"space"_s});
            return first.state() == QProcess::NotRunning;
        },
        30000);
    EXPECT_EQ(exitCode(first), 0);
}

TEST_F(HostProcessTest, CloseHeldByAnOpenPreviewOnlyClosesThePreviewThenEndsWithZero)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(CLOSE_HOLD_PROBE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const auto main = waitForWindow(first, [](const QRect&) { return true; });
    ASSERT_TRUE(main);
    display.requestClose(main->id);
    QByteArray out;
    ASSERT_TRUE(spinUntil([&] {
        out += first.readAllStandardOutput();
        return out.contains("preview closed");
    }));
    EXPECT_TRUE(out.startsWith("held"));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(display.windowsOf(first.processId()).isEmpty());
    display.requestClose(main->id);
    EXPECT_EQ(exitCode(first), 0);
}

// Qt drops a window manager's close request while a modal dialog blocks the window: the host hands it on instead.
TEST_F(HostProcessTest, ACloseRequestUnderAModalDialogIsHandedOn)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(CLOSE_HOLD_PROBE), {u"blocked"_s});
    ASSERT_TRUE(first.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(spinUntil([&] {
        out += first.readAllStandardOutput();
        return out.contains("dialog open");
    }));
    const auto main = waitForWindow(first, [](const QRect& r) { return r.width() >= 600; });
    ASSERT_TRUE(main);
    display.requestClose(main->id);
    ASSERT_TRUE(spinUntil([&] {
        out += first.readAllStandardOutput();
        return out.contains("close asked");
    })) << out.toStdString();
    EXPECT_EQ(exitCode(first), 0);
}

TEST_F(HostProcessTest, WithoutADisplayOneTurkishLineAndExitCodeOne)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"USERPROFILE"_s, profile.path());
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"DISPLAY"_s, u":9999"_s); // no server there
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s); // Qt ends it half way
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TALVORO_EXECUTABLE), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(err.count(u"Pencere açılamadı: "_s), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(u"Pencere açılamadı: could not connect to display"_s)) << err.toStdString();
    // A failed start, not an abort (SIGABRT, 134 in a shell).
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(QDir(profile.path()).isEmpty()); // nothing written
}
