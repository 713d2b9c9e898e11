/*
 * Turns seconds and minutes of a day into the clock texts, axis ticks, zoom ranges, lane sizes,
 * markers and summary tiles of the working timeline. The functions keep no state: each result
 * depends on its arguments alone, so they can be called in any order. Pixel positions become
 * seconds in timelineSecondAt, which the zoom builds on, and markerLeft goes the other way for the
 * markers that laneMarkers places. Values are clamped late, just before they are returned or
 * printed.
 */
#include "ui/graphs/timeline_logic.h"

#include "core/calendar.h"
#include "core/count_coeff.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

int roundedSeconds(double seconds)
{
    return int(roundHalfAway(seconds));
}

// No text and an empty text both count as absent, so markerHoverText never joins an empty part.
bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

} // namespace

// Cuts the seconds off instead of rounding: 25,259 (07:00:59) gives "07:00". Nothing is clamped
// here, so the caller keeps the value within the day.
QString timelineHhmm(int seconds)
{
    return two(seconds / 3600) + u':' + two(seconds % 3600 / 60);
}

QString timelineClockOfMinutes(double minutes)
{
    // Stops at the last second, so 1440 minutes read 23:59:59, where stopNoteClock gives 24:00:00
    // for the same moment.
    const int s = std::clamp(roundedSeconds(minutes * 60), 0, kDaySeconds - 1);
    return two(s / 3600) + u':' + two(s % 3600 / 60) + u':' + two(s % 60);
}

QString stopNoteClock(int seconds, bool withSeconds)
{
    const int s = std::clamp(seconds, 0, kDaySeconds);
    QString text = two(s / 3600) + u':' + two(s % 3600 / 60);
    if (withSeconds)
        text += u':' + two(s % 60);
    return text;
}

QString timelineHours(double minutes)
{
    return formatFixed(minutes / 60.0, 1);
}

int timelineTickStep(int viewStart, int viewEnd)
{
    static constexpr int steps[] = {60, 120, 300, 600, 900, 1800, 3600, 7200};
    // Six hours (21,600 s) make 24 intervals of 900 but exactly 12 of 1800, so 1800 is returned.
    // The steps must stay in ascending order, as the first fit wins.
    for (int step : steps)
        if (double(viewEnd - viewStart) / step <= 12)
            return step;
    return 7200;
}

QList<int> timelineTicks(int viewStart, int viewEnd)
{
    const int step = timelineTickStep(viewStart, viewEnd);
    QList<int> out;
    // Rounds up to the first multiple of the step inside the view: from 1000 with step 300, 1299 /
    // 300 * 300 gives 1200. A negative start begins at 0 instead.
    int t = (viewStart + step - 1) / step * step;
    if (viewStart < 0)
        t = 0;
    for (; t <= viewEnd; t += step)
        out.append(t);
    return out;
}

int timelineSecondAt(double x, double barWidth, int viewStart, int viewEnd)
{
    // A bar without width would divide by zero. x itself is not limited to the bar, so a drag past
    // its edge gives a second outside the view.
    if (barWidth <= 0)
        return viewStart;
    return viewStart + roundedSeconds(x / barWidth * (viewEnd - viewStart));
}

std::pair<int, int> timelineZoom(double a, double b, double barWidth, int viewStart, int viewEnd)
{
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    int s = timelineSecondAt(lo, barWidth, viewStart, viewEnd) / 60 * 60;
    int e = (timelineSecondAt(hi, barWidth, viewStart, viewEnd) + 59) / 60 * 60;
    if (e - s < 600) {
        // Widens a short drag around its middle. The upper limit leaves room for the full 600
        // seconds: 86,340 to 86,400 centres on 86,070, is held at 85,800 and ends at 86,400.
        s = std::clamp((s + e) / 2 - 300, 0, kDaySeconds - 600);
        e = s + 600;
    }
    return {std::clamp(s, 0, kDaySeconds), std::clamp(e, 0, kDaySeconds)};
}

LaneSize timelineLaneSize(int timelineCount, double availableHeight)
{
    // 44 is one full lane plus its gap (34 + 10). With 20 lanes in 440 pixels the scale is 0.5,
    // giving 17 and 5; it never drops below a lane height of 14. A count of 0 is taken as 1, which
    // keeps the division valid.
    const double s = std::clamp(availableHeight / std::clamp(timelineCount, 1, 20) / 44.0, 14.0 / 34.0, 1.0);
    return LaneSize{34 * s, 10 * s};
}

QString segmentHoverText(const WorkSegment& segment, double startMinutes, bool clickable, bool noted)
{
    // The end is the moment the segment ends, as its stop span and the stop-note dialog give it (24:00:00 at the
    // day's end), so the hover and the dialog opened by the same click read the same times.
    const int start = std::clamp(roundedSeconds(startMinutes * 60), 0, kDaySeconds);
    // The clamped start is the lower bound, so the end never precedes it. A segment at minute 1430
    // lasting 20 would end at 87,000 s and is cut to 86,400.
    const int end = std::clamp(roundedSeconds((startMinutes + segment.minutes) * 60), start, kDaySeconds);
    QString text = workStateLabel(segment.state) + u'\n' + timelineClockOfMinutes(startMinutes) + u" - "_s
        + stopNoteClock(end, true) + u'\n' + formatFixed(segment.minutes, 1) + u" dakika"_s;
    if (clickable && segment.state == WorkState::red)
        text += noted ? u"\nAçıklamalar için tıklayın"_s : u"\nAçıklama eklemek için tıklayın"_s;
    return text;
}

QString markerHoverText(const QList<NoteMatch>& matches)
{
    QStringList lines;
    for (const NoteMatch& m : matches) {
        QStringList parts;
        if (present(m.note.reason))
            parts.append(*m.note.reason);
        if (present(m.note.note))
            parts.append(*m.note.note);
        lines.append(parts.join(u": "_s));
    }
    return lines.join(u'\n');
}

QList<NoteMatch> notesOnSpan(const QList<NoteMatch>& matches, int index)
{
    QList<NoteMatch> out;
    for (const NoteMatch& m : matches)
        if (m.span && m.span->index == index)
            out.append(m);
    return out;
}

QList<LaneMarker> laneMarkers(const QList<NoteMatch>& matches)
{
    QList<int> noted;
    for (const NoteMatch& m : matches)
        if (m.span && !noted.contains(m.span->index))
            noted.append(m.span->index);
    QList<LaneMarker> out;
    for (int index : noted) {
        // Never empty, because the index was taken from a note on that span. The span is copied
        // out before the list is moved into the marker.
        QList<NoteMatch> on = notesOnSpan(matches, index);
        const SegmentSpan span = *on.front().span;
        out.append(LaneMarker{(span.start + span.end) / 2, std::move(on), span});
    }
    for (const NoteMatch& m : matches)
        if (!m.span)
            out.append(LaneMarker{(m.start + m.end) / 2, {m}, std::nullopt});
    return out;
}

double markerLeft(int second, double stripWidth, double m)
{
    const double left = second * stripWidth / kDaySeconds - m / 2;
    // On a strip narrower than the marker the upper bound would turn negative, and std::clamp
    // needs it to be no less than the lower one.
    return std::clamp(left, 0.0, std::max(0.0, stripWidth - m));
}

QList<TimelineTile> timelineStats(const QList<MachineTimeline>& timelines)
{
    double work = 0;
    double wait = 0;
    const MachineTimeline* best = nullptr;
    double bestWork = 0;
    for (const MachineTimeline& t : timelines) {
        const double w = t.minutesOf({WorkState::green, WorkState::yellow});
        work += w;
        wait += t.minutesOf({WorkState::red});
        // The strict comparison keeps the first machine on a tie; the null check lets the first
        // one in even with no work at all.
        if (!best || w > bestWork) {
            best = &t;
            bestWork = w;
        }
    }
    // The share is taken over the summed minutes, not averaged per machine: 300 of work and 100 of
    // waiting give %75. With neither, a dash avoids dividing by zero.
    const QString fill =
        work + wait > 0 ? u"%"_s + QString::number(roundedSeconds(work / (work + wait) * 100)) : u"—"_s;
    return {
        {u"TOPLAM ÇALIŞMA"_s, timelineHours(work), u"saat"_s, u"speed"_s, StatAccent::green},
        {u"ORTALAMA DOLULUK"_s, fill, QString::number(timelines.size()) + u" makina"_s, u"donut_large"_s,
         StatAccent::brand},
        {u"TOPLAM BEKLEME"_s, timelineHours(wait), u"saat"_s, u"pause_circle_filled"_s, StatAccent::red},
        {u"EN ÇOK ÇALIŞAN"_s, best ? best->machineText : u"—"_s,
         best ? std::optional<QString>(timelineHours(bestWork) + u" sa"_s) : std::nullopt, u"emoji_events"_s,
         StatAccent::cyan},
    };
}

bool canEditStopNote(const QString& author, const QString& userName, const QString& rightsCode, bool serviceUser)
{
    return author == userName || rightsCode.contains(u"YONETICI"_s) || serviceUser;
}

} // namespace talvoro
