#pragma once

#include "data/acl_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QStringList>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talvoro {

template <typename T>
class SelectorCard;

// The filled button of the rights tab and its dialogs (a themed sheet, for setThemedStyleSheet).
QString aclFilledButtonStyle();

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

} // namespace talvoro
