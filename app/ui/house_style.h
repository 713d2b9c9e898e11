#pragma once

#include "ui/theme.h"

#include <QProxyStyle>

class QPainter;
class QRectF;

namespace talvoro {

// The program's one check box, drawn in the set in effect: unticked, a rounded box outlined in the muted text colour
// (it reads on every ground of the set); ticked, the box filled with the key colour and a tick in the ink that reads
// on it; a partly ticked box (a header over some ticked rows) shows a dash instead of the tick.
enum class CheckMark { none, tick, dash };
void paintCheckBox(QPainter& p, const QRectF& box, CheckMark mark, bool enabled, const AppColors& colors);
inline constexpr int kCheckBoxSize = 18;

// The application's style: the platform's, with the check box above for every QCheckBox (the platform's own box
// hardly shows on the dark sets). It reads the colours as it paints, so a change of set needs only a repaint.
class HouseStyle : public QProxyStyle {
public:
    HouseStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Makes HouseStyle the application's style, once (applyAppTheme does it).
void installHouseStyle();

} // namespace talvoro
