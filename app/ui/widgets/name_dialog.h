#pragma once

#include "ui/app_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace talvoro {

// Asks for one name: the heading, the labelled field, "Vazgeç" and the confirming button; Enter in the field
// confirms too. The text is handed back as typed (the caller trims and checks it). With a writer it closes only
// once the writer has stored the text: a failed write shows under the field and the text stays for another try.
class NameDialog : public AppDialog {
    Q_OBJECT
public:
    struct Texts {
        QString title;   // window title and heading
        QString label;   // above the field
        QString confirm; // the confirming button
    };
    using Writer = DialogWriter<QString>;

    NameDialog(const Texts& texts, const QString& text, QWidget* parent);

    void setWriter(Writer writer) { m_writer = std::move(writer); }
    QString text() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }

private:
    void confirm();
    void writeStateChanged() override;

    Writer m_writer;
    QLineEdit* m_field;
    QLabel* m_error;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

} // namespace talvoro
