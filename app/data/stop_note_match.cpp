#include "data/stop_note_match.h"

#include <algorithm>
#include <cstdlib>

namespace talvoro {

namespace {

constexpr int kMovedSeconds = 60;

NoteMatch matchOne(const StopNote& note, const QList<SegmentSpan>& reds, const QDateTime& day)
{
    NoteMatch m{note, secondOfDay(note.start, day), secondOfDay(note.end, day), std::nullopt, false};
    int bestOverlap = 0;
    for (const SegmentSpan& span : reds) {
        const int overlap = std::min(m.end, span.end) - std::max(m.start, span.start);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            m.span = span;
        }
    }
    if (m.span && note.segmentStart && note.segmentEnd)
        m.changed = std::abs(secondOfDay(*note.segmentStart, day) - m.span->start) > kMovedSeconds
            || std::abs(secondOfDay(*note.segmentEnd, day) - m.span->end) > kMovedSeconds;
    return m;
}

} // namespace

int secondOfDay(const QDateTime& t, const QDateTime& day)
{
    // Wall-clock difference, as the procedures count seconds of the day on DATETIME values.
    const qint64 days = day.date().daysTo(t.date());
    const qint64 ms = qint64(t.time().msecsSinceStartOfDay()) - day.time().msecsSinceStartOfDay();
    const qint64 totalMs = days * 86400000LL + ms;
    const qint64 seconds = totalMs / 1000; // truncated towards zero
    return int(std::clamp<qint64>(seconds, 0, kDaySeconds));
}

QDateTime timeOfDay(const QDateTime& day, int seconds)
{
    const int s = std::clamp(seconds, 0, kDaySeconds);
    if (s == kDaySeconds)
        return QDateTime(day.date().addDays(1), QTime(0, 0));
    return QDateTime(day.date(), QTime::fromMSecsSinceStartOfDay(s * 1000));
}

QList<NoteMatch> matchStopNotes(const QDateTime& day, const QList<StopNote>& notes, const QList<WorkSegment>& segments)
{
    QList<SegmentSpan> reds;
    for (const SegmentSpan& span : segmentSpans(segments))
        if (span.state == WorkState::red)
            reds.append(span);
    QList<NoteMatch> out;
    out.reserve(notes.size());
    for (const StopNote& note : notes)
        out.append(matchOne(note, reds, day));
    return out;
}

} // namespace talvoro
