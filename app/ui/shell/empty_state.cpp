/*
 * Paints a rounded card with an icon above a one-line hint, directly in paintEvent and without
 * child widgets, taking its colours from the theme at each paint.
 */
#include "ui/shell/empty_state.h"

#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

EmptyState::EmptyState(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"EmptyState"_s);
}

void EmptyState::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);
    // Icon and hint are placed from the centre: the 70-pixel icon box ends there and the text
    // starts 6 pixels below, so with the centre at y = 200 they begin at 130 and 206.
    const QPoint centre = rect().center();
    p.setFont(iconFont(56));
    p.setPen(AppColors::withOpacity(c.mutedText, 0.6));
    p.drawText(QRect(centre.x() - 40, centre.y() - 70, 80, 70), Qt::AlignCenter, iconGlyph(u"dashboard"_s));
    QFont f = font();
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(c.mutedText);
    p.drawText(QRect(0, centre.y() + 6, width(), 24), Qt::AlignCenter, text());
}

} // namespace talvoro
