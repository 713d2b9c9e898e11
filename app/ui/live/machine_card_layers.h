#pragma once

#include <QImage>
#include <QPixmap>

// What the card's drawing files share.
namespace talvoro::card_layers {

// The glow's layers from the outside in: opacity per layer at a full pulse.
double glowLayerOpacity(int i, int steps);
int glowSteps(double s);
// A transparent pixmap of `device` pixels at the pixel ratio.
QPixmap clearPixmap(QSize device, qreal pixelRatio);
QSize deviceSize(QSize logical, qreal pixelRatio);
// Makes `image` one of `device` pixels in the format, keeping its buffer when it is one already: the looks are drawn
// again on every refresh that changes a card, and a new buffer of a card's size each time left the heap ever more
// holed, so that the program's memory crept up all day.
void reuseImage(QImage& image, QSize device, qreal pixelRatio, QImage::Format format);
// A transparent layer of at least `device` pixels whose top left `device` pixels are cleared, shared by all cards
// (one card draws at a time): it grows to the largest card once and stays.
QImage& clearScratch(QSize device, qreal pixelRatio);

} // namespace talvoro::card_layers
