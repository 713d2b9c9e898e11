/*
 * Paints one sidebar entry by hand and turns a mouse release into clicked(). The owner sets
 * selection and enabled state from outside, while hover is tracked here; painting combines the
 * three. A click does not select the button, so the highlight changes only when the owner calls
 * setSelected().
 */
#include "ui/shell/sidebar_button.h"

#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

SidebarButton::SidebarButton(NavItem item, QString hint, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_hint(std::move(hint))
{
    setObjectName(u"nav_"_s + pageName(m_item.page));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(44);
    setToolTip(m_item.label);
}

void SidebarButton::setSelected(bool selected)
{
    // The sidebar calls this for its page buttons on each state change, so an unchanged value must
    // not cost a repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void SidebarButton::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.35);
    const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
    QPainterPath bg;
    bg.addRoundedRect(r, 10, 10);
    if (m_selected)
        p.fillPath(bg, AppColors::withOpacity(c.primary, 0.14));
    else if (m_hover && isEnabled())
        p.fillPath(bg, c.sidebarHover);

    const QRectF box(8, (height() - 30) / 2.0, 30, 30);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 8, 8);
    if (m_selected) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, c.primary);
        g.setColorAt(1, c.accent);
        p.fillPath(boxPath, g);
    } else {
        p.fillPath(boxPath, AppColors::withOpacity(c.overlay, 0.06));
    }
    p.setFont(iconFont(18));
    p.setPen(m_selected ? QColor(Qt::white) : c.sidebarMuted);
    p.drawText(box, Qt::AlignCenter, iconGlyph(m_selected ? m_item.selectedIcon : m_item.icon));

    QFont hintFont = font();
    hintFont.setPixelSize(11);
    // The 10 extra pixels keep the label away from the hint; without a hint the label gets that
    // room too. At a width of 208 and a hint measuring 40, the label has 208 - 48 - 50 - 4 = 106
    // pixels before it is elided.
    const int hintWidth = m_hint.isEmpty() ? 0 : QFontMetrics(hintFont).horizontalAdvance(m_hint) + 10;
    QFont labelFont = font();
    labelFont.setPixelSize(14);
    labelFont.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
    const QRect labelRect(48, 0, width() - 48 - hintWidth - 4, height());
    p.setFont(labelFont);
    p.setPen(m_selected ? c.sidebarText : c.sidebarMuted);
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(labelFont).elidedText(m_item.label, Qt::ElideRight, labelRect.width()));
    if (!m_hint.isEmpty()) {
        p.setFont(hintFont);
        p.setPen(AppColors::withOpacity(c.sidebarMuted, 0.7));
        p.drawText(QRect(width() - hintWidth - 4, 0, hintWidth, height()), Qt::AlignVCenter | Qt::AlignRight, m_hint);
    }
}

void SidebarButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The click counts on release and only inside the button, so dragging off before letting go
    // cancels it.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void SidebarButton::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void SidebarButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

} // namespace talvoro
