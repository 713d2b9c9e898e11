#include "ui/theme.h"
#include "ui/widgets/toggle_switch.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;

namespace {

struct Sides {
    double left;  // how far the knob's left place stands out from the track's middle
    double right; // the same at the right
};

// Reads the switch in grey only: where the knob sits must show without its colour.
Sides knobContrast(ToggleSwitch& toggle)
{
    const QImage image = toggle.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const double ratio = image.width() / double(toggle.width());
    const int y = image.height() / 2;
    auto grey = [&](double x) {
        return double(qGray(image.pixel(int(x * ratio), y)));
    };
    const double middle = grey(toggle.width() / 2.0);
    // The track is 40 wide and centred; the knob's centre lies 11 px inside either end.
    const double left = (toggle.width() - 40) / 2.0 + 11;
    const double right = toggle.width() - left;
    return {std::abs(grey(left) - middle), std::abs(grey(right) - middle)};
}

} // namespace

TEST(ToggleSwitchTest, TheKnobShowsTheStateWithoutColourInEverySetEnabledOrNot)
{
    for (const int set : {0, 6}) { // a dark and a light colour set
        applyAppTheme(buildAppTheme(AppThemes::all().at(set)));
        for (const bool enabled : {true, false}) {
            ToggleSwitch toggle;
            toggle.resize(toggle.sizeHint());
            toggle.setEnabled(enabled);
            toggle.setChecked(false);
            const Sides off = knobContrast(toggle);
            toggle.setChecked(true);
            const Sides on = knobContrast(toggle);
            const std::string where = "set " + std::to_string(set) + (enabled ? " enabled" : " disabled");
            EXPECT_GT(off.left, off.right + 20) << where;
            EXPECT_GT(on.right, on.left + 20) << where;
        }
    }
    resetAppliedThemeForTesting();
}

TEST(ToggleSwitchTest, AClickAnywhereOnItTurnsItAndReportsTheNewState)
{
    ToggleSwitch toggle;
    toggle.resize(toggle.sizeHint());
    toggle.show();
    QList<bool> reported;
    QObject::connect(&toggle, &QCheckBox::clicked, &toggle, [&](bool on) { reported << on; });
    // At the knob's far end and at the track's left end: both belong to the switch.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 4, toggle.height() / 2));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(4, toggle.height() / 2));
    EXPECT_EQ(reported, (QList<bool>{true, false}));
    EXPECT_FALSE(toggle.isChecked());
}
