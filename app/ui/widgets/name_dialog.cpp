#include "ui/widgets/name_dialog.h"

#include "ui/themed_style.h"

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
    label->setBuddy(m_field);
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Vazgeç"_s, this);
    m_cancel->setFlat(true);
    m_confirm = new QPushButton(texts.confirm, this);
    m_confirm->setDefault(true);
    setThemedStyleSheet(m_confirm,
                        u"QPushButton { background: @primary; color: white; border: none; padding: 6px 16px; }"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    m_field->setFocus();
    m_field->selectAll();
}

QString NameDialog::text() const
{
    return m_field->text();
}

} // namespace talvoro
