#pragma once

#include <QList>
#include <QString>

#include <array>
#include <initializer_list>

namespace talvoro {

// What a machine did in one second of a day; the value is the index kept in the per-second grid.
enum class WorkState : unsigned char { gray = 0, green = 1, red = 2, yellow = 3 };

inline constexpr std::array<WorkState, 4> kWorkStates{WorkState::gray, WorkState::green, WorkState::red,
                                                      WorkState::yellow};

// "Kapalı", "Çalışıyor", "Bekliyor", "Yavaş çalışıyor": one map for every timeline and its legend.
const QString& workStateLabel(WorkState state);

// Seconds in a timeline day; 86,400 also stands for the end of the day.
inline constexpr int kDaySeconds = 86400;

// One powered-on run within the day, seconds of the day, both ends included.
struct HelloRun {
    qint64 start = 0;
    qint64 end = 0;
};

// One produced part: its cycle from start to end (seconds of the day, both included), judged by its cycle time
// against the average.
struct WorkRecord {
    qint64 start = 0;
    qint64 end = 0;
    double duration = 0.0;
    double average = 0.0;
};

// One stretch of equal state. `minutes` is what consumers read; `seconds` is only current while the day is
// computed (the minute passes change `minutes` alone).
struct WorkSegment {
    WorkState state = WorkState::gray;
    int seconds = 0;
    double minutes = 0.0;
    bool operator==(const WorkSegment&) const = default;
};

// One machine's day.
struct MachineTimeline {
    QString machineId;
    QString machineText;
    QList<WorkSegment> segments;

    // Sum of `minutes` over the segments whose state is one of `states`.
    double minutesOf(std::initializer_list<WorkState> states) const;
};

// The day of one machine as smoothed segments covering 00:00 to 24:00. Never fails: runs and records outside
// the day are clamped into it. minMinutes ≤ 0 means 5; minSeconds ≤ 15 means 300.
QList<WorkSegment> buildWorkTimeline(int minMinutes, int minSeconds, const QList<HelloRun>& runs,
                                     const QList<WorkRecord>& records);

// One segment of a day as seconds [start, end), by its place in the segment list.
struct SegmentSpan {
    int index = 0;
    WorkState state = WorkState::gray;
    int start = 0;
    int end = 0;
    bool operator==(const SegmentSpan&) const = default;
};

// The spans of a day's segments, from their `minutes`; a segment too short to survive rounding gives an empty
// span that keeps its index.
QList<SegmentSpan> segmentSpans(const QList<WorkSegment>& segments);

} // namespace talvoro
