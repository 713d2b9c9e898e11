#include "ui/widgets/hover_panel.h"

#include "ui/colour_mix.h"
#include "ui/theme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvoro {

namespace {
constexpr int kShadow = 6;
} // namespace

HoverPanel::HoverPanel(QWidget* child, QMargins padding, qreal radius, std::optional<QLinearGradient> gradient,
                       QWidget* parent)
    : QWidget(parent), m_radius(radius), m_gradient(std::move(gradient))
{
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding + QMargins(1, 1, 1, kShadow));
    m_anim.setDuration(160);
    m_anim.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_amount = v.toDouble();
        update();
    });
    setChild(child);
}

void HoverPanel::setChild(QWidget* child)
{
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void HoverPanel::setGradient(std::optional<QLinearGradient> gradient)
{
    m_gradient = std::move(gradient);
    update();
}

void HoverPanel::animateTo(double target)
{
    // Starts from wherever the previous animation stood.
    m_anim.stop();
    m_anim.setStartValue(m_amount);
    m_anim.setEndValue(target);
    m_anim.start();
}

void HoverPanel::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    animateTo(1);
    QWidget::enterEvent(event);
}

void HoverPanel::leaveEvent(QEvent* event)
{
    m_hovered = false;
    animateTo(0);
    QWidget::leaveEvent(event);
}

void HoverPanel::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -kShadow + 0.5);
    if (m_amount > 0) {
        // A soft shadow below the box: a few widening translucent rings.
        for (int i = kShadow; i >= 1; --i) {
            QPainterPath s;
            s.addRoundedRect(box.translated(0, i * 0.6).adjusted(-i * 0.3, 0, i * 0.3, i * 0.4), m_radius + i,
                             m_radius + i);
            p.fillPath(s, AppColors::withOpacity(c.primary, 0.14 * m_amount / kShadow));
        }
    }
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    if (m_gradient) {
        QLinearGradient g = *m_gradient;
        g.setStart(box.topLeft());
        g.setFinalStop(box.bottomRight());
        p.fillPath(path, g);
    } else {
        p.fillPath(path, c.surface);
    }
    p.setPen(QPen(mixColours(c.border, c.primary, 0.55 * m_amount), 1));
    p.drawPath(path);
}

Splitter::Splitter(Qt::Orientation axis, QWidget* parent) : QWidget(parent), m_axis(axis)
{
    setAttribute(Qt::WA_Hover);
    if (axis == Qt::Horizontal) {
        setFixedWidth(16);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(16);
        setCursor(Qt::SplitVCursor);
    }
}

void Splitter::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal thick = m_hovered ? 3 : 1;
    const QRectF r = rect();
    const QRectF bar = m_axis == Qt::Horizontal ? QRectF(r.center().x() - thick / 2, r.top(), thick, r.height())
                                                : QRectF(r.left(), r.center().y() - thick / 2, r.width(), thick);
    p.fillRect(bar, m_hovered ? c.primary : c.border);
}

void Splitter::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void Splitter::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_last = event->globalPosition();
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPointF now = event->globalPosition();
    const qreal delta = m_axis == Qt::Horizontal ? now.x() - m_last.x() : now.y() - m_last.y();
    m_last = now;
    if (delta != 0)
        Q_EMIT dragged(delta);
}

void Splitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    Q_EMIT dragEnded();
}

} // namespace talvoro
