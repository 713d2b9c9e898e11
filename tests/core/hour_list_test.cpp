#include "core/clock.h"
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

QStringList captured;
void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category) == "talvoro")
        captured.append(message);
}

// A stored hour is read only up to the hours still to come as of the program's clock: frozen here.
class HourList : public ::testing::Test {
protected:
    void TearDown() override { Clock::resetForTesting(); }
    static void freeze(const QDateTime& now)
    {
        Clock::setForTesting([now] { return now; });
    }
};

// Runs of consecutive hours keep the text short, also across midnight, and read back as they were.
TEST_F(HourList, RunsOfHoursReadBackAsTheyWere)
{
    freeze(QDateTime(QDate(2026, 3, 10), QTime(14, 35)));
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
TEST_F(HourList, PiecesThatCannotBeHoursAreLeftOut)
{
    // The longest change below ends a year and a day after 2026-03-10: a change made that evening can reach both.
    freeze(QDateTime(QDate(2027, 3, 10), QTime(23, 30)));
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
TEST_F(HourList, ALongerRunIsWrittenInPiecesThatReadBack)
{
    // Late in the day, so that the hours a change can reach are more than the longest change.
    freeze(QDateTime(QDate(2026, 3, 10), QTime(23, 30)));
    const QList<QDateTime> hours = hoursFrom(QDate(2025, 3, 9), 0, kMostHoursOfAChange + 20);
    const QString text = hourListText(hours);
    EXPECT_EQ(text, u"2025-03-09 00+%1, 2026-03-11 00+19"_s.arg(kMostHoursOfAChange - 1));
    EXPECT_EQ(hourListOf(text), hours);
}

// The summaries are keyed by the server's wall clock. In a zone with summer time, the hour a local clock skips in
// spring and the one it repeats in autumn are each one hour: none is lost, none doubled, also through the text.
TEST_F(HourList, SummerTimeNeitherLosesNorDoublesAnHour)
{
    const test::LocalZone berlin("Europe/Berlin");
    freeze(QDateTime(QDate(2026, 10, 26), QTime(12, 0)));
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

// Every past hour is read, however old: a kept hour's summary stays wrong until it is recomputed, and a clock set
// ahead makes yesterday's hours look years old. Only hours still to come are left out of the read, those more than a
// day after now's hour (the server may keep a time zone a day ahead): a clock set behind makes real hours look so,
// and readStoredHours gives them back as text for the file. A run reaching past that edge is cut there by
// arithmetic. Each piece that loses hours leaves a line in the debug log.
TEST_F(HourList, EveryPastHourIsReadAndHoursStillToComeAreKeptAside)
{
    freeze(QDateTime(QDate(2026, 3, 10), QTime(14, 35)));
    const QDateTime newest = wallHour(QDate(2026, 3, 11), 14);
    struct Case {
        const char* name;
        QString text;
        QList<QDateTime> hours;
        QString beyond;
        int logLines;
        int every; // hours of the text, those to come included
    };
    const Case cases[] = {
        {"an hour long gone", u"2021-12-17 08"_s, {wallHour(QDate(2021, 12, 17), 8)}, {}, 0, 1},
        {"a year and a day old", u"2025-03-08 23"_s, {wallHour(QDate(2025, 3, 8), 23)}, {}, 0, 1},
        {"3000 old hours", u"2021-06-01 00+2999"_s, hoursFrom(QDate(2021, 6, 1), 0, 3000), {}, 0, 3000},
        {"a day after now's hour", u"2026-03-11 14"_s, {newest}, {}, 0, 1},
        {"one hour after it", u"2026-03-11 15"_s, {}, u"2026-03-11 15"_s, 1, 1},
        {"a run reaching past it", u"2026-03-11 13+3"_s, {newest.addSecs(-3600), newest}, u"2026-03-11 15+1"_s, 1,
         4},
        {"a year ahead", u"2027-03-10 08+2, 2026-03-10 14"_s, {hour(10, 14)}, u"2027-03-10 08+2"_s, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captured.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const StoredHours read = readStoredHours(c.text);
        qInstallMessageHandler(previous);
        EXPECT_EQ(read.hours, c.hours);
        EXPECT_EQ(read.beyond, c.beyond);
        EXPECT_EQ(captured.size(), c.logLines) << captured.join(u'\n').toStdString();
        const QList<QDateTime> every = everyStoredHour(c.text);
        EXPECT_EQ(every.size(), c.every);
        EXPECT_EQ(hoursInReach(every), c.hours);
    }
    // The edge moves with the clock: an hour later, the hour after it is read.
    freeze(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
    EXPECT_EQ(hourListOf(u"2026-03-11 15"_s), QList<QDateTime>{wallHour(QDate(2026, 3, 11), 15)});
}

// Lists of hours are sets: merged once each and taken away by value.
TEST_F(HourList, MergeAndTakeAway)
{
    EXPECT_EQ(mergeHours({hour(10, 9), hour(10, 8)}, {hour(10, 9), hour(10, 7)}),
              (QList<QDateTime>{hour(10, 7), hour(10, 8), hour(10, 9)}));
    EXPECT_EQ(withoutHours({hour(10, 9), hour(10, 8), hour(10, 7)}, {hour(10, 8), hour(10, 12)}),
              (QList<QDateTime>{hour(10, 7), hour(10, 9)}));
}

} // namespace
