#pragma once

#include "ui/shell_types.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QToolButton;
class QVBoxLayout;

namespace talvoro {

class UserSession;

// One page button of the sidebar.
class SidebarButton : public QWidget {
    Q_OBJECT
public:
    SidebarButton(NavItem item, QString hint, QWidget* parent = nullptr);
    const NavItem& item() const { return m_item; }
    const QString& hint() const { return m_hint; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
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

// The user card at the foot of the sidebar, with the theme button.
class UserCard : public QWidget {
    Q_OBJECT
public:
    explicit UserCard(UserSession& session, QWidget* parent = nullptr);
    void refresh();
    QSize sizeHint() const override { return {208, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> openThemeMenu();

    UserSession& m_session;
    QToolButton* m_themeButton = nullptr;
};

// The sidebar: logo and name, one button per allowed page with its Ctrl+n hint, the user card.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(UserSession& session, QWidget* parent = nullptr);
    void setState(const QList<NavItem>& allowed, std::optional<AppPage> current, bool connected);
    QList<SidebarButton*> buttons() const { return m_buttons; }

Q_SIGNALS:
    void openRequested(talvoro::AppPage page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSession& m_session;
    QVBoxLayout* m_buttonBox = nullptr;
    QList<SidebarButton*> m_buttons;
    UserCard* m_userCard = nullptr;
    QList<AppPage> m_shownPages;
};

// The bar above the page area: title, connection pill, clock.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const { return m_title->text(); }
    void setConnected(bool connected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QLabel* m_title = nullptr;
    QLabel* m_pill = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_date = nullptr;
    QTimer m_clock;
    bool m_connected = false;
};

// A short floating notice at the bottom of the window.
class Toast : public QLabel {
    Q_OBJECT
public:
    explicit Toast(QWidget* parent);
    void showText(const QString& text);

private:
    void place();
    QTimer m_timer;
};

// What the page area shows while no page is open.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(QWidget* parent = nullptr);
    static QString text() { return QStringLiteral("Soldaki menüden bir ekran seçin."); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace talvoro
