#pragma once

#include "core/shift.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <optional>

namespace talvoro {

// A closed interval [start, end) of local time.
struct TimeRange {
    QDateTime start;
    QDateTime end;
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// One interval a plan would write: the day its shift began (local midnight) and the interval itself.
struct PreviewRow {
    QDate day;
    QDateTime start;
    QDateTime end;
    friend bool operator==(const PreviewRow&, const PreviewRow&) = default;
};

// Whether the time's minute of the day (seconds ignored) lies in the window.
bool inShift(const QDateTime& time, const Shift& shift);

// The overlaps of [from, to) with the shift, at most one per day, in day order. Without weekends the
// weekday of the day a shift begins decides, so Friday's night shift counts and Saturday's does not.
QList<TimeRange> shiftRanges(const QDateTime& from, const QDateTime& to, const Shift& shift, bool weekends);

// The intervals a plan or an assignment from `start` to `end` (none = open) would write at `now`. While the
// span runs on past now, only shifts that have fully ended by now are offered; the running one is left
// for the database's fill.
QList<PreviewRow> assignmentPreview(const QDateTime& start, const std::optional<QDateTime>& end, const Shift& shift,
                                    const QDateTime& now, bool weekends);

} // namespace talvoro
