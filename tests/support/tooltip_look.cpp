#include "tooltip_look.h"

#include "ui/theme.h"
#include "ui/widgets/app_menu.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::test {

namespace {

QLabel* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel"))
            return qobject_cast<QLabel*>(w);
    return nullptr;
}

} // namespace

std::optional<TooltipLook> shownTooltipLook()
{
    QLabel* tip = shownTip();
    if (!tip)
        return std::nullopt;
    tip->ensurePolished();
    const QImage image = tip->grab().toImage();
    // Inside the border, in the padding left of the text.
    const QColor fill = image.pixelColor(image.width() > 6 ? 3 : 0, image.height() / 2);
    return TooltipLook{fill, tip->palette().color(tip->foregroundRole())};
}

std::optional<TooltipLook> tooltipLookFor(QWidget* over)
{
    // A tooltip that is still shown would be reused, with the style of the widget it was first shown for.
    if (QLabel* old = shownTip())
        old->close();
    QToolTip::showText(over->mapToGlobal(over->rect().center()), u"Örnek ipucu"_s, over);
    std::optional<TooltipLook> look = shownTooltipLook();
    if (QLabel* tip = shownTip())
        tip->close();
    return look;
}

QStringList tooltipsOffLook(QWidget* root, double leastContrast)
{
    const AppColors colours = AppColors::of(root);
    QStringList found;
    // A tooltip is made as a child of its widget and goes with the next one: held by guarded pointers, passed over.
    QList<QPointer<QWidget>> widgets{root};
    for (QWidget* w : root->findChildren<QWidget*>())
        widgets << w;
    for (const QPointer<QWidget>& w : std::as_const(widgets)) {
        if (!w || w->inherits("QTipLabel") || !w->isVisible() || w->toolTip().isEmpty())
            continue;
        const QString where = QString::fromLatin1(w->metaObject()->className()) + u" \""_s + w->toolTip() + u'"';
        const std::optional<TooltipLook> look = tooltipLookFor(w);
        if (!look)
            found << where + u": no tooltip"_s;
        else if (look->fill.rgba() != colours.pageBackground.rgba() || contrastRatio(look->text, look->fill) < leastContrast)
            found << where + u": "_s + look->text.name() + u" on "_s + look->fill.name(QColor::HexArgb);
    }
    return found;
}

QStringList iconButtonsOffLook(QWidget* root)
{
    const QColor primary = AppColors::of(root).primary;
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const auto tintOf = [&primary](const QColor& was) {
        return QColor::fromRgbF(was.redF() * 0.88f + primary.redF() * 0.12f,
                                was.greenF() * 0.88f + primary.greenF() * 0.12f,
                                was.blueF() * 0.88f + primary.blueF() * 0.12f);
    };
    // Whether `is` lies between `was` and its tint, channel by channel: the tint in part (a rounded edge) or whole.
    const auto onTheWay = [](const QColor& was, const QColor& tint, const QColor& is) {
        const auto within = [](int a, int b, int v) { return v >= std::min(a, b) - 3 && v <= std::max(a, b) + 3; };
        return within(was.red(), tint.red(), is.red()) && within(was.green(), tint.green(), is.green())
            && within(was.blue(), tint.blue(), is.blue());
    };
    QStringList found;
    for (QToolButton* button : root->findChildren<QToolButton*>()) {
        // Only a button shown whole: one scrolled out of its view leaves other widgets where it would be. A button
        // raised or not, and one that paints its glyph itself (the rows' "İşlemler"); not the icons inside a field.
        const bool painted = qobject_cast<ActionMenuButton*>(button) != nullptr;
        if (!button->isVisible() || !button->isEnabled() || (button->icon().isNull() && !painted)
            || button->toolButtonStyle() != Qt::ToolButtonIconOnly || qobject_cast<QLineEdit*>(button->parentWidget())
            || button->visibleRegion() != QRegion(button->rect()))
            continue;
        // Read off the window, whose fill is opaque, with and without the pointer over the button.
        QWidget* top = button->window();
        const QRect area(button->mapTo(top, QPoint()), button->size());
        const QImage calm = top->grab(area).toImage();
        button->setAttribute(Qt::WA_UnderMouse, true);
        const QImage hovered = top->grab(area).toImage();
        button->setAttribute(Qt::WA_UnderMouse, false);
        // The colour behind the glyph: the one most pixels have.
        QHash<QRgb, int> counts;
        for (int y = 0; y < calm.height(); ++y)
            for (int x = 0; x < calm.width(); ++x)
                ++counts[calm.pixel(x, y)];
        QRgb ground = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(ground))
                ground = it.key();
        // A button that is not auto-raised shows its look at rest too: its ground is what lies beside it (above or
        // left of it), not a panel of its own.
        bool panel = false;
        if (!button->autoRaise()) {
            const QImage around = top->grab(area.adjusted(-1, -1, 0, 0)).toImage();
            const QColor ground0 = QColor::fromRgb(ground);
            const auto near = [&](const QColor& c) { return distance(c, ground0) <= 3; };
            panel = !near(around.pixelColor(0, around.height() / 2)) && !near(around.pixelColor(around.width() / 2, 0));
        }
        // Each pixel stays as it was (the rounded corners, the glyph, a frame) or takes the tint over it; the ground
        // takes exactly the tint, so a grey or a panel of another colour shows there; elsewhere a frame or a panel
        // moves pixels further than the tint can.
        int tinted = 0;
        int off = 0;
        for (int y = 0; y < calm.height(); ++y) {
            for (int x = 0; x < calm.width(); ++x) {
                const QColor was = calm.pixelColor(x, y);
                const QColor is = hovered.pixelColor(x, y);
                const QColor tint = tintOf(was);
                const int moved = distance(is, was);
                if (calm.pixel(x, y) == ground ? !onTheWay(was, tint, is) : moved > distance(tint, was) + 24)
                    ++off;
                else if (moved > 0)
                    ++tinted;
            }
        }
        if (panel)
            found << u"\""_s + button->toolTip() + u"\": a panel of its own at rest"_s;
        else if (off > 0 || tinted * 3 < calm.width() * calm.height())
            found << u"\""_s + button->toolTip() + u"\": "_s + QString::number(off) + u" pixels off the tint, "_s
                    + QString::number(tinted) + u" tinted of "_s + QString::number(calm.width() * calm.height());
    }
    return found;
}

bool outlinedLook(QWidget* button)
{
    QWidget* top = button->window();
    const QPoint at = button->mapTo(top, QPoint());
    const QImage image = top->grab().toImage();
    const int middle = at.y() + button->height() / 2;
    const QColor frame = image.pixelColor(at.x(), middle);
    const QColor inside = image.pixelColor(at.x() + button->width() / 2, at.y() + 3);
    const QColor beside = image.pixelColor(at.x() - 2, middle);
    const QColor border = AppColors::of(button).border;
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    return distance(frame, border) <= 6 && distance(inside, beside) <= 3;
}

} // namespace talvoro::test
