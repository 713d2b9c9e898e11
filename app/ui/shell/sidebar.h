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

// The short answer of the update button: a rounded box tinted in the key colour, the info icon centred at its
// left and the text beside it on at most two lines, cut with an ellipsis.
class UpdateInfoBox : public QWidget {
public:
    explicit UpdateInfoBox(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    // The text as drawn at the current width.
    QStringList lines() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int width) const;
    QFont textFont() const;
    QString m_text;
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
    UpdateInfoBox* updateInfo() const { return m_updateInfo; }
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
    UpdateInfoBox* m_updateInfo = nullptr;
    QVariantAnimation m_infoAnim;
    QList<AppPage> m_shownPages;
};

} // namespace talvoro
