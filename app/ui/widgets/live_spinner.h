/*
 * Paints a three-quarter arc whose start angle follows a looping one-second animation: a new value
 * asks for a repaint, and the paint reads the current value back.
 */
#pragma once

#include "ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace talvoro {

// A turning arc in the key colour while something loads; it turns only while shown.
class LiveSpinner : public QWidget {
public:
    explicit LiveSpinner(QWidget* parent = nullptr, int diameter = 36) : QWidget(parent), m_diameter(diameter)
    {
        // The round-capped 4 px pen reaches 2 px past the arc's box, so the extra 8 px keep it
        // from being clipped.
        setMinimumSize(diameter + 8, diameter + 8);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(1.0);
        m_turn.setDuration(1000);
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    void showEvent(QShowEvent*) override { m_turn.start(); }
    void hideEvent(QHideEvent*) override { m_turn.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::of(this).primary, 4, Qt::SolidLine, Qt::RoundCap));
        const double r = m_diameter / 2.0;
        const QRectF box(width() / 2.0 - r, height() / 2.0 - r, m_diameter, m_diameter);
        // drawArc counts in sixteenths of a degree, counter-clockwise when positive: a value of
        // 0.25 gives -1440, a quarter turn clockwise.
        p.drawArc(box, int(-m_turn.currentValue().toDouble() * 360 * 16), 270 * 16);
    }

private:
    int m_diameter;
    QVariantAnimation m_turn;
};

} // namespace talvoro
