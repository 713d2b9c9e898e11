// DB: the assignment and coefficient-range dialogs preview, write and recompute on the test server.
#include "assign_seed.h"
#include "band_look.h"
#include "core/clock.h"
#include "data/session.h"
#include "data/pending_summaries.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "run_task.h"
#include "cut_session.h"
#include "test_values.h"
#include "tooltip_look.h"
#include "ui/assign/assign_dialog.h"
#include "ui/assign/assign_machines_tab.h"
#include "ui/assign/assign_dialog_widgets.h"
#include "ui/assign/coeff_range_dialog.h"
#include "ui/assign/part_assign_page.h"
#include "ui/theme.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"
#include "write_hold_probe.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kNow = at(u"2026-03-10 12:30:00"_s);

class AssignDialogTest : public DbFixture {
protected:
    AssignDialogTest()
        : DbFixture({u"users"_s, u"aclblocks"_s, u"aclsections"_s, u"machines"_s, u"parts"_s, u"mylog"_s,
                     u"mylogdaily"_s, u"partassignlog"_s, u"proc_calls"_s, u"vardiya"_s, u"vclekran_vardiya"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        installFakePlatform();
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
        admin.exec(u"UNLOCK TABLES"_s);
        freezeServerClock(kNow);
        Clock::setForTesting([] { return kNow; });
        addLoginUser(admin, u"U"_s, u"BIRIM AMIRI"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, NOTE) VALUES ('A', 'Flanş', NULL), ('B', 'Mil', NULL), "
                   "('C', 'Kapak', 'eski not'), ('X', 'Gövde', NULL), ('Y', 'Vida', NULL)"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, LASTPART, LASTKATSAYI, SERVER_IP) "
                   "VALUES ('M1', 'Torna', 'CNC', 'A', 1, '10.0.0.5'), ('M2', 'Pres', 'CNC', 'B', 2, '')"_s);
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        ASSERT_EQ(run(session->load(u"U"_s)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
        parts = run(PartsRepository(*db).all());
        parent = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        admin.exec(u"DROP TRIGGER IF EXISTS test_fail_hour"_s);
        admin.scalar(u"SELECT RELEASE_LOCK('talvoro_cut')"_s);
        parent.reset();
        settle(*db);
        env.reset();
        session.reset();
        Clock::resetForTesting();
        DbFixture::TearDown();
    }
    template <typename D>
    D* openDialog()
    {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            d = parent->findChild<D*>();
            return d && d->initialized() && d->isVisible();
        }));
        return d;
    }
    // The dialog over a period for the first machine, with its list, as the page opens it: in the program's style
    // and fonts.
    QCoro::Task<std::optional<QDateTime>> showPeriodDialog()
    {
        applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
        loadBundledFonts();
        return showAssignDialog(parent.get(), env->context(), {both.first()}, parts, true, std::nullopt);
    }
    // That dialog shown, its machine's list read.
    // Lets the dialog take in what the database answered and fit itself to it.
    void settleFit()
    {
        settle(*db);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    AssignDialog* dialogWithList()
    {
        AssignDialog* d = openDialog<AssignDialog>();
        EXPECT_TRUE(d && spinUntil([d] { return d->initialized() && d->history().has_value(); }));
        return d;
    }
    // That dialog with its list, C assigned over the day without the active part: the run started.
    AssignDialog* runToC()
    {
        AssignDialog* d = dialogWithList();
        if (!d)
            return nullptr;
        d->selectPart(u"C"_s);
        if (!spinUntil([d] { return d->runButton()->isEnabled(); }))
            return nullptr;
        d->alsoActiveBox()->setChecked(false);
        d->runButton()->click();
        return d;
    }
    // A at 09:00 and B at 10:00, six records each; hour 10's recompute fails, and no retry comes within a test.
    void seedAWithBFailingAtTen()
    {
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 6, u"B"_s, u"1"_s);
        failHour(10);
        PendingSummaries::of(*db).setRetryDelay(std::chrono::hours(1));
    }
    void failHour(int hour)
    {
        admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = "
                   "'COMBINEDLOG' AND JSON_VALUE(NEW.ARGS, '$[1]') = '%1' THEN SIGNAL SQLSTATE '45000' SET "
                   "MESSAGE_TEXT = 'injected'; END IF"_s.arg(hour));
    }
    // A dialog whose change left an hour waiting (`failed` starts its line), its error line `line`: once the failing
    // hour is let through and the background's retry comes while the dialog is open, the line reads `done` in the
    // muted colour and `hours` are recomputed.
    void expectWaitingHoursSettle(const std::function<QString()>& text, const QLabel* line, const QString& failed,
                                  const QString& done, const QStringList& hours)
    {
        PendingSummaries& pending = PendingSummaries::of(*db);
        const QColor errorInk = line->palette().color(QPalette::WindowText);
        EXPECT_TRUE(text().startsWith(failed)) << text().toStdString();
        admin.exec(u"DROP TRIGGER test_fail_hour"_s);
        pending.setRetryDelay(std::chrono::milliseconds(0));
        ASSERT_TRUE(spinUntil([&text, &done] { return text() == done; })) << text().toStdString();
        EXPECT_EQ(combinedHours(admin), hours);
        EXPECT_TRUE(pending.isEmpty());
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), done);
        EXPECT_NE(line->palette().color(QPalette::WindowText), errorInk) << "no longer told as a failure";
    }
    // Journal rows that meet the condition wait for a lock the test holds: the write stops there for a cut.
    void holdJournalRows(const QString& condition)
    {
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
        admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON partassignlog FOR EACH ROW IF %1 THEN "
                   "DO GET_LOCK('talvoro_cut', 60); END IF"_s.arg(condition));
    }
    // Lets the held write go on; true once the cut session is gone from the server, its transaction rolled back.
    bool releaseCut(const ProxiedConnection& cut)
    {
        admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
        admin.exec(u"DROP TRIGGER test_fail_hour"_s);
        return cut.waitForSessionEnd(admin);
    }
    // One block of X in three runs (×1, ×2, ×1), an hour apart; the machine runs another part now.
    void seedThreeRunsOfX()
    {
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 08:00:00"_s, 10, u"X"_s, u"1"_s);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"X"_s, u"2"_s);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 10, u"X"_s, u"1"_s);
    }
    // Over 08:00–11:00, X chosen and ×3 typed.
    bool chooseXTimesThree(CoeffRangeDialog* d)
    {
        d->startField()->edit()->setText(u"08:00"_s);
        d->endField()->edit()->setText(u"11:00"_s);
        if (!spinUntil([d] { return d->blocks().has_value(); }) || d->partRows().size() != 1)
            return false;
        QTest::mouseClick(d->partRows().first(), Qt::LeftButton);
        d->coeffField()->setText(u"3"_s);
        return d->canRun();
    }
    int runsStatements()
    {
        int n = 0;
        for (const QString& s : takeStatements())
            n += s.contains(u"SUM(YENI)"_s) ? 1 : 0;
        return n;
    }

    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    QList<Part> parts;
    std::unique_ptr<QWidget> parent;
    const QList<AssignTarget> both{{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}, {u"M2"_s, u"Pres"_s, u"B"_s, 2.0}};
};

} // namespace

TEST_F(AssignDialogTest, RangeModeOverTwoMachinesPreviewsAndWritesUnderOneStamp)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 30, u"A"_s, u"2"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 5, u"C"_s, u"1"_s);
    seedPartRecords(admin, u"M2"_s, u"2026-03-10 11:00:00"_s, 12, u"B"_s, u"1.5"_s);
    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), both, parts, true, std::nullopt);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d);
    // No shift holds the server time: "Bugün", from midnight to now.
    EXPECT_EQ(d->preset(), AssignPreset::today);
    EXPECT_FALSE(d->presetButton(AssignPreset::shift)->isEnabled());
    EXPECT_EQ(d->startField()->edit()->text(), u"10.03.2026 00:00:00"_s);
    EXPECT_EQ(d->endField()->edit()->text(), u"10.03.2026 12:30:00"_s);
    EXPECT_TRUE(d->alsoActive());
    ASSERT_TRUE(spinUntil([d] { return d->preview().has_value(); }));
    EXPECT_EQ(d->previewLabel()->text(), u"Listeden atanacak iş kodunu seçin."_s);
    EXPECT_FALSE(d->runButton()->isEnabled());
    EXPECT_EQ(d->windowTitle(), u"2 makinaya iş ata"_s);

    d->searchField()->setText(u"kap"_s);
    ASSERT_EQ(d->partList()->count(), 1);
    QListWidgetItem* item = d->partList()->item(0);
    QTest::mouseClick(d->partList()->viewport(), Qt::LeftButton, {}, d->partList()->visualItemRect(item).center());
    ASSERT_TRUE(d->chosenPart());
    EXPECT_EQ(d->chosenPart()->partId, u"C"_s);
    EXPECT_EQ(d->noteField()->toPlainText(), u"eski not"_s);
    EXPECT_EQ(
        d->previewLabel()->text(),
        u"Torna: 30 parça kaydı C olacak (A ×2 → 30); 5 kayıt zaten C.\nPres: 12 parça kaydı C olacak (B ×1,5 → 12).\n"
        "Dikkat: 30 kaydın katsayısı ×2, 12 kaydın katsayısı ×1,5; hepsi ×1 olacak.\n"
        "2 saatlik özet yeniden hesaplanacak."_s);
    EXPECT_EQ(d->runButton()->text(), u"42 kaydı güncelle"_s);
    EXPECT_EQ(d->alsoActiveBox()->text(), u"Makinanın aktif işi de C olsun"_s);

    // A changed note goes in with the run: one change for the close of the window, from the note to the last hour.
    d->noteField()->setPlainText(u"yeni not"_s);
    WriteHoldProbe probe(*db);
    d->runButton()->click();
    const std::optional<QDateTime> stamp = run(std::move(task));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, kNow);
    EXPECT_TRUE(probe.heldThroughout()) << probe.trace().toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT NOTE FROM parts WHERE PARTID = 'C'"_s), u"yeni not"_s);
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:35"_s);
    EXPECT_EQ(partRecords(admin, u"mylogdaily"_s, u"M2"_s), u"Cx1:12"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(DISTINCT ZAMANDAMGASI) FROM partassignlog"_s),
              u"2026-03-10 12:30:00"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(LASTPART ORDER BY MACHINEID) FROM machines"_s), u"C,C"_s);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 9"_s, u"2026-03-10 11"_s}));
}

// The calendar buttons beside the range's fields are icon buttons with the one look under the pointer, the key
// colour's tint, not the base style's raised square buttons; in a dark and a light set.
TEST_F(AssignDialogTest, TheCalendarButtonsHaveTheOneLookOfIconButtons)
{
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), both, parts, true, std::nullopt);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([d] { return d->preview().has_value(); }));
    int calendars = 0;
    for (const QToolButton* b : d->findChildren<QToolButton*>())
        calendars += b->isVisible() && b->toolTip() == u"Takvimden seç"_s;
    EXPECT_EQ(calendars, 2);
    for (const AppColors& set : {AppThemes::defaultSet(), AppThemes::all().at(6)}) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        QCoreApplication::processEvents();
        EXPECT_EQ(iconButtonsOffLook(d), QStringList());
    }
    d->cancelButton()->click();
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

// Another client deleted the chosen part: "Notu kaydet" says so and the typed note stays.
TEST_F(AssignDialogTest, ANoteOfAPartAnotherClientDeletedIsNotToldAsSaved)
{
    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), both, parts, true, std::nullopt);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d);
    d->searchField()->setText(u"kap"_s);
    ASSERT_EQ(d->partList()->count(), 1);
    QListWidgetItem* item = d->partList()->item(0);
    QTest::mouseClick(d->partList()->viewport(), Qt::LeftButton, {}, d->partList()->visualItemRect(item).center());
    ASSERT_TRUE(d->chosenPart());
    d->noteField()->setPlainText(u"yeni not"_s);
    admin.exec(u"DELETE FROM parts WHERE PARTID = 'C'"_s);
    ASSERT_TRUE(d->saveNoteButton()->isVisible());
    QTest::mouseClick(d->saveNoteButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
    EXPECT_EQ(d->errorText(), u"Not kaydedilemedi: İş kodu bulunamadı; silinmiş olabilir."_s);
    EXPECT_EQ(d->noteField()->toPlainText(), u"yeni not"_s);
    EXPECT_TRUE(d->noteChanged());
    d->reject();
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

TEST_F(AssignDialogTest, TypingIsDebouncedAndAStalePreviewIsDropped)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 11:00:00"_s, 4, u"B"_s, u"1"_s);
    AssignDialog d(env->context(), {both.first()}, parts, true, std::nullopt, parent.get());
    d.show();
    ASSERT_TRUE(spinUntil([&d] { return d.preview().has_value() && d.history().has_value(); }));
    EXPECT_EQ(d.history()->size(), 2);
    takeStatements();
    // Two edits within 500 ms: one read, for the second text.
    d.startField()->edit()->setText(u"10:30"_s);
    d.startField()->edit()->setText(u"10:50"_s);
    EXPECT_EQ(d.preset(), AssignPreset::custom);
    EXPECT_FALSE(d.preview().has_value());
    ASSERT_TRUE(spinUntil([&d] { return d.preview().has_value(); }));
    EXPECT_EQ(runsStatements(), 1);
    EXPECT_EQ(d.preview()->value(u"M1"_s).size(), 1);

    // A slow read overtaken by a newer edit is dropped.
    const int applied = d.previewLoadsApplied();
    AdminConnection locker;
    locker.exec(u"LOCK TABLES mylog WRITE"_s);
    d.presetButton(AssignPreset::lastHour)->click();
    ASSERT_TRUE(spinUntil([this] { return statements.join(u' ').contains(u"SUM(YENI)"_s); }));
    d.startField()->edit()->setText(u"08:00"_s);
    locker.exec(u"UNLOCK TABLES"_s);
    ASSERT_TRUE(spinUntil([&d] { return d.preview().has_value(); }));
    EXPECT_EQ(d.previewLoadsApplied(), applied + 1);
    EXPECT_EQ(d.preview()->value(u"M1"_s).size(), 2); // the 08:00 range, not the last hour

    // The calendar button's pickers fill the field as typing does, keeping the seconds, and read again.
    d.startField()->calendarButton()->click();
    DatePickerDialog* dates = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dates = d.findChild<DatePickerDialog*>()) && dates->isVisible(); }));
    dates->calendar()->setSelectedDate(QDate(2026, 3, 10));
    dates->accept();
    TimePickerDialog* times = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (times = d.findChild<TimePickerDialog*>()) && times->isVisible(); }));
    times->timeEdit()->setTime(QTime(10, 55));
    times->accept();
    EXPECT_EQ(d.startField()->edit()->text(), u"10.03.2026 10:55:00"_s);
    EXPECT_FALSE(d.preview().has_value());
    ASSERT_TRUE(spinUntil([&d] { return d.preview().has_value(); }));
    EXPECT_EQ(d.previewLoadsApplied(), applied + 2);
    EXPECT_EQ(d.preview()->value(u"M1"_s).size(), 1); // from 10:55 only the B records
}

TEST_F(AssignDialogTest, FailedRecomputeIsToldAndTheRetryRecomputesTheLeftHours)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 6, u"B"_s, u"1"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 11:00:00"_s, 6, u"A"_s, u"1"_s);
    failHour(10);
    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), {both.first()}, parts, true, std::nullopt);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d);
    d->selectPart(u"C"_s);
    ASSERT_TRUE(spinUntil([d] { return d->runButton()->isEnabled(); }));
    d->alsoActiveBox()->setChecked(false);
    // A low window: the error line at the end of the form lies below the fold.
    d->resize(d->width(), d->minimumSizeHint().height());
    const RecomputeLines& lines = d->recomputeLines();
    const QWidget* viewport = lines.scroll->viewport();
    const auto inView = [&] {
        const QRect line(lines.error->mapTo(viewport, QPoint(0, 0)), lines.error->size());
        return lines.error->isVisible() && viewport->rect().contains(line);
    };
    ASSERT_LT(viewport->height(), lines.scroll->widget()->height()) << "the form must be longer than its view";
    d->runButton()->click();
    ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
    EXPECT_EQ(d->errorText(),
              u"Atama kaydedildi ama 1 saatlik özet yeniden hesaplanamadı: Beklenmeyen bir hata oluştu. Özetler "
              "bağlantı varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden hesaplanır (program "
              "kapatılsa da sonraki açılışta)."_s);
    EXPECT_EQ(lines.error->text(), d->errorText());
    EXPECT_TRUE(inView());
    EXPECT_TRUE(d->isVisible());
    // The recompute ended with the failure: no line saying it still runs above the text saying it did not.
    EXPECT_FALSE(lines.bar->isVisible());
    EXPECT_FALSE(lines.text->isVisible());
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:18"_s);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 9"_s, u"2026-03-10 11"_s}))
        << "the failing hour holds back no other";

    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    // Offered again once the records are read anew.
    ASSERT_TRUE(spinUntil([d] { return d->runButton()->isEnabled(); }));
    d->runButton()->click();
    const std::optional<QDateTime> stamp = run(std::move(task));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, kNow.addSecs(1));
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 9"_s, u"2026-03-10 11"_s, u"2026-03-10 10"_s}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s), u"3"_s);
}

// A run that stored its change but left an hour waiting: the dialog reads the records again, so the preview, the
// button and the history show them as the run left them, not as they were before it.
TEST_F(AssignDialogTest, AStoredRunWithAFailedRecomputeReadsTheRecordsAgain)
{
    seedAWithBFailingAtTen();
    QCoro::Task<std::optional<QDateTime>> task = showPeriodDialog();
    AssignDialog* d = runToC();
    ASSERT_TRUE(d);
    const auto historyParts = [d] {
        QStringList out;
        for (const PartRun& r : d->history().value_or(QList<PartRun>()))
            out << r.partId;
        return out;
    };
    EXPECT_EQ(historyParts(), (QStringList{u"B"_s, u"A"_s})) << "as read at the opening";
    const int loads = d->previewLoadsApplied();
    ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
    EXPECT_TRUE(d->errorText().startsWith(u"Atama kaydedildi ama 1 saatlik özet yeniden hesaplanamadı"_s))
        << d->errorText().toStdString();
    ASSERT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:12"_s);
    ASSERT_TRUE(spinUntil([d, loads] { return d->previewLoadsApplied() > loads; })) << "the runs read again";
    EXPECT_EQ(d->actionLabel(), u"Özetleri yeniden hesapla"_s) << "nothing is left to re-code";
    EXPECT_TRUE(d->runButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return historyParts() == QStringList{u"C"_s}; }))
        << historyParts().join(u' ').toStdString();
    EXPECT_TRUE(d->errorText().startsWith(u"Atama kaydedildi ama"_s)) << "the failure's line stays";

    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    d->runButton()->click();
    EXPECT_TRUE(run(std::move(task)));
}

// An hour another copy of the program left waits, and another recompute of it holds its lock: the background
// recompute waits for it on a connection of its own. The dialog meanwhile reads, re-codes another hour, recomputes
// that one and closes with no word of the held hour, which goes through once its lock is free.
TEST_F(AssignDialogTest, AnHourHeldElsewhereHoldsBackNeitherTheDialogNorItsRun)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
    {
        AppDatabase copy(db->settings());
        PendingSummaries::of(copy).add({wallAt(u"2026-03-10 07:00:00"_s)});
    }
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(std::chrono::hours(1));
    ASSERT_TRUE(holdHourLock(admin, u"2026-03-10"_s, 7));
    auto release = qScopeGuard([this] { releaseHourLock(admin, u"2026-03-10"_s, 7); });
    pending.startBackgroundRun();
    ASSERT_TRUE(spinUntil([&] { return sessionsWaitingForALock(admin) == 1; }));

    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), {both.first()}, parts, true, std::nullopt);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d) << "it reads while the hour waits";
    d->selectPart(u"C"_s);
    ASSERT_TRUE(spinUntil([d] { return d->runButton()->isEnabled(); }));
    d->alsoActiveBox()->setChecked(false);
    d->runButton()->click();
    ASSERT_TRUE(spinUntil([&] { return task.isReady(); })) << "the run does not wait for hour 7";
    EXPECT_EQ(run(std::move(task)), kNow) << "closed with its stamp, no failure told";
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:6"_s);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 7"_s, u"2026-03-10 9"_s})) << "hour 7's call waits";
    EXPECT_EQ(sessionsWaitingForALock(admin), 1);
    EXPECT_EQ(db->pendingWrites(), 0);

    releaseHourLock(admin, u"2026-03-10"_s, 7);
    release.dismiss();
    ASSERT_TRUE(spinUntil([&] { return pending.isEmpty() && !pending.backgroundRunning(); }));
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 7"_s, u"2026-03-10 9"_s}));
}

// Hours a stored change left waiting are recomputed on their own while its dialog is still open: the dialog's line
// says so then, in the muted colour, not the count it had when the change stopped.
TEST_F(AssignDialogTest, TheLineAboutWaitingHoursIsBroughtUpToDateWhenTheyAreRecomputed)
{
    seedAWithBFailingAtTen();
    QCoro::Task<std::optional<QDateTime>> task = showPeriodDialog();
    AssignDialog* d = runToC();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
    expectWaitingHoursSettle([d] { return d->errorText(); }, d->recomputeLines().error,
                             u"Atama kaydedildi ama 1 saatlik özet yeniden hesaplanamadı: "_s,
                             u"Atama kaydedildi; yeniden hesaplanamayan saatlik özetler de sonradan hesaplandı."_s,
                             {u"2026-03-10 9"_s, u"2026-03-10 10"_s});
    // The one muted line leaves no band in the form's view where the failure's lines were, unless the machine's list
    // beside it holds the dialog that high.
    const QScrollArea* form = d->recomputeLines().scroll;
    const auto band = [form] {
        const QWidget* inner = form->widget();
        const int needs = inner->hasHeightForWidth() ? inner->heightForWidth(form->viewport()->width())
                                                     : inner->sizeHint().height();
        return form->viewport()->height() - needs;
    };
    EXPECT_TRUE(spinUntil([&] { return band() <= 0 || d->height() == d->minimumSizeHint().height(); }))
        << band() << " px of band in a dialog " << d->height() << " high";

    d->cancelButton()->click();
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

// An hour another copy left waits after its own recompute failed: it is the background's, so a dialog with nothing to
// re-code offers no recompute for it. (A press that left an hour of its own does: see the test above.)
TEST_F(AssignDialogTest, AnHourOthersLeftOffersNoRecomputeInTheDialog)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"C"_s, u"1"_s);
    {
        AppDatabase copy(db->settings());
        PendingSummaries::of(copy).add({wallAt(u"2026-03-10 07:00:00"_s)});
    }
    failHour(7);
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(std::chrono::hours(1));
    pending.startBackgroundRun();
    ASSERT_TRUE(spinUntil([&] { return !pending.backgroundRunning(); }));
    ASSERT_EQ(pending.hours(), QList<QDateTime>{wallAt(u"2026-03-10 07:00:00"_s)});

    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), {both.first()}, parts, true, std::nullopt);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d);
    d->selectPart(u"C"_s);
    d->alsoActiveBox()->setChecked(false);
    ASSERT_TRUE(spinUntil([d] { return d->preview().has_value(); }));
    EXPECT_EQ(d->actionLabel(), u"0 kaydı güncelle"_s);
    EXPECT_FALSE(d->runButton()->isEnabled());
    d->cancelButton()->click();
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

// While the touched hours are recomputed (here the first waits for another recompute of it), the line under the bar
// shows whole: as wide and as high as its text.
TEST_F(AssignDialogTest, TheRecomputeLineShowsWholeWhileTheHoursAreRecomputed)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
    const QString lock = u"CONCAT(DATABASE(), '.COMBINEDLOG 2026-03-10 9')"_s;
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK("_s + lock + u", 0)"_s), u"1"_s);
    const auto release = qScopeGuard([&] { admin.scalar(u"SELECT RELEASE_LOCK("_s + lock + u")"_s); });
    QCoro::Task<std::optional<QDateTime>> task = showPeriodDialog();
    AssignDialog* d = runToC();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([&] { return d->progress() && combinedHours(admin) == QStringList{u"2026-03-10 9"_s}; }));
    const RecomputeLines& lines = d->recomputeLines();
    // The layout has taken the line in.
    ASSERT_TRUE(spinUntil([&] { return lines.text->isVisible() && !lines.text->geometry().isEmpty(); }));
    QCoreApplication::processEvents();
    const QLabel* text = lines.text;
    EXPECT_EQ(text->text(), u"Saatlik özetler yeniden hesaplanıyor..."_s);
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GE(text->height(), text->fontMetrics().height());
    const QWidget* viewport = lines.scroll->viewport();
    EXPECT_TRUE(viewport->rect().contains(QRect(text->mapTo(viewport, QPoint()), text->size())))
        << "in view under the bar";

    admin.scalar(u"SELECT RELEASE_LOCK("_s + lock + u")"_s);
    const std::optional<QDateTime> stamp = run(std::move(task));
    EXPECT_TRUE(stamp);
}

// The connection drops while a run's change waits before its commit: what the user reads comes from what committed.
// Cut before anything committed, nothing is claimed and nothing waits; cut after the first run committed, that run
// is told and its hour waits. The dialog is closed then ("Vazgeç"): the hour does not go with it, and is recomputed
// when the connection is back.
TEST_F(AssignDialogTest, ARunCutByTheConnectionTellsWhatCommittedAndItsHoursOutliveTheDialog)
{
    struct Case {
        const char* name;
        QString held; // the journal row the cut comes at
        QString error;
        QString records;
        QStringList recomputedOnReturn;
    };
    const Case cases[] = {
        {"cut before the first commit",
         u"NEW.OLDPARTID = 'A' AND HOUR(NEW.STARTTIME) = 9"_s,
         u"Atama yapılamadı: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s,
         u"Ax1:12 Bx1:6"_s,
         {}},
        {"cut after the first run committed",
         u"NEW.OLDPARTID = 'B'"_s,
         u"Atama yapılamadı: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin. İşlem yarıda kaldı; o "
         "ana kadar 1 kayıt grubu (6 kayıt) yeni iş koduna geçti. 1 saatlik özet yeniden hesaplanmadı; bağlantı "
         "varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden hesaplanır (program kapatılsa da sonraki "
         "açılışta)."_s,
         u"Cx1:6 Bx1:6 Ax1:6"_s,
         {u"2026-03-10 9"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 6, u"B"_s, u"1"_s);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 11:00:00"_s, 6, u"A"_s, u"1"_s);
        ProxiedConnection cut(u"2026-03-10 12:30:00"_s);
        AppDatabase& viaProxy = cut.db;
        UserSession proxySession(viaProxy, u"2.0.0.1"_s);
        ASSERT_EQ(run(proxySession.load(u"U"_s)), std::nullopt);
        PageEnv proxyEnv(viaProxy, proxySession);
        QCoro::Task<std::optional<QDateTime>> task =
            showAssignDialog(parent.get(), proxyEnv.context(), {both.first()}, parts, true, std::nullopt);
        AssignDialog* d = openDialog<AssignDialog>();
        ASSERT_TRUE(d);
        d->selectPart(u"C"_s);
        ASSERT_TRUE(spinUntil([d] { return d->runButton()->isEnabled(); }));
        d->alsoActiveBox()->setChecked(false);
        holdJournalRows(c.held);
        d->runButton()->click();
        ASSERT_TRUE(cut.waitForUserLock(admin));
        cut.proxy.cut();
        ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
        EXPECT_EQ(d->errorText(), c.error);
        ASSERT_TRUE(releaseCut(cut));
        EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), c.records);
        EXPECT_TRUE(combinedHours(admin).isEmpty());

        // "Vazgeç": the dialog goes, with the writer it held.
        d->cancelButton()->click();
        EXPECT_EQ(run(std::move(task)), std::nullopt);
        settle(viaProxy);
        QSignalSpy recomputed(&PendingSummaries::of(viaProxy), &PendingSummaries::waitingRecomputed);
        cut.open(u"2026-03-10 12:30:00"_s);
        if (!c.recomputedOnReturn.isEmpty()) {
            ASSERT_TRUE(spinUntil([&] { return recomputed.size() == 1; }));
            EXPECT_EQ(recomputed.first().first().toInt(), 1);
        }
        settle(viaProxy);
        EXPECT_EQ(combinedHours(admin), c.recomputedOnReturn);
        EXPECT_TRUE(PendingSummaries::of(viaProxy).isEmpty());
        run(viaProxy.close());
    }
}

TEST_F(AssignDialogTest, ABusyDialogRefusesToCloseAndSurvivesItsParent)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
    auto* d = new AssignDialog(env->context(), {both.first()}, parts, false, std::nullopt, parent.get());
    QPointer<AssignDialog> guard(d);
    d->show();
    ASSERT_TRUE(spinUntil([d] { return d->initialized(); }));
    d->selectPart(u"B"_s);
    // The field says what it holds: the text "× " before the number, not a bare icon.
    const QList<QLabel*> prefix = d->coeffField()->findChildren<QLabel*>();
    ASSERT_EQ(prefix.size(), 1);
    EXPECT_EQ(prefix.first()->text(), u"× "_s);
    EXPECT_TRUE(prefix.first()->isVisible());
    EXPECT_GE(d->coeffField()->textMargins().left() + 1, prefix.first()->geometry().right());
    EXPECT_TRUE(d->coeffField()->actions().isEmpty());
    d->coeffField()->setText(u"0,00004"_s);
    EXPECT_TRUE(d->coeffError()->isVisible());
    EXPECT_FALSE(d->runButton()->isEnabled());
    d->coeffField()->setText(u"2.5"_s);
    EXPECT_EQ(d->previewLabel()->text(), u"Torna: A → B ×2,5"_s);
    EXPECT_EQ(d->runButton()->text(), u"Aktif işi değiştir"_s);

    AdminConnection locker;
    locker.exec(u"LOCK TABLES partassignlog WRITE"_s);
    d->runButton()->click();
    EXPECT_TRUE(d->busy());
    d->reject();
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    // The page goes away while the write waits: the write still ends, nothing crashes.
    parent.reset();
    EXPECT_TRUE(guard.isNull());
    locker.exec(u"UNLOCK TABLES"_s);
    settle(*db);
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(LASTPART, ' ', LASTKATSAYI) FROM machines WHERE MACHINEID='M1'"_s),
              u"B 2.5000"_s);
}

// Another client's assignment commits while this dialog's change of the active part is on its way (as its write's
// transaction starts): the journal names that part as the one replaced, so an undo restores it.
TEST_F(AssignDialogTest, AnActivePartAssignedMeanwhileIsJournalledAsTheOneReplaced)
{
    auto* d = new AssignDialog(env->context(), {both.first()}, parts, false, std::nullopt, parent.get());
    d->show();
    ASSERT_TRUE(spinUntil([d] { return d->initialized(); }));
    d->selectPart(u"C"_s);
    ASSERT_TRUE(d->runButton()->isEnabled());
    bool done = false;
    const QMetaObject::Connection hook =
        QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
            if (done || sql != u"START TRANSACTION"_s)
                return;
            done = true;
            admin.exec(
                u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, STARTTIME, ENDTIME, "
                "ZAMANDAMGASI) VALUES ('V', 'M1', 'A', 'B', '1970-01-01', '1970-01-01', '2026-03-10 12:00:00')"_s);
            admin.exec(u"UPDATE machines SET LASTPART='B' WHERE MACHINEID='M1'"_s);
        });
    const auto unhook = qScopeGuard([&] { QObject::disconnect(hook); });
    d->runButton()->click();
    ASSERT_TRUE(spinUntil([d] { return !d->busy(); }));
    EXPECT_TRUE(done);
    EXPECT_EQ(d->errorText(), QString());
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(LASTPART, ' ', LASTKATSAYI) FROM machines WHERE MACHINEID='M1'"_s),
              u"C 1.0000"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(CONCAT(USERNAME, ' ', OLDPARTID, '>', PARTID) ORDER BY ID) FROM "
                           "partassignlog"_s),
              u"V A>B,U B>C"_s);
}

// The second run's records were re-coded by another client after the dialog read them: the assignment stops with
// the reason, and the first run, committed, has its hour recomputed all the same.
TEST_F(AssignDialogTest, ARunRefusedMidwayIsToldAndTheRunBeforeItIsRecomputed)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 6, u"B"_s, u"1"_s);
    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), {both.first()}, parts, true, std::nullopt);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d);
    d->selectPart(u"C"_s);
    ASSERT_TRUE(spinUntil([d] { return d->runButton()->isEnabled(); }));
    d->alsoActiveBox()->setChecked(false);
    int transactions = 0;
    const QMetaObject::Connection hook =
        QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
            if (sql == u"START TRANSACTION"_s && ++transactions == 2)
                admin.exec(u"UPDATE mylog SET PARTID='D' WHERE MACHINEID='M1' AND PARTID='B'"_s);
        });
    const auto unhook = qScopeGuard([&] { QObject::disconnect(hook); });
    d->runButton()->click();
    ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
    EXPECT_TRUE(d->errorText().startsWith(u"Atama yapılamadı: Torna makinasının "_s)) << d->errorText().toStdString();
    EXPECT_TRUE(d->errorText().contains(u"bu arada değişmiş"_s)) << d->errorText().toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:6 Dx1:6"_s);
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 9"_s});
    d->reject();
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

// Records without a coefficient count for nothing in the summaries: the assignment's preview and history and the
// coefficient dialog all show them as ×0, and the assignment announces and writes ×1 for them.
TEST_F(AssignDialogTest, RecordsWithoutACoefficientReadTimesZeroInBothDialogs)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 3, u"A"_s, u"NULL"_s);

    QCoro::Task<bool> coeffTask = showCoeffRangeDialog(parent.get(), env->context(), u"M1"_s, u"Torna"_s, parts);
    CoeffRangeDialog* c = openDialog<CoeffRangeDialog>();
    ASSERT_TRUE(c);
    ASSERT_TRUE(spinUntil([c] { return c->blocks().has_value() && c->partRows().size() == 1; }));
    QStringList blockLines;
    for (const QLabel* l : c->partRows().first()->findChildren<QLabel*>())
        blockLines << l->text();
    EXPECT_TRUE(blockLines.join(u'|').contains(u"3 kayıt · ×0"_s)) << blockLines.join(u'|').toStdString();
    c->reject();
    EXPECT_FALSE(run(std::move(coeffTask)));

    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), {both.first()}, parts, true, std::nullopt);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([d] { return d->preview().has_value() && d->history().has_value(); }));
    QStringList historyLabels;
    for (const QLabel* l : d->historyPanel()->findChildren<QLabel*>())
        historyLabels << l->text();
    EXPECT_EQ(historyLabels.count(u"A ×0"_s), 3) << historyLabels.join(u'|').toStdString();
    d->selectPart(u"C"_s);
    EXPECT_EQ(d->previewLabel()->text(),
              u"3 parça kaydı C olacak (A ×0 → 3).\n"
              "Dikkat: 3 kaydın katsayısı ×0; hepsi ×1 olacak.\n"
              "1 saatlik özet yeniden hesaplanacak."_s);
    d->runButton()->click();
    ASSERT_TRUE(run(std::move(task)));
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:3"_s);
}

TEST_F(AssignDialogTest, SegmentModeRecodesOnlyTheRun)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"2"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:01:00"_s, 6, u"A"_s, u"1"_s);
    const PartRun segment{u"A"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:50"_s), 6, 2.0};
    QCoro::Task<std::optional<QDateTime>> task =
        showAssignDialog(parent.get(), env->context(), {both.first()}, parts, false, segment);
    AssignDialog* d = openDialog<AssignDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), u"Bölümün iş kodunu değiştir"_s);
    EXPECT_FALSE(d->presetButton(AssignPreset::today)->isVisibleTo(d));
    EXPECT_FALSE(d->coeffField()->isVisibleTo(d));
    EXPECT_FALSE(d->historyPanel());
    EXPECT_EQ(d->startField()->edit()->text(), u"10.03.2026 09:00:00"_s);
    d->selectPart(u"B"_s);
    ASSERT_TRUE(spinUntil([d] { return d->runButton()->isEnabled(); }));
    EXPECT_EQ(d->runButton()->text(), u"6 kaydı güncelle"_s);
    d->runButton()->click();
    ASSERT_TRUE(run(std::move(task)));
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Bx1:6 Ax1:6"_s);
    EXPECT_EQ(admin.scalar(u"SELECT LASTPART FROM machines WHERE MACHINEID='M1'"_s), u"A"_s);
}

TEST_F(AssignDialogTest, CoeffRangeDialogOnXYXRecodesWholeBlocksAndTheLiveRow)
{
    // X 08:00–08:10, Y 09:00, X again from 10:00 and still running (the machine's active part).
    admin.exec(u"UPDATE machines SET LASTPART='X' WHERE MACHINEID='M1'"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 08:00:00"_s, 60, u"X"_s, u"1"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 30, u"Y"_s, u"1"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 40, u"X"_s, u"2"_s);
    // Records of X from before the rights limit (three days back for BIRIM AMIRI) on another machine.
    QCoro::Task<bool> task = showCoeffRangeDialog(parent.get(), env->context(), u"M1"_s, u"Torna"_s, parts);
    CoeffRangeDialog* d = openDialog<CoeffRangeDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), u"Torna · Geçmişe katsayı uygula"_s);
    d->startField()->edit()->setText(u"08:05"_s);
    d->endField()->edit()->setText(u"10:02"_s);
    ASSERT_TRUE(spinUntil([d] { return d->blocks().has_value(); }));
    ASSERT_EQ(d->partRows().size(), 2);
    QTest::mouseClick(d->partRows().first(), Qt::LeftButton);
    ASSERT_EQ(d->selectedPart(), u"X"_s);
    EXPECT_EQ(d->coeffField()->text(), u"1"_s);
    const QList<QLabel*> prefix = d->coeffField()->findChildren<QLabel*>();
    ASSERT_EQ(prefix.size(), 1);
    EXPECT_EQ(prefix.first()->text(), u"× "_s);
    d->coeffField()->setText(u"3"_s);
    EXPECT_EQ(d->summary(),
              u"X bloğundaki 100 kayıt ×3 sayılacak. Blok aralığın dışına taşıyor; bloğun tamamı değişir. "
              "Blok sürüyor; bundan sonra gelen kayıtlar da ×3 sayılır. Verim değişmez."_s);
    EXPECT_EQ(d->applyButton()->text(), u"100 kaydı güncelle"_s);
    d->applyButton()->click();
    EXPECT_TRUE(run(std::move(task)));
    // Both X blocks entirely, beyond the range; Y untouched; the active coefficient too.
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Xx3:100 Yx1:30"_s);
    EXPECT_EQ(admin.scalar(u"SELECT LASTKATSAYI FROM machines WHERE MACHINEID='M1'"_s), u"3.0000"_s);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 8"_s, u"2026-03-10 10"_s}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME='VCLEKRAN_PREPARE_VARDIYA'"_s), u"1"_s);
}

// The summary box takes the border of the set in effect, also after a change of set while the dialog is open.
TEST_F(AssignDialogTest, CoeffRangeSummaryBoxFollowsAChangeOfSet)
{
    QCoro::Task<bool> task = showCoeffRangeDialog(parent.get(), env->context(), u"M1"_s, u"Torna"_s, parts);
    CoeffRangeDialog* d = openDialog<CoeffRangeDialog>();
    ASSERT_TRUE(d);
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        EXPECT_TRUE(d->summaryLabel()->styleSheet().contains(u"1px solid "_s + set.border.name()));
    }
    d->reject();
    EXPECT_FALSE(run(std::move(task)));
}

TEST_F(AssignDialogTest, CoeffRangeRowsBeforeTheLimitCannotBeChosen)
{
    admin.exec(u"UPDATE machines SET LASTPART='Y' WHERE MACHINEID='M1'"_s);
    // X started one second before midnight three days back.
    seedPartRecords(admin, u"M1"_s, u"2026-03-06 23:59:59"_s, 10, u"X"_s, u"1"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"Y"_s, u"1"_s);
    CoeffRangeDialog d(env->context(), u"M1"_s, u"Torna"_s, parts, parent.get());
    d.show();
    ASSERT_TRUE(spinUntil([&d] { return d.initialized(); }));
    d.startField()->edit()->setText(u"07.03 00:00"_s);
    d.endField()->edit()->setText(u"10:00"_s);
    ASSERT_TRUE(spinUntil([&d] { return d.blocks().has_value(); }));
    ASSERT_EQ(d.partRows().size(), 2);
    QTest::mouseClick(d.partRows().first(), Qt::LeftButton);
    EXPECT_FALSE(d.selectedPart().has_value());
    EXPECT_FALSE(d.coeffField()->isEnabled());
    EXPECT_EQ(d.applyButton()->text(), u"Uygula"_s);
    // A start one second before the limit is refused as a range.
    d.startField()->edit()->setText(u"06.03 23:59"_s);
    EXPECT_EQ(d.rangeError(), u"En fazla 3 gün geriye katsayı uygulayabilirsiniz."_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s), u"0"_s);
}

// The rights limit is that of the moment "Uygula" is pressed: a window opened before midnight reaches no further back
// after it than the new day allows (three days for BIRIM AMIRI).
TEST_F(AssignDialogTest, CoeffRangeLeftOpenOverMidnightReachesBackOnlyAsFarAsTheRightsAllowThen)
{
    admin.exec(u"UPDATE machines SET LASTPART='Y' WHERE MACHINEID='M1'"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-07 10:00:00"_s, 10, u"X"_s, u"1"_s);
    const QDateTime evening = at(u"2026-03-10 23:59:00"_s);
    freezeServerClock(evening);
    Clock::setForTesting([evening] { return evening; });
    QCoro::Task<bool> task = showCoeffRangeDialog(parent.get(), env->context(), u"M1"_s, u"Torna"_s, parts);
    CoeffRangeDialog* d = openDialog<CoeffRangeDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([d] { return d->initialized(); }));
    d->startField()->edit()->setText(u"07.03 10:00"_s);
    d->endField()->edit()->setText(u"07.03 11:00"_s);
    ASSERT_TRUE(spinUntil([d] { return d->blocks().has_value(); }));
    ASSERT_EQ(d->partRows().size(), 1);
    QTest::mouseClick(d->partRows().first(), Qt::LeftButton);
    d->coeffField()->setText(u"3"_s);
    ASSERT_TRUE(d->canRun()) << "7 March is within three days on the 10th";

    const QDateTime afterMidnight = at(u"2026-03-11 00:00:30"_s);
    freezeServerClock(afterMidnight);
    Clock::setForTesting([afterMidnight] { return afterMidnight; });
    d->applyButton()->click();
    // An apply that went through closes the window.
    const QPointer<CoeffRangeDialog> open(d);
    ASSERT_TRUE(spinUntil([&open] { return !open || (!open->busy() && !open->errorText().isEmpty()); }));
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Xx1:10"_s) << "nothing re-coded";
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s), u"0"_s);
    ASSERT_TRUE(open) << "the window stays with its input";
    EXPECT_EQ(d->errorText(), u"X bloğu yetkinizin izin verdiği tarihten önce başlıyor."_s);
    d->reject();
    EXPECT_FALSE(run(std::move(task)));
}

TEST_F(AssignDialogTest, CoeffRangeFailingAtARunRecomputesWhatWasCommittedAndSaysHowFarItGot)
{
    seedThreeRunsOfX();
    // The second run's journal row is refused: the first run stands committed.
    admin.exec(u"CREATE TRIGGER test_fail_hour BEFORE INSERT ON partassignlog FOR EACH ROW IF HOUR(NEW.STARTTIME) = 9 "
               "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    QCoro::Task<bool> task = showCoeffRangeDialog(parent.get(), env->context(), u"M1"_s, u"Torna"_s, parts);
    CoeffRangeDialog* d = openDialog<CoeffRangeDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(chooseXTimesThree(d));
    d->applyButton()->click();
    ASSERT_TRUE(spinUntil([d] { return !d->errorText().isEmpty(); }));
    EXPECT_TRUE(d->errorText().startsWith(u"Katsayı uygulanamadı: "_s)) << d->errorText().toStdString();
    EXPECT_TRUE(
        d->errorText().endsWith(u" İşlem yarıda kaldı; o ana kadar 1/3 kayıt grubu (10 kayıt) yeni "
                                "katsayıyla kaydedildi. Kaydedilenlerin saatlik özetleri yeniden hesaplandı."_s))
        << d->errorText().toStdString();
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Xx3:10 Xx2:10 Xx1:10"_s);
    // The committed run's hour is recomputed at once; the refused run wrote nothing.
    EXPECT_EQ(combinedHours(admin), QStringList{u"2026-03-10 8"_s});
    EXPECT_EQ(d->hoursLeft(), 0);
    EXPECT_TRUE(d->isVisible());

    // Again once the refusal is gone: the rest is re-coded and recomputed.
    admin.exec(u"DROP TRIGGER test_fail_hour"_s);
    admin.exec(u"DELETE FROM proc_calls"_s);
    d->applyButton()->click();
    EXPECT_TRUE(run(std::move(task)));
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Xx3:30"_s);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 9"_s, u"2026-03-10 10"_s}));
}

// As in the assignment dialog: hours the stored apply left waiting are recomputed while its dialog is still open, and
// its line says so then, in the muted colour.
TEST_F(AssignDialogTest, CoeffRangeLineAboutWaitingHoursIsBroughtUpToDateWhenTheyAreRecomputed)
{
    seedThreeRunsOfX();
    failHour(9);
    PendingSummaries::of(*db).setRetryDelay(std::chrono::hours(1));
    QCoro::Task<bool> task = showCoeffRangeDialog(parent.get(), env->context(), u"M1"_s, u"Torna"_s, parts);
    CoeffRangeDialog* d = openDialog<CoeffRangeDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(chooseXTimesThree(d));
    d->applyButton()->click();
    ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
    expectWaitingHoursSettle([d] { return d->errorText(); }, d->recomputeLines().error,
                             u"Katsayı kaydedildi ama 1 saatlik özet yeniden hesaplanamadı: "_s,
                             u"Katsayı kaydedildi; yeniden hesaplanamayan saatlik özetler de sonradan hesaplandı."_s,
                             {u"2026-03-10 8"_s, u"2026-03-10 10"_s, u"2026-03-10 9"_s}); // 9 by the retry

    d->reject();
    EXPECT_FALSE(run(std::move(task)));
}

TEST_F(AssignDialogTest, CoeffRangeCutByTheConnectionSaysHowFarItGotAndTheRetryRecomputesTheRest)
{
    seedThreeRunsOfX();
    ProxiedConnection cut(u"2026-03-10 12:30:00"_s);
    AppDatabase& viaProxy = cut.db;
    UserSession proxySession(viaProxy, u"2.0.0.1"_s);
    ASSERT_EQ(run(proxySession.load(u"U"_s)), std::nullopt);
    PageEnv proxyEnv(viaProxy, proxySession);

    QCoro::Task<bool> task = showCoeffRangeDialog(parent.get(), proxyEnv.context(), u"M1"_s, u"Torna"_s, parts);
    CoeffRangeDialog* d = openDialog<CoeffRangeDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(chooseXTimesThree(d));
    // The second run's journal row waits for a lock the test holds; the connection is cut right then.
    holdJournalRows(u"HOUR(NEW.STARTTIME) = 9"_s);
    d->applyButton()->click();
    ASSERT_TRUE(cut.waitForUserLock(admin));
    cut.proxy.cut();
    ASSERT_TRUE(spinUntil([d] { return !d->errorText().isEmpty(); }));
    EXPECT_EQ(d->errorText(),
              u"Katsayı uygulanamadı: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin. İşlem yarıda "
              "kaldı; o ana kadar 1/3 kayıt grubu (10 kayıt) yeni katsayıyla kaydedildi. 1 saatlik özet yeniden "
              "hesaplanmadı; bağlantı varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden hesaplanır "
              "(program kapatılsa da sonraki açılışta)."_s);
    EXPECT_EQ(d->hoursLeft(), 1);
    EXPECT_EQ(PendingSummaries::of(viaProxy).hours(), QList<QDateTime>{wallAt(u"2026-03-10 08:00:00"_s)});
    ASSERT_TRUE(releaseCut(cut));
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Xx3:10 Xx2:10 Xx1:10"_s);
    EXPECT_TRUE(combinedHours(admin).isEmpty());

    // Connected again, the first run's hour is recomputed in the background; the same apply then re-codes the rest
    // and recomputes its hours.
    cut.open(u"2026-03-10 12:30:00"_s);
    PendingSummaries& pending = PendingSummaries::of(viaProxy);
    ASSERT_TRUE(spinUntil([&] { return pending.isEmpty() && !pending.backgroundRunning(); }));
    EXPECT_EQ(d->hoursLeft(), 0);
    d->applyButton()->click();
    EXPECT_TRUE(run(std::move(task)));
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Xx3:30"_s);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 8"_s, u"2026-03-10 9"_s, u"2026-03-10 10"_s}));
    parent.reset();
    settle(viaProxy);
    run(viaProxy.close());
}

// A change that wrote something and then failed, opened from the page's machine panel: the dialog says what is
// stored, and "Vazgeç" has the page read the machines again, so the tile shows the active part and coefficient that
// now stand. A change refused before it wrote leaves the page as it was.
TEST_F(AssignDialogTest, LeavingAfterAFailureThatWroteReloadsThePage)
{
    enum class Dialog { assignment, coefficient };
    struct Case {
        const char* name;
        Dialog dialog;
        QString activePart; // of M1 as the page opens
        QString failure;    // a trigger that makes the change fail
        QString error;      // the dialog's text; a prefix when it ends in "…"
        QString tile;       // M1's part line after "Vazgeç"
        bool reloads;
    };
    const QString later = u"Özetler bağlantı varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden "
                          "hesaplanır (program kapatılsa da sonraki açılışta)."_s;
    const Case cases[] = {
        {"an assignment whose recompute failed", Dialog::assignment, u"A"_s,
         u"BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = 'COMBINEDLOG' AND JSON_VALUE(NEW.ARGS, "
         "'$[1]') = '10' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s,
         u"Atama kaydedildi ama 1 saatlik özet yeniden hesaplanamadı: Beklenmeyen bir hata oluştu. "_s + later, u"C"_s,
         true},
        {"a coefficient change whose live row failed", Dialog::coefficient, u"X"_s,
         u"BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = 'VCLEKRAN_PREPARE_VARDIYA' THEN SIGNAL "
         "SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s,
         u"Katsayı kaydedildi ama makinanın canlı kartı yenilenemedi: Beklenmeyen bir hata oluştu."_s, u"X ×3"_s, true},
        {"a coefficient change refused midway", Dialog::coefficient, u"X"_s,
         u"BEFORE INSERT ON partassignlog FOR EACH ROW IF HOUR(NEW.STARTTIME) = 9 THEN SIGNAL SQLSTATE '45000' SET "
         "MESSAGE_TEXT = 'injected'; END IF"_s,
         u"Katsayı uygulanamadı: Beklenmeyen bir hata oluştu. İşlem yarıda kaldı; o ana kadar makinanın aktif "
         "katsayısı değişti ve 1/3 kayıt grubu (10 kayıt) yeni katsayıyla kaydedildi. …"_s,
         u"X ×3"_s, true},
        {"an assignment refused before it wrote", Dialog::assignment, u"A"_s,
         u"BEFORE INSERT ON partassignlog FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"_s,
         u"Atama yapılamadı: Beklenmeyen bir hata oluştu."_s, u"A"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        admin.exec(u"UPDATE machines SET LASTPART='%1', LASTKATSAYI=1 WHERE MACHINEID='M1'"_s.arg(c.activePart));
        if (c.dialog == Dialog::assignment) {
            seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
            seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 6, u"B"_s, u"1"_s);
            seedPartRecords(admin, u"M1"_s, u"2026-03-10 11:00:00"_s, 6, u"A"_s, u"1"_s);
        } else {
            seedThreeRunsOfX();
        }
        PartAssignPage page(env->context());
        page.resize(1500, 850);
        page.show();
        ASSERT_TRUE(spinUntil([&] { return !page.loading(); }));
        const auto tileOfM1 = [&page]() -> QString {
            for (const MachineTile* t : page.machinesTab()->tiles())
                if (t->machine().machineId == u"M1"_s)
                    return t->partLine();
            return {};
        };
        ASSERT_EQ(tileOfM1(), c.activePart);
        page.machinesTab()->selectMachine(u"M1"_s);
        ASSERT_TRUE(spinUntil([&] {
            return page.machinesTab()->panel() && !page.machinesTab()->panel()->loading();
        }));
        admin.exec(u"CREATE TRIGGER test_fail_hour "_s + c.failure);
        AppDialog* dialog = nullptr;
        QPushButton* cancel = nullptr;
        QString error;
        if (c.dialog == Dialog::assignment) {
            page.machinesTab()->panel()->pastButton()->click();
            ASSERT_TRUE(spinUntil([&] {
                auto* d = page.findChild<AssignDialog*>();
                return d && d->initialized() && d->isVisible();
            }));
            auto* d = page.findChild<AssignDialog*>();
            d->selectPart(u"C"_s);
            ASSERT_TRUE(spinUntil([d] { return d->runButton()->isEnabled(); }));
            ASSERT_TRUE(d->alsoActiveBox()->isChecked());
            d->runButton()->click();
            ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
            error = d->errorText();
            dialog = d;
            cancel = d->cancelButton();
        } else {
            page.machinesTab()->panel()->coeffButton()->click();
            ASSERT_TRUE(spinUntil([&] {
                auto* d = page.findChild<CoeffRangeDialog*>();
                return d && d->initialized() && d->isVisible();
            }));
            auto* d = page.findChild<CoeffRangeDialog*>();
            ASSERT_TRUE(chooseXTimesThree(d));
            d->applyButton()->click();
            ASSERT_TRUE(spinUntil([d] { return !d->busy() && !d->errorText().isEmpty(); }));
            error = d->errorText();
            dialog = d;
            cancel = d->cancelButton();
        }
        if (c.error.endsWith(u'…'))
            EXPECT_TRUE(error.startsWith(c.error.chopped(1))) << error.toStdString();
        else
            EXPECT_EQ(error, c.error);
        settle(*db);
        EXPECT_EQ(tileOfM1(), c.activePart) << "the page is as it was while the dialog is open";
        const int reloads = page.data().reloadCount;

        const QPointer<AppDialog> open(dialog);
        EXPECT_EQ(cancel->text(), u"Vazgeç"_s);
        cancel->click();
        ASSERT_TRUE(spinUntil([&] { return !open || !open->isVisible(); }));
        if (c.reloads) {
            EXPECT_TRUE(spinUntil([&] { return page.data().reloadCount == reloads + 1; }));
        }
        settle(*db);
        EXPECT_EQ(page.data().reloadCount, reloads + (c.reloads ? 1 : 0));
        EXPECT_EQ(tileOfM1(), c.tile);
        admin.exec(u"DROP TRIGGER test_fail_hour"_s);
        page.close();
    }
}

// The dialog over a period, with the machine's list, as the page opens it in the program's style and fonts, fits the
// screen's room with its buttons (a 1366×768 screen less a taskbar, full HD at 150 %; the test screen is lower still):
// the form's view and the list give way and scroll.
TEST_F(AssignDialogTest, ALowScreenKeepsTheButtonsOnIt)
{
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    QCoro::Task<std::optional<QDateTime>> task = showPeriodDialog();
    AssignDialog* d = dialogWithList();
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->historyPanel());
    const std::optional<int> room = dialogRoomHeight(d);
    ASSERT_TRUE(room);
    ASSERT_LT(*room, 760) << "a screen lower than the dialog's whole form";
    EXPECT_LE(d->height(), *room);
    for (const QPushButton* b : {d->runButton(), d->cancelButton()})
        EXPECT_TRUE(d->rect().contains(QRect(b->mapTo(d, QPoint()), b->size())));
    EXPECT_TRUE(d->historyPanel()->isVisible());
    d->cancelButton()->click();
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

// The form's room for what a part and a period bring (the summary, "Makinanın aktif işi de … olsun") is there from the
// opening: choosing them moves neither the dialog nor its buttons under the pointer. On a full-HD screen (this suite's
// own run on one) the form shows whole, with the note field; on the low test screen the dialog stays within the room
// with its buttons on the screen.
// The coefficient-range dialog opens as high as its form; a range that is no time, a range of three parts loaded, a
// part chosen and a coefficient typed, right or wrong, leave it as high and "Uygula" where it was, with no empty band
// above it.
TEST_F(AssignDialogTest, TheCoeffRangeDialogTakesItsFormsHeightAndTypingMovesNothing)
{
    // Y and Z before X; X runs on, so its summary is the longest (it reaches past the range and goes on).
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 06:00:00"_s, 10, u"Y"_s, u"1"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 07:00:00"_s, 10, u"Z"_s, u"1"_s);
    seedThreeRunsOfX();
    admin.exec(u"UPDATE machines SET LASTPART='X' WHERE MACHINEID='M1'"_s);
    QCoro::Task<bool> task = showCoeffRangeDialog(parent.get(), env->context(), u"M1"_s, u"Torna"_s, parts);
    CoeffRangeDialog* d = openDialog<CoeffRangeDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([d] { return d->initialized() && d->blocks().has_value(); }));
    const auto band = [d] { return emptyBandAboveButtons(d, {d->cancelButton(), d->applyButton()}); };
    EXPECT_TRUE(spinUntil([&] { return band().isEmpty(); })) << band().join(u"; "_s).toStdString();
    settle(*db);
    const int opened = d->height();
    const QPoint applyAt = d->applyButton()->mapTo(d, QPoint());
    const auto typeRange = [d](const QString& start) {
        d->startField()->edit()->setText(start);
        d->endField()->edit()->setText(u"10:01"_s);
        EXPECT_TRUE(spinUntil([d] { return d->blocks().has_value() && d->partRows().size() == 3; }));
    };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a range of three parts loaded", [&] { typeRange(u"06:00"_s); }},
        {"a start that is no time", [d] { d->startField()->edit()->setText(u"abc"_s); }},
        {"the range again", [&] { typeRange(u"06:00"_s); }},
        {"X chosen",
         [d] {
             for (QWidget* row : d->partRows())
                 if (row->property("partId").toString() == u"X"_s)
                     QTest::mouseClick(row, Qt::LeftButton);
             EXPECT_EQ(d->selectedPart(), u"X"_s);
         }},
        {"a coefficient typed",
         [d] {
             d->coeffField()->setText(u"3"_s);
             EXPECT_TRUE(d->summary().contains(u"dışına taşıyor"_s) && d->summary().contains(u"Blok sürüyor"_s))
                 << d->summary().toStdString();
         }},
        {"a coefficient that is no number", [d] { d->coeffField()->setText(u"abc"_s); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        settleFit();
        EXPECT_EQ(d->height(), opened);
        EXPECT_EQ(d->applyButton()->mapTo(d, QPoint()), applyAt);
        EXPECT_EQ(band(), QStringList());
        // Where the screen has room for the whole form, nothing of it hides below the fold.
        if (opened < *dialogRoomHeight(d)) {
            EXPECT_EQ(d->recomputeLines().scroll->verticalScrollBar()->maximum(), 0) << "the form scrolls";
        }
    }
    d->reject();
    EXPECT_FALSE(run(std::move(task)));
}

// A search that finds nothing, a part and a period chosen move neither the dialog nor its buttons.
TEST_F(AssignDialogTest, APartAndAPeriodChosenMoveNeitherTheDialogNorItsButtons)
{
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    QCoro::Task<std::optional<QDateTime>> task = showPeriodDialog();
    AssignDialog* d = dialogWithList();
    ASSERT_TRUE(d);
    settleFit();
    const int opened = d->height();
    const QPoint runAt = d->runButton()->mapTo(d, QPoint());
    const QRect screen = d->screen()->availableGeometry();
    const int room = *dialogRoomHeight(d);
    const bool fullHd = screen.height() >= 1000;

    // A search that finds no part says so in the list's place and as high: the form below it stays where it was and
    // no empty band opens above the buttons.
    const QWidget* below = d->presetButton(AssignPreset::today);
    const QPoint belowAt = below->mapTo(d, QPoint());
    QTest::keyClicks(d->searchField(), u"zzz"_s);
    ASSERT_FALSE(d->partList()->isVisible());
    settleFit();
    EXPECT_EQ(d->height(), opened);
    EXPECT_EQ(d->runButton()->mapTo(d, QPoint()), runAt);
    EXPECT_EQ(below->mapTo(d, QPoint()), belowAt);
    EXPECT_EQ(emptyBandAboveButtons(d, {d->cancelButton(), d->runButton()}), QStringList());
    d->searchField()->clear();

    d->selectPart(u"C"_s);
    d->presetButton(AssignPreset::today)->click();
    ASSERT_TRUE(spinUntil([d] { return d->runButton()->isEnabled(); }));
    settleFit();
    EXPECT_EQ(d->height(), opened);
    EXPECT_EQ(d->runButton()->mapTo(d, QPoint()), runAt);
    const QScrollArea* form = d->recomputeLines().scroll;
    if (fullHd) {
        EXPECT_EQ(form->verticalScrollBar()->maximum(), 0)
            << "the form scrolls in a dialog " << d->height() << " high, room " << room;
        EXPECT_TRUE(screen.contains(d->frameGeometry())) << "the dialog stays on its screen";
    }
    EXPECT_LE(d->height(), room);
    for (const QPushButton* b : {d->runButton(), d->cancelButton()})
        EXPECT_TRUE(d->rect().contains(QRect(b->mapTo(d, QPoint()), b->size())));
    d->cancelButton()->click();
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}
