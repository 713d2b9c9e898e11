/*
 * Draws one line of text whose changed characters roll upwards from old to new. setText matches
 * the new text to the stored cells from the right and stamps changed ones with the time of a
 * shared clock. While a stamp remains, the frame timer drives tick, which clears finished stamps,
 * repaints and stops the timer after the last. Painting works out positions from the clock, so a
 * late frame skips ahead instead of slowing the roll.
 */
#include "ui/rolling_number.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace talvoro {

RollingNumber::RollingNumber(QString text, QFont font, int durationMs, QWidget* parent)
    : QWidget(parent), m_durationMs(durationMs)
{
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Must run before setText, which reads the elapsed time.
    m_clock.start();
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, &RollingNumber::tick);
    setText(text);
}

void RollingNumber::setText(const QString& text)
{
    if (text == m_text)
        return;
    const qint64 now = m_clock.elapsed();
    const int n = int(text.size());
    QList<CellState> cells;
    cells.reserve(n);
    bool rolling = false;
    for (int i = 0; i < n; ++i) {
        // Counted from the right: from "99" to "100" both nines roll to zeros, and the 1 is a new
        // cell.
        const QChar c = text.at(n - 1 - i);
        if (i < m_cells.size()) {
            CellState cell = m_cells.at(i);
            if (cell.current != c) {
                // A cell changed in mid-roll starts over, with the character it was rolling to as
                // the one that leaves.
                cell.previous = cell.current;
                cell.current = c;
                cell.startedMs = now;
            }
            // An unchanged cell may still be rolling from an earlier call and keeps its stamp.
            rolling = rolling || cell.startedMs >= 0;
            cells.append(cell);
        } else {
            cells.append(CellState{c, c, -1}); // a new cell shows its character at once
        }
    }
    // Also true for a shorter text, as the size hint must follow both ways.
    const bool grew = n != m_text.size();
    m_cells = std::move(cells);
    m_text = text;
    // Starting an active timer again would put off its next tick.
    if (rolling && !m_frame.isActive())
        m_frame.start();
    if (grew)
        updateGeometry();
    update();
}

bool RollingNumber::rolling() const
{
    for (const CellState& cell : m_cells)
        if (cell.startedMs >= 0)
            return true;
    return false;
}

QList<RollingNumber::Cell> RollingNumber::cells() const
{
    QList<Cell> out;
    for (auto it = m_cells.crbegin(); it != m_cells.crend(); ++it)
        out.append(Cell{it->current, it->startedMs >= 0 ? std::optional<QChar>(it->previous) : std::nullopt});
    return out;
}

void RollingNumber::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

QSize RollingNumber::sizeHint() const
{
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text))), int(std::ceil(fm.height())));
}

double RollingNumber::progressOf(const CellState& cell) const
{
    if (cell.startedMs < 0)
        return 1.0;
    // 150 ms into 600 gives 0.25. A duration of 0 gives 1.0, as min keeps its first argument
    // against infinity or NaN.
    return std::min(1.0, double(m_clock.elapsed() - cell.startedMs) / m_durationMs);
}

void RollingNumber::tick()
{
    bool any = false;
    for (CellState& cell : m_cells) {
        if (cell.startedMs >= 0 && progressOf(cell) >= 1.0)
            cell.startedMs = -1;
        any = any || cell.startedMs >= 0;
    }
    if (!any)
        m_frame.stop();
    // Needed after the stop too, to draw the last cells at rest.
    update();
}

void RollingNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QFontMetricsF fm(font());
    const double lineH = fm.height();
    const double top = (height() - lineH) / 2.0;
    static const QEasingCurve in(QEasingCurve::InCubic);
    static const QEasingCurve out(QEasingCurve::OutCubic);
    // Laid out from the right edge of the text, which is centred on nothing: left aligned.
    double x = fm.horizontalAdvance(m_text);
    for (const CellState& cell : m_cells) {
        const double w = fm.horizontalAdvance(cell.current);
        x -= w;
        const QRectF box(x, top, w, lineH);
        p.save();
        // Hides what has rolled out of the line, with a pixel at each side for overhanging glyphs.
        p.setClipRect(box.adjusted(-1, 0, 1, 0));
        const double t = progressOf(cell);
        if (t >= 1.0) {
            p.drawText(box, Qt::AlignCenter, cell.current);
        } else {
            // At t = 0.5 the old character is 0.125 of a line above its place and the new one
            // 0.125 below.
            p.drawText(box.translated(0, -lineH * in.valueForProgress(t)), Qt::AlignCenter, cell.previous);
            p.drawText(box.translated(0, lineH * (1.0 - out.valueForProgress(t))), Qt::AlignCenter, cell.current);
        }
        p.restore();
    }
}

} // namespace talvoro
