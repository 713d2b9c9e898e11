// DB: the history tab of the personnel page over the real repository: pages, totals, debounced filters,
// the quick-search person target and the row actions with the real dialogs.
#include "core/clock.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "personel_test_time.h"
#include "print_qt.h"
#include "ui/personel/assignment_history.h"
#include "ui/personel/personel_page.h"
#include "ui/personel/personel_widgets.h"
#include "ui/shell/shell_types.h"
#include "ui/widgets/data_grid.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class PersonelHistoryTest : public DbFixture {
protected:
    PersonelHistoryTest()
        : DbFixture({u"personelmachines"_s, u"personelmachines_log"_s, u"personel_plan"_s, u"personel"_s, u"ekranlar"_s,
                     u"machines"_s, u"aclsections"_s, u"aclblocks"_s, u"users"_s})
    {}

    void SetUp() override
    {
        DbFixture::SetUp();
        installFakePlatform();
        Clock::setForTesting([] { return at(14, 12); });
        freezeServerClock(at(14, 12));
        admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('U', 'YONETICI')"_s);
        admin.exec(u"INSERT INTO aclblocks VALUES ('U', -1)"_s);
        admin.exec(u"INSERT INTO aclsections VALUES ('U', 'CNC')"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('M1', 'Torna 1', 'CNC', 1), ('M2', 'Torna 2', 'CNC', 1)"_s);
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, AKTIF) VALUES (1, 'Ayşe Kaya', 1), "
                   "(2, 'Ali Veli', 1), (3, 'Cem Pasif', 0)"_s);
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        ASSERT_EQ(run(session->load(u"U"_s)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
    }

    void TearDown() override
    {
        page.reset();
        settle(*db);
        env.reset();
        session.reset();
        Clock::resetForTesting();
        DbFixture::TearDown();
    }

    // Opens the page and waits for the history tab's first load.
    HistoryTab& open(bool showTab = true)
    {
        page = std::make_unique<PersonelPage>(env->context());
        page->resize(1400, 850);
        page->show();
        EXPECT_TRUE(spinUntil([&] { return !page->loading(); }));
        HistoryTab* tab = page->historyTab();
        EXPECT_NE(tab, nullptr);
        if (showTab)
            page->tabs()->setCurrentWidget(tab);
        EXPECT_TRUE(spinUntil([&] { return tab->generation() > 0 && !tab->loading(); }));
        return *tab;
    }

    // n hour-long rows of person 1 on M1 this month, one a day-hour apart, the last one still running.
    void insertRows(int n, int person = 1, const QString& machine = u"M1"_s)
    {
        QStringList values;
        for (int i = 0; i < n; ++i) {
            const QDateTime start = at(1, 0).addSecs(qint64(i) * 1800);
            values << u"(%1, '%2', '%3', '%4', 'U')"_s.arg(person).arg(
                machine, start.toString(u"yyyy-MM-dd HH:mm:ss"_s),
                start.addSecs(1800).toString(u"yyyy-MM-dd HH:mm:ss"_s));
        }
        admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "_s
                   + values.join(u", "_s));
    }

    template <typename Dialog>
    Dialog* openDialog()
    {
        Dialog* found = nullptr;
        spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<PersonelPage> page;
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
    EXPECT_EQ(page->tabs()->currentWidget(), &tab);
    EXPECT_EQ(tab.person(), std::optional<qint64>(2));
    EXPECT_EQ(tab.from(), std::nullopt); // the whole history
    EXPECT_EQ(tab.totals().count, 3);
    const quint64 generation = tab.generation();

    // The same serial again, another kind and a non-number change nothing.
    page->tabs()->setCurrentIndex(page->tabs()->count() - 1);
    env->shellTarget.set(ShellTarget{QuickKind::person, u"2"_s, 7});
    env->shellTarget.set(ShellTarget{QuickKind::machine, u"M1"_s, 8});
    env->shellTarget.set(ShellTarget{QuickKind::person, u"abc"_s, 9});
    EXPECT_NE(page->tabs()->currentWidget(), &tab);
    EXPECT_EQ(tab.generation(), generation);

    env->shellTarget.set(ShellTarget{QuickKind::person, u"1"_s, 10});
    EXPECT_EQ(page->tabs()->currentWidget(), &tab);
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
    auto* question = openDialog<PersonelConfirmDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->messageLabel()->text(), u"2 kayıt silinecek. Devam edilsin mi?"_s);
    question->okButton()->click();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_TRUE(spinUntil([&] { return !tab.loading() && tab.rows().size() == 1; }));
    EXPECT_EQ(tab.rows()[0].id, kept);
    EXPECT_TRUE(tab.picked().isEmpty());
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines_log"_s).toInt(), 2);
}
