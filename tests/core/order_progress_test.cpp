/*
 * Checks how hourly machine output is credited to orders, how daily scrap is taken off those
 * hours, and which finish date and risk level follow for an order. The helpers at(), slot() and
 * hour() build small inputs around March 2024, and most tests run a table of named cases through
 * one function. Allocation, scrap, finish and risk are each tested with values of their own, so no
 * test needs the result of another. Nothing reads the real clock: the current moment and the start
 * of the recent window are passed in.
 */
#include "core/order_progress.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// The month comes last so that it can default to March: at(2, 8) is 2 March 08:00, at(27, 12, 0,
// 2) is 27 February 12:00.
QDateTime at(int d, int h, int mi = 0, int mo = 3)
{
    return QDateTime(QDate(2024, mo, d), QTime(h, mi));
}

// The default start, 1 March 00:00, lies before every produced hour used with it, so the start
// only matters in cases that set one. An empty machine list means that the order accepts every
// machine.
OrderSlot slot(qint64 id, double target, int dueDay, QStringList machines = {}, QDateTime start = at(1, 0),
               QString part = u"P"_s)
{
    return OrderSlot{id, part, target, start, QDate(2024, 3, dueDay), machines};
}

HourProduction hour(QString machine, QDateTime h, double q, QString part = u"P"_s)
{
    return HourProduction{machine, part, h, q};
}

const QDateTime kRecent = at(8, 0); // start of the recent window in these fixtures

TEST(HourOfTest, TruncatesToTheHour)
{
    // Seconds and milliseconds must go as well as minutes, because hours are compared as whole
    // QDateTime values.
    EXPECT_EQ(hourOf(QDateTime(QDate(2024, 3, 1), QTime(10, 30, 15, 500))), at(1, 10));
    EXPECT_EQ(hourOf(at(1, 10)), at(1, 10));
}

TEST(AllocationTest, TableOfSmallFixtures)
{
    struct Case {
        const char* name;
        QList<OrderSlot> orderSlots;
        QList<HourProduction> hours;
        // Expected quantity by order id, including a 0 for orders that should get nothing.
        std::map<qint64, double> produced;
    };
    // An hour is offered to its candidates by due date, then id, each taking up to its target;
    // what is left over goes to the first candidate. In the third case 08:00 gives 3 + 1 and the
    // spare 1 to order 1, which then holds 4; at 09:00 both are full, so order 1 ends at 6. A
    // start of 10:30 admits the whole 10:00 hour, giving 7 + 1 = 8. In the last case day 2 gives
    // order 1 its 3, then day 3 gives it 1 and order 2 the other 9; the listed order would have
    // given 7 and 6.
    const std::vector<Case> cases{
        {"earliest due first, the rest to the next",
         {slot(2, 10, 20), slot(1, 3, 10)},
         {hour(u"M1"_s, at(2, 8), 5)},
         {{1, 3}, {2, 2}}},
        {"leftover beyond every target goes to the first candidate",
         {slot(1, 3, 10), slot(2, 1, 20)},
         {hour(u"M1"_s, at(2, 8), 5)},
         {{1, 4}, {2, 1}}},
        {"a slot over its target is skipped, later leftovers still go to the first",
         {slot(1, 3, 10), slot(2, 1, 20)},
         {hour(u"M1"_s, at(2, 8), 5), hour(u"M1"_s, at(2, 9), 2)},
         {{1, 6}, {2, 1}}},
        {"equal due dates: lower id first",
         {slot(7, 2, 10), slot(3, 2, 10)},
         {hour(u"M1"_s, at(2, 8), 3)},
         {{3, 2}, {7, 1}}},
        {"hour before the start's hour counts for nobody",
         {slot(1, 100, 20, {}, at(2, 10, 30))},
         {hour(u"M1"_s, at(2, 9), 5), hour(u"M1"_s, at(2, 10), 7), hour(u"M1"_s, at(2, 11), 1)},
         {{1, 8}}},
        {"machine filter",
         {slot(1, 100, 10, {u"M1"_s}), slot(2, 100, 20, {u"M2"_s, u"M3"_s})},
         {hour(u"M1"_s, at(2, 8), 5), hour(u"M2"_s, at(2, 8), 6), hour(u"M4"_s, at(2, 8), 9)},
         {{1, 5}, {2, 6}}},
        {"an order without machines takes every machine",
         {slot(1, 100, 10)},
         {hour(u"M1"_s, at(2, 8), 5), hour(u"M9"_s, at(2, 8), 6)},
         {{1, 11}}},
        {"other parts and empty hours count for nobody",
         {slot(1, 100, 10)},
         {hour(u"M1"_s, at(2, 8), 5, u"Q"_s), hour(u"M1"_s, at(2, 9), 0), hour(u"M1"_s, at(2, 10), -3)},
         {{1, 0}}},
        {"target 0 takes only a leftover as first candidate",
         {slot(1, 0, 5), slot(2, 2, 10)},
         {hour(u"M1"_s, at(2, 8), 5)},
         {{1, 3}, {2, 2}}},
        {"target 0 behind another gets nothing",
         {slot(1, 10, 5), slot(2, 0, 10)},
         {hour(u"M1"_s, at(2, 8), 5)},
         {{1, 5}, {2, 0}}},
        {"hours are handed out in time order, not in the given order",
         {slot(1, 4, 10), slot(2, 100, 20, {}, at(3, 0))},
         {hour(u"M1"_s, at(3, 8), 10), hour(u"M1"_s, at(2, 8), 3)},
         {{1, 4}, {2, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = allocateProduction(c.orderSlots, c.hours, kRecent);
        // Every order has an entry, even one that was credited nothing, and there are no entries
        // besides.
        EXPECT_EQ(result.size(), qsizetype(c.orderSlots.size()));
        for (const auto& [id, want] : c.produced) {
            // value() returns a default progress for an id that is not there, which could pass for
            // a wanted 0, so presence is checked first.
            ASSERT_TRUE(result.contains(id)) << id;
            EXPECT_DOUBLE_EQ(result.value(id).produced(), want) << "order " << id;
        }
    }
}

TEST(AllocationTest, SplitByMachineAndDayAddsUpToProduced)
{
    const QList<OrderSlot> orderSlots{slot(1, 100, 20)};
    // The hours are out of time order on purpose and touch both sides of midnight: 23:00 belongs
    // to 3 March, 00:00 to 4 March. M1 gets 5 + 1 = 6 on the 3rd and 2 on the 4th, M2 gets 4 + 3 =
    // 7 on the 3rd.
    const QList<HourProduction> hours{hour(u"M2"_s, at(3, 23), 4), hour(u"M1"_s, at(3, 8), 5),
                                      hour(u"M1"_s, at(3, 9), 1), hour(u"M1"_s, at(4, 0), 2),
                                      hour(u"M2"_s, at(3, 8), 3)};
    const OrderProgress p = allocateProduction(orderSlots, hours, kRecent).value(1);
    EXPECT_DOUBLE_EQ(p.produced(), 15);
    // This has to stop the test on failure, since the next lines index both entries.
    ASSERT_EQ(p.perMachineDay().size(), 2);
    // Machines in the order first reached: at 08:00 M1 sorts before M2.
    EXPECT_EQ(p.perMachineDay()[0].machineId, u"M1"_s);
    EXPECT_EQ(p.perMachineDay()[1].machineId, u"M2"_s);
    EXPECT_DOUBLE_EQ(p.onMachineDay(u"M1"_s, QDate(2024, 3, 3)), 6);
    EXPECT_DOUBLE_EQ(p.onMachineDay(u"M1"_s, QDate(2024, 3, 4)), 2);
    EXPECT_DOUBLE_EQ(p.onMachineDay(u"M2"_s, QDate(2024, 3, 3)), 7);
    // The parts 6 + 2 + 7 must give 15 again, so the split neither loses nor doubles a quantity.
    double sum = 0;
    for (const auto& m : p.perMachineDay())
        for (const auto& d : m.days)
            sum += d.quantity;
    EXPECT_DOUBLE_EQ(sum, p.produced());
}

TEST(AllocationTest, RecentWindowStartsExactlySevenDaysBack)
{
    const QList<OrderSlot> orderSlots{slot(1, 100, 20)};
    // The window narrows recent() only: the hour at 7 March 23:00 is still produced, 1 + 2 + 4 =
    // 7, while recent() keeps 2 + 4 = 6.
    const QList<HourProduction> hours{hour(u"M1"_s, at(7, 23), 1), hour(u"M1"_s, at(8, 0), 2),
                                      hour(u"M1"_s, at(9, 5), 4)};
    const OrderProgress p = allocateProduction(orderSlots, hours, kRecent).value(1);
    EXPECT_DOUBLE_EQ(p.produced(), 7);
    EXPECT_DOUBLE_EQ(p.recent(), 6); // the hour equal to the window's start counts, the one before not
}

TEST(GoodHoursTest, ScrapSpreadOverTheDayOfItsMachineAndPart)
{
    struct Case {
        const char* name;
        QList<DayScrap> scrap;
        // Matched to the hours by position, so a change to the list of hours needs every row of
        // the table changed too.
        std::vector<double> want; // for the four hours below
    };
    // M1/P on day 2: 20 + 30 = 50; M1/P on day 3: 10; M2/P on day 2: 40.
    const QList<HourProduction> hours{hour(u"M1"_s, at(2, 8), 20), hour(u"M1"_s, at(2, 9), 30),
                                      hour(u"M1"_s, at(3, 8), 10), hour(u"M2"_s, at(2, 8), 40)};
    // The scrap of a machine, part and day lowers all its hours by the same factor. With 10 of 50
    // scrapped the factor is 40 / 50 = 0.8, so 20 becomes 16 and 30 becomes 24. With 60 of 50 it
    // would be negative and is held at 0.
    const std::vector<Case> cases{
        {"no scrap", {}, {20, 30, 10, 40}},
        {"scrap 10 of 50: every hour of that day counts 80 %",
         {DayScrap{u"M1"_s, u"P"_s, at(2, 0), 10}},
         {16, 24, 10, 40}},
        {"scrap above the production: the day counts nothing",
         {DayScrap{u"M1"_s, u"P"_s, at(2, 0), 60}},
         {0, 0, 10, 40}},
        {"several scrap rows of one day add up",
         {DayScrap{u"M1"_s, u"P"_s, at(2, 0), 5}, DayScrap{u"M1"_s, u"P"_s, at(2, 0), 5}},
         {16, 24, 10, 40}},
        {"scrap of another part, machine or day does not touch these hours",
         {DayScrap{u"M1"_s, u"Q"_s, at(2, 0), 10}, DayScrap{u"M3"_s, u"P"_s, at(2, 0), 10},
          DayScrap{u"M1"_s, u"P"_s, at(4, 0), 10}},
         {20, 30, 10, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto good = goodHours(hours, c.scrap);
        // The loop indexes both lists by the same i, so a differing size must end the test here.
        ASSERT_EQ(good.size(), hours.size());
        for (qsizetype i = 0; i < good.size(); ++i) {
            // The result keeps the order of the input; only the quantities may differ.
            EXPECT_EQ(good[i].hour, hours[i].hour);
            EXPECT_EQ(good[i].machineId, hours[i].machineId);
            EXPECT_DOUBLE_EQ(good[i].quantity, c.want[size_t(i)]) << i;
        }
    }
    // A day without production stays at nothing whatever its scrap.
    const auto zero = goodHours({hour(u"M1"_s, at(2, 8), 0)}, {DayScrap{u"M1"_s, u"P"_s, at(2, 0), 3}});
    // The factor would divide by a production of 0 here, and a resulting NaN would fail this
    // comparison.
    EXPECT_DOUBLE_EQ(zero[0].quantity, 0);
}

TEST(FinishAndRiskTest, EstimatedFinish)
{
    const QDateTime now = at(10, 13);
    struct Case {
        const char* name;
        // recent is the output of the seven-day window, so the daily pace is recent / 7.
        double recent, remaining;
        std::optional<QDate> want;
    };
    // 70 in the window is 10 a day, so 100 left take 10 days and end on 20 March at 13:00. 7 in
    // the window is 1 a day: 0.5 takes 12 hours, from 13:00 to 01:00 the next day. 7 * 1440 is one
    // a minute, so 1 left ends at 13:01. In the 11 / 24 case just under 660 minutes remain;
    // rounding to 660 reaches midnight and so the next date.
    const std::vector<Case> cases{
        {"100 left at 10 a day", 70, 100, QDate(2024, 3, 20)},
        {"half a day from 13:00 ends tomorrow", 7, 0.5, QDate(2024, 3, 11)},
        {"a few minutes stay today", 7 * 1440, 1, QDate(2024, 3, 10)},
        {"659.99… minutes round up to the next midnight", 7, 11.0 / 24.0 - 1e-9, QDate(2024, 3, 11)},
        {"nothing left", 70, 0, std::nullopt},
        {"over the target", 70, -5, std::nullopt},
        {"no pace", 0, 100, std::nullopt},
        {"no representable finish", 1e-300, 1e300, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(estimatedFinish(now, c.recent, c.remaining), c.want);
    }
    // Across the end of February in a leap year: calendar days.
    EXPECT_EQ(estimatedFinish(at(27, 12, 0, 2), 7, 3), QDate(2024, 3, 1));
}

TEST(FinishAndRiskTest, OrderRiskBoundaries)
{
    const QDate today(2024, 3, 10);
    struct Case {
        const char* name;
        QDate due;
        std::optional<QDate> finish;
        double remaining;
        OrderRisk want;
    };
    // The order of the rules shows where two of them apply. Nothing remaining gives None even when
    // the due date has passed or the finish is late. Then a past due date or a finish after it
    // gives Late, and only then does a due date from today to two days ahead give Near, even if
    // the finish is in time.
    const std::vector<Case> cases{
        {"done is never at risk", QDate(2024, 3, 1), std::nullopt, 0, OrderRisk::None},
        {"over target is never at risk", QDate(2024, 3, 1), QDate(2024, 3, 30), -1, OrderRisk::None},
        {"due yesterday", QDate(2024, 3, 9), std::nullopt, 5, OrderRisk::Late},
        {"due today", QDate(2024, 3, 10), std::nullopt, 5, OrderRisk::Near},
        {"due in two days", QDate(2024, 3, 12), std::nullopt, 5, OrderRisk::Near},
        {"due in three days", QDate(2024, 3, 13), std::nullopt, 5, OrderRisk::None},
        {"finish on the due day", QDate(2024, 3, 20), QDate(2024, 3, 20), 5, OrderRisk::None},
        {"finish a day after the due day", QDate(2024, 3, 20), QDate(2024, 3, 21), 5, OrderRisk::Late},
        {"finish late beats near", QDate(2024, 3, 11), QDate(2024, 3, 12), 5, OrderRisk::Late},
        {"early finish, near due", QDate(2024, 3, 11), QDate(2024, 3, 10), 5, OrderRisk::Near},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three of the arguments are dates, so swapping due and today would still compile; keep
        // this order.
        EXPECT_EQ(orderRisk(c.due, c.finish, today, c.remaining), c.want);
    }
}

} // namespace
