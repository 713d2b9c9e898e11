#include "ui/widgets/page_frame.h"

#include "ui/theme.h"
#include "ui/widgets/frame_clip.h"

#include <QPainter>
#include <QPainterPath>

namespace talvoro {

namespace {
constexpr qreal kPanelRadius = 14;
} // namespace

PageFrame::PageFrame(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    new FrameClip(this, kPanelRadius, [this] { return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5); });
}

void paintSurfacePanel(QWidget* widget)
{
    const AppColors c = AppColors::of(widget);
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);
}

void PageFrame::paintEvent(QPaintEvent*)
{
    paintSurfacePanel(this);
}

} // namespace talvoro
