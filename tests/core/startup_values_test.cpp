/*
 * Checks how a product version becomes the dotted version text and then the window title, and
 * where a window must stand to be centred on a display. The output of versionText is the input of
 * mainWindowTitle, so a wrong text can fail both checks of a row.
 */
#include "core/startup_values.h"

#include <gtest/gtest.h>

using namespace talvoro;

TEST(StartupValues, VersionTextAndTitle)
{
    struct Case {
        const char* product;
        const char* version;
        const char* title;
    };
    // The first part after a "+" becomes the last number and later ones are dropped; with none, or
    // an empty one, 0 is appended.
    const Case cases[] = {
        {"2.0.30+31", "2.0.30.31", "TALVORO 2.0, 2026 (2.0.30)"},
        {"2.0.30", "2.0.30.0", "TALVORO 2.0, 2026 (2.0.30)"},
        {"2.0.30+", "2.0.30.0", "TALVORO 2.0, 2026 (2.0.30)"},
        {"2.1.0+7+abc", "2.1.0.7", "TALVORO 2.0, 2026 (2.1.0)"},
        {"3.0+12", "3.0.12", "TALVORO 2.0, 2026 (3.0.12)"},
        {"5", "5.0", "TALVORO 2.0, 2026 (5.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        const QString version = versionText(QString::fromUtf8(c.product));
        EXPECT_EQ(version, QString::fromUtf8(c.version));
        EXPECT_EQ(mainWindowTitle(version), QString::fromUtf8(c.title));
    }
}

TEST(StartupValues, CentringOnTheDisplayUnderTheCursor)
{
    const DisplayInfo left{QPointF(0, 0), QSizeF(1920, 1080), QRectF(0, 0, 1920, 1040), 1.0};
    const DisplayInfo right{QPointF(1920, 0), QSizeF(1280, 1024), QRectF(1920, 40, 1280, 984), 1.25};
    const DisplayInfo noWorkArea{QPointF(1920, 0), QSizeF(1000, 800), std::nullopt, 1.0};
    // Odd sizes give halves of 281.5 and 153.5, so a position rounded to whole pixels fails.
    const QSizeF window(563, 307);
    struct Case {
        const char* name;
        QList<DisplayInfo> displays;
        QPointF cursor;
        QPointF expected;
    };
    const Case cases[] = {
        {"cursor on the primary", {left, right}, QPointF(100, 100), QPointF(960 - 281.5, 520 - 153.5)},
        {"cursor on the second: its visible area",
         {left, right},
         QPointF(2000, 500),
         QPointF(1920 + 640 - 281.5, 40 + 492 - 153.5)},
        {"cursor outside every display: primary",
         {left, right},
         QPointF(5000, 5000),
         QPointF(960 - 281.5, 520 - 153.5)},
        {"right and bottom edges do not belong", {left, right}, QPointF(3200, 100), QPointF(960 - 281.5, 520 - 153.5)},
        {"left and top edges belong", {left, right}, QPointF(1920, 40), QPointF(1920 + 640 - 281.5, 40 + 492 - 153.5)},
        // Without a work area the hit rectangle starts at (0, 0) and the full size counts.
        {"no work area reported", {noWorkArea}, QPointF(10, 10), QPointF(500 - 281.5, 400 - 153.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `left` is passed as the primary in each row, also where the list lacks it: the last row
        // expects the centre (500, 400), not the (960, 520) of the fallback.
        const QPointF p = centredWindowPosition(window, left, c.displays, c.cursor);
        EXPECT_DOUBLE_EQ(p.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(p.y(), c.expected.y());
    }
}
