// DB: the shell watches a real connection that the test server kills.
#include "assign_seed.h"
#include "core/clock.h"
#include "core/install_config.h"
#include "core/waiting_hours_file.h"
#include "data/parts_repository.h"
#include "data/pending_summaries.h"
#include "shell_fixture.h"
#include "test_values.h"
#include "tooltip_look.h"
#include "ui/assign/assign_dialog.h"
#include "ui/assign/part_assign_page.h"
#include "ui/maintenance/maintenance_page.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/app_menu.h"
#include "ui/shell/connection_pill.h"
#include "ui/shell/connection_watch.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/sidebar_button.h"
#include "ui/shell/top_bar.h"
#include "ui/shell/user_card.h"
#include "ui/theme.h"
#include "ui/widgets/toast.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kService = QStringLiteral("SERVIS");
const QString kPlain = QStringLiteral("ALI");

class ConnectionWatchTest : public ShellFixture {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        addLoginUser(admin, QStringLiteral("SERVIS"), QStringLiteral("YONETICI"));
        addLoginUser(admin, QStringLiteral("ALI"));
    }
    void SetUp() override
    {
        InstallConfig config;
        config.serviceUser = kService;
        InstallConfig::setCurrentForTesting(config);
        ShellFixture::SetUp();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        InstallConfig::resetCurrentForTesting();
    }
    void kill()
    {
        const QString id = run(db->query(QStringLiteral("SELECT CONNECTION_ID() AS ID")))[0].str(QStringLiteral("ID"));
        AdminConnection().exec(QStringLiteral("KILL ") + id);
        // The next statement finds the connection gone.
        EXPECT_ANY_THROW(run(db->query(QStringLiteral("SELECT 1"))));
        // The server's kill answer may fail the statement before the worker has seen the socket close; the drop
        // reaches the shell with the close.
        EXPECT_TRUE(spinUntil([&] { return !db->connected(); }));
    }
    int tagCount() { return AdminConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM tags")).toInt(); }
    QMap<QString, bool> enabledButtons(MainShell& s)
    {
        QMap<QString, bool> out;
        for (SidebarButton* b : s.sidebar()->buttons())
            out[b->item().label] = b->isEnabled();
        return out;
    }
};

} // namespace

TEST_F(ConnectionWatchTest, DropClosesDatabasePagesThenOneReconnectRegistersTagsAndChecksUpdates)
{
    struct Case {
        QString user;
        int tagsBefore; // the shell's and the part-assignment page's
        int tagsAfter;  // the shell registers its own again; the page stays open and does not
    };
    const Case cases[] = {{kService, 13, 10}, {kPlain, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        shell.reset();
        MainShell& s = start(c.user);
        s.open(AppPage::isGuncelle);
        s.open(AppPage::raporlar);
        s.open(AppPage::grafikler);
        ASSERT_TRUE(spinUntil([&] { return s.openPages().size() == 4; }));
        QSignalSpy checks(&s.updates(), &UpdateCheck::checkDone);
        QSignalSpy done(&s.connection(), &ConnectionWatch::reconnectDone);
        auto* assign = qobject_cast<PartAssignPage*>(s.pageWidget(AppPage::isGuncelle));
        ASSERT_TRUE(assign);
        ASSERT_TRUE(spinUntil([&] { return !assign->loading(); }));
        if (c.tagsBefore > 0) {
            ASSERT_TRUE(spinUntil([&] { return tagCount() == c.tagsBefore; }));
        }
        ASSERT_TRUE(spinUntil([&] { return db->pending() == 0; })) << "the start's statements have ended";
        AdminConnection().exec(QStringLiteral("DELETE FROM tags"));
        checks.clear();

        kill();
        EXPECT_EQ(s.openPages(), (QList<AppPage>{AppPage::canliIzleme, AppPage::isGuncelle}));
        EXPECT_EQ(s.currentPage(), std::nullopt);
        EXPECT_EQ(s.title(), QStringLiteral("Talvoro"));
        EXPECT_TRUE(s.connection().reconnectPending()
                    || s.connection().reconnecting()); // the first attempt may have begun on a busy machine
        EXPECT_EQ(s.topBar()->pill()->label(), QStringLiteral("Veritabanı bağlantısı yok"));
        EXPECT_EQ(s.topBar()->pill()->tooltipText().split(u'\n').first(),
                  QStringLiteral("Yeniden bağlanma dakikada bir denenir."));
        const QMap<QString, bool> enabled = enabledButtons(s);
        for (auto it = enabled.begin(); it != enabled.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(it.value(),
                      it.key() == QStringLiteral("Canlı İzleme") || it.key() == QStringLiteral("İş Güncelle"));
        }
        EXPECT_FALSE(s.sidebar()->updateButton()->isEnabled());

        ASSERT_TRUE(spinUntil([&] { return done.size() == 1; }));
        EXPECT_TRUE(done.first().at(0).toBool());
        EXPECT_TRUE(db->connected());
        EXPECT_EQ(s.connection().reconnectAttempts(), 1);
        EXPECT_FALSE(s.connection().reconnectPending());
        EXPECT_EQ(s.openPages(), (QList<AppPage>{AppPage::canliIzleme, AppPage::isGuncelle}));
        EXPECT_EQ(s.generation(), 0u);
        EXPECT_EQ(checks.size(), 1); // the silent check after the reconnection
        EXPECT_EQ(tagCount(), c.tagsAfter);
        EXPECT_TRUE(s.sidebar()->updateButton()->isEnabled());
        EXPECT_EQ(s.topBar()->pill()->label(), QStringLiteral("Veritabanı bağlı"));
    }
}

TEST_F(ConnectionWatchTest, LivePageStaysCurrentThroughADrop)
{
    MainShell& s = start(kPlain);
    QWidget* live = s.pageWidget(AppPage::canliIzleme);
    QSignalSpy done(&s.connection(), &ConnectionWatch::reconnectDone);
    kill();
    EXPECT_EQ(s.currentPage(), AppPage::canliIzleme);
    ASSERT_TRUE(spinUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(s.currentPage(), AppPage::canliIzleme);
    EXPECT_EQ(s.pageWidget(AppPage::canliIzleme), live);
}

// The shell's constructor starts its loads, and their answers may be taken within its call, before the shell shows:
// a drop they noticed then is acted on once it shows (the pages close and the reconnection starts), and a notice
// given then shows with it.
TEST_F(ConnectionWatchTest, ADropAndANoticeFromBeforeTheShellShowsAreActedOnWhenItShows)
{
    EXPECT_EQ(run(session->load(kPlain, loadUserList)), std::nullopt);
    const QString id = run(db->query(QStringLiteral("SELECT CONNECTION_ID() AS ID")))[0].str(QStringLiteral("ID"));
    AdminConnection().exec(QStringLiteral("KILL ") + id);
    shell = std::make_unique<MainShell>(db->settings(), *db, *session, aboutText, nullptr, shortTimings());
    shell->resize(1280, 800);
    // Every answer of the start comes while the shell is still hidden.
    ASSERT_TRUE(spinUntil([&] { return !db->connected() && db->pending() == 0; }));
    ASSERT_FALSE(shell->isVisible());
    shell->showMessage(QStringLiteral("Başlarken söylenen"));

    QSignalSpy done(&shell->connection(), &ConnectionWatch::reconnectDone);
    shell->show();
    auto* toast = shell->findChild<Toast*>();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), QStringLiteral("Başlarken söylenen"));
    EXPECT_TRUE(spinUntil([&] { return done.size() == 1; })) << "the reconnection starts";
    EXPECT_TRUE(db->connected());
    EXPECT_EQ(shell->topBar()->pill()->label(), QStringLiteral("Veritabanı bağlı"));
}

// The drop closes the maintenance page under its run; the shell's notice says the run failed and where it stopped.
TEST_F(ConnectionWatchTest, MaintenanceRunCutByADropIsReportedWithItsDay)
{
    MainShell& s = start(kService);
    run(db->execute(QStringLiteral("SET timestamp = UNIX_TIMESTAMP('2026-12-16 10:00:00')")));
    const QString id = run(db->query(QStringLiteral("SELECT CONNECTION_ID() AS ID")))[0].str(QStringLiteral("ID"));
    AdminConnection admin;
    admin.exec(QStringLiteral("DELETE FROM proc_stub"));
    admin.exec(QStringLiteral("DELETE FROM proc_calls"));
    admin.exec(QStringLiteral("INSERT INTO proc_stub (PROC_NAME, HOLD_LOCK) VALUES ('COMBINED_MAINTENANCE', 'm')"));
    ASSERT_EQ(admin.scalar(QStringLiteral("SELECT GET_LOCK('m#1', 5)")), QStringLiteral("1"));
    s.open(AppPage::bakim);
    auto* page = qobject_cast<MaintenancePage*>(s.pageWidget(AppPage::bakim));
    ASSERT_TRUE(page);
    page->periodButton(MaintenanceRange::yesterday)->click();
    ConfirmDialog* confirm = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (confirm = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }));
    confirm->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] {
        return admin.scalar(QStringLiteral("SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = 'COMBINED_MAINTENANCE'"))
            == QStringLiteral("1");
    }));

    admin.exec(QStringLiteral("KILL ") + id);
    ASSERT_TRUE(spinUntil([&] { return !s.openPages().contains(AppPage::bakim); }));
    admin.scalar(QStringLiteral("SELECT RELEASE_LOCK('m#1')"));
    admin.exec(QStringLiteral("DELETE FROM proc_stub"));
    EXPECT_EQ(s.lastMessage(),
              QStringLiteral("Bakım yapılamadı: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin. "
                             "Bakım 15.12.2026 gününde durdu."));
}

TEST_F(ConnectionWatchTest, ServerDownIsTriedEveryPeriodAndOnlyTheLatestAttemptActs)
{
    MainShell& s = start(kService);
    const QString realHost = db->host();
    s.open(AppPage::personel);
    QSignalSpy done(&s.connection(), &ConnectionWatch::reconnectDone);
    run(s.connection().changeServer(QStringLiteral("127.0.0.2"))); // nothing listens there
    EXPECT_EQ(s.openPages(), QList<AppPage>{AppPage::canliIzleme});
    ASSERT_TRUE(spinUntil([&] { return done.size() >= 3; }));
    for (const QList<QVariant>& args : done)
        EXPECT_FALSE(args.at(0).toBool());
    EXPECT_EQ(s.connection().reconnectAttempts(), done.size());

    // Two attempts at once: the first one's answer is stale and schedules nothing.
    ASSERT_TRUE(spinUntil([&] { return s.connection().reconnectPending(); }));
    const int before = int(done.size());
    auto first = s.connection().reconnect();
    auto second = s.connection().reconnect();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(done.size(), before + 1);

    // Back to the real server: the user is reloaded, every page starts afresh and the personnel page returns.
    QWidget* liveBefore = s.pageWidget(AppPage::canliIzleme);
    const qsizetype answered = done.size();
    run(s.connection().changeServer(realHost));
    ASSERT_TRUE(spinUntil([&] { return done.size() > answered; }));
    EXPECT_TRUE(done.last().at(0).toBool());
    EXPECT_EQ(s.currentPage(), AppPage::personel);
    EXPECT_EQ(s.generation(), 1u);
    EXPECT_NE(s.pageWidget(AppPage::canliIzleme), liveBefore);

    // The current server while connected: nothing happens.
    const int attempts = s.connection().reconnectAttempts();
    run(s.connection().changeServer(realHost));
    EXPECT_TRUE(db->connected());
    EXPECT_FALSE(s.connection().reconnectPending());
    EXPECT_EQ(s.connection().reconnectAttempts(), attempts);
}

// The user card's theme button has the one look of every icon button under the pointer, the key colour's tint, not a
// grey of its own; in a dark and a light set.
TEST_F(ConnectionWatchTest, TheThemeButtonHasTheOneLookOfIconButtons)
{
    MainShell& s = start(kPlain);
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    UserCard* card = s.sidebar()->userCard();
    auto* theme = card->findChild<QToolButton*>(u"themeButton"_s);
    ASSERT_NE(theme, nullptr);
    ASSERT_TRUE(theme->isVisible());
    for (const AppColors& set : {AppThemes::defaultSet(), AppThemes::all().at(6)}) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        QCoreApplication::processEvents();
        EXPECT_EQ(iconButtonsOffLook(card), QStringList());
    }
}

TEST_F(ConnectionWatchTest, OnlyThePrivilegedAccountsCardSwitchesUsers)
{
    MainShell& plain = start(kPlain);
    auto none = plain.sidebar()->userCard()->openUserMenu();
    EXPECT_EQ(AppMenuPopup::current(), nullptr);
    run(std::move(none));

    shell.reset();
    newSession(); // the run's first user counts
    AdminConnection().exec(QStringLiteral("DELETE FROM tags"));
    MainShell& s = start(kService);
    ASSERT_TRUE(spinUntil([&] { return tagCount() == 10; })); // the start's registration is through
    auto menu = s.sidebar()->userCard()->openUserMenu();
    AppMenuPopup* popup = AppMenuPopup::current();
    ASSERT_NE(popup, nullptr);
    QStringList labels;
    QList<bool> checked;
    for (const AppMenuEntryView& e : popup->entries()) {
        labels << e.label;
        checked << e.options.checked;
        EXPECT_EQ(e.options.icon, QStringLiteral("person_outline"));
    }
    EXPECT_EQ(labels, session->allUserNames());
    EXPECT_EQ(checked.at(labels.indexOf(kService)), true);
    EXPECT_EQ(checked.count(true), 1);
    popup->activate(int(labels.indexOf(kPlain)));
    run(std::move(menu));
    ASSERT_TRUE(spinUntil([&] { return session->userName() == kPlain; }));
    EXPECT_TRUE(s.lastMessage().isEmpty());
}

// Hours whose summaries wait are recomputed on their own and the shell tells it, whether an earlier run of the
// program left them in the settings file or they waited in this run when the connection dropped and came back.
TEST_F(ConnectionWatchTest, HoursThatWaitAreRecomputedAndToldByTheShell)
{
    struct Case {
        const char* name;
        bool leftByAnEarlierRun;
        QList<QDateTime> hours;
    };
    const QDateTime eight(QDate(2026, 3, 10), QTime(8, 0));
    // Hours kept in the program's file are read back only up to a day after the program's clock.
    const auto unfreeze = qScopeGuard([] { Clock::resetForTesting(); });
    Clock::setForTesting([eight] { return eight.addSecs(4 * 3600); });
    // The earlier run first: this connection has read no list of its own yet.
    const Case cases[] = {
        {"left by an earlier run of the program", true, {eight, eight.addSecs(3600)}},
        {"waiting when the connection drops", false, {eight}},
    };
    AdminConnection admin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.reset();
        newSession();
        admin.exec(QStringLiteral("DELETE FROM proc_calls"));
        if (c.leftByAnEarlierRun) {
            AppDatabase earlier(db->settings()); // the same settings file and server
            PendingSummaries::of(earlier).add(c.hours);
        }
        MainShell& s = start(kPlain);
        if (!c.leftByAnEarlierRun) {
            ASSERT_TRUE(spinUntil([&] { return db->pending() == 0; }));
            PendingSummaries::of(*db).add(c.hours);
            kill();
        }
        const QString told = QString::number(c.hours.size());
        ASSERT_TRUE(spinUntil([&] {
            return s.lastMessage() == QStringLiteral("Bekleyen %1 saatlik özet yeniden hesaplandı.").arg(told);
        }));
        EXPECT_EQ(combinedHours(admin).size(), c.hours.size());
        EXPECT_TRUE(PendingSummaries::of(*db).isEmpty());
    }
}

// Hours an earlier run left are recomputed in the background while another recompute holds one's lock: the pages
// read meanwhile, nothing of it counts as a change under way, nothing is told until the hour went through.
TEST_F(ConnectionWatchTest, AHeldHourWaitsApartFromThePages)
{
    // Hours kept in the file are read back only up to a day after the program's clock.
    const auto unfreeze = qScopeGuard([] { Clock::resetForTesting(); });
    Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    AdminConnection admin;
    admin.exec(u"DELETE FROM proc_calls"_s);
    {
        AppDatabase earlier(db->settings());
        PendingSummaries::of(earlier).add({QDateTime(QDate(2026, 3, 10), QTime(8, 0))});
    }
    ASSERT_TRUE(holdHourLock(admin, u"2026-03-10"_s, 8));
    auto release = qScopeGuard([&admin] { releaseHourLock(admin, u"2026-03-10"_s, 8); });
    MainShell& s = start(kPlain);
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));
    s.open(AppPage::isGuncelle);
    auto* assign = qobject_cast<PartAssignPage*>(s.pageWidget(AppPage::isGuncelle));
    ASSERT_TRUE(assign);
    ASSERT_TRUE(spinUntil([&] { return !assign->loading() && db->pending() == 0; })) << "it reads meanwhile";
    EXPECT_EQ(db->pendingWrites(), 0);
    EXPECT_TRUE(PendingSummaries::of(*db).backgroundRunning());
    EXPECT_EQ(sessionsWaitingForALock(admin), 1);
    EXPECT_TRUE(s.lastMessage().isEmpty());

    releaseHourLock(admin, u"2026-03-10"_s, 8);
    release.dismiss();
    ASSERT_TRUE(spinUntil([&] { return s.lastMessage() == u"Bekleyen 1 saatlik özet yeniden hesaplandı."_s; }));
    EXPECT_TRUE(PendingSummaries::of(*db).isEmpty());
}

// Hours a change left waiting are recomputed while the dialog that said so is still open: the shell's notice is shown
// once, where the user sees it, clear of the dialog's buttons: at the foot of the window where the dialog leaves it
// free, else above the dialog, else at the top of the dialog. The dialog's line says then that they were recomputed.
TEST_F(ConnectionWatchTest, HoursRecomputedWhileTheirDialogIsOpenAreToldOnceClearOfItsButtons)
{
    enum class Where { foot, aboveTheDialog, onTheDialog };
    struct Case {
        const char* name;
        int windowHeight;
        bool dialogAtTheFoot; // moved down to the window's lower edge
        Where where;
    };
    const Case cases[] = {
        {"the foot free", 1040, false, Where::foot},
        {"the dialog over the foot", 1040, true, Where::aboveTheDialog},
        {"a dialog as high as the window", 800, false, Where::onTheDialog},
    };
    const QDateTime now = at(u"2026-03-10 12:30:00"_s);
    AdminConnection admin;
    const auto cleanUp = qScopeGuard([&admin] {
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
        Clock::resetForTesting();
    });
    Clock::setForTesting([now] { return now; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.reset();
        admin.exec(u"DELETE FROM proc_calls"_s);
        admin.exec(u"DELETE FROM mylog WHERE MACHINEID = 'M1'"_s);
        seedOneRunOfA(admin);
        admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
                   "'COMBINEDLOG' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
        MainShell& s = start(kPlain);
        s.resize(1280, c.windowHeight);
        run(db->execute(u"SET timestamp = UNIX_TIMESTAMP('2026-03-10 12:30:00')"_s));
        PendingSummaries::of(*db).setRetryDelay(1h);

        ActiveFlag active(true);
        const QList<Part> parts = run(PartsRepository(*db).all());
        QCoro::Task<std::optional<QDateTime>> task = showAssignDialog(
            &s, s.pageContext(&active), {{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}}, parts, true, std::nullopt);
        AssignDialog* d = nullptr;
        ASSERT_TRUE(waitFor([&] { return (d = s.findChild<AssignDialog*>()) && d->initialized() && d->isVisible(); }));
        d->selectPart(u"C"_s);
        ASSERT_TRUE(waitFor([d] { return d->runButton()->isEnabled(); }));
        d->alsoActiveBox()->setChecked(false);
        d->runButton()->click();
        ASSERT_TRUE(waitFor([d] { return !d->busy() && !d->errorText().isEmpty(); }));
        EXPECT_TRUE(d->errorText().startsWith(u"Atama kaydedildi ama 1 saatlik özet yeniden hesaplanamadı"_s))
            << d->errorText().toStdString();
        EXPECT_EQ(s.dialogOnTop(), d);
        if (c.dialogAtTheFoot)
            d->move(d->x(), s.mapToGlobal(QPoint(0, s.height())).y() - d->frameGeometry().height());

        admin.exec(u"DROP TRIGGER test_fail_hour"_s);
        PendingSummaries::of(*db).setRetryDelay(0ms); // the retry comes while the dialog is still open
        const QString told = u"Bekleyen 1 saatlik özet yeniden hesaplandı."_s;
        ASSERT_TRUE(waitFor([&] { return s.lastMessage() == told; }));
        EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 9"_s});

        QList<Toast*> shown;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* toast = qobject_cast<Toast*>(w); toast && toast->isVisible())
                shown << toast;
        }
        ASSERT_EQ(shown.size(), 1) << "told once";
        Toast* notice = shown.first();
        EXPECT_EQ(notice->text(), told);
        EXPECT_EQ(notice->window() == d, c.where == Where::onTheDialog);
        const QRect noticeRect(notice->mapToGlobal(QPoint()), notice->size());
        EXPECT_TRUE(notice->window()->frameGeometry().contains(noticeRect)) << "within its window";
        for (const QPushButton* b : {d->cancelButton(), d->runButton()})
            EXPECT_FALSE(noticeRect.intersects(QRect(b->mapToGlobal(QPoint()), b->size()))) << "clear of the buttons";
        if (c.where != Where::onTheDialog) {
            EXPECT_FALSE(noticeRect.intersects(d->frameGeometry())) << "not under the dialog";
            EXPECT_EQ(noticeRect.bottom() < d->frameGeometry().top(), c.where == Where::aboveTheDialog);
        }
        const QString done = u"Atama kaydedildi; yeniden hesaplanamayan saatlik özetler de sonradan hesaplandı."_s;
        EXPECT_TRUE(waitFor([d, &done] { return d->errorText() == done; }))
            << "the dialog's line brought up to date: " << d->errorText().toStdString();
        EXPECT_TRUE(d->isVisible());

        d->cancelButton()->click();
        EXPECT_EQ(run(std::move(task)), std::nullopt);
    }
}

// A damaged file of waiting hours, met as the program starts, is set aside: the shell says where it lies, in a
// message that stays until the user closes it.
TEST_F(ConnectionWatchTest, ADamagedFileOfWaitingHoursIsToldByTheShell)
{
    const QDir folder = QFileInfo(WaitingHoursFile::defaultPath()).absoluteDir();
    ASSERT_TRUE(folder.mkpath(u"."_s));
    QFile damaged(folder.filePath(u"bekleyen_ozetler.json"_s));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    ASSERT_EQ(damaged.write("{\"servers\": "), 12);
    damaged.close();
    start(kPlain);
    ConfirmDialog* note = nullptr;
    ASSERT_TRUE(waitFor([&] { return (note = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }));
    const QStringList aside = folder.entryList({u"bekleyen_ozetler.bozuk-*.json"_s});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(note->textLabel()->text(), setAsideNotice(folder.filePath(aside.first())));
    EXPECT_EQ(note->confirmButton()->text(), u"Tamam"_s);
    EXPECT_FALSE(note->cancelButton()->isVisible());

    QPointer<ConfirmDialog> open = note;
    note->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return open.isNull() || !open->isVisible(); }));
}
