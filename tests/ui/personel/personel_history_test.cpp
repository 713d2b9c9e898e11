// DB: the history tab of the personnel page over the real repository: pages, totals, debounced filters,
// the quick-search person target and the row actions with the real dialogs.
#include "personel_page_fixture.h"
#include "core/app_settings.h"
#include "ui/personel/assignment_history.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/personel/personel_page.h"
#include "ui/widgets/date_time_input.h"
#include "ui/personel/personel_widgets.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/page_types.h"
#include "ui/theme.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/styled_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class PersonelHistoryTest : public PersonelPageFixture {
protected:
    // Opens the page and waits for the history tab's first load.
    HistoryTab& open(bool showTab = true)
    {
        openPage();
        if (showTab)
            page->showTab(PersonelPage::kHistoryTab);
        HistoryTab* tab = page->historyTab();
        EXPECT_NE(tab, nullptr);
        EXPECT_TRUE(spinUntil([&] { return tab->generation() > 0 && !tab->loading(); }));
        return *tab;
    }
};

qsizetype countOf(const QStringList& statements, const QString& part)
{
    return std::count_if(statements.cbegin(), statements.cend(), [&](const QString& s) { return s.contains(part); });
}

} // namespace

TEST_F(PersonelHistoryTest, RowsComeInPagesOf200WithTheLoadMoreRowAndFooter)
{
    insertRows(450);
    HistoryTab& tab = open();
    struct Step {
        qsizetype loaded;
        std::optional<QString> loadMore;
        QString footerEnd;
    };
    const QList<Step> steps{{200, u"Daha fazla yükle (250 kayıt daha)"_s, u"  •  gösterilen 200"_s},
                            {400, u"Daha fazla yükle (50 kayıt daha)"_s, u"  •  gösterilen 400"_s},
                            {450, std::nullopt, u"toplam 225 sa 0 dk"_s}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.loaded);
        if (step.loaded > 200) {
            const bool clicked = spinUntil([&] { return tab.grid()->loadMoreButton()->isVisible(); });
            ASSERT_TRUE(clicked);
            run(tab.loadMore());
        }
        ASSERT_EQ(tab.rows().size(), step.loaded);
        EXPECT_EQ(tab.totals().count, 450);
        EXPECT_EQ(tab.grid()->config().loadMoreLabel, step.loadMore);
        EXPECT_EQ(tab.grid()->hasLoadMoreRow(), step.loadMore.has_value());
        EXPECT_TRUE(tab.footerLabel()->text().startsWith(u"450 kayıt  •  toplam 225 sa 0 dk"_s))
            << tab.footerLabel()->text().toStdString();
        EXPECT_TRUE(tab.footerLabel()->text().endsWith(step.footerEnd)) << tab.footerLabel()->text().toStdString();
    }
    // Newest first, no row twice across the pages.
    QSet<qint64> ids;
    for (qsizetype i = 0; i < tab.rows().size(); ++i) {
        ids.insert(tab.rows()[i].id);
        if (i > 0) {
            EXPECT_GE(tab.rows()[i - 1].start, tab.rows()[i].start);
        }
    }
    EXPECT_EQ(ids.size(), 450);
}

TEST_F(PersonelHistoryTest, ThreeFilterChangesWithinTheDebounceGiveOneSearchAndOneTotals)
{
    insertRows(3, 1);
    insertRows(2, 2, u"M2"_s);
    HistoryTab& tab = open();
    ASSERT_EQ(tab.totals().count, 5);
    const quint64 before = tab.generation();
    takeStatements();
    int finished = 0;
    QObject::connect(&tab, &HistoryTab::reloadFinished, &tab, [&] { ++finished; });
    // Three changes in one go: no event is processed between them, so the timer cannot fire in between.
    tab.setPerson(2);
    tab.setSource(AssignmentSource::manual);
    tab.setMachine(u"M2"_s);
    EXPECT_TRUE(tab.debounceTimer().isActive());
    EXPECT_EQ(tab.debounceTimer().interval(), 300);
    EXPECT_EQ(tab.generation(), before); // nothing before the debounce ends
    ASSERT_TRUE(spinUntil([&] { return finished == 1; }));
    EXPECT_FALSE(tab.debounceTimer().isActive());
    EXPECT_EQ(tab.generation(), before + 1);
    const QStringList statements = takeStatements();
    EXPECT_EQ(countOf(statements, u"SELECT COUNT(*) AS N, IFNULL(SUM(TIMESTAMPDIFF"_s), 1)
        << statements.join(u"\n"_s).toStdString();
    EXPECT_EQ(countOf(statements, u"FROM personel_plan L JOIN personel P"_s), 1)
        << statements.join(u"\n"_s).toStdString();
    EXPECT_EQ(tab.totals().count, 2);
    EXPECT_EQ(tab.rows().size(), 2);
    for (const PersonelAssignment& row : tab.rows())
        EXPECT_EQ(row.personelId, 2);
}

TEST_F(PersonelHistoryTest, AnUnreadableDateBlocksTheReloadUntilMended)
{
    insertRows(2);
    HistoryTab& tab = open();
    const quint64 before = tab.generation();
    tab.setFrom(std::nullopt, false);
    EXPECT_EQ(tab.grid()->config().error, std::optional(u"Tarihleri düzeltin."_s));
    run(tab.reload());
    EXPECT_EQ(tab.generation(), before);
    tab.setFrom(std::nullopt, true); // emptied: no lower bound
    EXPECT_EQ(tab.grid()->config().error, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return tab.generation() == before + 1 && !tab.loading(); }));
    EXPECT_EQ(tab.rows().size(), 2);
}

TEST_F(PersonelHistoryTest, APersonTargetOpensTheHistoryForThatPersonOnce)
{
    insertRows(2, 1);
    insertRows(3, 2, u"M2"_s);
    // Set before the page exists: applied once the tabs are there.
    env->shellTarget.set(ShellTarget{QuickKind::person, u"2"_s, 7});
    HistoryTab& tab = open(false);
    EXPECT_EQ(page->currentTabView(), &tab);
    EXPECT_EQ(tab.person(), std::optional<qint64>(2));
    EXPECT_EQ(tab.from(), std::nullopt); // the whole history
    EXPECT_EQ(tab.totals().count, 3);
    const quint64 generation = tab.generation();

    // The same serial again, another kind and a non-number change nothing.
    page->showTab(PersonelPage::kListTab);
    env->shellTarget.set(ShellTarget{QuickKind::person, u"2"_s, 7});
    env->shellTarget.set(ShellTarget{QuickKind::machine, u"M1"_s, 8});
    env->shellTarget.set(ShellTarget{QuickKind::person, u"abc"_s, 9});
    EXPECT_NE(page->currentTabView(), &tab);
    EXPECT_EQ(tab.generation(), generation);

    env->shellTarget.set(ShellTarget{QuickKind::person, u"1"_s, 10});
    EXPECT_EQ(page->currentTabView(), &tab);
    ASSERT_TRUE(spinUntil([&] { return tab.generation() > generation && !tab.loading(); }));
    EXPECT_EQ(tab.totals().count, 2);
    EXPECT_EQ(page->historyRequest()->serial, 2);
}

TEST_F(PersonelHistoryTest, SortingFlipsAndStartsEachKeyInItsDirection)
{
    insertRows(2);
    HistoryTab& tab = open();
    struct Case {
        AssignmentSort key;
        bool ascending;
    };
    const QList<Case> cases{{AssignmentSort::person, true},
                            {AssignmentSort::person, false},
                            {AssignmentSort::duration, false},
                            {AssignmentSort::duration, true},
                            {AssignmentSort::start, false}};
    for (const Case& c : cases) {
        const quint64 before = tab.generation();
        tab.sortBy(c.key);
        EXPECT_EQ(tab.sort(), c.key);
        EXPECT_EQ(tab.ascending(), c.ascending);
        EXPECT_FALSE(tab.debounceTimer().isActive()); // at once, not after the debounce
        ASSERT_TRUE(spinUntil([&] { return tab.generation() == before + 1 && !tab.loading(); }));
    }
}

TEST_F(PersonelHistoryTest, PickedRowsAreDeletedAfterTheRealQuestionAndThePageReloads)
{
    insertRows(3);
    HistoryTab& tab = open();
    ASSERT_EQ(tab.rows().size(), 3);
    tab.togglePick(tab.rows()[0].id);
    tab.togglePick(tab.rows()[1].id);
    EXPECT_TRUE(tab.deletePickedButton()->isVisibleTo(&tab));
    EXPECT_EQ(tab.deletePickedButton()->text(), u"Seçilenleri sil (2)"_s);
    const qint64 kept = tab.rows()[2].id;
    bool done = false;
    QObject::connect(&tab, &HistoryTab::changeFinished, &tab, [&] { done = true; });
    tab.deletePickedButton()->click();
    auto* question = shownDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->textLabel()->text(), u"2 kayıt silinecek. Devam edilsin mi?"_s);
    question->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_TRUE(spinUntil([&] { return !tab.loading() && tab.rows().size() == 1; }));
    EXPECT_EQ(tab.rows()[0].id, kept);
    EXPECT_TRUE(tab.picked().isEmpty());
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines_log"_s).toInt(), 2);
}

namespace {

// The first cells of each row of a grid, joined: "status person machine shift end".
QStringList planRows(DataGrid* grid)
{
    QStringList out;
    for (int i = 0; i < grid->config().rowCount; ++i) {
        const QList<GridCell> cells = grid->config().cells(i);
        out << cells[0].text + u" "_s + cells[1].text + u" "_s + cells[2].text + u" "_s + cells[3].text + u" "_s
                + cells[6].text;
    }
    return out;
}

} // namespace

// The plans panel with its own widgets: status choice, search, empty state with its clear button, header sort.
TEST_F(PersonelHistoryTest, PlansPanelFiltersSearchesAndSortsWithItsOwnControls)
{
    // Open, planned, ended, and one that ends exactly now (ended).
    admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, ENDTIME, "
               "USERNAME) VALUES (1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', NULL, 'U'), "
               "(2, 'M1', 'Gece', 1, '2026-12-20 00:00:00', NULL, 'U'), "
               "(1, 'M2', 'Sabah', 0, '2026-12-01 06:00:00', '2026-12-10 16:00:00', 'U'), "
               "(2, 'M2', 'Akşam', 0, '2026-12-02 16:00:00', '2026-12-14 12:00:00', 'U')"_s);
    HistoryTab& tab = open();
    auto* panel = qobject_cast<PersonelPanel*>(tab.planPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisibleTo(&tab));
    EXPECT_EQ(panel->title(), u"Planlar (4)"_s);
    DataGrid* grid = tab.planGrid();
    // Newest start first.
    EXPECT_EQ(
        planRows(grid),
        (QStringList{u"Planlı Ali Veli Torna 1 Gece devam ediyor"_s, u"Bitti Ali Veli Torna 2 Akşam 14.12.2026 12:00"_s,
                     u"Açık Ayşe Kaya Torna 1 Sabah devam ediyor"_s,
                     u"Bitti Ayşe Kaya Torna 2 Sabah 10.12.2026 16:00"_s}));
    EXPECT_EQ(grid->config().cells(2)[0].color, AppColors::of(&tab).ok);

    auto* status = panel->findChild<SegmentedChoice*>();
    auto* search = panel->findChild<QLineEdit*>();
    ASSERT_NE(status, nullptr);
    ASSERT_NE(search, nullptr);
    struct Step {
        const char* name;
        int status;
        QString search;
        QString title;
        QStringList rows;
    };
    const QList<Step> steps{
        {"ended",
         3,
         QString(),
         u"Planlar (2 / 4)"_s,
         {u"Bitti Ali Veli Torna 2 Akşam 14.12.2026 12:00"_s, u"Bitti Ayşe Kaya Torna 2 Sabah 10.12.2026 16:00"_s}},
        {"ended and searched",
         3,
         u"akşam"_s,
         u"Planlar (1 / 4)"_s,
         {u"Bitti Ali Veli Torna 2 Akşam 14.12.2026 12:00"_s}},
        {"open", 1, u"torna"_s, u"Planlar (1 / 4)"_s, {u"Açık Ayşe Kaya Torna 1 Sabah devam ediyor"_s}},
        {"no match", 2, u"akşam"_s, u"Planlar (0 / 4)"_s, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        status->buttons()[step.status]->click();
        search->setText(step.search);
        EXPECT_EQ(panel->title(), step.title);
        EXPECT_EQ(planRows(grid), step.rows);
        EXPECT_EQ(grid->config().clearFilterLabel, u"Süzgeci temizle"_s);
    }
    // Nothing matches: the empty text and the clear button, which brings every plan back.
    EXPECT_EQ(grid->bodyState(), GridBodyState::Empty);
    EXPECT_EQ(grid->stateLabel()->text(), u"Bu süzgeçte plan yok."_s);
    ASSERT_TRUE(grid->clearFilterButton()->isVisibleTo(grid));
    grid->clearFilterButton()->click();
    EXPECT_EQ(panel->title(), u"Planlar (4)"_s);
    EXPECT_EQ(status->current(), 0);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(grid->config().rowCount, 4);

    // "Bitiş" from its header: descending first (plans without end on top), then ascending (them last).
    const auto endsOf = [&] {
        QStringList out;
        for (int i = 0; i < grid->config().rowCount; ++i)
            out << grid->config().cells(i)[6].text;
        return out;
    };
    QTest::mouseClick(grid->header(), Qt::LeftButton, {}, grid->header()->labelRect(6).center());
    EXPECT_EQ(endsOf(),
              (QStringList{u"devam ediyor"_s, u"devam ediyor"_s, u"14.12.2026 12:00"_s, u"10.12.2026 16:00"_s}));
    QTest::mouseClick(grid->header(), Qt::LeftButton, {}, grid->header()->labelRect(6).center());
    EXPECT_EQ(endsOf(),
              (QStringList{u"10.12.2026 16:00"_s, u"14.12.2026 12:00"_s, u"devam ediyor"_s, u"devam ediyor"_s}));

    // The source "Elle" matches no plan: the panel goes once the change's own reload has come. A reload of the
    // test's would race it: the later of the two drops the other, and the test might read the plans before either.
    int finished = 0;
    QObject::connect(&tab, &HistoryTab::reloadFinished, &tab, [&] { ++finished; });
    tab.setSource(AssignmentSource::manual);
    ASSERT_TRUE(spinUntil([&] { return finished > 0 && !tab.debounceTimer().isActive() && !tab.loading(); }));
    EXPECT_TRUE(tab.plans().isEmpty());
    EXPECT_FALSE(panel->isVisibleTo(&tab));
}

// A machine deleted after the page loaded: its rows leave the listing, and the totals count what is listed.
// The plans panel's search field is as wide as its placeholder needs ("Personel, makina, vardiya ara" was cut beside
// the room of the panel's title).
TEST_F(PersonelHistoryTest, ThePlansSearchShowsItsPlaceholderWhole)
{
    HistoryTab& tab = open();
    auto* search = tab.planPanel()->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), u"Personel, makina, vardiya ara"_s);
    EXPECT_GE(search->width(), placeholderFitWidth(search));
}

// At the page size of a 1600x900 window a long machine name shows whole in the rows and in the plans, while the
// start and end columns keep the room for their own texts: the short columns give up what they do not need.
TEST_F(PersonelHistoryTest, ALongMachineNameShowsWholeAt1600WhileTheTimesKeepTheirRoom)
{
    admin.exec(u"UPDATE machines SET MACHINETEXT = 'PRES-01 Eksantrik Pres' WHERE MACHINEID = 'M1'"_s);
    insertRows(3);
    admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, ENDTIME, "
               "USERNAME) VALUES (1, 'M1', 'Sabah', 0, '2026-12-10 08:00:00', '2026-12-31 16:00:00', 'U')"_s);
    openPage({1332, 808});
    page->showTab(PersonelPage::kHistoryTab);
    HistoryTab* tab = page->historyTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(spinUntil([&] { return tab->generation() > 0 && !tab->loading() && tab->planPanel()->isVisible(); }));
    QApplication::processEvents();
    for (DataGrid* grid : {tab->grid(), tab->planGrid()}) {
        ASSERT_GT(grid->config().rowCount, 0);
        const QList<GridCell> cells = grid->config().cells(0);
        const GridLayout layout = grid->rowLayout();
        ASSERT_EQ(layout.columns.size(), cells.size());
        bool named = false;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            named = named || cells[i].text.contains(u"PRES-01 Eksantrik Pres"_s);
            EXPECT_GE(layout.columns[i].second, gridCellWidth(grid, cells[i]))
                << grid->config().columns[i].label.toStdString() << ": " << cells[i].text.toStdString();
        }
        EXPECT_TRUE(named);
    }
}

TEST_F(PersonelHistoryTest, RowsOfAVanishedMachineLeaveTheListingAndTheTotalsAlike)
{
    insertRows(3);
    insertRows(2, 2, u"M2"_s);
    HistoryTab& tab = open();
    ASSERT_EQ(tab.rows().size(), 5);
    admin.exec(u"DELETE FROM machines WHERE MACHINEID = 'M2'"_s);
    run(tab.reload());
    EXPECT_EQ(tab.errorText(), std::nullopt);
    ASSERT_EQ(tab.rows().size(), 3);
    for (const PersonelAssignment& row : tab.rows())
        EXPECT_EQ(row.machineId, u"M1"_s);
    EXPECT_EQ(tab.totals().count, 3);
    EXPECT_EQ(tab.footerLabel()->text(), u"3 kayıt  •  toplam 1 sa 30 dk"_s);
    EXPECT_EQ(tab.grid()->config().rowCount, 3);
}

// The plans panel of a tab at the page sizes of a 1600x900 and a 1920x1080 window: without a stored height it
// grows to show more of nine plans while the rows below keep the larger part; a stored height (the usual 200
// included) is kept as it is, and a few plans keep the usual 200.
TEST_F(PersonelHistoryTest, ThePlansPanelTakesSpareHeightUntilTheUserSetsOne)
{
    QTemporaryDir settings;
    AppSettings::setSearchFoldersForTesting({settings.path()});
    const auto restore = qScopeGuard([] { AppSettings::resetSearchFoldersForTesting(); });
    const auto store = [&](const QString& lines) {
        QFile f(settings.filePath(u"SETTINGS.INI"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((u"[Settings]\n"_s + lines).toUtf8());
    };
    const struct {
        QSize page;
        QString stored;
        int plans;
        int leastRows;   // whole plan rows on screen at least
        int exactHeight; // the panel's height, 0 when only leastRows holds
    } cases[] = {
        {{1332, 808}, {}, 9, 5, 0},
        {{1652, 988}, {}, 9, 7, 0},
        {{1652, 988}, u"PERSONEL_GECMIS_PLAN_YUKSEKLIK = 200\n"_s, 9, 0, 200},
        {{1652, 988}, u"PERSONEL_GECMIS_PLAN_YUKSEKLIK = 150\n"_s, 9, 0, 150},
        {{1652, 988}, {}, 2, 2, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.height());
        SCOPED_TRACE(c.stored.toStdString());
        store(c.stored);
        admin.exec(u"DELETE FROM personel_plan"_s);
        for (int i = 0; i < c.plans; ++i)
            admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, "
                       "USERNAME) VALUES (%1, 'M1', 'Sabah', 0, '2026-12-%2 08:00:00', 'U')"_s.arg(1 + i % 2)
                           .arg(i + 1, 2, 10, QChar(u'0')));
        openPage(c.page);
        page->showTab(PersonelPage::kHistoryTab);
        HistoryTab* tab = page->historyTab();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(spinUntil([&] { return tab->generation() > 0 && !tab->loading(); }));
        QApplication::processEvents();
        EXPECT_EQ(tab->planHeightChosen(), !c.stored.isEmpty());
        const QWidget* panel = tab->planPanel();
        const int rowsShown = tab->planGrid()->view()->viewport()->height() / 40;
        EXPECT_GE(rowsShown, c.leastRows);
        if (c.exactHeight) {
            EXPECT_EQ(panel->height(), c.exactHeight);
        }
        // The rows panel below keeps more of the column than the plans.
        EXPECT_LT(panel->height(), (tab->height() - 32) / 2);
        page.reset();
    }
}

// The server refuses the change of a row or a plan: the real dialog stays open with what was chosen and says why in
// the tab's text; "Kaydet" again stores it and the tab reads again.
TEST_F(PersonelHistoryTest, ARefusedChangeKeepsItsDialogWithTheInputForAnotherTry)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01'), ('Akşam', '16:00', '23:59', '2026-01-01')"_s);
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, "
               "USERNAME) VALUES (7, 1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', 'U')"_s);
    insertRows(1, 2, u"M2"_s);
    const auto dropTrigger = qScopeGuard([this] { admin.exec(u"DROP TRIGGER IF EXISTS test_change_refused"_s); });
    HistoryTab& tab = open();
    ASSERT_EQ(tab.plans().size(), 1);
    const auto typedRow = std::find_if(tab.rows().cbegin(), tab.rows().cend(),
                                       [](const PersonelAssignment& r) { return r.personelId == 2; });
    ASSERT_NE(typedRow, tab.rows().cend());
    const PersonelAssignment row = *typedRow;

    struct Case {
        const char* name;
        QString table;                                  // the refusing trigger's table
        std::function<QCoro::Task<void>()> open;        // the tab's action
        std::function<QPushButton*(AppDialog*)> change; // makes a choice in the dialog, gives its save button
        std::function<bool(AppDialog*)> kept;           // the choice still stands
        std::function<QLabel*(AppDialog*)> shown;       // where the dialog says why
        QString failure;
        QString stored; // the query that shows the change, and what it reads once stored
        QString after;
    };
    const Case cases[] = {
        {"kaydı düzenle", u"personelmachines"_s, [&] { return tab.edit(row); },
         [](AppDialog* d) {
             auto* edit = qobject_cast<EditAssignmentDialog*>(d);
             edit->endField()->editor()->selectAll();
             QTest::keyClicks(edit->endField()->editor(), u"01.12.2026 00:45"_s);
             return edit->saveButton();
         },
         [](AppDialog* d) {
             return qobject_cast<EditAssignmentDialog*>(d)->endField()->text() == u"01.12.2026 00:45"_s;
         },
         [](AppDialog* d) { return qobject_cast<EditAssignmentDialog*>(d)->problemLabel(); },
         u"Kayıt düzenlenemedi: Beklenmeyen bir hata oluştu."_s,
         u"SELECT ENDTIME FROM personelmachines WHERE PERSONELID = 2"_s, u"2026-12-01 00:45:00"_s},
        {"çalışmayı düzenle", u"personel_plan"_s, [&] { return tab.editPlan(tab.plans().first()); },
         [](AppDialog* d) {
             auto* edit = qobject_cast<PlanEditDialog*>(d);
             EXPECT_TRUE(spinUntil([&] { return !edit->loading(); }));
             edit->chooseShift(u"Akşam"_s);
             edit->weekendsBox()->setChecked(true);
             return edit->saveButton();
         },
         [](AppDialog* d) {
             auto* edit = qobject_cast<PlanEditDialog*>(d);
             return edit->shiftName() == u"Akşam"_s && edit->weekendsBox()->isChecked();
         },
         [](AppDialog* d) { return qobject_cast<PlanEditDialog*>(d)->errorLabel(); },
         u"Çalışma düzenlenemedi: Beklenmeyen bir hata oluştu."_s,
         u"SELECT CONCAT(VARDIYA_NAME, ' ', HAFTASONU) FROM personel_plan"_s, u"Akşam 1"_s},
        {"çalışmayı bitir", u"personel_plan"_s, [&] { return tab.endPlan(tab.plans().first()); },
         [](AppDialog* d) {
             auto* end = qobject_cast<EndPlanDialog*>(d);
             end->endField()->editor()->selectAll();
             QTest::keyClicks(end->endField()->editor(), u"14.12.2026 11:00"_s);
             return end->okButton();
         },
         [](AppDialog* d) {
             auto* end = qobject_cast<EndPlanDialog*>(d);
             return end->end() == at(14, 11) && end->endField()->text() == u"14.12.2026 11:00"_s;
         },
         [](AppDialog* d) { return qobject_cast<EndPlanDialog*>(d)->lineLabel(); },
         u"Çalışma bitirilemedi: Beklenmeyen bir hata oluştu."_s, u"SELECT ENDTIME FROM personel_plan"_s,
         u"2026-12-14 11:00:00"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = admin.scalar(c.stored);
        const quint64 loads = tab.generation();
        QCoro::Task<void> changing = c.open();
        QPointer<AppDialog> dialog;
        ASSERT_TRUE(spinUntil([&] { return (dialog = qobject_cast<AppDialog*>(QApplication::activeModalWidget())); }));
        QPushButton* save = c.change(dialog);
        ASSERT_TRUE(save->isEnabled());
        admin.exec(u"CREATE TRIGGER test_change_refused BEFORE UPDATE ON %1 FOR EACH ROW "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"_s.arg(c.table));
        save->click();
        ASSERT_TRUE(spinUntil([&] { return dialog->writeFailed().has_value(); }));
        EXPECT_EQ(*dialog->writeFailed(), c.failure);
        EXPECT_EQ(c.shown(dialog)->text(), c.failure);
        EXPECT_TRUE(c.shown(dialog)->isVisibleTo(dialog));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(c.kept(dialog));
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
        EXPECT_EQ(admin.scalar(c.stored), before);

        admin.exec(u"DROP TRIGGER test_change_refused"_s);
        save->click();
        run(std::move(changing));
        EXPECT_TRUE(!dialog || !dialog->isVisible());
        EXPECT_EQ(admin.scalar(c.stored), c.after);
        EXPECT_TRUE(spinUntil([&] { return tab.generation() > loads && !tab.loading(); })) << "the tab reads again";
        EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    }
}

// "Düzenle" of an inactive person's interval with its end moved past now: refused with the person's name, the real
// dialog staying open with the typed end; the same row corrected within the past is stored.
TEST_F(PersonelHistoryTest, AnInactivePersonsIntervalIsNotStretchedPastNow)
{
    insertRows(1, 3, u"M1"_s);
    HistoryTab& tab = open();
    const auto found = std::find_if(tab.rows().cbegin(), tab.rows().cend(),
                                    [](const PersonelAssignment& r) { return r.personelId == 3; });
    ASSERT_NE(found, tab.rows().cend());
    const PersonelAssignment row = *found;
    const quint64 loads = tab.generation();
    QCoro::Task<void> editing = tab.edit(row);
    QPointer<EditAssignmentDialog> dialog;
    ASSERT_TRUE(
        spinUntil([&] { return (dialog = qobject_cast<EditAssignmentDialog*>(QApplication::activeModalWidget())); }));
    dialog->endField()->editor()->selectAll();
    QTest::keyClicks(dialog->endField()->editor(), u"14.12.2026 20:00"_s);
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    dialog->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !dialog || dialog->writeFailed().has_value(); }));
    ASSERT_TRUE(dialog) << "saved, the dialog closed";
    const QString refusal =
        u"Kayıt düzenlenemedi: Cem Pasif pasif yapılmış; pasif personele şu andan sonrası için atama yapılamaz."_s;
    EXPECT_EQ(*dialog->writeFailed(), refusal);
    EXPECT_EQ(dialog->problemLabel()->text(), refusal);
    EXPECT_TRUE(dialog->problemLabel()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(showsWhole(dialog, dialog->problemLabel())) << "the refusal is cut";
    EXPECT_EQ(dialog->endField()->text(), u"14.12.2026 20:00"_s);
    EXPECT_EQ(admin.scalar(u"SELECT ENDTIME FROM personelmachines WHERE PERSONELID = 3"_s), u"2026-12-01 00:30:00"_s);

    dialog->endField()->editor()->selectAll();
    QTest::keyClicks(dialog->endField()->editor(), u"01.12.2026 00:45"_s);
    dialog->saveButton()->click();
    run(std::move(editing));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(admin.scalar(u"SELECT ENDTIME FROM personelmachines WHERE PERSONELID = 3"_s), u"2026-12-01 00:45:00"_s);
    EXPECT_TRUE(spinUntil([&] { return tab.generation() > loads && !tab.loading(); })) << "the tab reads again";
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
}
