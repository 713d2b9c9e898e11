/*
 * Edits the screens of a chosen user, the machines on each and the user's settings form. The state
 * narrows from m_user to m_selected, one of m_screens, and on to m_screenMachines. The loaders
 * follow that chain: loadScreens() settles the selection and ends in loadScreenMachines(), which
 * ends in redraw(). A change of user enters at the top, a change of screen further down. A new
 * screen lives in m_screens alone until its first machine is added.
 */
#include "ui/settings/user_screens_tab.h"

#include "ui/settings/display_settings.h"
#include "ui/settings/screen_machines.h"
#include "ui/settings/settings_page.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

NewScreenDialog::NewScreenDialog(QWidget* parent)
    : NameDialog({u"Yeni ekran"_s, u"Ekran adı"_s, u"Ekle"_s}, QString(), parent)
{
    setObjectName(u"NewScreenDialog"_s);
    setMinimumWidth(340);
}

UserScreensTab::UserScreensTab(PageContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(u"UserScreensTab"_s);
    const AppColors c = AppColors::of(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(16);
    m_userCard = new SelectorCard<QString>(
        u"KULLANICI"_s, u"person_outline"_s, QString(), {}, [this](const QString& user) { selectUser(user); }, this);
    m_userCard->setFixedWidth(380);
    page->addWidget(m_userCard, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    m_left = new QVBoxLayout;
    m_left->setSpacing(16);
    // Both buttons sit in one widget because SettingsPanel takes a single trailing control.
    auto* actions = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    m_delete = new QToolButton(actions);
    m_delete->setObjectName(u"deleteScreen"_s);
    styleIconButton(m_delete);
    setThemedIcon(m_delete, u"delete"_s, u"@danger"_s, 20);
    m_delete->setToolTip(u"Ekranı sil"_s);
    connect(m_delete, &QToolButton::clicked, this, [this] { deleteScreen(); });
    m_new = new QToolButton(actions);
    m_new->setObjectName(u"newScreen"_s);
    styleIconButton(m_new);
    setThemedIcon(m_new, u"add"_s, u"@primary"_s, 20);
    m_new->setToolTip(u"Yeni ekran"_s);
    connect(m_new, &QToolButton::clicked, this, [this] { addScreen(); });
    actionRow->addWidget(m_delete);
    actionRow->addWidget(m_new);
    m_screenPanel = new SettingsPanel(u"Ekranlar"_s, scrollingList(m_screenRows, m_screenBody, this), actions, this);
    // The column's least width: the screen form under the list shows a switch beside its explanation, which a
    // narrower column (a small window) hides half of.
    m_screenPanel->setMinimumWidth(260);
    m_left->addWidget(m_screenPanel, 2);
    row->addLayout(m_left, 3);
    m_panels = new ScreenMachinePanels(
        u"Ekran - Makina Eşleşme Listesi"_s, [this](const IdText& machine) { add(machine); },
        [this](const IdText& machine) { remove(machine); }, this);
    row->addWidget(m_panels->machinePanel(), 3);
    row->addWidget(m_panels->screenPanel(), 4);
    page->addLayout(row, 1);
    // Shows the state without a user, with the delete button hidden and the new button disabled,
    // until load() has its first results.
    redraw();
    load();
}

// Carries the same words as the note in redraw(), so the two texts have to change together.
QString UserScreensTab::screensEmptyText() const
{
    return m_screens.isEmpty() ? u"Bu kullanıcının ekranı yok."_s : QString();
}

QCoro::Task<void> UserScreensTab::load()
{
    return m_context.run(this, {}, loadAll());
}

QCoro::Task<void> UserScreensTab::selectUser(const QString& userName)
{
    return m_context.run(this, {}, selectUserTask(userName));
}

QCoro::Task<void> UserScreensTab::selectScreen(const QString& screen)
{
    return m_context.run(this, {}, selectScreenTask(screen));
}

QCoro::Task<void> UserScreensTab::addScreen()
{
    return m_context.run(this, {}, addScreenTask());
}

QCoro::Task<void> UserScreensTab::deleteScreen()
{
    return m_context.run(this, {}, deleteScreenTask());
}

QCoro::Task<void> UserScreensTab::add(const IdText& machine)
{
    return m_context.run(this, {}, addTask(machine));
}

QCoro::Task<void> UserScreensTab::remove(const IdText& machine)
{
    return m_context.run(this, {}, removeTask(machine));
}

UiTask UserScreensTab::loadAll()
{
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    m_users = co_await repo.users();
    m_machines = co_await repo.activeMachines();
    // A user already chosen survives a reload; the first one is taken only at the start.
    if (!m_user && !m_users.isEmpty())
        m_user = m_users.first().id;
    co_await loadScreens();
}

UiTask UserScreensTab::loadScreens()
{
    if (!m_user) {
        m_screens.clear();
    } else {
        SettingsRepository repo = m_context.repository<SettingsRepository>();
        const QString user = *m_user;
        m_screens = co_await repo.userScreens(user);
    }
    // Keeps the selection while its name is still listed. With screens A and B, a selected B
    // stays, a selected C gives way to A, and an empty list leaves nothing selected.
    if (!m_selected || !m_screens.contains(*m_selected))
        m_selected = m_screens.isEmpty() ? std::nullopt : std::optional<QString>(m_screens.first());
    co_await loadScreenMachines();
}

UiTask UserScreensTab::loadScreenMachines()
{
    if (!m_user || !m_selected) {
        m_screenMachines.clear();
    } else {
        SettingsRepository repo = m_context.repository<SettingsRepository>();
        const QString user = *m_user;
        const QString screen = *m_selected;
        m_screenMachines = co_await repo.userScreenMachines(user, screen);
    }
    redraw();
}

UiTask UserScreensTab::selectUserTask(QString userName)
{
    m_user = userName;
    // Two users may have screens of the same name. Without the reset, loadScreens() would carry
    // the old name over instead of starting at the new user's first screen.
    m_selected.reset();
    co_await loadScreens();
}

// Takes the name by value, since the redraw clears the row whose callback held it.
UiTask UserScreensTab::selectScreenTask(QString screen)
{
    m_selected = screen;
    co_await loadScreenMachines();
}

UiTask UserScreensTab::addScreenTask()
{
    if (!m_user)
        co_return;
    DialogHandle<NewScreenDialog> dialog(new NewScreenDialog(this));
    const int result = co_await openAndWait(dialog.get());
    // The handle is tested as well as the result, because the dialog can be gone when the wait
    // ends and its text is read below.
    if (!dialog || result != QDialog::Accepted)
        co_return;
    const QString name = dialog->text().trimmed();
    // A blank or already listed name ends here without a message. The comparison is exact, so Hat
    // and hat are two screens.
    if (name.isEmpty() || m_screens.contains(name))
        co_return;
    // Nothing is written: the screen reaches the database with its first machine.
    m_screens.append(name);
    // Sorts by character code, so Z comes before a, and Ç after Z. The next loadScreens() replaces
    // this with the repository's order.
    std::sort(m_screens.begin(), m_screens.end());
    m_selected = name;
    // Emptied and drawn directly, as no machines are stored under the new name yet. Going through
    // loadScreens() would replace m_screens with the stored names, and the new one would be lost
    // along with its selection.
    m_screenMachines.clear();
    redraw();
}

UiTask UserScreensTab::deleteScreenTask()
{
    if (!m_user || !m_selected)
        co_return;
    const bool confirmed = co_await confirmRisky(
        this, u"Ekranı sil"_s, u"Seçili ekran ve makina listesi silinecek. Bu işlem geri alınamaz."_s, u"Sil"_s);
    // Tested again because user and selection can change while the dialog is open, and both
    // optionals are dereferenced below.
    if (!confirmed || !m_user || !m_selected)
        co_return;
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const QString user = *m_user;
    const QString screen = *m_selected;
    co_await repo.deleteUserScreen(user, screen);
    // With the selection cleared, loadScreens() goes to the first screen left. Its fresh read is
    // also what takes the deleted name off the list.
    m_selected.reset();
    co_await loadScreens();
}

// Does nothing without a user and a screen, for a machine already on the screen, or when the panel
// is full. For a new screen this write is what stores it. Rereading the machines is enough
// afterwards, as the name is already in m_screens.
UiTask UserScreensTab::addTask(IdText machine)
{
    // The limit is tested against the list as last read.
    if (!m_user || !m_selected || m_panels->onScreen(machine.id) || m_panels->full())
        co_return;
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const QString user = *m_user;
    const QString screen = *m_selected;
    co_await repo.addUserScreenMachine(user, screen, machine.id);
    co_await loadScreenMachines();
}

// While machines remain, only they are reread. When the last one goes, the names are read again
// too: with screens A and B, removing the sole machine of B drops B from the list and selects A.
UiTask UserScreensTab::removeTask(IdText machine)
{
    if (!m_user || !m_selected)
        co_return;
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const QString user = *m_user;
    const QString screen = *m_selected;
    co_await repo.removeUserScreenMachine(user, screen, machine.id);
    co_await loadScreenMachines();
    // A screen without machines no longer exists.
    if (m_screenMachines.isEmpty())
        co_await loadScreens();
}

void UserScreensTab::redraw()
{
    // An entry shows id and text, or the id alone when the text is empty. The id is the value that
    // selectUser() gets back.
    QList<SelectorItem<QString>> items;
    for (const IdText& user : std::as_const(m_users))
        items.append({user.id, user.text.isEmpty() ? user.id : user.id + u"  •  "_s + user.text, {}});
    m_userCard->setItems(items);
    m_userCard->setValue(m_user.value_or(QString()));

    clearRows(m_screenRows);
    if (m_screens.isEmpty()) {
        m_screenRows->addWidget(centredNote(u"Bu kullanıcının ekranı yok."_s, m_screenBody));
    } else {
        for (const QString& screen : std::as_const(m_screens))
            m_screenRows->addWidget(screenRow(
                screen, {}, m_selected == screen, [this, screen] { selectScreen(screen); }, m_screenBody));
    }
    m_screenRows->addStretch(1);
    // Deleting needs a screen, while adding needs just a user, in line with the guards at the
    // start of deleteScreenTask() and addScreenTask().
    m_delete->setVisible(m_selected.has_value());
    m_new->setEnabled(m_user.has_value());

    // The form belongs to the user and not to the screen, so it stays when no screen is selected.
    // It is built with the first user and switched by setUser() on later redraws.
    if (m_user) {
        if (!m_form) {
            m_form = new UserLiveSettings(m_context, *m_user, this);
            m_left->addWidget(m_form, 3);
        } else {
            m_form->setUser(*m_user);
        }
    }
    // An empty machine list has two causes, and the text tells them apart: the selected screen has
    // no machines, or no screen is selected.
    m_panels->show(m_machines, m_screenMachines, m_selected.has_value(),
                   m_selected ? u"Bu ekrana makina eklenmemiş."_s : u"Bir ekran seçin."_s);
}

} // namespace talvoro
