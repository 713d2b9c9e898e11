// DB: the maintenance page over the stand-ins of REPAIR_HELLO and COMBINED_MAINTENANCE.
#include "core/clock.h"
#include "data/database.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "run_task.h"
#include "shown_dialog.h"
#include "slow_server.h"
#include "test_values.h"
#include "write_hold_probe.h"
#include "data/maintenance_repository.h"
#include "ui/maintenance/maintenance_page.h"
#include "ui/widgets/confirm_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the maintenance page on a real test database whose two procedures only imitate the work:
// each call leaves a row in proc_calls, and proc_stub tells a call to wait for a lock or to fail.
// A test freezes the clocks, opens the page and calls start(), whose task goes as far as the
// question by itself. confirm() answers that question, the test follows the steps through calls()
// and args(), and run() waits for the end. Locks taken through admin hold a step still so the page
// can be looked at in the middle of a run; they must be released before the task is awaited.
class MaintenancePageTest : public DbFixture {
protected:
    MaintenancePageTest() : DbFixture({u"proc_calls"_s, u"proc_stub"_s}) {}

    void SetUp() override
    {
        DbFixture::SetUp();
        installFakePlatform();
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        env = std::make_unique<PageEnv>(*db, *session);
    }
    void TearDown() override
    {
        // The page goes before the env and session it was built from, the reverse of the order in
        // which they were made.
        page.reset();
        // A test that ended early may still hold locks. They go before settle(), or a procedure
        // call waiting for one would keep the connection busy.
        admin.scalar(u"SELECT RELEASE_ALL_LOCKS()"_s);
        if (db)
            settle(*db);
        env.reset();
        session.reset();
        Clock::resetForTesting();
        DbFixture::TearDown();
    }

    // Server and program clocks at the same moment.
    void freeze(const QString& now)
    {
        freezeServerClock(at(now));
        // The lambda keeps its own copy of the time, since it is called long after freeze() has
        // returned.
        Clock::setForTesting([now] { return at(now); });
    }

    MaintenancePage& open()
    {
        page = std::make_unique<MaintenancePage>(env->context());
        page->resize(900, 700);
        page->show();
        return *page;
    }

    // Every hour of COMBINED_MAINTENANCE waits for the lock "m#<n>" of its call number n while a test holds it.
    void holdCalls(std::initializer_list<int> calls)
    {
        // One row serves all calls: each asks for the lock of its own number, and only the numbers
        // locked below make a call wait. With {5}, calls 1 to 4 pass and the fifth stops.
        admin.exec(u"INSERT INTO proc_stub (PROC_NAME, HOLD_LOCK) VALUES ('COMBINED_MAINTENANCE', 'm')"_s);
        for (int n : calls)
            ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('m#%1', 5)"_s.arg(n)), u"1"_s);
    }
    // Goes through admin because a named lock can be released only by the session that took it.
    void release(int call) { admin.scalar(u"SELECT RELEASE_LOCK('m#%1')"_s.arg(call)); }

    int calls(const QString& name)
    {
        // The row is visible while its call still waits for the lock, so a count of n means that
        // call n has begun, not that it has ended.
        return admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = '%1'"_s.arg(name)).toInt();
    }
    QStringList args(const QString& name)
    {
        // One entry per call in the order made, each the arguments as JSON text, so a test can
        // compare order and values at once.
        QStringList out;
        for (const auto& row :
             admin.rows(u"SELECT ARGS FROM proc_calls WHERE PROC_NAME = '%1' ORDER BY ID"_s.arg(name)))
            out << row[0];
        return out;
    }

    // Waits for the confirmation, checks its text when given, and answers it.
    void confirm(bool yes, const QString& expectedText = {})
    {
        ConfirmDialog* dialog = nullptr;
        // The cast gives null for no modal window or one of another kind, so the wait goes on
        // until the confirmation itself is up. A timeout ends only this helper, not the calling
        // test.
        ASSERT_TRUE(
            spinUntil([&] { return (dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }));
        EXPECT_EQ(dialog->windowTitle(), u"Bakımı başlat"_s);
        EXPECT_EQ(dialog->confirmButton()->text(), u"Başlat"_s);
        if (!expectedText.isEmpty()) {
            EXPECT_EQ(dialog->textLabel()->text(), expectedText);
        }
        (yes ? dialog->confirmButton() : dialog->cancelButton())->click();
    }

    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<MaintenancePage> page;
};

} // namespace

// At 02:05 the hours 0 and 1 are finished and hour 2 is not, so "today" has two summary steps.
// With REPAIR_HELLO before them the run makes three calls.
TEST_F(MaintenancePageTest, HourStepsRunInOrderWithProgress)
{
    freeze(u"2026-12-16 02:05:00"_s);
    MaintenancePage& p = open();
    EXPECT_FALSE(p.progressPanel()->isVisible());
    holdCalls({1, 2});
    auto task = p.start(MaintenanceRange::today);
    // Made before the question is answered, so that the whole run falls within its watch; the
    // result is read after run().
    WriteHoldProbe probe(*db);
    confirm(true,
            u"16.12.2026 için eksik hello kayıtları tamamlanacak ve 2 saatlik özet yeniden hesaplanacak.\n\n"
            u"Raporlar ve grafikler bu süre içinde eski ya da eksik görünebilir. Parça kayıtları değişmez. "
            u"Devam edilsin mi?"_s);
    ASSERT_TRUE(spinUntil([&] { return calls(u"COMBINED_MAINTENANCE"_s) == 1; }));
    EXPECT_TRUE(p.running());
    EXPECT_TRUE(p.progressPanel()->isVisible());
    EXPECT_EQ(p.titleLabel()->text(), u"Bugün için bakım"_s);
    // REPAIR_HELLO is done and the first hour is under way: 1 of 3 calls, 33 percent. During the
    // second hour it is 2 of 3, cut to 66 and not rounded to 67.
    EXPECT_EQ(p.percentLabel()->text(), u"%33"_s);
    for (MaintenanceRange r : {MaintenanceRange::today, MaintenanceRange::selectedMonth})
        EXPECT_FALSE(p.periodButton(r)->isEnabled());
    EXPECT_FALSE(p.monthCard()->isEnabled());
    EXPECT_GT(db->pendingWrites(), 0) << "the close of the window waits for the run";
    release(1);
    ASSERT_TRUE(spinUntil([&] { return calls(u"COMBINED_MAINTENANCE"_s) == 2; }));
    ASSERT_TRUE(spinUntil([&] { return p.percentLabel()->text() == u"%66"_s; }));
    release(2);
    run(std::move(task));
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.message(), u"Bakım tamamlandı."_s);
    EXPECT_EQ(p.messageLabel()->text(), u"Bakım tamamlandı."_s);
    EXPECT_TRUE(probe.heldThroughout()) << probe.trace().toStdString();
    EXPECT_TRUE(p.periodButton(MaintenanceRange::today)->isEnabled());
    EXPECT_EQ(args(u"REPAIR_HELLO"_s), QStringList{u"[\"2026-12-16\", \"2026-12-16\", 0]"_s});
    // The second argument is the hour. Runs made of day steps pass null there instead.
    EXPECT_EQ(args(u"COMBINED_MAINTENANCE"_s), (QStringList{u"[\"2026-12-16\", 0]"_s, u"[\"2026-12-16\", 1]"_s}));
    // REPAIR_HELLO first, then each step: the statements in their order.
    const QStringList sql = takeStatements();
    // This list hides the helper calls() for the rest of the test, so counts by procedure name
    // have to be taken above it.
    QStringList calls;
    for (const QString& s : sql)
        if (s.startsWith(u"CALL"_s) || s.startsWith(u"SELECT NOW"_s))
            calls << s.section(u'(', 0, 0);
    // NOW is asked once, ahead of the calls: the steps of a run come from a single reading of the
    // server's time.
    EXPECT_EQ(calls,
              (QStringList{u"SELECT NOW"_s, u"CALL REPAIR_HELLO"_s, u"CALL COMBINED_MAINTENANCE"_s,
                           u"CALL COMBINED_MAINTENANCE"_s}));
}

TEST_F(MaintenancePageTest, NoFinishedHourAndDeclinedConfirmation)
{
    freeze(u"2026-12-16 00:20:00"_s);
    MaintenancePage& p = open();
    // At 00:20 no hour of the day is finished, so start() ends without a question and confirm()
    // must not be called here.
    run(p.start(MaintenanceRange::today));
    EXPECT_EQ(p.message(), u"Bu dönemde tamamlanmış saat yok."_s);
    EXPECT_TRUE(p.progressPanel()->isVisible());

    // "Vazgeç" keeps the earlier message and calls nothing.
    auto task = p.start(MaintenanceRange::yesterday);
    // A past day is recomputed as a whole, hence one daily summary and not 24 hourly ones.
    confirm(false,
            u"15.12.2026 için eksik hello kayıtları tamamlanacak ve 1 günlük özet yeniden hesaplanacak.\n\n"
            u"Raporlar ve grafikler bu süre içinde eski ya da eksik görünebilir. Parça kayıtları değişmez. "
            u"Devam edilsin mi?"_s);
    run(std::move(task));
    EXPECT_EQ(p.message(), u"Bu dönemde tamamlanmış saat yok."_s);
    EXPECT_EQ(calls(u"REPAIR_HELLO"_s) + calls(u"COMBINED_MAINTENANCE"_s), 0);
}

TEST_F(MaintenancePageTest, StopBetweenSteps)
{
    // The 10th of a month: "Bu Ay" has 10 day steps, 11 calls. The stop comes during the fifth step, or during
    // the only step of "Dün", which then counts as finished.
    const struct {
        MaintenanceRange range;
        // The COMBINED_MAINTENANCE call during which stop is pressed; REPAIR_HELLO is not counted
        // in it.
        int holdAt;
        // The calls made by the end. It equals holdAt because the step under way is finished and
        // no other begins.
        int combined;
        QString message;
    } cases[] = {
        {MaintenanceRange::month, 5, 5, u"Bakım durduruldu."_s},
        {MaintenanceRange::yesterday, 1, 1, u"Bakım tamamlandı."_s},
    };
    freeze(u"2026-12-10 09:00:00"_s);
    MaintenancePage& p = open();
    for (const auto& c : cases) {
        // The log is emptied for each case, so that the count compared with holdAt starts from
        // nothing again.
        admin.exec(u"DELETE FROM proc_calls"_s);
        admin.exec(u"DELETE FROM proc_stub"_s);
        holdCalls({c.holdAt});
        auto task = p.start(c.range);
        confirm(true);
        ASSERT_TRUE(spinUntil([&] { return calls(u"COMBINED_MAINTENANCE"_s) == c.holdAt; }));
        p.stopButton()->click();
        EXPECT_FALSE(p.stopButton()->isEnabled());
        EXPECT_EQ(p.stopButton()->text(), u"Gün bitince duracak"_s);
        release(c.holdAt);
        run(std::move(task));
        EXPECT_EQ(calls(u"REPAIR_HELLO"_s), 1);
        EXPECT_EQ(calls(u"COMBINED_MAINTENANCE"_s), c.combined);
        EXPECT_EQ(p.message(), c.message);
    }
    // Only the last case is left in the log: "yesterday" seen from the 10th is the 9th.
    EXPECT_EQ(args(u"COMBINED_MAINTENANCE"_s), QStringList{u"[\"2026-12-09\", null]"_s});
}

// At 14:05 the hours 0 to 13 are finished: 14 summary steps and REPAIR_HELLO make the 15 calls
// planned. Steps of an hour also change the button's wording from day to hour.
TEST_F(MaintenancePageTest, HourlyStopText)
{
    freeze(u"2026-12-16 14:05:00"_s);
    MaintenancePage& p = open();
    holdCalls({1});
    auto task = p.start(MaintenanceRange::today);
    confirm(true);
    ASSERT_TRUE(spinUntil([&] { return calls(u"COMBINED_MAINTENANCE"_s) == 1; }));
    p.requestStop();
    EXPECT_EQ(p.stopButton()->text(), u"Saat bitince duracak"_s);
    release(1);
    run(std::move(task));
    EXPECT_EQ(p.message(), u"Bakım durduruldu."_s);
    EXPECT_EQ(calls(u"COMBINED_MAINTENANCE"_s), 1); // 2 of the 15 planned calls ran
}

TEST_F(MaintenancePageTest, FailuresStopTheRun)
{
    freeze(u"2026-12-16 14:05:00"_s);
    MaintenancePage& p = open();
    // Without FAIL_ARGS the failure is not tied to certain arguments. The repair comes first, so
    // its failure must leave the summaries untouched.
    admin.exec(u"INSERT INTO proc_stub (PROC_NAME, FAIL_TEXT) VALUES ('REPAIR_HELLO', 'hello onarılamadı')"_s);
    auto task = p.start(MaintenanceRange::week);
    confirm(true);
    run(std::move(task));
    // The message is optional and is dereferenced below, so the test has to end here when there is
    // none.
    ASSERT_TRUE(p.message());
    EXPECT_TRUE(p.message()->startsWith(u"Bakım yapılamadı: "_s)) << p.message()->toStdString();
    // Only requires that some reason follows the prefix; its wording is left open.
    EXPECT_GT(p.message()->size(), u"Bakım yapılamadı: "_s.size());
    EXPECT_EQ(calls(u"COMBINED_MAINTENANCE"_s), 0);

    // The second day fails: the first stays done, the third is not tried.
    admin.exec(u"DELETE FROM proc_stub"_s);
    admin.exec(u"DELETE FROM proc_calls"_s);
    // FAIL_ARGS limits the failure to the call with exactly these arguments. The 16th is a
    // Wednesday, so the week's steps are the 14th, 15th and 16th, and this is the middle one.
    admin.exec(u"INSERT INTO proc_stub (PROC_NAME, FAIL_TEXT, FAIL_ARGS) "
               "VALUES ('COMBINED_MAINTENANCE', 'özet hesaplanamadı', '[\"2026-12-15\", null]')"_s);
    task = p.start(MaintenanceRange::week);
    confirm(true);
    run(std::move(task));
    EXPECT_TRUE(p.message()->startsWith(u"Bakım yapılamadı: "_s));
    // A failing call is logged too: the second entry is the attempt that failed, and the missing
    // 16th shows that the run ended there.
    EXPECT_EQ(args(u"COMBINED_MAINTENANCE"_s), (QStringList{u"[\"2026-12-14\", null]"_s, u"[\"2026-12-15\", null]"_s}));
    EXPECT_FALSE(p.running());
}

TEST_F(MaintenancePageTest, ClosedMidRunMakesNoFurtherCall)
{
    freeze(u"2026-12-16 14:05:00"_s);
    // The returned reference is not kept, because the page is destroyed in the middle of this
    // test.
    open();
    holdCalls({1});
    auto task = page->start(MaintenanceRange::week);
    confirm(true);
    ASSERT_TRUE(spinUntil([&] { return calls(u"COMBINED_MAINTENANCE"_s) == 1; }));
    // The page goes while the first day's call is still held, so the run resumes after release()
    // with no page to report to.
    page.reset();
    release(1);
    run(std::move(task));
    // Gives a wrongly started further call the time to reach the log before the count is read.
    settle(*db);
    EXPECT_EQ(calls(u"COMBINED_MAINTENANCE"_s), 1);
    // The page went with the connection still up: the run stops, and the shell says where.
    EXPECT_EQ(env->messages, QStringList{u"Bakım durduruldu. Bakım 14.12.2026 gününde durdu."_s});
}

TEST_F(MaintenancePageTest, SelectedMonthAndConnection)
{
    freeze(u"2026-12-16 14:05:00"_s);
    MaintenancePage& p = open();
    EXPECT_EQ(p.selectedMonth(), QDate(2026, 12, 1));
    // November lies wholly in the past, so all of its 30 days are offered, whereas the current
    // month ends at today.
    p.setSelectedMonth(QDate(2026, 11, 1));
    auto task = p.start(MaintenanceRange::selectedMonth);
    confirm(false,
            u"01.11.2026 – 30.11.2026 için eksik hello kayıtları tamamlanacak ve 30 günlük özet yeniden "
            u"hesaplanacak.\n\nRaporlar ve grafikler bu süre içinde eski ya da eksik görünebilir. Parça "
            u"kayıtları değişmez. Devam edilsin mi?"_s);
    run(std::move(task));

    settle(*db);
    run(db->close());
    // Losing the connection shuts the buttons that start a run, while the choice of the month
    // stays open.
    ASSERT_TRUE(spinUntil([&] { return !p.periodButton(MaintenanceRange::today)->isEnabled(); }));
    EXPECT_TRUE(p.monthCard()->isEnabled());
}

// The month's card and its button read as one control and its action: one height, one centre line.
TEST_F(MaintenancePageTest, TheMonthAndItsButtonStandOnOneLine)
{
    freeze(u"2026-12-16 14:05:00"_s);
    MaintenancePage& p = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QCoreApplication::processEvents();
    QWidget* card = p.monthCard();
    QPushButton* button = p.periodButton(MaintenanceRange::selectedMonth);
    // Both rectangles are taken in the page's coordinates, as positions relative to different
    // parents could not be compared.
    const QRect cardAt(card->mapTo(&p, QPoint()), card->size());
    const QRect buttonAt(button->mapTo(&p, QPoint()), button->size());
    // The heights need their own check because QRect::center() works in whole pixels: from the
    // same top, heights of 39 and 40 both give a centre 19 below it.
    EXPECT_EQ(buttonAt.height(), cardAt.height());
    EXPECT_EQ(buttonAt.center().y(), cardAt.center().y());
}

TEST_F(MaintenancePageTest, RepairHelloAddsAliveRecordsWhereTheyAreMissing)
{
    // These two tables are not among those named to the fixture's constructor, so the test empties
    // them itself, before and after.
    admin.exec(u"DELETE FROM hellolog"_s);
    admin.exec(u"DELETE FROM mylog"_s);
    // The 10:00:10 record has no alive record near it; the one at 11:00:10 is covered by the alive
    // record 30 seconds later, inserted below. M2's record is on the 17th, a day past the repaired
    // range.
    admin.exec(
        u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) VALUES ('M1', '2026-12-15', '2026-12-15 10:00:10', 'P'),"
        " ('M1', '2026-12-15', '2026-12-15 11:00:10', 'P'), ('M2', '2026-12-17', '2026-12-17 09:00:00', 'P')"_s);
    admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('M1', '2026-12-15', '2026-12-15 11:00:40')"_s);
    // Calls the repository directly: this test is about the rows the procedure leaves, and no page
    // is opened.
    MaintenanceRepository repo(*db);
    run(repo.repairHello(QDate(2026, 12, 15), QDate(2026, 12, 16)));
    // The record without an alive record near it gets one; the covered one and the day outside stay as they were.
    EXPECT_EQ(
        admin.rows(u"SELECT MACHINEID, TIMEID FROM hellolog ORDER BY TIMEID"_s),
        (std::vector<std::vector<QString>>{{u"M1"_s, u"2026-12-15 10:00:10"_s}, {u"M1"_s, u"2026-12-15 11:00:40"_s}}));
    admin.exec(u"DELETE FROM hellolog"_s);
    admin.exec(u"DELETE FROM mylog"_s);
}

// A double click on a period while the server is slow to tell the time: the second press finds the first one asking
// and adds nothing, so one question is asked and the run made once, however the user answers.
TEST_F(MaintenancePageTest, ADoubleClickWhileTheServerIsSlowAsksAndRunsOnce)
{
    freeze(u"2026-12-16 14:05:00"_s);
    MaintenancePage& p = open();
    // The server holds back its answers, so both presses come before any of them.
    HeldQueue slow(*db);
    doubleClick(p.periodButton(MaintenanceRange::yesterday));
    slow.release();

    const auto questions = [] {
        return shownDialogs<ConfirmDialog>();
    };
    ASSERT_TRUE(spinUntil([&] { return !questions().isEmpty(); }));
    // Lets whatever the second press may have started come through, so that a second question
    // would be on screen when they are counted.
    settle(*db);
    EXPECT_EQ(questions().size(), 1);
    // Each question is answered yes once the run before has ended, as a user who did not see two would.
    while (!questions().isEmpty()) {
        questions().last()->confirmButton()->click();
        // All three are needed: the run is over, it has left its message, and no statement is
        // still on its way.
        ASSERT_TRUE(spinUntil([&] { return !p.running() && p.message() && db->pending() == 0; }));
        QApplication::processEvents();
    }
    EXPECT_EQ(p.message(), u"Bakım tamamlandı."_s);
    // "Yesterday" is one repair and one day step, so a second run would show as 2 in either count.
    EXPECT_EQ(calls(u"REPAIR_HELLO"_s), 1);
    EXPECT_EQ(calls(u"COMBINED_MAINTENANCE"_s), 1);
}
