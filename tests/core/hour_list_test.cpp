#include "core/hour_list.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime hour(int d, int h)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, 0));
}

// Runs of consecutive hours keep the text short, also across midnight, and read back as they were.
TEST(HourList, RunsOfHoursReadBackAsTheyWere)
{
    struct Case {
        const char* name;
        QList<QDateTime> hours;
        QString text;
    };
    const Case cases[] = {
        {"none", {}, QString()},
        {"one hour", {hour(10, 8)}, u"2026-03-10 08"_s},
        {"a run and a lone hour", {hour(10, 8), hour(10, 9), hour(10, 10), hour(10, 12)},
         u"2026-03-10 08+2, 2026-03-10 12"_s},
        {"a run over midnight", {hour(10, 22), hour(10, 23), hour(11, 0)}, u"2026-03-10 22+2"_s},
        {"a day apart is no run", {hour(10, 8), hour(11, 8)}, u"2026-03-10 08, 2026-03-11 08"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hourListText(c.hours), c.text);
        EXPECT_EQ(hourListOf(c.text), c.hours);
    }
}

// A text edited by hand or cut short loses only the pieces that cannot be read.
TEST(HourList, UnreadablePiecesAreLeftOut)
{
    struct Case {
        const char* name;
        QString text;
        QList<QDateTime> hours;
    };
    const Case cases[] = {
        {"out of order and repeated", u"2026-03-10 12, 2026-03-10 08+1,2026-03-10 09"_s,
         {hour(10, 8), hour(10, 9), hour(10, 12)}},
        {"a broken date", u"2026-13-10 08, 2026-03-10 08"_s, {hour(10, 8)}},
        {"a broken run length", u"2026-03-10 08+x, 2026-03-10 09+-1, 2026-03-10 10+1+1"_s, {}},
        {"a run of years", u"2026-03-10 08+99999999"_s, {}},
        {"cut in the middle", u"2026-03-10 08, 2026-03-1"_s, {hour(10, 8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hourListOf(c.text), c.hours);
    }
}

} // namespace
