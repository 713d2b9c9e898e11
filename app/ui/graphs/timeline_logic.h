#pragma once

#include "core/work_timeline.h"
#include "data/stop_note_match.h"
#include "ui/graphs/production_chart_model.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace talvoro {

// Plain rules of the working-timeline view and the stop-note dialogs, kept apart from the widgets.

// "07:05" from seconds of the day; 86,400 gives "24:00".
QString timelineHhmm(int seconds);
// Minutes as a clock with seconds ("10:00:05"), rounded to the second and kept inside the day.
QString timelineClockOfMinutes(double minutes);
// Seconds clamped to the day as "HH:mm" or "HH:mm:ss"; 86,400 gives "24:00" / "24:00:00".
QString stopNoteClock(int seconds, bool withSeconds = false);
// Hours with one decimal and a comma: 450 minutes give "7,5".
QString timelineHours(double minutes);

// Axis ticks of the visible range: the smallest step of at most 12 intervals (7200 when none fits).
int timelineTickStep(int viewStart, int viewEnd);
QList<int> timelineTicks(int viewStart, int viewEnd);

// The visible range's second under x pixels from the left edge of a bar `barWidth` wide.
int timelineSecondAt(double x, double barWidth, int viewStart, int viewEnd);
// The range a drag from a to b zooms to: whole minutes, at least ten of them, inside the day.
std::pair<int, int> timelineZoom(double a, double b, double barWidth, int viewStart, int viewEnd);

// Lanes scale with the machine count (up to 20 in view) and the height below the axis.
struct LaneSize {
    double height = 34;
    double gap = 10;
};
LaneSize timelineLaneSize(int timelineCount, double availableHeight);

// The hover text of segment `index` starting `startMinutes` into the day.
QString segmentHoverText(const WorkSegment& segment, double startMinutes, bool clickable, bool noted);
// One line per note: its reason and text that are present, joined by ": ".
QString markerHoverText(const QList<NoteMatch>& matches);

// Where a lane shows its note markers: one per noted red span (at its middle) in the order of the notes,
// then one per note that matches no red span (at the middle of its own range).
struct LaneMarker {
    int second = 0;
    QList<NoteMatch> matches;
    std::optional<SegmentSpan> span;
};
QList<LaneMarker> laneMarkers(const QList<NoteMatch>& matches);
// The notes matched to span `index`, in the notes' order.
QList<NoteMatch> notesOnSpan(const QList<NoteMatch>& matches, int index);
// Left edge of a marker of diameter m on a strip `stripWidth` wide.
double markerLeft(int second, double stripWidth, double m);

// The summary tiles above the timelines.
// The timeline tab shows the same summary tiles as the charts.
using TimelineTile = StatTile;
QList<TimelineTile> timelineStats(const QList<MachineTimeline>& timelines);

// The author, a rights code containing "YONETICI", or the privileged account may change a note.
bool canEditStopNote(const QString& author, const QString& userName, const QString& rightsCode, bool serviceUser);

} // namespace talvoro
