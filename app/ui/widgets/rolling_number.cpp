/*
 * Shows a text as a row of cells and animates the cells whose character changed. setText compares
 * the new text with the old cells from the end and stamps the changed ones with the clock's time.
 * A frame timer then asks for repaints, and painting works out how far a roll is from the time
 * passed, so skipped frames do not slow it. The timer stops when no roll is left or the widget is
 * hidden.
 */
#include "ui/widgets/rolling_number.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvoro {

RollingNumber::RollingNumber(QString text, QFont font, int durationMs, QWidget* parent)
    : QWidget(parent), m_durationMs(durationMs)
{
    // A default font counts as none given, and the widget goes on inheriting its parent's.
    if (font != QFont())
        setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    m_clock.start();
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, &RollingNumber::tick);
    // There are no cells yet, so the first text appears without a roll.
    setText(text);
}

void RollingNumber::setText(const QString& text)
{
    if (text == m_text && !m_cells.isEmpty())
        return;
    const qint64 now = m_clock.elapsed();
    QList<CellState> cells;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Counted from the end: from "99" to "100" both nines roll to zeros, while the 1 has no
        // old cell and simply appears.
        const QChar c = text.at(text.size() - 1 - i);
        CellState cell{c, QChar(), false, 0};
        if (i < m_cells.size()) {
            const CellState& old = m_cells.at(i);
            if (old.current != c) {
                // A cell changed in the middle of a roll starts afresh from the character it was
                // rolling to; the one leaving before is dropped.
                cell.leaving = old.current;
                // With a duration of zero the new character is shown at once.
                cell.isRolling = m_durationMs > 0;
                cell.startedMs = now;
            } else {
                cell = old; // an unchanged cell keeps any roll it is in
            }
        }
        cells.append(cell);
    }
    const bool widthChanged = cells.size() != m_cells.size();
    m_text = text;
    m_cells = cells;
    // A minimised window keeps its widgets visible, but draws nothing; its return shows them again.
    if (rolling() && !m_frame.isActive() && isVisible() && !window()->isMinimized())
        m_frame.start();
    if (widthChanged)
        updateGeometry();
    update();
}

QList<RollingNumber::Cell> RollingNumber::cells() const
{
    QList<Cell> out;
    for (qsizetype i = m_cells.size() - 1; i >= 0; --i) {
        const CellState& c = m_cells.at(i);
        // The flag alone is not enough: it stays set after the time is up until a tick clears it.
        const bool live = c.isRolling && progressOf(c) < 1.0;
        out.append(Cell{c.current, live ? std::optional<QChar>(c.leaving) : std::nullopt});
    }
    return out;
}

bool RollingNumber::rolling() const
{
    return std::any_of(m_cells.begin(), m_cells.end(),
                       [this](const CellState& c) { return c.isRolling && progressOf(c) < 1.0; });
}

double RollingNumber::progressOf(const CellState& cell) const
{
    if (!cell.isRolling || m_durationMs <= 0)
        return 1.0;
    // With 600 ms, a cell started 150 ms ago is at 0.25. The duration is read here, so changing it
    // also affects rolls under way.
    return std::clamp(double(m_clock.elapsed() - cell.startedMs) / m_durationMs, 0.0, 1.0);
}

qreal RollingNumber::cellWidth(QChar c) const
{
    // Digits share one width so a changing digit never shifts its neighbours.
    const QFontMetricsF fm(font());
    if (c.isDigit()) {
        qreal w = 0;
        for (char d = '0'; d <= '9'; ++d)
            w = std::max(w, fm.horizontalAdvance(QChar(d)));
        return w;
    }
    return fm.horizontalAdvance(c);
}

QSize RollingNumber::sizeHint() const
{
    qreal w = 0;
    for (const CellState& c : m_cells)
        w += cellWidth(c.current);
    // Rounded up, so that a fraction of a pixel does not clip the last cell.
    return {int(std::ceil(w)), int(std::ceil(QFontMetricsF(font()).height()))};
}

void RollingNumber::tick()
{
    // The tick that finds the rolls over still falls through to update(), which paints the
    // characters at rest.
    if (!rolling()) {
        for (CellState& c : m_cells)
            c.isRolling = false;
        m_frame.stop();
    }
    update();
}

void RollingNumber::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

// Behind another page a card's count changes with every refresh: sixty frames a second for nobody to see.
void RollingNumber::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The clock ran on while hidden: a roll whose time has passed is simply shown finished, and a
    // younger one resumes further along.
    if (rolling())
        m_frame.start();
}

void RollingNumber::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frame.stop();
}

void RollingNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const qreal h = QFontMetricsF(font()).height();
    static const QEasingCurve in(QEasingCurve::InCubic);
    static const QEasingCurve out(QEasingCurve::OutCubic);
    qreal x = 0;
    for (qsizetype i = m_cells.size() - 1; i >= 0; --i) {
        const CellState& c = m_cells.at(i);
        const qreal w = cellWidth(c.current);
        const QRectF cell(x, 0, w, h);
        p.save();
        // Without the clip, a rolling character would be painted above or below its cell.
        p.setClipRect(cell);
        const double t = progressOf(c);
        // At half time with a 20 px line, the old character is 2.5 px up (0.5 cubed is 0.125) and
        // the new one 2.5 px below its place.
        if (c.isRolling && t < 1.0) {
            // The old character leaves upwards, the new one comes in from one line below.
            p.drawText(cell.translated(0, -h * in.valueForProgress(t)), Qt::AlignCenter, QString(c.leaving));
            p.drawText(cell.translated(0, h * (1.0 - out.valueForProgress(t))), Qt::AlignCenter, QString(c.current));
        } else {
            p.drawText(cell, Qt::AlignCenter, QString(c.current));
        }
        p.restore();
        x += w;
    }
}

} // namespace talvoro
