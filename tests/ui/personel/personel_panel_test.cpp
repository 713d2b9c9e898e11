/*
 * Draws one panel twice, once by itself and once with its children, and compares the two images at
 * points inside the scroll viewport. For each pair of colour set and content it applies the theme,
 * builds a fresh window and waits until it is exposed, so that the layout has given the widgets
 * their sizes before any pixel is read. The theme outlives each window, so the run ends by
 * applying the default set again.
 */
#include "ui/personel/personel_widgets.h"
#include "print_qt.h"
#include "ui/theme.h"
#include "ui/widgets/hover_panel.h"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// The image starts transparent, so a spot nobody paints stays transparent instead of holding
// leftover memory. It has one pixel per widget unit, which lets a widget position serve directly
// as a pixel position.
QImage drawn(QWidget* w, QWidget::RenderFlags flags)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), flags);
    return image;
}

// Allows a difference of 8 in each colour channel and ignores alpha: 32 against 40 is near, 32
// against 41 is not.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8
        && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

} // namespace

// A panel's scrolled body shows the panel's own colour where its content leaves room, in both sets and down to just
// above the foot (where a frame's corner samples no longer reach), whatever the content is called.
TEST(PersonelPanel, AScrolledBodyShowsThePanelsOwnColour)
{
    struct Case {
        const char* name;
        // A factory rather than a widget, because the scroll area owns what it is given and
        // deletes it with the window; the next colour set needs a new one.
        std::function<QWidget*()> content;
    };
    const Case cases[] = {
        {"an unnamed column of lines",
         [] {
             auto* column = new QWidget;
             auto* rows = new QVBoxLayout(column);
             rows->addWidget(new QLabel(u"Ali Veli"_s));
             // The stretch keeps the label at the top, so the points sampled lower down hit bare
             // content and not text.
             rows->addStretch(1);
             return column;
         }},
        {"a named column",
         [] {
             auto* column = new QWidget;
             column->setObjectName(u"filterColumn"_s);
             auto* rows = new QVBoxLayout(column);
             rows->addWidget(new QLabel(u"Makina"_s));
             rows->addStretch(1);
             return column;
         }},
    };
    for (const AppColors& set : {AppThemes::defaultSet(), AppThemes::all().at(6)}) {
        applyAppTheme(buildAppTheme(set));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + set.id.toStdString());
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setWidget(c.content());
            layout->addWidget(new PersonelPanel(u"Filtre"_s, scroll));
            window.resize(360, 420);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            auto* panel = window.findChild<HoverPanel*>();
            ASSERT_NE(panel, nullptr);
            const QImage alone = drawn(panel, {});
            const QImage whole = drawn(panel, QWidget::DrawChildren);
            const QRect view(scroll->viewport()->mapTo(panel, QPoint()), scroll->viewport()->size());
            ASSERT_GT(view.height(), 200);
            // QRect's bottom and right are the last row and column inside: a viewport with top 50
            // and height 300 has bottom 349, so the lower points lie at 347, still within the
            // view.
            for (const QPoint& at : {view.center(), QPoint(view.left() + 4, view.bottom() - 2),
                                     QPoint(view.right() - 4, view.bottom() - 2)}) {
                EXPECT_TRUE(near(alone.pixel(at), whole.pixel(at)))
                    << "at " << at.x() << "," << at.y() << " the body paints #" << std::hex
                    << (whole.pixel(at) & 0xFFFFFF) << " on a panel of #" << (alone.pixel(at) & 0xFFFFFF);
            }
        }
    }
    applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
}
