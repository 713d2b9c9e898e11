#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <memory>

class QWidget;

namespace talvoro {

// A turning arc that stands in a button as its icon while the button's work runs: it takes the icon's place, so
// the button's text stays where it was. It turns only while it has a widget to repaint.
class TurningIcon : public QObject {
public:
    explicit TurningIcon(QObject* parent = nullptr);

    // The icon to set on the widget; it draws the arc at the current turn in the colour given.
    QIcon icon(const QColor& colour) const;
    // The widget that shows the icon and is repainted as it turns; none stops the turning.
    void setTarget(QWidget* widget);
    QWidget* target() const { return m_target; }

private:
    std::shared_ptr<double> m_turn; // 0 to 1, shared with the icons handed out
    QVariantAnimation m_animation;
    QPointer<QWidget> m_target;
};

} // namespace talvoro
