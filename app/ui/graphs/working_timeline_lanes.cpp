/*
 * Draws the lanes and turns points on them into hover texts, cursor shapes and taps. The view
 * calls reset for new data and setLaneSize for new room; lane() then builds a lane's cells, spans,
 * matches and markers on first use. A day is treated as a strip stripWidth pixels wide, shifted
 * left by stripOffset, of which the bar shows the visible part. Painting and hitAt both work from
 * this geometry, so a change to one must be made in the other. Hover, cursor and tap all start
 * from hitAt, and a tap ends in the view's openNotes.
 */
#include "ui/graphs/working_timeline.h"

#include "ui/theme.h"
#include "ui/widgets/painted_texts.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

// The lanes of the working timeline: their names, bars, markers, hover texts and taps.

namespace talvoro {

namespace {

constexpr int kHoverDelayMs = 150;

} // namespace

// Created without a parent, as the scroll area adopts it; the view is therefore reached through
// m_view and not through the parent chain.
TimelineLanes::TimelineLanes(WorkingTimeline* view) : QWidget(nullptr), m_view(view)
{
    // Without tracking, moves would arrive only while a button is held, and neither hover texts
    // nor the hand cursor would work.
    setMouseTracking(true);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverDelayMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, &TimelineLanes::showHover);
}

void TimelineLanes::reset(int count)
{
    // Replaces each lane with an unbuilt one, so the next lane() call works from the view's
    // current data. References handed out earlier by lane() end here.
    m_lanes = QList<Lane>(count);
    m_hoverKey.reset();
    m_hoverTimer.stop();
    setMinimumHeight(int(std::ceil(count * (m_size.height + m_size.gap))));
    update();
}

void TimelineLanes::setLaneSize(LaneSize size)
{
    // Built lanes stay valid: they hold seconds, indexes and notes but no pixels, so neither a new
    // size nor a zoom needs a rebuild.
    m_size = size;
    setMinimumHeight(int(std::ceil(m_lanes.size() * (m_size.height + m_size.gap))));
}

double TimelineLanes::rowTop(int lane) const
{
    // Half of the gap lies above each bar and half below: with height 30 and gap 6, lane 2 starts
    // at 2 * 36 + 3 = 75.
    return lane * (m_size.height + m_size.gap) + m_size.gap / 2;
}

QRectF TimelineLanes::barRect(int lane) const
{
    return QRectF(WorkingTimeline::kLeft, rowTop(lane), m_view->barWidth(), m_size.height);
}

double TimelineLanes::stripWidth() const
{
    // The width a full day would have at the current zoom: a 960-pixel bar showing 6 hours gives
    // 960 * 24 / 6 = 3840. The range must not be empty, as it is the divisor here and in
    // stripOffset.
    return m_view->barWidth() * kDaySeconds / double(m_view->viewEnd() - m_view->viewStart());
}

double TimelineLanes::stripOffset() const
{
    // The part of the strip hidden left of the bar: with 06:00 to 12:00 on 960 pixels, the six
    // hours before it take up 960.
    return m_view->barWidth() * m_view->viewStart() / double(m_view->viewEnd() - m_view->viewStart());
}

void TimelineLanes::build(int index)
{
    Lane& lane = m_lanes[index];
    if (lane.built)
        return;
    const MachineTimeline& t = m_view->m_timelines[index];
    lane.built = true;
    double start = 0;
    for (const WorkSegment& s : t.segments) {
        // The starts keep unrounded minutes for the hover text, while the cells use whole seconds:
        // 1.5 minutes gives 90, and 0.005 minutes rounds to 0.
        lane.starts.append(start);
        start += s.minutes;
        lane.cellSeconds.append(std::max<qint64>(0, std::llround(s.minutes * 60)));
    }
    lane.worked = t.minutesOf({WorkState::green, WorkState::yellow});
    lane.spans = segmentSpans(t.segments);
    // When notes failed to load, the matches stay empty, and with them the noted list and the
    // markers. A machine without an entry in the hash gets an empty list.
    if (m_view->m_notes)
        lane.matches = matchStopNotes(m_view->m_day, m_view->m_notes->value(t.machineId), t.segments);
    // Several notes on one stop add its index once; notes that match no stop have no span and are
    // passed over.
    for (const NoteMatch& m : lane.matches)
        if (m.span && !lane.noted.contains(m.span->index))
            lane.noted.append(m.span->index);
    lane.markers = laneMarkers(lane.matches);
}

const TimelineLanes::Lane& TimelineLanes::lane(int index)
{
    build(index);
    return m_lanes[index];
}

// The cell's place on the shifted strip, not cut to the bar, so it can lie partly or wholly
// outside when zoomed. For a whole day on 960 pixels, a 7200-second cell after a 3600-second one
// starts 40 pixels into the bar and is 80 wide.
QRectF TimelineLanes::cellRect(int laneIndex, int segment)
{
    const Lane& l = lane(laneIndex);
    const QRectF bar = barRect(laneIndex);
    qint64 before = 0;
    for (int i = 0; i < segment; ++i)
        before += l.cellSeconds[i];
    const double sw = stripWidth();
    const double x = bar.left() - stripOffset() + before * sw / kDaySeconds;
    return QRectF(x, bar.top(), l.cellSeconds[segment] * sw / kDaySeconds, bar.height());
}

QRectF TimelineLanes::markerRect(int laneIndex, int marker)
{
    const Lane& l = lane(laneIndex);
    const QRectF bar = barRect(laneIndex);
    // Two pixels of air above and below, within limits: a lane 18 high gets a 14-pixel marker, one
    // 30 high gets 20, and one 8 high still gets 10.
    const double m = std::clamp(m_size.height - 4, 10.0, 20.0);
    const double x = bar.left() - stripOffset() + markerLeft(l.markers[marker].second, stripWidth(), m);
    return QRectF(x, bar.top() + (bar.height() - m) / 2, m, m);
}

TimelineLanes::Hit TimelineLanes::hitAt(QPointF pos)
{
    Hit hit;
    const double row = m_size.height + m_size.gap;
    // Floor and not a plain cast, which would turn a point just above the first row into lane 0.
    const int index = int(std::floor(pos.y() / row));
    if (index < 0 || index >= m_lanes.size())
        return hit;
    const QRectF bar = barRect(index);
    // Leaves out the gaps, the names and the right panel. An empty bar contains no point, so the
    // division by stripWidth below is not reached with a zero width.
    if (!bar.contains(pos))
        return hit;
    hit.lane = index;
    const Lane& l = lane(index);
    // Backwards, because paintLane draws later markers over earlier ones and the topmost should
    // win.
    for (int i = int(l.markers.size()) - 1; i >= 0; --i) {
        if (markerRect(index, i).contains(pos)) {
            hit.marker = i;
            return hit;
        }
    }
    // The reverse of the painting formula: on a 960-pixel strip with no offset, 240 pixels into
    // the bar is 240 / 960 * 86400 = 21600, or 06:00.
    const double second = (pos.x() - bar.left() + stripOffset()) / stripWidth() * kDaySeconds;
    qint64 end = 0;
    // Adds up the rounded lengths as the painting does and takes the first cell ending after the
    // point. Past the last cell the segment stays -1 while the lane is set.
    for (int i = 0; i < l.cellSeconds.size(); ++i) {
        if (l.cellSeconds[i] <= 0)
            continue;
        end += l.cellSeconds[i];
        if (second < end) {
            hit.segment = i;
            break;
        }
    }
    return hit;
}

LaneName laneName(const QString& text, double fontSize, double laneHeight)
{
    const QFontMetricsF one(timelineFont(fontSize, QFont::DemiBold));
    if (one.horizontalAdvance(text) <= 110)
        return {{text}, fontSize};
    // Two lines keep the lane's text size where the lane is high enough for both, else give up only as much of it
    // as they need, down to 12 pixels: a name set smaller than its neighbours reads as less important.
    double size = fontSize;
    // Shrinks a pixel at a time, stopping at exactly 12: 12.5 goes to 12, not 11.5. A size already
    // at or below 12 is left alone.
    while (size > 12.0 && 2 * QFontMetricsF(timelineFont(size, QFont::DemiBold)).height() > laneHeight)
        size = std::max(12.0, size - 1.0);
    const QFontMetricsF two(timelineFont(size, QFont::DemiBold));
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // A single word, or a lane too low for two lines even at the reduced size, falls back to one
    // cut line at the original size.
    if (words.size() < 2 || 2 * two.height() > laneHeight)
        return {{elideToRoom(one, text, 110)}, fontSize};
    // As many words as fit on the first line, the rest on the second.
    QString first = words.first();
    qsizetype used = 1;
    // Stops before the last word, so the second line always has something: of three words, at most
    // two go on the first.
    while (used < words.size() - 1 && two.horizontalAdvance(first + u' ' + words[used]) <= 110)
        first += u' ' + words[used++];
    return {{elideToRoom(two, first, 110), elideToRoom(two, words.mid(used).join(u' '), 110)},
            size};
}

QString TimelineLanes::hoverTextAt(QPointF pos)
{
    // The name column: the whole name.
    if (pos.x() >= 0 && pos.x() < 110) {
        const double row = m_size.height + m_size.gap;
        const int index = int(std::floor(pos.y() / row));
        if (index >= 0 && index < m_lanes.size() && pos.y() - index * row < m_size.height)
            return m_view->m_timelines[index].machineText;
        return {};
    }
    const Hit hit = hitAt(pos);
    if (hit.lane < 0)
        return {};
    const Lane& l = lane(hit.lane);
    if (hit.marker >= 0)
        return markerHoverText(l.markers[hit.marker].matches);
    if (hit.segment < 0)
        return {};
    // The start is the unrounded one. The two flags tell the text whether the view takes clicks
    // and whether this segment has notes.
    return segmentHoverText(m_view->m_timelines[hit.lane].segments[hit.segment], l.starts[hit.segment],
                            m_view->clickable(), l.noted.contains(hit.segment));
}

bool TimelineLanes::clickableAt(QPointF pos)
{
    if (!m_view->clickable())
        return false;
    const Hit hit = hitAt(pos);
    if (hit.lane < 0)
        return false;
    if (hit.marker >= 0)
        return true;
    // Of the cells, only red ones react; markers have already been accepted above, whatever cell
    // lies beneath them.
    return hit.segment >= 0 && m_view->m_timelines[hit.lane].segments[hit.segment].state == WorkState::red;
}

bool TimelineLanes::tapAt(QPointF pos)
{
    if (!clickableAt(pos))
        return false;
    const Hit hit = hitAt(pos);
    const Lane& l = lane(hit.lane);
    if (hit.marker >= 0) {
        // Copied, because the handler may bring in new data, and reset would then destroy the list
        // that `l` refers to.
        const LaneMarker marker = l.markers[hit.marker];
        m_view->openNotes(hit.lane, marker.span, marker.matches);
    } else {
        // Indexed by segment, which relies on segmentSpans giving one span per segment in the same
        // order.
        const SegmentSpan span = l.spans[hit.segment];
        m_view->openNotes(hit.lane, span, notesOnSpan(l.matches, hit.segment));
    }
    return true;
}

void TimelineLanes::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    setCursor(clickableAt(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const Hit hit = hitAt(pos);
    // Names the thing under the pointer: cells are 0 and up, marker 0 is -1, marker 2 is -3, and
    // the name column uses the lowest int, so the three kinds do not collide within a lane.
    std::optional<std::pair<int, int>> key;
    if (hit.lane >= 0 && (hit.marker >= 0 || hit.segment >= 0))
        key = std::make_pair(hit.lane, hit.marker >= 0 ? -1 - hit.marker : hit.segment);
    else if (pos.x() < 110 && !hoverTextAt(pos).isEmpty())
        key = std::make_pair(int(std::floor(pos.y() / (m_size.height + m_size.gap))), std::numeric_limits<int>::min());
    // Only a change of target hides the old text and restarts the delay. While the left button is
    // down no new text is prepared, so none pops up during a zoom drag.
    if (key != m_hoverKey) {
        m_hoverKey = key;
        QToolTip::hideText();
        m_hoverTimer.stop();
        if (key && !(event->buttons() & Qt::LeftButton)) {
            m_hoverText = hoverTextAt(pos);
            m_hoverGlobal = event->globalPosition().toPoint();
            m_hoverTimer.start();
        }
    } else if (key) {
        m_hoverGlobal = event->globalPosition().toPoint();
    }
    // The base version ignores the event, which lets it travel on to the WorkingTimeline; without
    // this call the zoom drag would get no moves from the lanes.
    QWidget::mouseMoveEvent(event);
}

void TimelineLanes::leaveEvent(QEvent* event)
{
    // Forgetting the target makes a return to the same cell count as new, so its text shows again.
    m_hoverKey.reset();
    m_hoverTimer.stop();
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}

// Runs 150 ms after a target was entered, not after the pointer came to rest: moves within the
// target only update the position. The offset keeps the text clear of the cursor.
void TimelineLanes::showHover()
{
    if (m_hoverKey && !m_hoverText.isEmpty())
        QToolTip::showText(m_hoverGlobal + QPoint(12, 14), m_hoverText, this);
}

void TimelineLanes::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors colors = AppColors::of(this);
    const double row = m_size.height + m_size.gap;
    // Only rows touching the exposed area are painted, and so built: with rows of 36, an area from
    // 72 to 143 covers lanes 2 and 3. Lanes out of sight cost nothing until they scroll in.
    const int first = std::max(0, int(std::floor(event->rect().top() / row)));
    const int last = std::min(int(m_lanes.size()) - 1, int(std::floor(event->rect().bottom() / row)));
    PaintedTexts names(this);
    for (int i = first; i <= last; ++i)
        paintLane(p, i, colors, names);
}

void TimelineLanes::paintLane(QPainter& p, int index, const AppColors& colors, PaintedTexts& names)
{
    const Lane& l = lane(index);
    const MachineTimeline& t = m_view->m_timelines[index];
    const double h = m_size.height;
    const double top = rowTop(index);
    // The text size follows the lane height: 18 gives 12, while 24 is held at 14 and 12 at 9.
    const double f = std::clamp(h - 6, 9.0, 14.0);

    // Name column: one line when the name fits, else two where the lane is high enough; what still does not fit
    // is cut with an ellipsis (the whole name shows on hover).
    p.setPen(colors.text);
    const LaneName laid = laneName(t.machineText, f, h);
    const QStringList& name = laid.lines;
    const QFont nameFont = timelineFont(laid.fontSize, QFont::DemiBold);
    // Cut when the lines show less than the name; it needed its last line whole.
    const QString rest = name.size() > 1 ? t.machineText.mid(name.first().size() + 1) : t.machineText;
    names.note(t.machineText, QFontMetricsF(nameFont).horizontalAdvance(rest), 110, name.join(u' ') != t.machineText);
    p.setFont(nameFont);
    const double lineHeight = QFontMetricsF(nameFont).height();
    // Centres the block of lines: two 16-pixel lines in a lane 40 high start 4 pixels down.
    double y = top + (h - name.size() * lineHeight) / 2;
    for (const QString& line : name) {
        p.drawText(QRectF(0, y, 110, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += lineHeight;
    }

    // Bar: the whole day's strip shifted and clipped to the visible range.
    const QRectF bar = barRect(index);
    if (bar.width() > 0) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(bar, 4, 4);
        // Rounds the bar's corners and cuts off cells that a zoom pushes past its ends.
        p.setClipPath(clip);
        p.fillRect(bar, colors.timelineOff);
        const double sw = stripWidth();
        const double origin = bar.left() - stripOffset();
        qint64 before = 0;
        for (int i = 0; i < l.cellSeconds.size(); ++i) {
            if (l.cellSeconds[i] <= 0)
                continue;
            // Both edges come from the running sum, so a cell starts exactly where the previous
            // one ended. The sum has to grow before the visibility test below, or cells after a
            // hidden one would shift left.
            const double x0 = origin + before * sw / kDaySeconds;
            before += l.cellSeconds[i];
            const double x1 = origin + before * sw / kDaySeconds;
            if (x1 < bar.left() || x0 > bar.right())
                continue;
            p.fillRect(QRectF(x0, bar.top(), x1 - x0, bar.height()), workStateColor(t.segments[i].state, colors));
        }
        const QColor tickColour = AppColors::withOpacity(colors.surface, 0.55);
        for (int tick : timelineTicks(m_view->viewStart(), m_view->viewEnd())) {
            // Lines at the very start and end of the day would only lie on the bar's edges.
            if (tick <= 0 || tick >= kDaySeconds)
                continue;
            // On a whole pixel the line stays sharp; antialiasing would spread a fractional
            // position over two columns.
            const double x = std::floor(origin + tick * sw / kDaySeconds);
            p.fillRect(QRectF(x, bar.top(), 1, bar.height()), tickColour);
        }
        p.restore();
        p.save();
        // Slightly larger than the bar and square-cornered, so markers are not trimmed by the
        // rounded clip, while those outside the visible range still stay off the names and the
        // right panel.
        p.setClipRect(bar.adjusted(-1, -2, 1, 2));
        for (int i = 0; i < l.markers.size(); ++i)
            paintNoteMarker(p, markerRect(index, i), int(l.markers[i].matches.size()), !l.markers[i].span, colors);
        p.restore();
    }

    // Right panel: worked hours, the share of the day and a thin bar of it.
    const double fill = std::clamp(l.worked / 1440.0, 0.0, 1.0);
    const QString hours = timelineHours(l.worked) + u" sa"_s;
    // 1440 minutes make a full day: 360 worked minutes give a fill of 0.25, shown as %25 and a
    // quarter of the thin bar.
    const QString share = u"%"_s + QString::number(std::lround(fill * 100));
    const double x = bar.right() + 16;
    const double w = WorkingTimeline::kRightPanel;
    const QFont hoursFont = timelineFont(f, QFont::DemiBold);
    const QFont shareFont = timelineFont(f - 1.5);
    auto progress = [&](const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(colors.text, 0.10));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setBrush(colors.ok);
        p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * fill, r.height()), r.height() / 2, r.height() / 2);
    };
    // From 30 pixels up, the texts sit above a full-width bar: at exactly 30 they have 18 pixels,
    // and the bar starts 23 below the top. Lower lanes put hours, bar and share side by side.
    if (h >= 30) {
        const QRectF line(x, top + 2, w, h - 12);
        p.setFont(hoursFont);
        p.setPen(colors.text);
        p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, hours);
        p.setFont(shareFont);
        p.setPen(colors.mutedText);
        p.drawText(line, Qt::AlignVCenter | Qt::AlignRight, share);
        progress(QRectF(x, top + h - 7, w, 4));
    } else {
        // Room is reserved for sample texts and not the actual ones, so the thin bars start and
        // end at the same place in each lane.
        const double hoursWidth = QFontMetricsF(hoursFont).horizontalAdvance(u"00,0 sa"_s);
        const double shareWidth = QFontMetricsF(shareFont).horizontalAdvance(u"%100"_s);
        p.setFont(hoursFont);
        p.setPen(colors.text);
        p.drawText(QRectF(x, top, hoursWidth, h), Qt::AlignVCenter | Qt::AlignLeft, hours);
        p.setFont(shareFont);
        p.setPen(colors.mutedText);
        p.drawText(QRectF(x + w - shareWidth, top, shareWidth, h), Qt::AlignVCenter | Qt::AlignRight, share);
        const double barLeft = x + hoursWidth + 6;
        progress(QRectF(barLeft, top + h / 2 - 2, std::max(0.0, x + w - shareWidth - 6 - barLeft), 4));
    }
}

} // namespace talvoro
