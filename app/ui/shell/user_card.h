#pragma once

#include "ui/ui_task.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QToolButton;

namespace talvoro {

class UserSession;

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
    UiTask userMenu();
    UiTask themeMenu();

    UserSession& m_session;
    QToolButton* m_themeButton = nullptr;
    QLabel* m_expand = nullptr;
};

} // namespace talvoro
