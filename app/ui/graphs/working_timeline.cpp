/*
 * Builds the frame around the machine lanes: an axis header, a scroll area, a legend and an
 * overlay for the zoom drag. New data, zooming and size changes all end in relayout, which sizes
 * the lanes, places the hand-positioned children and repaints the parts. The visible range, in
 * seconds of the day, and barWidth are shared by header, lanes and band, which keeps their time
 * positions aligned. Mouse events run through pointerPressed, pointerMoved and pointerReleased,
 * which either select a stretch for zoomTo or hand a tap to the lanes. A tap that hits something
 * returns through openNotes to the host's handler.
 */
#include "ui/graphs/working_timeline.h"

#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

// The working timeline's frame: its header, legend, zoom drag and layout; the lanes are in working_timeline_lanes.cpp.

namespace talvoro {

namespace {

const QColor kSlow(0xFA, 0xCC, 0x15);
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kAmberInk(0x1F, 0x13, 0x00);
constexpr int kHeaderHeight = 28;
// In pixels along the bars, after both ends are clamped to them; a shorter selection is dropped
// without zooming.
constexpr double kMinZoomDrag = 6;
// A press that moves less than this is a tap; small enough that a 6-pixel drag still zooms.
constexpr int kDragSlop = 3;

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
        p.setFont(timelineFont(11, QFont::Medium));
        p.setPen(colors.mutedText);
        if (w > 0 && span > 0) {
            for (int tick : timelineTicks(m_view->viewStart(), m_view->viewEnd())) {
                // Maps a second to a pixel: with 960-pixel bars showing the whole day, the 06:00
                // tick is at 126 + 21600 * 960 / 86400 = 366. The lanes use the same proportion,
                // so labels stand over their tick lines.
                const double x = WorkingTimeline::kLeft + double(tick - m_view->viewStart()) * w / span;
                p.drawText(QRectF(x - 20, 0, 40, height()), Qt::AlignCenter, timelineHhmm(tick));
            }
        }
        const QRectF column(WorkingTimeline::kLeft + w + 16, 0, WorkingTimeline::kRightPanel, height());
        // The button shows only while zoomed, so its visibility also selects between range and
        // drag hint. The range ends 6 pixels left of the geometry relayout gave the button.
        if (m_view->wholeDayButton()->isVisible()) {
            QRectF text = column;
            text.setRight(m_view->wholeDayButton()->geometry().left() - 6);
            p.setFont(timelineFont(12, QFont::DemiBold));
            p.setPen(colors.text);
            p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, m_view->zoomText());
        } else {
            p.setFont(timelineFont(11));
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

    // Measures by running the painting layout without a painter, so the reserved height and the
    // painted rows cannot disagree.
    int heightFor(int width) const { return int(layoutItems(width, nullptr)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        layoutItems(width(), &p);
    }

private:
    // Places the items from left to right and returns the height they need; painting happens only
    // when `p` is given. One row gives 4 + 20 + 4 = 28 pixels, and each further row adds 20.
    double layoutItems(int width, QPainter* p) const
    {
        const AppColors colors = AppColors::of(this);
        const QFont font = timelineFont(12);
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
            // The first item of a row is never wrapped, even when it is wider than the room;
            // moving it down would only leave an empty row.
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
        // The band stays raised over the whole view, so without this it would take the presses and
        // hovers meant for the lanes and the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& sel = m_view->selection();
        if (!sel)
            return;
        const AppColors colors = AppColors::of(this);
        // The selection keeps its ends in drag order, as offsets from the bars' left edge; after a
        // leftward drag the second is the smaller one.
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
            // Takes offsets within the bars, not widget positions, so kLeft must not be added
            // here.
            auto at = [&](double x) {
                return timelineSecondAt(x, w, m_view->viewStart(), m_view->viewEnd());
            };
            const QString text = timelineHhmm(at(lo)) + u" - "_s + timelineHhmm(at(lo + width));
            const QFont font = timelineFont(11, QFont::DemiBold);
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

QFont timelineFont(double size, QFont::Weight weight)
{
    QFont f;
    // Qt accepts only pixel sizes above zero, hence the floor of 1. Halves round up: 12.5 becomes
    // 13.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(weight);
    return f;
}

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
    // Reached only by a value that none of the cases names; it is drawn like gray.
    return colors.timelineOff;
}

// Draws a shadow one pixel lower, then the disc, then the icon or count at 55% of the width: a
// 16-pixel marker gets 8.8, rounded to 9 pixels. The painter's state is saved and restored, so
// callers keep their pen, brush and font.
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
    // Half a pixel inwards keeps the one-pixel outline inside `rect`.
    p.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(ink);
    const double size = rect.width() * 0.55;
    if (count < 2) {
        p.setFont(iconFont(std::max(1, int(std::lround(size)))));
        p.drawText(rect, Qt::AlignCenter, iconGlyph(unmatched ? u"priority_high"_s : u"chat_bubble"_s));
    } else {
        p.setFont(timelineFont(size, QFont::Bold));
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
    // Belongs to no layout; relayout sets its geometry by hand whenever it is shown.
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
    // The lanes follow the viewport's width, while their own minimum height makes the area scroll.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_lanes = new TimelineLanes(this);
    m_scroll->setWidget(m_lanes);
    // Has to follow setWidget, which turns the widget's background filling on.
    m_lanes->setAutoFillBackground(false); // the lanes lie on the panel's surface
    layout->addWidget(m_scroll, 1);
    m_legend = new TimelineLegend(this);
    layout->addWidget(m_legend);

    // Also outside the layout: relayout stretches it over the view and raises it again.
    m_band = new SelectionBand(this);
    m_band->raise();

    // The viewport can change size while this view does not, for example when the vertical scroll
    // bar appears; barWidth changes with it, so that needs a relayout too.
    m_scroll->viewport()->installEventFilter(this);
    setMinimumSize(kLeft + kRight + 200, 160);
}

WorkingTimeline::~WorkingTimeline() = default;

void WorkingTimeline::setData(QList<MachineTimeline> timelines, QDateTime day,
                              std::optional<QHash<QString, QList<StopNote>>> notes, OpenNotesHandler onOpenNotes)
{
    // Compares dates only, so another time on the same day keeps the zoom. It must run before
    // m_day is overwritten.
    if (day.date() != m_day.date()) {
        m_viewStart = 0;
        m_viewEnd = kDaySeconds;
    }
    m_timelines = std::move(timelines);
    m_day = std::move(day);
    m_notes = std::move(notes);
    m_onOpenNotes = std::move(onOpenNotes);
    m_selection.reset();
    // Drops what the lanes worked out from the old data. The count comes from the member, since
    // the parameter has been moved from.
    m_lanes->reset(int(m_timelines.size()));
    relayout();
}

double WorkingTimeline::barWidth() const
{
    // A viewport 1312 pixels wide leaves 1312 - 126 - 186 = 1000 for the bars; one too narrow for
    // both columns gives 0, not a negative width.
    return std::max(0, m_scroll->viewport()->width() - kLeft - kRight);
}

QString WorkingTimeline::zoomText() const
{
    // The same test as in relayout, so the hint gives way to the range exactly when the button
    // appears.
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
    // `a` and `b` are pixel offsets in the range shown now, so that range goes in with them and a
    // second zoom narrows the first.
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
    // A drag that starts over the names or the right panel leaves no selection, and dragUpdate and
    // dragEnd then do nothing. A press at x = 326 starts as the pair 200, 200.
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
    // Dragging past the bars selects up to their edge.
    m_selection->second = std::clamp(x - kLeft, 0.0, barWidth());
    m_band->update();
}

void WorkingTimeline::dragEnd()
{
    // Copied and cleared first, so the band is gone whether or not a zoom follows. From 200 to 205
    // is 5 pixels and leaves the range as it was.
    const auto sel = m_selection;
    m_selection.reset();
    m_band->update();
    if (sel && std::abs(sel->first - sel->second) >= kMinZoomDrag)
        zoomTo(sel->first, sel->second);
}

void WorkingTimeline::dragCancel()
{
    // The press itself stays recorded, but without a selection the rest of the gesture passes
    // through dragUpdate and dragEnd without effect.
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
    // Only sideways movement counts, so a press that slides straight up or down remains a tap. The
    // selection starts at the press point, not where the threshold was crossed: pressed at 300 and
    // moved to 303, it runs from 174 to 177.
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
        // Takes in the release point, which may lie beyond the last reported move.
        dragUpdate(pos.x());
        dragEnd();
        return;
    }
    // A tap counts where it was pressed, not where it was released.
    const QPoint inLanes = m_lanes->mapFrom(this, press);
    // The lanes widget is taller than the viewport when it scrolls, so its rectangle can reach
    // under the header and legend. The viewport test keeps a press there from hitting a lane that
    // is scrolled out of sight.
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
    // A handler that calls setData overwrites m_onOpenNotes; the copy keeps the running function
    // alive until it returns.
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
    // Moves without a left press end in pointerMoved, where m_pressAt is empty.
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
    // The resize is only observed; returning true would keep it from the viewport.
    return false;
}

void WorkingTimeline::relayout()
{
    const int viewportHeight = m_scroll->viewport()->height();
    // The lane height depends on both the number of machines and the room, so it is worked out
    // again on each pass.
    m_lanes->setLaneSize(timelineLaneSize(int(m_timelines.size()), viewportHeight));
    const QRect column(int(kLeft + barWidth() + 16), 0, kRightPanel, kHeaderHeight);
    const bool zoomed = !(m_viewStart < 1 && m_viewEnd > kDaySeconds - 1);
    m_wholeDay->setIcon(materialIcon(u"zoom_out"_s, AppColors::of(this).primary, 16));
    m_wholeDay->setVisible(zoomed);
    if (zoomed) {
        const QSize hint = m_wholeDay->sizeHint();
        // QRect::right() is the last pixel inside, hence the + 1: with a last pixel of 1311 and a
        // width of 60, the button covers 1252 to 1311.
        m_wholeDay->setGeometry(column.right() - hint.width() + 1, (kHeaderHeight - hint.height()) / 2, hint.width(),
                                hint.height());
    }
    const int legendHeight = static_cast<TimelineLegend*>(m_legend)->heightFor(width());
    // A new legend height resizes the viewport, which leads back here through eventFilter; setting
    // it only when it differs lets that settle.
    if (m_legend->height() != legendHeight)
        m_legend->setFixedHeight(legendHeight);
    m_band->setGeometry(rect());
    m_band->raise();
    m_header->update();
    m_lanes->update();
    m_legend->update();
    m_band->update();
}

} // namespace talvoro
