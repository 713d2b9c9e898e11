#include "icon_gap_look.h"
#include "icon_ink.h"
#include "print_qt.h"
#include "tooltip_look.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_stepper.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/rolling_number.h"
#include "ui/widgets/screen_groups.h"
#include "ui/widgets/styled_controls.h"

#include <QBoxLayout>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

QString currentTexts(const QList<RollingNumber::Cell>& cells)
{
    QString s;
    for (const auto& c : cells)
        s += c.current;
    return s;
}

// One character per cell: the leaving character of a rolling cell, '-' for a still one.
QString leavingTexts(const QList<RollingNumber::Cell>& cells)
{
    QString s;
    for (const auto& c : cells)
        s += c.leaving ? *c.leaving : QChar('-');
    return s;
}

// Runs the check in the default dark set and in a light one, and leaves the default set in effect.
template <typename Check>
void inDarkAndLight(Check check)
{
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    for (const AppColors& set : {AppThemes::defaultSet(), AppThemes::all().at(6)}) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        check(set);
    }
}

} // namespace

TEST(RollingNumber, OnlyChangedCellsRollAndCellsCountFromTheEnd)
{
    struct Case {
        QString from;
        QString to;
        QString leaving;
    };
    const Case cases[] = {
        {QStringLiteral("99"), QStringLiteral("100"), QStringLiteral("-99")},
        {QStringLiteral("1.234"), QStringLiteral("1.235"), QStringLiteral("----4")},
        {QStringLiteral("42"), QStringLiteral("42"), QStringLiteral("--")},
        {QStringLiteral("100"), QStringLiteral("99"), QStringLiteral("00")},
        {QStringLiteral("7"), QStringLiteral(""), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + QStringLiteral(" -> ") + c.to).toStdString());
        RollingNumber n(c.from, {}, 60000);
        n.setText(c.to);
        EXPECT_EQ(currentTexts(n.cells()), c.to);
        EXPECT_EQ(leavingTexts(n.cells()), c.leaving);
    }
}

TEST(RollingNumber, DrawsFramesOnlyWhileOnScreen)
{
    QWidget host;
    auto* n = new RollingNumber(QStringLiteral("41"), {}, 60000, &host);
    host.show();
    n->setText(QStringLiteral("42"));
    EXPECT_TRUE(n->framesRunning());

    host.hide(); // the page it sits on is behind another one
    EXPECT_FALSE(n->framesRunning());
    n->setText(QStringLiteral("43"));
    EXPECT_FALSE(n->framesRunning());
    EXPECT_TRUE(n->rolling()) << "the roll keeps its time";

    host.show();
    EXPECT_TRUE(n->framesRunning()) << "a roll still under way goes on where it stands";

    // A minimised window keeps its widgets' visible flag; the live page changes its counts there all day.
    host.setWindowState(Qt::WindowMinimized);
    n->setText(QStringLiteral("44"));
    n->setText(QStringLiteral("45"));
    EXPECT_FALSE(n->framesRunning()) << "a change while the window is minimised";
    host.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(n->framesRunning()) << "the roll goes on when the window comes back";
}

TEST(RollingNumber, DigitsShareOneWidth)
{
    RollingNumber a(QStringLiteral("111"));
    RollingNumber b(QStringLiteral("888"));
    EXPECT_EQ(a.sizeHint().width(), b.sizeHint().width());
}

TEST(Splitter, ReportsDeltasAlongItsAxisOnlyAndOneEndPerDrag)
{
    struct Case {
        Qt::Orientation axis;
        QPoint move;
        QList<qreal> deltas;
    };
    const Case cases[] = {
        {Qt::Horizontal, QPoint(-5, 0), {-5}},
        {Qt::Horizontal, QPoint(0, 7), {}},
        {Qt::Vertical, QPoint(3, 9), {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.x() * 100 + c.move.y());
        QWidget host;
        host.resize(200, 200);
        auto* s = new Splitter(c.axis, &host);
        s->setGeometry(50, 50, 16, 16);
        host.show();
        QSignalSpy drag(s, &Splitter::dragged);
        QSignalSpy end(s, &Splitter::dragEnded);
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(8, 8));
        QMouseEvent move(QEvent::MouseMove, QPointF(8, 8) + c.move, s->mapToGlobal(QPointF(8, 8) + c.move),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s, &move);
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(8, 8) + c.move);
        QList<qreal> got;
        for (const auto& args : drag)
            got << args.at(0).toReal();
        EXPECT_EQ(got, c.deltas);
        EXPECT_EQ(end.size(), 1);
    }
}

TEST(ScreenGroups, GroupsByExactNameInRowOrder)
{
    auto row = [](const char* screen, const char* machine) {
        return RowValues::fromMap({{QStringLiteral("EKRANID"), QString::fromUtf8(screen)},
                                   {QStringLiteral("MACHINEID"), QString::fromUtf8(machine)}});
    };
    const Rows rows{row("Hol", "M1"), row("hol", "M2"), row("Hol", "M3"), row("Hol", "M3"), row("Kat", "M4")};
    const QList<ScreenGroup> want{
        {QStringLiteral("Hol"), {QStringLiteral("M1"), QStringLiteral("M3"), QStringLiteral("M3")}},
        {QStringLiteral("hol"), {QStringLiteral("M2")}},
        {QStringLiteral("Kat"), {QStringLiteral("M4")}}};
    EXPECT_EQ(groupScreenRows(rows), want);
    EXPECT_TRUE(groupScreenRows({}).isEmpty());
}

TEST(GroupChips, PressingAnyChipReportsItsIndexAndOutOfRangeSelectsNone)
{
    GroupChips chips({QStringLiteral("Tümü"), QStringLiteral("Hol A")}, 1);
    chips.resize(400, 40);
    chips.show();
    QSignalSpy spy(&chips, &GroupChips::selected);
    const QList<QRect> rects = chips.chipRects(400);
    ASSERT_EQ(rects.size(), 2);
    EXPECT_EQ(rects[1].left() - rects[0].right() - 1, 8);
    QTest::mouseClick(&chips, Qt::LeftButton, {}, rects[1].center());
    QTest::mouseClick(&chips, Qt::LeftButton, {}, rects[0].center());
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0].at(0).toInt(), 1);
    EXPECT_EQ(spy[1].at(0).toInt(), 0);
    EXPECT_EQ(chips.selectedIndex(), 1); // the page rebuilds them

    GroupChips empty({}, -1);
    EXPECT_EQ(empty.heightForWidth(300), 0);
    // Narrow width wraps the second chip under the first, 8 apart.
    const QList<QRect> narrow = chips.chipRects(rects[0].width() + 10);
    EXPECT_EQ(narrow[1].top(), narrow[0].bottom() + 1 + 8);
}

TEST(HoverPanel, LightsWhileHoveredAndNeverStaysLit)
{
    QCursor::setPos(0, 0);
    HoverPanel panel(new QWidget);
    panel.setGeometry(400, 400, 100, 100); // away from the pointer
    panel.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&panel, &enter);
    EXPECT_TRUE(panel.hovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&panel, &leave);
    EXPECT_FALSE(panel.hovered());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.hoverAmount() == 0.0; }, 5000)) << panel.hoverAmount();
}

TEST(ScaledFont, ScalesPixelAndPointSizes)
{
    QFont pixels(QStringLiteral("Roboto"));
    pixels.setPixelSize(14); // the application font is given in pixels
    QFont points(QStringLiteral("Roboto"));
    points.setPointSizeF(10);
    struct Case {
        const char* what;
        QFont font;
        double factor;
        int pixelSize;
        double pointSize;
    };
    const Case cases[] = {
        {"pixels, smaller", pixels, 0.88, 12, -1},
        {"pixels, larger", pixels, 1.5, 21, -1},
        {"pixels, never below one", pixels, 0.01, 1, -1},
        {"points", points, 0.88, -1, 8.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QFont f = scaledFont(c.font, c.factor);
        EXPECT_EQ(f.pixelSize(), c.pixelSize);
        EXPECT_DOUBLE_EQ(f.pointSizeF(), c.pointSize);
        EXPECT_EQ(f.family(), c.font.family());
    }
}

// An icon asked for again, as every rebuilt row and every reload asks, is the picture made before: Qt keeps the drawn
// sizes of an icon in its pixmap cache under the picture's identity, so a fresh picture for each row would fill that
// cache with copies nobody draws again. Another name, colour or size is a picture of its own.
TEST(MaterialIcon, TheSameIconAskedAgainIsThePictureMadeBefore)
{
    loadBundledFonts();
    const QColor ink(0x3b, 0x82, 0xf6);
    const QIcon first = materialIcon(QStringLiteral("search"), ink, 18);
    struct Case {
        const char* what;
        QIcon icon;
        bool same;
    };
    const Case cases[] = {
        {"the same again", materialIcon(QStringLiteral("search"), ink, 18), true},
        {"another name", materialIcon(QStringLiteral("history"), ink, 18), false},
        {"another colour", materialIcon(QStringLiteral("search"), QColor(Qt::white), 18), false},
        {"another size", materialIcon(QStringLiteral("search"), ink, 20), false},
    };
    const qint64 drawn = first.pixmap(18, 18).cacheKey();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.icon.pixmap(18, 18).cacheKey() == drawn, c.same);
    }
}

// A tab's icon follows each change of set in its colour role, unless the tab was given another icon since.
TEST(ThemedTabIcon, FollowsTheSetUnlessTheTabGotAnotherIcon)
{
    loadBundledFonts();
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    QTabBar bar;
    setThemedTabIcon(&bar, bar.addTab(QStringLiteral("Geçmiş")), QStringLiteral("history"),
                     QStringLiteral("@mutedText"));
    setThemedTabIcon(&bar, bar.addTab(QStringLiteral("Makinalar")), QStringLiteral("precision_manufacturing"),
                     QStringLiteral("@primary"));
    const QIcon own = materialIcon(QStringLiteral("precision_manufacturing"), Qt::magenta, 18);
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        EXPECT_TRUE(test::iconHasInk(bar.tabIcon(0), set.mutedText));
        if (set.id == AppThemes::defaultSet().id) {
            EXPECT_TRUE(test::iconHasInk(bar.tabIcon(1), set.primary));
            bar.setTabIcon(1, own); // the tab's own icon from now on
        } else {
            EXPECT_TRUE(test::iconHasInk(bar.tabIcon(1), Qt::magenta));
        }
    }
}

// Every kind of icon button has the one look under the pointer, the key colour's tint: the plain one, the outlined
// one of the day rows and toolbars, and the rows' "İşlemler". The base style's raised button and a grey under the
// pointer are found, in a dark and in a light set.
TEST(IconButtons, EveryKindTakesTheOneTintAndOtherLooksAreFound)
{
    inDarkAndLight([](const AppColors&) {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        const auto button = [&](const QString& tip) {
            auto* b = new QToolButton(&window);
            b->setToolTip(tip);
            setThemedIcon(b, u"add"_s, u"@text"_s, 20);
            b->setFixedSize(36, 36);
            row->addWidget(b);
            return b;
        };
        styleIconButton(button(u"plain"_s));
        styleOutlinedIconButton(button(u"outlined"_s));
        QToolButton* previous = button(u"previous"_s);
        styleStepButtons(previous, button(u"next"_s));
        row->addWidget(new AppActionMenu<int>({}, {}, &window));
        button(u"raised"_s);
        QToolButton* grey = button(u"grey"_s);
        grey->setAutoRaise(true);
        setThemedStyleSheet(grey,
                            u"QToolButton { border: none; border-radius: 8px; background: transparent; }"
                            u" QToolButton:hover { background: @overlay/8; }"_s);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QStringList found;
        for (const QString& line : test::iconButtonsOffLook(&window))
            found << line.section(u'"', 1, 1);
        EXPECT_EQ(found, (QStringList{u"raised"_s, u"grey"_s}));
    });
}

// A glyph that fills its square stands clear of the text beside it, whichever way the button got its icon: the
// themed icon of a filled, an outlined and a flat button, a tool button's text beside its icon, a day button. A
// button given the bare glyph is found, so the measure sees the fault where it is.
TEST(IconBesideText, TheGlyphStandsClearOfTheText)
{
    loadBundledFonts();
    inDarkAndLight([](const AppColors& set) {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->addWidget(makeButton(u"Yeni İş Kodu"_s, u"add"_s, ButtonLook::filled));
        row->addWidget(makeButton(u"PDF ekle"_s, u"picture_as_pdf"_s, ButtonLook::outlined));
        auto* flat = new QPushButton(u"Ekle"_s);
        setThemedIcon(flat, u"person_add"_s, u"@primary"_s, 18);
        flat->setFlat(true);
        row->addWidget(flat);
        auto* tab = new QToolButton;
        tab->setText(u"Çalışma Grafiği"_s);
        tab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIconBesideText(tab, materialIcon(u"timeline"_s, set.text, 18));
        row->addWidget(tab);
        auto* day = new QPushButton;
        styleDateButton(day);
        day->setText(u"18.12.2026 Cuma"_s);
        row->addWidget(day);
        auto* bare = new QPushButton(u"Bare"_s);
        bare->setIcon(materialIcon(u"picture_as_pdf"_s, set.text, 18));
        bare->setIconSize(QSize(18, 18));
        row->addWidget(bare);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QStringList found;
        for (const QString& line : test::iconsTouchingText(&window))
            found << line.section(u'"', 1, 1);
        EXPECT_EQ(found, QStringList{u"Bare"_s});
    });
}

namespace {

// The rightmost column where two pictures of one size differ, or -1.
int lastDifferentColumn(const QImage& a, const QImage& b)
{
    for (int x = a.width() - 1; x >= 0; --x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y))
                return x;
    return -1;
}

} // namespace

// A field made as wide as placeholderFitWidth says shows its placeholder whole: its picture matches a much wider
// field's as far as the placeholder's ink reaches, with icons inside and with a padding from a style sheet.
TEST(PlaceholderFitWidth, ThePlaceholderShowsWholeAtThatWidth)
{
    const struct {
        const char* name;
        bool searchIcon;
        bool clearButton;
        QString sheet;
    } cases[] = {
        {"plain", false, false, {}},
        {"search icon", true, false, {}},
        {"search icon and clear button", true, true, {}},
        {"padded", true, true, u"QLineEdit { padding: 4px 12px; font-size: 14px; }"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        const auto field = [&](const QString& placeholder) {
            auto* edit = new QLineEdit(&host);
            edit->setFocusPolicy(Qt::NoFocus); // no cursor or focus frame in one picture alone
            edit->setStyleSheet(c.sheet);
            edit->setPlaceholderText(placeholder);
            if (c.searchIcon)
                addSearchIcon(edit);
            edit->setClearButtonEnabled(c.clearButton);
            layout->addWidget(edit, 0, Qt::AlignLeft);
            return edit;
        };
        const QString text = u"Personel, makina, vardiya ara"_s;
        QLineEdit* fit = field(text);
        QLineEdit* wide = field(text);
        QLineEdit* empty = field(QString());
        const int width = placeholderFitWidth(fit);
        fit->setFixedWidth(width);
        wide->setFixedWidth(width + 200);
        empty->setFixedWidth(width + 200);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QImage wideImage = wide->grab().toImage();
        const int ink = lastDifferentColumn(wideImage, empty->grab().toImage());
        ASSERT_GT(ink, 0);
        ASSERT_LT(ink, width) << "the placeholder's ink ends inside the fitted field";
        const QImage fitImage = fit->grab().toImage();
        const QRect reach(0, 0, ink + 1, fitImage.height());
        EXPECT_EQ(fitImage.copy(reach), wideImage.copy(reach)) << "width " << width;
        // A pixel narrower, the placeholder is cut: the width is no larger than it must be.
        fit->setFixedWidth(width - 1);
        QCoreApplication::processEvents();
        EXPECT_NE(fit->grab().toImage().copy(reach), wideImage.copy(reach));
    }
}
