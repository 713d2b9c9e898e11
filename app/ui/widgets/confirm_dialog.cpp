/*
 * Builds a yes/no question box and the styled pieces it is made of, which other dialogs can use as
 * well. The constructor stacks title, text and button row, then wires the two buttons to reject
 * and accept. The coroutine at the end shows the box, suspends until it closes and turns the
 * result code into a bool.
 */
#include "ui/widgets/confirm_dialog.h"

#include "ui/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// Restyles the button from the current colours and can be called repeatedly. The first call also
// subscribes the button to theme changes; the dynamic property marks that this has happened, so
// the calls made from the lambda add no second connection.
void styleFilledButton(QPushButton* button, bool danger)
{
    const AppColors colors = AppColors::of(button);
    const QColor fill = danger ? schemeErrorColor(colors) : colors.primary;
    const QColor ink = inkOnFill(fill);
    // HexArgb keeps the alpha of the faded disabled colours; plain name() would drop it.
    button->setStyleSheet(u"QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 8px;"
                          " padding: 6px 16px; font-weight: 600; }"
                          "QPushButton:disabled { background: %3; color: %4; border-color: %3; }"_s.arg(
                              fill.name(), ink.name(), AppColors::withOpacity(fill, 0.35).name(QColor::HexArgb),
                              AppColors::withOpacity(ink, 0.7).name(QColor::HexArgb)));
    // The fill and its ink follow every change of set.
    const bool followed = button->property("filledDanger").isValid();
    // Stored rather than captured, so a later call with another danger value also decides the
    // colour after the next theme change.
    button->setProperty("filledDanger", danger);
    if (!followed)
        QObject::connect(&AppThemes::instance(), &AppThemes::applied, button,
                         [button] { styleFilledButton(button, button->property("filledDanger").toBool()); });
}

QLabel* dialogTitle(const QString& text, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    // Left to detect the format itself, QLabel could render a title containing tags as markup.
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    f.setPixelSize(18);
    f.setBold(true);
    heading->setFont(f);
    return heading;
}

// Both out pointers must be non-null. The buttons belong to parent, but the returned row has no
// owner until the caller adds it to a layout.
QHBoxLayout* dialogButtons(QWidget* parent, const QString& noLabel, const QString& yesLabel, QPushButton** no,
                           QPushButton** yes, bool danger)
{
    auto* row = new QHBoxLayout();
    row->addStretch();
    *no = new QPushButton(noLabel, parent);
    (*no)->setFlat(true);
    *yes = new QPushButton(yesLabel, parent);
    styleFilledButton(*yes, danger);
    row->addWidget(*no);
    row->addWidget(*yes);
    return row;
}

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel, bool danger,
                             QWidget* parent, const QString& cancelLabel)
    : AppDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    if (!title.isEmpty()) // a question that says it all needs no heading
        layout->addWidget(dialogTitle(title, this));
    m_text = new QLabel(text, this);
    m_text->setTextFormat(Qt::PlainText); // order numbers and names are shown as typed
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(380);
    m_text->setMaximumWidth(520);
    layout->addWidget(m_text);
    layout->addLayout(dialogButtons(this, cancelLabel, confirmLabel, &m_cancel, &m_confirm, danger));
    m_confirm->setDefault(true);
    m_cancel->setObjectName(u"confirmNo"_s);
    m_confirm->setObjectName(u"confirmYes"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<bool> askConfirm(QWidget* parent, QString title, QString text, QString confirmLabel, bool danger,
                             QString cancelLabel)
{
    DialogHandle<ConfirmDialog> dialog(new ConfirmDialog(title, text, confirmLabel, danger, parent, cancelLabel));
    const int result = co_await openAndWait(dialog.get());
    // Escape ends in reject, so it yields false like the cancel button.
    co_return result == QDialog::Accepted;
}

} // namespace talvoro
