#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/styled_controls.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// The most any opaque pixel of the picture differs from the colour.
double mostContrast(const QImage& image, const QColor& from)
{
    double most = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255)
                most = std::max(most, contrastRatio(image.pixelColor(x, y), from));
    return most;
}

// The filled buttons of the program, drawn by the real widgets: their words and their icon read on the fill (3:1)
// in every set, as built in the set and after a live switch into it from a set of the other brightness.
TEST(FilledButton, WordsAndIconReadOnTheFillInEverySet)
{
    const struct {
        const char* name;
        std::function<QPushButton*()> make;
    } buttons[] = {
        {"makeButton", [] { return makeButton(u"Kaydet"_s, u"save"_s, ButtonLook::filled); }},
        {"styleFilledButton",
         [] {
             auto* b = new QPushButton(u"Yeni iş emri"_s);
             styleFilledButton(b);
             return b;
         }},
    };
    for (const bool switched : {false, true}) {
        for (const AppColors& set : AppThemes::all()) {
            SCOPED_TRACE(set.id.toStdString() + (switched ? " after a switch" : " fresh"));
            const AppColors other = set.isDark() ? AppThemes::all().at(6) : AppThemes::defaultSet();
            applyAppTheme(buildAppTheme(switched ? other : set));
            for (const auto& b : buttons) {
                SCOPED_TRACE(b.name);
                std::unique_ptr<QPushButton> button(b.make());
                button->resize(160, 40);
                button->show();
                applyAppTheme(buildAppTheme(set));
                QCoreApplication::processEvents();
                const QImage image = button->grab().toImage();
                // With TALVORO_REPORT_OUT set: each button in each set, for looking at them.
                if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
                    image.save(u"%1/filled_button_%2_%3_%4.png"_s.arg(out, set.id, QString::fromLatin1(b.name),
                                                                      switched ? u"switched"_s : u"fresh"_s));
                const QColor fill = image.pixelColor(6, image.height() / 2);
                EXPECT_EQ(fill.rgb(), set.primary.rgb()) << "filled in the key colour";
                // Inside the rounded corners, where only the fill and what stands on it show.
                EXPECT_GE(mostContrast(image.copy(image.rect().adjusted(8, 4, -8, -4)), fill), 3.0)
                    << "the words read on the fill";
                if (!button->icon().isNull()) {
                    EXPECT_GE(mostContrast(button->icon().pixmap(18).toImage(), fill), 3.0) << "the icon too";
                }
            }
        }
    }
    applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
}

} // namespace
