#pragma once

#include "ui/app_dialog.h"

class QLineEdit;
class QPushButton;

namespace talvoro {

// "Makinaya isim ver": one field with the machine's display name; Kaydet or Enter closes with the text.
class RenameMachineDialog : public AppDialog {
    Q_OBJECT
public:
    RenameMachineDialog(const QString& text, QWidget* parent);
    QString text() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLineEdit* m_field;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace talvoro
