#pragma once

#include "ui/app_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace talvoro {

// Fills a button with the key colour, or with the error colour for a dangerous action.
void styleFilledButton(QPushButton* button, bool danger = false);

// The bold title line of the program's dialogs.
QLabel* dialogTitle(const QString& text, QWidget* parent);

// The closing row of a dialog: a flat button that answers no and a filled one that answers yes, at the right.
// The dialog connects them.
QHBoxLayout* dialogButtons(QWidget* parent, const QString& noLabel, const QString& yesLabel, QPushButton** no,
                           QPushButton** yes, bool danger = false);

// A yes/no question: a text button that answers no and a filled button with the confirm label. Closing it any
// other way answers no. An empty title leaves out the title line.
class ConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel, bool danger, QWidget* parent,
                  const QString& cancelLabel = QString::fromUtf16(u"Vazgeç"));

    QLabel* textLabel() const { return m_text; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_text = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Opens the question over the parent and answers true only for the confirm button.
QCoro::Task<bool> askConfirm(QWidget* parent, QString title, QString text, QString confirmLabel, bool danger,
                             QString cancelLabel = QString::fromUtf16(u"Vazgeç"));

} // namespace talvoro
