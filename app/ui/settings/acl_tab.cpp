/*
 * Runs a settings page where an account's users are listed, added, copied and deleted, and where
 * the rights of the selected one are edited. Each public action wraps a private coroutine in
 * m_context.run(), and the coroutine reaches the database through an AclRepository. The state is
 * the user list, the selected user, its stored rights and an edited copy; dirty() compares those
 * two. Handlers change the state first and then call sync(), which writes it into the widgets.
 * When the selection changes, buildUsers() and buildEditor() have to run before sync(), because
 * sync() only updates widgets that exist.
 */
#include "ui/settings/acl_tab.h"

#include "core/friendly_error.h"
#include "core/log.h"
#include "core/turkish.h"
#include "data/session.h"
#include "ui/settings/screen_machines.h"
#include "ui/settings/settings_page.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/toggle_switch.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QLabel* smallHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(simpleUpper(text), parent);
    setThemedStyleSheet(label, u"font-size: 12px; font-weight: 700; letter-spacing: 1px; color: @mutedText;"_s);
    return label;
}

// QString's < compares character codes, so the order is case sensitive and follows no language:
// "Z" comes before "Ç". Only welcome() needs this, as it appends to the end; elsewhere the list
// keeps the order the repository gave.
void sortByName(QList<AclUser>& users)
{
    std::sort(users.begin(), users.end(), [](const AclUser& a, const AclUser& b) { return a.userName < b.userName; });
}

void removeByName(QList<AclUser>& users, const QString& name)
{
    users.removeIf([&name](const AclUser& u) { return u.userName == name; });
}

// An exact, case-sensitive match; an empty list gives false.
bool listsName(const QList<AclUser>& users, const QString& name)
{
    return std::any_of(users.cbegin(), users.cend(), [&name](const AclUser& u) { return u.userName == name; });
}

// The session's names follow what another client added or deleted, as the tab's own add and delete do.
void followNames(UserSession& session, const QList<AclUser>& before, const QList<AclUser>& now)
{
    // Two passes over the difference of the lists. With before = A, B and now = B, C, the first
    // pass removes A from the session and the second adds C; B is left alone.
    for (const AclUser& user : before)
        if (!listsName(now, user.userName))
            session.removeUserName(user.userName);
    for (const AclUser& user : now)
        if (!listsName(before, user.userName))
            session.addUserName(user.userName);
}

// The repository calls of add, copy and delete with the session's list of names kept current: the session outlives
// a tab that is left while the statements run.
QCoro::Task<bool> addRegistered(AclRepository repo, UserSession* session, AclUser user)
{
    // A false result means that no user was added, and the session's names then stay as they were.
    // An exception from addUser() leaves them alone too, since the line below is not reached.
    const bool added = co_await repo.addUser(user);
    if (added)
        session->addUserName(user.userName);
    co_return added;
}

// The parameters are taken by value because the coroutine's frame must own them: the caller's
// strings may be gone when the statements finish.
QCoro::Task<bool> copyRegistered(AclRepository repo, UserSession* session, QString source, AclUser user,
                                 bool withScreens)
{
    const bool copied = co_await repo.copyUser(source, user, withScreens);
    if (copied)
        session->addUserName(user.userName);
    co_return copied;
}

// The dialogs' writes: a name that exists in the database already is refused with the tab's notice.
QCoro::Task<void> addNew(AclRepository repo, UserSession* session, AclUser user)
{
    // Turns the false of addRegistered() into an exception, so that the dialog's writer reports a
    // taken name the same way as any other failed write. The dialog's own check knows only the
    // names listed when it was opened; this one covers a name added since.
    const bool added = co_await addRegistered(repo, session, user);
    if (!added)
        throw WriteRefused(user.userName + u" kullanıcısı zaten var."_s);
}

QCoro::Task<void> copyNew(AclRepository repo, UserSession* session, QString source, AddUserDialog::Result result)
{
    const bool copied = co_await copyRegistered(repo, session, source, result.user, result.copyScreens);
    if (!copied)
        throw WriteRefused(result.user.userName + u" kullanıcısı zaten var."_s);
}

QCoro::Task<void> deleteRegistered(AclRepository repo, UserSession* session, QString userName)
{
    // The name leaves the session only after the delete has returned; if it throws, the session
    // still lists the user.
    co_await repo.deleteUser(userName);
    session->removeUserName(userName);
}

} // namespace

// --- tab ----------------------------------------------------------------------------------------------------

AclTab::AclTab(PageContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(u"AclTab"_s);
    const AppColors c = AppColors::of(this);
    // The order of the pages matters: sync() picks them by index, 0 for the status text and 1 for
    // the main area.
    m_stack = new QStackedLayout(this);
    m_status = new QLabel(u"Yükleniyor..."_s, this);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    setThemedStyleSheet(m_status, u"color: @mutedText;"_s);
    m_stack->addWidget(m_status);

    auto* main = new QWidget(this);
    auto* row = new QHBoxLayout(main);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    m_add = new QPushButton(u"Ekle"_s, main);
    setThemedIcon(m_add, u"person_add"_s, u"@primary"_s, 18);
    m_add->setFlat(true);
    connect(m_add, &QPushButton::clicked, this, [this] { addUser(); });
    // scrollingList() fills m_userRows and m_userBody through its reference arguments;
    // buildUsers() later puts its rows there.
    auto* users = new SettingsPanel(u"Kullanıcılar"_s, scrollingList(m_userRows, m_userBody, main), m_add, main);
    users->setFixedWidth(320);
    row->addWidget(users);

    // The four buttons share one parent so that sync() can hide them together while no user is
    // selected.
    m_actions = new QWidget(main);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    m_copy = new QPushButton(u"Kopyala"_s, m_actions);
    setThemedIcon(m_copy, u"content_copy"_s, u"@primary"_s, 18);
    m_copy->setFlat(true);
    m_delete = new QPushButton(u"Sil"_s, m_actions);
    setThemedIcon(m_delete, u"person_remove"_s, u"@error"_s, 18);
    m_delete->setFlat(true);
    setThemedStyleSheet(m_delete, u"color: @error;"_s);
    m_revert = new QPushButton(u"Geri al"_s, m_actions);
    m_revert->setFlat(true);
    m_save = new QPushButton(u"Kaydet"_s, m_actions);
    setThemedIcon(m_save, u"save"_s, u"@onPrimary"_s, 18);
    setThemedStyleSheet(m_save, aclFilledButtonStyle());
    for (QPushButton* b : {m_copy, m_delete, m_revert, m_save})
        actions->addWidget(b);
    connect(m_copy, &QPushButton::clicked, this, [this] { copyUser(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteUser(); });
    connect(m_revert, &QPushButton::clicked, this, &AclTab::revert);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    // A lasting holder for the editor: buildEditor() swaps the widget inside it, while the panel
    // with its title and buttons stays.
    auto* editorArea = new QWidget;
    m_editorHolder = new QVBoxLayout(editorArea);
    m_editorHolder->setContentsMargins(0, 0, 0, 0);
    m_rightsPanel = new SettingsPanel(u"Yetkiler"_s, editorArea, m_actions, main);
    row->addWidget(m_rightsPanel, 1);
    m_stack->addWidget(main);

    // The order is needed: sync() dereferences the widgets made above, and m_loading is still
    // true, so it shows the status page. load() comes last because its task ends in buildUsers()
    // and sync().
    buildEditor();
    sync();
    load();
}

// False as long as either side is missing, so nothing counts as unsaved when no user is selected.
bool AclTab::dirty() const
{
    return m_stored && m_edited && !m_stored->sameAs(*m_edited);
}

QCoro::Task<void> AclTab::load()
{
    return m_context.run(this, {}, loadTask());
}

// selectTask() lets an exception of the read pass through, so run() is given the words for that
// failure here. loadTask() catches its own and needs none.
QCoro::Task<void> AclTab::select(const AclUser& user)
{
    return m_context.run(this, u"Yetkiler okunamadı"_s, selectTask(user));
}

QCoro::Task<void> AclTab::save()
{
    return m_context.run(this, {}, saveTask());
}

QCoro::Task<void> AclTab::addUser()
{
    return m_context.run(this, {}, addTask());
}

QCoro::Task<void> AclTab::copyUser()
{
    return m_context.run(this, {}, copyTask());
}

QCoro::Task<void> AclTab::deleteUser()
{
    return m_context.run(this, {}, deleteTask());
}

UiTask AclTab::loadTask()
{
    AclRepository repo = m_context.repository<AclRepository>();
    try {
        // The three reads share one try block: whichever fails first skips the rest and sets
        // m_error, and sync() then shows that text in place of the main area, so a half-filled set
        // is not offered for editing.
        m_users = co_await repo.users();
        m_tags = co_await repo.tags();
        m_types = co_await repo.machineTypes();
    } catch (const std::exception& e) {
        m_error = u"Yetki bilgileri yüklenemedi: "_s + friendlyError(e);
    }
    // Must be cleared before sync(), which tests m_loading ahead of m_error.
    m_loading = false;
    buildUsers();
    sync();
}

// A yes does not discard anything itself. The edits go when showUser() replaces them, so they are
// still there if the add or copy dialog is cancelled afterwards.
QCoro::Task<bool> AclTab::mayDropEdits()
{
    if (!dirty())
        co_return true;
    const QString name = m_selected ? m_selected->userName : QString();
    const bool yes = co_await askConfirm(this, {}, name + u" için kaydedilmemiş değişiklikler var. Vazgeçilsin mi?"_s,
                                         u"Evet"_s, false, u"Hayır"_s);
    co_return yes;
}

// The user is taken by value: the reference passed to select() comes from the lambda of a row, and
// buildUsers() clears the rows before this coroutine has ended.
UiTask AclTab::selectTask(AclUser user)
{
    // The question's dialog belongs to the tab, so its answer cannot outlive it.
    const bool go = co_await mayDropEdits();
    if (!go)
        co_return;
    AclRepository repo = m_context.repository<AclRepository>();
    const UserAcl rights = co_await repo.load(user.userName);
    showUser(user, rights);
}

// The one place where a user becomes the selected one. Both sides start equal, so dirty() is false
// right after it; m_stored then stays as the baseline for dirty() and revert() while the switches
// change m_edited.
void AclTab::showUser(const AclUser& user, const UserAcl& rights)
{
    m_selected = user;
    m_stored = rights;
    m_edited = rights.copy();
    buildUsers();
    buildEditor();
    sync();
}

void AclTab::revert()
{
    if (m_stored)
        m_edited = m_stored->copy();
    sync();
}

// Tags are kept as a list of what is blocked, so allowing one removes an entry. Switching tag 12
// off blocks 12, and sync() then shows its switch off because isBlocked(12) is true. While a save
// runs, the call returns without any change.
void AclTab::setTagAllowed(int tagId, bool allowed)
{
    if (!m_edited || m_busy)
        return;
    if (allowed)
        m_edited->unblock(tagId);
    else
        m_edited->block(tagId);
    sync();
}

// The opposite of the tags: types are kept as a list of what is allowed. Removing the last one
// disables the save button and shows the unit warning through sync().
void AclTab::setTypeAllowed(const QString& type, bool allowed)
{
    if (!m_edited || m_busy)
        return;
    if (allowed)
        m_edited->allowType(type);
    else
        m_edited->disallowType(type);
    sync();
}

UiTask AclTab::saveTask()
{
    if (!m_selected || !m_edited || !dirty() || m_busy)
        co_return;
    // The name is kept from before the question, because the selection can change while the dialog
    // is open; it is what the check after the answer and the steps after the write compare with.
    const QString name = m_selected->userName;
    const bool confirmed = co_await confirmRisky(
        this, u"Yetkileri kaydet"_s,
        name + u" kullanıcısının yetkileri değişecek. Değişiklik bir sonraki girişinde geçerli olur."_s, u"Kaydet"_s);
    // Another user shown meanwhile: these edits are not the ones the question named.
    if (!confirmed || !m_edited || !m_selected || m_selected->userName != name)
        co_return;
    // From here until the write ends, setTagAllowed() and setTypeAllowed() do nothing, and sync()
    // disables the buttons and switches. The user rows are not disabled, so another user can be
    // shown in the meantime.
    m_busy = true;
    sync();
    // A snapshot for the write. It is also what becomes m_stored afterwards, since m_edited may
    // belong to another user by then.
    const UserAcl rights = m_edited->copy();
    AclRepository repo = m_context.repository<AclRepository>();
    // Told also when the tab went meanwhile (its page closed as the connection dropped under the save).
    QCoro::Task<bool> saving =
        writeAndTell(repo.save(name, rights), u"Yetkiler kaydedilemedi"_s, &m_context.messages());
    const bool ok = co_await saving;
    // Cleared before the reload, whose own sync() would otherwise keep the controls disabled. If
    // the reload fails it returns without a sync(), and the one at the end of this method releases
    // them.
    m_busy = false;
    if (!ok)
        co_await reloadUsers(); // the refusal may say the user is gone
    if (ok) {
        // The saved copy is the stored state of this user only; another may be shown by now.
        if (m_selected && m_selected->userName == name)
            m_stored = rights.copy();
        m_context.showMessage(
            name + u" yetkileri kaydedildi. Değişiklik kullanıcının bir sonraki girişinde geçerli olur."_s);
    }
    sync();
}

UiTask AclTab::addTask()
{
    const bool go = co_await mayDropEdits();
    if (!go)
        co_return;
    // The names as they stand now, for the dialog's check of duplicates while it is open.
    QStringList listed;
    for (const AclUser& u : std::as_const(m_users))
        listed << u.userName;
    DialogHandle<AddUserDialog> dialog(new AddUserDialog(listed, std::nullopt, this));
    // The dialog writes and stays open when that fails, so the typed user is not lost.
    dialog->setWriter({[context = m_context](const AddUserDialog::Result& result) {
                           return addNew(context.repository<AclRepository>(), &context.session(), result.user);
                       },
                       u"Kullanıcı eklenemedi"_s});
    dialog->setNoticeWhenGone(m_context.messages());
    const int answer = co_await openAndWait(dialog.get());
    // Closed without success after a write was tried: the refusal may have come from a user added
    // elsewhere, so the list is read again. A plain cancel reads nothing. The handle is tested
    // first because the dialog can be gone by now.
    if (dialog && answer != QDialog::Accepted && dialog->writeTried())
        co_await reloadUsers();
    if (!dialog || answer != QDialog::Accepted || !dialog->result())
        co_return;
    const AclUser user = dialog->result()->user;
    // The rights of the new user are put together here and not read back. welcome() hands them to
    // showUser(), which makes them the stored state, so the editor opens without unsaved changes.
    // The marker tag is left out of the blocks.
    UserAcl rights;
    for (const int tag : newUserBlockedTags())
        if (tag != Acl::kMarkerTag)
            rights.block(tag);
    co_await welcome(user, rights,
                     user.userName + u" eklendi. Giriş yapabilmesi için en az bir birim seçip kaydedin."_s);
}

UiTask AclTab::copyTask()
{
    if (!m_selected)
        co_return;
    const bool go = co_await mayDropEdits();
    // The selection is tested again: it can be cleared while the question waits for its answer.
    if (!go || !m_selected)
        co_return;
    // A copy, because m_selected may change while the dialog is open. The name also goes into the
    // writer by value, so the write copies from the user the dialog named.
    const AclUser source = *m_selected;
    QStringList listed;
    for (const AclUser& u : std::as_const(m_users))
        listed << u.userName;
    DialogHandle<AddUserDialog> dialog(new AddUserDialog(listed, source, this));
    dialog->setWriter({[context = m_context, from = source.userName](const AddUserDialog::Result& result) {
                           return copyNew(context.repository<AclRepository>(), &context.session(), from, result);
                       },
                       u"Kullanıcı kopyalanamadı"_s});
    dialog->setNoticeWhenGone(m_context.messages());
    const int answer = co_await openAndWait(dialog.get());
    if (dialog && answer != QDialog::Accepted && dialog->writeTried())
        co_await reloadUsers();
    if (!dialog || answer != QDialog::Accepted || !dialog->result())
        co_return;
    const AclUser user = dialog->result()->user;
    // The copy is stored by now: a failed read of its rights is a failed read, and the user is listed all the same
    // (a tap reads them again).
    std::optional<UserAcl> rights;
    QString readFailure;
    AclRepository repo = m_context.repository<AclRepository>();
    try {
        rights = co_await repo.load(user.userName);
    } catch (const std::exception& e) {
        readFailure = u"Yetkiler okunamadı: "_s + friendlyError(e);
    }
    co_await welcome(user, rights,
                     user.userName + u", "_s + source.userName + u" kullanıcısının yetkileriyle eklendi."_s);
    // Told after welcome(), so the notice that the user was added comes first and the failed read
    // second.
    if (!readFailure.isEmpty())
        m_context.showMessage(readFailure);
}

// Only the list of users is read again. Unsaved edits survive if the selected user is still in it,
// as m_edited and the editor are then left untouched.
UiTask AclTab::reloadUsers()
{
    // Quiet: the refusal that calls for it stays the last thing told.
    AclRepository repo = m_context.repository<AclRepository>();
    std::optional<QList<AclUser>> users;
    try {
        users = co_await repo.users();
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << u"users reload failed: "_s + friendlyError(e);
    }
    // A failed read keeps the old list; an empty optional is not the same as a list with no users,
    // which would clear the selection.
    if (!users)
        co_return;
    // Must run before m_users is overwritten, since it needs the old list to find the difference.
    followNames(m_context.session(), m_users, *users);
    m_users = *users;
    if (m_selected && !listsName(m_users, m_selected->userName)) {
        // The three go together: a selection without rights, or rights without a user, would leave
        // the title, buttons and switches disagreeing. The editor is rebuilt only in this case.
        m_selected.reset();
        m_stored.reset();
        m_edited.reset();
        buildEditor();
    }
    buildUsers();
    sync();
}

UiTask AclTab::welcome(AclUser user, std::optional<UserAcl> rights, QString notice)
{
    m_users.append(user);
    sortByName(m_users);
    // Without rights the user is only listed, and whatever was selected before stays selected with
    // its editor.
    if (rights) {
        showUser(user, *rights);
    } else {
        buildUsers();
        sync();
    }
    DialogHandle<IniLinesDialog> lines(new IniLinesDialog(m_context, user.userName, this));
    co_await openAndWait(lines.get());
    m_context.showMessage(notice);
}

UiTask AclTab::deleteTask()
{
    if (!m_selected)
        co_return;
    // Copied because the reference would not survive the reset of m_selected further down, and the
    // closing message still needs it. Unsaved edits get no question of their own here, as they
    // concern the user about to be deleted.
    const QString name = m_selected->userName;
    const QString question = name
        + u" kullanıcısı silinsin mi?\n\nYetkileri ve TV ekranı eşleşmeleri de silinir; giriş ve iş güncelleme "
          "kayıtları korunur."_s;
    const bool yes = co_await askConfirm(this, {}, question, u"Evet"_s, false, u"Hayır"_s);
    if (!yes)
        co_return;
    AclRepository repo = m_context.repository<AclRepository>();
    QCoro::Task<bool> removing = writeAndTell(deleteRegistered(repo, &m_context.session(), name),
                                              u"Kullanıcı silinemedi"_s, &m_context.messages());
    const bool ok = co_await removing;
    // writeAndTell() was given the failure text, so nothing is told here. The list, the selection
    // and the edits stay as they were.
    if (!ok)
        co_return;
    removeByName(m_users, name);
    m_selected.reset();
    m_stored.reset();
    m_edited.reset();
    buildUsers();
    buildEditor();
    sync();
    m_context.showMessage(name + u" silindi."_s);
}

// Rebuilds all rows, also when only the highlight moves, because the background of the selected
// row is set as the row is made.
void AclTab::buildUsers()
{
    clearRows(m_userRows);
    for (const AclUser& user : std::as_const(m_users)) {
        const bool selected = m_selected && m_selected->userName == user.userName;
        // The lambda holds its own copy of the user, so a tap does not depend on m_users, which
        // can be replaced or reordered.
        auto* row = new TapRow([this, user] { select(user); }, m_userBody);
        row->setObjectName(u"user:"_s + user.userName);
        row->setCursor(Qt::PointingHandCursor);
        row->setProperty("listRow", true);
        // The selector names the listRow property because a style sheet also applies to child
        // widgets: without it the labels in the row would get the background and radius too.
        setThemedStyleSheet(row,
                            u"*[listRow=\"true\"] { border-radius: 8px; background: %1; }"_s.arg(
                                selected ? u"@primary/15"_s : u"transparent"_s));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(10);
        auto* badge = new QLabel(user.userName.isEmpty() ? u"?"_s : user.userName.left(1), row);
        badge->setFixedSize(32, 32);
        badge->setAlignment(Qt::AlignCenter);
        setThemedStyleSheet(badge, u"background: @primary; color: white; font-weight: 700; border-radius: 16px;"_s);
        layout->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new QLabel(user.userName, row);
        setThemedStyleSheet(name, u"font-weight: 600; color: @text;"_s);
        texts->addWidget(name);
        // The second line holds just the parts that exist: with the code YONETICI and no
        // description it reads "YONETICI", with both they are joined by a dot, and with neither
        // the label is not made.
        QStringList details;
        if (!user.description.isEmpty())
            details << user.description;
        if (!user.rightsCode.isEmpty())
            details << user.rightsCode;
        if (!details.isEmpty()) {
            auto* sub = new QLabel(details.join(u"  •  "_s), row);
            setThemedStyleSheet(sub, u"font-size: 12px; color: @mutedText;"_s);
            texts->addWidget(sub);
        }
        layout->addLayout(texts, 1);
        m_userRows->addWidget(row);
    }
    m_userRows->addStretch(1);
}

void AclTab::buildEditor()
{
    // The old editor is hidden at once because deleteLater() keeps it alive until control is back
    // in the event loop. The hashes and m_unitWarning are emptied in the same step: sync() goes
    // through them and must not reach widgets that are about to be deleted.
    if (m_editor) {
        m_editorHolder->removeWidget(m_editor);
        m_editor->hide();
        m_editor->deleteLater();
    }
    m_tagSwitches.clear();
    m_typeBoxes.clear();
    m_unitWarning = nullptr;
    m_rightsPanel->setTitle(m_selected ? m_selected->userName + u"  •  Yetkiler"_s : u"Yetkiler"_s);
    if (!m_selected) {
        m_editor = centredNote(u"Yetkilerini düzenlemek için bir kullanıcı seçin."_s, nullptr);
        m_editorHolder->addWidget(m_editor);
        return;
    }
    auto* editor = new QWidget;
    auto* columns = new QHBoxLayout(editor);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    QVBoxLayout* tagRows = nullptr;
    QWidget* tagBody = nullptr;
    columns->addWidget(scrollingList(tagRows, tagBody, this), 3);
    tagRows->setContentsMargins(16, 12, 16, 12);
    tagRows->addWidget(smallHeading(u"Ekran ve işlem yetkileri"_s, tagBody));
    // The distinct form names in order of first appearance. Tags with the forms A, B, A give the
    // groups A and B, and the inner loop below gathers both tags of A, so m_tags need not be
    // sorted by form.
    QStringList forms;
    for (const AclTagRow& tag : std::as_const(m_tags))
        if (!forms.contains(tag.formName))
            forms << tag.formName;
    for (const QString& form : std::as_const(forms)) {
        // Two forms have a readable title; a form not named here appears under its own name.
        const QString title = form == u"FormMain"_s ? u"Ana menü"_s
            : form == u"FormPartAssign"_s           ? u"İş Güncelle işlemleri"_s
                                                    : form;
        auto* group = new QLabel(title, tagBody);
        setThemedStyleSheet(group, u"font-weight: 700; color: @text; padding-top: 8px;"_s);
        tagRows->addWidget(group);
        for (const AclTagRow& tag : std::as_const(m_tags)) {
            if (tag.formName != form)
                continue;
            auto* row = new QWidget(tagBody);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 2, 0, 2);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto* caption = new QLabel(tag.componentCaption, row);
            setThemedStyleSheet(caption, u"color: @text;"_s);
            auto* sub = new QLabel(u"TAG %1  •  %2"_s.arg(tag.id).arg(tag.componentName), row);
            setThemedStyleSheet(sub, u"font-size: 11px; color: @mutedText;"_s);
            texts->addWidget(caption);
            texts->addWidget(sub);
            layout->addLayout(texts, 1);
            auto* toggle = new ToggleSwitch(row);
            toggle->setAccessibleName(tag.componentCaption);
            // The id is copied for the lambda, which outlives the loop's reference to the tag.
            const int id = tag.id;
            // clicked comes from the user only. setChecked() in sync() does not emit it, so
            // showing the state does not call setTagAllowed() again.
            connect(toggle, &QCheckBox::clicked, this, [this, id](bool on) { setTagAllowed(id, on); });
            layout->addWidget(toggle);
            m_tagSwitches.insert(id, toggle);
            tagRows->addWidget(row);
        }
    }
    tagRows->addStretch(1);

    auto* line = new QFrame(editor);
    line->setFixedWidth(1);
    setThemedStyleSheet(line, u"background: @border;"_s);
    columns->addWidget(line);

    QVBoxLayout* typeRows = nullptr;
    QWidget* typeBody = nullptr;
    columns->addWidget(scrollingList(typeRows, typeBody, this), 2);
    typeRows->setContentsMargins(16, 12, 16, 12);
    typeRows->addWidget(smallHeading(u"Birim yetkileri"_s, typeBody));
    for (const QString& type : std::as_const(m_types)) {
        auto* box = new QCheckBox(type, typeBody);
        connect(box, &QCheckBox::clicked, this, [this, type](bool on) { setTypeAllowed(type, on); });
        m_typeBoxes.insert(type, box);
        typeRows->addWidget(box);
    }
    m_unitWarning = new QLabel(u"En az bir birim seçilmeli; birimi olmayan kullanıcı giriş yapamaz."_s, typeBody);
    m_unitWarning->setWordWrap(true);
    setThemedStyleSheet(m_unitWarning, u"color: @danger; font-weight: 600;"_s);
    typeRows->addWidget(m_unitWarning);
    auto* later = new QLabel(u"Değişiklikler kullanıcının bir sonraki girişinde geçerli olur."_s, typeBody);
    later->setWordWrap(true);
    setThemedStyleSheet(later, u"color: @mutedText;"_s);
    typeRows->addWidget(later);
    typeRows->addStretch(1);

    m_editor = editor;
    m_editorHolder->addWidget(editor);
}

// Writes the whole state into the widgets and changes none of it, so it may be called after any
// step. New switches and boxes get their first checked state here, not in buildEditor().
void AclTab::sync()
{
    if (m_loading) {
        m_status->setText(u"Yükleniyor..."_s);
        m_stack->setCurrentIndex(0);
    } else if (!m_error.isEmpty()) {
        m_status->setText(m_error);
        m_stack->setCurrentIndex(0);
    } else {
        m_stack->setCurrentIndex(1);
    }
    m_add->setEnabled(!m_busy);
    m_actions->setVisible(m_selected.has_value());
    m_copy->setEnabled(!m_busy);
    m_delete->setEnabled(!m_busy);
    m_revert->setEnabled(dirty() && !m_busy);
    // Saving needs at least one allowed type besides a change, while reverting needs just the
    // change: with the last type unticked, the way back stays open.
    m_save->setEnabled(dirty() && !m_busy && m_edited && !m_edited->types().isEmpty());
    for (auto it = m_tagSwitches.cbegin(); it != m_tagSwitches.cend(); ++it) {
        it.value()->setChecked(m_edited && !m_edited->isBlocked(it.key()));
        it.value()->setEnabled(!m_busy);
    }
    for (auto it = m_typeBoxes.cbegin(); it != m_typeBoxes.cend(); ++it) {
        it.value()->setChecked(m_edited && m_edited->allowsType(it.key()));
        it.value()->setEnabled(!m_busy);
    }
    if (m_unitWarning)
        m_unitWarning->setVisible(m_edited && m_edited->types().isEmpty());
}

} // namespace talvoro
