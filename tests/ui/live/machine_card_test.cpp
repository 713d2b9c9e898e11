#include "print_qt.h"
#include "stepped_animation_clock.h"
#include "ui/live/machine_card.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/rolling_number.h"

#include <QPaintEvent>
#include <QPixmapCache>
#include <QScreen>
#include <cmath>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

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

// The cards share one clock, yet each beats from when it began, new data does not reset it, and weeks of running
// (past what an int of milliseconds holds) leave every card's beat where it would be.
TEST(MachineCard, EachCardBeatsFromItsOwnStartThroughWeeksOfRunning)
{
    test::SteppedAnimationClock clock;
    MachineCard first(loadedCard(MachineState::green), [] {}, {});
    // The frame clock takes a new animation from the event loop.
    for (int i = 0; i < 50 && first.beatPhase() == 0; ++i) {
        QApplication::processEvents();
        clock.advanceTo(clock.now() + 16);
    }
    ASSERT_GT(first.beatPhase(), 0);
    clock.advanceTo(clock.now() + 480);
    const double firstAtJoin = first.beatPhase();
    MachineCard second(loadedCard(MachineState::red), [] {}, {});
    QApplication::processEvents();
    clock.advanceTo(clock.now() + 512);
    const auto behind = [&] {
        return std::fmod(first.beatPhase() - second.beatPhase() + 1.0, 1.0);
    };
    EXPECT_NEAR(first.beatPhase(), std::fmod(firstAtJoin + 512.0 / 1400, 1.0), 1e-9);
    EXPECT_NEAR(behind(), firstAtJoin, 1e-9) << "the second began where the first then stood";

    MachineCardData changed = loadedCard(MachineState::red);
    changed.count = 6;
    second.setData(changed);
    EXPECT_NEAR(behind(), firstAtJoin, 1e-9) << "new data keeps the beat";

    const double before = first.beatPhase();
    const qint64 weeks = qint64(4) * 7 * 24 * 3600 * 1000 + 700; // past 2^31 ms, and half a beat
    clock.advanceTo(clock.now() + weeks, 100'000'000);
    EXPECT_NEAR(first.beatPhase(), std::fmod(before + double(weeks % 1400) / 1400, 1.0), 1e-9);
    EXPECT_NEAR(behind(), firstAtJoin, 1e-9);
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

// Behind another page or on another screen a refresh's change is there at once when the card comes back, with
// no ring or colour motion run for nobody.
TEST(MachineCard, OffScreenAChangeTakesItsEndAtOnce)
{
    MachineCardData d = loadedCard(MachineState::green);
    d.efficiency = 40;
    MachineCard card(d, [] {}, {});
    card.resize(300, 230);
    EXPECT_TRUE(card.changing()) << "on screen the ring moves up from zero";
    card.setScreenVisible(false);
    EXPECT_FALSE(card.changing());
    EXPECT_EQ(card.shownEfficiency(), 40);

    d.state = MachineState::red;
    d.efficiency = 70;
    card.setData(d);
    EXPECT_FALSE(card.changing());
    EXPECT_EQ(card.shownEfficiency(), 70);
    card.setScreenVisible(true);
    const QColor red = machineStateColor(MachineState::red, AppColors::of(&card));
    EXPECT_EQ(card.grab().toImage().pixelColor(150, 8), red) << "the stripe in the state colour";

    d.efficiency = 75;
    card.setData(d);
    EXPECT_TRUE(card.changing()) << "on screen a change moves again";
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

// The regions a widget is asked to paint.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// The middle half of a box, clear of the glow under the body's corners.
QRect middleOf(const QRectF& box)
{
    return box.adjusted(box.width() / 4, box.height() / 4, -box.width() / 4, -box.height() / 4).toAlignedRect();
}

// A working and a waiting card side by side on a shown host, on a stopped clock.
struct TwoBeatingCards {
    test::SteppedAnimationClock clock; // made first: the cards' motions run on it
    QWidget host;
    MachineCard working{loadedCard(MachineState::green), [] {}, {}, &host};
    MachineCard waiting{loadedCard(MachineState::red), [] {}, {}, &host};

    TwoBeatingCards()
    {
        host.resize(640, 240);
        working.setGeometry(0, 0, 300, 230);
        waiting.setGeometry(320, 0, 300, 230);
        host.show();
    }
    // Shows the host and lets the rings come to rest.
    bool settle()
    {
        if (!QTest::qWaitForWindowExposed(&host))
            return false;
        QApplication::processEvents();
        clock.advanceTo(2800);
        QApplication::processEvents();
        return true;
    }
};

TEST(MachineCard, ABeatFrameRepaintsOnlyWhatMovesAndNothingWhileTheDotRests)
{
    TwoBeatingCards cards;
    ASSERT_TRUE(cards.settle());
    test::SteppedAnimationClock& clock = cards.clock;
    MachineCard& working = cards.working;
    MachineCard& waiting = cards.waiting;

    PaintLog workingPaints(&working);
    PaintLog waitingPaints(&waiting);
    int workingFrames = 0;
    int waitingFrames = 0;
    const int frames = 1400 / 16; // one whole beat
    for (int i = 0; i < frames; ++i) {
        clock.advanceTo(clock.now() + 16);
        QApplication::processEvents();
        workingFrames += workingPaints.regions.isEmpty() ? 0 : 1;
        waitingFrames += waitingPaints.regions.isEmpty() ? 0 : 1;
        for (const QRegion& r : workingPaints.regions) {
            EXPECT_FALSE(r.intersects(middleOf(working.ringRect()))) << "frame " << i;
            EXPECT_FALSE(r.intersects(middleOf(working.countTileRect()))) << "frame " << i;
        }
        for (const QRegion& r : waitingPaints.regions) {
            EXPECT_FALSE(r.intersects(middleOf(waiting.ringRect()))) << "frame " << i;
            EXPECT_FALSE(r.intersects(middleOf(waiting.countTileRect()))) << "frame " << i;
        }
        workingPaints.regions.clear();
        waitingPaints.regions.clear();
    }
    // The dot moves for 588 ms of the 1400 and rests for the others; the glow's pulse never rests.
    EXPECT_GE(workingFrames, 30);
    EXPECT_LE(workingFrames, 40);
    EXPECT_GE(waitingFrames, frames / 2);
}

// A waiting card glows red in the gap around its body, never wholly out and strongest halfway through the beat; a
// working card shows the page's ground there.
TEST(MachineCard, AWaitingCardGlowsRedAroundItsBodyAndPulses)
{
    TwoBeatingCards cards;
    ASSERT_TRUE(cards.settle());
    const AppColors& colors = AppColors::of(&cards.waiting);
    const QPoint gap(3, 115); // halfway across the gap left of the body
    int faintest = 255;
    int strongest = 0;
    for (int i = 0; i < 1400 / 16; ++i) { // one whole beat
        cards.clock.advanceTo(cards.clock.now() + 16);
        QApplication::processEvents();
        const QColor glow = cards.waiting.grab().toImage().pixelColor(gap);
        faintest = std::min(faintest, glow.red());
        strongest = std::max(strongest, glow.red());
        ASSERT_EQ(cards.working.grab().toImage().pixelColor(gap), colors.pageBackground) << "frame " << i;
    }
    EXPECT_GT(faintest, colors.pageBackground.red()) << "the glow never goes out";
    EXPECT_GE(strongest - faintest, 15) << "the glow pulses";
}

// The card paints the page's ground under its rounded edges itself, so its frames leave what lies under it alone.
TEST(MachineCard, ABeatFrameRepaintsTheCardAloneAndItsCornersShowThePageGround)
{
    loadBundledFonts();
    TwoBeatingCards cards;
    ASSERT_TRUE(cards.settle());
    MachineCard& working = cards.working;
    MachineCard& waiting = cards.waiting;

    PaintLog hostPaints(&cards.host);
    PaintLog workingPaints(&working);
    PaintLog waitingPaints(&waiting);
    for (int i = 0; i < 1400 / 16; ++i) { // one whole beat
        cards.clock.advanceTo(cards.clock.now() + 16);
        QApplication::processEvents();
    }
    EXPECT_FALSE(workingPaints.regions.isEmpty());
    EXPECT_FALSE(waitingPaints.regions.isEmpty());
    int under = 0;
    for (const QRegion& r : hostPaints.regions)
        under += r.intersects(working.geometry()) || r.intersects(waiting.geometry()) ? 1 : 0;
    EXPECT_EQ(under, 0) << "frames that painted the host under a card";

    const AppColors& from = AppThemes::all().at(0);
    const AppColors& to = AppThemes::all().at(6);
    ASSERT_NE(from.pageBackground, to.pageBackground);
    for (const AppColors* colors : {&from, &to}) {
        SCOPED_TRACE(colors->id.toStdString());
        applyAppTheme(buildAppTheme(*colors));
        QApplication::processEvents();
        for (MachineCard* card : {&working, &waiting})
            EXPECT_EQ(card->grab().toImage().pixelColor(0, 0), colors->pageBackground);
    }
    applyAppTheme(buildAppTheme(from));
    resetAppliedThemeForTesting();
}

// The largest difference of one colour channel between two images of one size.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// A frame repaints only what moves, piece by piece; what it leaves on screen must be what a whole paint at the
// same moment shows, to the pixel, in a dark and a light set. A frame it skips may lag by one step of the display.
TEST(MachineCard, EveryBeatFrameLeavesOnScreenWhatAWholePaintShows)
{
    loadBundledFonts();
    for (const int set : {0, 6}) {
        const AppColors& colors = AppThemes::all().at(set);
        SCOPED_TRACE(colors.id.toStdString());
        applyAppTheme(buildAppTheme(colors));
        TwoBeatingCards cards;
        ASSERT_TRUE(cards.settle());
        QScreen* screen = cards.host.screen();
        PaintLog workingPaints(&cards.working);
        PaintLog waitingPaints(&cards.waiting);
        int painted = 0;
        for (int i = 0; i < 1400 / 16; ++i) { // one whole beat
            cards.clock.advanceTo(cards.clock.now() + 16);
            QApplication::processEvents();
            const QImage shown = screen->grabWindow(cards.host.winId()).toImage();
            ASSERT_FALSE(shown.isNull());
            for (auto [card, paints] : {std::pair{&cards.working, &workingPaints}, {&cards.waiting, &waitingPaints}}) {
                const bool framePainted = !paints->regions.isEmpty();
                const QImage whole = card->grab().toImage().convertToFormat(shown.format());
                const QImage onScreen = shown.copy(card->geometry());
                paints->regions.clear();
                painted += framePainted ? 1 : 0;
                const int lag = largestChannelDifference(onScreen, whole);
                if (lag > (framePainted ? 0 : 1)) {
                    ADD_FAILURE() << (card == &cards.working ? "working" : "waiting") << " card, frame " << i
                                  << (framePainted ? " (painted)" : " (skipped)") << ": off by " << lag;
                    return;
                }
            }
        }
        EXPECT_GE(painted, 1400 / 16);
    }
    applyAppTheme(buildAppTheme(AppThemes::all().at(0)));
    resetAppliedThemeForTesting();
}

TEST(MachineCard, AColourSetChangeRepaintsEveryLookInTheNewColours)
{
    loadBundledFonts();
    const AppColors& from = AppThemes::all().at(0);
    const AppColors& to = AppThemes::all().at(6);
    struct Case {
        const char* what;
        bool loaded;
        MachineState state;
        QColor AppColors::*stripe;
    };
    const Case cases[] = {
        {"loading", false, MachineState::gray, &AppColors::stateOff},
        {"working", true, MachineState::green, &AppColors::ok},
        {"waiting", true, MachineState::red, &AppColors::danger},
        {"off", true, MachineState::gray, &AppColors::stateOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        applyAppTheme(buildAppTheme(from));
        MachineCardData d = loadedCard(c.state);
        d.loaded = c.loaded;
        MachineCard card(d, [] {}, {});
        card.resize(300, 230);
        card.show();
        PaintLog paints(&card);
        const QImage before = card.grab().toImage();
        EXPECT_EQ(before.pixelColor(12, 115), from.surface);
        paints.regions.clear();

        applyAppTheme(buildAppTheme(to));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return std::any_of(paints.regions.begin(), paints.regions.end(),
                               [&](const QRegion& r) { return r.contains(card.rect()); });
        })) << "the whole card is painted again";
        const QImage after = card.grab().toImage();
        EXPECT_EQ(after.pixelColor(12, 115), to.surface) << "the body";
        EXPECT_EQ(after.pixelColor(150, 8), to.*c.stripe) << "the stripe";
        EXPECT_NE(after.pixelColor(150, 8), from.*c.stripe);
    }
    applyAppTheme(buildAppTheme(from));
    resetAppliedThemeForTesting();
}

// Cards of one shape and colour share what they draw once; a card whose data changes must look as a card made
// with that data from nothing looks, never like a shape it shared before.
TEST(MachineCard, ACardWhoseDataChangesLooksLikeAFreshCardWithThatData)
{
    loadBundledFonts();
    test::SteppedAnimationClock clock;
    MachineCardData plain = loadedCard(MachineState::green);
    plain.count = 0; // nothing rolls on its own timer
    plain.efficiency = 70;
    MachineCardData withOrderLine = plain;
    withOrderLine.showOrderLine = true;
    withOrderLine.orderLine = u"2026-101 · %45 · Termin 26.12.2026"_s;
    MachineCardData loading = plain;
    loading.loaded = false;
    MachineCardData waiting = plain;
    waiting.state = MachineState::red;
    struct Case {
        const char* what;
        MachineCardData from, to;
    };
    const Case cases[] = {
        {"an order line comes", plain, withOrderLine},
        {"the order line goes", withOrderLine, plain},
        {"loaded", loading, plain},
        {"working to waiting", plain, waiting},
    };
    const auto shown = [&](const MachineCardData& d) {
        auto card = std::make_unique<MachineCard>(
            d, [] {}, MachineCard::MenuCallback{});
        card->setScreenVisible(false); // no beat: the glow stands at one strength
        card->resize(300, 230);
        card->show();
        return card;
    };
    const auto settle = [&] {
        // A started animation reaches the clock through two queued calls.
        for (int pass = 0; pass < 2; ++pass)
            QApplication::processEvents();
        clock.advanceTo(clock.now() + 2800); // ring and colour motions done
        QApplication::processEvents();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<MachineCard> changed = shown(c.from);
        settle();
        (void)changed->grab();
        changed->setData(c.to);
        settle();
        const QImage after = changed->grab().toImage();
        QPixmapCache::clear();
        const std::unique_ptr<MachineCard> fresh = shown(c.to);
        settle();
        EXPECT_TRUE(after == fresh->grab().toImage());
    }
}

// A card on a shown host of its own, on a stopped clock.
struct ShownCard {
    test::SteppedAnimationClock clock; // made first: the card's motions run on it
    QWidget host;
    MachineCard card;

    explicit ShownCard(const MachineCardData& d) : card(d, [] {}, {}, &host)
    {
        host.resize(300, 230);
        card.setGeometry(0, 0, 300, 230);
        host.show();
    }
    // Frame by frame, as a display paints them, until every motion has ended.
    void settle()
    {
        for (int pass = 0; pass < 2; ++pass) // a started animation reaches the clock through two queued calls
            QApplication::processEvents();
        for (int i = 0; i < 2800 / 16; ++i) {
            clock.advanceTo(clock.now() + 16);
            QApplication::processEvents();
        }
    }
};

// The page runs for weeks and its cards change with every refresh: a change draws the card's looks again in the
// buffers it has, instead of a fresh one of the card's size each time, which left the heap ever more holed.
TEST(MachineCard, ARefreshDrawsTheLooksAgainInTheBuffersTheCardHas)
{
    loadBundledFonts();
    MachineCardData d = loadedCard(MachineState::green);
    ShownCard shown(d);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.host));
    shown.settle();
    const uchar* buffer = shown.card.look().constBits();
    ASSERT_NE(buffer, nullptr);
    QImage before = shown.card.look().copy();
    for (int refresh = 1; refresh <= 5; ++refresh) {
        d.count += 3;
        d.lastDuration = 10 + refresh;
        shown.card.setData(d);
        shown.settle();
        ASSERT_NE(shown.card.look(), before) << "refresh " << refresh << " shows its values";
        EXPECT_EQ(shown.card.look().constBits(), buffer) << "refresh " << refresh;
        before = shown.card.look().copy();
    }
}

// A change of state moves the card's colour over a few hundred milliseconds; the looks of the colours on the way are
// drawn for one frame each and not kept, or every change would push the settled looks of all cards out of the
// pixmap cache, to be drawn and kept again, all day.
TEST(MachineCard, AChangeOfStateKeepsOnlyTheSettledLooksInThePixmapCache)
{
    loadBundledFonts();
    // The cache as the other cases find it, also when this one stops early.
    struct CacheLimit {
        const int kept = QPixmapCache::cacheLimit();
        ~CacheLimit()
        {
            QPixmapCache::setCacheLimit(kept);
            QPixmapCache::clear();
        }
    } restore;
    QPixmapCache::clear();
    const int cardKb = 300 * 230 * 4 / 1024;
    // Room for the working card's frame, the waiting card's frame and glow, a pixmap of someone else's and a spare.
    QPixmapCache::setCacheLimit(5 * cardKb + cardKb / 2);
    ShownCard shown(loadedCard(MachineState::green));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.host));
    shown.settle();
    QPixmap other(300, 230);
    other.fill(Qt::blue);
    ASSERT_TRUE(QPixmapCache::insert(u"another widget's pixmap"_s, other));

    shown.card.setData(loadedCard(MachineState::red));
    shown.settle();
    EXPECT_EQ(shown.card.grab().toImage().pixelColor(150, 8), AppColors::of(&shown.card).danger)
        << "the stripe shows the waiting colour";
    QPixmap found;
    EXPECT_TRUE(QPixmapCache::find(u"another widget's pixmap"_s, &found));
}

QColor over(const QColor& top, double opacity, const QColor& under)
{
    return QColor::fromRgbF(float(under.redF() + (top.redF() - under.redF()) * opacity),
                            float(under.greenF() + (top.greenF() - under.greenF()) * opacity),
                            float(under.blueF() + (top.blueF() - under.blueF()) * opacity));
}

TEST(MachineCard, TheOffChipsLabelReadsOnItsPillInEveryColourSet)
{
    for (const AppColors& colors : AppThemes::all()) {
        SCOPED_TRACE(colors.id.toStdString());
        const QColor pill = over(machineStateColor(MachineState::gray, colors), 0.14, colors.surface);
        EXPECT_GE(contrastRatio(machineChipInk(MachineState::gray, colors), pill), 4.5);
        EXPECT_EQ(machineChipInk(MachineState::green, colors), colors.ok);
        EXPECT_EQ(machineChipInk(MachineState::red, colors), colors.danger);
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
