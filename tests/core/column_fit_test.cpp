/*
 * Checks that values are measured against a database column as the server would store them. Text
 * length is counted in characters and not in UTF-16 units, and a decimal is rounded to the
 * column's scale before its range is judged.
 */
#include "core/column_fit.h"

#include <gtest/gtest.h>

#include <limits>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

TEST(ColumnFit, TextsAreCountedAsTheServerCountsThem)
{
    struct Case {
        QString text;
        int width;
        bool fits;
    };
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const std::vector<Case> cases{
        {QString(50, u'x'), 50, true},
        {QString(51, u'x'), 50, false},
        {QString(50, u'İ'), 50, true}, // one character each, whatever its UTF-8 length
        {QString(50, u'x') + emoji, 50, false},
        {emoji.repeated(50), 50, true}, // 100 UTF-16 units, 50 characters
        {{}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fitsColumn(c.text, c.width), c.fits);
    }
    EXPECT_EQ(storedLength(emoji.repeated(3)), 3);
}

TEST(ColumnFit, DecimalsAreJudgedAsStored)
{
    struct Case {
        double value;
        bool fits; // DECIMAL(16,4)
    };
    // Precision 16 with scale 4 leaves twelve digits before the point, so 1e12 is the first whole
    // number too large. 0.00001 still fits: it is stored as 0, and losing digits is not overflow.
    const std::vector<Case> cases{
        {999999999999.9999, true},
        {-999999999999.9999, true},
        {1e12, false},
        {999999999999.99996, false}, // rounds up to 10^12
        {1e308, false},
        {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {0.00001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fitsDecimal(c.value, 16, 4), c.fits);
    }
    EXPECT_EQ(storedDecimal(0.00004, 4), 0.0);
    EXPECT_EQ(storedDecimal(0.00006, 4), 0.0001);
    EXPECT_EQ(storedDecimal(-2.55556, 4), -2.5556);
    // Scale 3 of 10 digits leaves seven before the point; 10000000 needs eight.
    EXPECT_TRUE(fitsDecimal(9999999.999, 10, 3));
    EXPECT_FALSE(fitsDecimal(10000000, 10, 3));
}
