#pragma once

#include "ui/live/live_logic.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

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
// The state chip's dot and label: the state colour, but an off machine's grey would stand on a grey pill, so
// its ink is that grey deepened towards the text colour, to be read in light and dark sets alike.
QColor machineChipInk(MachineState state, const AppColors& colors);

// Qt's raster drawing hands a run of 96 spans or more to worker threads, which for the small moving pieces of the
// live page costs far more in wake-ups than the drawing itself. An image or a plain fill under a rectangle clip
// is copied directly, but under a clip of several rectangles (a paint region) it goes span by span, one a line:
// so paint runs once per rectangle of the region with the painter clipped to it.
void paintRectByRect(QPainter& painter, const QRegion& region, const std::function<void(const QRect&)>& paint);
// An antialiased round shape gives several spans a line, up to a dozen near its top and bottom: one taller than
// 18 device lines is drawn band by band, each band at most 12 device lines under its own clip.
inline constexpr int kRoundShapeWholeLines = 18;
inline constexpr int kRoundShapeBandLines = 12;
void paintInBands(QPainter& painter, const QRectF& bounds, qreal devicePixelRatio, const std::function<void()>& paint);

// One machine on the live page: title, state chip, part and order lines, efficiency ring, count and cycle
// times, all scaled with the card's cell. Reads its data only; reports a double click and a right click.
class MachineCard : public QWidget {
    Q_OBJECT
public:
    using MenuCallback = std::function<void(const QPoint& globalPos)>;

    MachineCard(MachineCardData data, std::function<void()> onDoubleTap, MenuCallback onMenu,
                QWidget* parent = nullptr);
    ~MachineCard() override;

    void setData(const MachineCardData& data);
    const MachineCardData& data() const { return m_data; }
    // Whether the card's screen is the one shown; hidden cards stop their motion.
    void setScreenVisible(bool visible);
    bool beating() const;
    // Where the card's beat stands (0..1 of 1400 ms from when it began); every beating card reads it off one clock.
    double beatPhase() const;
    // A change of the ring's value or of the state colour is still being shown.
    bool changing() const;
    double shownEfficiency() const { return m_shownEfficiency; }
    // Where the ring and the count tile lie at the current size (tests).
    QRectF ringRect() const;
    QRectF countTileRect() const;
    // What the card copies onto the screen on every paint (tests).
    const QImage& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class BeatClock;

    struct Layout {
        double s = 1;
        QRectF body;
        double radius = 14;
        double pad = 14;
        QRectF title;
        QRectF chip;
        QPointF dot;
        QRectF partLine;
        QRectF orderLine;
        QRectF values;
        bool wide = true;
        QRectF ring;
        QRectF countTile;
        QRectF durationTile;
        QFont titleFont, chipFont, lineFont, labelFont, valueFont;
        QRect motion;        // what the beating dot and its ripple can touch
        QRegion band;        // what a pulse of the red glow repaints: the card less the body's two straight middles
        QRect sides[2];      // the band's left and right strips (of one height) where the body's edges run straight
        QRect spinner;       // the loading spinner's box
        double glowPeak = 0; // the glow's strongest opacity at full pulse
    };
    // What the looks were drawn for; any difference draws them again.
    struct StillKey {
        QSize size;
        qreal pixelRatio = 0;
        QRgb accent = 0;
        QRgb ground = 0;
        double ring = -1; // the ring's shown value, or -1 while it moves (then it is drawn over the layer)
        quint64 generation = 0;
        bool operator==(const StillKey&) const = default;
    };

    const Layout& layout() const;
    QColor accentTarget() const;
    QColor currentAccent() const;
    void syncBeat();
    void finishChanges();
    void onBeatFrame();
    void syncCount();
    void placeCount();
    void applyTheme();
    void contentChanged();
    void updateLooks(const AppColors& colors, const QColor& accent);
    void paintStill(QPainter& p, const Layout& l, const AppColors& colors, const QColor& accent, bool withRing) const;
    struct RingGeometry {
        QRectF square;
        double stroke = 0;
        QRectF arc; // the stroke's middle line
    };
    static std::optional<RingGeometry> ringGeometry(const Layout& l);
    // The accent stands at a state's colour, not on its way between two: only then are the shared layers used.
    bool accentSettled() const;
    void paintFrame(QPainter& p, const Layout& l, const AppColors& colors, const QColor& accent) const;
    QPixmap framePixmap(const Layout& l, const AppColors& colors, const QColor& accent) const;
    void paintRing(QPainter& p, const Layout& l, const AppColors& colors, const QColor& accent) const;
    void paintGlow(QPainter& p, const Layout& l, const QColor& accent) const;
    QPixmap glowPixmap(const Layout& l, const QColor& accent) const;
    bool sidesAlike(const Layout& l);
    QRegion paintSides(QPainter& p, const Layout& l, const QRegion& region, double glowOpacity);

    MachineCardData m_data;
    std::function<void()> m_onDoubleTap;
    MenuCallback m_onMenu;
    bool m_visible = true;
    int m_beatStart = -1; // when the beat began on the shared clock, within one beat; -1 while still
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

    mutable std::optional<Layout> m_layout;
    // Everything that stands still (body, texts, tiles, ring at rest) over the page's ground, drawn once and copied
    // on every paint; for a waiting card the same again with the glow at full strength under the body. Each pixel
    // is linear in the glow's opacity, so the first with the second over it at the pulse's opacity shows what the
    // ground, the glow at that opacity and the still layer would: two copies a frame instead of three layers.
    // The chip's label lies over the beating dot's ripple, so it has its own small layer.
    QImage m_look;
    QImage m_glowingLook;
    QPixmap m_chipLabel;
    QPointF m_chipLabelAt;
    StillKey m_stillKey;
    // Whether every row of each side strip is alike in both looks (unknown until asked), and both strips as a
    // pulse frame shows them, made from one composed row.
    std::optional<bool> m_sidesAlike;
    QImage m_sideStrips;
    quint64 m_generation = 0;
    // What the last beat frame asked to show; a frame that would show the same is skipped.
    double m_shownMotion[3] = {-1, -1, -1};
    int m_shownGlow = -1;
    // How many steps of the display the glow's strongest pixel moves from none to full glow (0 until drawn).
    double m_glowSteps = 0;
};

} // namespace talvoro
