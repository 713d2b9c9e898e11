/*
 * Places two widgets in a grid, side by side or one under the other, and changes between the two
 * as the width or the parts' size hints change. Both kinds of change lead to fit(), which decides,
 * and place() moves only the trailing part.
 */
#include "ui/widgets/two_part_row.h"

#include <QEvent>
#include <QGridLayout>

#include <algorithm>

namespace talvoro {

TwoPartRow::TwoPartRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent)
    : QWidget(parent), m_leading(leading), m_trailing(trailing)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(spacing);
    m_grid->setVerticalSpacing(spacing);
    m_grid->setColumnStretch(0, 1);
    m_grid->addWidget(m_leading, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    place();
}

void TwoPartRow::fit()
{
    // With hints of 200 and 120 and a spacing of 8, the row wraps below 328 and stays on one line
    // from 328 up.
    const bool wrap = m_leading->sizeHint().width() + m_grid->horizontalSpacing() + m_trailing->sizeHint().width() > width();
    // Moving a part asks for a new layout, which calls fit() again; stopping here when nothing
    // changed ends that round.
    if (wrap == m_wrapped)
        return;
    m_wrapped = wrap;
    place();
}

QSize TwoPartRow::minimumSizeHint() const
{
    const int width = std::max(m_leading->minimumSizeHint().width(), m_trailing->minimumSizeHint().width());
    return QSize(width, QWidget::minimumSizeHint().height());
}

void TwoPartRow::place()
{
    m_grid->removeWidget(m_trailing);
    if (m_wrapped)
        m_grid->addWidget(m_trailing, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    else
        m_grid->addWidget(m_trailing, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
}

void TwoPartRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

// A part whose size hint changed (a longer count, a new chip) asks its parent for a new layout.
bool TwoPartRow::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        fit();
    return QWidget::event(event);
}

} // namespace talvoro
