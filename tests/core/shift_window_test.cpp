/*
 * Checks which moments fall inside a shift, how a period is cut into the shift times it covers,
 * and which finished shifts are previewed for a plan. The dates lie around the weekend of 12 and
 * 13 December 2026, so that the weekend rule and shifts across midnight meet. Ranges and preview
 * rows are turned into text by the two text() helpers, so one comparison covers their number,
 * order and limits. The current time is an argument of the preview, which keeps the results fixed.
 */
#include "core/shift_window.h"

#include "print_qt.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// 2026-12-11 is a Friday.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// The weekday shown is that of the range's start; the end has only its day number, enough to
// reveal a crossing of midnight.
QString text(const QList<TimeRange>& ranges)
{
    QStringList out;
    for (const TimeRange& r : ranges)
        out << r.start.toString(u"ddd dd HH:mm"_s) + u"-"_s + r.end.toString(u"dd HH:mm"_s);
    return out.join(u" | "_s);
}

// Puts the row's own day first, because it can differ from the date of its start: a row of the
// 14th may begin on the 15th at 02:00.
QString text(const QList<PreviewRow>& rows)
{
    QStringList out;
    for (const PreviewRow& r : rows)
        out << r.day.toString(u"dd"_s) + u": "_s + r.start.toString(u"dd HH:mm"_s) + u"-"_s
                + r.end.toString(u"dd HH:mm"_s);
    return out.join(u" | "_s);
}

// Times are minutes since midnight. An end at or below the start lies on the next day, as in
// kNight with 360 after 1320.
const Shift kDay{{}, 480, 960};     // 08:00-16:00
const Shift kNight{{}, 1320, 360};  // 22:00-06:00
const Shift kMorning{{}, 360, 840}; // 06:00-14:00

} // namespace

TEST(ShiftWindow, InShift)
{
    struct Case {
        Shift w;
        int hour, minute;
        bool in;
    };
    // The start minute belongs to the shift and the end minute does not. Equal start and end cover
    // the whole day, so 07:59 and 08:00 are both inside.
    const std::vector<Case> cases{
        {kMorning, 5, 59, false},      {kMorning, 6, 0, true},       {kMorning, 13, 59, true},
        {kMorning, 14, 0, false},      {kNight, 23, 0, true},        {kNight, 3, 0, true},
        {kNight, 6, 0, false},         {kNight, 21, 59, false},      {{{}, 480, 480}, 0, 0, true},
        {{{}, 480, 480}, 7, 59, true}, {{{}, 480, 480}, 8, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(u"%1-%2 at %3:%4"_s)
                         .arg(c.w.startMinute)
                         .arg(c.w.endMinute)
                         .arg(c.hour)
                         .arg(c.minute)
                         .toStdString());
        // The 59 seconds show that only hour and minute decide: 13:59:59 is still in the morning
        // shift, 05:59:59 not yet.
        EXPECT_EQ(inShift(QDateTime(QDate(2026, 12, 14), QTime(c.hour, c.minute, 59)), c.w), c.in);
    }
}

TEST(ShiftWindow, Ranges)
{
    struct Case {
        const char* name;
        QDateTime from, to;
        Shift w;
        bool weekends;
        QString expected;
    };
    // A shift counts for the day it begins, so Friday's night runs into Saturday, while Sunday's
    // is skipped although it ends on Monday. The day before the period has to be looked at too:
    // the night of the 14th gives the 15th from 02:00 to 06:00, cut at the period's start.
    // Adjoining 24-hour shifts stay separate ranges.
    const std::vector<Case> cases{
        {"weekend off skips Saturday and Sunday", at(11, 10), at(14, 10), kDay, false,
         u"Fri 11 10:00-11 16:00 | Mon 14 08:00-14 10:00"_s},
        {"weekend on", at(11, 10), at(14, 10), kDay, true,
         u"Fri 11 10:00-11 16:00 | Sat 12 08:00-12 16:00 | Sun 13 08:00-13 16:00 | Mon 14 08:00-14 10:00"_s},
        {"night shift begun the evening before", at(15, 2), at(16, 7), kNight, false,
         u"Tue 15 02:00-15 06:00 | Tue 15 22:00-16 06:00"_s},
        {"Friday's night shift counts, Saturday's does not", at(11, 20), at(14, 8), kNight, false,
         u"Fri 11 22:00-12 06:00"_s},
        {"period ending at midnight adds nothing for that day", at(14, 8), at(15, 0), kDay, false,
         u"Mon 14 08:00-14 16:00"_s},
        {"24-hour shift",
         at(14, 12),
         at(15, 12),
         {{}, 480, 480},
         true,
         u"Mon 14 12:00-15 08:00 | Tue 15 08:00-15 12:00"_s},
        {"empty period", at(14, 9), at(14, 9), kDay, true, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(shiftRanges(c.from, c.to, c.w, c.weekends)), c.expected);
    }
}

TEST(ShiftWindow, Preview)
{
    struct Case {
        const char* name;
        QDateTime start;
        // No value means an open plan.
        std::optional<QDateTime> end;
        Shift w;
        QDateTime now;
        bool weekends;
        QString expected;
    };
    // With an open plan only shifts that have ended by now are offered: at 12:00 on the 15th the
    // day shift is missing, at 16:00 it is there. An end still ahead changes nothing about that. A
    // plan that has ended also offers its cut last shift, here up to 12:00.
    const std::vector<Case> cases{
        {"running shift of an open plan is left for the fill", at(14, 8), std::nullopt, kDay, at(15, 12), false,
         u"14: 14 08:00-14 16:00"_s},
        {"at the shift's end it is offered", at(14, 8), std::nullopt, kDay, at(15, 16), false,
         u"14: 14 08:00-14 16:00 | 15: 15 08:00-15 16:00"_s},
        {"end after now behaves as open", at(14, 8), at(20, 0), kDay, at(15, 12), false, u"14: 14 08:00-14 16:00"_s},
        {"ended span offers partial first and last shifts", at(14, 10), at(15, 12), kDay, at(16, 0), false,
         u"14: 14 10:00-14 16:00 | 15: 15 08:00-15 12:00"_s},
        {"night rows belong to the evening they began", at(15, 2), at(16, 7), kNight, at(20, 0), false,
         u"14: 15 02:00-15 06:00 | 15: 15 22:00-16 06:00"_s},
        {"open night plan over a weekend", at(11, 0), std::nullopt, kNight, at(14, 7), false,
         u"10: 11 00:00-11 06:00 | 11: 11 22:00-12 06:00"_s},
        {"open night plan, weekend on", at(11, 0), std::nullopt, kNight, at(14, 7), true,
         u"10: 11 00:00-11 06:00 | 11: 11 22:00-12 06:00 | 12: 12 22:00-13 06:00 | 13: 13 22:00-14 06:00"_s},
        {"plan starting in the future offers nothing", at(20, 8), std::nullopt, kDay, at(15, 12), false, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(assignmentPreview(c.start, c.end, c.w, c.now, c.weekends)), c.expected);
    }
}
