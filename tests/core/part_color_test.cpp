#include "core/part_color.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

TEST(PartColorTest, StoredIntegerIsBlueGreenRed)
{
    struct Case {
        qint64 stored;
        RgbColor want;
    };
    const std::vector<Case> cases{
        {0x0000FF, {255, 0, 0}},
        {0x00FF00, {0, 255, 0}},
        {0xFF0000, {0, 0, 255}},
        {0x123456, {0x56, 0x34, 0x12}},
        {0x7F123456, {0x56, 0x34, 0x12}}, // bits above 23 carry nothing
        {-1, {255, 255, 255}},
        {0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(colorFromTColor(c.stored), c.want);
    }
}

TEST(PartColorTest, RoundTripDropsHighBits)
{
    for (const qint64 t : {qint64(0), qint64(1), qint64(0xFFFFFF), qint64(0x1000000), qint64(0x80ABCDEF), qint64(-1),
                           qint64(0x00C08040), qint64(0x7FFFFFFF)}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(tColorFromColor(colorFromTColor(t)), t & 0xFFFFFF);
    }
    EXPECT_EQ(tColorFromColor(RgbColor{1, 2, 3}), 0x030201);
}

TEST(PartColorTest, FallbackColourFromTheTextHash)
{
    struct Case {
        QString id;
        RgbColor want;
    };
    const std::vector<Case> cases{
        {u""_s, {211, 105, 105}},    // h 0, hue 0
        {u"ABC"_s, {105, 211, 137}}, // h 64578, hue 138
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(fallbackPartColor(c.id), c.want);
        EXPECT_EQ(fallbackPartColor(c.id), fallbackPartColor(c.id));
    }
    // Hashes 360 apart: "\u0168" (360) against "" (0) — same hue, same colour.
    EXPECT_EQ(fallbackPartColor(QString(QChar(360))), fallbackPartColor(u""_s));
    // A code unit above 255 enters with its full value: "ş" (351) is hue 351, not 351 & 0xFF = 95.
    EXPECT_EQ(fallbackPartColor(u"ş"_s), fallbackPartColor(QString(QChar(351))));
    EXPECT_NE(fallbackPartColor(u"ş"_s), fallbackPartColor(QString(QChar(351 & 0xFF))));
    // A long text stays a non-negative 31-bit hash: no overflow, still a valid colour.
    const RgbColor longOne = fallbackPartColor(QString(500, u'z'));
    EXPECT_GE(longOne.red, 0);
    EXPECT_LE(longOne.red, 255);
}

TEST(PartColorTest, PartColorPrefersStoredEvenWhenBlack)
{
    EXPECT_EQ(partColor(0, u"ABC"_s), (RgbColor{0, 0, 0}));
    EXPECT_EQ(partColor(0x0000FF, u"ABC"_s), (RgbColor{255, 0, 0}));
    EXPECT_EQ(partColor(std::nullopt, u"ABC"_s), (RgbColor{105, 211, 137}));
}

} // namespace
