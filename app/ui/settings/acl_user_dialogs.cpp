/*
 * Provides the two dialogs shown around creating a user, and the filled button style.
 * AddUserDialog serves both a new user and a copy; the presence of a source user decides its
 * title, starting rights code and extra checkbox. submit() checks the name, stores the result and
 * passes it to the writer set by the opener, and writeStateChanged() shows the progress or failure
 * of that write. IniLinesDialog then displays the settings lines for the new name and can put them
 * on the clipboard.
 */
#include "ui/settings/acl_user_dialogs.h"

#include "ui/settings/settings_logic.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/confirm_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// The @ names are colour tokens and not valid Qt style syntax, so this text has to go through
// setThemedStyleSheet(). The :disabled rule is needed because the plain one would otherwise keep
// the primary colour on a disabled button.
QString aclFilledButtonStyle()
{
    return u"QPushButton { background: @primary; color: @onPrimary; border: none; padding: 6px 14px; }"
           "QPushButton:disabled { background: @mutedText/25; color: @mutedText; }"_s;
}

// --- add-user dialog ----------------------------------------------------------------------------------------

AddUserDialog::AddUserDialog(QStringList listedNames, std::optional<AclUser> source, QWidget* parent)
    : AppDialog(parent), m_listed(std::move(listedNames)), m_source(std::move(source))
{
    setObjectName(u"AddUserDialog"_s);
    const QString title = m_source ? m_source->userName + u" kullanıcısını kopyala"_s : u"Yeni kullanıcı"_s;
    setWindowTitle(title);
    // Set before the card is built below, as the card takes m_rightsCode as its starting value. A
    // copy thus begins with the source's code, which can still be changed.
    if (m_source)
        m_rightsCode = m_source->rightsCode;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    auto* heading = new QLabel(title, this);
    setThemedStyleSheet(heading, u"font-size: 16px; font-weight: 600; color: @text;"_s);
    layout->addWidget(heading);

    auto* nameLabel = new QLabel(u"Kullanıcı adı"_s, this);
    setThemedStyleSheet(nameLabel, u"font-size: 12px; font-weight: 600; color: @mutedText;"_s);
    layout->addWidget(nameLabel);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"userName"_s);
    m_name->setMaxLength(20);
    m_name->setMinimumHeight(36);
    m_name->setFixedWidth(360);
    nameLabel->setBuddy(m_name);
    layout->addWidget(m_name);
    auto* hint = new QLabel(u"SETTINGS.INI içindeki USERID ile aynı olmalı."_s, this);
    setThemedStyleSheet(hint, u"font-size: 12px; color: @mutedText;"_s);
    // The hint at the left, the character counter of the capped field at the right.
    auto* hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->addWidget(hint, 1);
    m_counter = new QLabel(this);
    m_counter->setObjectName(u"nameCounter"_s);
    setThemedStyleSheet(m_counter, u"font-size: 12px; color: @mutedText;"_s);
    hintRow->addWidget(m_counter, 0, Qt::AlignRight);
    layout->addLayout(hintRow);
    // Shows used and permitted length: 7 characters in this field give "7/20".
    const auto count = [this] {
        m_counter->setText(u"%1/%2"_s.arg(m_name->text().size()).arg(m_name->maxLength()));
    };
    // Called once by hand, because textChanged does not fire for a field that starts empty. The
    // signal is textChanged and not textEdited so that text set by code is counted too.
    count();
    connect(m_name, &QLineEdit::textChanged, this, count);
    m_error = new QLabel(this);
    m_error->setObjectName(u"error"_s);
    setThemedStyleSheet(m_error, u"font-size: 12px; color: @error;"_s);
    m_error->hide();
    layout->addWidget(m_error);

    auto* descLabel = new QLabel(u"Ad soyad"_s, this);
    setThemedStyleSheet(descLabel, u"font-size: 12px; font-weight: 600; color: @mutedText;"_s);
    layout->addWidget(descLabel);
    m_description = new QLineEdit(this);
    m_description->setObjectName(u"description"_s);
    m_description->setMinimumHeight(36);
    descLabel->setBuddy(m_description);
    layout->addWidget(m_description);

    const QList<SelectorItem<QString>> codes{
        {QString(), u"Yok"_s, {}}, {u"YONETICI"_s, u"Yönetici"_s, {}}, {u"BIRIM AMIRI"_s, u"Birim Amiri"_s, {}}};
    m_codeCard = new SelectorCard<QString>(
        u"YETKİ KODU"_s, u"admin_panel_settings"_s, m_rightsCode, codes,
        [this](const QString& code) { setRightsCode(code); }, this);
    layout->addWidget(m_codeCard);

    if (m_source) {
        auto* note = new QLabel(u"Ekran ve işlem yetkileri, birim yetkileri ve canlı izleme ayarları "_s
                                    + m_source->userName + u" kullanıcısından kopyalanır."_s,
                                this);
        note->setWordWrap(true);
        note->setMaximumWidth(360);
        setThemedStyleSheet(note, u"font-size: 12px; color: @mutedText;"_s);
        layout->addWidget(note);
        // Exists for a copy only; submit() and writeStateChanged() therefore test the pointer
        // before using it.
        m_copyScreens = new QCheckBox(u"Kullanıcı ekranlarını da kopyala"_s, this);
        m_copyScreens->setChecked(true);
        layout->addWidget(m_copyScreens);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Vazgeç"_s, this);
    m_cancel->setFlat(true);
    m_ok = new QPushButton(m_source ? u"Kopyala"_s : u"Ekle"_s, this);
    m_ok->setObjectName(u"submit"_s);
    m_ok->setDefault(true); // Enter in either field submits
    styleFilledButton(m_ok); // the program's one filled look, as high as "Vazgeç"
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &AddUserDialog::submit);
    // textEdited fires for typing but not for setText(), so correcting the text inside this
    // handler does not call it again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = typedUserName(text);
        if (upper != text) {
            // setText() moves the cursor to the end, so its position is put back. If "ABxCD"
            // becomes "ABXCD" with the cursor at 3, typing goes on after the X and not after the
            // D. The text is only set when it differs, which leaves normal typing alone.
            const int cursor = m_name->cursorPosition();
            m_name->setText(upper);
            m_name->setCursorPosition(cursor);
        }
        // An edit of the name removes the message under it, whether it came from the name check or
        // from a failed write.
        m_error->clear();
        m_error->hide();
    });
    m_name->setFocus();
}

// The label is the only store of the message, so this gives the text of either the name check or
// the failed write, and an empty string when there is none.
QString AddUserDialog::error() const
{
    return m_error->text();
}

// The choice made in the card arrives here. The member, which submit() reads, and the value shown
// in the card are set together so that they cannot differ.
void AddUserDialog::setRightsCode(const QString& code)
{
    m_rightsCode = code;
    m_codeCard->setValue(code);
}

void AddUserDialog::submit()
{
    // A write is still running: a second submit would replace m_result and start another write.
    if (busy())
        return;
    // Trimmed before the check, so that the checked name is exactly the one stored in the result.
    // The check covers the names known when the dialog opened; the database has the last word
    // through the writer.
    const QString name = m_name->text().trimmed();
    if (const auto problem = newUserNameError(name, m_listed)) {
        m_error->setText(*problem);
        m_error->show();
        m_name->setFocus(); // the error stands under the name, Enter may have come from the description
        return;
    }
    // Stored before the write starts, since the writer gets it as its argument. Without the
    // checkbox the second field is true, which has no effect for a new user: the writer for that
    // case uses only the user.
    m_result = Result{AclUser{name, m_description->text().trimmed(), m_rightsCode},
                      m_copyScreens ? m_copyScreens->isChecked() : true};
    writeOrAccept(m_writer, *m_result); // the result is read by the opener only once accepted
}

void AddUserDialog::writeStateChanged()
{
    // With no failure the label is emptied and hidden, so the message of an earlier attempt does
    // not stay beside a new one.
    m_error->setText(writeFailed().value_or(QString()));
    m_error->setVisible(writeFailed().has_value());
    // The list's type is spelled out because the pointers have different classes, from which the
    // compiler could not deduce one. Cancel is disabled as well, so the button cannot close the
    // dialog in the middle of a write.
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_description, m_codeCard, m_ok, m_cancel})
        w->setEnabled(!busy());
    if (m_copyScreens)
        m_copyScreens->setEnabled(!busy());
}

// --- lines dialog -------------------------------------------------------------------------------------------

IniLinesDialog::IniLinesDialog(PageContext context, const QString& userName, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_lines(iniLines(userName))
{
    setObjectName(u"IniLinesDialog"_s);
    setWindowTitle(userName + u" eklendi"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* heading = new QLabel(userName + u" eklendi"_s, this);
    setThemedStyleSheet(heading, u"font-size: 16px; font-weight: 600; color: @text;"_s);
    layout->addWidget(heading);
    auto* text = new QLabel(u"Kullanıcının bilgisayarındaki SETTINGS.INI dosyasında [Settings] bölümüne aşağıdaki "
                            "satırları yazın (varsa eski USERID / USERPASS satırlarının yerine)."_s,
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* box = new QLabel(m_lines, this);
    box->setObjectName(u"lines"_s);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setThemedStyleSheet(box, u"QLabel { background: @primary/8; border-radius: 8px; padding: 10px; color: @text; }"_s);
    layout->addWidget(box);
    // The two lines stay whole, as they are to be typed (the USERPASS line of a long name is far wider than the
    // usual 420): the dialog takes their width, and the instruction wraps within it at the height it needs.
    box->ensurePolished();
    // The wider of the two: a box that needs 610 gives 610, one that needs 300 gives 420. The hint
    // is read after polishing because the style's padding and the fixed font count towards it.
    const int width = std::max(420, box->sizeHint().width());
    box->setMinimumSize(width, box->sizeHint().height());
    text->setFixedWidth(width);
    // A wrapping label's height depends on its width, so it is asked for only after the width is
    // fixed; the layout could otherwise cut off the last line.
    text->setMinimumHeight(text->heightForWidth(width));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* copy = new QPushButton(u"Kopyala"_s, this);
    setThemedIcon(copy, u"content_copy"_s, u"@primary"_s, 18);
    copy->setObjectName(u"copy"_s);
    copy->setFlat(true);
    auto* ok = new QPushButton(u"Tamam"_s, this);
    ok->setDefault(true); // Enter closes; it does not copy again
    setThemedStyleSheet(ok, aclFilledButtonStyle());
    buttons->addWidget(copy);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &IniLinesDialog::copyLines);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Leaves the dialog open, so the lines can still be read or copied again; only the other button
// accepts it.
void IniLinesDialog::copyLines()
{
    QGuiApplication::clipboard()->setText(m_lines);
    m_context.showMessage(u"Satırlar panoya kopyalandı."_s);
}

} // namespace talvoro
