/*
 * Paints a check box as a track with a sliding knob; the checked state, focus and enabling come
 * from QCheckBox. Each paint works out its geometry from the fixed track size, centred in the
 * widget.
 */
#include "ui/widgets/toggle_switch.h"

#include "ui/theme.h"

#include <QPainter>

namespace talvoro {

namespace {

constexpr int kTrackWidth = 40;
constexpr int kTrackHeight = 22;
constexpr int kKnobInset = 3;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    // Two pixels beyond the track on each side, where the focus ring is drawn.
    return {kTrackWidth + 4, kTrackHeight + 4};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    const bool on = isChecked();
    const qreal opacity = isEnabled() ? 1.0 : 0.45;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0),
                       QSizeF(kTrackWidth, kTrackHeight));
    // Off: an outlined track with a knob in the muted colour at the left; on: a filled track with a white knob at
    // the right.
    p.setOpacity(opacity);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
    } else {
        p.setPen(QPen(c.mutedText, 1.5));
        p.setBrush(AppColors::withOpacity(c.mutedText, 0.12));
    }
    const qreal radius = kTrackHeight / 2.0;
    // Inset by half the 1.5 pen, so that the outline's outer edge falls on the track's edge.
    p.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    // On: 22 - 2 * 3 = 16 across; off: 14. The centre below is worked out from 16 in both states,
    // so it lies 11 from the track's left or right end.
    const qreal knob = kTrackHeight - 2 * kKnobInset - (on ? 0 : 2);
    const qreal cx = on ? track.right() - kKnobInset - (kTrackHeight - 2 * kKnobInset) / 2.0
                        : track.left() + kKnobInset + (kTrackHeight - 2 * kKnobInset) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : c.mutedText);
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2.0, knob / 2.0);
    if (hasFocus()) {
        p.setOpacity(1.0);
        p.setPen(QPen(AppColors::withOpacity(c.primary, 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
}

} // namespace talvoro
