#pragma once

#include "ui/live/live_logic.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvoro {

class RollingNumber;
struct AppColors;

// The motions of the state chip as shares of one 1400 ms beat (t in 0..1).
double heartScaleAt(double t);
double rippleScaleAt(double t);
double rippleOpacityAt(double t);
// The red glow's opacity over the beat: 0.25 → 1 → 0.25.
double pulseAt(double t);

QColor machineStateColor(MachineState state, const AppColors& colors);

// One machine on the live page: title, state chip, part and order lines, efficiency ring, count and cycle
// times, all scaled with the card's cell. Reads its data only; reports a double click and a right click.
class MachineCard : public QWidget {
    Q_OBJECT
public:
    using MenuCallback = std::function<void(const QPoint& globalPos)>;

    MachineCard(MachineCardData data, std::function<void()> onDoubleTap, MenuCallback onMenu,
                QWidget* parent = nullptr);

    void setData(const MachineCardData& data);
    const MachineCardData& data() const { return m_data; }
    // Whether the card's screen is the one shown; hidden cards stop their motion.
    void setScreenVisible(bool visible);
    bool beating() const;
    double shownEfficiency() const { return m_shownEfficiency; }
    // Where the ring and the count tile lie at the current size (tests).
    QRectF ringRect() const;
    QRectF countTileRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    QColor accentTarget() const;
    void syncBeat();
    void syncCount();
    void placeCount();
    void applyTheme();

    MachineCardData m_data;
    std::function<void()> m_onDoubleTap;
    MenuCallback m_onMenu;
    bool m_visible = true;
    QVariantAnimation* m_beat = nullptr; // made on first use
    QVariantAnimation m_ring;
    QVariantAnimation m_accent;
    QVariantAnimation m_spin;
    double m_shownEfficiency = 0.0;
    QColor m_accentColor;
    RollingNumber* m_count = nullptr;
    // What the count was last fitted to; a refresh that changes none of it leaves the count as it is.
    struct CountPlacement {
        QString text;
        QSize size;
        bool orderLine = false;
        QColor colour;
        bool operator==(const CountPlacement&) const = default;
    };
    std::optional<CountPlacement> m_countPlaced;
    QElapsedTimer m_hover;
};

} // namespace talvoro
