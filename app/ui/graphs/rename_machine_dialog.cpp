#include "ui/graphs/rename_machine_dialog.h"

#include "ui/theme.h"
#include "ui/themed_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

RenameMachineDialog::RenameMachineDialog(const QString& text, QWidget* parent) : AppDialog(parent)
{
    setObjectName(u"RenameMachineDialog"_s);
    setWindowTitle(u"Makinaya isim ver"_s);
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(u"Makinaya isim ver"_s, this);
    setThemedStyleSheet(title, u"font-size: 16px; font-weight: 600; color: @text;"_s);
    layout->addWidget(title);
    auto* label = new QLabel(u"Makina adı"_s, this);
    setThemedStyleSheet(label, u"font-size: 12px; font-weight: 600; color: @mutedText;"_s);
    layout->addWidget(label);
    m_field = new QLineEdit(text, this);
    m_field->setMaxLength(100); // machines.MACHINETEXT
    m_field->setMinimumHeight(36);
    label->setBuddy(m_field);
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Vazgeç"_s, this);
    m_cancel->setFlat(true);
    m_save = new QPushButton(u"Kaydet"_s, this);
    m_save->setDefault(true);
    setThemedStyleSheet(m_save, u"QPushButton { background: @primary; color: white; border: none; }"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    m_field->setFocus();
    m_field->selectAll();
}

QString RenameMachineDialog::text() const
{
    return m_field->text();
}

} // namespace talvoro
