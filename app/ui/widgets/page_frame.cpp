/*
 * Fills and outlines a rounded rectangle over a widget's whole area, in the colours looked up for
 * that widget at each paint.
 */
#include "ui/widgets/page_frame.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace talvoro {

PageFrame::PageFrame(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void paintSurfacePanel(QWidget* widget)
{
    const AppColors c = AppColors::of(widget);
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel inwards, the 1 px border lies wholly inside the widget instead of losing its
    // outer half.
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);
}

void PageFrame::paintEvent(QPaintEvent*)
{
    paintSurfacePanel(this);
}

} // namespace talvoro
