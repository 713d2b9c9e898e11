#pragma once

#include "ui/shell/shell_types.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace talvoro {

class SidebarButton;
class UserCard;
class UserSession;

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

} // namespace talvoro
