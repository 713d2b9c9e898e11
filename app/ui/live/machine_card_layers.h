#pragma once

#include <QPixmap>

// What the card's drawing files share.
namespace talvoro::card_layers {

// The glow's layers from the outside in: opacity per layer at a full pulse.
double glowLayerOpacity(int i, int steps);
int glowSteps(double s);
// A transparent pixmap of `device` pixels at the pixel ratio.
QPixmap clearPixmap(QSize device, qreal pixelRatio);
QSize deviceSize(QSize logical, qreal pixelRatio);

} // namespace talvoro::card_layers
