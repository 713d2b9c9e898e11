// DB: the graphs page over the stand-in graph procedures of the test server.
#include "core/clock.h"
#include "cut_session.h"
#include "cut_texts.h"
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "page_env.h"
#include "shown_dialog.h"
#include "slow_server.h"
#include "test_values.h"
#include "ui/graphs/graphs_page.h"
#include "ui/graphs/machine_list_view.h"
#include "ui/graphs/timeline_tab.h"
#include "ui/graphs/production_chart.h"
#include "ui/graphs/rename_machine_dialog.h"
#include "ui/graphs/stat_tile.h"
#include "ui/parts/part_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolTip>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSep = u"  \u2022  "_s;

class GraphsPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        installFakePlatform();
        Clock::setForTesting([] { return at(u"2025-03-12 10:00:00"_s); });
        for (const char* t : {"users", "aclblocks", "aclsections", "machines", "parts", "combinedlog", "proc_calls"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('U', 'YONETICI')"_s);
        admin.exec(u"INSERT INTO aclblocks VALUES ('U', -1)"_s);
        admin.exec(u"INSERT INTO aclsections VALUES ('U', 'CNC'), ('U', 'PRES')"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('M1', 'CNC-01', 'CNC', 1), ('M2', 'CNC-02', 'CNC', 1), ('M3', 'PRES-01', 'PRES', 1),"
                   " ('M4', 'ENJ-01', 'ENJEKSIYON', 1), ('M5', 'CNC-09', 'CNC', 0)"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COLOR) VALUES ('P1', 'Flanş', 255)"_s);
        db = openTestDatabase(folder);
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        EXPECT_EQ(run(session->load(u"U"_s)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
    }
    void TearDown() override
    {
        page.reset();
        if (db)
            settle(*db);
        env.reset();
        session.reset();
        db.reset();
        Clock::resetForTesting();
    }

    // One hour of one part on a machine.
    void hour(const QString& machine, const QString& day, int saat, int pieces)
    {
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, YESIL_SN) "
                   "VALUES ('%1', '%2', %3, 'P1', %4, %4, 20, 1800)"_s.arg(machine, day)
                       .arg(saat)
                       .arg(pieces));
    }

    GraphsPage& open(QSize size = QSize(1400, 850))
    {
        page = std::make_unique<GraphsPage>(env->context());
        page->resize(size);
        page->show();
        EXPECT_TRUE(spinUntil([this] { return !page->loading(); }));
        return *page;
    }

    // Waits until the page shows the result of its newest load.
    void settled()
    {
        EXPECT_TRUE(spinUntil([this] { return !page->loading(); }));
    }

    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<GraphsPage> page;
};

} // namespace

TEST(GraphsPageDates, MonthStepsClampTheDayAndDateTexts)
{
    struct Case {
        QDate from;
        int months;
        QDate to;
    };
    const Case cases[] = {
        {QDate(2025, 1, 31), 1, QDate(2025, 2, 28)},   {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},
        {QDate(2025, 3, 31), -1, QDate(2025, 2, 28)},  {QDate(2025, 12, 15), 1, QDate(2026, 1, 15)},
        {QDate(2025, 1, 15), -1, QDate(2024, 12, 15)}, {QDate(2025, 5, 31), -14, QDate(2024, 3, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(GraphsPage::addMonths(c.from, c.months), c.to);
    }
    EXPECT_EQ(GraphsPage::dateText(GraphsPage::Tab::daily, QDate(2025, 3, 12)), u"12.03.2025 Çarşamba"_s);
    EXPECT_EQ(GraphsPage::dateText(GraphsPage::Tab::timeline, QDate(2025, 3, 12)), u"12.03.2025 Çarşamba"_s);
    EXPECT_EQ(GraphsPage::dateText(GraphsPage::Tab::weekly, QDate(2025, 3, 16)), u"10.03.2025 \u2013 16.03.2025"_s);
    EXPECT_EQ(GraphsPage::dateText(GraphsPage::Tab::monthly, QDate(2025, 8, 3)), u"AĞUSTOS 2025"_s);
}

TEST_F(GraphsPageTest, StartsOnTheFirstTypeAndTakesATargetAcrossTypes)
{
    hour(u"M3"_s, u"2025-03-05"_s, 9, 40);
    GraphsPage& p = open();
    // Only the allowed, active machines; types in character-code order.
    EXPECT_EQ(p.machineTypes(), (QStringList{u"CNC"_s, u"PRES"_s}));
    EXPECT_EQ(p.selectedType(), std::optional<QString>(u"CNC"_s));
    ASSERT_TRUE(p.selectedMachine());
    EXPECT_EQ(p.selectedMachine()->id, u"M1"_s);
    EXPECT_FALSE(p.chartData());
    EXPECT_TRUE(p.noDataView()->isVisible());
    EXPECT_EQ(p.titleLabel()->text(), u"CNC-01"_s);

    p.selectTab(GraphsPage::Tab::weekly);
    p.step(-1);
    settled();
    const QDate day = p.day();
    env->graphTarget.set(u"M3"_s);
    EXPECT_FALSE(env->graphTarget.value()); // consumed at once
    settled();
    EXPECT_EQ(p.selectedType(), std::optional<QString>(u"PRES"_s));
    EXPECT_EQ(p.selectedMachine()->id, u"M3"_s);
    EXPECT_EQ(p.tab(), GraphsPage::Tab::daily);
    EXPECT_EQ(p.day(), day); // the day stays
    ASSERT_TRUE(p.chartData());
    EXPECT_EQ(p.chartData()->start.date(), day);

    // A machine the user may not see (another type, or inactive) is consumed and changes nothing.
    for (const QString& id : {u"M4"_s, u"M5"_s}) {
        env->graphTarget.set(id);
        EXPECT_FALSE(env->graphTarget.value());
        EXPECT_EQ(p.selectedMachine()->id, u"M3"_s);
    }
}

TEST_F(GraphsPageTest, TargetHandedOverBeforeTheFirstLoadIsTakenByIt)
{
    hour(u"M2"_s, u"2025-03-12"_s, 7, 30);
    env->graphTarget.set(u"M2"_s);
    GraphsPage& p = open();
    EXPECT_FALSE(env->graphTarget.value());
    EXPECT_EQ(p.selectedMachine()->id, u"M2"_s);
    ASSERT_TRUE(p.chartData());
    EXPECT_EQ(p.titleLabel()->text(), u"CNC-02"_s + kSep + u"12.03.2025 Çarşamba"_s + kSep + u"Toplam 30 adet"_s);
    EXPECT_EQ(p.hintLabel()->text(), u"Parça bilgisini düzenlemek için çubuktaki parçaya tıklayın."_s);
    EXPECT_TRUE(p.chart()->isVisible());
}

// A machine name and a machine type at their column's full length, on a page as small as a 1280 × 720 screen
// leaves it (full HD at 150 %): the chart's and the timeline's titles end in an ellipsis with the whole title as
// their tooltip, instead of running out of their panel; in the machine list a cut name shows whole as the tooltip of
// its row, a name that fits has none.
TEST_F(GraphsPageTest, ALongMachineNameIsCutWithItsWholeNameAsTooltip)
{
    const QString type = u"TALAŞLI İMALAT ÇİFT İŞ MİLLİ DİK İŞLEM MERKEZLERİ"_s;
    admin.exec(u"UPDATE machines SET MACHINETYPE = '%1' WHERE MACHINETYPE = 'CNC'"_s.arg(type));
    admin.exec(u"UPDATE aclsections SET MACHINETYPE = '%1' WHERE MACHINETYPE = 'CNC'"_s.arg(type));
    ASSERT_EQ(run(session->load(u"U"_s)), std::nullopt);
    admin.exec(u"UPDATE machines SET MACHINETEXT = '%1' WHERE MACHINEID = 'M2'"_s.arg(kLongMachineText));
    hour(u"M2"_s, u"2025-03-12"_s, 7, 30);
    env->graphTarget.set(u"M2"_s);
    GraphsPage& p = open(QSize(1000, 620));
    ASSERT_TRUE(p.chartData());
    EXPECT_TRUE(p.titleLabel()->text().startsWith(kLongMachineText + kSep));
    EXPECT_EQ(silentlyCutTexts(&p), QStringList());

    MachineListView* list = p.machineList();
    ASSERT_EQ(list->machines().size(), 2);
    const struct {
        int row;
        QString tip;
    } cases[] = {{1, kLongMachineText}, {0, QString()}, {1, kLongMachineText}};
    for (const auto& c : cases) {
        ASSERT_EQ(list->machines()[c.row].text, c.row == 1 ? kLongMachineText : u"CNC-01"_s);
        const QPoint pos = list->rowRect(c.row).center();
        QHelpEvent help(QEvent::ToolTip, pos, list->mapToGlobal(pos));
        QApplication::sendEvent(list, &help);
        if (c.tip.isEmpty()) {
            EXPECT_TRUE(spinUntil([] { return !QToolTip::isVisible(); })) << c.row;
        } else {
            EXPECT_TRUE(QToolTip::isVisible()) << c.row;
            EXPECT_EQ(QToolTip::text(), c.tip) << c.row;
        }
    }

    p.selectTab(GraphsPage::Tab::timeline);
    settled();
    ASSERT_TRUE(spinUntil([&] { return !p.timelineTab()->loading(); }));
    EXPECT_TRUE(p.timelineTab()->titleText().startsWith(type + kSep));
    EXPECT_EQ(silentlyCutTexts(&p), QStringList());
}

TEST_F(GraphsPageTest, AnUnknownTargetBeforeTheFirstLoadLeavesTheFirstMachine)
{
    hour(u"M1"_s, u"2025-03-12"_s, 7, 30);
    env->graphTarget.set(u"M4"_s); // a type the user may not see
    page = std::make_unique<GraphsPage>(env->context());
    page->resize(1400, 850);
    page->show();
    ASSERT_TRUE(spinUntil([this] { return page->finishedLoads() >= 1 && !page->loading(); }));
    EXPECT_FALSE(env->graphTarget.value());
    ASSERT_TRUE(page->selectedMachine());
    EXPECT_EQ(page->selectedMachine()->id, u"M1"_s);
    ASSERT_TRUE(page->chartData());
    EXPECT_TRUE(page->chart()->isVisible());
}

TEST_F(GraphsPageTest, MonthStepFromTheEndOfJanuary)
{
    hour(u"M1"_s, u"2025-02-03"_s, 7, 30);
    GraphsPage& p = open();
    p.selectTab(GraphsPage::Tab::monthly);
    p.pickDay(QDate(2025, 1, 31));
    settled();
    EXPECT_EQ(p.dateButton()->text(), u"OCAK 2025"_s);
    p.step(1);
    settled();
    EXPECT_EQ(p.day(), QDate(2025, 2, 28));
    EXPECT_EQ(p.dateButton()->text(), u"ŞUBAT 2025"_s);
    ASSERT_TRUE(p.chartData());
    EXPECT_EQ(p.chartData()->labels.size(), 28);
    EXPECT_EQ(p.hintLabel()->text(), u"Günün grafiğine gitmek için çubuğa tıklayın."_s);

    // A tap on the third day's bar drills into that day, through the real chart.
    ProductionChart* chart = p.chart();
    chart->finishAnimation();
    const QRectF bar = chart->model().barRect(chart->plotRect(), 2);
    QTest::mouseClick(chart, Qt::LeftButton, {}, bar.center().toPoint());
    settled();
    EXPECT_EQ(p.tab(), GraphsPage::Tab::daily);
    EXPECT_EQ(p.day(), QDate(2025, 2, 3));
    ASSERT_TRUE(p.chartData());
    EXPECT_EQ(p.chartData()->period, ChartPeriod::daily);
}

TEST_F(GraphsPageTest, FastSteppingShowsOnlyTheLastDay)
{
    for (int d = 10; d <= 14; ++d)
        hour(u"M1"_s, u"2025-03-%1"_s.arg(d), 7, d);
    GraphsPage& p = open();
    const int before = p.finishedLoads();
    int titlesSeen = 0;
    QObject::connect(&p, &GraphsPage::loadFinished, &p, [&] { ++titlesSeen; });
    // Three steps before any result arrives: the two older loads are overtaken and dropped.
    p.step(1);
    p.step(1);
    p.step(-3);
    settled();
    EXPECT_EQ(p.day(), QDate(2025, 3, 11));
    EXPECT_EQ(p.finishedLoads(), before + 1);
    EXPECT_EQ(titlesSeen, 1);
    ASSERT_TRUE(p.chartData());
    EXPECT_EQ(p.chartData()->start.date(), QDate(2025, 3, 11));
    EXPECT_TRUE(p.titleLabel()->text().endsWith(u"Toplam 11 adet"_s));
    // The page's statements still all ran, in order.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = 'GRAPH_PARTS'"_s), u"4"_s);
}

// Left open over midnight and brought back into view (a return to the page, F5): the day the page opened on, or
// went back to with "Bugün", moves on to the new day, as on a page opened then; a day the user moved to stays.
TEST_F(GraphsPageTest, ADayNobodyChoseMovesOnAtMidnight)
{
    for (int d = 11; d <= 13; ++d)
        hour(u"M1"_s, u"2025-03-%1"_s.arg(d), 7, d);
    struct Case {
        const char* name;
        std::function<void(GraphsPage&)> choose;
        QDate shown;
    };
    const QList<Case> cases{
        {"the day it opened on", [](GraphsPage&) {}, QDate(2025, 3, 13)},
        {"back to today",
         [](GraphsPage& p) {
             p.step(-1);
             p.goToday();
         },
         QDate(2025, 3, 13)},
        {"a day stepped to", [](GraphsPage& p) { p.step(-1); }, QDate(2025, 3, 11)},
        {"today picked", [](GraphsPage& p) { p.pickDay(QDate(2025, 3, 12)); }, QDate(2025, 3, 12)},
        {"a bar tapped",
         [](GraphsPage& p) {
             p.selectTab(GraphsPage::Tab::weekly);
             EXPECT_TRUE(spinUntil([&p] { return !p.loading() && p.chartData(); }));
             p.chart()->finishAnimation();
             const QRectF bar = p.chart()->model().barRect(p.chart()->plotRect(), 2); // Wednesday the 12th
             QTest::mouseClick(p.chart(), Qt::LeftButton, {}, bar.center().toPoint());
         },
         QDate(2025, 3, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto now = std::make_shared<QDateTime>(at(u"2025-03-12 23:59:59"_s));
        Clock::setForTesting([now] { return *now; });
        GraphsPage& p = open();
        c.choose(p);
        settled();
        *now = at(u"2025-03-13 00:00:01"_s);
        const int before = p.finishedLoads();
        env->activeFlag.set(false);
        env->activeFlag.set(true);
        EXPECT_TRUE(spinUntil([&p, before] { return p.finishedLoads() > before && !p.loading(); }));
        EXPECT_EQ(p.day(), c.shown);
        EXPECT_EQ(p.tab(), GraphsPage::Tab::daily);
        ASSERT_TRUE(p.chartData());
        EXPECT_EQ(p.chartData()->start.date(), c.shown);
        EXPECT_TRUE(p.titleLabel()->text().endsWith(u"Toplam %1 adet"_s.arg(c.shown.day())))
            << p.titleLabel()->text().toStdString();
    }
}

TEST_F(GraphsPageTest, RenameWritesTheTrimmedNameAndIgnoresABlankOne)
{
    hour(u"M1"_s, u"2025-03-12"_s, 7, 30);
    GraphsPage& p = open();
    struct Case {
        QString typed;
        QString stored;
    };
    // MACHINETEXT holds 100 characters: the field takes no more.
    const Case cases[] = {
        {u"   "_s, u"CNC-01"_s}, {u"  Torna Bir  "_s, u"Torna Bir"_s}, {QString(150, u'T'), QString(100, u'T')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        p.renameMachine(u"M1"_s);
        RenameMachineDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (dialog = p.findChild<RenameMachineDialog*>()) && dialog->isVisible(); }));
        EXPECT_EQ(dialog->windowTitle(), u"Makinaya isim ver"_s);
        EXPECT_EQ(dialog->field()->text(), p.selectedMachine()->text);
        dialog->field()->setText(c.typed);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !p.findChild<RenameMachineDialog*>(); }));
        ASSERT_TRUE(spinUntil([&] { return p.selectedMachine()->text == c.stored; }));
        settled();
        EXPECT_EQ(admin.scalar(u"SELECT MACHINETEXT FROM machines WHERE MACHINEID = 'M1'"_s), c.stored);
        EXPECT_EQ(p.selectedMachine()->text, c.stored);
        EXPECT_TRUE(p.titleLabel()->text().startsWith(c.stored + kSep));
    }
    EXPECT_TRUE(env->messages.isEmpty());
}

// The server refuses the rename: the dialog stays with the typed name and says why; "Kaydet" again stores it.
TEST_F(GraphsPageTest, ARefusedRenameKeepsTheDialogWithItsName)
{
    hour(u"M1"_s, u"2025-03-12"_s, 7, 30);
    GraphsPage& p = open();
    admin.exec(u"CREATE TRIGGER test_rename_refused BEFORE UPDATE ON machines FOR EACH ROW "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"_s);
    const auto dropTrigger = qScopeGuard([this] { admin.exec(u"DROP TRIGGER IF EXISTS test_rename_refused"_s); });
    p.renameMachine(u"M1"_s);
    RenameMachineDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = p.findChild<RenameMachineDialog*>()) && dialog->isVisible(); }));
    dialog->field()->setText(u"Torna Bir"_s);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return dialog->writeFailed().has_value(); }));
    const QString failed = u"İsim kaydedilemedi: Beklenmeyen bir hata oluştu."_s;
    EXPECT_EQ(*dialog->writeFailed(), failed);
    EXPECT_EQ(dialog->errorLabel()->text(), failed);
    EXPECT_TRUE(dialog->errorLabel()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->field()->text(), u"Torna Bir"_s);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT MACHINETEXT FROM machines WHERE MACHINEID = 'M1'"_s), u"CNC-01"_s);

    admin.exec(u"DROP TRIGGER test_rename_refused"_s);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !p.findChild<RenameMachineDialog*>(); }));
    ASSERT_TRUE(spinUntil([&] { return p.selectedMachine()->text == u"Torna Bir"_s; }));
    settled();
    EXPECT_EQ(admin.scalar(u"SELECT MACHINETEXT FROM machines WHERE MACHINEID = 'M1'"_s), u"Torna Bir"_s);
}

// The connection cut after the rename went out, before its answer came: the name may stand (here it does), so the
// dialog closes instead of offering it again, the notice says so, and the page reads its machines again.
TEST_F(GraphsPageTest, ARenameWhoseAnswerWasLostClosesTheDialogAndSaysItMayStand)
{
    ProxiedConnection cut(u"2025-03-12 10:00:00"_s);
    UserSession cutSession(cut.db, u"2.0.0.1"_s);
    ASSERT_EQ(run(cutSession.load(u"U"_s)), std::nullopt);
    PageEnv cutEnv(cut.db, cutSession);
    auto p = std::make_unique<GraphsPage>(cutEnv.context());
    p->show();
    ASSERT_TRUE(spinUntil([&] { return !p->loading(); }));
    p->renameMachine(u"M1"_s);
    QPointer<RenameMachineDialog> dialog;
    ASSERT_TRUE(spinUntil([&] { return (dialog = p->findChild<RenameMachineDialog*>()) && dialog->isVisible(); }));
    dialog->field()->setText(u"Torna Bir"_s);
    int renames = 0;
    bool readAgain = false;
    const QMetaObject::Connection hook =
        QObject::connect(&cut.db, &AppDatabase::statementStarted, [&](const QString& sql) {
            if (sql.startsWith(u"UPDATE machines"_s)) {
                ++renames;
                cut.proxy.dropAnswers();
            } else if (renames > 0 && sql.contains(u"FROM machines"_s)) {
                readAgain = true;
            }
        });
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    const QString stored = u"SELECT COUNT(*) FROM machines WHERE MACHINETEXT = 'Torna Bir'"_s;
    ASSERT_TRUE(spinUntil([&] { return admin.scalar(stored) == u"1"_s; }));
    cut.proxy.cut();
    ASSERT_TRUE(spinUntil([&] { return !dialog || !dialog->isVisible(); })) << "the name is not offered again";
    ASSERT_TRUE(spinUntil([&] { return readAgain; })) << "the page reads its machines again";
    QObject::disconnect(hook);
    EXPECT_EQ(cutEnv.messages, QStringList{u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik kaydedilmiş "
                                           "olabilir. Yeniden denemeden önce listeye bakın."_s});
    EXPECT_EQ(renames, 1);
    ASSERT_TRUE(cut.waitForSessionEnd(admin));
    EXPECT_EQ(admin.scalar(stored), u"1"_s);
    p.reset();
    settle(cut.db);
    run(cut.db.close());
}

TEST_F(GraphsPageTest, MachineClickOnTheTimelineTabGoesToTheDailyChart)
{
    GraphsPage& p = open();
    p.selectTab(GraphsPage::Tab::timeline);
    settled();
    // The tab loads the type's timelines for the page's day and draws its own title; the page's title and tiles hide.
    ASSERT_TRUE(spinUntil([&] { return !p.timelineTab()->loading(); }));
    EXPECT_EQ(p.timelineTab()->titleText(), u"CNC"_s + kSep + u"12.03.2025"_s + kSep + u"Çalışma Grafiği"_s);
    EXPECT_TRUE(p.timelineTab()->isVisible());
    EXPECT_FALSE(p.titleLabel()->isVisible());
    EXPECT_FALSE(p.statRow()->isVisible());
    // Its tile row stands above its own panel, 16 apart, where the chart tabs have theirs: not inside the page's
    // panel.
    EXPECT_FALSE(p.contentPanel()->isVisible());
    EXPECT_FALSE(p.contentPanel()->isAncestorOf(p.timelineTab()));
    auto* tiles = p.timelineTab()->findChild<StatRow*>(QString(), Qt::FindDirectChildrenOnly);
    auto* panel = p.timelineTab()->findChild<HoverPanel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(tiles && panel);
    EXPECT_TRUE(tiles->isVisible());
    EXPECT_EQ(panel->geometry().top() - tiles->geometry().bottom() - 1, 16);
    EXPECT_EQ(p.timelineTab()->parentWidget(), p.contentPanel()->parentWidget()); // in the panel's place
    QTest::mouseClick(p.machineList(), Qt::LeftButton, {}, p.machineList()->rowRect(1).center());
    settled();
    EXPECT_EQ(p.tab(), GraphsPage::Tab::daily);
    EXPECT_EQ(p.selectedMachine()->id, u"M2"_s);
}

TEST_F(GraphsPageTest, FailedChartLoadShowsItsTextUntilTheNextLoad)
{
    GraphsPage& p = open();
    admin.exec(u"DROP PROCEDURE GRAPH_PARTS"_s);
    p.step(1);
    settled();
    ASSERT_TRUE(p.error());
    EXPECT_TRUE(p.error()->startsWith(u"Grafik verisi alınamadı: "_s));
    EXPECT_TRUE(p.errorLabel()->isVisible());
    EXPECT_EQ(p.errorLabel()->text(), *p.error());
    resetDatabase(); // brings the procedure back for the next tests
}

TEST_F(GraphsPageTest, DailySliceTapOpensThePartDialog)
{
    hour(u"M1"_s, u"2025-03-12"_s, 7, 30);
    GraphsPage& p = open();
    ASSERT_TRUE(p.chartData());
    ProductionChart* chart = p.chart();
    chart->finishAnimation();
    const QRectF plot = chart->plotRect();
    const QRectF bar = chart->model().barRect(plot, 7);
    auto openDialog = [] {
        PartDialog* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<PartDialog*>(w); d && d->isVisible())
                found = d;
        return found;
    };
    // Just above the bar's top: the bucket without a part, which does nothing on a daily chart.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(int(bar.center().x()), int(bar.top()) - 2));
    QApplication::processEvents();
    EXPECT_FALSE(openDialog());
    QTest::mouseClick(chart, Qt::LeftButton, {}, bar.center().toPoint());
    ASSERT_TRUE(spinUntil([&] { return openDialog() && openDialog()->loaded(); }));
    PartDialog* dialog = openDialog();
    EXPECT_EQ(dialog->codeField()->text(), u"P1"_s);
    EXPECT_EQ(dialog->windowTitle(), u"İş Kodu Düzenle"_s);
    EXPECT_EQ(dialog->deleteButton(), nullptr); // the graphs page never deletes
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !openDialog(); }));
    EXPECT_EQ(p.tab(), GraphsPage::Tab::daily);
}

TEST_F(GraphsPageTest, APartThatCannotBeOpenedLeavesThePageWithoutANotice)
{
    hour(u"M1"_s, u"2025-03-12"_s, 7, 30);
    GraphsPage& p = open();
    ASSERT_TRUE(p.chartData());
    admin.exec(u"RENAME TABLE parts TO parts_away"_s);
    run(p.openPart(u"P1"_s));
    admin.exec(u"RENAME TABLE parts_away TO parts"_s);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u'|').toStdString();
    EXPECT_EQ(p.tab(), GraphsPage::Tab::daily);
    EXPECT_TRUE(p.chartData());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<PartDialog*>(w) && w->isVisible());
}

// In the shell the page gets what the smallest main window leaves it (less than its layout asks): the tabs keep
// their captions (or show them as tooltips) and the date steps their size, none over another, the steps on a line
// of their own if need be.
TEST_F(GraphsPageTest, ToolbarKeepsItsTextsAtTheSmallestWindow)
{
    QWidget host;
    host.resize(1024, 700);
    auto* p = new GraphsPage(env->context(), &host);
    p->setGeometry(0, 0, 756, 608); // as the shell places it
    host.show();
    ASSERT_TRUE(spinUntil([&] { return !p->loading(); }));
    QList<QWidget*> parts;
    for (GraphsPage::Tab t :
         {GraphsPage::Tab::daily, GraphsPage::Tab::weekly, GraphsPage::Tab::monthly, GraphsPage::Tab::timeline})
        parts << p->tabButton(t);
    for (QToolButton* b : p->findChildren<QToolButton*>())
        if (b->toolTip() == u"Önceki"_s || b->toolTip() == u"Sonraki"_s)
            parts << b;
    parts << p->dateButton();
    for (QPushButton* b : p->findChildren<QPushButton*>())
        if (b->text() == u"Bugün"_s)
            parts << b;
    ASSERT_EQ(parts.size(), 4 + 4) << "the tabs, then the previous, next, date and today buttons";
    const auto rectOf = [&](QWidget* w) {
        return QRect(w->mapTo(p, QPoint()), w->size());
    };
    // A tab's caption may be cut at the narrowest width, but then its tooltip holds it.
    const auto readable = [&](QWidget* w) {
        const auto* tab = qobject_cast<QToolButton*>(w);
        return w->width() >= w->sizeHint().width() || (tab && !tab->text().isEmpty() && tab->toolTip() == tab->text());
    };
    const auto whole = [&] {
        for (int i = 0; i < parts.size(); ++i) {
            if (!readable(parts[i]) || !p->rect().contains(rectOf(parts[i])))
                return false;
            for (int j = 0; j < i; ++j)
                if (rectOf(parts[i]).intersects(rectOf(parts[j])))
                    return false;
        }
        return true;
    };
    EXPECT_TRUE(spinUntil(whole));
    for (QWidget* w : parts)
        EXPECT_TRUE(readable(w)) << w->metaObject()->className() << " " << w->width() << " < " << w->sizeHint().width();
}

// A double click on a part's slice while the server is slow to answer: the second tap finds the first one opening
// the part and opens no second dialog, which could be saved over the first one's change.
TEST_F(GraphsPageTest, ADoubleClickOnASliceWhileTheServerIsSlowOpensOneDialog)
{
    hour(u"M1"_s, u"2025-03-12"_s, 7, 30);
    GraphsPage& p = open();
    ASSERT_TRUE(p.chartData());
    ProductionChart* chart = p.chart();
    chart->finishAnimation();
    const QRectF bar = chart->model().barRect(chart->plotRect(), 7);
    const auto shown = [] {
        return shownDialogs<PartDialog>();
    };

    // The server holds back its answers, so both taps come before any of them.
    HeldQueue slow(*db);
    doubleClick(chart, bar.center().toPoint());
    slow.release();
    ASSERT_TRUE(spinUntil([&] { return !shown().isEmpty() && shown().first()->loaded(); }));
    settle(*db);
    EXPECT_EQ(shown().size(), 1);
    for (PartDialog* d : shown())
        d->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return shown().isEmpty(); }));
    settle(*db); // the page takes the dialog's end

    // Once it is closed, a tap opens the part again.
    QTest::mouseClick(chart, Qt::LeftButton, {}, bar.center().toPoint());
    ASSERT_TRUE(spinUntil([&] { return !shown().isEmpty() && shown().first()->loaded(); }));
    shown().first()->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return shown().isEmpty(); }));
}
