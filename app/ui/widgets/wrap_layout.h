#pragma once

#include "ui/widgets/item_list_layout.h"

namespace talvoro {

// Lays its widgets out in a row that wraps onto further lines, with the same gap both ways.
class WrapLayout : public ItemListLayout {
public:
    explicit WrapLayout(QWidget* parent = nullptr, int gap = 4);

    // When the items need more than one line, share them out evenly over the lines instead of leaving a last
    // line with one item (for rows of equal items such as colour swatches).
    void setBalanced(bool balanced) { m_balanced = balanced; }
    // Items lower than their line stand in its middle instead of at its top.
    void setCentred(bool centred) { m_centred = centred; }
    void setGap(int gap)
    {
        m_gap = gap;
        invalidate();
    }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    int arrange(const QRect& rect, bool apply, int perLine) const;

    int m_gap;
    bool m_balanced = false;
    bool m_centred = false;
};

} // namespace talvoro
