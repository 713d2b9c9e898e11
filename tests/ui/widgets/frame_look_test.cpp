/*
 * Checks framesOff, which examines a shown window and returns a text for each rounded frame that
 * does not look whole. The first test puts a filled body into four layouts that let it reach the
 * corners of its frame, and expects one entry naming those corners. The second expects no entry
 * for a padded panel and a titled one, and one entry for a body of a foreign colour. In both, the
 * theme is applied before the widgets are built, and the window is exposed before it is examined.
 */
#include "frame_look.h"
#include "print_qt.h"
#include "ui/theme.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/titled_panel.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A body that fills itself in one colour, as a grid's viewport, a tab strip or a menu column does.
QWidget* filled(const QColor& colour)
{
    auto* body = new QWidget;
    // Without this a plain child widget paints no background of its own, and the frame would show
    // through it.
    body->setAutoFillBackground(true);
    // The palette is a copy, so it has to be set back on the widget after the change.
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, colour);
    body->setPalette(palette);
    return body;
}

} // namespace

// A child that fills a rounded frame's whole inside squares off the corners it reaches, in both sets: the look lists
// each such frame with the corners covered.
TEST(FrameLook, AChildFillingARoundedFrameIsListedWithTheCornersItCovers)
{
    struct Case {
        const char* name;
        // Builds the frame around a fresh body and returns it without a parent; the window's
        // layout then takes it over, so it is deleted with the window.
        std::function<QWidget*(QWidget* body)> frame;
        QSize size;
        QStringList covered;
    };
    const Case cases[] = {
        {"a panel whose header and body fill it to its foot",
         [](QWidget* body) {
             auto* column = new QWidget;
             auto* rows = new QVBoxLayout(column);
             // Zero margins and spacing let the body run to the edges of the column and so into
             // the bottom corners.
             rows->setContentsMargins(0, 0, 0, 0);
             rows->setSpacing(0);
             auto* header = new QWidget;
             // The header has no fill of its own and keeps the body 58 pixels below the top, so
             // only the bottom corners are covered.
             header->setFixedHeight(58);
             rows->addWidget(header);
             rows->addWidget(body, 1);
             return new HoverPanel(column);
         },
         {600, 300},
         {u"bottom-left corner covered"_s, u"bottom-right corner covered"_s}},
        {"a plain panel", [](QWidget* body) { return new HoverPanel(body); }, {300, 200},
         {u"top-left corner covered"_s, u"top-right corner covered"_s, u"bottom-left corner covered"_s,
          u"bottom-right corner covered"_s}},
        {"a page with a strip along its top",
         [](QWidget* body) {
             auto* page = new PageFrame;
             auto* column = new QVBoxLayout(page);
             // One pixel is too little to clear the curve, so the strip still covers both top
             // corners.
             column->setContentsMargins(1, 1, 1, 1);
             column->setSpacing(0);
             body->setFixedHeight(40);
             column->addWidget(body);
             // The stretch takes the height below the strip, which leaves the bottom corners free.
             column->addStretch(1);
             return page;
         },
         {800, 500},
         {u"top-left corner covered"_s, u"top-right corner covered"_s}},
        {"a page with a column at its side and a scroll area filling the rest",
         [](QWidget* body) {
             auto* page = new PageFrame;
             auto* row = new QHBoxLayout(page);
             row->setContentsMargins(1, 1, 1, 1);
             row->setSpacing(0);
             // The body covers the two left corners and the scroll area the two right ones. In the
             // 800 wide window the frame gets 780 after the window's margins, so the area is left
             // with 780 - 2 - 240 = 538.
             body->setFixedWidth(240);
             row->addWidget(body);
             auto* area = new QScrollArea;
             area->setFrameShape(QFrame::NoFrame);
             area->setWidget(filled(AppColors::of(body).surface));
             // Makes the content grow with the viewport; otherwise it would keep its own size and
             // not fill the area.
             area->setWidgetResizable(true);
             row->addWidget(area, 1);
             return page;
         },
         {800, 500},
         {u"top-left corner covered"_s, u"top-right corner covered"_s, u"bottom-left corner covered"_s,
          u"bottom-right corner covered"_s}},
    };
    // The second set is chosen by its position in the list, so reordering the sets changes which
    // one is tested.
    for (const AppColors& set : {AppThemes::defaultSet(), AppThemes::all().at(6)}) {
        applyAppTheme(buildAppTheme(set));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + set.id.toStdString());
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(10, 10, 10, 10);
            // The body has the same surface colour that passes in the padded panel of the next
            // test, so what gets listed here is its reach, not its colour.
            layout->addWidget(c.frame(filled(set.surface)));
            window.resize(c.size);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const QStringList found = framesOff(&window);
            // Exactly one entry: the frame itself, with nothing extra for the header, the strip or
            // the scroll area inside it. It also guards first() below.
            ASSERT_EQ(found.size(), 1) << found.join(u"; "_s).toStdString();
            for (const QString& corner : c.covered)
                EXPECT_TRUE(found.first().contains(corner)) << found.first().toStdString() << " lacks " << corner.toStdString();
        }
    }
    // The theme belongs to the whole application, so the default is put back for the tests that
    // follow.
    applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
}

// A frame whose children stay clear of its corners and border is whole; a body of another colour than its frame's
// shows at the corners inside the curve and is listed.
TEST(FrameLook, AWholeFrameIsNotListedABodyOfAnotherColourIs)
{
    applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The same fill as in the first test, but 16 pixels of margin on each side keep it clear
        // of the curve.
        layout->addWidget(new HoverPanel(filled(AppThemes::defaultSet().surface), QMargins(16, 16, 16, 16)));
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(framesOff(&window), QStringList());
    }
    {
        // A titled panel ends its body above the curve of its foot, whatever fills the body.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new TitledPanel(u"Planlar"_s, filled(AppThemes::defaultSet().surface)));
        window.resize(600, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(framesOff(&window), QStringList());
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Two pixels of margin leave the grey body close enough to the edge to show inside the curve,
    // where the frame's own colour is expected.
    layout->addWidget(new HoverPanel(filled(QColor(u"#808080"_s)), QMargins(2, 2, 2, 2)));
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QStringList found = framesOff(&window);
    ASSERT_EQ(found.size(), 1) << found.join(u"; "_s).toStdString();
    EXPECT_TRUE(found.first().contains(u"bottom-right body not the frame's colour"_s)) << found.first().toStdString();
}
