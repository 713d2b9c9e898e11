#include "core/shift_window.h"

namespace talvoro {

namespace {

QDateTime atMinute(QDate day, int minute)
{
    return QDateTime(day, QTime(0, 0)).addSecs(qint64(minute) * 60);
}

int minuteOfDay(const QDateTime& t)
{
    return t.time().hour() * 60 + t.time().minute();
}

} // namespace

bool inShift(const QDateTime& time, ShiftWindow window)
{
    const int m = minuteOfDay(time);
    if (window.start < window.end)
        return window.start <= m && m < window.end;
    return m >= window.start || m < window.end;
}

QList<TimeRange> shiftRanges(const QDateTime& from, const QDateTime& to, ShiftWindow window, bool weekends)
{
    QList<TimeRange> ranges;
    const bool across = window.acrossMidnight();
    for (QDate day = from.date().addDays(-1); QDateTime(day, QTime(0, 0)) <= to; day = day.addDays(1)) {
        const int weekday = day.dayOfWeek();
        if (!weekends && (weekday == Qt::Saturday || weekday == Qt::Sunday))
            continue;
        const QDateTime windowStart = atMinute(day, window.start);
        const QDateTime windowEnd = atMinute(across ? day.addDays(1) : day, window.end);
        const QDateTime a = windowStart > from ? windowStart : from;
        const QDateTime b = windowEnd < to ? windowEnd : to;
        if (a < b)
            ranges.append({a, b});
    }
    return ranges;
}

QList<PreviewRow> assignmentPreview(const QDateTime& start, const std::optional<QDateTime>& end,
                                    ShiftWindow window, const QDateTime& now, bool weekends)
{
    const bool continuing = !end || *end > now;
    const bool across = window.acrossMidnight();
    QList<PreviewRow> rows;
    for (const TimeRange& r : shiftRanges(start, continuing ? now : *end, window, weekends)) {
        QDate day = r.start.date();
        if (across && minuteOfDay(r.start) < window.start)
            day = day.addDays(-1);
        const QDateTime shiftEnd = atMinute(across ? day.addDays(1) : day, window.end);
        if (!continuing || now >= shiftEnd)
            rows.append({day, r.start, r.end});
    }
    return rows;
}

} // namespace talvoro
