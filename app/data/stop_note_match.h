#pragma once

#include "core/work_timeline.h"
#include "data/stop_notes_repository.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace talvoro {

// A stop note seen against one day's timeline: the red span it overlaps most, and whether that span moved by
// more than a minute at either end since the note was written.
struct NoteMatch {
    StopNote note;
    int start = 0; // the note's range as seconds of the day
    int end = 0;
    std::optional<SegmentSpan> span;
    bool changed = false;
};

// Wall-clock seconds from the day's midnight to `t`, clamped to 0..86,400.
int secondOfDay(const QDateTime& t, const QDateTime& day);
// The wall-clock time `seconds` after the day's midnight (86,400 is the next midnight).
QDateTime timeOfDay(const QDateTime& day, int seconds);

// One match per note, in the notes' order.
QList<NoteMatch> matchStopNotes(const QDateTime& day, const QList<StopNote>& notes, const QList<WorkSegment>& segments);

} // namespace talvoro
