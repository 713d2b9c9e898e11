// DB: the coefficient dialog re-codes the active block and recomputes its hours on the test server.
#include "core/clock.h"
#include "cut_texts.h"
#include "data/assign_repository.h"
#include "data/database.h"
#include "data/pending_summaries.h"
#include "data/session.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "page_env.h"
#include "print_qt.h"
#include "ui/live/coeff_dialog.h"
#include "ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Midday, so the active block's three hours lie within one day whenever the suite runs.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 30));

class CoeffDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        installFakePlatform();
        for (const char* t : {"users", "aclblocks", "aclsections", "machines", "parts", "mylog", "mylogdaily",
                              "partassignlog", "proc_calls"})
            admin.exec(q("DELETE FROM ") + q(t));
        admin.exec(q("DROP TRIGGER IF EXISTS test_fail_combine"));
        admin.exec(q("SET timestamp = UNIX_TIMESTAMP('%1')").arg(kNow.toString(q("yyyy-MM-dd HH:mm:ss"))));
        Clock::setForTesting([] { return kNow; });
        addLoginUser(admin, q("U"), q("YONETICI"));
        admin.exec(q("INSERT INTO parts (PARTID, PARTTEXT) VALUES ('P-10', 'Flanş')"));
        admin.exec(q("INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, LASTPART, LASTKATSAYI) VALUES "
                     "('M1', 'Torna', 'CNC', 'P-10', 1)"));
        // Three runs of the active part: 100 records at ×1, 50 at ×2, 30 at ×1, an hour apart each.
        block(100, 1, 3);
        block(50, 2, 2);
        block(30, 1, 1);
        db = openTestDatabase(folder);
        run(db->execute(q("SET timestamp = UNIX_TIMESTAMP('%1')").arg(kNow.toString(q("yyyy-MM-dd HH:mm:ss")))));
        session = std::make_unique<UserSession>(*db, q("2.0.0.1"));
        ASSERT_EQ(run(session->load(q("U"))), std::nullopt);
    }
    void TearDown() override
    {
        dialog.reset();
        env.reset();
        session.reset();
        db.reset();
        Clock::resetForTesting();
    }
    // n records of P-10 at coefficient k, starting `hoursAgo` hours before now at the top of that hour.
    void block(int n, int k, int hoursAgo)
    {
        for (const char* table : {"mylog", "mylogdaily"})
            admin.exec(q("INSERT INTO %1 (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
                         "WITH RECURSIVE s (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM s WHERE I < %2) "
                         "SELECT 'M1', DATE(T), T, 'P-10', %3, 10 FROM (SELECT DATE_FORMAT(NOW() - INTERVAL %4 HOUR, "
                         "'%Y-%m-%d %H:00:00') + INTERVAL I * 10 SECOND AS T FROM s) X")
                           .arg(q(table))
                           .arg(n)
                           .arg(k)
                           .arg(hoursAgo));
    }
    QStringList combineHours()
    {
        QStringList out;
        for (const auto& row : admin.rows(
                 q("SELECT JSON_VALUE(ARGS, '$[1]') FROM proc_calls WHERE PROC_NAME = 'COMBINEDLOG' ORDER BY ID")))
            out << row[0];
        return out;
    }
    // Both connections' server clock and the program's clock stay at `now`.
    void freezeClocks(const QDateTime& now)
    {
        const QString text = now.toString(q("yyyy-MM-dd HH:mm:ss"));
        admin.exec(q("SET timestamp = UNIX_TIMESTAMP('%1')").arg(text));
        run(db->execute(q("SET timestamp = UNIX_TIMESTAMP('%1')").arg(text)));
        Clock::setForTesting([now] { return now; });
    }
    // The hour of the frozen server clock h hours back.
    QString hourAgo(int h) { return admin.scalar(q("SELECT HOUR(NOW() - INTERVAL %1 HOUR)").arg(h)); }
    CoeffDialog& openDialog(const QString& machineText = q("Torna"))
    {
        env = std::make_unique<PageEnv>(*db, *session);
        dialog = std::make_unique<CoeffDialog>(env->context(), q("M1"), machineText);
        dialog->show();
        EXPECT_TRUE(spinUntil([this] { return dialog->loaded() || !dialog->errorText().isEmpty(); }));
        return *dialog;
    }

    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<CoeffDialog> dialog;
};

} // namespace

TEST_F(CoeffDialogTest, ChangeCountExplanationAndInvalidInput)
{
    CoeffDialog& d = openDialog();
    EXPECT_EQ(d.field()->text(), q("1"));
    d.field()->setText(q("2"));
    EXPECT_EQ(d.changeCount(), 130);
    EXPECT_EQ(d.explanation(),
              q("Aktif iş bloğundaki 130 kayıt ×2 sayılacak; bundan sonra gelen her parça kaydı da "
                "×2 adet sayılır. Verim değişmez."));
    EXPECT_TRUE(d.applyButton()->isEnabled());
    for (const char* bad : {"0", "-1", "abc"}) {
        SCOPED_TRACE(bad);
        d.field()->setText(q(bad));
        EXPECT_FALSE(d.applyButton()->isEnabled());
        EXPECT_EQ(d.explanation(), q("Sıfırdan büyük bir sayı girin (ör. 2 ya da 0,5)."));
    }
    // More than the column holds is refused before it is scaled, with the limit.
    d.field()->setText(q("1e308"));
    EXPECT_FALSE(d.applyButton()->isEnabled());
    EXPECT_EQ(d.explanation(), q("Katsayı en fazla 999999,9999 olabilir."));
    d.field()->setText(q("0,5"));
    EXPECT_EQ(d.coeff(), 0.5);
    EXPECT_EQ(d.changeCount(), 180);
}

// While the user types, the dialog keeps its height and "Uygula" stays under the pointer: a wrong number, one that
// changes no record, one that changes many and the longest the column holds each find their room there from the
// opening.
TEST_F(CoeffDialogTest, TypingMovesNeitherTheDialogNorItsButtons)
{
    CoeffDialog& d = openDialog();
    const auto needed = [&] { return d.layout()->totalHeightForWidth(d.width()); };
    ASSERT_TRUE(spinUntil([&] { return d.height() == needed(); })) << d.height() << " for " << needed();
    const int height = d.height();
    const QPoint apply = d.applyButton()->mapTo(&d, QPoint());
    for (const char* typed : {"abc", "0", "", "1e308", "2", "1", "999999,9999", "0,0001", "-", "12,5"}) {
        SCOPED_TRACE(typed);
        d.field()->selectAll();
        QTest::keyClicks(d.field(), q(typed));
        if (!*typed)
            QTest::keyClick(d.field(), Qt::Key_Backspace);
        // Whatever the layout would still do with the change has been done.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(d.height(), height);
        EXPECT_EQ(d.applyButton()->mapTo(&d, QPoint()), apply);
        EXPECT_EQ(needed(), height) << "the form fits as it stands";
    }
}

// A machine name at its column's full length ends the heading in an ellipsis, whole as its tooltip, instead of
// making the dialog wider than a 1280 × 720 screen (full HD at 150 %).
TEST_F(CoeffDialogTest, ALongMachineNameDoesNotWidenTheDialog)
{
    const int width = openDialog().sizeHint().width();
    dialog.reset();
    CoeffDialog& d = openDialog(kLongMachineText);
    EXPECT_EQ(d.sizeHint().width(), width);
    EXPECT_EQ(d.windowTitle(), kLongMachineText + q(" · Üretim Katsayısı"));
    EXPECT_EQ(silentlyCutTexts(&d), QStringList());
}

// With a one-line explanation (every record at the coefficient shown) the dialog opens as high as what it shows: the
// title under the top margin, the form under the title and the buttons above the bottom margin, no empty band, also
// when it stood taller for a moment while it loaded (a window system that answers a resize late).
TEST_F(CoeffDialogTest, AOneLineExplanationLeavesNoEmptyBandAroundTheTitle)
{
    admin.exec(q("UPDATE mylog SET KATSAYI = 1"));
    admin.exec(q("UPDATE mylogdaily SET KATSAYI = 1"));
    // The machine's row held while the dialog stands taller than its spinner needs.
    admin.exec(q("LOCK TABLES machines WRITE"));
    const auto unlock = qScopeGuard([this] { admin.exec(q("UNLOCK TABLES")); });
    env = std::make_unique<PageEnv>(*db, *session);
    dialog = std::make_unique<CoeffDialog>(env->context(), q("M1"), q("Torna"));
    CoeffDialog& d = *dialog;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.resize(d.width(), d.height() + 300);
    QCoreApplication::processEvents();
    ASSERT_FALSE(d.loaded());
    admin.exec(q("UNLOCK TABLES"));
    ASSERT_TRUE(spinUntil([&] { return d.loaded() && d.field()->isVisible(); }));
    ASSERT_EQ(d.changeCount(), 0);
    // As high as its layout needs at its width: no room left over to spread around the title and the form.
    const auto needed = [&] { return d.layout()->totalHeightForWidth(d.width()); };
    EXPECT_TRUE(spinUntil([&] { return d.height() == needed(); })) << d.height() << " for " << needed() << ", least " << d.minimumHeight() << ", max " << d.maximumHeight();
    QLabel* title = nullptr;
    for (QLabel* label : d.findChildren<QLabel*>())
        if (label->text() == q("Torna · Üretim Katsayısı"))
            title = label;
    ASSERT_NE(title, nullptr);
    EXPECT_LE(title->y(), 20 + 2);
}

TEST_F(CoeffDialogTest, ApplyRecodesAndRecomputesTheTouchedHours)
{
    CoeffDialog& d = openDialog();
    d.field()->setText(q("2"));
    run(d.run());
    EXPECT_EQ(d.applied(), 2.0);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylog WHERE KATSAYI <> 2")), q("0"));
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylogdaily WHERE KATSAYI <> 2")), q("0"));
    EXPECT_EQ(admin.scalar(q("SELECT LASTKATSAYI FROM machines WHERE MACHINEID = 'M1'")), q("2.0000"));
    EXPECT_EQ(combineHours(), (QStringList{hourAgo(3), hourAgo(1)}));
}

TEST_F(CoeffDialogTest, FailureMidRecomputeKeepsTheHoursForTheRetry)
{
    admin.exec(q("CREATE TRIGGER test_fail_combine BEFORE INSERT ON proc_calls FOR EACH ROW "
                 "IF NEW.PROC_NAME = 'COMBINEDLOG' AND JSON_VALUE(NEW.ARGS, '$[1]') = %1 THEN "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test: hour failed'; END IF")
                   .arg(hourAgo(1)));
    CoeffDialog& d = openDialog();
    d.field()->setText(q("2"));
    run(d.run());
    EXPECT_FALSE(d.applied());
    // Every record was re-coded: the change is told as stored, with the hour that is left.
    EXPECT_TRUE(d.errorText().startsWith(q("Katsayı kaydedildi ama 1 saatlik özet yeniden hesaplanamadı: ")))
        << d.errorText().toStdString();
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylog WHERE KATSAYI <> 2")), q("0")) << "records stay re-coded";
    EXPECT_EQ(combineHours(), QStringList{hourAgo(3)});
    ASSERT_EQ(d.change().hoursLeft().count, 1);
    EXPECT_TRUE(d.applyButton()->isEnabled());
    EXPECT_TRUE(d.field()->isEnabled());

    admin.exec(q("DROP TRIGGER test_fail_combine"));
    run(d.run()); // nothing is left to re-code, but the hour that failed is recomputed
    EXPECT_EQ(d.applied(), 2.0);
    EXPECT_EQ(combineHours(), (QStringList{hourAgo(3), hourAgo(1)}));
    EXPECT_EQ(d.change().hoursLeft().count, 0);
}

// Hours a stored apply left waiting are recomputed in the background while the dialog is still open: its line counts
// those still waiting, and once none is left it says so in the muted colour instead of the failure.
TEST_F(CoeffDialogTest, TheLineAboutWaitingHoursIsBroughtUpToDateWhenTheyAreRecomputed)
{
    const auto failHours = [this](const QString& hours) {
        admin.exec(q("DROP TRIGGER IF EXISTS test_fail_combine"));
        admin.exec(q("CREATE TRIGGER test_fail_combine BEFORE INSERT ON proc_calls FOR EACH ROW "
                     "IF NEW.PROC_NAME = 'COMBINEDLOG' AND JSON_VALUE(NEW.ARGS, '$[1]') IN (%1) THEN "
                     "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test: hour failed'; END IF")
                       .arg(hours));
    };
    applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
    const auto resetTheme = qScopeGuard([] { resetAppliedThemeForTesting(); });
    failHours(hourAgo(3) + u", "_s + hourAgo(1));
    PendingSummaries& pending = PendingSummaries::of(*db);
    pending.setRetryDelay(std::chrono::hours(1)); // the test starts each background recompute itself
    CoeffDialog& d = openDialog();
    d.field()->setText(q("2"));
    run(d.run());
    ASSERT_FALSE(d.applied());
    const QString failed = d.errorText();
    EXPECT_TRUE(failed.startsWith(q("Katsayı kaydedildi ama 2 saatlik özet yeniden hesaplanamadı: ")))
        << failed.toStdString();
    QLabel* line = nullptr;
    for (QLabel* label : d.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == failed)
            line = label;
    ASSERT_NE(line, nullptr);
    const QColor errorInk = line->palette().color(QPalette::WindowText);

    // One hour goes through, the other still fails: the line counts the one left.
    failHours(hourAgo(1));
    pending.startBackgroundRun();
    ASSERT_TRUE(spinUntil([&] { return d.errorText() != failed && !pending.backgroundRunning(); }))
        << d.errorText().toStdString();
    EXPECT_EQ(d.errorText(), QString(failed).replace(q(" 2 saatlik "), q(" 1 saatlik ")));
    EXPECT_EQ(line->text(), d.errorText());
    EXPECT_EQ(line->palette().color(QPalette::WindowText), errorInk) << "still a failure";

    // The last one goes through: what failed is mended.
    admin.exec(q("DROP TRIGGER test_fail_combine"));
    const QString done = q("Katsayı kaydedildi; yeniden hesaplanamayan saatlik özetler de sonradan hesaplandı.");
    pending.startBackgroundRun();
    ASSERT_TRUE(spinUntil([&] { return d.errorText() == done; })) << d.errorText().toStdString();
    EXPECT_EQ(combineHours(), (QStringList{hourAgo(3), hourAgo(1)}));
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), done);
    EXPECT_NE(line->palette().color(QPalette::WindowText), errorInk) << "no longer told as a failure";
    // The shorter line leaves no band where the failure's lines were.
    const auto needed = [&] { return d.layout()->totalHeightForWidth(d.width()); };
    EXPECT_TRUE(spinUntil([&] { return d.height() == needed(); })) << d.height() << " for " << needed();
}

// From the keyboard: once loaded the field has the focus (the form was hidden meanwhile), Enter on a focused
// "Vazgeç" applies nothing, Enter in the field applies, and after a failed apply the focus is in the field again
// for the next try.
TEST_F(CoeffDialogTest, TheKeyboardStaysInTheField)
{
    admin.exec(q("CREATE TRIGGER test_fail_combine BEFORE INSERT ON proc_calls FOR EACH ROW "
                 "IF NEW.PROC_NAME = 'COMBINEDLOG' THEN "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test: hour failed'; END IF"));
    CoeffDialog& d = openDialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ASSERT_TRUE(d.loaded());
    EXPECT_TRUE(d.field()->hasFocus());
    d.field()->setFocus();
    d.field()->selectAll();
    QTest::keyClicks(d.field(), q("2"));
    ASSERT_TRUE(d.applyButton()->isEnabled());

    QTest::keyClick(d.field(), Qt::Key_Tab);
    ASSERT_TRUE(d.cancelButton()->hasFocus());
    QTest::keyClick(d.cancelButton(), Qt::Key_Return);
    EXPECT_FALSE(d.busy());
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylog WHERE KATSAYI = 2")), q("50")) << "nothing applied";

    QTest::keyClick(d.cancelButton(), Qt::Key_Backtab);
    ASSERT_TRUE(d.field()->hasFocus());
    QTest::keyClick(d.field(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !d.busy(); }));
    EXPECT_TRUE(d.errorText().startsWith(q("Katsayı kaydedildi ama "))) << d.errorText().toStdString();
    EXPECT_TRUE(spinUntil([&] { return d.field()->hasFocus(); })) << "the focus is back in the field";
}

TEST_F(CoeffDialogTest, FailureAtALaterRunRecomputesWhatWasCommittedAndSaysHowFarItGot)
{
    // The last run's journal row is refused: the active coefficient and the first run stand committed.
    admin.exec(q("CREATE TRIGGER test_fail_combine BEFORE INSERT ON partassignlog FOR EACH ROW "
                 "IF YEAR(NEW.STARTTIME) <> 1970 AND HOUR(NEW.STARTTIME) = %1 THEN "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test: run failed'; END IF")
                   .arg(hourAgo(1)));
    CoeffDialog& d = openDialog();
    d.field()->setText(q("2"));
    run(d.run());
    EXPECT_FALSE(d.applied());
    EXPECT_TRUE(d.errorText().startsWith(q("Katsayı uygulanamadı: "))) << d.errorText().toStdString();
    EXPECT_TRUE(d.errorText().endsWith(q(" İşlem yarıda kaldı; o ana kadar makinanın aktif katsayısı değişti ve 1/2 "
                                         "kayıt grubu (100 kayıt) yeni katsayıyla kaydedildi. Kaydedilenlerin "
                                         "saatlik özetleri yeniden hesaplandı.")))
        << d.errorText().toStdString();
    EXPECT_EQ(admin.scalar(q("SELECT LASTKATSAYI FROM machines WHERE MACHINEID = 'M1'")), q("2.0000"));
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylog WHERE KATSAYI <> 2")), q("30"));
    EXPECT_EQ(combineHours(), QStringList{hourAgo(3)}) << "the refused run wrote nothing to recompute";
    EXPECT_EQ(d.change().hoursLeft().count, 0);
    EXPECT_EQ(d.progress(), std::nullopt) << "no recompute is shown as under way";
    // The failure's long text and everything above it show whole: the window grew with them.
    const bool whole = spinUntil([&] { return cutOffWidgets(&d).isEmpty(); });
    if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
        d.grab().save(out + u"/coeff_dialog_failed.png"_s);
    EXPECT_TRUE(whole) << cutOffWidgets(&d).join(u"\n"_s).toStdString();

    admin.exec(q("DROP TRIGGER test_fail_combine"));
    admin.exec(q("DELETE FROM proc_calls"));
    run(d.run());
    EXPECT_EQ(d.applied(), 2.0);
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylog WHERE KATSAYI <> 2")), q("0"));
    EXPECT_EQ(combineHours(), QStringList{hourAgo(1)});
}

// Another client assigns another part while the window is open: "Uygula" changes neither that part nor its records
// and says why; the window keeps the typed value.
TEST_F(CoeffDialogTest, APartAssignedMeanwhileByAnotherClientIsRefused)
{
    CoeffDialog& d = openDialog();
    d.field()->setText(q("2"));
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    AssignRepository other(*otherDb);
    run(other.setActivePart(q("M1"), q("P-10"), q("Q-20"), 1.0, std::nullopt, kNow, q("V")));
    run(otherDb->close());

    QTest::mouseClick(d.applyButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !d.busy(); }));
    EXPECT_EQ(d.errorText(),
              q("Katsayı uygulanamadı: Torna makinasının aktif işi bu arada değişmiş (şimdi Q-20 ×1). "
                "Pencereyi kapatıp yeniden açın."));
    EXPECT_FALSE(d.applied());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.field()->text(), q("2"));
    EXPECT_EQ(admin.scalar(q("SELECT CONCAT(LASTPART, ' ', LASTKATSAYI) FROM machines WHERE MACHINEID = 'M1'")),
              q("Q-20 1.0000"));
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylog WHERE KATSAYI = 2")), q("50")) << "no record re-coded";
    EXPECT_EQ(admin.scalar(q("SELECT GROUP_CONCAT(USERNAME) FROM partassignlog")), q("V"));
    EXPECT_TRUE(combineHours().isEmpty());
}

// A window opened before midnight and applied after it re-codes the block only as far back as the user's rights
// allow by the server's clock at "Uygula".
TEST_F(CoeffDialogTest, AWindowLeftOpenOverMidnightReachesBackOnlyAsFarAsTheRightsAllowThen)
{
    addLoginUser(admin, q("B"), q("BIRIM AMIRI"));
    session = std::make_unique<UserSession>(*db, q("2.0.0.1"));
    ASSERT_EQ(run(session->load(q("B"))), std::nullopt);
    // A record of the active part three days before the evening the window opens, none of another part since.
    for (const char* table : {"mylog", "mylogdaily"})
        admin.exec(q("INSERT INTO %1 (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
                     "('M1', '2026-03-07', '2026-03-07 10:00:00', 'P-10', 1, 10)")
                       .arg(q(table)));
    freezeClocks(QDateTime(QDate(2026, 3, 10), QTime(23, 59)));
    CoeffDialog& d = openDialog();
    d.field()->setText(q("2"));
    EXPECT_EQ(d.changeCount(), 131) << "the record of 7 March is in the block when the window opens";
    freezeClocks(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 30)));
    QTest::mouseClick(d.applyButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !d.busy(); }));
    EXPECT_EQ(d.applied(), 2.0) << d.errorText().toStdString();
    for (const char* table : {"mylog", "mylogdaily"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(admin.scalar(q("SELECT KATSAYI FROM %1 WHERE TARIH = '2026-03-07'").arg(q(table))), q("1.0000"));
        EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM %1 WHERE TARIH > '2026-03-07' AND KATSAYI <> 2").arg(q(table))),
                  q("0"));
    }
}

TEST_F(CoeffDialogTest, MachineWithoutActivePart)
{
    admin.exec(q("UPDATE machines SET LASTPART = NULL"));
    CoeffDialog& d = openDialog();
    EXPECT_FALSE(d.applyButton()->isEnabled());
    QStringList shown;
    for (const QLabel* label : d.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            shown << label->text();
    EXPECT_TRUE(shown.contains(q("Makinanın aktif işi yok."))) << shown.join(q(" | ")).toStdString();
    EXPECT_FALSE(d.field()->isVisible()) << "no coefficient to change";
    d.field()->setText(q("3"));
    EXPECT_FALSE(d.applyButton()->isEnabled());
}

// Over a page of the same colour the dialog is told apart by its edge, in the border colour of the set in effect.
TEST_F(CoeffDialogTest, EdgeTakesTheBorderColourOfEverySet)
{
    const AppColors light = AppThemes::all().at(6);
    const AppColors dark = AppThemes::defaultSet();
    ASSERT_NE(light.border, light.pageBackground);
    applyAppTheme(buildAppTheme(light));
    CoeffDialog& d = openDialog();
    const auto edges = [&d] {
        const QImage image = d.grab().toImage();
        const int w = image.width() - 1, h = image.height() - 1;
        return QList<QColor>{image.pixelColor(0, h / 2), image.pixelColor(w, h / 2), image.pixelColor(w / 2, 0),
                             image.pixelColor(w / 2, h)};
    };
    EXPECT_EQ(edges(), QList<QColor>(4, light.border));
    applyAppTheme(buildAppTheme(dark));
    EXPECT_EQ(edges(), QList<QColor>(4, dark.border)) << "follows the change of set";
    resetAppliedThemeForTesting();
}

TEST_F(CoeffDialogTest, EscapeAndCloseWhileApplyingAreRefusedAndTheOpenerLearnsTheAppliedValue)
{
    QWidget parent;
    parent.show();
    env = std::make_unique<PageEnv>(*db, *session);
    // The live page's own way to open it.
    QCoro::Task<std::optional<double>> shown = showCoeffDialog(&parent, env->context(), q("M1"), q("Torna"));
    QPointer<CoeffDialog> d = parent.findChild<CoeffDialog*>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(spinUntil([&] { return d->loaded(); }));
    d->field()->setText(q("2"));
    d->applyButton()->click();
    ASSERT_FALSE(d->cancelButton()->isEnabled()); // the change is under way
    QTest::keyClick(d.data(), Qt::Key_Escape);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->close());
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(run(std::move(shown)), std::optional<double>(2.0));
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylog WHERE MACHINEID = 'M1' AND KATSAYI <> 2")), q("0"));
    EXPECT_TRUE(spinUntil([&] { return !d; })); // deleted once the opener has its answer
}

TEST_F(CoeffDialogTest, ChangeUnderWayOutlivesADialogDestroyedWithItsParent)
{
    auto parent = std::make_unique<QWidget>();
    parent->show();
    env = std::make_unique<PageEnv>(*db, *session);
    QCoro::Task<std::optional<double>> shown = showCoeffDialog(parent.get(), env->context(), q("M1"), q("Torna"));
    QPointer<CoeffDialog> d = parent->findChild<CoeffDialog*>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(spinUntil([&] { return d->loaded(); }));
    d->field()->setText(q("2"));
    d->applyButton()->click();
    parent.reset(); // e.g. the user changed and the page closed
    EXPECT_EQ(run(std::move(shown)), std::nullopt);
    // The change runs to its end: every record re-coded and both touched hours recomputed.
    ASSERT_TRUE(spinUntil([&] { return combineHours().size() == 2; }));
    EXPECT_EQ(admin.scalar(q("SELECT COUNT(*) FROM mylog WHERE MACHINEID = 'M1' AND KATSAYI <> 2")), q("0"));
    settle(*db);
}
