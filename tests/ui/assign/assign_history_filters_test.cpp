// DB: the assignment-history tab's period, machine and own-operations filters and "Filtreyi temizle", driven
// through its own chips, selector and grid on a small journal of the test server.
#include "core/clock.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "run_task.h"
#include "test_values.h"
#include "ui/assign/assign_history_tab.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/screen_groups.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kNow = at(u"2026-03-10 12:30:00"_s);

// The journal: one active-part operation per line, named by a letter; each stamp sits on a bound of a period.
struct Op {
    const char* name;
    const char* user;
    const char* machine;
    const char* stamp;
};
const Op kOps[] = {
    {"a", "U", "M1", "2026-03-11 12:29:59"},    // the last moment before the server time plus a day
    {"i", "U", "M1", "2026-03-11 12:30:00"},    // the server time plus a day: never listed
    {"c", "VELI", "M2", "2026-03-10 10:00:00"}, //
    {"b", "U", "M1", "2026-03-10 09:00:00"},    //
    {"j", "U", "M1", "2026-03-09 23:59:59"},    // just before today's midnight
    {"d", "U", "M2", "2026-03-04 00:00:00"},    // midnight six days back: the first moment of "7 gün"
    {"e", "U", "M1", "2026-03-03 23:59:59"},    //
    {"f", "VELI", "M1", "2026-02-09 00:00:00"}, // the first moment of "30 gün"
    {"g", "U", "M2", "2025-12-11 00:00:00"},    // the first moment of "90 gün"
    {"h", "U", "M2", "2025-12-10 23:59:59"},    //
};

class AssignHistoryFiltersTest : public DbFixture {
protected:
    AssignHistoryFiltersTest()
        : DbFixture({u"users"_s, u"aclblocks"_s, u"aclsections"_s, u"machines"_s, u"partassignlog"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        installFakePlatform();
        freezeServerClock(kNow);
        Clock::setForTesting([] { return kNow; });
        addLoginUser(admin, u"U"_s, u"YONETICI"_s);
        addLoginUser(admin, u"VELI"_s, u"BIRIM AMIRI"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, LASTPART, LASTKATSAYI) VALUES "
                   "('M1', 'Torna', 'CNC', 'B', 1), ('M2', 'Pres', 'CNC', 'B', 1)"_s);
        for (const Op& op : kOps)
            admin.exec(u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, STARTTIME, ENDTIME, "
                       "ZAMANDAMGASI) VALUES ('%1', '%2', 'A', 'B', '1970-01-01 00:00:00', '1970-01-01 00:00:00', "
                       "'%3')"_s.arg(QString::fromLatin1(op.user), QString::fromLatin1(op.machine),
                                     QString::fromLatin1(op.stamp)));
    }
    void TearDown() override
    {
        tab.reset();
        if (db)
            settle(*db);
        env.reset();
        session.reset();
        Clock::resetForTesting();
        DbFixture::TearDown();
    }
    AssignHistoryTab& openTab(const QString& user)
    {
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        EXPECT_EQ(run(session->load(user)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
        tab = std::make_unique<AssignHistoryTab>(
            env->context(), QList<std::pair<QString, QString>>{{u"M1"_s, u"Torna"_s}, {u"M2"_s, u"Pres"_s}});
        tab->resize(1400, 700);
        tab->show();
        EXPECT_TRUE(spinUntil([this] { return tab->loadsDone() == 1 && !tab->loading(); }));
        return *tab;
    }
    // The letters of the listed operations, newest first.
    QString listed() const
    {
        QString out;
        for (const auto& op : tab->ops())
            for (const Op& known : kOps)
                if (op->stamp == at(QString::fromLatin1(known.stamp)) && op->userName == QLatin1String(known.user))
                    out += QLatin1String(known.name);
        return out;
    }
    // Presses the period chip as the user does.
    void pressPeriod(int index)
    {
        GroupChips* chips = tab->periodChips();
        QTest::mouseClick(chips, Qt::LeftButton, {}, chips->chipRects(chips->width()).at(index).center());
    }
    // Chooses an entry of the machine selector's menu; the entries as the menu showed them.
    QStringList chooseMachine(int index)
    {
        const QList<SelectorCardBase*> cards = tab->findChildren<SelectorCardBase*>();
        EXPECT_EQ(cards.size(), 1);
        cards.first()->openMenu();
        AppMenuPopup* popup = AppMenuPopup::current();
        EXPECT_TRUE(popup);
        if (!popup)
            return {};
        QStringList labels;
        for (const AppMenuEntryView& e : popup->entries())
            labels << e.label;
        popup->activate(index);
        return labels;
    }
    bool clearOffered() const
    {
        QToolButton* clear = tab->grid()->clearFilterButton();
        return clear->isVisibleTo(tab.get()) && clear->text() == u"Filtreyi temizle"_s;
    }

    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<AssignHistoryTab> tab;
};

} // namespace

// Each row sets the three filters through the tab's own controls, one after another as a user does, so loads that
// follow each other quickly must leave the last one's list.
TEST_F(AssignHistoryFiltersTest, EachFilterNarrowsTheListAndClearingRestoresTheStartingOne)
{
    AssignHistoryTab& t = openTab(u"U"_s);
    EXPECT_EQ(t.days(), 7);
    EXPECT_EQ(t.periodChips()->names(), (QStringList{u"Bugün"_s, u"7 gün"_s, u"30 gün"_s, u"90 gün"_s}));
    EXPECT_EQ(t.periodChips()->selectedIndex(), 1);
    EXPECT_TRUE(t.ownChip()->isVisibleTo(&t));
    EXPECT_EQ(t.ownChip()->text(), u"Yalnızca benim atamalarım"_s);
    EXPECT_FALSE(t.ownChip()->isChecked());
    EXPECT_EQ(listed(), u"acbjd"_s);
    EXPECT_FALSE(clearOffered());

    struct Case {
        const char* name;
        int period;  // index of the chip
        int machine; // index in the selector: 0 every machine, 1 Torna, 2 Pres
        bool own;
        QString listed;
    };
    const Case cases[] = {
        {"today: from the server's midnight to the server time plus a day", 0, 0, false, u"acb"_s},
        {"30 days", 2, 0, false, u"acbjdef"_s},
        {"90 days", 3, 0, false, u"acbjdefg"_s},
        {"90 days on Pres", 3, 2, false, u"cdg"_s},
        {"90 days on Pres, own only", 3, 2, true, u"dg"_s},
        {"30 days on Torna, own only", 2, 1, true, u"abje"_s},
        {"7 days on Torna, everyone", 1, 1, false, u"abj"_s},
        {"today on Pres, own only: nothing", 0, 2, true, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = t.loadsDone();
        int loads = 1;
        pressPeriod(c.period);
        if (c.machine != (t.machineFilter() ? t.machineFilter() == u"M1"_s ? 1 : 2 : 0)) {
            EXPECT_EQ(chooseMachine(c.machine), (QStringList{u"Tüm makinalar"_s, u"Torna"_s, u"Pres"_s}));
            ++loads;
        }
        if (c.own != t.ownChip()->isChecked()) {
            QTest::mouseClick(t.ownChip(), Qt::LeftButton);
            ++loads;
        }
        ASSERT_TRUE(spinUntil([&] { return t.loadsDone() == before + loads && !t.loading(); }));
        settle(*db);
        EXPECT_EQ(t.loadsDone(), before + loads);
        EXPECT_EQ(listed(), c.listed);
        EXPECT_EQ(t.periodChips()->selectedIndex(), c.period);
        EXPECT_EQ(t.ownChip()->isChecked(), c.own);
        EXPECT_EQ(t.allUsers(), !c.own);
        // Clearing is offered in the empty list only, and only while a filter differs from its start.
        EXPECT_EQ(clearOffered(), c.listed.isEmpty());
    }

    const int before = t.loadsDone();
    QTest::mouseClick(t.grid()->clearFilterButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return t.loadsDone() > before && !t.loading(); }));
    EXPECT_EQ(t.days(), 7);
    EXPECT_EQ(t.machineFilter(), std::nullopt);
    EXPECT_TRUE(t.allUsers());
    EXPECT_EQ(t.periodChips()->selectedIndex(), 1);
    EXPECT_FALSE(t.ownChip()->isChecked());
    const QList<SelectorCard<QString>*> cards = t.findChildren<SelectorCard<QString>*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first()->value(), QString());
    EXPECT_EQ(listed(), u"acbjd"_s);
    EXPECT_FALSE(clearOffered());
}

// Another user sees only his own operations and no chip; clearing keeps it so. An empty list at the starting
// filters offers no clearing.
TEST_F(AssignHistoryFiltersTest, AnotherUserClearsBackToHisOwnOperations)
{
    AssignHistoryTab& t = openTab(u"VELI"_s);
    EXPECT_FALSE(t.ownChip()->isVisibleTo(&t));
    EXPECT_FALSE(t.allUsers());
    EXPECT_EQ(listed(), u"c"_s);

    int before = t.loadsDone();
    pressPeriod(2);
    chooseMachine(1);
    ASSERT_TRUE(spinUntil([&] { return t.loadsDone() == before + 2 && !t.loading(); }));
    EXPECT_EQ(listed(), u"f"_s);
    EXPECT_FALSE(clearOffered());

    before = t.loadsDone();
    pressPeriod(0);
    ASSERT_TRUE(spinUntil([&] { return t.loadsDone() == before + 1 && !t.loading(); }));
    EXPECT_EQ(listed(), u""_s);
    ASSERT_TRUE(clearOffered());
    before = t.loadsDone();
    QTest::mouseClick(t.grid()->clearFilterButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return t.loadsDone() > before && !t.loading(); }));
    EXPECT_EQ(t.days(), 7);
    EXPECT_EQ(t.machineFilter(), std::nullopt);
    EXPECT_FALSE(t.allUsers());
    EXPECT_EQ(listed(), u"c"_s);

    admin.exec(u"DELETE FROM partassignlog WHERE USERNAME = 'VELI'"_s);
    before = t.loadsDone();
    QTest::mouseClick(t.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return t.loadsDone() > before && !t.loading(); }));
    EXPECT_EQ(listed(), u""_s);
    EXPECT_FALSE(clearOffered());
}
