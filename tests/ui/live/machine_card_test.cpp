#include "print_qt.h"
#include "ui/live/machine_card.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/rolling_number.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;

namespace {

MachineCardData loadedCard(MachineState state)
{
    MachineCardData d;
    d.machineId = QStringLiteral("M1");
    d.machineText = QStringLiteral("Torna");
    d.loaded = true;
    d.state = state;
    d.count = 5;
    return d;
}

TEST(MachineCard, BeatRunsOnlyForVisibleLoadedCardsThatAreNotOff)
{
    struct Case {
        const char* what;
        bool loaded;
        MachineState state;
        bool visible;
        bool beating;
    };
    const std::vector<Case> cases = {
        {"working", true, MachineState::green, true, true},
        {"waiting pulses", true, MachineState::red, true, true},
        {"off stands still", true, MachineState::gray, true, false},
        {"not loaded", false, MachineState::green, true, false},
        {"hidden screen", true, MachineState::green, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineCardData d = loadedCard(c.state);
        d.loaded = c.loaded;
        MachineCard card(d, [] {}, {});
        card.setScreenVisible(c.visible);
        EXPECT_EQ(card.beating(), c.beating);
    }
}

TEST(MachineCard, GreenToGrayStopsTheBeatAndShowingTheScreenStartsIt)
{
    MachineCard card(loadedCard(MachineState::green), [] {}, {});
    EXPECT_TRUE(card.beating());
    card.setData(loadedCard(MachineState::gray));
    EXPECT_FALSE(card.beating());
    card.setData(loadedCard(MachineState::green));
    card.setScreenVisible(false);
    EXPECT_FALSE(card.beating());
    card.setScreenVisible(true);
    EXPECT_TRUE(card.beating());
}

TEST(MachineCard, WithoutMenuTheTooltipNamesOnlyTheDoubleClickAndRightClickDoesNothing)
{
    int taps = 0;
    MachineCard plain(loadedCard(MachineState::green), [&] { ++taps; }, {});
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Çift tık: grafik"));
    plain.resize(300, 230);
    QTest::mouseClick(&plain, Qt::RightButton);
    QTest::mouseDClick(&plain, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    QList<QPoint> menus;
    MachineCard withMenu(
        loadedCard(MachineState::green), [] {}, [&](const QPoint& p) { menus << p; });
    withMenu.resize(300, 230);
    EXPECT_EQ(withMenu.toolTip(), QStringLiteral("Çift tık: grafik · Sağ tık: üretim katsayısı"));
    QTest::mouseClick(&withMenu, Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0], withMenu.mapToGlobal(QPoint(10, 10)));
}

TEST(MachineCard, RingAnimatesFromZeroTowardsTheEfficiency)
{
    MachineCardData d = loadedCard(MachineState::green);
    d.efficiency = 85;
    MachineCard card(d, [] {}, {});
    EXPECT_LT(card.shownEfficiency(), 85);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.shownEfficiency() == 85; }, 5000));
}

TEST(MachineCard, ColourSetSwitchTakesAccentAndCountFromTheNewSetAtOnce)
{
    loadBundledFonts(); // the application font is set in pixels, as in the program
    const AppColors& from = AppThemes::all().at(0);
    const AppColors& to = AppThemes::all().at(6);
    applyAppTheme(buildAppTheme(from));
    MachineCardData d = loadedCard(MachineState::green);
    d.loaded = false;
    MachineCard card(d, [] {}, {});
    card.resize(300, 230); // s = 1, wide
    card.show();
    d.loaded = true;
    d.count = 1284;
    card.setData(d);
    auto* count = card.findChild<RollingNumber*>();
    ASSERT_NE(count, nullptr);
    const QFont shown = count->font();
    EXPECT_EQ(shown.pixelSize(), 28);
    EXPECT_EQ(shown.weight(), QFont::Bold);

    applyAppTheme(buildAppTheme(to));
    EXPECT_EQ(count->font().pixelSize(), shown.pixelSize()) << "the count keeps its size";
    EXPECT_EQ(count->font().weight(), QFont::Bold);
    EXPECT_EQ(count->palette().color(count->foregroundRole()), to.text);
    const QImage image = card.grab().toImage();
    EXPECT_EQ(image.pixelColor(150, 8), to.ok) << "the stripe is in the new set's working colour";

    applyAppTheme(buildAppTheme(from));
    resetAppliedThemeForTesting();
}

TEST(MachineCard, CountIsFittedAgainWhenItsTextOrTheCardSizeChanges)
{
    MachineCardData d = loadedCard(MachineState::green);
    MachineCard card(d, [] {}, {});
    card.resize(300, 230);
    card.show();
    auto* count = card.findChild<RollingNumber*>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->font().pixelSize(), 28);
    card.resize(600, 460); // s = 2
    EXPECT_EQ(count->font().pixelSize(), 56);
    card.resize(300, 230);
    d.count = 123456789012.0;
    card.setData(d);
    EXPECT_LT(count->font().pixelSize(), 28) << "a long count is scaled down to fit its tile";
    EXPECT_EQ(count->text(), d.countFormat.format(d.count));
}

TEST(MachineCard, RingAndTilesLineUpWithAndWithoutAnOrderLine)
{
    struct Case {
        const char* what;
        QSize size;
    };
    const Case cases[] = {{"wide", {300, 230}}, {"tall", {250, 300}}, {"small", {160, 130}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineCardData withOrder = loadedCard(MachineState::green);
        withOrder.showOrderLine = true;
        withOrder.orderLine = QStringLiteral("2026-101 · %45 · Termin 26.12.2026");
        MachineCardData without = withOrder;
        without.orderLine.clear();
        MachineCard a(withOrder, [] {}, {});
        MachineCard b(without, [] {}, {});
        a.resize(c.size);
        b.resize(c.size);
        EXPECT_EQ(a.ringRect(), b.ringRect());
        EXPECT_EQ(a.countTileRect(), b.countTileRect());
    }
}

TEST(ChipMotion, BeatsAndPulse)
{
    EXPECT_DOUBLE_EQ(heartScaleAt(0), 1.0);
    EXPECT_NEAR(heartScaleAt(0.09), 1.7, 1e-9);
    EXPECT_NEAR(heartScaleAt(0.20), 1.0, 1e-9);
    EXPECT_NEAR(heartScaleAt(0.29), 1.45, 1e-9);
    EXPECT_DOUBLE_EQ(heartScaleAt(0.7), 1.0);
    EXPECT_NEAR(rippleScaleAt(0.4), 3.0, 1e-9);
    EXPECT_NEAR(rippleOpacityAt(0.2), 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(rippleOpacityAt(0.9), 0.0);
    EXPECT_DOUBLE_EQ(pulseAt(0), 0.25);
    EXPECT_NEAR(pulseAt(0.5), 1.0, 1e-9);
    EXPECT_NEAR(pulseAt(1.0), 0.25, 1e-9);
}

QString leaving(const RollingNumber& n)
{
    QString out;
    for (const RollingNumber::Cell& c : n.cells())
        out += c.leaving ? *c.leaving : QChar(u'.');
    return out;
}

TEST(RollingNumber, OnlyChangedCellsRoll)
{
    RollingNumber n(QStringLiteral("99"));
    EXPECT_FALSE(n.rolling());
    n.setText(QStringLiteral("100"));
    EXPECT_EQ(leaving(n), QStringLiteral(".99")) << "the new leading 1 shows at once";

    RollingNumber m(QStringLiteral("1,234"));
    m.setText(QStringLiteral("1,235"));
    EXPECT_EQ(leaving(m), QStringLiteral("....4"));

    RollingNumber same(QStringLiteral("42"));
    same.setText(QStringLiteral("42"));
    EXPECT_FALSE(same.rolling());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.rolling(); }, 5000)) << "a roll ends";
    EXPECT_EQ(leaving(m), QStringLiteral("....."));
}

} // namespace
