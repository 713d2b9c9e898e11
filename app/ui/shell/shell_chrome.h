#pragma once

#include "core/app_settings.h"
#include "ui/shell/shell_types.h"

#include <QDateTime>

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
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
    // The privileged account's menu of all users; the chosen name is reported by userChosen.
    QCoro::Task<void> openUserMenu();

Q_SIGNALS:
    void userChosen(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<void> openThemeMenu();

    UserSession& m_session;
    QToolButton* m_themeButton = nullptr;
    QLabel* m_expand = nullptr;
};

// The sidebar: logo and name, one button per allowed page with its Ctrl+n hint, the user card.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(UserSession& session, QWidget* parent = nullptr);
    void setState(const QList<NavItem>& allowed, std::optional<AppPage> current, bool connected);
    QList<SidebarButton*> buttons() const { return m_buttons; }
    // Shown only when the session allows tag 1040.
    SidebarButton* updateButton() const { return m_update; }
    QLabel* updateInfo() const { return m_updateInfo; }
    void setUpdateInfo(const std::optional<QString>& text);
    UserCard* userCard() const { return m_userCard; }

Q_SIGNALS:
    void openRequested(talvoro::AppPage page);
    void updateRequested();
    void userChangeRequested(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSession& m_session;
    QVBoxLayout* m_buttonBox = nullptr;
    QList<SidebarButton*> m_buttons;
    UserCard* m_userCard = nullptr;
    SidebarButton* m_update = nullptr;
    QLabel* m_updateInfo = nullptr;
    QVariantAnimation m_infoAnim;
    QList<AppPage> m_shownPages;
};

// The pill's texts and band: elapsed is the time since the last ping.
QString pillLabel(bool connected, const IniEntries& servers, const QString& host);
QString pillTooltip(bool connected, qint64 elapsedMs, const IniEntries& servers, const QString& host,
                    qint64 pingIntervalMs = 60000);
double pillBandFraction(qint64 elapsedMs, qint64 pingIntervalMs = 60000);

// The connection state with the countdown to the next ping; for the privileged account the server menu.
class ConnectionPill : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionPill(int repaintMs = 1000, QWidget* parent = nullptr);
    void setState(bool connected, QDateTime lastPing, qint64 pingIntervalMs, IniEntries servers, QString host);
    QString label() const { return pillLabel(m_connected, m_servers, m_host); }
    QString tooltipText() const;
    double bandFraction() const;
    QSize sizeHint() const override;
    QCoro::Task<void> openServerMenu();

Q_SIGNALS:
    void serverChosen(const QString& address);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qint64 elapsedMs() const;
    void tick();

    bool m_connected = false;
    QDateTime m_lastPing;
    qint64 m_pingIntervalMs = 60000;
    IniEntries m_servers;
    QString m_host;
    QTimer m_timer;
};

// The bar above the page area: title, connection pill, clock.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(int clockMs = 1000, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const { return m_title->text(); }
    void setConnected(bool connected);
    ConnectionPill* pill() const { return m_pill; }
    QString timeText() const { return m_time->text(); }
    QString dateText() const { return m_date->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QLabel* m_title = nullptr;
    ConnectionPill* m_pill = nullptr;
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
