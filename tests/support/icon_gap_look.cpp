/*
 * Measures the drawn gap between a button's icon and its text by comparing pixels. Each fitting
 * button is grabbed twice, once as it is and once with a plain square for its icon; the second
 * image tells where the icon's box lies, the first where the ink inside and after it stands.
 * Buttons for which one of these can't be found are passed over, not reported.
 */
#include "icon_gap_look.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::test {

namespace {

bool showsIconBesideText(QAbstractButton* button)
{
    if (button->icon().isNull() || button->text().isEmpty())
        return false;
    // A push button has no style setting for this, while a tool button shows both only in the
    // style asked for below.
    if (qobject_cast<QPushButton*>(button))
        return true;
    auto* tool = qobject_cast<QToolButton*>(button);
    return tool && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
}

int distance(QRgb a, QRgb b)
{
    // Sums the three channel differences, from 0 to 765; alpha is ignored.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

QStringList iconsTouchingText(QWidget* root, int leastGap)
{
    QStringList found;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        // A button partly clipped or covered is skipped too.
        if (!button->isVisible() || !showsIconBesideText(button) || button->visibleRegion() != QRegion(button->rect()))
            continue;
        const QImage drawn = button->grab().toImage();
        // The same button with an opaque square where the icon goes: the same layout, the icon's box made plain.
        const QIcon icon = button->icon();
        const qreal ratio = button->devicePixelRatioF();
        QPixmap square(button->iconSize() * ratio);
        // The pixmap holds iconSize times ratio pixels, so with its ratio set it takes the same
        // room in the layout as the icon.
        square.setDevicePixelRatio(ratio);
        const QColor marker(0xFF, 0x00, 0xFF);
        square.fill(marker);
        button->setIcon(QIcon(square));
        const QImage marked = button->grab().toImage();
        // Puts the real icon back, so the button under test is left with the icon it had.
        button->setIcon(icon);

        // The box starts inside out, so the first marker pixel sets all four sides; right stays -1
        // if none is found.
        int left = marked.width();
        int right = -1;
        int top = marked.height();
        int bottom = -1;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x)
                if (distance(marked.pixel(x, y), marker.rgb()) < 12) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < 0)
            continue;
        // The ground is the colour most pixels of the icon's rows have; ink is what stands off it.
        QHash<QRgb, int> counts;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ++counts[drawn.pixel(x, y)];
        QRgb ground = 0;
        // A colour not counted yet has the value 0, so the starting ground loses to the first real
        // entry.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(ground))
                ground = it.key();
        const auto inkAt = [&](int x) {
            for (int y = top; y <= bottom; ++y)
                if (distance(drawn.pixel(x, y), ground) > 60)
                    return true;
            return false;
        };
        // Runs on to the last inked column of the box, whereas the text search below stops at its
        // first.
        int iconInk = -1;
        for (int x = left; x <= right; ++x)
            if (inkAt(x))
                iconInk = x;
        int textInk = -1;
        for (int x = right + 1; x < drawn.width() && textInk < 0; ++x)
            if (inkAt(x))
                textInk = x;
        if (iconInk < 0 || textInk < 0)
            continue;
        // Counts the empty columns between the two, in logical pixels: ink at 40 and 53 with ratio
        // 2 gives 12 / 2 = 6, which passes a leastGap of 6.
        const int gap = qRound((textInk - iconInk - 1) / ratio);
        if (gap < leastGap)
            found << QString::fromLatin1(button->metaObject()->className()) + u" \""_s + button->text() + u"\": "_s
                    + QString::number(gap) + u" px"_s;
    }
    return found;
}

} // namespace talvoro::test
