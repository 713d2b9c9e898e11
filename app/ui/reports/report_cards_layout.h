#pragma once

#include "ui/widgets/item_list_layout.h"

#include <QList>

namespace talvoro {

inline constexpr int kReportCardWidth = 250;
inline constexpr int kReportCardMaxWidth = 480;
inline constexpr int kReportCardHeight = 140;
inline constexpr int kReportCardGap = 12;

// The columns the report cards stand in at a width, the same for every group, and how wide each card is.
struct ReportCardGrid {
    int columns = 1;
    int cardWidth = kReportCardWidth;
    friend bool operator==(const ReportCardGrid&, const ReportCardGrid&) = default;
};

// As many columns as cards of their least width fit; fewer when each group then still needs as many rows and
// fills them evenly (four cards in three columns would leave one alone). The cards widen to fill the width, up
// to their greatest width.
ReportCardGrid reportCardGrid(int width, const QList<int>& groupSizes);

// One group's cards in the grid that reportCardGrid gives for the width and every group's size.
class ReportCardsLayout : public ItemListLayout {
public:
    ReportCardsLayout(QWidget* parent, QList<int> groupSizes);
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<int> m_groupSizes;
};

} // namespace talvoro
