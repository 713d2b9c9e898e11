#pragma once

#include <QLinearGradient>
#include <QMargins>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace talvoro {

// Below a panel's body, within its frame: the panels' corner radius, so that a body filling the panel (a grid, a
// list) ends above the curve instead of painting its square corners over the rounded ones and the foot.
constexpr int kPanelBodyFoot = 14;

// The framed panel for cards, tiles and panel bodies; its frame lights up while the pointer is over it.
class HoverPanel : public QWidget {
    Q_OBJECT
public:
    explicit HoverPanel(QWidget* child = nullptr, QMargins padding = {}, qreal radius = 14,
                        std::optional<QLinearGradient> gradient = std::nullopt, QWidget* parent = nullptr);

    void setChild(QWidget* child);
    // A new background (the colours of a gradient follow the colour set).
    void setGradient(std::optional<QLinearGradient> gradient);
    QWidget* child() const { return m_child; }
    bool hovered() const { return m_hovered; }
    // 0 = plain look, 1 = lit look.
    double hoverAmount() const { return m_amount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateTo(double target);

    QWidget* m_child = nullptr;
    qreal m_radius;
    std::optional<QLinearGradient> m_gradient;
    bool m_hovered = false;
    double m_amount = 0;
    QVariantAnimation m_anim;
};

// The drag handle between two panes; it moves nothing itself and reports the drag along its axis.
class Splitter : public QWidget {
    Q_OBJECT
public:
    explicit Splitter(Qt::Orientation axis, QWidget* parent = nullptr);
    Qt::Orientation axis() const { return m_axis; }
    bool hovered() const { return m_hovered; }

Q_SIGNALS:
    void dragged(qreal delta);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Orientation m_axis;
    bool m_hovered = false;
    bool m_dragging = false;
    QPointF m_last;
};

} // namespace talvoro
