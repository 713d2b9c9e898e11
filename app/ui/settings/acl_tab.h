#pragma once

#include "data/acl_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"
#include "ui/settings/acl_user_dialogs.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

class SettingsPanel;

// Users, their blocked rights and allowed machine types, for the privileged account.
class AclTab : public QWidget {
    Q_OBJECT
public:
    AclTab(PageContext context, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> select(const AclUser& user);
    QCoro::Task<void> save();
    QCoro::Task<void> addUser();
    QCoro::Task<void> copyUser();
    QCoro::Task<void> deleteUser();
    void revert();
    void setTagAllowed(int tagId, bool allowed);
    void setTypeAllowed(const QString& type, bool allowed);

    const QList<AclUser>& users() const { return m_users; }
    const QList<AclTagRow>& tags() const { return m_tags; }
    const std::optional<AclUser>& selected() const { return m_selected; }
    const std::optional<UserAcl>& stored() const { return m_stored; }
    const std::optional<UserAcl>& edited() const { return m_edited; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    bool dirty() const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* revertButton() const { return m_revert; }
    QCheckBox* tagSwitch(int tagId) const { return m_tagSwitches.value(tagId); }
    QCheckBox* typeBox(const QString& type) const { return m_typeBoxes.value(type); }
    QLabel* unitWarning() const { return m_unitWarning; }

private:
    UiTask loadTask();
    UiTask selectTask(AclUser user);
    UiTask saveTask();
    UiTask addTask();
    UiTask copyTask();
    UiTask deleteTask();
    // Reads the users again after a refusal: one deleted elsewhere leaves the list (and the editor), one added
    // elsewhere joins it.
    UiTask reloadUsers();
    // A new user joins the list, is selected when its rights were read, and its SETTINGS.INI lines are shown before
    // the notice.
    UiTask welcome(AclUser user, std::optional<UserAcl> rights, QString notice);
    // Asks whether unsaved edits may go; true when there are none.
    QCoro::Task<bool> mayDropEdits();
    void showUser(const AclUser& user, const UserAcl& rights);
    void buildUsers();
    void buildEditor();
    void sync();

    PageContext m_context;
    QList<AclUser> m_users;
    QList<AclTagRow> m_tags;
    QStringList m_types;
    std::optional<AclUser> m_selected;
    std::optional<UserAcl> m_stored;
    std::optional<UserAcl> m_edited;
    bool m_loading = true;
    bool m_busy = false;
    QString m_error;

    QStackedLayout* m_stack;
    QLabel* m_status;
    QVBoxLayout* m_userRows;
    QWidget* m_userBody;
    QPushButton* m_add;
    SettingsPanel* m_rightsPanel;
    QWidget* m_actions;
    QPushButton* m_copy;
    QPushButton* m_delete;
    QPushButton* m_revert;
    QPushButton* m_save;
    QVBoxLayout* m_editorHolder;
    QPointer<QWidget> m_editor;
    QHash<int, QCheckBox*> m_tagSwitches;
    QHash<QString, QCheckBox*> m_typeBoxes;
    QLabel* m_unitWarning = nullptr;
};

} // namespace talvoro
