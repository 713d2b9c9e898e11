/*
 * Paints the rounded, bordered surface behind a page, with the theme's colours read at each paint.
 */
#include "ui/page_frame.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace talvoro {

PageFrame::PageFrame(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PageFrame::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Moved in by half a pixel, so the one-pixel border lies fully inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);
}

} // namespace talvoro
