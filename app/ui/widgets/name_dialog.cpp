/*
 * Builds a small form around one text field and passes its text on when confirmed. The confirming
 * button leads to confirm(), which hands the writer and the text to the base dialog's
 * writeOrAccept. The base's busy() and writeFailed() are then turned into the look of the field,
 * the error line and the buttons by writeStateChanged().
 */
#include "ui/widgets/name_dialog.h"

#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

NameDialog::NameDialog(const Texts& texts, const QString& text, QWidget* parent) : AppDialog(parent)
{
    setWindowTitle(texts.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(texts.title, this);
    setThemedStyleSheet(title, u"font-size: 16px; font-weight: 600; color: @text;"_s);
    layout->addWidget(title);
    auto* label = new QLabel(texts.label, this);
    setThemedStyleSheet(label, u"font-size: 12px; font-weight: 600; color: @mutedText;"_s);
    layout->addWidget(label);
    m_field = new QLineEdit(text, this);
    m_field->setMinimumHeight(36);
    // The buddy lets a mnemonic in the label's text move the focus to the field.
    label->setBuddy(m_field);
    layout->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    setThemedStyleSheet(m_error, u"font-weight: 600; color: @error;"_s);
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Vazgeç"_s, this);
    m_cancel->setFlat(true);
    m_confirm = new QPushButton(texts.confirm, this);
    m_confirm->setDefault(true); // Enter in the field confirms, once
    styleFilledButton(m_confirm); // the program's one filled look, as high as "Vazgeç"
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &NameDialog::confirm);
    m_field->setFocus();
    // With the given text selected, the first key typed replaces it whole.
    m_field->selectAll();
}

void NameDialog::confirm()
{
    // A confirmation that comes while a write is running is dropped, so it starts no second one.
    if (busy())
        return;
    writeOrAccept(m_writer, text());
}

void NameDialog::writeStateChanged()
{
    const std::optional<QString>& failure = writeFailed();
    m_error->setText(failure.value_or(QString()));
    // No failure empties and hides the line, which clears the message of an earlier try.
    m_error->setVisible(failure.has_value());
    // Read-only rather than disabled: a disabled field would lose the keyboard focus.
    m_field->setReadOnly(busy());
    m_confirm->setEnabled(!busy());
    m_cancel->setEnabled(!busy());
}

QString NameDialog::text() const
{
    return m_field->text();
}

} // namespace talvoro
