#pragma once

#include "ui/app_dialog.h"

class QLineEdit;
class QPushButton;

namespace talvoro {

// Asks for one name: the heading, the labelled field, "Vazgeç" and the confirming button; Enter in the field
// confirms too. The text is handed back as typed (the caller trims and checks it).
class NameDialog : public AppDialog {
    Q_OBJECT
public:
    struct Texts {
        QString title;   // window title and heading
        QString label;   // above the field
        QString confirm; // the confirming button
    };
    NameDialog(const Texts& texts, const QString& text, QWidget* parent);

    QString text() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLineEdit* m_field;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

} // namespace talvoro
