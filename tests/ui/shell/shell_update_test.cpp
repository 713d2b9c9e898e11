// DB: the shell's update check reads releases from the test server.
#include "data/update_repository.h"
#include "shell_fixture.h"
#include "ui/shell/connection_watch.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/sidebar_button.h"
#include "ui/shell/talvoro_app.h"
#include "ui/shell/update_dialog.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

using namespace talvoro;
using namespace talvoro::test;

namespace {

// The dialog's stand-in: records what it was opened with and stays open until the gate opens.
class Gate : public QObject {
    Q_OBJECT
public:
    bool closed = false;
Q_SIGNALS:
    void opened();
};

struct Opened {
    bool mandatory;
    std::optional<QString> version;
};
QList<Opened> g_opened;
Gate* g_gate = nullptr;

QCoro::Task<void> fakeDialog(QWidget*, QString, bool mandatory, std::optional<AppRelease> release, UpdateRepository&)
{
    g_opened.append(Opened{mandatory, release ? std::optional<QString>(release->version) : std::nullopt});
    if (g_gate && g_gate->closed)
        co_await qCoro(g_gate, &Gate::opened);
}

class ShellUpdateTest : public ShellFixture {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        addLoginUser(admin, QStringLiteral("ALI"));
    }
    ShellUpdateTest()
    {
        appVersion = QStringLiteral("2.0.30.31");
        aboutText = QStringLiteral("TALVORO");
        loadUserList = false;
        launcher = &fakeDialog;
    }
    void SetUp() override
    {
        AdminConnection admin(QStringLiteral("Talvoro_GUI"));
        admin.exec(QStringLiteral("DELETE FROM app_release_chunks"));
        admin.exec(QStringLiteral("DELETE FROM app_releases"));
        ShellFixture::SetUp();
        start(QStringLiteral("ALI"), timings);
        g_opened.clear();
        g_gate = nullptr;
    }
    ShellTimings timings = shortTimings();
    void publish(const char* version, std::optional<QString> minimum)
    {
        UpdateRepository repo(*db);
        run(repo.publish(QString::fromUtf8(version), QStringLiteral("s.exe"), QByteArray(100, 'a'), std::nullopt,
                         std::move(minimum)));
    }
};

// The program's window with the shell it takes in once connected, and the real dialog.
class StartUpdateTest : public ShellUpdateTest {
protected:
    void SetUp() override
    {
        AdminConnection admin(QStringLiteral("Talvoro_GUI"));
        admin.exec(QStringLiteral("DELETE FROM app_release_chunks"));
        admin.exec(QStringLiteral("DELETE FROM app_releases"));
        ShellFixture::SetUp();
    }
};

// The first visible update dialog under the widget.
UpdateDialog* shownUpdateDialog(QWidget* under)
{
    for (UpdateDialog* d : under->findChildren<UpdateDialog*>())
        if (d->isVisible())
            return d;
    return nullptr;
}

} // namespace

TEST_F(ShellUpdateTest, DialogOpensForMandatoryOrOfferedNewerOtherwiseTheButtonSaysCurrent)
{
    struct Case {
        const char* name;
        const char* latest;
        std::optional<QString> minimum;
        bool silent, offer;
        bool opens, mandatory;
        std::optional<QString> release;
        std::optional<QString> info;
    };
    const QString current = QStringLiteral("Güncel sürümü kullanıyorsunuz.");
    const Case cases[] = {
        {"same, button", "2.0.30.31", std::nullopt, false, true, false, false, std::nullopt, current},
        {"same, hourly", "2.0.30.31", std::nullopt, true, false, false, false, std::nullopt, std::nullopt},
        {"newer, button", "2.0.31", std::nullopt, false, true, true, false, QStringLiteral("2.0.31"), std::nullopt},
        {"newer, hourly", "2.0.31", std::nullopt, true, false, false, false, std::nullopt, std::nullopt},
        {"mandatory, hourly", "2.0.31", QStringLiteral("2.0.31"), true, false, true, true, QStringLiteral("2.0.31"),
         std::nullopt},
        {"mandatory without release", "2.0.30.31", QStringLiteral("2.0.31"), true, false, true, true, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(spinUntil([&] { return !shell->updates().info().has_value(); })); // the previous case's text
        publish(c.latest, c.minimum);
        g_opened.clear();
        run(shell->updates().check(c.silent, c.offer));
        ASSERT_EQ(g_opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(g_opened.first().mandatory, c.mandatory);
            EXPECT_EQ(g_opened.first().version, c.release);
        }
        EXPECT_EQ(shell->updates().info(), c.info);
        EXPECT_FALSE(shell->updates().busy());
    }
    // The info text goes by itself.
    ASSERT_TRUE(spinUntil([&] { return !shell->updates().info().has_value(); }));
    EXPECT_TRUE(spinUntil([&] { return !shell->sidebar()->updateInfo()->isVisible(); })); // after its fade
}

// The answer stays long enough to be looked at.
class UpdateInfoLookTest : public ShellUpdateTest {
protected:
    UpdateInfoLookTest() { timings.updateInfoMs = 600000; }
};

TEST_F(UpdateInfoLookTest, TheAnswerStandsBesideItsIconCentredInTheBox)
{
    publish("2.0.30.31", std::nullopt);
    run(shell->updates().check(false, true));
    UpdateInfoBox* info = shell->sidebar()->updateInfo();
    ASSERT_TRUE(spinUntil([&] { return info->isVisible() && info->height() == info->heightForWidth(info->width()); }));
    EXPECT_EQ(info->lines().join(u' '), QStringLiteral("Güncel sürümü kullanıyorsunuz.")); // whole, two lines at most
    EXPECT_LE(info->lines().size(), 2);
    // The icon is drawn in the key colour, the text in the sidebar's text colour: the icon's middle is the box's,
    // and no text runs under it.
    const QImage shot = info->grab().toImage();
    const AppColors c = AppColors::of(info);
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    QRect icon;
    int textLeft = shot.width();
    // Inside the box's rounded frame only; what lies around it is not drawn by the box.
    for (int y = 4; y < shot.height() - 4; ++y) {
        for (int x = 4; x < shot.width() - 4; ++x) {
            const QColor px = shot.pixelColor(x, y);
            if (px.alpha() < 255)
                continue;
            if (near(px, c.primary))
                icon |= QRect(x, y, 1, 1);
            else if (near(px, c.sidebarText))
                textLeft = std::min(textLeft, x);
        }
    }
    ASSERT_TRUE(icon.isValid());
    EXPECT_LE(std::abs(icon.center().y() - shot.height() / 2), 2) << icon.top() << ".." << icon.bottom();
    EXPECT_GT(textLeft, icon.right());
}

TEST_F(ShellUpdateTest, OverlappingChecksOpenOneDialog)
{
    publish("2.0.31", QStringLiteral("2.0.31"));
    Gate gate;
    gate.closed = true;
    g_gate = &gate;
    auto first = shell->updates().check(true, false);
    auto second = shell->updates().check(false, true);
    ASSERT_TRUE(spinUntil([&] { return shell->updates().busy(); }));
    // The second check's answers arrive while the dialog is open: it ends without a dialog of its own.
    ASSERT_TRUE(spinUntil([&] { return second.isReady(); }));
    EXPECT_EQ(g_opened.size(), 1);
    auto third = shell->updates().check(false, true); // busy: nothing at all
    EXPECT_EQ(shell->updates().info(), std::nullopt);
    gate.closed = false;
    Q_EMIT gate.opened();
    run(std::move(first));
    run(std::move(second));
    run(std::move(third));
    EXPECT_EQ(g_opened.size(), 1);
    EXPECT_FALSE(shell->updates().busy());
}

TEST_F(ShellUpdateTest, DisconnectedCheckShowsNothingAndTheButtonIsDisabled)
{
    publish("2.0.31", std::nullopt);
    QSignalSpy reconnected(&shell->connection(), &ConnectionWatch::reconnectDone);
    run(db->close());
    run(shell->updates().check(false, true));
    EXPECT_TRUE(g_opened.isEmpty());
    EXPECT_EQ(shell->updates().info(), std::nullopt);
    EXPECT_FALSE(shell->sidebar()->updateButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !reconnected.isEmpty(); })); // the shell reconnects by itself
    EXPECT_TRUE(db->connected());
}

TEST_F(ShellUpdateTest, RealDialogClosedWithLaterLetsTheNextCheckOpenItAgain)
{
    publish("2.0.31", std::nullopt);
    shell->updates().setDialogLauncher(&showUpdateDialog); // the real dialog, not the stand-in
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QSignalSpy checked(&shell->updates(), &UpdateCheck::checkDone);
        auto check = shell->updates().check(false, true);
        QPointer<UpdateDialog> d;
        ASSERT_TRUE(spinUntil([&] {
            for (UpdateDialog* c : shell->findChildren<UpdateDialog*>())
                if (c->isVisible())
                    d = c;
            return !d.isNull();
        }));
        EXPECT_TRUE(shell->updates().busy());
        d->laterButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !checked.isEmpty(); }, 5000)) << "the check never learnt the dialog closed";
        EXPECT_FALSE(shell->updates().busy());
        run(std::move(check));
    }
    EXPECT_TRUE(spinUntil([&] { return shell->findChildren<UpdateDialog*>().isEmpty(); }));
}

// The window takes in the shell once connected, and the start's check runs from the event loop. Its answers may be
// in before anything else of the loop runs (each can come within its call), before the shell would be shown from
// there: a mandatory update still opens its dialog, the only way on being "Çıkış".
TEST_F(StartUpdateTest, AMandatoryUpdateAnsweredBeforeAnythingElseOfTheLoopOpensItsDialog)
{
    publish("2.0.31", QStringLiteral("2.0.31"));
    ASSERT_EQ(run(session->load(QStringLiteral("ALI"), loadUserList)), std::nullopt);
    AppDatabase* database = db.get();
    auto root = std::make_unique<TalvoroApp>();
    root->resize(1280, 800);
    root->show();
    root->onReady(database->settings(), std::move(db), std::move(session));
    ASSERT_NE(root->shell(), nullptr);

    // The check starts, then only the database's answers are handed over, until none is out.
    QCoreApplication::sendPostedEvents(&root->shell()->updates(), QEvent::MetaCall);
    QElapsedTimer waited;
    waited.start();
    while (database->pending() > 0 && waited.elapsed() < 20000)
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    EXPECT_EQ(database->pending(), 0);

    QPointer<UpdateDialog> dialog;
    EXPECT_TRUE(spinUntil([&] { return (dialog = shownUpdateDialog(root->shell())) != nullptr; }, 5000));
    if (dialog) {
        EXPECT_EQ(dialog->laterButton()->text(), QStringLiteral("Çıkış"));
        EXPECT_TRUE(root->shell()->updates().busy());
    }
    // The dialog goes with the window; the check waiting on it ends.
    root.reset();
    EXPECT_TRUE(spinUntil([&] { return dialog.isNull(); }));
    QCoreApplication::processEvents();
}

#include "shell_update_test.moc"
