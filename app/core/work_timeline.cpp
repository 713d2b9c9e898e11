#include "core/work_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

constexpr int kLastSecond = kDaySeconds - 1;
constexpr int kShortStopSeconds = 300;

int clampSecond(qint64 s)
{
    return int(std::clamp<qint64>(s, 0, kLastSecond));
}

void paint(std::vector<unsigned char>& grid, qint64 from, qint64 to, WorkState state)
{
    const int a = clampSecond(from);
    const int b = clampSecond(to);
    if (a > b)
        return;
    std::memset(grid.data() + a, int(state), size_t(b - a + 1));
}

WorkState stateOf(const WorkRecord& r)
{
    // NaN compares false everywhere, so an unreadable record counts as normal work.
    if (r.duration > 3 * r.average)
        return r.duration > 8 * r.average ? WorkState::red : WorkState::yellow;
    return WorkState::green;
}

// Both passes compact the list in place in one walk: removing from the middle of a list one segment at a
// time is quadratic, and a day of alternating one-second records has 86,400 segments.

template <typename T>
void mergeEqual(QList<WorkSegment>& list, T WorkSegment::*length)
{
    if (list.isEmpty())
        return;
    qsizetype w = 0;
    for (qsizetype r = 1; r < list.size(); ++r) {
        if (list[r].state == list[w].state) {
            list[w].*length += list[r].*length;
        } else {
            ++w;
            if (w != r)
                list[w] = list[r];
        }
    }
    list.resize(w + 1);
}

// A segment below the limit goes to the one before it; the first of the day goes to the next one, which is
// then examined with its new length. A single remaining segment stays.
template <typename T>
void absorbShort(QList<WorkSegment>& list, T WorkSegment::*length, T limit)
{
    const qsizetype n = list.size();
    qsizetype w = 0; // segments kept so far
    T carry = 0;
    for (qsizetype r = 0; r < n; ++r) {
        WorkSegment seg = list[r];
        seg.*length += carry;
        carry = 0;
        const qsizetype current = w + (n - r);
        if (seg.*length < limit && current > 1) {
            if (w > 0)
                list[w - 1].*length += seg.*length;
            else
                carry = seg.*length;
        } else {
            list[w++] = seg;
        }
    }
    list.resize(w);
}

} // namespace

const QString& workStateLabel(WorkState state)
{
    static const std::array<QString, 4> labels{u"Kapalı"_s, u"Çalışıyor"_s, u"Bekliyor"_s, u"Yavaş çalışıyor"_s};
    return labels[size_t(state)];
}

double MachineTimeline::minutesOf(std::initializer_list<WorkState> states) const
{
    double sum = 0.0;
    for (const WorkSegment& s : segments)
        if (std::find(states.begin(), states.end(), s.state) != states.end())
            sum += s.minutes;
    return sum;
}

QList<WorkSegment> buildWorkTimeline(int minMinutes, int minSeconds, const QList<HelloRun>& runs,
                                     const QList<WorkRecord>& records)
{
    std::vector<unsigned char> grid(kDaySeconds, static_cast<unsigned char>(WorkState::gray));

    // The machine is taken as waiting for a few seconds before it first reports.
    const qint64 first = runs.isEmpty() ? 0 : runs.front().start;
    paint(grid, std::max<qint64>(first - 10, 0), first, WorkState::red);
    for (const HelloRun& run : runs)
        if (run.start < run.end)
            paint(grid, run.start, run.end, WorkState::red);
    for (const WorkRecord& record : records)
        paint(grid, record.start, record.end, stateOf(record));

    QList<WorkSegment> list;
    for (int s = 0; s < kDaySeconds; ++s) {
        const auto state = WorkState(grid[size_t(s)]);
        if (!list.isEmpty() && list.back().state == state)
            ++list.back().seconds;
        else
            list.append(WorkSegment{state, 1, 0.0});
    }

    for (WorkSegment& seg : list)
        if (seg.state != WorkState::green && seg.seconds < kShortStopSeconds)
            seg.state = WorkState::green;
    mergeEqual(list, &WorkSegment::seconds);
    absorbShort(list, &WorkSegment::seconds, minSeconds > 15 ? minSeconds : kShortStopSeconds);
    mergeEqual(list, &WorkSegment::seconds);

    for (WorkSegment& seg : list)
        seg.minutes = seg.seconds / 60.0;
    absorbShort(list, &WorkSegment::minutes, double(minMinutes > 0 ? minMinutes : 5));
    mergeEqual(list, &WorkSegment::minutes);
    return list;
}

QList<SegmentSpan> segmentSpans(const QList<WorkSegment>& segments)
{
    QList<SegmentSpan> out;
    out.reserve(segments.size());
    double sum = 0.0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const auto start = int(std::llround(sum * 60));
        sum += segments[i].minutes;
        qint64 end = std::llround(sum * 60);
        if (end < start)
            end = start;
        if (end > kDaySeconds)
            end = kDaySeconds;
        out.append(SegmentSpan{int(i), segments[i].state, start, int(end)});
    }
    return out;
}

} // namespace talvoro
