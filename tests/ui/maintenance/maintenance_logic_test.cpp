/*
 * Checks how a maintenance period and the current time become a list of steps, and the Turkish
 * texts a run shows for them. A period first becomes a span of days, and the span is then cut into
 * steps, each a whole day or one hour. Nothing here reads the system clock: the time is passed in,
 * so each expected list is fixed.
 */
#include "ui/maintenance/maintenance_logic.h"
#include "test_values.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QList<MaintenanceStep> stepsFor(MaintenanceRange range, const QString& now, QDate selected = {})
{
    const QDateTime n = at(now);
    // Without a valid selected date, today's date stands in, so only the selectedMonth rows need
    // to give one.
    const DaySpan span = maintenanceSpan(range, n.date(), selected.isValid() ? selected : n.date());
    return maintenanceSteps(span.first, span.last, n);
}

} // namespace

TEST(MaintenanceLogic, StepsOfEachPeriod)
{
    using R = MaintenanceRange;
    // 2026-12-14 is a Monday, 2026-12-16 a Wednesday, 2026-12-01 a Tuesday.
    const struct {
        R range;
        QString now;
        QDate selected;
        qsizetype count;
        // A step is a day and an optional hour; {} as the hour means the whole day.
        MaintenanceStep first;
        MaintenanceStep last;
    } cases[] = {
        {R::today, u"2026-12-16 14:05:00"_s, {}, 14, {QDate(2026, 12, 16), 0}, {QDate(2026, 12, 16), 13}},
        {R::yesterday, u"2026-12-16 14:05:00"_s, {}, 1, {QDate(2026, 12, 15), {}}, {QDate(2026, 12, 15), {}}},
        {R::week, u"2026-12-16 14:05:00"_s, {}, 3, {QDate(2026, 12, 14), {}}, {QDate(2026, 12, 16), {}}},
        {R::week, u"2026-12-14 09:30:00"_s, {}, 9, {QDate(2026, 12, 14), 0}, {QDate(2026, 12, 14), 8}}, // Monday
        {R::month, u"2026-12-01 03:00:00"_s, {}, 3, {QDate(2026, 12, 1), 0}, {QDate(2026, 12, 1), 2}},  // the 1st
        {R::month, u"2026-12-16 14:05:00"_s, {}, 16, {QDate(2026, 12, 1), {}}, {QDate(2026, 12, 16), {}}},
        {R::selectedMonth,
         u"2026-12-16 14:05:00"_s,
         QDate(2026, 11, 1),
         30,
         {QDate(2026, 11, 1), {}},
         {QDate(2026, 11, 30), {}}},
        {R::selectedMonth,
         u"2026-12-16 14:05:00"_s,
         QDate(2026, 12, 1),
         16,
         {QDate(2026, 12, 1), {}},
         {QDate(2026, 12, 16), {}}},
        {R::selectedMonth,
         u"2026-03-10 14:05:00"_s,
         QDate(2026, 2, 1),
         28,
         {QDate(2026, 2, 1), {}},
         {QDate(2026, 2, 28), {}}},
    };
    for (const auto& c : cases) {
        const QList<MaintenanceStep> steps = stepsFor(c.range, c.now, c.selected);
        // Must stop the test on a mismatch, since first() and last() below need a list that is not
        // empty.
        ASSERT_EQ(steps.size(), c.count) << maintenanceRangeLabel(c.range).toStdString() << ' ' << c.now.toStdString();
        EXPECT_EQ(steps.first(), c.first);
        EXPECT_EQ(steps.last(), c.last);
    }
    // In the first hour of the day no hour has ended yet, so there is nothing to run, even one
    // second before 01:00.
    EXPECT_TRUE(stepsFor(R::today, u"2026-12-16 00:20:00"_s).isEmpty());
    EXPECT_TRUE(stepsFor(R::month, u"2026-12-01 00:59:59"_s).isEmpty());
}

TEST(MaintenanceLogic, Texts)
{
    const QList<MaintenanceStep> hours =
        maintenanceSteps(QDate(2026, 12, 16), QDate(2026, 12, 16), at(u"2026-12-16 14:05:00"_s));
    // One day given as both ends is written as a single date, and the unit follows the steps:
    // hours here, days below.
    EXPECT_EQ(maintenanceConfirmText(QDate(2026, 12, 16), QDate(2026, 12, 16), hours),
              u"16.12.2026 için eksik hello kayıtları tamamlanacak ve 14 saatlik özet yeniden hesaplanacak.\n\n"
              u"Raporlar ve grafikler bu süre içinde eski ya da eksik görünebilir. Parça kayıtları değişmez. "
              u"Devam edilsin mi?"_s);
    const QList<MaintenanceStep> days =
        maintenanceSteps(QDate(2026, 12, 14), QDate(2026, 12, 16), at(u"2026-12-16 14:05:00"_s));
    EXPECT_TRUE(maintenanceConfirmText(QDate(2026, 12, 14), QDate(2026, 12, 16), days)
                    .startsWith(u"14.12.2026 – 16.12.2026 için eksik hello kayıtları tamamlanacak ve 3 günlük"_s));

    // 2 steps are 3 calls: 0, 33 after REPAIR_HELLO, 66 after the first step, 100 at the end.
    EXPECT_EQ(maintenanceProgressText(0), u"%0"_s);
    EXPECT_EQ(maintenanceProgressText(1.0 / 3), u"%33"_s);
    EXPECT_EQ(maintenanceProgressText(2.0 / 3), u"%66"_s);
    EXPECT_EQ(maintenanceProgressText(1), u"%100"_s);
    // Percentages are cut, not rounded (two thirds gives 66), but 29.0 / 100 * 100 comes out just
    // under 29 in a double, and plain cutting would show 28.
    EXPECT_EQ(maintenanceProgressText(29.0 / 100), u"%29"_s);

    // Twelve months, newest first, each as its first day: from March 2026 back to April 2025.
    const QList<QDate> months = maintenanceMonths(QDate(2026, 3, 15));
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first(), QDate(2026, 3, 1));
    EXPECT_EQ(months.last(), QDate(2025, 4, 1));
    EXPECT_EQ(maintenanceMonthLabel(QDate(2025, 8, 1)), u"AĞUSTOS 2025"_s);
    EXPECT_EQ(maintenanceRunTitle(MaintenanceRange::week, {}), u"Bu Hafta için bakım"_s);
    EXPECT_EQ(maintenanceRunTitle(MaintenanceRange::selectedMonth, QDate(2026, 11, 1)), u"KASIM 2026 için bakım"_s);

    // A run cut off under its page: the outcome and the step under way.
    EXPECT_EQ(maintenanceCutNotice(true, u"Sunucuya bağlanılamadı."_s, {QDate(2026, 12, 16), 9}),
              u"Bakım yapılamadı: Sunucuya bağlanılamadı. Bakım 16.12.2026 09:00 saatinde durdu."_s);
    EXPECT_EQ(maintenanceCutNotice(false, {}, {QDate(2026, 12, 3), std::nullopt}),
              u"Bakım durduruldu. Bakım 03.12.2026 gününde durdu."_s);
}
