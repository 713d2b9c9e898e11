// The Qt window control, the icon and the entry helpers of the host, in this process (offscreen). The suite runs
// under several scale factors (QT_SCALE_FACTOR) and once on two screens of different pixel ratios.
#include "core/startup_values.h"
#include "host_entry.h"
#include "qt_platform.h"
#include "ui/platform.h"
#include "ui/shell/talvoro_app.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

double scaleFactor()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

// The Qt services for the length of a test; the fakes the other suites use come back afterwards.
class QtServices : public ::testing::Test {
protected:
    void SetUp() override { Platform::install(host::qtPlatformServices()); }
    void TearDown() override { Platform::install({}); }
};

// What the window shows on screen, in device pixels.
QSize devicePixels(QWidget& window)
{
    return window.grab().size();
}

} // namespace

TEST_F(QtServices, FirstTitleAndGeometryBeforeTheApplicationActsInLogicalPixels)
{
    QWidget window;
    window.setWindowTitle(u"Talvoro"_s);
    Platform::window().attach(&window);
    EXPECT_EQ(window.windowTitle(), u"talvoro"_s);
    EXPECT_EQ(window.pos(), QPoint(10, 10));
    EXPECT_EQ(window.size(), QSize(1280, 720));
    window.show();
    ASSERT_TRUE(window.windowHandle());
    // Qt turns the logical size into device pixels: 1600 x 900 at 1.25, 1920 x 1080 at 1.5.
    if (QGuiApplication::screens().size() == 1) {
        EXPECT_DOUBLE_EQ(window.devicePixelRatio(), scaleFactor());
    }
    const double ratio = window.devicePixelRatio();
    EXPECT_EQ(devicePixels(window), QSize(qRound(1280 * ratio), qRound(720 * ratio)));
}

// The choice among several displays is decided with fake services (startup tests); here the Qt services read the
// real screen and cursor (the offscreen cursor moves on the primary screen only).
TEST_F(QtServices, SplashWindowIsCentredOnTheScreenUnderTheCursor)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    for (const QPoint cursor : {available.center(), available.topLeft() + QPoint(5, 5)}) {
        QCursor::setPos(screen, cursor);
        ASSERT_EQ(QCursor::pos(), cursor);
        TalvoroApp window;
        Platform::window().attach(&window);
        setUpSplashWindow();
        window.show();
        const QPointF expected(available.x() + available.width() / 2.0 - 563 / 2.0,
                               available.y() + available.height() / 2.0 - 307 / 2.0);
        EXPECT_EQ(window.size(), QSize(563, 307));
        // Qt places windows on whole logical pixels.
        EXPECT_LE(std::abs(window.pos().x() - expected.x()), 1.0);
        EXPECT_LE(std::abs(window.pos().y() - expected.y()), 1.0);
        EXPECT_EQ(window.screen(), screen);
        EXPECT_EQ(window.windowTitle(), u"Talvoro"_s);
    }
}

TEST_F(QtServices, WindowMovedToAScreenOfAnotherScaleKeepsItsLogicalSize)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "runs on the two-screen configuration";
    ASSERT_NE(screens.at(0)->devicePixelRatio(), screens.at(1)->devicePixelRatio());
    QWidget window;
    Platform::window().attach(&window);
    window.show();
    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        window.move(screen->geometry().topLeft() + QPoint(10, 10));
        ASSERT_EQ(window.screen(), screen);
        EXPECT_EQ(window.size(), QSize(1280, 720));
        EXPECT_DOUBLE_EQ(window.devicePixelRatio(), screen->devicePixelRatio());
        EXPECT_EQ(devicePixels(window),
                  QSize(qRound(1280 * screen->devicePixelRatio()), qRound(720 * screen->devicePixelRatio())));
    }
}

// A report preview holds the close back while it is open: the close request only closes the preview. A plain
// widget stands in for it.
TEST_F(QtServices, CloseRequestWhileAHoldStandsRunsTheHoldInstead)
{
    struct Case {
        const char* name;
        int holds;          // stand-ins that hold the close, newest last
        bool releaseNewest; // the newest ends its hold before the close
        bool destroyNewest; // the newest is destroyed before the close
        bool windowCloses;
        int closedStandIn; // index of the stand-in whose callback ran, -1 none
    };
    const Case cases[] = {
        {"no hold: the window closes", 0, false, false, true, -1},
        {"one hold: refused, the stand-in closes", 1, false, false, false, 0},
        {"hold released: the window closes", 1, true, false, true, -1},
        {"holder destroyed: the window closes", 1, false, true, true, -1},
        {"two holds: the newest closes", 2, false, false, false, 1},
        {"newest released: the older one closes", 2, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::install(host::qtPlatformServices());
        QWidget window;
        Platform::window().attach(&window);
        window.show();
        std::vector<std::unique_ptr<QWidget>> standIns;
        for (int i = 0; i < c.holds; ++i) {
            standIns.push_back(std::make_unique<QWidget>());
            QWidget* standIn = standIns.back().get();
            standIn->show();
            Platform::window().holdClose(standIn, [standIn] { standIn->close(); });
        }
        if (c.releaseNewest)
            Platform::window().releaseClose(standIns.back().get());
        if (c.destroyNewest)
            standIns.pop_back();

        EXPECT_EQ(window.close(), c.windowCloses);
        EXPECT_EQ(window.isVisible(), !c.windowCloses);
        QCoreApplication::processEvents(); // the hold's callback is queued
        for (int i = 0; i < int(standIns.size()); ++i)
            EXPECT_EQ(standIns[i]->isVisible(), i != c.closedStandIn) << "stand-in " << i;
        EXPECT_EQ(Platform::window().closeHeld(), !c.windowCloses);
    }
}

TEST_F(QtServices, HeldCloseKeepsTheEventLoopRunningAndTheNextCloseEndsItWithZero)
{
    QWidget window;
    Platform::window().attach(&window);
    window.show();
    auto standIn = std::make_unique<QWidget>();
    standIn->show();
    QWidget* preview = standIn.get();
    Platform::window().holdClose(preview, [preview] {
        preview->close();
        Platform::window().releaseClose(preview);
    });
    QStringList steps;
    // First close: held, the stand-in closes and ends its hold; the second close ends the loop.
    QTimer::singleShot(0, &window, [&] {
        steps << (window.close() ? u"closed"_s : u"held"_s);
        QTimer::singleShot(0, &window, [&] {
            steps << (preview->isVisible() ? u"preview open"_s : u"preview closed"_s);
            steps << (window.close() ? u"closed"_s : u"held"_s);
        });
    });
    const bool quitWas = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(20000, &window, [] { QCoreApplication::exit(99); }); // only if the close never ends it
    const int code = QApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitWas);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(steps, (QStringList{u"held"_s, u"preview closed"_s, u"closed"_s}));
}

TEST_F(QtServices, SaveDialogAddsTheSuffixBeforeItAsks)
{
    QTemporaryDir dir;
    QString suffix;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                suffix = dialog->defaultSuffix();
                dialog->setDirectory(dir.path());
                dialog->selectFile(u"rapor"_s);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the Save button
            }
        }
    });
    const std::optional<QString> path = Platform::files().saveFile(nullptr, u"Excel kaydet"_s, u"Fire_2026.xlsx"_s,
                                                                   {{u"Excel dosyaları"_s, {u"xlsx"_s}}});
    EXPECT_EQ(suffix, u"xlsx"_s);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir.filePath(u"rapor.xlsx"_s)); // the name the overwrite question was asked for
}

// xdg-open starts also where no desktop program takes a file's type, and then shows nothing: the launcher asks
// xdg-mime first and answers false for such a file, so the program says where the file went.
TEST(HostValues, AFileNoDesktopProgramTakesIsNotLaunched)
{
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    QFile query(tools.filePath(u"xdg-mime"_s));
    ASSERT_TRUE(query.open(QIODevice::WriteOnly));
    query.write("#!/bin/sh\n[ \"$1 $2 $3\" = 'query default "
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' ] || exit 2\n"
                "cat '"
                + tools.filePath(u"answer"_s).toUtf8() + "'\nexit $(cat '" + tools.filePath(u"code"_s).toUtf8()
                + "')\n");
    query.close();
    query.setPermissions(query.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray*)> restore(
        &path, [](const QByteArray* old) { qputenv("PATH", *old); });
    struct Case {
        const char* what;
        QByteArray answer;
        QByteArray code;
        bool withTool;
        bool opens;
    };
    const Case cases[] = {
        {"no program for the type", "", "0", true, false},
        {"a program for the type", "libreoffice-calc.desktop\n", "0", true, true},
        {"the query fails", "", "4", true, true},
        {"no xdg-mime to ask", "", "0", false, true},
    };
    const QString file = tools.filePath(u"rapor.xlsx"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, text] : {std::pair{u"answer"_s, c.answer}, std::pair{u"code"_s, c.code}}) {
            QFile f(tools.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        qputenv("PATH", c.withTool ? tools.path().toUtf8() + ':' + path : QByteArray("/nonexistent"));
        EXPECT_EQ(host::desktopOpensFile(file), c.opens);
        if (!c.opens) {
            Platform::install(host::qtPlatformServices());
            EXPECT_FALSE(Platform::urls().openUrl(QUrl::fromLocalFile(file)));
            Platform::install({});
        }
    }
}

TEST(HostValues, IconVersionAndArguments)
{
    // The icon: one image of each size, each drawn at that size.
    const QIcon icon = host::applicationIcon();
    QList<QSize> expectedSizes;
    for (int size : {256, 128, 64, 48, 32, 16})
        expectedSizes << QSize(size, size);
    EXPECT_EQ(icon.availableSizes(), expectedSizes);
    for (const QSize& size : expectedSizes) {
        const QPixmap pixmap = icon.pixmap(size, 1.0);
        EXPECT_EQ(pixmap.size(), size);
        EXPECT_TRUE(pixmap.hasAlphaChannel());
    }

    // The version of this build, from the one CMake value.
    EXPECT_EQ(QStringLiteral(TALVORO_PRODUCT_VERSION), u"2.0.30+31"_s);
    EXPECT_EQ(versionText(QStringLiteral(TALVORO_PRODUCT_VERSION)), u"2.0.30.31"_s);
    EXPECT_EQ(mainWindowTitle(versionText(QStringLiteral(TALVORO_PRODUCT_VERSION))), u"TALVORO 2.0, 2026 (2.0.30)"_s);
    EXPECT_EQ(versionText(u"2.0.30"_s), u"2.0.30.0"_s);

    // The arguments reach the application byte for byte and in order.
    const char* given[] = {"/opt/talvoro", "--", "", "\xff\xfe not UTF-8 \xc3", "-platform", "ç ğ ı", "x\x01y"};
    host::ArgumentCopy copy(int(std::size(given)), given);
    ASSERT_EQ(copy.argc(), int(std::size(given)));
    for (int i = 0; i < copy.argc(); ++i)
        EXPECT_STREQ(copy.argv()[i], given[i]) << "argument " << i;
    EXPECT_EQ(copy.argv()[copy.argc()], nullptr);
}

TEST(HostValues, FailedWindowStartLine)
{
    struct Case {
        const char* qt;
        const char* line;
    };
    const Case cases[] = {
        {"could not connect to display ", "Pencere açılamadı: could not connect to display\n"},
        {"This application failed to start.\n\nAvailable platform plugins are: xcb.",
         "Pencere açılamadı: This application failed to start.\n"},
        {"", "Pencere açılamadı: \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::failedWindowStartLine(c.qt), c.line);
}
