/*
 * Checks calendar arithmetic, Turkish date texts, the parsing of typed times and dates, and the
 * replaceable clock. Most tests run a table of inputs through functions whose result depends on
 * their arguments; parseDateTimeInput is handed the current time, so its tests leave the clock
 * alone. The clock test does change process-wide state and has to reset it. Times are built in the
 * machine's local zone, so the cases around clock changes bite only where the zone has such a
 * change.
 */
#include "core/calendar.h"
#include "core/clock.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// Without a time it gives midnight, the form in which the week and month bounds are expected.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Padding fills up to two digits and never cuts, so 123 stays whole. The year is not padded: 987
// is written with three digits.
TEST(CalendarTest, TwoAndFormatDmy)
{
    EXPECT_EQ(two(0), u"00"_s);
    EXPECT_EQ(two(7), u"07"_s);
    EXPECT_EQ(two(12), u"12"_s);
    EXPECT_EQ(two(123), u"123"_s);
    EXPECT_EQ(formatDmy(at(2024, 3, 5, 23, 59)), u"05.03.2024"_s);
    EXPECT_EQ(formatDmy(QDate(987, 11, 30)), u"30.11.987"_s);
}

TEST(CalendarTest, WeekAndMonthBounds)
{
    struct Case {
        const char* name;
        QDateTime got, want;
    };
    // Weeks begin on Monday, so Sunday 10 March 2024 goes back six days to 4 March. The end of a
    // month is midnight at the start of its last day, not its last moment. In a zone that moves
    // its clocks on 31 March 2024, going back by multiples of 24 hours would miss midnight on 25
    // March by an hour.
    const std::vector<Case> cases{
        {"week of a Sunday 23:59", startOfWeek(at(2024, 3, 10, 23, 59)), at(2024, 3, 4)},
        {"week of a Monday 00:00", startOfWeek(at(2024, 3, 4)), at(2024, 3, 4)},
        {"week across a year end", startOfWeek(at(2026, 1, 1, 12)), at(2025, 12, 29)},
        {"week across the March clock change", startOfWeek(at(2024, 3, 31, 5)), at(2024, 3, 25)},
        {"start of month", startOfMonth(at(2024, 2, 15, 13, 1)), at(2024, 2, 1)},
        {"end of a leap February", endOfMonth(at(2024, 2, 15, 13)), at(2024, 2, 29)},
        {"end of December", endOfMonth(at(2024, 12, 1)), at(2024, 12, 31)},
        {"end of April", endOfMonth(at(2025, 4, 30, 23, 59)), at(2025, 4, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(daysInMonth(at(2023, 2, 1)), 28);
    EXPECT_EQ(daysInMonth(at(2023, 2, 28, 23)), 28);
    EXPECT_EQ(daysInMonth(at(2024, 2, 10)), 29);
    EXPECT_EQ(daysInMonth(at(2024, 12, 31)), 31);
    EXPECT_EQ(daysInMonth(at(2024, 11, 3)), 30);
}

TEST(CalendarTest, IsoWeeksAtYearEnds)
{
    struct Case {
        QDate day;
        int week;
    };
    // An ISO week belongs to the year that holds its Thursday. For 29 December 2025 that is 1
    // January 2026, hence week 1; for 1 January 2021 it is 31 December 2020, hence week 53.
    const std::vector<Case> cases{
        {QDate(2025, 12, 29), 1},                                                   // Monday, week 1 of 2026
        {QDate(2021, 1, 1), 53},                                                    // Friday, week 53 of 2020
        {QDate(2024, 12, 31), 1},                                                   // Tuesday
        {QDate(2026, 12, 28), 53},                                                  // Monday
        {QDate(2027, 1, 3), 53},                                                    // Sunday of that week
        {QDate(2027, 1, 4), 1},    {QDate(2024, 1, 1), 1}, {QDate(2023, 1, 1), 52}, // Sunday
        {QDate(2024, 6, 15), 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(isoWeek(c.day), c.week);
        EXPECT_EQ(isoWeek(QDateTime(c.day, QTime(23, 59))), c.week);
        // Qt's own week number serves as a second opinion on both the function and the table.
        EXPECT_EQ(isoWeek(c.day), c.day.weekNumber());
    }
}

TEST(CalendarTest, DayNames)
{
    EXPECT_EQ(turkishDayNames().size(), 7);
    EXPECT_EQ(dayName(QDate(2024, 3, 4)), u"Pazartesi"_s);
    EXPECT_EQ(dayName(QDate(2024, 3, 6)), u"Çarşamba"_s);
    EXPECT_EQ(dayName(QDate(2024, 3, 10)), u"Pazar"_s);
}

TEST(CalendarTest, DayWeekAndMonthTexts)
{
    struct Case {
        QDate date;
        QString day, week, month;
    };
    // 7 and 13 December 2026 are the Monday and Sunday of one week, so both have to give the same
    // span.
    const Case cases[] = {
        {QDate(2026, 12, 13), u"13.12.2026 Pazar"_s, u"07.12.2026 – 13.12.2026"_s, u"ARALIK 2026"_s},
        {QDate(2026, 12, 7), u"07.12.2026 Pazartesi"_s, u"07.12.2026 – 13.12.2026"_s, u"ARALIK 2026"_s},
        // a week across a year end keeps both years
        {QDate(2027, 1, 1), u"01.01.2027 Cuma"_s, u"28.12.2026 – 03.01.2027"_s, u"OCAK 2027"_s},
        {QDate(2024, 2, 29), u"29.02.2024 Perşembe"_s, u"26.02.2024 – 03.03.2024"_s, u"ŞUBAT 2024"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(dayWithName(c.date), c.day);
        EXPECT_EQ(weekSpanText(c.date), c.week);
        EXPECT_EQ(monthYearText(c.date), c.month);
    }
}

TEST(TypedInputTest, ParseTimeInput)
{
    struct Case {
        QString text;
        std::optional<int> want;
    };
    // Results are seconds since midnight: 7:30:15 is 7 * 3600 + 30 * 60 + 15 = 27015. The hour may
    // have one or two digits, but minutes and seconds need exactly two, so 7:5 and 7:30:1 are
    // refused.
    const std::vector<Case> cases{
        {u" 7:30 "_s, 27000},
        {u"7:30:15"_s, 27015},
        {u"7:05"_s, 25500},
        {u"07:05"_s, 25500},
        {u"23:59:59"_s, 86399},
        {u"0:00"_s, 0},
        {u""_s, std::nullopt},
        {u"24:00"_s, std::nullopt},
        {u"7:5"_s, std::nullopt},
        {u"7:60"_s, std::nullopt},
        {u"07:05:60"_s, std::nullopt},
        {u"07.05"_s, std::nullopt},
        {u"123:00"_s, std::nullopt},
        {u"7:30:1"_s, std::nullopt},
        {u"\u0667:30"_s, std::nullopt}, // an Arabic-Indic digit is no hour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseTimeInput(c.text), c.want);
    }
}

TEST(TypedInputTest, ParseDateTimeInput)
{
    // The day before is 29 February, so the cases with dün also cross into a leap day.
    const QDateTime now = at(2024, 3, 1, 10, 0);
    struct Case {
        QString text;
        std::optional<QDateTime> want;
    };
    // A time is required, while the day may be left out and then means today. A date without a
    // year takes the year of now, and a two-digit year is refused. Any run of blanks or tabs
    // separates the parts. Dates that do not exist, such as 30.02, give no value instead of
    // rolling over into the next month.
    const std::vector<Case> cases{
        {u"07:30"_s, at(2024, 3, 1, 7, 30)},
        {u"bugün 07:30"_s, at(2024, 3, 1, 7, 30)},
        {u"dün 07:30"_s, at(2024, 2, 29, 7, 30)},
        {u"Dün 17:30"_s, at(2024, 2, 29, 17, 30)},
        {u"yarın 23:59"_s, at(2024, 3, 2, 23, 59)},
        {u"24.11 07:30"_s, at(2024, 11, 24, 7, 30)},
        {u"24.11.2023 07:30:05"_s, at(2023, 11, 24, 7, 30, 5)},
        {u"1.2.2025 8:00"_s, at(2025, 2, 1, 8, 0)},
        {u"29.02.2024 00:00"_s, at(2024, 2, 29, 0, 0)},
        {u"  dün    07:30  "_s, at(2024, 2, 29, 7, 30)},
        {u"dün\t07:30"_s, at(2024, 2, 29, 7, 30)},
        {u"bugün"_s, std::nullopt},
        {u"dün"_s, std::nullopt},
        {u"YARIN 08:00"_s, std::nullopt}, // becomes "yarin", not "yarın"
        {u"30.02 10:00"_s, std::nullopt},
        {u"31.04 10:00"_s, std::nullopt},
        {u"29.02.2025 10:00"_s, std::nullopt},
        {u"0.5 10:00"_s, std::nullopt},
        {u"24.11.25 10:00"_s, std::nullopt},
        {u"24/11 10:00"_s, std::nullopt},
        {u"bugün 25:00"_s, std::nullopt},
        {u"24.11"_s, std::nullopt},
        {u"dün 24.11 07:30"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"geçen 07:30"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseDateTimeInput(c.text, now), c.want);
    }
}

TEST(TypedInputTest, DayWordsStepCalendarDaysAcrossMonthAndYearEnds)
{
    EXPECT_EQ(parseDateTimeInput(u"dün 12:00"_s, at(2025, 1, 1, 0, 30)), at(2024, 12, 31, 12, 0));
    EXPECT_EQ(parseDateTimeInput(u"yarın 12:00"_s, at(2024, 12, 31, 23, 59)), at(2025, 1, 1, 12, 0));
    // In zones that move their clocks on 30 March 2025 that day has 23 hours; the typed 01:00 must
    // still come out as 01:00 on the next day.
    EXPECT_EQ(parseDateTimeInput(u"yarın 01:00"_s, at(2025, 3, 30, 0, 30)), at(2025, 3, 31, 1, 0));
    // The default year is that of "now".
    EXPECT_EQ(parseDateTimeInput(u"31.12 23:00"_s, at(2025, 1, 1)), at(2025, 12, 31, 23, 0));
}

TEST(ClockTest, FrozenForTestsAndBackToTheSystemClock)
{
    // The function returns the same moment at each call, so now() and today() can be compared
    // exactly.
    Clock::setForTesting([] { return at(2024, 3, 1, 10, 0); });
    EXPECT_EQ(Clock::now(), at(2024, 3, 1, 10, 0));
    EXPECT_EQ(Clock::today(), QDate(2024, 3, 1));
    // Without the reset, later tests in the same process would go on seeing March 2024.
    Clock::resetForTesting();
    // Two separate readings of a running clock can differ slightly, so up to five seconds either
    // way are accepted.
    EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace
