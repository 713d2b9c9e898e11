/*
 * Checks that a scrap amount split over shifts by their production comes out in rounded shares
 * that still add up to the amount. One test compares the shares as text, the other their sum at
 * zero to four decimals.
 */
#include "core/scrap_split.h"

#include "print_qt.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {
// Shows the entries as they are returned, so a comparison also catches a wrong order or a shift
// that should have been left out.
QString text(const ShiftQuantities& q)
{
    QStringList out;
    for (const auto& [shift, value] : q)
        out << shift + u"="_s + QString::number(value);
    return out.join(u" "_s);
}
} // namespace

TEST(ScrapSplit, SpreadsByProduction)
{
    struct Case {
        const char* name;
        ShiftQuantities production;
        int decimals;
        double amount;
        QString expected;
    };
    const ShiftQuantities p532{{u"V1"_s, 50}, {u"V2"_s, 30}, {u"V3"_s, 20}};
    // Shares are rounded down and the rest goes to the largest producer. In the tie case 3 splits
    // into 1.2, 1.2 and 0.6, cut to 1, 1 and 0; the remaining 1 goes to V1, and V3 is dropped.
    const std::vector<Case> cases{
        {"even split", p532, 0, 10, u"V1=5 V2=3 V3=2"_s},
        {"rest to the largest producer", p532, 0, 7, u"V1=4 V2=2 V3=1"_s},
        {"one unit goes to the largest only", p532, 0, 1, u"V1=1"_s},
        {"tie: the earlier largest takes the rest",
         {{u"V1"_s, 40}, {u"V2"_s, 40}, {u"V3"_s, 20}},
         0,
         3,
         u"V1=2 V2=1"_s},
        {"one decimal", {{u"V1"_s, 1}, {u"V2"_s, 2}}, 1, 1, u"V1=0.3 V2=0.7"_s},
        {"shift without production gets nothing", {{u"V1"_s, 0}, {u"V2"_s, 10}, {u"V3"_s, 10}}, 0, 4, u"V2=2 V3=2"_s},
        {"nothing produced", {{u"V1"_s, 0}, {u"V2"_s, 0}}, 0, 4, u""_s},
        {"nothing to split", p532, 0, 0, u""_s},
        {"negative amount", p532, 0, -3, u""_s},
        {"no shifts", {}, 2, 5, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(splitByProduction(c.production, c.decimals, c.amount)), c.expected);
    }
}

TEST(ScrapSplit, SharesAddUpToTheAmount)
{
    const ShiftQuantities production{{u"V1"_s, 17}, {u"V2"_s, 29}, {u"V3"_s, 3}};
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        double sum = 0;
        for (const auto& entry : splitByProduction(production, k, 12.3456))
            sum += entry.second;
        // Both sides are rounded to k decimals, because adding decimal fractions leaves small
        // binary errors.
        const double scale = std::pow(10.0, k);
        EXPECT_DOUBLE_EQ(std::round(sum * scale) / scale, std::round(12.3456 * scale) / scale);
    }
}
