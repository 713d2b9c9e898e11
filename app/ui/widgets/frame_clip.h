#pragma once

#include <QObject>
#include <QRectF>

#include <functional>

class QWidget;

namespace talvoro {

// Keeps what a rounded frame's children paint inside the frame: each direct child is masked to the frame's inside,
// a little in from its border, so no viewport, strip or column squares off the corners or covers the border.
class FrameClip : public QObject {
public:
    // `box` gives the frame's rounded rectangle (its border's centre line) for the frame's current size.
    FrameClip(QWidget* frame, qreal radius, std::function<QRectF()> box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clip(QWidget* child);
    void clipAll();

    QWidget* m_frame;
    qreal m_radius;
    std::function<QRectF()> m_box;
};

} // namespace talvoro
