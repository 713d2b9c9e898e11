#include "ui/live/machine_card.h"
#include "ui/live/machine_card_beat.h"
#include "ui/live/machine_card_layers.h"

#include "ui/widgets/rolling_number.h"
#include "ui/theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

using namespace card_layers;

namespace {

const QColor kAmber(0xB4, 0x53, 0x09);

QFont fontOf(double pixelSize, int weight)
{
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// A font no larger than `font` whose text fits the width.
QFont fitted(QFont font, const QString& text, double width)
{
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    if (w > width && w > 0)
        font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * width / w))));
    return font;
}

} // namespace

QColor machineStateColor(MachineState state, const AppColors& colors)
{
    switch (state) {
    case MachineState::green:
        return colors.ok;
    case MachineState::red:
        return colors.danger;
    case MachineState::gray:
        return colors.stateOff;
    }
    return colors.stateOff;
}

QColor machineChipInk(MachineState state, const AppColors& colors)
{
    const QColor c = machineStateColor(state, colors);
    if (state != MachineState::gray)
        return c;
    const QColor& t = colors.text;
    const double k = 0.55;
    return QColor::fromRgbF(float(c.redF() + (t.redF() - c.redF()) * k),
                            float(c.greenF() + (t.greenF() - c.greenF()) * k),
                            float(c.blueF() + (t.blueF() - c.blueF()) * k));
}

MachineCard::MachineCard(MachineCardData data, std::function<void()> onDoubleTap, MenuCallback onMenu, QWidget* parent)
    : QWidget(parent), m_data(std::move(data)), m_onDoubleTap(std::move(onDoubleTap)), m_onMenu(std::move(onMenu))
{
    setAttribute(Qt::WA_OpaquePaintEvent); // see paintEvent
    setToolTip(m_onMenu ? QStringLiteral("Çift tık: grafik · Sağ tık: üretim katsayısı")
                        : QStringLiteral("Çift tık: grafik"));
    m_ring.setDuration(700);
    m_ring.setEasingCurve(QEasingCurve::OutCubic);
    // While the ring moves it is drawn over the still layer; at rest it goes back into it.
    connect(&m_ring, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shownEfficiency = v.toDouble();
        update(layout().ring.adjusted(-2, -2, 2, 2).toAlignedRect());
    });
    connect(&m_ring, &QVariantAnimation::finished, this,
            [this] { update(layout().ring.adjusted(-2, -2, 2, 2).toAlignedRect()); });
    m_accent.setDuration(400);
    connect(&m_accent, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_accentColor = v.value<QColor>();
        update();
    });
    m_spin.setDuration(1000);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(1.0);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(layout().spinner); });

    m_count = new RollingNumber(QString(), QFont(), 600, this);
    m_accentColor = accentTarget();
    m_ring.setStartValue(0.0);
    setData(m_data);
    connect(&AppThemes::instance(), &AppThemes::applied, this, &MachineCard::applyTheme);
}

// A new colour set (or a frame of the switch) takes effect at once: the accent jumps to the set's state colour,
// and the count, whose font a style repolish puts back to what it had when first shown, is fitted again.
void MachineCard::applyTheme()
{
    m_accent.stop();
    m_accentColor = accentTarget();
    contentChanged();
    m_countPlaced.reset();
    placeCount();
    update();
}

// The data, the size or the colour set changed: the layout and the still layer are made again at the next paint.
void MachineCard::contentChanged()
{
    m_layout.reset();
    ++m_generation;
    std::fill(std::begin(m_shownMotion), std::end(m_shownMotion), -1.0);
    m_shownGlow = -1;
}

QColor MachineCard::accentTarget() const
{
    const AppColors colors = AppColors::of(this);
    return m_data.loaded ? machineStateColor(m_data.state, colors) : colors.stateOff;
}

QColor MachineCard::currentAccent() const
{
    return m_accentColor.isValid() ? m_accentColor : accentTarget();
}

void MachineCard::setData(const MachineCardData& data)
{
    const bool effChanged = data.efficiency != m_data.efficiency || (data.loaded && !m_data.loaded);
    // A refresh that brings the same values repaints nothing.
    const bool changed = !(data == m_data) || m_look.isNull();
    m_data = data;
    if (changed)
        contentChanged();
    const QColor target = accentTarget();
    const bool headingThere =
        m_accent.state() == QAbstractAnimation::Running && m_accent.endValue().value<QColor>() == target;
    if (target != m_accentColor && !headingThere) {
        m_accent.stop();
        m_accent.setStartValue(m_accentColor);
        m_accent.setEndValue(target);
        m_accent.start();
    }
    if (effChanged
        || (m_data.loaded && m_ring.state() != QAbstractAnimation::Running && m_shownEfficiency != m_data.efficiency)) {
        m_ring.stop();
        m_ring.setStartValue(m_shownEfficiency);
        m_ring.setEndValue(double(m_data.efficiency));
        m_ring.start();
    }
    if (!m_data.loaded && m_visible) {
        if (m_spin.state() != QAbstractAnimation::Running)
            m_spin.start();
    } else {
        m_spin.stop();
    }
    if (!m_visible)
        finishChanges();
    syncCount();
    syncBeat();
    if (changed)
        update();
}

void MachineCard::setScreenVisible(bool visible)
{
    m_visible = visible;
    if (!visible) {
        m_spin.stop();
        finishChanges();
    } else if (!m_data.loaded) {
        m_spin.start();
    }
    syncBeat();
}

MachineCard::~MachineCard()
{
    if (beating())
        BeatClock::leave(this);
}

bool MachineCard::beating() const
{
    return m_beatStart >= 0;
}

bool MachineCard::changing() const
{
    return m_ring.state() == QAbstractAnimation::Running || m_accent.state() == QAbstractAnimation::Running;
}

// Off screen a change takes its end at once: a motion nobody sees is only work, on every refresh all day.
void MachineCard::finishChanges()
{
    if (m_ring.state() == QAbstractAnimation::Running) {
        m_ring.stop();
        m_shownEfficiency = m_ring.endValue().toDouble();
        update();
    }
    if (m_accent.state() == QAbstractAnimation::Running) {
        m_accent.stop();
        m_accentColor = m_accent.endValue().value<QColor>();
        update();
    }
}

void MachineCard::syncBeat()
{
    const bool run = m_visible && m_data.loaded && m_data.state != MachineState::gray;
    if (run && !beating()) {
        std::fill(std::begin(m_shownMotion), std::end(m_shownMotion), -1.0);
        m_shownGlow = -1;
        m_beatStart = BeatClock::join(this);
    } else if (!run && beating()) {
        BeatClock::leave(this);
        m_beatStart = -1;
        update();
    }
}

// A frame of the beat repaints only what it moves, and nothing when it would show what is already shown: a
// working card's dot and ripple (still for most of each beat), a waiting card's glow around the body.
void MachineCard::onBeatFrame()
{
    if (!m_data.loaded)
        return;
    const double t = beatPhase();
    const Layout& l = layout();
    if (m_data.state == MachineState::green) {
        const double motion[3] = {heartScaleAt(t), rippleScaleAt(t), rippleOpacityAt(t)};
        if (std::equal(std::begin(motion), std::end(motion), std::begin(m_shownMotion)))
            return;
        std::copy(std::begin(motion), std::end(motion), std::begin(m_shownMotion));
        update(l.motion);
    } else if (m_data.state == MachineState::red) {
        // The glow changes on screen only when its strongest pixel changes by a step of the display.
        const int glow = int(std::lround(pulseAt(t) * (m_glowSteps > 0 ? m_glowSteps : l.glowPeak * 255)));
        if (glow == m_shownGlow)
            return;
        m_shownGlow = glow;
        update(l.band);
    }
}

void paintRectByRect(QPainter& painter, const QRegion& region, const std::function<void(const QRect&)>& paint)
{
    painter.save();
    for (const QRect& r : region) {
        painter.setClipRect(r);
        paint(r);
    }
    painter.restore();
}

void paintInBands(QPainter& painter, const QRectF& bounds, qreal devicePixelRatio, const std::function<void()>& paint)
{
    if (bounds.height() * devicePixelRatio <= kRoundShapeWholeLines) {
        paint();
        return;
    }
    const int lines = std::max(1, int(kRoundShapeBandLines / devicePixelRatio));
    const QRect r = bounds.toAlignedRect();
    painter.save();
    for (int y = r.top(); y <= r.bottom(); y += lines) {
        painter.setClipRect(QRect(r.left(), y, r.width(), std::min(lines, r.bottom() + 1 - y)));
        paint();
    }
    painter.restore();
}

namespace {

// The pixels a rectangle covers whole.
QRect coveredPixels(const QRectF& r)
{
    const QPoint topLeft(int(std::ceil(r.left())), int(std::ceil(r.top())));
    const QPoint past(int(std::floor(r.right())), int(std::floor(r.bottom())));
    return past.x() > topLeft.x() && past.y() > topLeft.y() ? QRect(topLeft, past - QPoint(1, 1)) : QRect();
}

} // namespace

const MachineCard::Layout& MachineCard::layout() const
{
    if (m_layout)
        return *m_layout;
    Layout& l = m_layout.emplace();
    const double w = width();
    const double h = height();
    l.s = cardScale(w, h);
    const double s = l.s;
    const double gap = 6 * s;
    l.body = QRectF(gap, gap, std::max(0.0, w - 2 * gap), std::max(0.0, h - 2 * gap));
    l.radius = 14 * s;
    l.pad = 12 * s;
    l.titleFont = fontOf(20 * s, QFont::Bold);
    l.chipFont = fontOf(11.5 * s, QFont::Bold);
    l.lineFont = fontOf(12.5 * s, QFont::Normal);
    l.labelFont = fontOf(10.5 * s, QFont::Medium);

    const QRectF inner = l.body.adjusted(l.pad, l.pad + 4 * s, -l.pad, -l.pad);
    const QFontMetricsF tfm(l.titleFont);
    const QFontMetricsF cfm(l.chipFont);
    const double chipH = cfm.height() + 8 * s;
    const double chipW = 10 * s + 7 * s + 6 * s + cfm.horizontalAdvance(machineStateLabel(m_data.state)) + 10 * s;
    const double titleH = std::max(tfm.height(), chipH);
    l.chip = m_data.loaded ? QRectF(inner.right() - chipW, inner.top() + (titleH - chipH) / 2, chipW, chipH) : QRectF();
    const double titleRight = m_data.loaded ? l.chip.left() - 8 * s : inner.right();
    l.title = QRectF(inner.left(), inner.top(), std::max(0.0, titleRight - inner.left()), titleH);
    const double lineH = QFontMetricsF(l.lineFont).height();
    l.partLine = QRectF(inner.left(), l.title.bottom() + 2 * s, inner.width(), lineH);
    double y = l.partLine.bottom();
    if (!m_data.orderLine.isEmpty() || m_data.showOrderLine) {
        l.orderLine = QRectF(inner.left(), y + 1 * s, inner.width(), lineH);
        y = l.orderLine.bottom();
    }
    l.values = QRectF(inner.left(), y + 8 * s, inner.width(), std::max(0.0, inner.bottom() - y - 8 * s));
    l.wide = isWideCard(w, h);
    const double tileGap = 8 * s;
    if (l.wide) {
        l.valueFont = fontOf(28 * s, QFont::Bold);
        const double ringW = l.values.width() * 9 / 20;
        l.ring = QRectF(l.values.left(), l.values.top(), ringW - tileGap / 2, l.values.height());
        const QRectF col(l.ring.right() + tileGap, l.values.top(), l.values.right() - l.ring.right() - tileGap,
                         l.values.height());
        l.countTile = QRectF(col.left(), col.top(), col.width(), (col.height() - tileGap) / 2);
        l.durationTile = QRectF(col.left(), l.countTile.bottom() + tileGap, col.width(), l.countTile.height());
    } else {
        l.valueFont = fontOf(19 * s, QFont::Bold);
        const double tileH = QFontMetricsF(l.labelFont).height() + QFontMetricsF(l.valueFont).height() + 12 * s;
        const double tileTop = l.values.bottom() - tileH;
        l.ring = QRectF(l.values.left(), l.values.top(), l.values.width(),
                        std::max(0.0, tileTop - tileGap - l.values.top()));
        const double tileW = (l.values.width() - tileGap) / 2;
        l.countTile = QRectF(l.values.left(), tileTop, tileW, tileH);
        l.durationTile = QRectF(l.countTile.right() + tileGap, tileTop, tileW, tileH);
    }

    // The dot at rest and the farthest its ripple reaches (three times its radius).
    const double d = 7 * s;
    l.dot = QPointF(l.chip.left() + 10 * s + d / 2, l.chip.center().y());
    const double reach = d / 2 * 3 + 2;
    l.motion = QRectF(l.dot.x() - reach, l.dot.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
    // The glow lies under the body, so it shows only outside it, at its rounded corners and through the edge
    // pixels and the translucent border. The band is the card less the body's two straight middles, across and
    // down: a frame around the body with the corners' squares.
    const double edge = std::max(1.0, 1.2 * s) + 1;
    const QRect across = coveredPixels(l.body.adjusted(edge, l.radius, -edge, -l.radius));
    const QRect down = coveredPixels(l.body.adjusted(l.radius, edge, -l.radius, -edge));
    l.band = QRegion(rect()) - QRegion(across) - QRegion(down);
    if (!across.isEmpty()) {
        l.sides[0] = QRect(0, across.top(), across.left(), across.height());
        l.sides[1] = QRect(across.right() + 1, across.top(), width() - across.right() - 1, across.height());
    }
    const int steps = glowSteps(s);
    double clear = 1.0;
    for (int i = 1; i <= steps; ++i)
        clear *= 1.0 - glowLayerOpacity(i, steps);
    l.glowPeak = 1.0 - clear;
    const double side = std::min({l.values.width(), l.values.height(), 36 * s});
    const double pen = std::max(2.0, 3 * s);
    l.spinner = QRectF(l.values.center().x() - side / 2 - pen, l.values.center().y() - side / 2 - pen, side + 2 * pen,
                       side + 2 * pen)
                    .toAlignedRect();
    return l;
}

namespace {

struct TileText {
    QRectF label;
    QRectF value;
};

TileText tileTextRects(const QRectF& tile, const QFont& labelFont, const QFont& valueFont, double s, bool centred)
{
    const double lh = QFontMetricsF(labelFont).height();
    const double vh = QFontMetricsF(valueFont).height();
    const double padX = 10 * s;
    const double top = centred ? tile.top() + std::max(6 * s, (tile.height() - lh - vh) / 2) : tile.top() + 6 * s;
    return {QRectF(tile.left() + padX, top, tile.width() - 2 * padX, lh),
            QRectF(tile.left() + padX, top + lh, tile.width() - 2 * padX, vh)};
}

QString countText(const MachineCardData& d)
{
    return d.count > 0 ? d.countFormat.format(d.count) : QString();
}

} // namespace

void MachineCard::syncCount()
{
    const QString text = countText(m_data);
    m_count->setVisible(m_data.loaded && !text.isEmpty());
    if (!text.isEmpty())
        m_count->setText(text);
    placeCount();
}

void MachineCard::placeCount()
{
    if (m_count->isHidden())
        return;
    // The tile's place depends on the size and on whether the order line takes room.
    const bool orderLine = !m_data.orderLine.isEmpty() || m_data.showOrderLine;
    CountPlacement placement{m_count->text(), size(), orderLine, AppColors::of(this).text};
    if (m_countPlaced == placement)
        return;
    const Layout& l = layout();
    const TileText t = tileTextRects(l.countTile, l.labelFont, l.valueFont, l.s, l.wide);
    m_count->setFont(fitted(l.valueFont, m_count->text(), t.value.width()));
    QPalette pal = m_count->palette();
    pal.setColor(m_count->foregroundRole(), placement.colour);
    m_count->setPalette(pal);
    m_count->setGeometry(t.value.toAlignedRect());
    m_countPlaced = std::move(placement);
}

QRectF MachineCard::ringRect() const
{
    return layout().ring;
}

QRectF MachineCard::countTileRect() const
{
    return layout().countTile;
}

void MachineCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    contentChanged();
    placeCount();
}

// Draws the looks again when what they show changed: data, size, pixel ratio, colour set, accent, ring.
void MachineCard::updateLooks(const AppColors& colors, const QColor& accent)
{
    const bool ringAtRest = m_ring.state() != QAbstractAnimation::Running;
    const QColor& ground = colors.pageBackground;
    const StillKey key{
        size(), devicePixelRatioF(), accent.rgba(), ground.rgba(), ringAtRest ? m_shownEfficiency : -1.0, m_generation};
    if (key == m_stillKey && !m_look.isNull())
        return;
    m_stillKey = key;
    m_sidesAlike.reset();
    const Layout& l = layout();
    const qreal dpr = key.pixelRatio;
    const QSize device = deviceSize(size(), dpr);
    QImage& still = clearScratch(device, dpr);
    {
        QPainter p(&still);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paintStill(p, l, colors, accent, ringAtRest);
    }
    // The ground is opaque in every colour set, so a look is a plain copy.
    const QImage::Format format = ground.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    const QRectF stillArea(QPointF(0, 0), QSizeF(device));
    const auto look = [&](QImage& image, bool glowing) {
        reuseImage(image, device, dpr, format);
        image.fill(ground);
        QPainter p(&image);
        // A colour on its way between two states shows for a frame: only a settled one's glow is kept to share.
        if (glowing && accentSettled())
            p.drawPixmap(0, 0, glowPixmap(l, accent));
        else if (glowing)
            paintGlow(p, l, accent);
        p.drawImage(QPointF(0, 0), still, stillArea);
    };
    look(m_look, false);
    if (m_data.loaded && m_data.state == MachineState::red) {
        look(m_glowingLook, true);
        // Where the glow is strongest it lies on the ground alone; elsewhere the still layer covers some of it.
        const int reach = std::max({std::abs(accent.red() - ground.red()), std::abs(accent.green() - ground.green()),
                                    std::abs(accent.blue() - ground.blue())});
        m_glowSteps = l.glowPeak * reach;
    } else {
        m_glowingLook = QImage();
        m_glowSteps = 0;
    }
    m_chipLabel = QPixmap();
    if (!m_data.loaded)
        return;
    // On whole device pixels, so that the copy lands exactly where the text would have been drawn.
    const QRect chip(QPoint(int(std::floor(l.chip.left() * dpr)), int(std::floor(l.chip.top() * dpr))),
                     QPoint(int(std::ceil(l.chip.right() * dpr)), int(std::ceil(l.chip.bottom() * dpr))));
    m_chipLabelAt = QPointF(chip.topLeft()) / dpr;
    m_chipLabel = clearPixmap(chip.size(), dpr);
    QPainter p(&m_chipLabel);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(-m_chipLabelAt);
    const double d = 7 * l.s;
    p.setPen(machineChipInk(m_data.state, colors));
    p.setFont(l.chipFont);
    p.drawText(QRectF(l.dot.x() + d / 2 + 6 * l.s, l.chip.top(), l.chip.right() - l.dot.x(), l.chip.height()),
               Qt::AlignLeft | Qt::AlignVCenter, machineStateLabel(m_data.state));
}

void MachineCard::paintEvent(QPaintEvent* event)
{
    const AppColors colors = AppColors::of(this);
    const Layout& l = layout();
    const double s = l.s;
    const QColor accent = currentAccent();
    updateLooks(colors, accent);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The looks hold the page's ground under the card's rounded edges, so the card stands opaque and a frame of its
    // motion repaints the card alone, nothing under it. The red glow pulses in the gap around the body.
    const QRegion& region = event->region();
    QRegion glow;
    if (!m_glowingLook.isNull() && region.intersects(l.band))
        glow = region & l.band;
    const double glowOpacity = beating() ? pulseAt(beatPhase()) : 0.6;
    const QRegion rest = glow == region ? region - paintSides(p, l, region, glowOpacity) : region;
    paintRectByRect(p, rest, [&](const QRect& r) {
        p.drawImage(0, 0, m_look);
        if (glow.intersects(r)) {
            p.setOpacity(glowOpacity);
            p.drawImage(0, 0, m_glowingLook);
            p.setOpacity(1);
        }
    });

    p.setRenderHint(QPainter::Antialiasing);
    if (!m_data.loaded) {
        const double side = std::min({l.values.width(), l.values.height(), 36 * s});
        const QRectF box(l.values.center().x() - side / 2, l.values.center().y() - side / 2, side, side);
        p.setPen(QPen(colors.primary, std::max(2.0, 3 * s), Qt::SolidLine, Qt::RoundCap));
        const int start = int(-m_spin.currentValue().toDouble() * 360 * 16);
        p.drawArc(box.adjusted(2, 2, -2, -2), start, 270 * 16);
        return;
    }
    if (m_stillKey.ring < 0 && region.intersects(l.ring.toAlignedRect()))
        paintRing(p, l, colors, accent);
    // A pulse frame of the glow leaves the chip alone.
    if (!region.intersects(l.chip.toAlignedRect().united(l.motion)))
        return;

    // The chip's dot, beating with its ripple on a working card, under the chip's label.
    const QColor sc = machineStateColor(m_data.state, colors);
    const double d = 7 * s;
    double heart = 1.0;
    p.setPen(Qt::NoPen);
    const auto disc = [&](double r) {
        paintInBands(p, QRectF(l.dot.x() - r, l.dot.y() - r, 2 * r, 2 * r), devicePixelRatioF(),
                     [&] { p.drawEllipse(l.dot, r, r); });
    };
    if (m_data.state == MachineState::green && beating()) {
        const double t = beatPhase();
        heart = heartScaleAt(t);
        p.setBrush(AppColors::withOpacity(sc, rippleOpacityAt(t)));
        disc(d / 2 * rippleScaleAt(t));
    }
    p.setBrush(machineChipInk(m_data.state, colors));
    disc(d / 2 * heart);
    p.drawPixmap(m_chipLabelAt, m_chipLabel);
}

// Everything of the card but the glow, the chip's dot and label, and the spinner; the ring only when asked.
void MachineCard::paintStill(QPainter& p, const Layout& l, const AppColors& colors, const QColor& accent,
                             bool withRing) const
{
    const double s = l.s;
    // The frame goes onto the clear layer whole: a copy gives the same pixels as drawing it here. A colour on its
    // way between two states is drawn here: kept, the frames of one change would push the settled ones out of the
    // pixmap cache, to be drawn and kept again.
    if (accentSettled()) {
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawPixmap(0, 0, framePixmap(l, colors, accent));
        p.restore();
    } else {
        paintFrame(p, l, colors, accent);
    }

    // Title and chip.
    p.setFont(l.titleFont);
    p.setPen(colors.text);
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(l.titleFont).elidedText(m_data.machineText, Qt::ElideRight, l.title.width()));
    if (m_data.loaded) {
        const QColor sc = machineStateColor(m_data.state, colors);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(sc, 0.14));
        p.drawRoundedRect(l.chip, l.chip.height() / 2, l.chip.height() / 2);
    }

    // Part and order lines.
    p.setFont(l.lineFont);
    const QFontMetricsF lfm(l.lineFont);
    p.setPen(colors.mutedText);
    p.drawText(l.partLine, Qt::AlignLeft | Qt::AlignVCenter,
               lfm.elidedText(m_data.partInfo, Qt::ElideRight, l.partLine.width()));
    if (!m_data.orderLine.isEmpty()) {
        QFont f = l.lineFont;
        if (m_data.late || m_data.near)
            f.setBold(true);
        p.setFont(f);
        p.setPen(m_data.late ? schemeErrorColor(colors) : m_data.near ? kAmber : colors.mutedText);
        p.drawText(l.orderLine, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(m_data.orderLine, Qt::ElideRight, l.orderLine.width()));
    }

    if (!m_data.loaded)
        return;
    if (withRing)
        paintRing(p, l, colors, accent);

    // Tiles (their grounds are in the frame).
    const auto tile = [&](const QRectF& r, const QString& label, const QString& value) {
        const TileText t = tileTextRects(r, l.labelFont, l.valueFont, s, l.wide);
        p.setFont(l.labelFont);
        p.setPen(colors.mutedText);
        p.drawText(t.label, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(l.labelFont).elidedText(label, Qt::ElideRight, t.label.width()));
        if (!value.isNull()) {
            p.setFont(fitted(l.valueFont, value, t.value.width()));
            p.setPen(colors.text);
            p.drawText(t.value, Qt::AlignLeft | Qt::AlignVCenter, value);
        }
    };
    const QString countLabel = m_data.showUnit ? m_data.countFormat.unitLabel() : QStringLiteral("MİKTAR");
    tile(l.countTile, countLabel, m_data.count > 0 ? QString() : QStringLiteral("—"));
    const bool hasTarget = m_data.targetDuration > 0;
    QString duration = QStringLiteral("—");
    if (m_data.count > 0)
        duration = hasTarget
            ? formatOneDecimal(m_data.lastDuration) + QStringLiteral(" / ") + formatOneDecimal(m_data.targetDuration)
            : formatOneDecimal(m_data.lastDuration);
    tile(l.durationTile, hasTarget ? QStringLiteral("SON / HEDEF (sn)") : QStringLiteral("SON SÜRE (sn)"), duration);
}

std::optional<MachineCard::RingGeometry> MachineCard::ringGeometry(const Layout& l)
{
    const double side = std::min(l.ring.width(), l.ring.height());
    if (side <= 4)
        return std::nullopt;
    const QRectF square(l.ring.center().x() - side / 2, l.ring.center().y() - side / 2, side, side);
    const double stroke = std::clamp(0.085 * side, 4.0, 28.0);
    return RingGeometry{square, stroke, square.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2)};
}

// The ring's value over its track (which is in the frame).
void MachineCard::paintRing(QPainter& p, const Layout& l, const AppColors& colors, const QColor& accent) const
{
    const std::optional<RingGeometry> g = ringGeometry(l);
    if (!g)
        return;
    const auto& [sq, stroke, arc] = *g;
    const double side = sq.width();
    p.setBrush(Qt::NoBrush);
    const double fraction = std::clamp(m_shownEfficiency / 100.0, 0.0, 1.0);
    if (fraction > 0) {
        p.setPen(QPen(accent, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(arc, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }
    const QString value = m_data.efficiency <= 0
        ? QStringLiteral("—")
        : QStringLiteral("%") + QString::number(qint64(roundHalfAway(m_shownEfficiency)));
    const double innerW = (side - 2 * stroke) * 0.72;
    QFont vf = fitted(fontOf(side * 0.22, QFont::ExtraBold), value, innerW);
    QFont cf = fitted(fontOf(std::max(6.0, side * 0.085), QFont::DemiBold), QStringLiteral("VERİM"), innerW);
    const double vh = QFontMetricsF(vf).height();
    const double ch = QFontMetricsF(cf).height();
    const double top = sq.center().y() - (vh + ch) / 2;
    p.setFont(vf);
    p.setPen(colors.text);
    p.drawText(QRectF(sq.left(), top, side, vh), Qt::AlignCenter, value);
    p.setFont(cf);
    p.setPen(colors.mutedText);
    p.drawText(QRectF(sq.left(), top + vh, side, ch), Qt::AlignCenter, QStringLiteral("VERİM"));
}

void MachineCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_onDoubleTap)
        m_onDoubleTap();
    QWidget::mouseDoubleClickEvent(event);
}

void MachineCard::enterEvent(QEnterEvent* event)
{
    m_hover.start();
    QWidget::enterEvent(event);
}

bool MachineCard::event(QEvent* event)
{
    // The hint waits for a full second of hovering, longer than the toolkit's own delay.
    if (event->type() == QEvent::ToolTip && m_hover.isValid() && m_hover.elapsed() < 1000) {
        const QPoint at = static_cast<QHelpEvent*>(event)->globalPos();
        QPointer<MachineCard> self(this);
        QTimer::singleShot(int(1000 - m_hover.elapsed()), this, [self, at] {
            if (self && self->underMouse())
                QToolTip::showText(at, self->toolTip(), self);
        });
        return true;
    }
    return QWidget::event(event);
}

void MachineCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_onMenu) {
        m_onMenu(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace talvoro
