#pragma once

#include <QWidget>

class QGridLayout;

namespace talvoro {

// One row: a leading part at the left and a trailing part at the right. When the row is narrower than both parts
// need, the trailing part moves under the leading one (still at the right), so that neither is squeezed and cut.
class TwoPartRow : public QWidget {
public:
    TwoPartRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent = nullptr);

    bool isWrapped() const { return m_wrapped; }
    // Checks again after a part's texts changed; a resize checks by itself.
    void fit();
    // As narrow as the wider part: a narrower row wraps rather than forcing its window wider.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QWidget* m_leading;
    QWidget* m_trailing;
    QGridLayout* m_grid;
    int m_spacing;
    bool m_wrapped = false;
};

} // namespace talvoro
