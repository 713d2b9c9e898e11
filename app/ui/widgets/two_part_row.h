#pragma once

#include <QWidget>

class QGridLayout;

namespace talvoro {

// One row: a leading part at the left and a trailing part at the right. When the row is narrower than both parts
// need, the trailing part moves under the leading one (still at the right), so that neither is squeezed and cut.
class TwoPartRow : public QWidget {
public:
    TwoPartRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent = nullptr);

    // As narrow as the wider part: a narrower row wraps rather than forcing its window wider.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Wraps or unwraps for the row's width and the parts' size hints.
    void fit();
    void place();

    QWidget* m_leading;
    QWidget* m_trailing;
    QGridLayout* m_grid;
    bool m_wrapped = false;
};

} // namespace talvoro
