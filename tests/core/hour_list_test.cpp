#include "core/hour_list.h"

#include "test_env.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime hour(int d, int h)
{
    return wallHour(QDate(2026, 3, d), h);
}

QList<QDateTime> hoursFrom(const QDate& day, int first, int count)
{
    QList<QDateTime> out;
    for (int i = 0; i < count; ++i)
        out.append(wallHour(day.addDays((first + i) / 24), (first + i) % 24));
    return out;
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

// A text edited by hand or cut short loses only the pieces that cannot be hours a change left: unreadable ones, and
// runs longer than the longest change (its range a year back plus two days), such as five years.
TEST(HourList, PiecesThatCannotBeHoursAreLeftOut)
{
    const int most = kMostHoursOfAChange;
    ASSERT_EQ(most, (365 + 2) * 24);
    struct Case {
        const char* name;
        QString text;
        QList<QDateTime> hours;
    };
    const Case cases[] = {
        {"out of order and repeated", u"2026-03-10 12, 2026-03-10 08+1,2026-03-10 09"_s,
         {hour(10, 8), hour(10, 9), hour(10, 12)}},
        {"a broken date", u"2026-13-10 08, 2026-03-10 08"_s, {hour(10, 8)}},
        {"a broken hour", u"2026-03-10 24, 2026-03-10 09"_s, {hour(10, 9)}},
        {"a broken run length", u"2026-03-10 08+x, 2026-03-10 09+-1, 2026-03-10 10+1+1"_s, {}},
        {"five years", u"2026-03-10 08+43920, 2026-03-11 08"_s, {hour(11, 8)}},
        {"one hour longer than the longest change", u"2026-03-10 00+%1"_s.arg(most), {}},
        {"the longest change", u"2026-03-10 00+%1"_s.arg(most - 1), hoursFrom(QDate(2026, 3, 10), 0, most)},
        {"cut in the middle", u"2026-03-10 08, 2026-03-1"_s, {hour(10, 8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hourListOf(c.text), c.hours);
    }
}

// Hours that several changes left may run on for longer than one change: they are written in pieces that each read
// back, so none is lost as "too long" on the next read.
TEST(HourList, ALongerRunIsWrittenInPiecesThatReadBack)
{
    const QList<QDateTime> hours = hoursFrom(QDate(2025, 1, 1), 0, kMostHoursOfAChange + 30);
    const QString text = hourListText(hours);
    EXPECT_EQ(text, u"2025-01-01 00+%1, 2026-01-03 00+29"_s.arg(kMostHoursOfAChange - 1));
    EXPECT_EQ(hourListOf(text), hours);
}

// The summaries are keyed by the server's wall clock. In a zone with summer time, the hour a local clock skips in
// spring and the one it repeats in autumn are each one hour: none is lost, none doubled, also through the text.
TEST(HourList, SummerTimeNeitherLosesNorDoublesAnHour)
{
    const test::LocalZone berlin("Europe/Berlin");
    struct Case {
        const char* name;
        QDate day;
    };
    const Case cases[] = {
        {"spring, 02:00 is skipped by the local clock", QDate(2026, 3, 29)},
        {"autumn, 02:00 comes twice on the local clock", QDate(2026, 10, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QDateTime> hours{wallHour(c.day, 1), wallHour(c.day, 2), wallHour(c.day, 3)};
        EXPECT_EQ(nextWallHour(hours[0]), hours[1]);
        EXPECT_EQ(nextWallHour(hours[1]), hours[2]);
        // A local time read from the server keeps its hour, even where the local clock has none.
        EXPECT_EQ(wallHourOf(QDateTime(c.day, QTime(2, 30))), hours[1]);
        const QString text = c.day.toString(u"yyyy-MM-dd"_s) + u" 01+2"_s;
        EXPECT_EQ(hourListText(hours), text);
        EXPECT_EQ(hourListOf(text), hours);
        EXPECT_EQ(hourListText(hourListOf(text)), text);
    }
}

// Lists of hours are sets: merged once each and taken away by value.
TEST(HourList, MergeAndTakeAway)
{
    EXPECT_EQ(mergeHours({hour(10, 9), hour(10, 8)}, {hour(10, 9), hour(10, 7)}),
              (QList<QDateTime>{hour(10, 7), hour(10, 8), hour(10, 9)}));
    EXPECT_EQ(withoutHours({hour(10, 9), hour(10, 8), hour(10, 7)}, {hour(10, 8), hour(10, 12)}),
              (QList<QDateTime>{hour(10, 7), hour(10, 9)}));
}

} // namespace
