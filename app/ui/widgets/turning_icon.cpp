/*
 * Draws an arc whose angle follows a repeating animation. TurningIcon and the icon engines it
 * hands out share one turn value: the animation writes it and asks the target to repaint, and the
 * engine reads it while painting. An icon thus turns without being set anew.
 */
#include "ui/widgets/turning_icon.h"

#include "ui/widgets/painted_icon_engine.h"

#include <QIconEngine>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace talvoro {

namespace {

class TurningIconEngine final : public PaintedIconEngine {
public:
    TurningIconEngine(std::shared_ptr<const double> turn, QColor colour) : m_turn(std::move(turn)), m_colour(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const double pen = std::max(2.0, rect.width() / 7.0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(m_colour, pen, Qt::SolidLine, Qt::RoundCap));
        const QRectF box = QRectF(rect).adjusted(pen, pen, -pen, -pen);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus turns
        // the arc clockwise: a turn of 0.25 starts it at -90 degrees. The span of 270 leaves a
        // quarter open.
        painter->drawArc(box, int(-*m_turn * 360 * 16), 270 * 16);
        painter->restore();
    }
    QIconEngine* clone() const override { return new TurningIconEngine(m_turn, m_colour); }
    QString key() const override { return QStringLiteral("talvoro-turning"); }

private:
    // Shared ownership: an icon may outlive the TurningIcon and then keeps the last turn.
    std::shared_ptr<const double> m_turn;
    QColor m_colour;
};

} // namespace

TurningIcon::TurningIcon(QObject* parent) : QObject(parent), m_turn(std::make_shared<double>(0))
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(1000);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        *m_turn = value.toDouble();
        if (m_target)
            m_target->update();
    });
}

QIcon TurningIcon::icon(const QColor& colour) const
{
    return QIcon(new TurningIconEngine(m_turn, colour));
}

void TurningIcon::setTarget(QWidget* widget)
{
    m_target = widget;
    // A new target while the animation runs takes over at the current turn, without a restart.
    if (!widget)
        m_animation.stop();
    else if (m_animation.state() != QAbstractAnimation::Running)
        m_animation.start();
}

} // namespace talvoro
