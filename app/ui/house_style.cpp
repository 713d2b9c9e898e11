/*
 * Draws the program's check box in place of the platform's own. The style answers Qt's request for
 * the check box indicator, and for its width and height, by itself and hands other elements and
 * metrics to the base style. Each paint turns the option's state flags into a mark, takes the
 * colours from the widget and leaves the drawing to paintCheckBox. Size and drawing share
 * kCheckBoxSize, so the room a layout reserves matches the box painted in it.
 */
#include "ui/house_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOption>

namespace talvoro {

void paintCheckBox(QPainter& p, const QRectF& box, CheckMark mark, bool enabled, const AppColors& colors)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the painter's present opacity, so an outer fade is kept: at 0.5 a disabled
    // box is drawn at 0.2.
    p.setOpacity(p.opacity() * (enabled ? 1.0 : 0.4));
    if (mark == CheckMark::none) {
        p.setPen(QPen(colors.mutedText, 1.5));
        p.setBrush(Qt::NoBrush);
        // A pen 1.5 wide straddles its path; moving the path in by half of that keeps the outline
        // inside the box.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        p.restore();
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colors.primary);
    p.drawRoundedRect(box, 4, 4);
    p.setPen(QPen(inkOnFill(colors.primary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (mark == CheckMark::tick) {
        // Fractions of the box let the tick scale with it: in an 18 wide box at the origin it runs
        // from (4.32, 9.36) by (7.74, 12.6) to (13.86, 5.76).
        path.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        path.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
        path.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
    } else {
        path.moveTo(box.left() + box.width() * 0.26, box.center().y());
        path.lineTo(box.right() - box.width() * 0.26, box.center().y());
    }
    p.drawPath(path);
    p.restore();
}

HouseStyle::HouseStyle() = default;

void HouseStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox || !option || !painter) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const State state = option->state;
    const CheckMark mark = state.testFlag(State_On) ? CheckMark::tick
        : state.testFlag(State_NoChange)            ? CheckMark::dash
                                                    : CheckMark::none;
    // The centre is taken in floating point, as QRect's own would be cut to whole pixels: a 21
    // wide rect at 0 has its centre at 10.5, so the box starts at 1.5.
    const QPointF centre = QRectF(option->rect).center();
    const QRectF box(centre.x() - kCheckBoxSize / 2.0, centre.y() - kCheckBoxSize / 2.0, kCheckBoxSize, kCheckBoxSize);
    paintCheckBox(*painter, box, mark, state.testFlag(State_Enabled), AppColors::of(widget));
}

int HouseStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return kCheckBoxSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void installHouseStyle()
{
    // The pointer clears itself when the application deletes the style, so it never dangles and a
    // later call can install a new one. Without a QApplication, as in a program with no widgets,
    // nothing is created.
    static QPointer<HouseStyle> installed;
    if (installed || !qobject_cast<QApplication*>(qApp))
        return;
    installed = new HouseStyle;
    QApplication::setStyle(installed); // the application owns it
}

} // namespace talvoro
