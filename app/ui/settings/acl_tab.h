#pragma once

#include "data/acl_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

class SettingsPanel;
template <typename T>
class SelectorCard;

// A new user's name, description and rights code; in copy mode also whether the source's live screens go along.
// With a writer it closes only once the writer has added the user: a failed write (or a name taken meanwhile)
// shows in the dialog and the input stays for another try.
class AddUserDialog : public AppDialog {
    Q_OBJECT
public:
    struct Result {
        AclUser user;
        bool copyScreens = true;
    };
    using Writer = DialogWriter<Result>;

    AddUserDialog(QStringList listedNames, std::optional<AclUser> source, QWidget* parent = nullptr);
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    // Set once the dialog closed by submitting.
    const std::optional<Result>& result() const { return m_result; }
    QLineEdit* nameField() const { return m_name; }
    // "<n>/20" under the name field.
    QLabel* nameCounter() const { return m_counter; }
    QLineEdit* descriptionField() const { return m_description; }
    QCheckBox* copyScreensBox() const { return m_copyScreens; }
    QString error() const;
    const QString& rightsCode() const { return m_rightsCode; }
    void setRightsCode(const QString& code);
    void submit();

    QPushButton* submitButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void writeStateChanged() override;

    Writer m_writer;
    QStringList m_listed;
    std::optional<AclUser> m_source;
    QString m_rightsCode;
    QLineEdit* m_name;
    QLineEdit* m_description;
    QLabel* m_counter = nullptr;
    QLabel* m_error;
    SelectorCard<QString>* m_codeCard;
    QCheckBox* m_copyScreens = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<Result> m_result;
};

// The two SETTINGS.INI lines a new user's computer needs, with a button that copies them.
class IniLinesDialog : public AppDialog {
    Q_OBJECT
public:
    IniLinesDialog(PageContext context, const QString& userName, QWidget* parent = nullptr);
    QString lines() const { return m_lines; }
    void copyLines();

private:
    PageContext m_context;
    QString m_lines;
};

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
