// The layers a card draws once and copies: shared by the cards of one shape and colour through the pixmap
// cache, so a screen of like cards draws each of them once.
#include "ui/live/machine_card.h"
#include "ui/live/machine_card_layers.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace card_layers {

double glowLayerOpacity(int i, int steps)
{
    return 0.11 * (1.0 - double(i - 1) / steps);
}

int glowSteps(double s)
{
    return std::max(3, int(6 * s));
}

QPixmap clearPixmap(QSize device, qreal pixelRatio)
{
    QPixmap pixmap(device);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QSize deviceSize(QSize logical, qreal pixelRatio)
{
    return QSize(int(std::ceil(logical.width() * pixelRatio)), int(std::ceil(logical.height() * pixelRatio)));
}

void reuseImage(QImage& image, QSize device, qreal pixelRatio, QImage::Format format)
{
    if (image.size() != device || image.format() != format)
        image = QImage(device, format);
    image.setDevicePixelRatio(pixelRatio);
}

QImage& clearScratch(QSize device, qreal pixelRatio)
{
    static QImage scratch;
    if (scratch.width() < device.width() || scratch.height() < device.height())
        scratch = QImage(device.expandedTo(scratch.size()), QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(pixelRatio);
    // Transparent is all zero bits in a premultiplied format.
    for (int y = 0; y < device.height(); ++y)
        std::memset(scratch.scanLine(y), 0, size_t(device.width()) * 4);
    return scratch;
}

} // namespace card_layers

using namespace card_layers;

bool MachineCard::accentSettled() const
{
    return m_accent.state() != QAbstractAnimation::Running;
}

// The glow at full strength, from the outside in.
void MachineCard::paintGlow(QPainter& g, const Layout& l, const QColor& accent) const
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    const double spread = 6 * l.s;
    const int steps = glowSteps(l.s);
    for (int i = steps; i >= 1; --i) {
        const double grow = spread * i / steps;
        QColor c = accent;
        c.setAlphaF(std::clamp(glowLayerOpacity(i, steps), 0.0, 1.0));
        g.setBrush(c);
        g.drawRoundedRect(l.body.adjusted(-grow, -grow, grow, grow), l.radius + grow, l.radius + grow);
    }
    g.restore();
}

// The glow at full strength, shared by the cards of one size and colour.
QPixmap MachineCard::glowPixmap(const Layout& l, const QColor& accent) const
{
    const qreal dpr = devicePixelRatioF();
    const QString key = u"talvoro-card-glow:%1x%2@%3:%4"_s
                            .arg(width())
                            .arg(height())
                            .arg(dpr)
                            .arg(accent.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap glow;
    if (!QPixmapCache::find(key, &glow)) {
        glow = clearPixmap(deviceSize(size(), dpr), dpr);
        QPainter g(&glow);
        paintGlow(g, l, accent);
        g.end();
        QPixmapCache::insert(key, glow);
    }
    return glow;
}

// Body, stripe, border, the ring's track and the tiles' grounds: all that depends on the card's shape and
// colours alone, drawn once and shared by the cards of one shape and colour. These are the large antialiased
// shapes, whose drawing Qt hands to its worker threads: a change of the card's values does not draw them again.
QPixmap MachineCard::framePixmap(const Layout& l, const AppColors& colors, const QColor& accent) const
{
    const qreal dpr = devicePixelRatioF();
    const QColor border = m_data.loaded ? AppColors::withOpacity(accent, 0.55) : colors.border;
    const auto hex = [](const QColor& c) { return QString::number(c.rgba(), 16); };
    QString key = u"talvoro-card-frame:%1x%2@%3:%4:%5:%6:%7:%8"_s.arg(width())
                      .arg(height())
                      .arg(dpr)
                      .arg(hex(accent), hex(border), hex(colors.surface), hex(colors.overlay))
                      .arg(m_data.loaded);
    if (m_data.loaded)
        for (const QRectF& r : {l.ring, l.countTile, l.durationTile})
            key += u":%1,%2,%3,%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    QPixmap frame;
    if (QPixmapCache::find(key, &frame))
        return frame;
    frame = clearPixmap(deviceSize(size(), dpr), dpr);
    QPainter p(&frame);
    paintFrame(p, l, colors, accent);
    p.end();
    QPixmapCache::insert(key, frame);
    return frame;
}

void MachineCard::paintFrame(QPainter& p, const Layout& l, const AppColors& colors, const QColor& accent) const
{
    const QColor border = m_data.loaded ? AppColors::withOpacity(accent, 0.55) : colors.border;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = l.s;
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(l.body, l.radius, l.radius);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.surface);
    p.drawPath(bodyPath);

    // Stripe in the accent colour along the top, inside the rounded shape.
    p.save();
    p.setClipPath(bodyPath, Qt::IntersectClip);
    p.fillRect(QRectF(l.body.left(), l.body.top(), l.body.width(), 4 * s), accent);
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, std::max(1.0, 1.2 * s)));
    p.drawPath(bodyPath);
    if (m_data.loaded) {
        if (const std::optional<RingGeometry> ring = ringGeometry(l)) {
            p.setPen(QPen(AppColors::withOpacity(colors.overlay, 0.08), ring->stroke));
            p.drawEllipse(ring->arc);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(colors.overlay, 0.045));
        for (const QRectF& r : {l.countTile, l.durationTile})
            p.drawRoundedRect(r, 10 * s, 10 * s);
    }
    p.restore();
}

} // namespace talvoro
