/*
 * Lays out, paints and hit-tests a wrapping row of chips. chipRects() is the one source of
 * geometry: the size hints, the painting and the mouse handling call it afresh, so what is drawn
 * and what can be pressed agree. A click only emits the index; the highlight moves when
 * setSelectedIndex() is called.
 */
#include "ui/widgets/screen_groups.h"

#include "ui/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
constexpr int kGap = 8;
constexpr int kChipHeight = 32;
constexpr int kChipPadding = 14;
} // namespace

GroupChips::GroupChips(QStringList names, int selectedIndex, QWidget* parent)
    : QWidget(parent), m_names(std::move(names)), m_selected(selectedIndex)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth() only when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
}

void GroupChips::setNames(const QStringList& names)
{
    // The selected index is kept, so it now marks whichever name stands at that position.
    m_names = names;
    updateGeometry();
    update();
}

void GroupChips::setSelectedIndex(int index)
{
    // An index outside the list, such as -1, highlights no chip.
    m_selected = index;
    update();
}

QFont GroupChips::chipFont() const
{
    // Measuring and painting share this font; a lighter one in the measuring would make the chips
    // too narrow for their texts.
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    return f;
}

QList<QRect> GroupChips::chipRects(int width) const
{
    const QFontMetrics fm(chipFont());
    QList<QRect> rects;
    int x = 0;
    int y = 0;
    for (const QString& name : m_names) {
        const int w = fm.horizontalAdvance(name) + 2 * kChipPadding;
        // In a width of 200, chips of 90, 90 and 60 px start at 0 and 98, and the third, which
        // would end at 256, wraps to y = 40. The test for x > 0 keeps a chip wider than the row
        // from leaving an empty row above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kChipHeight + kGap;
        }
        rects.append(QRect(x, y, w, kChipHeight));
        x += w + kGap;
    }
    return rects;
}

int GroupChips::heightForWidth(int width) const
{
    const QList<QRect> rects = chipRects(width);
    // QRect::bottom() is the last row of pixels inside, hence the 1: two rows end at 71 and need
    // 72.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

QSize GroupChips::sizeHint() const
{
    // At the greatest widget width the chips stay in one row, which makes that row the preferred
    // size.
    const QList<QRect> rects = chipRects(QWIDGETSIZE_MAX);
    return rects.isEmpty() ? QSize(0, 0) : QSize(rects.last().right() + 1, kChipHeight);
}

void GroupChips::paintEvent(QPaintEvent*)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(chipFont());
    const QList<QRect> rects = chipRects(width());
    for (int i = 0; i < rects.size(); ++i) {
        const bool on = i == m_selected;
        const QRectF r = QRectF(rects[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, on ? colors.primary : colors.surface);
        p.setPen(QPen(colors.border, 1));
        p.drawPath(path);
        p.setPen(on ? QColor(Qt::white) : colors.mutedText);
        p.drawText(r, Qt::AlignCenter, m_names[i]);
    }
}

void GroupChips::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release in a gap between chips hits no rectangle and emits nothing.
    const QList<QRect> rects = chipRects(width());
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(event->position().toPoint())) {
            Q_EMIT selected(i);
            return;
        }
}

} // namespace talvoro
