/*
 * Paints one bar per day with the runs of parts as blocks, and turns hovering and clicks into
 * tooltips and signals. PartTimelineRows, inside the scroll area, does the painting and receives
 * the mouse events, but asks its owner PartTimeline which piece lies under a point. Both take
 * block positions from pieceRect with the same bar width, so what is drawn and what is hit agree;
 * a change to the geometry in one place must be made in the other. The hour axis is a plain widget
 * below the scroll area, painted by an event filter that uses the same width.
 */
#include "ui/assign/part_timeline.h"

#include "ui/theme.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// A block's tooltip shows after this much hovering (quicker than the style's own delay).
constexpr int kTooltipDelayMs = 300;

} // namespace

// The day rows; paints only the rows in the exposed part, so a long history costs nothing off screen.
class PartTimelineRows : public QWidget {
public:
    explicit PartTimelineRows(PartTimeline* owner) : QWidget(owner), m_owner(owner)
    {
        // Without tracking, Qt reports moves only while a button is held, and neither the hand
        // cursor nor the hover tooltip would work.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        m_tooltipTimer.setSingleShot(true);
        m_tooltipTimer.setInterval(kTooltipDelayMs);
        connect(&m_tooltipTimer, &QTimer::timeout, this, [this] {
            if (!m_tooltipText.isEmpty())
                QToolTip::showText(m_tooltipGlobal, m_tooltipText, this);
        });
    }
    QTimer* tooltipTimer() { return &m_tooltipTimer; }
    QSize sizeHint() const override
    {
        // The height is the day count times the row height: 10 days give 300.
        return QSize(PartTimeline::kLabelWidth + 100, int(m_owner->m_days.size()) * PartTimeline::kRowHeight);
    }
    QSize minimumSizeHint() const override { return QSize(PartTimeline::kLabelWidth + 20, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const AppColors c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = m_owner->barWidth();
        // Integer division turns the exposed pixels into rows: top 65 and bottom 130 give rows 2
        // to 4. With no days, last is -1 and the loop does not run.
        const int first = std::max(0, event->rect().top() / PartTimeline::kRowHeight);
        const int last = std::min(int(m_owner->m_days.size()) - 1, event->rect().bottom() / PartTimeline::kRowHeight);
        QFont labelFont = font();
        labelFont.setPixelSize(12);
        for (int d = first; d <= last; ++d) {
            const RunDay& day = m_owner->m_days[d];
            const int top = d * PartTimeline::kRowHeight;
            p.setFont(labelFont);
            p.setPen(c.secondaryText);
            p.drawText(QRect(0, top, PartTimeline::kLabelWidth, PartTimeline::kRowHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, dayLabel(day.day.date()));
            // In a widget too narrow for bars the day labels are still drawn.
            if (w <= 0)
                continue;
            const QRectF bar(PartTimeline::kLabelWidth,
                             top + (PartTimeline::kRowHeight - PartTimeline::kBarHeight) / 2.0, w,
                             PartTimeline::kBarHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::withOpacity(c.overlay, 0.05));
            p.drawRoundedRect(bar, 4, 4);
            p.setPen(QPen(c.gridLine, 1));
            // Grid lines at a quarter, half and three quarters of the day: with a bar of 480, hour
            // 6 lies 120 from its left edge.
            for (int h : {6, 12, 18}) {
                const double x = bar.left() + h * w / 24.0;
                p.drawLine(QPointF(x, bar.top()), QPointF(x, bar.bottom()));
            }
            // Later pieces are painted over earlier ones; pieceAt searches backwards to match this
            // order.
            for (const RunPiece& piece : day.pieces) {
                const QRectF r =
                    pieceRect(piece.startMinute, piece.endMinute, w, bar.height()).translated(bar.topLeft());
                p.setBrush(m_owner->m_colourOf(piece.run.partId));
                // The outline goes by run index, so every piece of the selected run is marked, on
                // whichever day it lies.
                p.setPen(piece.runIndex == m_owner->m_selected ? QPen(c.text, 2) : QPen(Qt::NoPen));
                // A pen of width 2 reaches 1 beyond its path, so the selected block is drawn 1
                // smaller on each side and its outline stays within the block.
                p.drawRoundedRect(piece.runIndex == m_owner->m_selected ? r.adjusted(1, 1, -1, -1) : r, 3, 3);
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        setCursor(m_owner->runAt(pos) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Stored before the early return below, so the tooltip appears where the pointer is when
        // the timer ends, not where it entered the block.
        m_tooltipGlobal = event->globalPosition().toPoint();
        const std::optional<std::pair<int, int>> piece = m_owner->pieceAt(pos);
        if (piece == m_tooltipPiece)
            return;
        // A new block starts its own wait; leaving all blocks hides the tooltip.
        m_tooltipPiece = piece;
        m_tooltipTimer.stop();
        QToolTip::hideText();
        m_tooltipText = m_owner->tooltipAt(pos);
        if (piece && !m_tooltipText.isEmpty())
            m_tooltipTimer.start();
    }
    void leaveEvent(QEvent* event) override
    {
        // Forgetting the piece makes a return to the same block count as a new one, with its own
        // wait.
        m_tooltipPiece.reset();
        m_tooltipTimer.stop();
        QToolTip::hideText();
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release position decides, not the press position; a release outside all blocks
        // reports nothing.
        const int run = m_owner->runAt(event->position().toPoint());
        if (run < 0)
            return;
        if (event->button() == Qt::LeftButton)
            Q_EMIT m_owner->runTapped(run);
        else if (event->button() == Qt::RightButton)
            Q_EMIT m_owner->runSecondaryTapped(run, event->globalPosition().toPoint());
    }
    bool event(QEvent* event) override
    {
        // The style's tooltip comes later than ours: the hover timer shows it.
        if (event->type() == QEvent::ToolTip)
            return true;
        return QWidget::event(event);
    }

private:
    // Kept as a pointer of its own because the scroll area becomes the widget's parent in
    // setWidget, so parentWidget() would not lead to the timeline.
    PartTimeline* m_owner;
    QTimer m_tooltipTimer;
    QString m_tooltipText;
    QPoint m_tooltipGlobal;
    std::optional<std::pair<int, int>> m_tooltipPiece; // day and piece under the pointer
};

PartTimeline::PartTimeline(QList<RunDay> days, std::function<QColor(const QString&)> colourOf,
                           std::function<QString(const PartRun&)> tooltipOf, QWidget* parent)
    : QWidget(parent), m_days(std::move(days)), m_colourOf(std::move(colourOf)), m_tooltipOf(std::move(tooltipOf))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows = new PartTimelineRows(this);
    // The scroll area resizes its widget, so the fixed height is what makes a long history scroll
    // instead of being squeezed. The day list is set once in the constructor, hence the height
    // too.
    m_rows->setFixedHeight(int(m_days.size()) * kRowHeight);
    // Scoped to the rows: a sheet without a selector would reach the tooltips they show.
    m_rows->setObjectName(u"partTimelineRows"_s);
    m_rows->setStyleSheet(u"#partTimelineRows { background: transparent; }"_s);
    m_scroll->setWidget(m_rows);
    column->addWidget(m_scroll, 1);

    // The hour axis stands under the bars.
    auto* axis = new QWidget;
    axis->setFixedHeight(14);
    column->addWidget(axis);
    // As a local class it has the constructor's access and may call the private barWidth(). The
    // timeline is its parent and deletes it.
    struct AxisPainter : QObject {
        PartTimeline* owner;
        explicit AxisPainter(PartTimeline* o) : QObject(o), owner(o) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            auto* w = static_cast<QWidget*>(watched);
            QPainter p(w);
            QFont f = w->font();
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(AppColors::of(w).mutedText);
            // Measured on the rows, not on the axis, so the labels stay under the bars when a
            // vertical scroll bar takes some of the rows' width.
            const double width = owner->barWidth();
            for (int h = 0; h <= 24; h += 6)
                p.drawText(QRectF(kLabelWidth + hourLabelLeft(h, width), 0, 16, 14), Qt::AlignCenter,
                           u"%1"_s.arg(h, 2, 10, QChar(u'0')));
            // Stops the paint event here; the plain widget's own painting does not follow.
            return true;
        }
    };
    axis->installEventFilter(new AxisPainter(this));
}

int PartTimeline::barWidth() const
{
    // What the labels leave over: rows of 558 give bars of 480, and rows of 78 or less give 0
    // instead of a negative width.
    return std::max(0, m_rows->width() - kLabelWidth);
}

QWidget* PartTimeline::rowsWidget() const
{
    return m_rows;
}

void PartTimeline::setSelectedRun(int runIndex)
{
    m_selected = runIndex;
    m_rows->update();
}

// Both indexes must be valid. For day 2 the bar's top is 2 * 30 + (30 - 18) / 2 = 66.
QRect PartTimeline::pieceRectAt(int day, int piece) const
{
    const RunPiece& p = m_days.at(day).pieces.at(piece);
    const double top = day * kRowHeight + (kRowHeight - kBarHeight) / 2.0;
    return pieceRect(p.startMinute, p.endMinute, barWidth(), kBarHeight).translated(kLabelWidth, top).toRect();
}

std::optional<std::pair<int, int>> PartTimeline::pieceAt(const QPoint& pos) const
{
    const int day = pos.y() / kRowHeight;
    // The test for a negative y is needed besides the day: -5 / 30 is 0 in C++, so a point just
    // above the rows would count as the first day.
    if (pos.y() < 0 || day >= m_days.size())
        return std::nullopt;
    const QList<RunPiece>& pieces = m_days[day].pieces;
    for (int i = int(pieces.size()) - 1; i >= 0; --i) {
        // The extra pixel to the right and below keeps very short pieces reachable: a rectangle
        // rounded to no width would contain no point at all.
        if (QRectF(pieceRectAt(day, i)).adjusted(0, 0, 1, 1).contains(pos))
            return std::make_pair(day, i);
    }
    return std::nullopt;
}

int PartTimeline::runAt(const QPoint& pos) const
{
    const auto piece = pieceAt(pos);
    return piece ? m_days[piece->first].pieces[piece->second].runIndex : -1;
}

QString PartTimeline::tooltipAt(const QPoint& pos) const
{
    const auto piece = pieceAt(pos);
    // The empty string for a point outside all blocks also keeps mouseMoveEvent from starting the
    // tooltip timer.
    return piece ? m_tooltipOf(m_days[piece->first].pieces[piece->second].run) : QString();
}

QTimer* PartTimeline::tooltipTimer() const
{
    return m_rows->tooltipTimer();
}

} // namespace talvoro
