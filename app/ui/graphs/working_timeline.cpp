#include "ui/graphs/working_timeline.h"

#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QColor kSlow(0xFA, 0xCC, 0x15);
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kAmberInk(0x1F, 0x13, 0x00);
constexpr int kHeaderHeight = 28;
constexpr int kHoverDelayMs = 150;
constexpr double kMinZoomDrag = 6;
// A press that moves less than this is a tap; small enough that a 6-pixel drag still zooms.
constexpr int kDragSlop = 3;

QFont pixelFont(double size, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(weight);
    return f;
}

// The axis labels and the zoom control above the bars.
class TimelineHeader : public QWidget {
public:
    explicit TimelineHeader(WorkingTimeline* view) : QWidget(view), m_view(view) { setFixedHeight(kHeaderHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double w = m_view->barWidth();
        const int span = m_view->viewEnd() - m_view->viewStart();
        p.setFont(pixelFont(11, QFont::Medium));
        p.setPen(colors.mutedText);
        if (w > 0 && span > 0) {
            for (int tick : timelineTicks(m_view->viewStart(), m_view->viewEnd())) {
                const double x = WorkingTimeline::kLeft + double(tick - m_view->viewStart()) * w / span;
                p.drawText(QRectF(x - 20, 0, 40, height()), Qt::AlignCenter, timelineHhmm(tick));
            }
        }
        const QRectF column(WorkingTimeline::kLeft + w + 16, 0, WorkingTimeline::kRightPanel, height());
        if (m_view->wholeDayButton()->isVisible()) {
            QRectF text = column;
            text.setRight(m_view->wholeDayButton()->geometry().left() - 6);
            p.setFont(pixelFont(12, QFont::DemiBold));
            p.setPen(colors.text);
            p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, m_view->zoomText());
        } else {
            p.setFont(pixelFont(11));
            p.drawText(column, Qt::AlignVCenter | Qt::AlignRight, m_view->zoomText());
        }
    }

private:
    WorkingTimeline* m_view;
};

// The states' colours and, with notes, the two marker kinds; wraps onto more lines when narrow.
class TimelineLegend : public QWidget {
public:
    explicit TimelineLegend(WorkingTimeline* view) : QWidget(view), m_view(view) {}

    int heightFor(int width) const { return int(layoutItems(width, nullptr)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        layoutItems(width(), &p);
    }

private:
    double layoutItems(int width, QPainter* p) const
    {
        const AppColors colors = AppColors::of(this);
        const QFont font = pixelFont(12);
        const QFontMetricsF fm(font);
        struct Item {
            QString label;
            std::optional<WorkState> state;
            bool unmatched = false;
        };
        QList<Item> items;
        for (WorkState s : kWorkStates)
            items.append({workStateLabel(s), s, false});
        if (m_view->hasNotes()) {
            items.append({u"Duruş açıklaması"_s, std::nullopt, false});
            items.append({u"Eşleşmeyen açıklama"_s, std::nullopt, true});
        }
        const double lineHeight = 20;
        double x = WorkingTimeline::kLeft;
        double y = 4;
        for (const Item& item : items) {
            const double mark = item.state ? 12 : 16;
            const double itemWidth = mark + 6 + fm.horizontalAdvance(item.label);
            if (x > WorkingTimeline::kLeft && x + itemWidth > width) {
                x = WorkingTimeline::kLeft;
                y += lineHeight;
            }
            if (p) {
                const QRectF markRect(x, y + (lineHeight - mark) / 2, mark, mark);
                if (item.state) {
                    p->setPen(Qt::NoPen);
                    p->setBrush(workStateColor(*item.state, colors));
                    p->drawRoundedRect(markRect, 3, 3);
                } else {
                    paintNoteMarker(*p, markRect, 1, item.unmatched, colors);
                }
                p->setFont(font);
                p->setPen(colors.secondaryText);
                p->drawText(QRectF(x + mark + 6, y, itemWidth, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                            item.label);
            }
            x += itemWidth + 20;
        }
        return y + lineHeight + 4;
    }

    WorkingTimeline* m_view;
};

// The translucent band of a zoom drag over the whole view; it takes no clicks.
class SelectionBand : public QWidget {
public:
    explicit SelectionBand(WorkingTimeline* view) : QWidget(view), m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& sel = m_view->selection();
        if (!sel)
            return;
        const AppColors colors = AppColors::of(this);
        const double lo = std::min(sel->first, sel->second);
        const double width = std::abs(sel->first - sel->second);
        QPainter p(this);
        const QRectF band(WorkingTimeline::kLeft + lo, 0, width, height());
        p.fillRect(band, AppColors::withOpacity(colors.primary, 0.18));
        p.setPen(QPen(colors.primary, 1));
        p.drawLine(band.topLeft(), band.bottomLeft());
        p.drawLine(band.topRight(), band.bottomRight());
        if (width >= 90) {
            const double w = m_view->barWidth();
            auto at = [&](double x) {
                return timelineSecondAt(x, w, m_view->viewStart(), m_view->viewEnd());
            };
            const QString text = timelineHhmm(at(lo)) + u" - "_s + timelineHhmm(at(lo + width));
            const QFont font = pixelFont(11, QFont::DemiBold);
            const double textWidth = QFontMetricsF(font).horizontalAdvance(text) + 14;
            const QRectF pill(band.center().x() - textWidth / 2, 4, textWidth, 20);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colors.primary);
            p.drawRoundedRect(pill, 10, 10);
            p.setFont(font);
            p.setPen(inkOnFill(colors.primary));
            p.drawText(pill, Qt::AlignCenter, text);
        }
    }

private:
    WorkingTimeline* m_view;
};

} // namespace

QColor workStateColor(WorkState state, const AppColors& colors)
{
    switch (state) {
    case WorkState::gray:
        return colors.timelineOff;
    case WorkState::green:
        return colors.ok;
    case WorkState::red:
        return colors.danger;
    case WorkState::yellow:
        return kSlow;
    }
    return colors.timelineOff;
}

void paintNoteMarker(QPainter& p, const QRectF& rect, int count, bool unmatched, const AppColors& colors)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(rect.translated(0, 1));
    const QColor fill = unmatched ? kAmber : colors.surface;
    const QColor border = unmatched ? kAmber : AppColors::withOpacity(colors.text, 0.25);
    const QColor ink = unmatched ? kAmberInk : colors.text;
    p.setBrush(fill);
    p.setPen(QPen(border, 1));
    p.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(ink);
    const double size = rect.width() * 0.55;
    if (count < 2) {
        p.setFont(iconFont(std::max(1, int(std::lround(size)))));
        p.drawText(rect, Qt::AlignCenter, iconGlyph(unmatched ? u"priority_high"_s : u"chat_bubble"_s));
    } else {
        p.setFont(pixelFont(size, QFont::Bold));
        p.drawText(rect, Qt::AlignCenter, QString::number(count));
    }
    p.restore();
}

// ---------------------------------------------------------------------------

WorkingTimeline::WorkingTimeline(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_header = new TimelineHeader(this);
    layout->addWidget(m_header);
    m_wholeDay = new QToolButton(m_header);
    m_wholeDay->setText(u"Tümü"_s);
    m_wholeDay->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_wholeDay->setAutoRaise(true);
    m_wholeDay->setCursor(Qt::PointingHandCursor);
    m_wholeDay->hide();
    connect(m_wholeDay, &QToolButton::clicked, this, &WorkingTimeline::showWholeDay);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_lanes = new TimelineLanes(this);
    m_scroll->setWidget(m_lanes);
    m_lanes->setAutoFillBackground(false); // the lanes lie on the panel's surface
    layout->addWidget(m_scroll, 1);
    m_legend = new TimelineLegend(this);
    layout->addWidget(m_legend);

    m_band = new SelectionBand(this);
    m_band->raise();

    m_scroll->viewport()->installEventFilter(this);
    setMinimumSize(kLeft + kRight + 200, 160);
}

WorkingTimeline::~WorkingTimeline() = default;

void WorkingTimeline::setData(QList<MachineTimeline> timelines, QDateTime day,
                              std::optional<QHash<QString, QList<StopNote>>> notes, OpenNotesHandler onOpenNotes)
{
    if (day.date() != m_day.date()) {
        m_viewStart = 0;
        m_viewEnd = kDaySeconds;
    }
    m_timelines = std::move(timelines);
    m_day = std::move(day);
    m_notes = std::move(notes);
    m_onOpenNotes = std::move(onOpenNotes);
    m_selection.reset();
    m_lanes->reset(int(m_timelines.size()));
    relayout();
}

double WorkingTimeline::barWidth() const
{
    return std::max(0, m_scroll->viewport()->width() - kLeft - kRight);
}

QString WorkingTimeline::zoomText() const
{
    if (m_viewStart < 1 && m_viewEnd > kDaySeconds - 1)
        return u"Yakınlaştırmak için sürükleyin"_s;
    return timelineHhmm(m_viewStart) + u" - "_s + timelineHhmm(m_viewEnd);
}

int WorkingTimeline::secondAt(double x) const
{
    return timelineSecondAt(x, barWidth(), m_viewStart, m_viewEnd);
}

void WorkingTimeline::zoomTo(double a, double b)
{
    const auto [s, e] = timelineZoom(a, b, barWidth(), m_viewStart, m_viewEnd);
    m_viewStart = s;
    m_viewEnd = e;
    relayout();
}

void WorkingTimeline::showWholeDay()
{
    m_viewStart = 0;
    m_viewEnd = kDaySeconds;
    relayout();
}

void WorkingTimeline::dragStart(double x)
{
    const double a = x - kLeft;
    if (a >= 0 && a <= barWidth())
        m_selection = std::make_pair(a, a);
    else
        m_selection.reset();
    m_band->update();
}

void WorkingTimeline::dragUpdate(double x)
{
    if (!m_selection)
        return;
    m_selection->second = std::clamp(x - kLeft, 0.0, barWidth());
    m_band->update();
}

void WorkingTimeline::dragEnd()
{
    const auto sel = m_selection;
    m_selection.reset();
    m_band->update();
    if (sel && std::abs(sel->first - sel->second) >= kMinZoomDrag)
        zoomTo(sel->first, sel->second);
}

void WorkingTimeline::dragCancel()
{
    m_selection.reset();
    m_band->update();
}

void WorkingTimeline::pointerPressed(QPoint pos)
{
    m_pressAt = pos;
    m_dragging = false;
}

void WorkingTimeline::pointerMoved(QPoint pos)
{
    if (!m_pressAt)
        return;
    if (!m_dragging && std::abs(pos.x() - m_pressAt->x()) >= kDragSlop) {
        m_dragging = true;
        dragStart(m_pressAt->x());
    }
    if (m_dragging)
        dragUpdate(pos.x());
}

void WorkingTimeline::pointerReleased(QPoint pos)
{
    if (!m_pressAt)
        return;
    const QPoint press = *m_pressAt;
    m_pressAt.reset();
    if (m_dragging) {
        m_dragging = false;
        dragUpdate(pos.x());
        dragEnd();
        return;
    }
    const QPoint inLanes = m_lanes->mapFrom(this, press);
    if (m_lanes->rect().contains(inLanes)
        && m_scroll->viewport()->rect().contains(m_scroll->viewport()->mapFrom(this, press)))
        m_lanes->tapAt(inLanes);
}

void WorkingTimeline::openNotes(int lane, const std::optional<SegmentSpan>& span, const QList<NoteMatch>& matches)
{
    if (!clickable() || lane < 0 || lane >= m_timelines.size())
        return;
    // The handler may replace this view's data; it gets its own copies.
    const MachineTimeline timeline = m_timelines[lane];
    const OpenNotesHandler handler = m_onOpenNotes;
    handler(timeline, span, matches);
}

void WorkingTimeline::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void WorkingTimeline::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pointerPressed(event->position().toPoint());
}

void WorkingTimeline::mouseMoveEvent(QMouseEvent* event)
{
    pointerMoved(event->position().toPoint());
}

void WorkingTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pointerReleased(event->position().toPoint());
}

bool WorkingTimeline::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse presses on the header, lanes and legend reach this view by ordinary propagation.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        relayout();
    return false;
}

void WorkingTimeline::relayout()
{
    const int viewportHeight = m_scroll->viewport()->height();
    m_lanes->setLaneSize(timelineLaneSize(int(m_timelines.size()), viewportHeight));
    const QRect column(int(kLeft + barWidth() + 16), 0, kRightPanel, kHeaderHeight);
    const bool zoomed = !(m_viewStart < 1 && m_viewEnd > kDaySeconds - 1);
    m_wholeDay->setIcon(materialIcon(u"zoom_out"_s, AppColors::of(this).primary, 16));
    m_wholeDay->setVisible(zoomed);
    if (zoomed) {
        const QSize hint = m_wholeDay->sizeHint();
        m_wholeDay->setGeometry(column.right() - hint.width() + 1, (kHeaderHeight - hint.height()) / 2, hint.width(),
                                hint.height());
    }
    const int legendHeight = static_cast<TimelineLegend*>(m_legend)->heightFor(width());
    if (m_legend->height() != legendHeight)
        m_legend->setFixedHeight(legendHeight);
    m_band->setGeometry(rect());
    m_band->raise();
    m_header->update();
    m_lanes->update();
    m_legend->update();
    m_band->update();
}

// ---------------------------------------------------------------------------

TimelineLanes::TimelineLanes(WorkingTimeline* view) : QWidget(nullptr), m_view(view)
{
    setMouseTracking(true);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverDelayMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, &TimelineLanes::showHover);
}

void TimelineLanes::reset(int count)
{
    m_lanes = QList<Lane>(count);
    m_hoverKey.reset();
    m_hoverTimer.stop();
    setMinimumHeight(int(std::ceil(count * (m_size.height + m_size.gap))));
    update();
}

void TimelineLanes::setLaneSize(LaneSize size)
{
    m_size = size;
    setMinimumHeight(int(std::ceil(m_lanes.size() * (m_size.height + m_size.gap))));
}

double TimelineLanes::rowTop(int lane) const
{
    return lane * (m_size.height + m_size.gap) + m_size.gap / 2;
}

QRectF TimelineLanes::barRect(int lane) const
{
    return QRectF(WorkingTimeline::kLeft, rowTop(lane), m_view->barWidth(), m_size.height);
}

double TimelineLanes::stripWidth() const
{
    return m_view->barWidth() * kDaySeconds / double(m_view->viewEnd() - m_view->viewStart());
}

double TimelineLanes::stripOffset() const
{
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
        lane.starts.append(start);
        start += s.minutes;
        lane.cellSeconds.append(std::max<qint64>(0, std::llround(s.minutes * 60)));
    }
    lane.worked = t.minutesOf({WorkState::green, WorkState::yellow});
    lane.spans = segmentSpans(t.segments);
    if (m_view->m_notes)
        lane.matches = matchStopNotes(m_view->m_day, m_view->m_notes->value(t.machineId), t.segments);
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
    const double m = std::clamp(m_size.height - 4, 10.0, 20.0);
    const double x = bar.left() - stripOffset() + markerLeft(l.markers[marker].second, stripWidth(), m);
    return QRectF(x, bar.top() + (bar.height() - m) / 2, m, m);
}

TimelineLanes::Hit TimelineLanes::hitAt(QPointF pos)
{
    Hit hit;
    const double row = m_size.height + m_size.gap;
    const int index = int(std::floor(pos.y() / row));
    if (index < 0 || index >= m_lanes.size())
        return hit;
    const QRectF bar = barRect(index);
    if (!bar.contains(pos))
        return hit;
    hit.lane = index;
    const Lane& l = lane(index);
    for (int i = int(l.markers.size()) - 1; i >= 0; --i) {
        if (markerRect(index, i).contains(pos)) {
            hit.marker = i;
            return hit;
        }
    }
    const double second = (pos.x() - bar.left() + stripOffset()) / stripWidth() * kDaySeconds;
    qint64 end = 0;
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
    const QFontMetricsF one(pixelFont(fontSize, QFont::DemiBold));
    if (one.horizontalAdvance(text) <= 110)
        return {{text}, fontSize};
    // Two lines keep the lane's text size where the lane is high enough for both, else give up only as much of it
    // as they need, down to 12 pixels: a name set smaller than its neighbours reads as less important.
    double size = fontSize;
    while (size > 12.0 && 2 * QFontMetricsF(pixelFont(size, QFont::DemiBold)).height() > laneHeight)
        size = std::max(12.0, size - 1.0);
    const QFontMetricsF two(pixelFont(size, QFont::DemiBold));
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || 2 * two.height() > laneHeight)
        return {{one.elidedText(text, Qt::ElideRight, 110)}, fontSize};
    // As many words as fit on the first line, the rest on the second.
    QString first = words.first();
    qsizetype used = 1;
    while (used < words.size() - 1 && two.horizontalAdvance(first + u' ' + words[used]) <= 110)
        first += u' ' + words[used++];
    return {{two.elidedText(first, Qt::ElideRight, 110), two.elidedText(words.mid(used).join(u' '), Qt::ElideRight, 110)},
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
    return hit.segment >= 0 && m_view->m_timelines[hit.lane].segments[hit.segment].state == WorkState::red;
}

bool TimelineLanes::tapAt(QPointF pos)
{
    if (!clickableAt(pos))
        return false;
    const Hit hit = hitAt(pos);
    const Lane& l = lane(hit.lane);
    if (hit.marker >= 0) {
        const LaneMarker marker = l.markers[hit.marker];
        m_view->openNotes(hit.lane, marker.span, marker.matches);
    } else {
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
    std::optional<std::pair<int, int>> key;
    if (hit.lane >= 0 && (hit.marker >= 0 || hit.segment >= 0))
        key = std::make_pair(hit.lane, hit.marker >= 0 ? -1 - hit.marker : hit.segment);
    else if (pos.x() < 110 && !hoverTextAt(pos).isEmpty())
        key = std::make_pair(int(std::floor(pos.y() / (m_size.height + m_size.gap))), std::numeric_limits<int>::min());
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
    QWidget::mouseMoveEvent(event);
}

void TimelineLanes::leaveEvent(QEvent* event)
{
    m_hoverKey.reset();
    m_hoverTimer.stop();
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}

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
    const int first = std::max(0, int(std::floor(event->rect().top() / row)));
    const int last = std::min(int(m_lanes.size()) - 1, int(std::floor(event->rect().bottom() / row)));
    for (int i = first; i <= last; ++i)
        paintLane(p, i, colors);
}

void TimelineLanes::paintLane(QPainter& p, int index, const AppColors& colors)
{
    const Lane& l = lane(index);
    const MachineTimeline& t = m_view->m_timelines[index];
    const double h = m_size.height;
    const double top = rowTop(index);
    const double f = std::clamp(h - 6, 9.0, 14.0);

    // Name column: one line when the name fits, else two where the lane is high enough; what still does not fit
    // is cut with an ellipsis (the whole name shows on hover).
    p.setPen(colors.text);
    const LaneName laid = laneName(t.machineText, f, h);
    const QStringList& name = laid.lines;
    const QFont nameFont = pixelFont(laid.fontSize, QFont::DemiBold);
    p.setFont(nameFont);
    const double lineHeight = QFontMetricsF(nameFont).height();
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
        p.setClipPath(clip);
        p.fillRect(bar, colors.timelineOff);
        const double sw = stripWidth();
        const double origin = bar.left() - stripOffset();
        qint64 before = 0;
        for (int i = 0; i < l.cellSeconds.size(); ++i) {
            if (l.cellSeconds[i] <= 0)
                continue;
            const double x0 = origin + before * sw / kDaySeconds;
            before += l.cellSeconds[i];
            const double x1 = origin + before * sw / kDaySeconds;
            if (x1 < bar.left() || x0 > bar.right())
                continue;
            p.fillRect(QRectF(x0, bar.top(), x1 - x0, bar.height()), workStateColor(t.segments[i].state, colors));
        }
        const QColor tickColour = AppColors::withOpacity(colors.surface, 0.55);
        for (int tick : timelineTicks(m_view->viewStart(), m_view->viewEnd())) {
            if (tick <= 0 || tick >= kDaySeconds)
                continue;
            const double x = std::floor(origin + tick * sw / kDaySeconds);
            p.fillRect(QRectF(x, bar.top(), 1, bar.height()), tickColour);
        }
        p.restore();
        p.save();
        p.setClipRect(bar.adjusted(-1, -2, 1, 2));
        for (int i = 0; i < l.markers.size(); ++i)
            paintNoteMarker(p, markerRect(index, i), int(l.markers[i].matches.size()), !l.markers[i].span, colors);
        p.restore();
    }

    // Right panel: worked hours, the share of the day and a thin bar of it.
    const double fill = std::clamp(l.worked / 1440.0, 0.0, 1.0);
    const QString hours = timelineHours(l.worked) + u" sa"_s;
    const QString share = u"%"_s + QString::number(std::lround(fill * 100));
    const double x = bar.right() + 16;
    const double w = WorkingTimeline::kRightPanel;
    const QFont hoursFont = pixelFont(f, QFont::DemiBold);
    const QFont shareFont = pixelFont(f - 1.5);
    auto progress = [&](const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(colors.text, 0.10));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setBrush(colors.ok);
        p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * fill, r.height()), r.height() / 2, r.height() / 2);
    };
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
