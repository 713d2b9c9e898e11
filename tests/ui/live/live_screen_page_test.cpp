// DB: the live page against the stand-in VCLEKRAN_VARDIYA of the test server.
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "page_env.h"
#include "print_qt.h"
#include "ui/live/live_screen_page.h"
#include "ui/live/machine_card.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;

namespace {

// Decodes the literals as UTF-8, which keeps the Turkish letters and the middle dot whole in both
// SQL and expected texts.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Fixture that runs a real LiveScreenPage against the test database. A test first writes its rows
// through admin, then calls open(), which loads the session, builds the page and waits for the
// first result; rows added later are seen only by a later refresh or load.
class LivePageTest : public ::testing::Test {
protected:
    // The database is rebuilt once for the suite; between tests SetUp merely empties the tables.
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        installFakePlatform();
        // proc_calls is emptied as well, so that calls() counts from zero in each test.
        for (const char* t : {"users", "aclblocks", "aclsections", "ekranlar", "machines", "parts", "hellolog", "mylog",
                              "proc_calls", "workorders"})
            admin.exec(q("DELETE FROM ") + q(t));
        // The users differ in what the tests compare: U shows part id, text and unit at 5001 ms,
        // while V hides the part id, has SHOW_UNIT 2 and sits exactly on the 5000 ms limit.
        admin.exec(q("INSERT INTO users (USERNAME, YETKIKODU, SHOW_PARTID, SHOW_PARTTEXT, SHOW_UNIT, UPDATE_INTERVAL)"
                     " VALUES ('U', 'YONETICI', 1, 1, 1, 5001), ('V', '', 0, 1, 2, 5000), ('W', '', 0, 1, 1, 30000)"));
        admin.exec(q("INSERT INTO aclblocks VALUES ('U', -1), ('V', -1), ('W', -1)"));
        admin.exec(q("INSERT INTO aclsections VALUES ('U', 'CNC'), ('V', 'CNC'), ('W', 'CNC'), ('NOSCREEN', 'CNC')"));
        admin.exec(q("INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION) VALUES ('P1', 'Flanş', 20)"));
        db = openTestDatabase(folder);
        session = std::make_unique<UserSession>(*db, q("2.0.0.1"));
    }
    // The order matters: the page works on the context of env, and env was built from the database
    // and the session, so each goes before what it refers to.
    void TearDown() override
    {
        page.reset();
        env.reset();
        session.reset();
        db.reset();
    }

    // Adds a machine that has just said hello. If working, it also gets one logged part of 18 s
    // with KATSAYI 1, which is where the count of 1 and the green state in the tests come from. An
    // inactive machine gets the same log rows and differs only in ACTIVE.
    void machine(const QString& id, bool active = true, bool working = true)
    {
        admin.exec(q("INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE, LASTPART) VALUES ('%1', 'Makina %1', %2, "
                     "'P1')")
                       .arg(id)
                       .arg(active ? 1 : 0));
        admin.exec(q("INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('%1', CURRENT_DATE, NOW())").arg(id));
        if (working)
            admin.exec(q("INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES ('%1', "
                         "CURRENT_DATE, NOW(), 'P1', 1, 18)")
                           .arg(id));
    }
    // One row ties one machine to one screen of a user; calling it again with the same screen name
    // puts another machine on that screen.
    void screen(const QString& user, const QString& screen, const QString& machineId)
    {
        admin.exec(q("INSERT INTO ekranlar VALUES ('%1', '%2', '%3')").arg(user, screen, machineId));
    }
    // Arguments of the procedure calls made so far, oldest first. Spaces are removed so that the
    // comparison does not hang on how the server formats the list, for example ["U","A"].
    QStringList calls()
    {
        QStringList out;
        for (const auto& row :
             admin.rows(q("SELECT ARGS FROM proc_calls WHERE PROC_NAME = 'VCLEKRAN_VARDIYA' ORDER BY ID")))
            out << QString(row[0]).remove(u' ');
        return out;
    }

    // Returns only when the first load and the refresh after it are over, whether they succeeded
    // or not. The reference holds until the page is reset or open() is called again.
    LiveScreenPage& open(const QString& user)
    {
        EXPECT_EQ(run(session->load(user)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
        page = std::make_unique<LiveScreenPage>(env->context());
        page->resize(1200, 800);
        page->show();
        EXPECT_TRUE(spinUntil([this] { return !page->loading() && !page->busy(); }));
        return *page;
    }

    // User U with screen A (machine M1) and screen B (machine M2).
    LiveScreenPage& openTwoScreens()
    {
        machine(q("M1"));
        machine(q("M2"));
        screen(q("U"), q("A"), q("M1"));
        screen(q("U"), q("B"), q("M2"));
        return open(q("U"));
    }

    // The tests' own connection, apart from the one the page uses, for preparing rows and reading
    // the call journal.
    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<LiveScreenPage> page;
};

} // namespace

TEST_F(LivePageTest, IntervalAndDisplayFlagsFromTheUsersRow)
{
    machine(q("M1"));
    screen(q("U"), q("A"), q("M1"));
    screen(q("V"), q("A"), q("M1"));
    LiveScreenPage& u = open(q("U"));
    EXPECT_EQ(u.refreshInterval(), 5001);
    EXPECT_TRUE(u.hasTimer());
    EXPECT_TRUE(u.displayFlags().showPartId);
    EXPECT_EQ(u.screens()[0].cards[0].partInfo, q("P1 · Flanş"));

    // The old page has to go first: open() replaces env before it replaces the page, and the page
    // would otherwise outlive the context it works on.
    page.reset();
    LiveScreenPage& v = open(q("V"));
    EXPECT_EQ(v.refreshInterval(), 5000) << "5 s, the lowest the settings accept, is honoured";
    // Only the value 2 is tried for "off" here, so the column must not be read as a plain zero or
    // non-zero switch.
    EXPECT_FALSE(v.displayFlags().showUnit) << "SHOW_UNIT 2";
    EXPECT_FALSE(v.screens()[0].cards[0].showUnit);
}

TEST_F(LivePageTest, ScreensCappedAtTenAndInactiveMachinesLeftOut)
{
    // Two digits make the text order equal the number order, so S11 and S12 are the ones cut off.
    // S00 sorts before them all but has no active machine; it must be dropped before the ten are
    // counted, or S10 would fall out.
    for (int i = 1; i <= 12; ++i) {
        const QString id = q("M%1").arg(i, 2, 10, QChar(u'0'));
        machine(id);
        screen(q("U"), q("S%1").arg(i, 2, 10, QChar(u'0')), id);
    }
    machine(q("X1"), false);
    machine(q("X2"), false);
    screen(q("U"), q("S00"), q("X1")); // only inactive machines: no screen
    screen(q("U"), q("S01"), q("X2")); // beside an active one: left out
    LiveScreenPage& p = open(q("U"));
    ASSERT_EQ(p.screens().size(), 10);
    EXPECT_EQ(p.screens().first().id, q("S01"));
    EXPECT_EQ(p.screens().last().id, q("S10"));
    EXPECT_EQ(p.screens().first().cards.size(), 1);
    EXPECT_EQ(p.screens().first().cards[0].machineId, q("M01"));
}

// Having no screens is a normal state, not an error: no message, no timer, and the procedure is
// not called even once.
TEST_F(LivePageTest, UserWithoutRowOrScreensGetsTheEmptyPageAndNoTimer)
{
    admin.exec(q("INSERT INTO users (USERNAME) VALUES ('NOSCREEN')"));
    admin.exec(q("INSERT INTO aclblocks VALUES ('NOSCREEN', -1)"));
    LiveScreenPage& p = open(q("NOSCREEN"));
    EXPECT_TRUE(p.screens().isEmpty());
    EXPECT_TRUE(p.errorText().isEmpty());
    EXPECT_FALSE(p.hasTimer());
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(LivePageTest, EmptyLaterResultKeepsTheCards)
{
    machine(q("M1"));
    machine(q("M2"), true, false);
    screen(q("U"), q("A"), q("M1"));
    screen(q("U"), q("A"), q("M2"));
    LiveScreenPage& p = open(q("U"));
    ASSERT_EQ(p.screens()[0].cards.size(), 2);
    // A copy, taken before the refresh, so that later changes to the page's cards cannot alter it.
    const MachineCardData first = p.screens()[0].cards[0];
    EXPECT_TRUE(first.loaded);
    EXPECT_EQ(first.count, 1.0);
    EXPECT_EQ(machineStateName(first.state), q("MachineState.green"));
    ASSERT_TRUE(p.lastUpdate());
    const QDateTime stamp = *p.lastUpdate();
    EXPECT_TRUE(p.headerText().contains(q("Son güncelleme"))) << p.headerText().toStdString();

    admin.exec(q("UPDATE machines SET ACTIVE = 0")); // the procedure now returns no row
    run(p.refresh());
    // One call from opening and one from this refresh, which proves that the empty result did
    // arrive. It must not be read as "every machine is missing", which would turn the cards red
    // with zero counts, and it must not renew the time of the last update.
    EXPECT_EQ(calls().size(), 2);
    EXPECT_EQ(p.screens()[0].cards[0].count, 1.0);
    EXPECT_EQ(machineStateName(p.screens()[0].cards[0].state), q("MachineState.green"));
    EXPECT_EQ(*p.lastUpdate(), stamp);
}

TEST_F(LivePageTest, BusyDropsATick)
{
    machine(q("M1"));
    screen(q("U"), q("A"), q("M1"));
    LiveScreenPage& p = open(q("U"));
    ASSERT_EQ(calls().size(), 1);
    // The refresh is held at its call's journal, so that the second tick surely meets it under way.
    AdminConnection locker;
    // While this lock is held the procedure cannot write its journal row, so the refresh stays
    // busy. Reading calls() would block too, which is why the count is checked only after
    // unlocking.
    locker.exec(q("LOCK TABLES proc_calls WRITE"));
    p.refresh();
    EXPECT_TRUE(p.busy());
    p.refresh(); // dropped, not queued
    locker.exec(q("UNLOCK TABLES"));
    EXPECT_TRUE(spinUntil([&] { return !p.busy(); }));
    // Gives a wrongly queued second refresh the chance to start before the calls are counted: the
    // one from opening and the held one make 2, a queued one would make 3.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls().size(), 2);
}

TEST_F(LivePageTest, ResultGoesOnlyToItsScreenAndATabChangeDuringARefreshFollowsUpAtOnce)
{
    LiveScreenPage& p = openTwoScreens();
    EXPECT_TRUE(p.screens()[0].cards[0].loaded);
    EXPECT_FALSE(p.screens()[1].cards[0].loaded) << "screen A's result must not mark B's machine as missing";
    // Two machines exist, but only the card of screen A is counted; that of B has no result yet.
    EXPECT_EQ(p.headerText(),
              q("A | B | 1 Çalışıyor | 0 Bekliyor | 0 Kapalı | ") + q("Son güncelleme ")
                  + p.lastUpdate()->toString(q("HH:mm:ss")));

    p.refresh();    // asked for A
    p.selectTab(1); // its own refresh is dropped while A's runs
    EXPECT_TRUE(spinUntil([&] { return p.screens()[1].cards[0].loaded && !p.busy(); }));
    // The three calls are the one from opening, the refresh for A and the follow-up for B.
    // Selecting the tab during A's refresh must lead to exactly one call for B.
    EXPECT_EQ(calls(), (QStringList{q("[\"U\",\"A\"]"), q("[\"U\",\"A\"]"), q("[\"U\",\"B\"]")}));
    EXPECT_EQ(machineStateName(p.screens()[1].cards[0].state), q("MachineState.green"));
    EXPECT_EQ(p.screens()[1].cards[0].count, 1.0);
    EXPECT_TRUE(p.cardWidget(1, 0)->isVisibleTo(&p));
    EXPECT_FALSE(p.cardWidget(0, 0)->isVisibleTo(&p));
}

// The grid holds twenty cells; a twenty-first card lies below the page, unseen, and must not run its motion all day.
TEST_F(LivePageTest, OnlyTheCardsInTheGridsCellsBeat)
{
    for (int i = 0; i < 21; ++i) {
        const QString id = q("M%1").arg(i, 2, 10, QLatin1Char('0'));
        machine(id);
        screen(q("U"), q("A"), id);
    }
    LiveScreenPage& p = open(q("U"));
    ASSERT_EQ(p.screens().size(), 1);
    ASSERT_EQ(p.screens()[0].cards.size(), 21);
    // Indices 0 and 19 are the first and last cells of the 5 x 4 grid; 20 is the first card
    // outside it.
    for (int i : {0, 19})
        EXPECT_TRUE(p.cardWidget(0, i)->beating()) << "card " << i;
    EXPECT_FALSE(p.cardWidget(0, 20)->beating());
    EXPECT_EQ(p.screens()[0].cards[20].count, 1.0) << "the unseen card is still updated";
}

TEST_F(LivePageTest, CardsMoveOnlyWhileThePageIsOnScreen)
{
    LiveScreenPage& p = openTwoScreens();
    ASSERT_TRUE(p.cardWidget(0, 0)->beating());

    // Another page is shown (the shell's stack hides this one): the timer goes on, the motion does not.
    p.hide();
    EXPECT_FALSE(p.cardWidget(0, 0)->beating());
    // A refresh rewrites the card data, and that alone must not start the motion again while the
    // page is hidden.
    p.refresh();
    ASSERT_TRUE(spinUntil([&] { return !p.busy(); }));
    EXPECT_FALSE(p.cardWidget(0, 0)->beating()) << "a refresh behind another page starts no motion";

    p.show();
    EXPECT_TRUE(p.cardWidget(0, 0)->beating());
    EXPECT_FALSE(p.cardWidget(1, 0)->beating()) << "the unselected screen stays still";

    // The whole window goes: its pages are hidden with it.
    QWidget window;
    p.setParent(&window);
    // Changing the parent hides a widget in Qt, so the page needs its own show() again before the
    // window's show() can bring it up.
    p.show();
    window.show();
    ASSERT_TRUE(p.cardWidget(0, 0)->beating());
    window.hide();
    EXPECT_FALSE(p.cardWidget(0, 0)->beating());
    // The page belongs to the fixture's unique_ptr. Left as a child, it would be deleted by the
    // local window at the end of the test and then a second time in TearDown.
    p.setParent(nullptr);
}

TEST_F(LivePageTest, FirstLoadThatFailedLoadsAgainWhenActive)
{
    machine(q("M1"));
    screen(q("U"), q("A"), q("M1"));
    admin.exec(q("RENAME TABLE ekranlar TO ekranlar_away"));
    LiveScreenPage& p = open(q("U"));
    // The table returns before anything is checked, because the second load below needs it and so
    // does the clean-up of the next test.
    admin.exec(q("RENAME TABLE ekranlar_away TO ekranlar"));
    EXPECT_TRUE(p.errorText().startsWith(q("Canlı izleme verileri yüklenemedi: "))) << p.errorText().toStdString();
    EXPECT_FALSE(p.hasTimer());

    env->activeFlag.set(false);
    env->activeFlag.set(true); // shown again (F5 in the shell does the same)
    // Not loading is also true before the reload has begun. The timer was absent after the
    // failure, so its presence shows that the new load went through.
    EXPECT_TRUE(spinUntil([&] { return !p.loading() && p.hasTimer(); }));
    EXPECT_TRUE(p.errorText().isEmpty());
    ASSERT_EQ(p.screens().size(), 1);
    EXPECT_TRUE(p.screens()[0].cards[0].loaded);
}

TEST_F(LivePageTest, DoubleClickOpensTheGraphs)
{
    machine(q("M1"));
    screen(q("U"), q("A"), q("M1"));
    LiveScreenPage& p = open(q("U"));
    MachineCard* card = p.cardWidget(0, 0);
    ASSERT_NE(card, nullptr);
    QTest::mouseDClick(card, Qt::LeftButton);
    EXPECT_EQ(env->graphs, QStringList{q("M1")});
    EXPECT_EQ(card->toolTip(), q("Çift tık: grafik · Sağ tık: üretim katsayısı"));
}

TEST_F(LivePageTest, ChoosingTheSelectedChipDoesNothingAndThePageStandsOnItsBackground)
{
    LiveScreenPage& p = openTwoScreens();
    ASSERT_TRUE(p.hasTimer());
    // Collected by name, so chips[0] is A, the selected one, whatever order findChildren gives.
    // The size check below also fails if another button carries the same text.
    QList<QAbstractButton*> chips;
    for (const char* name : {"A", "B"})
        for (QAbstractButton* b : p.findChildren<QAbstractButton*>())
            if (b->text() == q(name))
                chips << b;
    ASSERT_EQ(chips.size(), 2);

    QTest::mouseClick(chips[0], Qt::LeftButton);
    EXPECT_FALSE(p.busy()) << "the selected chip starts no refresh";
    // The other chip's refresh shows in the calls below: a quick server may answer it before the click returns.
    QTest::mouseClick(chips[1], Qt::LeftButton);
    EXPECT_EQ(p.selectedScreen(), 1);
    ASSERT_TRUE(spinUntil([&] { return !p.busy(); }));
    EXPECT_EQ(calls(), (QStringList{q("[\"U\",\"A\"]"), q("[\"U\",\"B\"]")}));

    // The click left the pointer over the second chip, where a hover look could change the colours
    // sampled next.
    QTest::mouseMove(&p, QPoint(2, 2)); // no chip under the pointer
    const AppColors colors = AppColors::of(&p);
    const QImage image = p.grab().toImage();
    EXPECT_EQ(image.pixelColor(4, p.height() / 2), colors.pageBackground) << "no panel under the page";
    // A point 5 pixels in from the chip's left edge at half its height, translated into page
    // coordinates because the image shows the whole page.
    const QPoint inChip = chips[0]->mapTo(&p, QPoint(5, chips[0]->height() / 2));
    EXPECT_EQ(image.pixelColor(inChip), colors.pageBackground) << "an unselected chip is not filled";
    const QPoint inSelected = chips[1]->mapTo(&p, QPoint(5, chips[1]->height() / 2));
    EXPECT_EQ(image.pixelColor(inSelected), colors.primary);
}

// The header at the page's share of the smallest main window (1024 less the sidebar and the shell's margins) and of
// a wide one: every chip, counter and the last update keep their whole text inside the page; a row too narrow for
// them all puts the counters under the chips.
TEST_F(LivePageTest, HeaderTextsAreWholeAtTheSmallestWindow)
{
    const char* names[] = {"Atölye", "Enjeksiyon", "Pres Hattı", "Talaşlı İmalat"};
    for (int i = 0; i < 4; ++i) {
        machine(q("M%1").arg(i));
        screen(q("U"), q(names[i]), q("M%1").arg(i));
    }
    machine(q("M9"), true, false);
    screen(q("U"), q(names[0]), q("M9"));
    LiveScreenPage& p = open(q("U"));
    ASSERT_TRUE(p.lastUpdate());
    // The order counts: wrapped() takes the first entry as a chip and the last as the update
    // label.
    QList<QWidget*> parts; // the chips, the counters, the last update
    for (const char* name : names)
        for (QAbstractButton* b : p.findChildren<QAbstractButton*>())
            if (b->text() == q(name))
                parts << b;
    for (QWidget* w : p.findChildren<QWidget*>(q("summaryBadge")))
        parts << w;
    for (QLabel* l : p.findChildren<QLabel*>())
        if (l->text().startsWith(q("Son güncelleme ")))
            parts << l;
    // Four chips, three counters and one label; a missing or doubled widget would make the width
    // checks below meaningless.
    ASSERT_EQ(parts.size(), 4 + 3 + 1);

    const struct {
        int width;
        bool wrapped;
    } cases[] = {{756, true}, {1268, false}};
    for (const auto& c : cases) {
        p.resize(c.width, 608);
        // Compares the middle of the update label with the bottom edge of the first chip. In a
        // shared row the middle lies above that edge, even if the label is somewhat taller or
        // lower than the chip.
        const auto wrapped = [&] {
            const int chipBottom = parts.first()->mapTo(&p, QPoint(0, parts.first()->height())).y();
            return parts.last()->mapTo(&p, QPoint(0, parts.last()->height() / 2)).y() > chipBottom;
        };
        // The layout may need several rounds of events after a resize, so the test waits until
        // each part has its hinted width, lies inside the page and the row has taken the expected
        // form.
        const auto settled = [&] {
            for (QWidget* w : parts)
                if (w->width() < w->sizeHint().width() || !p.rect().contains(QRect(w->mapTo(&p, QPoint()), w->size())))
                    return false;
            return wrapped() == c.wrapped;
        };
        EXPECT_TRUE(spinUntil(settled)) << c.width;
        // A header that demanded more room could force the page wider than asked, and the texts
        // would then fit for the wrong reason.
        EXPECT_EQ(p.width(), c.width);
        // Repeats the width check part by part, so that a failure names the widget and the page
        // width instead of just a timeout.
        for (QWidget* w : parts)
            EXPECT_GE(w->width(), w->sizeHint().width()) << c.width << " " << w->metaObject()->className();
        EXPECT_EQ(wrapped(), c.wrapped) << c.width;
    }
}
