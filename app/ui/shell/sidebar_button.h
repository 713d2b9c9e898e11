/*
 * Declares the sidebar's button, which owns copies of its entry and hint and reports clicks
 * without knowing what they lead to.
 */
#pragma once

#include "ui/shell/shell_types.h"

#include <QWidget>

namespace talvoro {

// One page button of the sidebar.
class SidebarButton : public QWidget {
    Q_OBJECT
public:
    SidebarButton(NavItem item, QString hint, QWidget* parent = nullptr);
    const NavItem& item() const { return m_item; }
    const QString& hint() const { return m_hint; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The width is the sidebar's fixed 232 less its two margins of 12; the height equals the fixed
    // one set in the constructor.
    QSize sizeHint() const override { return {208, 44}; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    NavItem m_item;
    QString m_hint;
    bool m_selected = false;
    bool m_hover = false;
};

} // namespace talvoro
