#pragma once

#include "data/settings_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"
#include "ui/settings/display_settings.h"
#include "ui/widgets/name_dialog.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

class ScreenMachinePanels;
class SettingsPanel;
template <typename T>
class SelectorCard;

// Asks for a new screen's name.
class NewScreenDialog : public NameDialog {
    Q_OBJECT
public:
    explicit NewScreenDialog(QWidget* parent = nullptr);
};

// Users' live screens: choose a user, make a screen, put machines on it (at most 20) or take them off, delete a
// screen; below the screens, the user's live settings. A new screen lives only here until its first machine.
// Failures of its loads and changes reach only the debug log.
class UserScreensTab : public QWidget {
    Q_OBJECT
public:
    explicit UserScreensTab(PageContext context, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> selectUser(const QString& userName);
    QCoro::Task<void> selectScreen(const QString& screen);
    QCoro::Task<void> addScreen();
    QCoro::Task<void> deleteScreen();
    QCoro::Task<void> add(const IdText& machine);
    QCoro::Task<void> remove(const IdText& machine);

    const QStringList& screens() const { return m_screens; }
    const QList<IdText>& screenMachines() const { return m_screenMachines; }
    const std::optional<QString>& chosenUser() const { return m_user; }
    const std::optional<QString>& selectedScreen() const { return m_selected; }
    ScreenMachinePanels* machinePanels() const { return m_panels; }
    UserLiveSettings* form() const { return m_form; }
    QToolButton* deleteButton() const { return m_delete; }
    QString screensEmptyText() const;

private:
    UiTask loadAll();
    UiTask loadScreens();
    UiTask loadScreenMachines();
    UiTask selectUserTask(QString userName);
    UiTask selectScreenTask(QString screen);
    UiTask addScreenTask();
    UiTask deleteScreenTask();
    UiTask addTask(IdText machine);
    UiTask removeTask(IdText machine);
    void redraw();

    PageContext m_context;
    QList<IdText> m_users;
    QList<IdText> m_machines;
    QStringList m_screens;
    QList<IdText> m_screenMachines;
    std::optional<QString> m_user;
    std::optional<QString> m_selected;
    SelectorCard<QString>* m_userCard;
    SettingsPanel* m_screenPanel;
    QVBoxLayout* m_screenRows;
    QWidget* m_screenBody;
    QVBoxLayout* m_left;
    QToolButton* m_delete;
    QToolButton* m_new;
    QPointer<UserLiveSettings> m_form;
    ScreenMachinePanels* m_panels;
};

} // namespace talvoro
