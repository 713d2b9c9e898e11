/*
 * Paints one report card by hand and signals a left click with the card's index. The selected and
 * hover flags are its only changing state: a change stores the flag and schedules a repaint, and
 * paintEvent works out the look from the flags, the theme and the report kind. A click does not
 * select the card by itself; the selection changes only through setSelected. The text boxes and
 * the badge ink come from free functions that depend on their arguments alone.
 */
#include "ui/reports/report_card.h"

#include "ui/colour_mix.h"
#include "ui/reports/report_cards_layout.h"
#include "ui/reports/reports_logic.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

ReportCard::ReportCard(int index, QWidget* parent) : QWidget(parent), m_index(index)
{
    // A fixed height; the grid widens the card to fill its row.
    setFixedHeight(kReportCardHeight);
    setMinimumWidth(kReportCardWidth);
    setMaximumWidth(kReportCardMaxWidth);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(reportKinds().value(index).title);
}

void ReportCard::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ReportCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The widget that got the press also gets the release, even outside its area, so dragging off
    // the card before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_index);
}

void ReportCard::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void ReportCard::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

QColor reportBadgeInk(const QColor& badge, const AppColors& colors, bool selected)
{
    // The badge tint is translucent, so the ink is chosen against the colour that results on
    // screen: first the card, then the badge tint over it. The shares 0.10 and 0.14 match the
    // opacities in paintEvent and have to change together with them.
    const QColor card = selected ? mixColours(colors.surface, colors.primary, 0.10) : colors.surface;
    return readableInk(badge, mixColours(card, badge, 0.14), colors);
}

ReportCardText reportCardText(const QSize& card, const QFont& titleFont, const QFont& bodyFont)
{
    // A margin of 14 on both sides, hence the 28 taken off the width: a card 250 wide leaves 222
    // for text.
    const double left = 14;
    const double width = card.width() - 28;
    const double titleHeight = QFontMetricsF(titleFont).lineSpacing();
    const double line = QFontMetricsF(bodyFont).lineSpacing();
    ReportCardText text;
    // The icon square ends at 14 + 34 = 48, so the title starts 6 below it.
    text.title = QRectF(left, 54, width, titleHeight);
    text.firstLine = QRectF(left, text.title.bottom() + 4, width, line);
    text.secondLine = text.firstLine.translated(0, line);
    // The periods sit at the foot, under the card's margin, not right under the description.
    text.periods = QRectF(left, card.height() - 12 - line, width, line);
    return text;
}

void ReportCard::paintEvent(QPaintEvent*)
{
    // The index must be a valid position in reportKinds(), as this access has no fallback.
    const ReportKind& kind = reportKinds()[m_index];
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border is centred on its path. Drawn 2 wide when selected, it reaches 1 pixel outwards,
    // and the inset keeps that inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(frame, 12, 12);
    p.fillPath(path, m_selected ? AppColors::withOpacity(c.primary, 0.10) : c.surface);
    p.setPen(QPen(m_selected ? c.primary : (m_hover ? AppColors::withOpacity(c.primary, 0.6) : c.border),
                  m_selected ? 2.0 : 1.0));
    p.drawPath(path);

    // Icon in a tinted square.
    const QRectF iconBox(14, 14, 34, 34);
    QPainterPath iconPath;
    iconPath.addRoundedRect(iconBox, 8, 8);
    p.fillPath(iconPath, AppColors::withOpacity(c.primary, 0.14));
    p.setFont(iconFont(20));
    p.setPen(c.primary);
    p.drawText(iconBox, Qt::AlignCenter, iconGlyph(kind.icon));

    // Badges at the right.
    QFont badgeFont = font();
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::Bold);
    p.setFont(badgeFont);
    const QFontMetricsF bm(badgeFont);
    double x = width() - 14;
    const QStringList badges = kind.badges();
    // Placed from the right edge leftwards, so the list is walked backwards to read in its own
    // order. On a card 250 wide x starts at 236; a badge 30 wide takes 206 to 236, and the next
    // one ends at 200.
    for (auto it = badges.crbegin(); it != badges.crend(); ++it) {
        const QColor colour = *it == u"PDF"_s ? kPdfRed : kXlsxGreen;
        const double w = bm.horizontalAdvance(*it) + 12;
        const QRectF box(x - w, 18, w, 18);
        QPainterPath b;
        b.addRoundedRect(box, 5, 5);
        p.fillPath(b, AppColors::withOpacity(colour, 0.14));
        p.setPen(reportBadgeInk(colour, c, m_selected));
        p.drawText(box, Qt::AlignCenter, *it);
        x -= w + 6;
    }

    // Title, description on at most two lines, periods at the bottom.
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::Bold);
    QFont bodyFont = font();
    bodyFont.setPixelSize(11);
    // Measured with the same fonts that draw below, so the boxes match the height of the text.
    const ReportCardText boxes = reportCardText(size(), titleFont, bodyFont);
    p.setFont(titleFont);
    p.setPen(c.text);
    const double textWidth = boxes.title.width();
    p.drawText(boxes.title, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(kind.title, Qt::ElideRight, textWidth));

    p.setFont(bodyFont);
    p.setPen(c.mutedText);
    const QFontMetricsF fm(bodyFont);
    // Two lines broken at blanks; the rest of the text is cut with an ellipsis.
    QStringList words = kind.description.split(u' ');
    QString first;
    // Words move to the first line while they fit. The first word is taken even when it is too
    // wide, so the line is not left empty while there is text.
    while (!words.isEmpty()) {
        const QString next = first.isEmpty() ? words.first() : first + u' ' + words.first();
        if (fm.horizontalAdvance(next) > textWidth && !first.isEmpty())
            break;
        first = next;
        words.removeFirst();
    }
    // Whatever the first line did not take goes here; when it took every word, this is an empty
    // string and nothing is drawn.
    const QString second = fm.elidedText(words.join(u' '), Qt::ElideRight, textWidth);
    p.drawText(boxes.firstLine, Qt::AlignLeft | Qt::AlignVCenter, first);
    p.drawText(boxes.secondLine, Qt::AlignLeft | Qt::AlignVCenter, second);

    QFont periodFont = bodyFont;
    periodFont.setWeight(QFont::DemiBold);
    p.setFont(periodFont);
    p.setPen(m_selected ? c.primary : c.secondaryText);
    p.drawText(boxes.periods, Qt::AlignLeft | Qt::AlignVCenter, kind.periodLine());
}

} // namespace talvoro
