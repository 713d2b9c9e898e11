/*
 * Drives the popup menu, the selector card and the action menu button through a real Qt event loop
 * and checks what each reports back. Every popup is reached through AppMenuPopup::current(), so a
 * test first queues a zero-delay timer holding its action and only then opens the menu; the timer
 * fires once events are processed. Menus opened by showAppMenu are run to their result with
 * test::run, while the widgets report through a handler and are waited for with spin. The widgets
 * and popups hang off the one window the fixture shows.
 */
#include "ui/widgets/app_menu.h"

#include "run_task.h"
#include "ui/widgets/painted_texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace talvoro;

namespace {

// Values are ten times the index, so a result that returned the position instead of the value
// would differ for every entry but the first.
QList<AppMenuItem<int>> items(int n)
{
    QList<AppMenuItem<int>> list;
    for (int i = 0; i < n; ++i)
        list.append(appMenuItem(QStringLiteral("Seçenek %1").arg(i), i * 10));
    return list;
}

// Processes events until the condition holds; false when it never did.
bool spin(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is asked once more after the loop, so one that became true during the last
    // pass still counts even when the 20 seconds have run out.
    return done();
}

// Runs an action on the open popup as soon as it is there.
void whenOpen(std::function<void(AppMenuPopup*)> action)
{
    // The action is captured by copy because this function has returned long before the timer
    // fires. Call it before opening the menu.
    QTimer::singleShot(0, [action] {
        AppMenuPopup* popup = AppMenuPopup::current();
        // A fatal assertion leaves only this lambda, not the test that queued it.
        ASSERT_NE(popup, nullptr);
        action(popup);
    });
}

// The window outlives the cards and buttons the tests create on the stack with it as parent: those
// are destroyed first and detach themselves, so the window does not delete them again.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
    }
    QWidget window;
};

} // namespace

TEST_F(MenuTest, HeightCapWithScrolling)
{
    struct Case {
        int entries;
        int height;
        bool scrolls;
    };
    // Each entry adds 40 px to a fixed 12: one gives 52, eight give 8 * 40 + 12 = 332. Nine would
    // need 372, so the height stays at 332 and the list scrolls.
    const Case cases[] = {{1, 52, false}, {8, 332, false}, {9, 332, true}, {30, 332, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        int height = -1;
        bool scrolls = false;
        whenOpen([&](AppMenuPopup* popup) {
            // Measure before activating: choosing an entry ends the menu.
            height = popup->height();
            scrolls = popup->scrollArea()->verticalScrollBar()->maximum() > 0;
            popup->activate(0);
        });
        const std::optional<int> chosen = test::run(showAppMenu(&window, QPoint(20, 20), items(c.entries)));
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(scrolls, c.scrolls);
        EXPECT_EQ(chosen, 0);
    }
}

TEST_F(MenuTest, EscapeAndOutsideClickGiveNone)
{
    whenOpen([](AppMenuPopup* popup) { QTest::keyClick(popup, Qt::Key_Escape); });
    EXPECT_EQ(test::run(showAppMenu(&window, QPoint(20, 20), items(3))), std::nullopt);
    // The popup is closed directly here; no mouse event is sent.
    whenOpen([](AppMenuPopup* popup) { popup->close(); });
    EXPECT_EQ(test::run(showAppMenu(&window, QPoint(20, 20), items(3))), std::nullopt);
}

TEST_F(MenuTest, KeyboardChoosesEnabledEntriesOnly)
{
    AppMenuOptions disabled;
    disabled.enabled = false;
    // The danger style and icon must not affect choosing: this entry is the one Return is expected
    // to pick.
    AppMenuOptions danger;
    danger.danger = true;
    danger.icon = QStringLiteral("close");
    QList<AppMenuItem<QString>> list{appMenuItem(QStringLiteral("A"), QStringLiteral("a")),
                                     appMenuItem(QStringLiteral("B"), QStringLiteral("b"), disabled),
                                     appMenuItem(QStringLiteral("C"), QStringLiteral("c"), danger)};
    whenOpen([](AppMenuPopup* popup) {
        popup->activate(1); // disabled: nothing happens
        EXPECT_EQ(AppMenuPopup::current(), popup);
        QTest::keyClick(popup, Qt::Key_Down); // A
        QTest::keyClick(popup, Qt::Key_Down); // skips B
        QTest::keyClick(popup, Qt::Key_Return);
    });
    EXPECT_EQ(test::run(showAppMenu(&window, QPoint(20, 20), list)), QStringLiteral("c"));
}

TEST_F(MenuTest, SelectorCardReportsOnlyAnotherEntry)
{
    struct Case {
        const char* name;
        QString value;
        QList<SelectorItem<QString>> items;
        int pick;
        std::optional<QString> reported;
        bool checkedShown;
    };
    const QList<SelectorItem<QString>> three{{QStringLiteral("s1"), QStringLiteral("Sabah"), QStringLiteral("08-16")},
                                             {QStringLiteral("s2"), QStringLiteral("Akşam"), {}},
                                             {QStringLiteral("s3"), QStringLiteral("Gece"), {}}};
    // Both entries carry the same value, which shows that the current entry is found by position:
    // the first match is current, so picking the second still reports "x".
    const QList<SelectorItem<QString>> twins{{QStringLiteral("x"), QStringLiteral("İlk"), {}},
                                             {QStringLiteral("x"), QStringLiteral("İkinci"), {}}};
    const Case cases[] = {
        {"another entry", QStringLiteral("s1"), three, 2, QStringLiteral("s3"), true},
        {"the current entry changes nothing", QStringLiteral("s2"), three, 1, std::nullopt, true},
        {"value not among items: any entry reports", QStringLiteral("zz"), three, 0, QStringLiteral("s1"), false},
        {"equal values: the first counts as current", QStringLiteral("x"), twins, 0, std::nullopt, true},
        {"equal values: the second is another entry", QStringLiteral("x"), twins, 1, QStringLiteral("x"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty unless the handler runs, which is how the cases expecting no report are told
        // apart.
        std::optional<QString> reported;
        SelectorCard<QString> card(
            QStringLiteral("VARDİYA"), QStringLiteral("schedule"), c.value, c.items,
            [&](const QString& v) { reported = v; }, &window);
        card.resize(260, 58);
        card.show();
        bool opened = false;
        bool anyChecked = false;
        QTimer::singleShot(0, [&] {
            AppMenuPopup* popup = AppMenuPopup::current();
            ASSERT_NE(popup, nullptr);
            opened = true;
            EXPECT_GE(popup->width(), 260); // at least as wide as the card
            // With the value "zz" no entry matches, so none may be checked; in the other cases one
            // must be.
            for (const AppMenuEntryView& e : popup->entries())
                anyChecked = anyChecked || e.options.checked;
            popup->activate(c.pick);
        });
        card.openMenu();
        // No popup is current before the menu opens either, so the opened flag is needed to tell
        // "already closed" from "not yet open".
        ASSERT_TRUE(spin([&] { return opened && !AppMenuPopup::current(); }));
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(anyChecked, c.checkedShown);
    }
}

TEST_F(MenuTest, SelectorCardWithoutItemsOrHandlerDoesNotOpen)
{
    // One card has a handler but no items, the other an item but a null handler; either lack alone
    // must keep the menu shut.
    SelectorCard<int> empty(
        QStringLiteral("MAKİNA"), QStringLiteral("category"), 1, {}, [](const int&) {}, &window);
    SelectorCard<int> readOnly(QStringLiteral("MAKİNA"), QStringLiteral("category"), 1, {{1, QStringLiteral("M1"), {}}},
                               nullptr, &window);
    EXPECT_FALSE(empty.isOpenable());
    EXPECT_FALSE(readOnly.isOpenable());
    empty.openMenu();
    readOnly.openMenu();
    EXPECT_EQ(AppMenuPopup::current(), nullptr);
}

TEST_F(MenuTest, ActionMenuReportsTheChosenValue)
{
    std::optional<QString> selected;
    AppActionMenu<QString> button(
        {appMenuItem(QStringLiteral("Düzenle"), QStringLiteral("edit")),
         appMenuItem(QStringLiteral("Sil"), QStringLiteral("delete"))},
        [&](const QString& v) { selected = v; }, &window);
    button.show();
    EXPECT_EQ(button.toolTip(), QStringLiteral("İşlemler"));
    bool opened = false;
    QTimer::singleShot(0, [&] {
        opened = AppMenuPopup::current() != nullptr;
        if (opened)
            AppMenuPopup::current()->activate(1);
    });
    button.click();
    ASSERT_TRUE(spin([&] { return opened && !AppMenuPopup::current(); }));
    EXPECT_EQ(selected, QStringLiteral("delete"));

    // Dismissed: nothing is reported.
    selected.reset();
    // Without this reset the flag from the first round would satisfy the wait before the second
    // popup had appeared.
    opened = false;
    QTimer::singleShot(0, [&] {
        opened = AppMenuPopup::current() != nullptr;
        if (opened)
            QTest::keyClick(AppMenuPopup::current(), Qt::Key_Escape);
    });
    button.click();
    ASSERT_TRUE(spin([&] { return opened && !AppMenuPopup::current(); }));
    EXPECT_EQ(selected, std::nullopt);
}

// A choice longer than the card's text room is set smaller before it is cut: the history filter's first machine
// choice reads whole in the filter's usual width; a name no smaller size holds is cut with an ellipsis.
TEST_F(MenuTest, SelectorCardSetsALongChoiceSmallerBeforeCuttingIt)
{
    struct Case {
        const char* name;
        QString label;
        bool cut;
    };
    const Case cases[] = {
        {"a short choice", QStringLiteral("Tümü"), false},
        {"the group's every machine", QStringLiteral("Grubun bütün makinaları"), false},
        {"a name no size holds", QStringLiteral("Enjeksiyon Hattı 4 — Kalıp Değişim İstasyonu"), true},
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectorCard<int> card(
            QStringLiteral("MAKİNA"), QStringLiteral("category"), 1, {{1, c.label, {}}}, [](const int&) {}, &window);
        card.resize(268, 58); // the 300 px filter panel less its padding
        card.show();
        // Paints at once instead of waiting for a queued paint event.
        card.repaint();
        bool found = false;
        for (const PaintedText& t : PaintedTexts::of(&card)) {
            // The card paints other texts too. The match is on the full label, even for the choice
            // expected to be cut.
            if (t.text != c.label)
                continue;
            found = true;
            EXPECT_EQ(t.cut, c.cut) << "needs " << t.need << ", has " << t.room;
        }
        // Without this, a label that was never painted would skip the check in the loop and pass.
        EXPECT_TRUE(found);
    }
}
