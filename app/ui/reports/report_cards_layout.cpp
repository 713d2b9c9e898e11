/*
 * Works out one column count and card width for all report groups, then places a group's cards row
 * by row from it. heightForWidth and setGeometry both ask reportCardGrid with the same group
 * sizes, so the height reserved matches the rows placed, and groups of equal width line up.
 */
#include "ui/reports/report_cards_layout.h"

#include <algorithm>

namespace talvoro {

ReportCardGrid reportCardGrid(int width, const QList<int>& groupSizes)
{
    // Adding one gap to the width lets each card count with its gap: 774 gives 786 / 262 = 3
    // columns. A narrower view still gets one.
    const int fit = std::max(1, (width + kReportCardGap) / (kReportCardWidth + kReportCardGap));
    int columns = 1;
    for (const int n : groupSizes) {
        if (n <= 0)
            continue;
        // Both divisions round up. With room for 3, a group of 4 needs 2 rows and so 2 columns; a
        // group of 5 needs 3. The largest need wins.
        const int rows = (n + fit - 1) / fit;
        columns = std::max(columns, (n + rows - 1) / rows);
    }
    const int cardWidth = (width - (columns - 1) * kReportCardGap) / columns;
    return {columns, std::clamp(cardWidth, kReportCardWidth, kReportCardMaxWidth)};
}

ReportCardsLayout::ReportCardsLayout(QWidget* parent, QList<int> groupSizes)
    : ItemListLayout(parent), m_groupSizes(std::move(groupSizes))
{}

int ReportCardsLayout::heightForWidth(int width) const
{
    if (m_items.isEmpty())
        return 0;
    const int columns = reportCardGrid(width, m_groupSizes).columns;
    const int rows = (int(m_items.size()) + columns - 1) / columns;
    return rows * kReportCardHeight + (rows - 1) * kReportCardGap;
}

QSize ReportCardsLayout::sizeHint() const
{
    // One line of cards at their least width; heightForWidth gives the height of the grid.
    const int n = int(m_items.size());
    return {n * kReportCardWidth + std::max(0, n - 1) * kReportCardGap, n ? kReportCardHeight : 0};
}

QSize ReportCardsLayout::minimumSize() const
{
    return {kReportCardWidth, m_items.isEmpty() ? 0 : kReportCardHeight};
}

void ReportCardsLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const ReportCardGrid grid = reportCardGrid(rect.width(), m_groupSizes);
    for (int i = 0; i < m_items.size(); ++i) {
        const int column = i % grid.columns, row = i / grid.columns;
        m_items[i]->setGeometry(QRect(rect.x() + column * (grid.cardWidth + kReportCardGap),
                                      rect.y() + row * (kReportCardHeight + kReportCardGap), grid.cardWidth,
                                      kReportCardHeight));
    }
}

} // namespace talvoro
