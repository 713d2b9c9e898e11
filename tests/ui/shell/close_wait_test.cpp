// DB: closing the window while a change the user asked for is still under way.
#include "assign_seed.h"
#include "core/clock.h"
#include "core/install_config.h"
#include "core/hour_list.h"
#include "core/waiting_hours_file.h"
#include "data/database.h"
#include "data/pending_summaries.h"
#include "data/session.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "run_task.h"
#include "shown_dialog.h"
#include "slow_server.h"
#include "data/parts_repository.h"
#include "ui/assign/assign_dialog.h"
#include "ui/personel/personel_list_tab.h"
#include "ui/personel/personel_page.h"
#include "ui/settings/display_settings.h"
#include "ui/settings/publish_tab.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/tv_screens_tab.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/talvoro_app.h"
#include "ui/widgets/confirm_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class CloseWaitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        addLoginUser(admin, u"ALI"_s);
    }
    void SetUp() override
    {
        platform = installFakePlatform();
        admin.exec(u"DELETE FROM tvscreen"_s);
        admin.exec(u"INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENREFRESHRATE) VALUES (3, 'Hol', 30000)"_s);
        root = std::make_unique<TalvoroApp>();
        auto db = openTestDatabase(folder);
        database = db.get();
        auto session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        ASSERT_EQ(run(session->load(user)), std::nullopt);
        AppSettings settings = db->settings();
        root->onReady(std::move(settings), std::move(db), std::move(session));
        root->resize(1400, 850);
        root->show();
    }
    void TearDown() override
    {
        holder.exec(u"ROLLBACK"_s);
        if (database)
            settle(*database);
        root.reset();
    }

    // The TV screen form of the settings page, loaded, with a new refresh time typed in.
    TvScreenSettings* editedTvForm()
    {
        MainShell* shell = root->shell();
        shell->open(AppPage::ayarlar);
        auto* page = qobject_cast<SettingsPage*>(shell->pageWidget(AppPage::ayarlar));
        TvScreensTab* tab = page ? qobject_cast<TvScreensTab*>(page->currentTab()) : nullptr;
        if (!tab)
            return nullptr;
        const auto loaded = [&] {
            return tab->form() && tab->form()->screenId() == u"3"_s && !tab->form()->state().reading();
        };
        if (!spinUntil(loaded))
            return nullptr;
        QLineEdit* field = tab->form()->field(u"REFRESH"_s);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, u"45"_s);
        return tab->form();
    }
    // Another client holds the screen's row: the save waits on the server.
    void holdTheRow()
    {
        holder.exec(u"START TRANSACTION"_s);
        holder.rows(u"SELECT * FROM tvscreen WHERE TVSCREENID = 3 FOR UPDATE"_s);
    }
    // The edited form saved while another client holds its row: the write is under way and cannot end.
    bool saveWaitingOnTheServer()
    {
        TvScreenSettings* form = editedTvForm();
        if (!form)
            return false;
        const QString connection = run(database->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
        holdTheRow();
        form->saveButton()->click();
        // Waiting on the row, not still on its way: the statements before the one that waits have ended.
        return spinUntil([&] { return database->pendingWrites() > 0 && waitsForRowLock(admin, connection); });
    }
    QString refresh() { return admin.scalar(u"SELECT TVSCREENREFRESHRATE FROM tvscreen WHERE TVSCREENID = 3"_s); }
    // The close's question as the user reads it, answered "Bekle": true once it is gone and the window stays.
    bool waitAfter(ConfirmDialog* dialog, const QString& title, const QString& text)
    {
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->textLabel()->text(), text);
        EXPECT_EQ(dialog->cancelButton()->text(), u"Bekle"_s);
        EXPECT_EQ(dialog->confirmButton()->text(), u"Kaydetmeden kapat"_s);
        QPointer<ConfirmDialog> asked = dialog;
        dialog->cancelButton()->click();
        return spinUntil([&] { return asked.isNull(); }) && root->isVisible();
    }
    static ConfirmDialog* question()
    {
        ConfirmDialog* dialog = nullptr;
        spinUntil([&] { return (dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); });
        return dialog;
    }

    QString user = u"ALI"_s;
    FakePlatform platform{};
    TempFolder folder;
    AdminConnection admin;
    AdminConnection holder;
    AppDatabase* database = nullptr;
    std::unique_ptr<TalvoroApp> root;
};

} // namespace

TEST_F(CloseWaitTest, CloseWaitsForASaveUnderWayThenEnds)
{
    ASSERT_TRUE(saveWaitingOnTheServer());

    root->close();
    EXPECT_TRUE(root->isVisible()) << "the save is still under way";
    EXPECT_TRUE(root->closeWaiting());
    EXPECT_EQ(root->shell()->lastMessage(), u"Kayıt tamamlanıyor; ardından program kapanacak."_s);
    root->close(); // a second request changes nothing
    EXPECT_TRUE(root->isVisible());

    holder.exec(u"COMMIT"_s);
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(refresh(), u"45000"_s);
    EXPECT_EQ(database->pendingWrites(), 0);
}

TEST_F(CloseWaitTest, SaveThatDoesNotEndInTimeIsAskedAbout)
{
    root->setCloseWaitMs(50);
    ASSERT_TRUE(saveWaitingOnTheServer());

    root->close();
    ConfirmDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitAfter(dialog, u"Kayıt tamamlanamadı"_s,
                          u"Son değişiklik henüz kaydedilmedi: sunucu yanıt vermiyor. Program şimdi kapanırsa "
                          u"değişiklik kaydedilmeyebilir."_s))
        << "waiting again";

    // Asked again after the next wait: the user closes without the change.
    dialog = question();
    ASSERT_NE(dialog, nullptr);
    dialog->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(refresh(), u"30000"_s);
    holder.exec(u"COMMIT"_s);
}

TEST_F(CloseWaitTest, QuestionGoesWhenTheSaveEndsWhileItIsOpen)
{
    root->setCloseWaitMs(50);
    ASSERT_TRUE(saveWaitingOnTheServer());
    root->close();
    ASSERT_NE(question(), nullptr);

    holder.exec(u"COMMIT"_s);
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(refresh(), u"45000"_s);
}

// --- hours whose summaries wait and that no file keeps --------------------------------------------------------

namespace {

const QString kHoursTitle = u"Saatlik özetler bekliyor"_s;
const QString kCloseAnyway = u"Özetleri beklemeden kapat"_s;
const QString kForgotten =
    u"Program şimdi kapanırsa bu saatler unutulur; özetleri sonra “Bakım” sayfasından yeniden hesaplatın."_s;
const QString kWaitingText = u"2 saatlik özet yeniden hesaplanıyor; ardından program kapanacak."_s;
const QString kHourLock = u"CONCAT(DATABASE(), '.COMBINEDLOG 2026-03-10 8')"_s;

// The program could not keep its hours in its file (a folder stands where the file must be, which stops root too):
// a close would lose them. A wait that asked again would ask at once.
class UnkeptHoursCloseTest : public CloseWaitTest {
protected:
    void SetUp() override
    {
        CloseWaitTest::SetUp();
        admin.exec(u"DELETE FROM proc_calls"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
        ASSERT_TRUE(QDir().mkpath(WaitingHoursFile::defaultPath()));
        root->setCloseWaitMs(0);
        pending().setRetryDelay(std::chrono::hours(1));
    }
    void TearDown() override
    {
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
        CloseWaitTest::TearDown();
    }
    PendingSummaries& pending() { return PendingSummaries::of(*database); }
    void addTwoHours() { pending().add({wallHour(QDate(2026, 3, 10), 8), wallHour(QDate(2026, 3, 10), 9)}); }
    // The hours' question, first asked: "Bekle" recomputes them.
    ConfirmDialog* asked(int hours)
    {
        root->close();
        ConfirmDialog* dialog = question();
        if (!dialog)
            return nullptr;
        EXPECT_EQ(root->hoursQuestion(), TalvoroApp::HoursQuestion::asking);
        EXPECT_EQ(dialog->windowTitle(), kHoursTitle);
        EXPECT_EQ(dialog->textLabel()->text(),
                  u"%1 saatlik özet henüz yeniden hesaplanmadı ve bu saatler bilgisayarda saklanamadı; değişiklikler "
                  u"kaydedildi. "_s.arg(hours)
                      + kForgotten + u" “Bekle” özetleri şimdi hesaplatır ve program ardından kapanır."_s);
        EXPECT_EQ(dialog->cancelButton()->text(), u"Bekle"_s);
        EXPECT_EQ(dialog->confirmButton()->text(), kCloseAnyway);
        return dialog;
    }
    // The question stays the one open, in the given state.
    void expectStill(ConfirmDialog* dialog, TalvoroApp::HoursQuestion state, const QString& cancel)
    {
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "the same question, not asked anew";
        EXPECT_EQ(root->hoursQuestion(), state);
        EXPECT_EQ(dialog->cancelButton()->text(), cancel);
        EXPECT_EQ(dialog->confirmButton()->text(), kCloseAnyway);
        EXPECT_TRUE(root->isVisible());
    }
    // Another recompute holds the first hour: the one "Bekle" starts waits for it.
    void holdTheHour() { ASSERT_EQ(holder.scalar(u"SELECT GET_LOCK("_s + kHourLock + u", 0)"_s), u"1"_s); }
    void releaseTheHour() { holder.exec(u"DO RELEASE_LOCK("_s + kHourLock + u")"_s); }
    bool recomputeWaitsOnTheHour()
    {
        return spinUntil([&] { return combinedHours(admin).contains(u"2026-03-10 8"_s); });
    }
    // A background run waits on the first hour; the second is left after it started, and the window is closed.
    ConfirmDialog* askedWhileARunWaitsOnTheFirstHour()
    {
        pending().add({wallHour(QDate(2026, 3, 10), 8)});
        holdTheHour();
        pending().startBackgroundRun();
        if (!recomputeWaitsOnTheHour())
            return nullptr;
        pending().add({wallHour(QDate(2026, 3, 10), 9)});
        return asked(2);
    }
};

} // namespace

// "Bekle" recomputes them at once with the question open, which says what it waits for; the window closes by itself
// once they are done, and nothing is asked again meanwhile.
TEST_F(UnkeptHoursCloseTest, WaitRecomputesThemAtOnceAndClosesOnceTheyAreDone)
{
    addTwoHours();
    ASSERT_EQ(pending().unkeptCount(), 2);
    holdTheHour();
    ConfirmDialog* dialog = asked(2);
    ASSERT_NE(dialog, nullptr);

    dialog->cancelButton()->click();
    ASSERT_TRUE(recomputeWaitsOnTheHour()) << "started at once, not at the next retry an hour away";
    EXPECT_FALSE(pending().backgroundRunning()) << "on the program's connection";
    expectStill(dialog, TalvoroApp::HoursQuestion::waiting, u"Vazgeç"_s);
    EXPECT_EQ(dialog->textLabel()->text(), kWaitingText);
    EXPECT_TRUE(root->closeWaiting());
    // The shorter text takes the question's height with it: no band of the longer one's lines stays below it.
    EXPECT_EQ(dialog->height(), dialog->layout()->totalHeightForWidth(dialog->width()));

    releaseTheHour();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); })) << "closed once they were recomputed";
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 8"_s, u"2026-03-10 9"_s}));
    EXPECT_TRUE(pending().allKept());
}

// "Bekle" while a background run waits on one of the hours: both are recomputed for the close, the one the run holds
// as well, and the window closes without a failure told for an hour never tried.
TEST_F(UnkeptHoursCloseTest, WaitDuringABackgroundRunRecomputesTheHoursItDidNotTake)
{
    ConfirmDialog* dialog = askedWhileARunWaitsOnTheFirstHour();
    ASSERT_NE(dialog, nullptr);

    dialog->cancelButton()->click();
    expectStill(dialog, TalvoroApp::HoursQuestion::waiting, u"Vazgeç"_s);
    releaseTheHour();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); })) << "closed once both were recomputed";
    QStringList hours = combinedHours(admin);
    hours.removeDuplicates();
    hours.sort();
    EXPECT_EQ(hours, (QStringList{u"2026-03-10 8"_s, u"2026-03-10 9"_s}));
}

// Enter on the question waits for the hours: the answer that drops them is not the default.
TEST_F(UnkeptHoursCloseTest, EnterWaitsForThem)
{
    addTwoHours();
    holdTheHour();
    ConfirmDialog* dialog = asked(2);
    ASSERT_NE(dialog, nullptr);

    QTest::keyClick(dialog, Qt::Key_Return);
    expectStill(dialog, TalvoroApp::HoursQuestion::waiting, u"Vazgeç"_s);
    releaseTheHour();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); })) << "closed once they were recomputed";
    EXPECT_TRUE(pending().allKept());
}

// A background run that ends while the question is open leaves it counting the hours still waiting.
TEST_F(UnkeptHoursCloseTest, TheQuestionCountsTheHoursStillWaiting)
{
    ConfirmDialog* dialog = askedWhileARunWaitsOnTheFirstHour();
    ASSERT_NE(dialog, nullptr);

    releaseTheHour();
    ASSERT_TRUE(spinUntil([&] { return !pending().backgroundRunning(); }));
    EXPECT_EQ(pending().unkeptCount(), 1);
    expectStill(dialog, TalvoroApp::HoursQuestion::asking, u"Bekle"_s);
    EXPECT_TRUE(dialog->textLabel()->text().startsWith(u"1 saatlik özet henüz yeniden hesaplanmadı"_s))
        << dialog->textLabel()->text().toStdString();
}

// A recompute that fails says so in the same question and asks again, once: "Bekle" tries anew.
TEST_F(UnkeptHoursCloseTest, FailedRecomputeIsToldAndAskedAgainOnce)
{
    admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
               "'COMBINEDLOG' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    addTwoHours();
    ConfirmDialog* dialog = asked(2);
    ASSERT_NE(dialog, nullptr);

    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return root->hoursQuestion() == TalvoroApp::HoursQuestion::failed; }));
    EXPECT_EQ(dialog->textLabel()->text(),
              u"Saatlik özetler yeniden hesaplanamadı: sunucu hata verdi ya da bu saatler başka bir yerde "
              u"hesaplanıyor. 2 saat bilgisayarda saklanamadı. "_s
                  + kForgotten + u" “Bekle” yeniden dener."_s);
    expectStill(dialog, TalvoroApp::HoursQuestion::failed, u"Bekle"_s);
    EXPECT_FALSE(pending().backgroundRunning());

    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 8"_s, u"2026-03-10 9"_s}));
}

// The question turned down ("Vazgeç" while it waits): the window stays and is not closed when they are done.
TEST_F(UnkeptHoursCloseTest, CallingTheWaitOffKeepsTheWindowOpen)
{
    addTwoHours();
    holdTheHour();
    ConfirmDialog* dialog = asked(2);
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    ASSERT_TRUE(recomputeWaitsOnTheHour());

    QPointer<ConfirmDialog> waiting = dialog;
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !root->closeWaiting(); })) << "the close is called off";
    EXPECT_TRUE(waiting.isNull() || !waiting->isVisible());
    releaseTheHour();
    ASSERT_TRUE(spinUntil([&] { return pending().allKept() && !pending().backgroundRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Hours of another server (the connection was moved meanwhile) cannot be recomputed here: once this server's are
// done, the question says so, and "Özetleri beklemeden kapat" closes without them.
TEST_F(UnkeptHoursCloseTest, AnotherServersHoursAreToldOnceThisServersAreDone)
{
    const QString host = database->host();
    database->setHost(u"baska-sunucu.invalid"_s);
    pending().add({wallHour(QDate(2026, 3, 11), 7)});
    database->setHost(host);
    addTwoHours();
    ConfirmDialog* dialog = asked(3);
    ASSERT_NE(dialog, nullptr);

    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return root->hoursQuestion() == TalvoroApp::HoursQuestion::elsewhere; }));
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 8"_s, u"2026-03-10 9"_s}));
    EXPECT_EQ(dialog->textLabel()->text(),
              u"1 saatlik özet başka bir sunucuda bekliyor ve bilgisayarda saklanamadı; bu bağlantıdan yeniden "
              u"hesaplanamaz. O sunucuya yeniden bağlanınca kendiliğinden hesaplanır. Program şimdi kapanırsa bu "
              u"saatler unutulur; özetleri sonra o sunucuda “Bakım” sayfasından yeniden hesaplatın."_s);
    expectStill(dialog, TalvoroApp::HoursQuestion::elsewhere, u"Vazgeç"_s);

    dialog->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(pending().unkeptCount(), 1) << "lost with the close, as the question said";
}

// Only another server's are left from the start: the question says so at once.
TEST_F(UnkeptHoursCloseTest, OnlyAnotherServersHoursAreToldAtOnce)
{
    const QString host = database->host();
    database->setHost(u"baska-sunucu.invalid"_s);
    pending().add({wallHour(QDate(2026, 3, 11), 7)});
    database->setHost(host);

    root->close();
    ConfirmDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    expectStill(dialog, TalvoroApp::HoursQuestion::elsewhere, u"Vazgeç"_s);
    EXPECT_TRUE(dialog->textLabel()->text().startsWith(u"1 saatlik özet başka bir sunucuda bekliyor"_s));
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !root->closeWaiting(); })) << "the close is called off";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(root->isVisible());
    EXPECT_TRUE(combinedHours(admin).isEmpty());
}

// The hours kept in the file are recomputed in the background while another recompute holds one's lock: the user
// changed nothing and the hour is safe, so the close neither asks nor waits.
TEST_F(CloseWaitTest, ABackgroundRecomputeOfKeptHoursDoesNotHoldTheClose)
{
    // Hours kept in the file are read back only up to a day after the program's clock.
    const auto unfreeze = qScopeGuard([] { Clock::resetForTesting(); });
    Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    PendingSummaries& pending = PendingSummaries::of(*database);
    pending.setRetryDelay(std::chrono::hours(1));
    pending.add({wallHour(QDate(2026, 3, 10), 8)});
    ASSERT_TRUE(pending.allKept());
    ASSERT_TRUE(holdHourLock(admin, u"2026-03-10"_s, 8));
    auto release = qScopeGuard([this] { releaseHourLock(admin, u"2026-03-10"_s, 8); });
    pending.startBackgroundRun();
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));
    EXPECT_EQ(database->pendingWrites(), 0);

    root->close();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); })) << "closed without a question";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(pending.backgroundRunning());
}

// "Bekle" waits for the hours a close would lose alone: an hour the file keeps, held at its lock under a background
// run, neither holds the close nor leaves the file; the question says it goes on at the next start.
TEST_F(CloseWaitTest, WaitLeavesKeptHoursToTheNextStart)
{
    const auto unfreeze = qScopeGuard([] { Clock::resetForTesting(); });
    Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    root->setCloseWaitMs(0);
    admin.exec(u"DELETE FROM proc_calls"_s);
    PendingSummaries& pending = PendingSummaries::of(*database);
    pending.setRetryDelay(std::chrono::hours(1));
    pending.add({wallHour(QDate(2026, 3, 10), 8)});
    ASSERT_TRUE(holdHourLock(admin, u"2026-03-10"_s, 8));
    auto release = qScopeGuard([this] { releaseHourLock(admin, u"2026-03-10"_s, 8); });
    pending.startBackgroundRun();
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));
    // Hour 9 comes while the file cannot be written (a folder stands in its place): only this run keeps it.
    const QString file = WaitingHoursFile::defaultPath();
    ASSERT_TRUE(QFile::rename(file, file + u".away"_s));
    ASSERT_TRUE(QDir().mkpath(file));
    pending.add({wallHour(QDate(2026, 3, 10), 9)});
    ASSERT_TRUE(QDir(file).removeRecursively());
    ASSERT_TRUE(QFile::rename(file + u".away"_s, file));
    ASSERT_EQ(pending.unkeptCount(), 1);

    root->close();
    ConfirmDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    EXPECT_EQ(dialog->textLabel()->text(),
              u"1 saatlik özet yeniden hesaplanıyor; ardından program kapanacak. Bilgisayarda saklanan 1 saatlik özet "
              u"programın bir sonraki açılışında hesaplanır."_s);
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); })) << "closed while hour 8 is still held";
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 8"_s, u"2026-03-10 9"_s}))
        << "hour 8's call waits for its lock";
    EXPECT_EQ(sessionsWaitingForALock(admin), 1);
    const QString server = PendingSummaries::serverKey(database->host(), database->settings().dbport(),
                                                       database->settings().dbname());
    EXPECT_EQ(allHours(WaitingHoursFile(file).read(server).value_or(MarkedHours())),
              QList<QDateTime>{wallHour(QDate(2026, 3, 10), 8)})
        << "kept for the next start";
}

// --- a change that waits for its own hour ---------------------------------------------------------------------

namespace {

// The assignment dialog over the shell: its change recomputes its own hour on the program's connection and waits
// there while another client holds that hour's lock.
class OwnHourCloseTest : public CloseWaitTest {
protected:
    void SetUp() override
    {
        Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 30)); });
        clearAssignTables(admin);
        seedOneRunOfA(admin);
        CloseWaitTest::SetUp();
        run(database->execute(u"SET timestamp = UNIX_TIMESTAMP('2026-03-10 12:30:00')"_s));
        PendingSummaries::of(*database).setRetryDelay(std::chrono::hours(1));
    }
    void TearDown() override
    {
        releaseHourLock(holder, u"2026-03-10"_s, 9);
        CloseWaitTest::TearDown();
        Clock::resetForTesting();
    }
    // C over M1's day, run with hour 9 held by another client: true once the change waits at that hour's lock.
    bool changeWaitsForItsHour()
    {
        const QList<Part> parts = run(PartsRepository(*database).all());
        assigning.emplace(showAssignDialog(root->shell(), root->shell()->pageContext(&active),
                                           {{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}}, parts, true, std::nullopt));
        AssignDialog* d = nullptr;
        if (!spinUntil([&] { return (d = root->shell()->findChild<AssignDialog*>()) && d->initialized(); }))
            return false;
        d->selectPart(u"C"_s);
        if (!spinUntil([d] { return d->runButton()->isEnabled(); }))
            return false;
        d->alsoActiveBox()->setChecked(false);
        if (!holdHourLock(holder, u"2026-03-10"_s, 9))
            return false;
        dialog = d;
        d->runButton()->click();
        return spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }) && database->pendingWrites() > 0;
    }

    ActiveFlag active{true};
    std::optional<QCoro::Task<std::optional<QDateTime>>> assigning;
    QPointer<AssignDialog> dialog;
};

} // namespace

// The user closes the window (its close button) while the change waits at its own hour's lock, the change's dialog
// open over it, where Qt would drop the request: the window takes it and the close waits for the change, says so, and
// ends the program once the hour went through. A second request meanwhile asks nothing.
TEST_F(OwnHourCloseTest, ACloseUnderTheChangesDialogEndsTheProgramOnceItsHourIsThrough)
{
    root->setCloseWaitMs(600000); // the hour comes free long before the close would ask
    ASSERT_TRUE(changeWaitsForItsHour());
    ASSERT_EQ(QApplication::activeModalWidget(), dialog.data());

    EXPECT_TRUE(platform.window->requestCloseWhileBlocked());
    ASSERT_TRUE(spinUntil([&] { return root->closeWaiting(); })) << "the close is taken";
    EXPECT_EQ(root->shell()->lastMessage(), u"Kayıt tamamlanıyor; ardından program kapanacak."_s);
    EXPECT_TRUE(platform.window->requestCloseWhileBlocked());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), dialog.data()) << "nothing asked";
    EXPECT_TRUE(root->isVisible());

    releaseHourLock(holder, u"2026-03-10"_s, 9);
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); })) << "ended once the hour went through";
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 9"_s});
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:6"_s);
    EXPECT_TRUE(PendingSummaries::of(*database).isEmpty());
}

// The same close when the hour's wait outlasts the close's wait: the question is asked, once, over the change's
// dialog, and goes with the window once the hour went through.
TEST_F(OwnHourCloseTest, ACloseUnderTheChangesDialogIsAskedAboutOnceWhenTheHourTakesLonger)
{
    root->setCloseWaitMs(0);
    ASSERT_TRUE(changeWaitsForItsHour());

    EXPECT_TRUE(platform.window->requestCloseWhileBlocked());
    ConfirmDialog* asked = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (asked = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }));
    EXPECT_EQ(asked->windowTitle(), u"Kayıt tamamlanamadı"_s);
    EXPECT_EQ(asked->confirmButton()->text(), u"Kaydetmeden kapat"_s);
    EXPECT_TRUE(platform.window->requestCloseWhileBlocked());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), asked) << "the same question, not a second one";
    EXPECT_EQ(root->findChildren<ConfirmDialog*>().size(), 1);

    releaseHourLock(holder, u"2026-03-10"_s, 9);
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 9"_s});
}

// --- changes of several statements ----------------------------------------------------------------------------

namespace {

// The privileged account, who may publish releases, with persons to make inactive.
class HeldChangeCloseTest : public CloseWaitTest {
public:
    HeldChangeCloseTest()
    {
        user = u"SERVIS"_s;
        InstallConfig config;
        config.serviceUser = u"SERVIS"_s;
        InstallConfig::setCurrentForTesting(config);
    }
    ~HeldChangeCloseTest() override { InstallConfig::resetCurrentForTesting(); }
    void SetUp() override
    {
        for (const char* table : {"aclblocks", "aclsections", "users"})
            admin.exec(u"DELETE FROM "_s + QString::fromLatin1(table) + u" WHERE USERNAME = 'SERVIS'"_s);
        addLoginUser(admin, u"SERVIS"_s);
        admin.exec(u"DELETE FROM Talvoro_GUI.app_releases"_s);
        admin.exec(u"DELETE FROM Talvoro_GUI.app_release_chunks"_s);
        for (const char* table : {"personelmachines", "personel_plan", "personel", "proc_calls"})
            admin.exec(u"DELETE FROM "_s + QString::fromLatin1(table));
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, AKTIF) VALUES (1, 'Ayşe Kaya', 1)"_s);
        CloseWaitTest::SetUp();
    }

    // The publish tab with an installer of two parts chosen, its version typed.
    PublishTab* readyPublishTab()
    {
        MainShell* shell = root->shell();
        shell->open(AppPage::ayarlar);
        auto* page = qobject_cast<SettingsPage*>(shell->pageWidget(AppPage::ayarlar));
        if (!page)
            return nullptr;
        PublishTab* tab = nullptr;
        for (int i = 0; i < 12 && !tab; ++i) {
            page->selectItem(i);
            tab = qobject_cast<PublishTab*>(page->currentTab());
        }
        if (!tab || !spinUntil([&] { return tab->statusText() == u"Sunucuda yayınlanmış paket yok."_s; }))
            return nullptr;
        const QString path = folder.path() + u"/talvoro-setup-2.0.7.exe"_s;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(QByteArray(4194305, 'x'));
        file.close();
        platform.files->answer = path;
        tab->pick();
        return tab->publishButton()->isEnabled() ? tab : nullptr;
    }
    // Publishes from the tab with the program's connection held: the change waits on the server from its start.
    bool publishHeld(HeldQueue*& held, std::unique_ptr<HeldQueue>& queue)
    {
        PublishTab* tab = readyPublishTab();
        if (!tab)
            return false;
        tab->publishButton()->click();
        auto* confirm = shownDialog<ConfirmDialog>();
        if (!confirm)
            return false;
        // The tab's reads are all taken in first: one still on its way back would pass for a statement the held
        // change finished during the wait.
        settle(*database);
        queue = std::make_unique<HeldQueue>(*database);
        held = queue.get();
        confirm->confirmButton()->click();
        return spinUntil([&] { return database->pendingWrites() > 0; });
    }
    // Makes the person inactive from the personnel list with the program's connection held.
    bool deactivateHeld(HeldQueue*& held, std::unique_ptr<HeldQueue>& queue)
    {
        MainShell* shell = root->shell();
        shell->open(AppPage::personel);
        auto* page = qobject_cast<PersonelPage*>(shell->pageWidget(AppPage::personel));
        // The list tab is built once the page has loaded.
        PersonelListTab* tab = nullptr;
        if (!page || !spinUntil([&] { return (tab = page->listTab()) && tab->shown().size() == 1; }))
            return false;
        toggling.emplace(tab->toggle(tab->shown().first()));
        auto* confirm = shownDialog<ConfirmDialog>();
        if (!confirm)
            return false;
        queue = std::make_unique<HeldQueue>(*database);
        held = queue.get();
        confirm->confirmButton()->click();
        return spinUntil([&] { return database->pendingWrites() > 0; });
    }

    // What the server holds the moment the window goes.
    void recordAtClose(const QString& query)
    {
        atClose.reset();
        watch = std::make_unique<HideWatch>(root.get(), [this, query] { atClose = admin.scalar(query); });
    }

    class HideWatch : public QObject {
    public:
        HideWatch(QWidget* target, std::function<void()> onHide) : m_onHide(std::move(onHide))
        {
            target->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                m_onHide();
            return QObject::eventFilter(watched, event);
        }

    private:
        std::function<void()> m_onHide;
    };

    std::optional<QCoro::Task<void>> toggling;
    std::unique_ptr<HideWatch> watch;
    std::optional<QString> atClose;
};

struct HeldChange {
    const char* name;
    bool (HeldChangeCloseTest::*start)(HeldQueue*&, std::unique_ptr<HeldQueue>&);
    QString stored; // read the moment the window goes
    QString expected;
};

const HeldChange kHeldChanges[] = {
    // The parts, the release row and the clean-up: the release is live and whole when the program ends.
    {"publish", &HeldChangeCloseTest::publishHeld,
     u"SELECT CONCAT((SELECT GROUP_CONCAT(CONCAT(VERSION, '/', PARTS)) FROM Talvoro_GUI.app_releases), ' ', "
     "(SELECT GROUP_CONCAT(PART ORDER BY PART) FROM Talvoro_GUI.app_release_chunks))"_s,
     u"2.0.7/2 0,1"_s},
    // The flag with the ends in one transaction, then the plan fill.
    {"person inactive", &HeldChangeCloseTest::deactivateHeld,
     u"SELECT CONCAT((SELECT AKTIF FROM personel WHERE PERSONELID = 1), ' ', "
     "(SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = 'PERSONEL_PLAN_FILL'))"_s,
     u"0 1"_s},
};

} // namespace

TEST_F(HeldChangeCloseTest, CloseWaitsForTheWholeChangeNotItsFirstStatement)
{
    for (const HeldChange& change : kHeldChanges) {
        SCOPED_TRACE(change.name);
        HeldQueue* held = nullptr;
        std::unique_ptr<HeldQueue> queue;
        ASSERT_TRUE((this->*change.start)(held, queue));
        recordAtClose(change.stored);

        root->close();
        EXPECT_TRUE(root->isVisible()) << "the change is under way";
        EXPECT_EQ(root->shell()->lastMessage(), u"Kayıt tamamlanıyor; ardından program kapanacak."_s);

        held->release();
        ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
        EXPECT_EQ(atClose, std::optional<QString>(change.expected)) << "stored when the program ended";
        EXPECT_EQ(admin.scalar(change.stored), change.expected);
        settle(*database);
        // The next case starts with the window shown again.
        root->show();
    }
}

// The question, when the change takes longer than the wait: it goes by itself once the whole change has ended.
TEST_F(HeldChangeCloseTest, QuestionStaysUntilTheWholeChangeHasEnded)
{
    root->setCloseWaitMs(50);
    HeldQueue* held = nullptr;
    std::unique_ptr<HeldQueue> queue;
    ASSERT_TRUE(publishHeld(held, queue));
    recordAtClose(kHeldChanges[0].stored);
    root->close();
    ConfirmDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textLabel()->text(),
              u"Son değişiklik henüz kaydedilmedi: sunucu yanıt vermiyor. Program şimdi kapanırsa değişiklik "
              u"kaydedilmeyebilir."_s);

    held->release();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(atClose, std::optional<QString>(kHeldChanges[0].expected));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A change that moves on but has not ended when the wait is over is not said to be stuck on the server.
TEST_F(HeldChangeCloseTest, QuestionSaysAChangeMovingOnIsNotFinished)
{
    root->setCloseWaitMs(60000);
    HeldQueue* held = nullptr;
    std::unique_ptr<HeldQueue> queue;
    // Another client is writing a release row: the parts go in, then the switch waits for that row.
    holder.exec(u"START TRANSACTION"_s);
    holder.exec(u"INSERT INTO Talvoro_GUI.app_releases (PLATFORM, VERSION, FILE_NAME, SIZE, SHA256, PARTS) VALUES "
                 "('windows', '2.0.6', 'eski.exe', 0, '', 0)"_s);
    ASSERT_TRUE(publishHeld(held, queue));
    root->close();
    held->release();
    ASSERT_TRUE(spinUntil([&] {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                            "'DELETE FROM Talvoro_GUI.app_releases%'"_s)
            == u"1"_s;
    })) << "the switch waits for the row";
    root->setCloseWaitMs(0);
    ConfirmDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Kayıt tamamlanamadı"_s);
    EXPECT_EQ(dialog->textLabel()->text(),
              u"Son değişiklik henüz tamamlanmadı: işlem sürüyor. Program şimdi kapanırsa değişiklik yarım "
              u"kalabilir."_s);

    holder.exec(u"ROLLBACK"_s);
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(VERSION) FROM Talvoro_GUI.app_releases"_s), u"2.0.7"_s);
}
