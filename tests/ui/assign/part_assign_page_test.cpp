// DB: the part-assignment page (frame, machines tab, machine panel, part-codes tab) against the test server.
#include "answer_question.h"
#include "cut_texts.h"
#include "core/clock.h"
#include "core/install_config.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "print_qt.h"
#include "run_task.h"
#include "tooltip_look.h"
#include "ui/assign/assign_dialog.h"
#include "ui/assign/assign_machines_tab.h"
#include "ui/assign/coeff_range_dialog.h"
#include "ui/assign/part_assign_page.h"
#include "ui/assign/part_codes_tab.h"
#include "ui/assign/part_timeline.h"
#include "ui/parts/part_dialog.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/data_grid.h"
#include "ui/theme.h"
#include "ui/widgets/screen_groups.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QLabel>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 0, 0));

class PartAssignPageTest : public DbFixture {
protected:
    PartAssignPageTest()
        : DbFixture({u"users"_s, u"aclblocks"_s, u"aclsections"_s, u"ekranlar"_s, u"machines"_s, u"parts"_s, u"mylog"_s,
                     u"tags"_s, u"partdetails"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        installFakePlatform();
        InstallConfig::setCurrentForTesting({u"SERVIS"_s, {}});
        user(u"SERVIS"_s, u"YONETICI"_s);
        admin.exec(u"INSERT INTO aclsections VALUES ('SERVIS', 'TORNA'), ('SERVIS', 'YOK')"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION, COLOR) VALUES ('P1', 'Flanş', 20, 15106620), "
                   "('P2', 'Mil', NULL, NULL), ('AB-100', 'Kapak', 12.5, NULL)"_s);
        machine(u"M1"_s, u"CNC 1"_s, u"CNC"_s, u"'P1'"_s, u"'1.5'"_s, u"30"_s);
        machine(u"M2"_s, u"CNC 2"_s, u"CNC"_s, u"NULL"_s, u"'1'"_s, u"NULL"_s);
        machine(u"M3"_s, u"Torna 1"_s, u"TORNA"_s, u"'P2'"_s, u"'1'"_s, u"10"_s, false);
        machine(u"M4"_s, u"Pres 1"_s, u"PRES"_s, u"'P1'"_s, u"'1'"_s, u"10"_s);
        cannedStates(true);
        freezeServerClock(kNow);
    }
    void TearDown() override
    {
        page.reset();
        env.reset();
        if (db)
            settle(*db);
        session.reset();
        InstallConfig::resetCurrentForTesting();
        DbFixture::TearDown();
    }

    void user(const QString& name, const QString& code)
    {
        admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('%1', '%2')"_s.arg(name, code));
        admin.exec(u"INSERT INTO aclblocks VALUES ('%1', -1)"_s.arg(name));
        admin.exec(u"INSERT INTO aclsections VALUES ('%1', 'CNC')"_s.arg(name));
    }
    void machine(const QString& id, const QString& text, const QString& type, const QString& part, const QString& coeff,
                 const QString& duration, bool active = true)
    {
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE, LASTPART, LASTKATSAYI, "
                   "LASTDURATION, LASTPARTDATE) VALUES ('%1', '%2', '%3', %4, %5, %6, %7, '2026-12-14 09:57:00')"_s.arg(
                       id, text, type, active ? u"1"_s : u"0"_s, part, coeff, duration));
    }
    // VCLEKRAN_VARDIYA answers fixed rows (M1 waiting, M2 working) or fails.
    void cannedStates(bool answers)
    {
        admin.exec(u"DROP PROCEDURE IF EXISTS VCLEKRAN_VARDIYA"_s);
        if (answers)
            admin.exec(u"CREATE PROCEDURE VCLEKRAN_VARDIYA(IN P_USER VARCHAR(50), IN P_SCREEN VARCHAR(50)) "
                       "SELECT 'M1' AS MACHINEID, 1000 AS LASTHELLO_EPOCH, 965 AS LASTPARTDATE_EPOCH, 1000 AS "
                       "ZAMAN_EPOCH, 1000 AS ORTALAMA, 20 AS TARGETDURATION, 1 AS KATSAYI UNION ALL SELECT 'M2', 1000, "
                       "995, 1000, 1000, 20, 1"_s);
        else
            admin.exec(u"CREATE PROCEDURE VCLEKRAN_VARDIYA(IN P_USER VARCHAR(50), IN P_SCREEN VARCHAR(50)) "
                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'canned failure'"_s);
    }
    void record(const QString& machineId, const QDateTime& at, const QString& part, double coeff = 1)
    {
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES ('%1', '%2', "
                   "'%3', '%4', %5, 10)"_s
                       .arg(machineId, at.date().toString(Qt::ISODate), at.toString(u"yyyy-MM-dd HH:mm:ss"_s), part)
                       .arg(coeff));
    }

    PartAssignPage& open(const QString& userName)
    {
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        EXPECT_EQ(run(session->load(userName)), std::nullopt);
        takeStatements();
        env = std::make_unique<PageEnv>(*db, *session);
        page = std::make_unique<PartAssignPage>(env->context());
        page->resize(1500, 850);
        page->show();
        EXPECT_TRUE(spinUntil([this] { return !page->loading(); }));
        return *page;
    }
    bool statesLoaded()
    {
        return spinUntil([this] { return !page->data().states.isEmpty(); });
    }
    // The selected machine's panel with its history; a timeline it shows is shown and laid out. The timeline is made
    // as the history comes, and the toolkit shows and lays it out on later turns of the event loop: on a busy
    // machine the wait for the history can end before those, with the timeline's geometry not yet what it draws.
    MachinePanel* panelLoaded()
    {
        EXPECT_TRUE(spinUntil([this] {
            const MachinePanel* panel = page->machinesTab()->panel();
            return panel && !panel->loading() && (!panel->timeline() || timelineLaidOut(panel->timeline()));
        }));
        return page->machinesTab()->panel();
    }
    // Shown, and its rows as wide as the view the scroll area gives them.
    static bool timelineLaidOut(PartTimeline* timeline)
    {
        const QWidget* rows = timeline->rowsWidget();
        return rows->isVisible() && rows->parentWidget() && rows->width() == rows->parentWidget()->width()
            && rows->parentWidget()->width() > 0;
    }

    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<PartAssignPage> page;
};

} // namespace

TEST_F(PartAssignPageTest, UntilTheServerAnswersItsTimeIsTheProgramsClock)
{
    const QDateTime local = kNow.addSecs(-90);
    Clock::setForTesting([local] { return local; });
    session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
    EXPECT_EQ(run(session->load(u"SERVIS"_s)), std::nullopt);
    env = std::make_unique<PageEnv>(*db, *session);
    page = std::make_unique<PartAssignPage>(env->context());
    EXPECT_EQ(page->data().serverTime, local);
    EXPECT_TRUE(spinUntil([this] { return !page->loading(); }));
    EXPECT_EQ(page->data().serverTime, kNow);
    Clock::resetForTesting();
}

TEST_F(PartAssignPageTest, FirstLoadRunsItsStatementsInOrderAndRegistersTheTags)
{
    admin.exec(u"INSERT INTO ekranlar VALUES ('SERVIS', 'Atölye', 'M2'), ('SERVIS', 'Atölye', 'M1'), "
               "('SERVIS', 'Boş', 'M4')"_s);
    PartAssignPage& p = open(u"SERVIS"_s);
    ASSERT_FALSE(p.errorText());
    ASSERT_TRUE(statesLoaded());
    settle(*db);
    // The history tab loads on its own as it is made; the page's statements keep their order around it.
    QStringList sql = takeStatements();
    sql.removeIf([](const QString& statement) {
        return statement == u"SELECT NOW() AS SIMDI"_s || statement.contains(u"FROM partassignlog"_s);
    });
    ASSERT_GE(sql.size(), 8);
    EXPECT_TRUE(sql[0].startsWith(u"SELECT MACHINETYPE FROM machines WHERE MACHINETYPE IN ("_s))
        << sql[0].toStdString();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(sql[i].startsWith(u"INSERT INTO tags"_s)) << sql[i].toStdString();
    EXPECT_TRUE(sql[4].contains(u"FROM parts"_s)) << sql[4].toStdString();
    EXPECT_TRUE(sql[5].contains(u"NOW() AS SIMDI"_s)) << sql[5].toStdString();
    EXPECT_TRUE(sql[6].contains(u"FROM ekranlar"_s)) << sql[6].toStdString();
    EXPECT_TRUE(sql[7].startsWith(u"CALL VCLEKRAN_VARDIYA"_s)) << sql[7].toStdString();

    // Machine types of the allowed ones, inactive machines included; FORMCAPTION is the first of them.
    EXPECT_EQ(p.data().machineTypes, (QStringList{u"CNC"_s, u"TORNA"_s}));
    const auto tags = admin.rows(u"SELECT ID, FORMNAME, FORMCAPTION, COMPONENTNAME, COMPONENTCAPTION FROM tags "
                                 "ORDER BY ID"_s);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(
        tags[0],
        (std::vector<QString>{u"2010"_s, u"FormPartAssign"_s, u"CNC"_s, u"ActionPartEditor"_s, u"İş Kodu Düzenle"_s}));
    EXPECT_EQ(tags[2][3], u"ActionAppendPart"_s);

    // Active machines of those types only; the server's time from the first row.
    ASSERT_EQ(p.data().machines.size(), 2);
    EXPECT_EQ(p.data().machines[0].machineId, u"M1"_s);
    EXPECT_EQ(p.data().serverTime, kNow);
    // Live states of the first screen group's machines only.
    EXPECT_EQ(p.data().states.value(u"M1"_s), MachineState::red);
    EXPECT_EQ(p.data().states.value(u"M2"_s), MachineState::green);

    MachinesTab* tab = p.machinesTab();
    EXPECT_EQ(tab->chips()->names(), (QStringList{u"Atölye"_s, u"Boş"_s, u"Tümü"_s}));
    ASSERT_EQ(tab->tiles().size(), 2);
    EXPECT_EQ(tab->tiles()[0]->machine().machineId, u"M1"_s); // the group's order (by machine text)
    EXPECT_EQ(tab->tiles()[0]->partLine(), u"P1 ×1,5"_s);
    EXPECT_EQ(tab->tiles()[0]->cycleLine(), u"Son 20,0 sn"_s); // 30 s per cycle / 1.5
    EXPECT_FALSE(tab->tiles()[0]->cycleIsSlow());              // equal to the target is not slower
    EXPECT_EQ(tab->tiles()[0]->ageLine(), u"3 dk önce"_s);
    EXPECT_EQ(tab->tiles()[1]->partLine(), u"İş atanmamış"_s);
    EXPECT_EQ(tab->tiles()[0]->dotTooltip(), u"Bekliyor"_s);

    // The group of machines outside the user's types is empty.
    Q_EMIT tab->chips()->selected(1);
    EXPECT_TRUE(tab->tiles().isEmpty());
    EXPECT_TRUE(tab->emptyGroupLabel()->isVisible());
}

TEST_F(PartAssignPageTest, WithoutScreensNoLiveCallAndAFailingCallIsOnlyLogged)
{
    PartAssignPage& p = open(u"SERVIS"_s);
    settle(*db);
    for (const QString& s : takeStatements())
        EXPECT_FALSE(s.contains(u"VCLEKRAN_VARDIYA"_s));
    EXPECT_EQ(p.machinesTab()->chips()->names(), QStringList{u"Tümü"_s});
    EXPECT_EQ(p.machinesTab()->tiles()[0]->dotTooltip(), u"Durum bilinmiyor"_s);

    page.reset();
    admin.exec(u"INSERT INTO ekranlar VALUES ('SERVIS', 'Atölye', 'M1')"_s);
    cannedStates(false);
    PartAssignPage& q = open(u"SERVIS"_s);
    bool called = false;
    ASSERT_TRUE(spinUntil([&] {
        for (const QString& s : statements)
            called = called || s.contains(u"VCLEKRAN_VARDIYA"_s);
        return called;
    }));
    run(q.loadStates());
    EXPECT_TRUE(q.data().states.isEmpty());
    EXPECT_FALSE(q.errorText());
    EXPECT_TRUE(env->messages.isEmpty());
}

TEST_F(PartAssignPageTest, AFailingFirstLoadShowsTheErrorInPlaceOfTheTabs)
{
    admin.exec(u"RENAME TABLE parts TO parts_gone"_s);
    PartAssignPage& p = open(u"SERVIS"_s);
    admin.exec(u"RENAME TABLE parts_gone TO parts"_s);
    ASSERT_TRUE(p.errorText());
    EXPECT_TRUE(p.errorText()->startsWith(u"Veriler yüklenemedi: "_s));
    // The active flag does not reload a page with an error.
    env->activeFlag.set(false);
    env->activeFlag.set(true);
    EXPECT_TRUE(p.errorText());
}

TEST_F(PartAssignPageTest, PanelHistoryDaysFollowTheRightsCode)
{
    // Records over four days, one part with a gap of more than 1,800 s on the server's day.
    for (int day = 3; day >= 0; --day) {
        const QDateTime base = kNow.addDays(-day).addSecs(-3 * 3600); // 07:00
        for (int i = 0; i < 6; ++i)
            record(u"M1"_s, base.addSecs(i * 10), u"P1"_s, 1.5);
    }
    record(u"M1"_s, kNow.addSecs(-3 * 3600 + 60 + 1801), u"P1"_s, 1.5); // after the gap: a run of its own
    user(u"AMIR"_s, u"BIRIM AMIRI"_s);
    user(u"OPER"_s, u"OPERATOR"_s);

    struct Case {
        QString user;
        int days;
        int runs;
    };
    for (const Case& c : {Case{u"SERVIS"_s, 30, 5}, Case{u"AMIR"_s, 3, 4}, Case{u"OPER"_s, 1, 2}}) {
        page.reset();
        PartAssignPage& p = open(c.user);
        p.machinesTab()->selectMachine(u"M1"_s);
        MachinePanel* panel = panelLoaded();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->days().size(), c.days) << c.user.toStdString();
        EXPECT_EQ(panel->runs().size(), c.runs) << c.user.toStdString();
        EXPECT_EQ(panel->from(), historyFrom(session->rightsCode(), kNow));
        // The since text: trailing runs of the active part reaching the first run show "en az".
        EXPECT_TRUE(panel->infoLine().contains(u"en az "_s)) << panel->infoLine().toStdString();
        EXPECT_TRUE(panel->infoLine().contains(u"Hedef 20,0 sn"_s));
    }
}

TEST_F(PartAssignPageTest, PanelSelectionAndItsActionsOpenTheDialogs)
{
    record(u"M1"_s, kNow.addSecs(-7200), u"P2"_s);
    record(u"M1"_s, kNow.addSecs(-7190), u"P2"_s);
    record(u"M1"_s, kNow.addSecs(-3600), u"P1"_s, 1.5);
    record(u"M1"_s, kNow.addSecs(-3590), u"P1"_s, 1.5);
    PartAssignPage& p = open(u"SERVIS"_s);
    MachinesTab* tab = p.machinesTab();
    EXPECT_TRUE(tab->emptyPanel()->isVisible());
    tab->selectMachine(u"M1"_s);
    MachinePanel* panel = panelLoaded();
    ASSERT_TRUE(panel && panel->timeline());
    EXPECT_TRUE(panel->infoLine().contains(u"09:00'den beri"_s)) << panel->infoLine().toStdString();
    EXPECT_TRUE(panel->activeButton()->isEnabled());
    EXPECT_TRUE(panel->coeffButton()->isEnabled());
    EXPECT_EQ(panel->runTooltip(panel->runs()[1]),
              u"P1 · Flanş\n14.12.2026 09:00:00 – 14.12.2026 09:00:10\n2 parça kaydı · katsayı ×1,5"_s);

    // A tap on a block selects its run, a second tap clears it.
    // Where the block is drawn at the moment of each tap and move, as a user aims at it.
    PartTimeline* timeline = panel->timeline();
    const auto blockCentre = [timeline] { return timeline->pieceRectAt(0, 1).center(); };
    QTest::mouseClick(timeline->rowsWidget(), Qt::LeftButton, {}, blockCentre());
    EXPECT_EQ(panel->selectedRun(), 1);
    EXPECT_EQ(panel->selectionText(), u"14.12.2026 09:00:00 – 14.12.2026 09:00:10 · 2 kayıt · ×1,5"_s);
    // The selected run's part, cut with an ellipsis in a narrow panel, is whole in its tooltip.
    int titles = 0;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisibleTo(panel) && label->text() == u"P1 · Flanş"_s) {
            ++titles;
            EXPECT_EQ(label->toolTip(), label->text());
        }
    EXPECT_GE(titles, 1);
    EXPECT_TRUE(panel->changeRunButton()->isEnabled());
    {
        // A tonal button: its face is a tint of the key colour, set off from the selection box around it.
        QPushButton* change = panel->changeRunButton();
        const QImage shot = panel->grab().toImage();
        const QColor face = shot.pixelColor(change->mapTo(panel, QPoint(5, 5)));
        const QColor around = shot.pixelColor(change->mapTo(panel, QPoint(-4, 5)));
        const QColor key = AppColors::of(panel).primary;
        const auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        EXPECT_LT(distance(face, key) + 12, distance(around, key))
            << face.name().toStdString() << " around " << around.name().toStdString();
    }
    QTest::mouseClick(timeline->rowsWidget(), Qt::LeftButton, {}, blockCentre());
    EXPECT_EQ(panel->selectedRun(), -1);

    // Hovering a block shows its tooltip once the 300 ms hover timer runs out (not after the style's longer
    // delay); moving off the blocks stops the wait and hides it.
    const auto moveTo = [timeline](QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, pos, timeline->rowsWidget()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(timeline->rowsWidget(), &move);
    };
    QTimer* hover = timeline->tooltipTimer();
    EXPECT_EQ(hover->interval(), 300);
    EXPECT_TRUE(hover->isSingleShot());
    moveTo(blockCentre());
    EXPECT_TRUE(hover->isActive());
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_TRUE(spinUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), panel->runTooltip(panel->runs()[1]));
    moveTo(blockCentre() + QPoint(1, 0)); // within the same block: no new wait
    EXPECT_FALSE(hover->isActive());
    EXPECT_TRUE(QToolTip::isVisible());
    moveTo(QPoint(2, 2)); // the day label
    EXPECT_FALSE(hover->isActive());
    EXPECT_TRUE(spinUntil([] { return !QToolTip::isVisible(); })); // the toolkit hides it after a short fade

    // Each action opens its real dialog for the machine; closing it changes nothing and reloads nothing.
    const auto openDialog = [](auto* none) {
        using Dialog = std::remove_pointer_t<decltype(none)>;
        Dialog* found = nullptr;
        EXPECT_TRUE(spinUntil([&found] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        }));
        return found;
    };
    const int reloads = p.data().reloadCount;
    panel->pastButton()->click();
    AssignDialog* assign = openDialog(static_cast<AssignDialog*>(nullptr));
    ASSERT_TRUE(assign);
    EXPECT_EQ(assign->mode(), AssignMode::range);
    assign->reject();
    panel->activeButton()->click();
    assign = openDialog(static_cast<AssignDialog*>(nullptr));
    ASSERT_TRUE(assign);
    EXPECT_EQ(assign->mode(), AssignMode::active);
    assign->reject();
    panel->coeffButton()->click();
    CoeffRangeDialog* coeff = openDialog(static_cast<CoeffRangeDialog*>(nullptr));
    ASSERT_TRUE(coeff);
    coeff->reject();
    settle(*db);
    EXPECT_EQ(p.data().reloadCount, reloads);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
}

// In a light set, where a transparent fill shows as black behind the dark text: the tiles' state dots and the
// timeline's blocks show their own tooltips (over the tile, over the timeline's rows), and every widget with a
// tooltip of its own shows it in the program's look.
TEST_F(PartAssignPageTest, TooltipsOnThePageHaveTheProgramsLook)
{
    record(u"M1"_s, kNow.addSecs(-3600), u"P1"_s, 1.5);
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    ASSERT_EQ(AppThemes::all().at(6).id, u"acik"_s);
    applyAppTheme(buildAppTheme(AppThemes::all().at(6)));
    PartAssignPage& p = open(u"SERVIS"_s);
    p.machinesTab()->selectMachine(u"M1"_s);
    MachinePanel* panel = panelLoaded();
    ASSERT_TRUE(panel && panel->timeline());
    panel->tapRun(0); // the selection box, with the run's part as a tooltip
    const AppColors colours = AppColors::of(&p);
    ASSERT_FALSE(p.machinesTab()->tiles().isEmpty());
    for (QWidget* over : {static_cast<QWidget*>(p.machinesTab()->tiles().first()), panel->timeline()->rowsWidget()}) {
        const std::optional<TooltipLook> look = tooltipLookFor(over);
        ASSERT_TRUE(look);
        EXPECT_EQ(look->fill.name(QColor::HexArgb), colours.pageBackground.name(QColor::HexArgb))
            << over->metaObject()->className();
        EXPECT_EQ(look->text.name(), colours.text.name()) << over->metaObject()->className();
    }
    EXPECT_EQ(tooltipsOffLook(&p), QStringList());
}

TEST_F(PartAssignPageTest, TileSelectionAnimatesOver200Ms)
{
    PartAssignPage& p = open(u"SERVIS"_s);
    MachinesTab* tab = p.machinesTab();
    ASSERT_EQ(tab->tiles().size(), 2);
    for (MachineTile* t : tab->tiles()) {
        EXPECT_EQ(t->selectionAnimation()->state(), QAbstractAnimation::Stopped); // nothing changed yet
        EXPECT_EQ(t->selectedShare(), 0.0);
    }
    const auto tile = [tab](const QString& id) {
        for (MachineTile* t : tab->tiles())
            if (t->machine().machineId == id)
                return t;
        return static_cast<MachineTile*>(nullptr);
    };

    // A tap selects: the tapped tile moves to the selected look over 200 ms; driving the animation to its end
    // gives the full look.
    QTest::mouseClick(tile(u"M1"_s), Qt::LeftButton);
    MachineTile* first = tile(u"M1"_s);
    ASSERT_TRUE(first && first->selected());
    QVariantAnimation* in = first->selectionAnimation();
    EXPECT_EQ(in->duration(), 200);
    EXPECT_EQ(in->state(), QAbstractAnimation::Running);
    EXPECT_LT(first->selectedShare(), 1.0);
    in->setCurrentTime(200);
    EXPECT_EQ(first->selectedShare(), 1.0);
    EXPECT_EQ(tile(u"M2"_s)->selectionAnimation()->state(), QAbstractAnimation::Stopped);

    // Another tap: the old tile fades out while the new one fades in.
    QTest::mouseClick(tile(u"M2"_s), Qt::LeftButton);
    MachineTile* old = tile(u"M1"_s);
    MachineTile* next = tile(u"M2"_s);
    EXPECT_FALSE(old->selected());
    EXPECT_EQ(old->selectionAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(next->selectionAnimation()->state(), QAbstractAnimation::Running);
    old->selectionAnimation()->setCurrentTime(200);
    next->selectionAnimation()->setCurrentTime(100);
    EXPECT_EQ(old->selectedShare(), 0.0);
    EXPECT_GT(next->selectedShare(), 0.0);
    EXPECT_LT(next->selectedShare(), 1.0);

    // Showing the same selection again does not animate.
    tab->selectMachine(u"M2"_s);
    EXPECT_EQ(tile(u"M2"_s)->selectionAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(tile(u"M2"_s)->selectedShare(), 1.0);
}

TEST_F(PartAssignPageTest, TileMenuSelectsFirstAndOffersItsEntries)
{
    PartAssignPage& p = open(u"SERVIS"_s);
    MachinesTab* tab = p.machinesTab();
    auto menu = tab->tileMenu(u"M2"_s, tab->mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(spinUntil([] { return AppMenuPopup::current() != nullptr; }));
    EXPECT_EQ(p.data().selectedMachine, u"M2"_s);
    AppMenuPopup* popup = AppMenuPopup::current();
    ASSERT_EQ(popup->entryCount(), 2);
    EXPECT_EQ(popup->entries()[0].label, u"Aktif işi değiştir"_s);
    EXPECT_EQ(popup->entries()[1].label, u"Geçmişe iş ata"_s);
    EXPECT_TRUE(popup->entries()[0].options.enabled);
    popup->close();
    run(std::move(menu));
}

TEST_F(PartAssignPageTest, RefreshCountsAndKeepsOrDropsTheSelection)
{
    PartAssignPage& p = open(u"SERVIS"_s);
    p.machinesTab()->selectMachine(u"M2"_s);
    MachinePanel* first = panelLoaded();
    run(p.refresh());
    EXPECT_EQ(p.data().reloadCount, 1);
    EXPECT_NE(panelLoaded(), first);
    admin.exec(u"UPDATE machines SET ACTIVE = 0 WHERE MACHINEID = 'M2'"_s);
    env->activeFlag.set(false);
    env->activeFlag.set(true); // becoming active reloads
    ASSERT_TRUE(spinUntil([&] { return p.data().reloadCount == 2; }));
    EXPECT_FALSE(p.data().selectedMachine);
    EXPECT_TRUE(p.machinesTab()->emptyPanel()->isVisible());
}

TEST_F(PartAssignPageTest, QuickSearchTargetFillsTheSearchOnce)
{
    PartAssignPage& p = open(u"SERVIS"_s);
    env->shellTarget.set(ShellTarget{QuickKind::machine, u"M1"_s, 1});
    EXPECT_EQ(p.currentTab(), 0);
    env->shellTarget.set(ShellTarget{QuickKind::part, u"AB-100"_s, 2});
    EXPECT_EQ(p.currentTab(), 1);
    EXPECT_EQ(p.partCodesTab()->searchField()->text(), u"AB-100"_s);
    ASSERT_EQ(p.partCodesTab()->filtered().size(), 1);
    p.partCodesTab()->searchField()->setText(u"x"_s);
    env->shellTarget.set(ShellTarget{QuickKind::part, u"AB-100"_s, 2}); // the same hand-over again
    EXPECT_EQ(p.partCodesTab()->searchField()->text(), u"x"_s);
}

TEST_F(PartAssignPageTest, PartCodesGridMachinesAndRights)
{
    admin.exec(u"INSERT INTO aclblocks VALUES ('SERVIS', 2010), ('SERVIS', 2030)"_s);
    PartAssignPage& p = open(u"SERVIS"_s);
    PartCodesTab* tab = p.partCodesTab();
    EXPECT_EQ(tab->newButton(), nullptr); // no add right: no button
    const DataGridConfig& grid = tab->grid()->config();
    ASSERT_EQ(grid.rowCount, 3);
    EXPECT_FALSE(grid.onDoubleTap);           // no edit right: a double tap does nothing
    const QList<GridCell> p1 = grid.cells(1); // by PARTID: AB-100, P1, P2
    EXPECT_EQ(p1[0].text, u"P1"_s);
    EXPECT_EQ(p1[2].text, u"20,0"_s);
    EXPECT_EQ(p1[5].text, u"CNC 1"_s); // only the page's machines (not the press of another type)
    tab->searchField()->setText(u"  ab "_s);
    EXPECT_EQ(tab->grid()->config().rowCount, 1);
    tab->searchField()->setText(u"zzz"_s);
    EXPECT_EQ(tab->grid()->bodyState(), GridBodyState::Empty);
    EXPECT_EQ(tab->grid()->config().emptyText, u"Aramaya uyan iş kodu yok."_s);

    tab->searchField()->clear();
    auto menu = tab->rowMenu(0, tab->mapToGlobal(QPoint(40, 120)));
    ASSERT_TRUE(spinUntil([] { return AppMenuPopup::current() != nullptr; }));
    AppMenuPopup* popup = AppMenuPopup::current();
    ASSERT_EQ(popup->entryCount(), 1);
    EXPECT_EQ(popup->entries()[0].label, u"Sil"_s);
    popup->close();
    run(std::move(menu));
    EXPECT_EQ(p.data().selectedPart, u"AB-100"_s);
}

TEST_F(PartAssignPageTest, DeleteRefusesAUsedPartAndAsksForAnUnusedOne)
{
    record(u"M9"_s, kNow.addSecs(-60), u"P2"_s); // logged on a machine outside the page
    PartAssignPage& p = open(u"SERVIS"_s);
    PartCodesTab* tab = p.partCodesTab();
    Part p2 = p.data().partsById().value(u"P2"_s);
    run(tab->deletePart(p2));
    EXPECT_EQ(env->messages, QStringList{u"P2 iş kodu daha önce kullanılmış, silinemez."_s});

    // P1 is the active part of a machine but never logged: it can go, after "Evet".
    Part p1 = p.data().partsById().value(u"P1"_s);
    auto no = tab->deletePart(p1);
    ASSERT_TRUE(answerQuestion("confirmNo"));
    run(std::move(no));
    EXPECT_EQ(p.data().reloadCount, 0);
    auto yes = tab->deletePart(p1);
    ASSERT_TRUE(answerQuestion("confirmYes"));
    run(std::move(yes));
    EXPECT_EQ(p.data().reloadCount, 1);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'P1'"_s), u"0"_s);
    EXPECT_FALSE(p.data().partsById().contains(u"P1"_s));
}

// Between the question and "Evet" P1 comes into production, or another client gives it another code: nothing goes.
TEST_F(PartAssignPageTest, ADeletionFindsThePartAsItIsAfterTheQuestion)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        QString told;
        QString codes;
    };
    const Case cases[] = {
        {"used meanwhile", [this] { record(u"M1"_s, kNow.addSecs(-60), u"P1"_s); },
         u"İş kodu silinemedi: P1 iş kodu daha önce kullanılmış, silinemez."_s, u"AB-100,P1,P2"_s},
        {"renamed meanwhile", [this] { admin.exec(u"UPDATE parts SET PARTID = 'P9' WHERE PARTID = 'P1'"_s); },
         u"İş kodu silinemedi: İş kodu bulunamadı; silinmiş ya da kodu değiştirilmiş olabilir."_s, u"AB-100,P2,P9"_s},
    };
    PartAssignPage& p = open(u"SERVIS"_s);
    PartCodesTab* tab = p.partCodesTab();
    const Part p1 = p.data().partsById().value(u"P1"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM mylog"_s);
        admin.exec(u"UPDATE parts SET PARTID = 'P1' WHERE PARTID = 'P9'"_s);
        env->messages.clear();
        auto deleting = tab->deletePart(p1);
        ASSERT_TRUE(spinUntil([] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = w->findChild<QPushButton*>(u"confirmYes"_s); b && b->isVisible())
                    return true;
            return false;
        }));
        c.meanwhile();
        ASSERT_TRUE(answerQuestion("confirmYes"));
        run(std::move(deleting));
        EXPECT_EQ(env->messages, QStringList{c.told});
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PARTID ORDER BY PARTID) FROM parts"_s), c.codes);
    }
}

// A tile as narrow as the grid makes it at a 1280 × 720 screen (full HD at 150 %) cuts a long name, part code and
// part text with an ellipsis: each shows whole as the tooltip over its line; a line that fits has none.
TEST(MachineTileTooltip, ACutLineShowsWholeOverItself)
{
    AssignMachine longOne{u"M1"_s,      kLongMachineText,
                          u"CNC"_s,     u"GVD-KPK-İŞLENMİŞ-ÇELİK-Ø120x45-ŞAFT-ÖN-GÜÇ-REV-04"_s,
                          std::nullopt, 20.0,
                          std::nullopt, u"Gövde Kapağı İşlenmiş Çelik Döküm Ø120 x 45 mm Şaft Yuvalı Ön Güç Aktarma"_s,
                          24.0};
    AssignMachine shortOne{u"M2"_s, u"CNC-02"_s, u"CNC"_s, u"P1"_s, std::nullopt, 20.0, std::nullopt, u"Mil"_s, 24.0};
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    MachineTile cut(longOne, Qt::red, std::nullopt, now, false, false);
    MachineTile fits(shortOne, Qt::red, std::nullopt, now, false, false);
    const struct {
        MachineTile* tile;
        int y; // the line's middle
        QString tip;
    } cases[] = {{&cut, 22, longOne.machineText}, {&cut, 46, cut.partLine()}, {&cut, 67, longOne.partText},
                 {&fits, 22, QString()},          {&fits, 46, QString()},     {&fits, 67, QString()},
                 {&cut, 22, longOne.machineText}};
    for (const auto& c : cases) {
        c.tile->resize(190, 112);
        c.tile->show();
        const QPoint pos(60, c.y);
        QHelpEvent help(QEvent::ToolTip, pos, c.tile->mapToGlobal(pos));
        QApplication::sendEvent(c.tile, &help);
        if (c.tip.isEmpty()) {
            EXPECT_TRUE(spinUntil([] { return !QToolTip::isVisible(); })) << c.y;
        } else {
            EXPECT_TRUE(QToolTip::isVisible()) << c.y;
            EXPECT_EQ(QToolTip::text(), c.tip) << c.y;
        }
    }
}
