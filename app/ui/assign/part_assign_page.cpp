/*
 * Runs the part assignment page: it loads parts, machines and screen groups into one shared data
 * object and shows them in three tabs. The first load ends either in the tabs or in an error text;
 * later refreshes keep the tabs and report a failure as a message. Live states are fetched
 * separately after each of these, so the page does not wait for them. Requests from the machines
 * tab open a dialog, and the page reloads when that dialog wrote something. Loading is done in
 * coroutines, so data can be replaced while another one is suspended.
 */
#include "ui/assign/part_assign_page.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "data/assign_repository.h"
#include "data/live_repository.h"
#include "data/part_assign_repository.h"
#include "data/parts_repository.h"
#include "data/session.h"
#include "ui/assign/assign_dialog.h"
#include "ui/assign/assign_history_tab.h"
#include "ui/assign/assign_machines_tab.h"
#include "ui/assign/coeff_range_dialog.h"
#include "ui/assign/part_codes_tab.h"
#include "ui/widgets/live_spinner.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/flat_tabs.h"
#include "ui/widgets/icons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Coroutines log through here: the logging macro cannot sit in a coroutine body on this compiler.
void debugLine(const QString& text)
{
    qCDebug(lcTalvoro).noquote() << text;
}

// Null when the machine is not in the list. The pointer goes into the list and is lost once the
// list is replaced.
const AssignMachine* machineNamed(const QList<AssignMachine>& machines, const QString& machineId)
{
    for (const AssignMachine& machine : machines)
        if (machine.machineId == machineId)
            return &machine;
    return nullptr;
}

} // namespace

PartAssignPage::PartAssignPage(PageContext context, QWidget* parent)
    : PageFrame(parent), m_context(std::move(context)), m_wasActive(m_context.active().value())
{
    setObjectName(u"PartAssignPage"_s);
    m_data.serverTime = Clock::now();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 20);
    // showState picks the spinner and the error text by position, so the spinner must be added
    // first and the error label second.
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack);

    auto* spinnerHolder = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    spinnerLayout->addWidget(new LiveSpinner(spinnerHolder), 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerHolder);

    m_errorLabel = new QLabel;
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_stack->addWidget(m_errorLabel);

    m_tabs = new QWidget;
    auto* tabColumn = new QVBoxLayout(m_tabs);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    tabColumn->setSpacing(12);
    m_tabBar = new QTabBar;
    styleFlatTabBar(m_tabBar);
    // The tab bar drives the tab stack by index, so tabs must be added here in the same order as
    // their widgets below. onTarget also relies on position 1 being the part codes.
    setThemedTabIcon(m_tabBar, m_tabBar->addTab(u"Makinalar"_s), u"precision_manufacturing"_s, u"@mutedText"_s);
    setThemedTabIcon(m_tabBar, m_tabBar->addTab(u"İş Kodları"_s), u"list"_s, u"@mutedText"_s);
    setThemedTabIcon(m_tabBar, m_tabBar->addTab(u"Atama Geçmişi"_s), u"history"_s, u"@mutedText"_s);
    tabColumn->addWidget(m_tabBar, 0, Qt::AlignLeft);
    m_tabStack = new QStackedWidget;
    // The tabs get the address of m_data, not a copy. The page changes the data first and then
    // calls showData on them.
    m_machinesTab = new MachinesTab(m_context, &m_data);
    // Handing back the task lets the tab wait until the page has reloaded after a change.
    m_partsTab = new PartCodesTab(m_context, &m_data, [this] { return refreshBody(); });
    m_historyTab = new QWidget; // the history tab's content takes this place
    m_tabStack->addWidget(m_machinesTab);
    m_tabStack->addWidget(m_partsTab);
    m_tabStack->addWidget(m_historyTab);
    tabColumn->addWidget(m_tabStack, 1);
    m_stack->addWidget(m_tabs);
    connect(m_tabBar, &QTabBar::currentChanged, m_tabStack, &QStackedWidget::setCurrentIndex);
    connect(m_machinesTab, &MachinesTab::refreshRequested, this, [this] { refresh(); });
    connect(m_machinesTab, &MachinesTab::assignRequested, this, [this](const QString& machineId, AssignMode mode) {
        m_context.run(this, u"Atama yapılamadı"_s, openAssign(machineId, mode == AssignMode::range, std::nullopt));
    });
    connect(m_machinesTab, &MachinesTab::recodeRunRequested, this,
            [this](const QString& machineId, const PartRun& run) {
                m_context.run(this, u"Atama yapılamadı"_s, openAssign(machineId, false, run));
            });
    connect(m_machinesTab, &MachinesTab::coeffRangeRequested, this, [this](const QString& machineId) {
        m_context.run(this, u"Katsayı uygulanamadı"_s, openCoeffRange(machineId));
    });

    connect(&m_context.active(), &ActiveFlag::changed, this, &PartAssignPage::onActiveChanged);
    connect(&m_context.shellTarget(), &ShellTargetHolder::changed, this, &PartAssignPage::onTarget);
    auto applyTheme = [this] {
        setThemedStyleSheet(m_errorLabel, u"color: @text; font-size: 14px;"_s);
    };
    // The signal below only reports later theme changes, so the current theme is applied once by
    // hand.
    applyTheme();
    connect(&AppThemes::instance(), &AppThemes::applied, this, applyTheme);

    showState();
    m_context.run(this, {}, load());
}

int PartAssignPage::currentTab() const
{
    return m_tabBar->currentIndex();
}

void PartAssignPage::setHistoryTab(QWidget* tab)
{
    // The new tab goes in at the old one's place, so the tab bar's positions still match. Taking a
    // widget out of the stack does not delete it, which is why the old one is deleted separately.
    const int index = m_tabStack->indexOf(m_historyTab);
    m_tabStack->insertWidget(index, tab);
    if (m_historyTab) {
        m_tabStack->removeWidget(m_historyTab);
        m_historyTab->deleteLater();
    }
    m_historyTab = tab;
    // Inserting and removing pages can move the stack's current page, so it is set again from the
    // tab bar.
    m_tabStack->setCurrentIndex(m_tabBar->currentIndex());
}

void PartAssignPage::showState()
{
    // Loading wins over an error, so an error text is not shown before the load has ended.
    if (m_loading)
        m_stack->setCurrentIndex(0);
    else if (m_error) {
        m_errorLabel->setText(*m_error);
        m_stack->setCurrentIndex(1);
    } else
        m_stack->setCurrentWidget(m_tabs);
}

// Leaves out the history tab, which has its own query and is brought up to date by reloadHistory.
void PartAssignPage::showData()
{
    m_machinesTab->showData();
    m_partsTab->showData();
}

// First load of the page. The steps run one after another, since loadMachines queries with the
// machine types stored here. One failing step skips the rest and puts the error text in place of
// the tabs.
UiTask PartAssignPage::load()
{
    try {
        PartAssignRepository repository = m_context.repository<PartAssignRepository>();
        // Arguments of awaited calls are named locals: GCC 12 may destroy temporaries of a co_await twice.
        const AclSqlList allowed = m_context.session().aclSectionSqlList();
        const QString userName = m_context.session().userName();
        const QStringList types = co_await repository.machineTypes(allowed);
        m_data.machineTypes = types;
        // Stays empty when the user may see no machine types; the tags are registered all the
        // same.
        QString caption;
        if (!types.isEmpty())
            caption = types.first();
        const QList<AclTag> tags = Acl::partEditorTags();
        co_await repository.registerTags(userName, caption, tags);
        co_await loadParts();
        co_await loadMachines();
        LiveRepository live = m_context.repository<LiveRepository>();
        const QList<ScreenGroup> groups = co_await live.screenGroups(userName);
        m_data.groups = groups;
        m_data.groupIndex = 0;
    } catch (const std::exception& e) {
        m_error = u"Veriler yüklenemedi: "_s + friendlyError(e);
    }
    // Must be cleared before showState, which would keep the spinner, and before onTarget, which
    // does nothing during a load.
    m_loading = false;
    showState();
    if (!m_error) {
        showData();
        reloadHistory();
        // A target that came in during the load was passed over without being marked as handled,
        // so it is picked up here.
        onTarget();
    }
    // Sent after a failed load too, and before the live states are asked for, so a listener cannot
    // count on states being there.
    Q_EMIT loadFinished();
    if (!m_error)
        loadStates();
}

UiTask PartAssignPage::loadParts()
{
    PartsRepository parts = m_context.repository<PartsRepository>();
    // The result is stored only after the query has succeeded; if it throws, the old parts stay in
    // place.
    const QList<Part> list = co_await parts.all();
    m_data.parts = list;
    // A selected part that is gone from the new list would point at nothing, so the choice is
    // dropped.
    if (m_data.selectedPart && !m_data.partsById().contains(*m_data.selectedPart))
        m_data.selectedPart.reset();
}

UiTask PartAssignPage::loadMachines()
{
    PartAssignRepository repository = m_context.repository<PartAssignRepository>();
    const AssignMachines loaded = co_await repository.machines(m_data.machineTypes);
    // Machines and server time come from the same answer and are replaced together, so ages are
    // reckoned against the time that belongs to the rows.
    m_data.machines = loaded.machines;
    m_data.serverTime = loaded.serverTime;
    if (m_data.selectedMachine && !m_data.selectedMachineRow())
        m_data.selectedMachine.reset();
}

QCoro::Task<void> PartAssignPage::refresh()
{
    return m_context.run(this, {}, refreshBody(), &m_refreshes);
}

// Reloads parts and machines only; machine types and screen groups stay as the first load left
// them.
UiTask PartAssignPage::refreshBody()
{
    try {
        co_await loadParts();
        co_await loadMachines();
    } catch (const std::exception& e) {
        // Unlike in load, a failure leaves the tabs open with what is there. If the parts came
        // through and the machines did not, new parts are shown with the old machines.
        m_context.showMessage(u"Veriler yüklenemedi: "_s + friendlyError(e));
    }
    // Goes up after a failed reload as well, as the views are redrawn in both cases.
    ++m_data.reloadCount;
    showData();
    reloadHistory();
    Q_EMIT refreshed();
    loadStates();
}

QCoro::Task<void> PartAssignPage::loadStates()
{
    return m_context.run(this, {}, loadStatesBody());
}

UiTask PartAssignPage::loadStatesBody()
{
    // Without a group there is no screen id to ask for. This way out does not send statesLoaded.
    if (m_data.groups.isEmpty())
        co_return;
    try {
        LiveRepository live = m_context.repository<LiveRepository>();
        const QString userName = m_context.session().userName();
        const QString screenId = m_data.groups.first().id;
        const Rows rows = co_await live.shiftView(userName, screenId);
        m_data.states = liveStates(rows);
        m_machinesTab->showData();
    } catch (const std::exception& e) {
        // Live states are an extra, so a failure is only logged: the previous states stay and the
        // user sees no message.
        debugLine(u"VCLEKRAN_VARDIYA failed: "_s + QString::fromUtf8(e.what()));
    }
    Q_EMIT statesLoaded();
}

// Called after each load or refresh. The first call builds the history tab and puts it in the
// place of the empty widget; later calls give it the current machines before it reloads.
void PartAssignPage::reloadHistory()
{
    QList<std::pair<QString, QString>> machines;
    for (const AssignMachine& machine : m_data.machines)
        machines.append({machine.machineId, machine.machineText});
    if (!m_history) {
        // Made with the page's first data; it loads as it is made.
        m_history = new AssignHistoryTab(m_context, machines);
        setHistoryTab(m_history);
        connect(m_history, &AssignHistoryTab::changed, this, [this] { refresh(); });
        // Calling reload here as well would run the same query twice.
        return;
    }
    m_history->setMachines(machines);
    m_history->reload();
}

// The arguments are taken by value because the coroutine outlives the signal that started it, and
// references would dangle after the first wait. A given segment means that this one run is to be
// re-coded.
UiTask PartAssignPage::openAssign(QString machineId, bool range, std::optional<PartRun> segment)
{
    const AssignMachine* row = machineNamed(m_data.machines, machineId);
    if (!row)
        co_return;
    // The row's fields are copied before the dialog opens, since a refresh during the wait can
    // replace the machine list and leave row dangling. A coefficient that is missing or unreadable
    // starts as 1.
    const QList<AssignTarget> targets{
        AssignTarget{row->machineId, row->machineText, row->lastPart, coeffOfText(row->lastKatsayi).value_or(1.0)}};
    const QList<Part> parts = m_data.parts;
    // Arguments of awaited calls are named locals: GCC 12 may destroy temporaries of a co_await twice.
    bool wrote = false;
    // wrote lives in the coroutine's frame, so the pointer stays valid while the dialog is open.
    bool* wroteOut = &wrote;
    const std::optional<QDateTime> stamp =
        co_await showAssignDialog(this, m_context, targets, parts, range, segment, wroteOut);
    // Left after a failure that wrote part of the change: the tiles show what the database holds now.
    if (wrote)
        co_await refreshBody();
    if (stamp)
        m_context.showMessage(u"Atama tamamlandı."_s);
}

UiTask PartAssignPage::openCoeffRange(QString machineId)
{
    const AssignMachine* row = machineNamed(m_data.machines, machineId);
    if (!row)
        co_return;
    // Copied before the wait for the same reason as in openAssign: row must not be used once the
    // dialog has been awaited.
    const QString machineText = row->machineText;
    const QList<Part> parts = m_data.parts;
    bool wrote = false;
    bool* wroteOut = &wrote;
    const bool applied = co_await showCoeffRangeDialog(this, m_context, machineId, machineText, parts, wroteOut);
    // Left after a failure that wrote part of the change: the tiles show what the database holds now.
    if (wrote)
        co_await refreshBody();
    // Comes after the awaited reload, so the message appears when the tabs have been redrawn.
    if (applied)
        m_context.showMessage(u"Katsayı uygulandı."_s);
}

void PartAssignPage::onActiveChanged(bool active)
{
    // Only the step from inactive to active counts, so a repeated "active" does not reload. The
    // flag is stored even during a load, when no refresh is started because the data is on its
    // way.
    const bool became = active && !m_wasActive;
    m_wasActive = active;
    if (became && !m_loading && !m_error)
        refresh();
}

void PartAssignPage::onTarget()
{
    const std::optional<ShellTarget>& target = m_context.shellTarget().value();
    if (!target || target->kind != QuickKind::part || m_loading || m_error)
        return;
    // Each target is handled once. Without this, a repeated call with the same target would
    // overwrite what the user has since typed in the search field.
    if (target->seq == m_lastTargetSeq)
        return;
    m_lastTargetSeq = target->seq;
    m_partsTab->searchField()->setText(target->value);
    m_tabBar->setCurrentIndex(1);
}

} // namespace talvoro
