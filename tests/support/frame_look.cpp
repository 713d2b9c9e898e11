#include "frame_look.h"

#include "ui/widgets/hover_panel.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/titled_panel.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::test {

namespace {

// The frames' corner radius is 14 or more: the body is sampled this far in from a corner of the border.
constexpr int kNear = 6;
constexpr int kFar = 11;

QImage drawn(QWidget* frame, bool children)
{
    QImage image(frame->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    frame->render(&image, QPoint(), QRegion(), children ? QWidget::DrawChildren : QWidget::RenderFlags());
    return image;
}

bool differ(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8
        || std::abs(qAlpha(a) - qAlpha(b)) > 8;
}

// A pixel of the frame's own border and what lies outside it: not fully covered by the frame's fill, or beside one
// that is not (or beside the widget's edge).
bool onRing(const QImage& alone, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= alone.width() || ny >= alone.height() || qAlpha(alone.pixel(nx, ny)) < 255)
                return true;
        }
    return false;
}

QString nameOf(QWidget* frame)
{
    QString title;
    if (auto* titled = qobject_cast<TitledPanel*>(frame))
        title = titled->title();
    if (title.isEmpty())
        for (const QLabel* label : frame->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().trimmed().isEmpty()) {
                title = label->text().simplified().left(40);
                break;
            }
    return QString::fromLatin1(frame->metaObject()->className()) + u" \""_s + title + u"\" "_s
        + QString::number(frame->width()) + u"×"_s + QString::number(frame->height());
}

} // namespace

QStringList framesOff(QWidget* root)
{
    QList<QWidget*> frames;
    for (QWidget* w : root->findChildren<QWidget*>())
        if ((qobject_cast<HoverPanel*>(w) || qobject_cast<PageFrame*>(w)) && w->isVisible() && w->width() > 2 * kFar
            && w->height() > 2 * kFar)
            frames << w;
    QStringList found;
    for (QWidget* frame : std::as_const(frames)) {
        const QImage alone = drawn(frame, false);
        const QImage whole = drawn(frame, true);
        const int w = alone.width();
        const int h = alone.height();
        // The box of the border, read along the middle lines (a panel keeps a band below it for its shadow).
        int left = 0, right = w - 1, top = 0, bottom = h - 1;
        while (left < w / 2 && qAlpha(alone.pixel(left, h / 2)) < 255)
            ++left;
        while (right > w / 2 && qAlpha(alone.pixel(right, h / 2)) < 255)
            --right;
        while (top < h / 2 && qAlpha(alone.pixel(w / 2, top)) < 255)
            ++top;
        while (bottom > h / 2 && qAlpha(alone.pixel(w / 2, bottom)) < 255)
            --bottom;
        const int corner = 16;
        const auto part = [&](int x, int y) {
            const bool atLeft = x < left + corner;
            const bool atRight = x > right - corner;
            const bool atTop = y < top + corner;
            const bool atBottom = y > bottom - corner;
            if (atTop && atLeft)
                return u"top-left corner"_s;
            if (atTop && atRight)
                return u"top-right corner"_s;
            if (atBottom && atLeft)
                return u"bottom-left corner"_s;
            if (atBottom && atRight)
                return u"bottom-right corner"_s;
            if (y > bottom - 2)
                return u"foot"_s;
            if (y < top + 2)
                return u"top line"_s;
            return atLeft ? u"left line"_s : u"right line"_s;
        };
        QStringList parts;
        const auto look = [&](int x, int y) {
            if (onRing(alone, x, y) && differ(alone.pixel(x, y), whole.pixel(x, y))) {
                const QString p = part(x, y) + u" covered"_s;
                if (!parts.contains(p))
                    parts << p;
            }
        };
        // Only the bands along the edges hold the ring.
        for (int y = 0; y < h; ++y) {
            const bool across = y < top + corner || y > bottom - corner;
            for (int x = 0; x < w; ++x) {
                if (!across && x == left + corner)
                    x = std::max(x, right - corner + 1);
                look(x, y);
            }
        }
        // The body at each corner: two points inside the curve, apart in both directions so that a grid's line
        // crosses at most one of them.
        const std::array<std::pair<int, int>, 4> corners{
            {{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
        const std::array<QString, 4> names{u"top-left"_s, u"top-right"_s, u"bottom-left"_s, u"bottom-right"_s};
        for (size_t i = 0; i < corners.size(); ++i) {
            const int sx = corners[i].first == left ? 1 : -1;
            const int sy = corners[i].second == top ? 1 : -1;
            const QPoint a(corners[i].first + sx * kNear, corners[i].second + sy * kFar);
            const QPoint b(corners[i].first + sx * kFar, corners[i].second + sy * kNear);
            if (differ(alone.pixel(a), whole.pixel(a)) && differ(alone.pixel(b), whole.pixel(b)))
                parts << names[i] + u" body not the frame's colour"_s;
        }
        if (!parts.isEmpty())
            found << nameOf(frame) + u": "_s + parts.join(u", "_s);
    }
    return found;
}

} // namespace talvoro::test
