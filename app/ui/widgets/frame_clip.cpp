#include "ui/widgets/frame_clip.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace talvoro {

namespace {
// From the border's centre line to the first pixel a child may paint: the line's own half pixel and its smoothed
// edge stay the frame's.
constexpr qreal kInset = 2;
} // namespace

FrameClip::FrameClip(QWidget* frame, qreal radius, std::function<QRectF()> box)
    : QObject(frame), m_frame(frame), m_radius(radius), m_box(std::move(box))
{
    frame->installEventFilter(this);
    for (QObject* child : frame->children())
        if (child->isWidgetType())
            child->installEventFilter(this);
}

bool FrameClip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_frame) {
        if (event->type() == QEvent::Resize)
            clipAll();
        else if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                child->installEventFilter(this);
                clip(static_cast<QWidget*>(child));
            }
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        if (auto* child = qobject_cast<QWidget*>(watched); child && child->parentWidget() == m_frame)
            clip(child);
    }
    return QObject::eventFilter(watched, event);
}

void FrameClip::clipAll()
{
    for (QObject* child : m_frame->children())
        if (child->isWidgetType())
            clip(static_cast<QWidget*>(child));
}

void FrameClip::clip(QWidget* child)
{
    if (child->isWindow())
        return;
    const QRectF inside = m_box().adjusted(kInset, kInset, -kInset, -kInset);
    const qreal radius = std::max<qreal>(0, m_radius - kInset);
    const QRectF geometry = child->geometry();
    // A child away from the corners and the border is left whole: a mask costs every paint of it.
    if (inside.adjusted(radius, 0, -radius, 0).contains(geometry)
        || inside.adjusted(0, radius, 0, -radius).contains(geometry)) {
        if (!child->mask().isEmpty())
            child->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(inside, radius, radius);
    const QRegion region = QRegion(path.toFillPolygon().toPolygon()).translated(-child->pos());
    child->setMask(region & QRegion(child->rect()));
}

} // namespace talvoro
