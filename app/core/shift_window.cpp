/*
 * Cuts a span of time into the pieces that fall within a daily shift. shiftRanges lays the shift's
 * window over each day and clips it to the span. assignmentPreview runs it up to now or the end,
 * then traces each piece back to the day its shift began.
 */
#include "core/shift_window.h"

namespace talvoro {

namespace {

QDateTime atMinute(QDate day, int minute)
{
    // Added as seconds because QTime cannot hold 24:00; minute 1440 becomes the next midnight.
    return QDateTime(day, QTime(0, 0)).addSecs(qint64(minute) * 60);
}

int minuteOfDay(const QDateTime& t)
{
    return t.time().hour() * 60 + t.time().minute();
}

} // namespace

bool inShift(const QDateTime& time, const Shift& shift)
{
    const int m = minuteOfDay(time);
    if (shift.startMinute < shift.endMinute)
        return shift.startMinute <= m && m < shift.endMinute;
    // Equal ends make this true for every minute.
    return m >= shift.startMinute || m < shift.endMinute;
}

QList<TimeRange> shiftRanges(const QDateTime& from, const QDateTime& to, const Shift& shift, bool weekends)
{
    QList<TimeRange> ranges;
    const bool across = shift.acrossMidnight();
    // Starts a day early for a night shift still running at from: with 22:00 to 06:00 and from at
    // 03:00, yesterday's window yields 03:00 to 06:00.
    for (QDate day = from.date().addDays(-1); QDateTime(day, QTime(0, 0)) <= to; day = day.addDays(1)) {
        const int weekday = day.dayOfWeek();
        if (!weekends && (weekday == Qt::Saturday || weekday == Qt::Sunday))
            continue;
        const QDateTime windowStart = atMinute(day, shift.startMinute);
        const QDateTime windowEnd = atMinute(across ? day.addDays(1) : day, shift.endMinute);
        const QDateTime a = windowStart > from ? windowStart : from;
        const QDateTime b = windowEnd < to ? windowEnd : to;
        if (a < b)
            ranges.append({a, b});
    }
    return ranges;
}

QList<PreviewRow> assignmentPreview(const QDateTime& start, const std::optional<QDateTime>& end, const Shift& shift,
                                    const QDateTime& now, bool weekends)
{
    const bool continuing = !end || *end > now;
    const bool across = shift.acrossMidnight();
    QList<PreviewRow> rows;
    for (const TimeRange& r : shiftRanges(start, continuing ? now : *end, shift, weekends)) {
        QDate day = r.start.date();
        // A piece clipped to 03:00 lies before the 22:00 start, so it belongs to the previous
        // day's shift.
        if (across && minuteOfDay(r.start) < shift.startMinute)
            day = day.addDays(-1);
        const QDateTime shiftEnd = atMinute(across ? day.addDays(1) : day, shift.endMinute);
        // Compares the shift's full end, since r.end may already be clipped to now.
        if (!continuing || now >= shiftEnd)
            rows.append({day, r.start, r.end});
    }
    return rows;
}

} // namespace talvoro
