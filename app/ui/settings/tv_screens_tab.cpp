/*
 * Lets a TV screen be picked from a list and machines be added to it or removed, with the screen's
 * settings form beneath the list. The public methods pass private tasks to m_context.run(); the
 * tasks update the lists and m_selected, and redraw() turns these into rows, form and panels. A
 * change is written first and the machines are then read again, so the panels show what the
 * repository returns.
 */
#include "ui/settings/tv_screens_tab.h"

#include "ui/settings/display_settings.h"
#include "ui/settings/screen_machines.h"
#include "ui/settings/settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

TvScreensTab::TvScreensTab(PageContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(u"TvScreensTab"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    m_left = new QVBoxLayout;
    m_left->setSpacing(16);
    m_screenPanel =
        new SettingsPanel(u"TV Ekran Listesi"_s, scrollingList(m_screenRows, m_screenBody, this), nullptr, this);
    // The column's least width: the screen form under the list shows a switch beside its explanation, which a
    // narrower column (a small window) hides half of.
    m_screenPanel->setMinimumWidth(260);
    m_left->addWidget(m_screenPanel, 2);
    row->addLayout(m_left, 3);
    m_panels = new ScreenMachinePanels(
        u"TV Ekran - Makina Eşleşme Listesi"_s, [this](const IdText& machine) { add(machine); },
        [this](const IdText& machine) { remove(machine); }, this);
    row->addWidget(m_panels->machinePanel(), 3);
    row->addWidget(m_panels->screenPanel(), 4);
    // Draws the empty state while load() still waits. It uses m_screenRows and m_screenBody, which
    // scrollingList() filled in above.
    redraw();
    load();
}

QCoro::Task<void> TvScreensTab::load()
{
    return m_context.run(this, {}, loadAll());
}

QCoro::Task<void> TvScreensTab::selectScreen(const QString& screenId)
{
    return m_context.run(this, {}, selectTask(screenId));
}

QCoro::Task<void> TvScreensTab::add(const IdText& machine)
{
    return m_context.run(this, {}, addTask(machine));
}

QCoro::Task<void> TvScreensTab::remove(const IdText& machine)
{
    return m_context.run(this, {}, removeTask(machine));
}

UiTask TvScreensTab::loadAll()
{
    co_await loadScreenList();
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    m_machines = co_await repo.activeMachines();
    // The first screen is chosen only when none was, so a later load() keeps the choice. The
    // redraw of the next step marks its row and creates the form.
    if (!m_selected && !m_screens.isEmpty())
        m_selected = m_screens.first().id;
    co_await loadScreenMachines();
}

UiTask TvScreensTab::loadScreenList()
{
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    m_screens = co_await repo.tvScreens();
    redraw();
}

UiTask TvScreensTab::loadScreenMachines()
{
    if (!m_selected) {
        m_screenMachines.clear();
    } else {
        SettingsRepository repo = m_context.repository<SettingsRepository>();
        const QString id = *m_selected;
        m_screenMachines = co_await repo.tvScreenMachines(id);
    }
    redraw();
}

// Takes the id by value, because the redraw at the end clears the rows and with them the clicked
// row's callback, which held the text.
UiTask TvScreensTab::selectTask(QString screenId)
{
    m_selected = screenId;
    co_await loadScreenMachines();
}

UiTask TvScreensTab::addTask(IdText machine)
{
    // The limit is tested against the list as last read.
    if (!m_selected || m_panels->onScreen(machine.id) || m_panels->full())
        co_return;
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    // Copied before the wait, so the write keeps this screen even if another is picked meanwhile.
    // The reload afterwards reads whichever screen is selected by then.
    const QString id = *m_selected;
    co_await repo.addTvScreenMachine(id, machine.id);
    co_await loadScreenMachines();
}

UiTask TvScreensTab::removeTask(IdText machine)
{
    if (!m_selected)
        co_return;
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const QString id = *m_selected;
    co_await repo.removeTvScreenMachine(id, machine.id);
    co_await loadScreenMachines();
}

// The form's callback: it rereads the screen list alone and leaves selection and machines as they
// are.
void TvScreensTab::reloadScreenList()
{
    m_context.run(this, {}, loadScreenList());
}

void TvScreensTab::redraw()
{
    clearRows(m_screenRows);
    for (const IdText& screen : std::as_const(m_screens)) {
        const QString id = screen.id;
        m_screenRows->addWidget(screenRow(
            screen.text, screen.id, m_selected == screen.id, [this, id] { selectScreen(id); }, m_screenBody));
    }
    m_screenRows->addStretch(1);

    if (m_selected) {
        // The form needs an id to be built, so it appears with the first selection and is reused
        // from then on. setScreen() runs on later redraws even when the id is unchanged.
        if (!m_form) {
            m_form = new TvScreenSettings(
                m_context, *m_selected, [this] { reloadScreenList(); }, this);
            m_left->addWidget(m_form, 3);
        } else {
            m_form->setScreen(*m_selected);
        }
    }
    m_panels->show(m_machines, m_screenMachines, m_selected.has_value(), u"Bu ekrana makina eklenmemiş."_s);
}

} // namespace talvoro
