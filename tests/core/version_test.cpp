/*
 * Checks the order of two versions and the short form shown to the user, with one table for both.
 */
#include "core/version.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

TEST(VersionTest, CompareAndDisplay)
{
    struct Case {
        QString a;
        QString b;
        int compared;  // compareVersions(a, b)
        QString shown; // displayVersion(a)
    };
    // A "+" separates like a dot, and a missing, empty or non-numeric part counts as 0. Parts
    // compare as numbers, so 9 comes before 10. The shown form keeps at most three parts.
    const std::vector<Case> cases{
        {u"2.0.30.31"_s, u"2.0.30+31"_s, 0, u"2.0.30"_s},
        {u"2.0.30+31"_s, u"2.0.30.31"_s, 0, u"2.0.30"_s},
        {u"2.1"_s, u"2.0.99"_s, 1, u"2.1"_s},
        {u"2.0.9"_s, u"2.0.10"_s, -1, u"2.0.9"_s},
        {u"2.0.30.31"_s, u"2.0.30"_s, 1, u"2.0.30"_s},
        {u"2.0"_s, u"2.0.0"_s, 0, u"2.0"_s},
        {u""_s, u"0"_s, 0, u""_s},
        {u"2.0.x"_s, u"2.0.0"_s, 0, u"2.0.x"_s},
        {u"2..5"_s, u"2.0.5"_s, 0, u"2..5"_s},
        {u"10.0.0"_s, u"9.99.99"_s, 1, u"10.0.0"_s},
        {u"1.2.3+4.5"_s, u"1.2.3.4.6"_s, -1, u"1.2.3"_s},
        {u"2+0+1+7"_s, u"2.0.1"_s, 1, u"2.0.1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + u" vs "_s + c.b).toStdString());
        EXPECT_EQ(compareVersions(c.a, c.b), c.compared);
        // Swapping the two sides must only flip the sign.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.compared);
        EXPECT_EQ(displayVersion(c.a), c.shown);
    }
}
