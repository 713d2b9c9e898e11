#include "tooltip_look.h"

#include "ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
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

} // namespace talvoro::test
