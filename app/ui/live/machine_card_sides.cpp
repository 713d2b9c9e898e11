// A pulse frame of a waiting card's glow, on the band's two side strips.
#include "ui/live/machine_card.h"

#include <QPainter>

#include <cstring>

namespace talvoro {

namespace {

// Whether every row of the strip holds the same pixels as its first.
bool rowsAlike(const QImage& image, const QRect& strip)
{
    if (image.depth() != 32 || !image.rect().contains(strip))
        return false;
    const qsizetype offset = qsizetype(strip.left()) * 4;
    const size_t bytes = size_t(strip.width()) * 4;
    const uchar* first = image.constScanLine(strip.top()) + offset;
    for (int y = strip.top() + 1; y <= strip.bottom(); ++y)
        if (std::memcmp(image.constScanLine(y) + offset, first, bytes) != 0)
            return false;
    return true;
}

} // namespace

// Between the rounded corners the body's edges run straight, so both looks are usually alike row for row there.
// Checked on the pixels themselves whenever the looks are drawn again, never assumed.
bool MachineCard::sidesAlike(const Layout& l)
{
    if (!m_sidesAlike) {
        bool alike = devicePixelRatioF() == 1.0 && m_look.format() == QImage::Format_RGB32;
        for (const QRect& side : l.sides)
            alike = alike && !side.isEmpty() && rowsAlike(m_look, side) && rowsAlike(m_glowingLook, side);
        m_sidesAlike = alike;
    }
    return *m_sidesAlike;
}

// Composes one row of both side strips (the look, the glowing look over it at the pulse's opacity: the same steps
// as the rest of the band), copies it down a scratch image and copies that onto each strip the region holds whole. A
// strip is a few pixels wide and a card tall, and drawing its layers line by line cost more than the rest of the
// frame; a stretched row would go to Qt's thread pool. Returns what it painted.
QRegion MachineCard::paintSides(QPainter& p, const Layout& l, const QRegion& region, double glowOpacity)
{
    if (!sidesAlike(l))
        return {};
    QRegion whole;
    for (const QRect& side : l.sides)
        if ((region & side) == QRegion(side))
            whole += side;
    if (whole.isEmpty())
        return {};
    const QSize stripsSize(l.sides[0].width() + l.sides[1].width(), l.sides[0].height());
    if (m_sideStrips.size() != stripsSize)
        m_sideStrips = QImage(stripsSize, QImage::Format_RGB32);
    {
        const QRect firstRow(0, 0, stripsSize.width(), 1);
        QPainter row(&m_sideStrips);
        row.setClipRect(firstRow);
        int x = 0;
        for (const QRect& side : l.sides) {
            const QRect first(side.topLeft(), QSize(side.width(), 1));
            row.drawImage(QPoint(x, 0), m_look, first);
            row.setOpacity(glowOpacity);
            row.drawImage(QPoint(x, 0), m_glowingLook, first);
            row.setOpacity(1);
            x += side.width();
        }
    }
    const size_t rowBytes = size_t(stripsSize.width()) * 4;
    for (int y = 1; y < stripsSize.height(); ++y)
        std::memcpy(m_sideStrips.scanLine(y), m_sideStrips.constScanLine(0), rowBytes);
    // Under the paint region's clip the copy would go span by span (and to the pool); under a rectangle it is direct.
    p.save();
    int x = 0;
    for (const QRect& side : l.sides) {
        if (whole.intersects(side)) {
            p.setClipRect(side);
            p.drawImage(side.topLeft(), m_sideStrips, QRect(x, 0, side.width(), side.height()));
        }
        x += side.width();
    }
    p.restore();
    return whole;
}

} // namespace talvoro
