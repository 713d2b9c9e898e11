/*
 * Loads the machines and screen groups, then the persons and open plans, and shows a spinner, an
 * error text or a set of tabs depending on how that went. buildTabs runs after the first
 * successful load; from then on reload reads the two changing lists and handOut passes them to
 * whichever tabs exist. Until then the tab bar is empty, and several methods use that as the sign
 * to do nothing. Requests for the history tab are kept in m_request, so they can wait for a tab
 * that is made late.
 */
#include "ui/personel/personel_page.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "data/live_repository.h"
#include "data/session.h"
#include "ui/widgets/live_spinner.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/personel_list_tab.h"
#include "ui/moment_watch.h"
#include "ui/page_types.h"
#include "ui/theme.h"
#include "ui/widgets/flat_tabs.h"
#include "ui/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

PersonelPage::PersonelPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"PersonelPage"_s);
    m_stack = new QStackedWidget(this);
    m_loadingView = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(m_loadingView);
    spinnerLayout->addWidget(new LiveSpinner(m_loadingView), 0, Qt::AlignCenter);
    m_errorLabel = new QLabel;
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_tabs = new QWidget;
    auto* tabColumn = new QVBoxLayout(m_tabs);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    tabColumn->setSpacing(0);
    // The bar across the top, with the program's flat tabs at its start.
    m_tabStrip = new QWidget;
    m_tabStrip->setObjectName(u"personelTabStrip"_s);
    auto* strip = new QHBoxLayout(m_tabStrip);
    strip->setContentsMargins(12, 4, 12, 0);
    m_tabBar = new QTabBar;
    styleFlatTabBar(m_tabBar);
    strip->addWidget(m_tabBar, 0, Qt::AlignLeft | Qt::AlignBottom);
    strip->addStretch(1);
    tabColumn->addWidget(m_tabStrip);
    m_tabStack = new QStackedWidget;
    tabColumn->addWidget(m_tabStack, 1);
    m_stack->addWidget(m_loadingView);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(m_tabs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_stack);
    // Styles only the strip at this point: the bar has no tabs yet, so the icon loop does nothing
    // and buildTabs has to call restyle again.
    restyle();
    connect(&AppThemes::instance(), &AppThemes::applied, this, &PersonelPage::restyle);
    connect(m_tabBar, &QTabBar::currentChanged, this, &PersonelPage::tabChanged);
    connect(&m_context.active(), &ActiveFlag::changed, this, &PersonelPage::onActive);
    connect(&m_context.shellTarget(), &ShellTargetHolder::changed, this, &PersonelPage::onTarget);
    m_planMoment = new MomentWatch(this);
    connect(m_planMoment, &MomentWatch::reached, this, &PersonelPage::followPlans);
    showState();
    load();
}

QCoro::Task<void> PersonelPage::load()
{
    return m_context.run(this, QString(), loadBody());
}

// Catches a failure of any of the reads and turns it into m_error, so the caller sees a normal end
// and loadFinished is emitted either way. m_loading stays true across all the awaits, which keeps
// onActive from starting a second read meanwhile.
UiTask PersonelPage::loadBody()
{
    m_loading = true;
    m_error.reset();
    showState();
    std::optional<QString> failure;
    try {
        GraphsRepository graphs = m_context.repository<GraphsRepository>();
        m_machines = co_await graphs.machines(m_context.session().aclSectionSqlList());
        m_types.clear();
        // Collects each type once, then sorts, so the order of the machines has no effect on the
        // list of types.
        for (const GraphMachine& m : m_machines)
            if (!m_types.contains(m.type))
                m_types << m.type;
        std::sort(m_types.begin(), m_types.end());
        LiveRepository live = m_context.repository<LiveRepository>();
        const QList<ScreenGroup> screens = co_await live.screenGroups(m_context.session().userName());
        m_groups.clear();
        // Machines keep the order of the screen's ids. An id that is not among the machines read
        // above is dropped, so a screen with ids 7, 9 and only machine 9 readable gives a group of
        // one; a screen with no match still gives an empty group.
        for (const ScreenGroup& screen : screens) {
            PersonelGroup group{screen.id, {}};
            for (const QString& id : screen.machineIds)
                for (const GraphMachine& m : m_machines)
                    if (m.id == id)
                        group.machines.append(m);
            m_groups.append(group);
        }
        m_groups.append({u"Tümü"_s, m_machines});
        // Must finish before buildTabs, which hands m_persons and m_openPlans to the new tabs.
        // During the first load no tab exists, so handOut inside it only sets the watch.
        co_await reload();
    } catch (const std::exception& e) {
        failure = u"Personel bilgileri yüklenemedi: "_s + friendlyError(e);
    }
    m_error = failure;
    m_loading = false;
    if (!m_error)
        buildTabs();
    showState();
    Q_EMIT loadFinished();
}

// Both reads finish before either member is replaced. If the second one throws, the page keeps its
// former persons and plans as a matching pair, and reloaded is not emitted.
UiTask PersonelPage::reload()
{
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    QList<Personel> persons = co_await repo.list();
    QList<PersonelPlan> plans = co_await repo.openPlans();
    m_persons = std::move(persons);
    m_openPlans = std::move(plans);
    handOut();
    Q_EMIT reloaded();
}

void PersonelPage::handOut()
{
    if (m_listTab)
        m_listTab->setData(m_persons, m_openPlans);
    if (m_historyTab)
        m_historyTab->setData(m_persons, m_openPlans);
    if (m_assignTab)
        m_assignTab->setData(m_persons, m_openPlans);
    // The server's list holds until the next start or end among its plans; then the tabs are told again.
    const QDateTime now = Clock::now();
    std::optional<QDateTime> next;
    // Finds the earliest moment that is strictly later than now. At 10:00, with one plan from
    // 08:00 to 16:00 and another from 14:00 without an end, the candidates are 16:00 and 14:00,
    // and 14:00 is watched. With nothing ahead, next stays empty. The start is wrapped in an
    // optional so that both entries of the list have one type.
    for (const PersonelPlan& plan : std::as_const(m_openPlans))
        for (const std::optional<QDateTime>& moment : {std::optional<QDateTime>(plan.start), plan.end})
            if (moment && *moment > now && (!next || *moment < *next))
                next = moment;
    m_planMoment->watch(next);
}

void PersonelPage::followPlans()
{
    const QDateTime now = Clock::now();
    // An end equal to now counts as over, which fits the strict comparison in handOut: such a plan
    // is neither kept nor watched again. Plans without an end stay. When the moment was a start,
    // nothing may leave, but handOut still tells the tabs and sets the next watch.
    m_openPlans.removeIf([&now](const PersonelPlan& plan) { return plan.end && *plan.end <= now; });
    handOut();
}

UiTask PersonelPage::reloadAfterChange()
{
    std::optional<QString> failure;
    try {
        co_await reload();
    } catch (const std::exception& e) {
        failure = u"Personel bilgileri yenilenemedi: "_s + friendlyError(e);
    }
    if (failure)
        m_context.showMessage(*failure);
}

// Lets a failure through, unlike reloadAfterChange, because onActive gives run the text to go with
// it.
UiTask PersonelPage::refreshBody()
{
    co_await reload();
}

void PersonelPage::onActive(bool active)
{
    // A page that is still loading gets its data from the load under way, so coming into view adds
    // no further read.
    if (!active || m_loading)
        return;
    // A failed first load is tried again when the page comes back into view, as the live page does.
    if (m_error) {
        load();
        return;
    }
    m_context.run(this, u"Personel bilgileri yenilenemedi"_s, refreshBody());
}

void PersonelPage::buildTabs()
{
    // The tabs are made only once; the list tab's pointer stands for all of this setup.
    if (m_listTab)
        return;
    // The callbacks capture this, so they rely on the page outliving its tabs. The second one
    // stores the machine request first and switches afterwards, so a history tab made by the
    // switch starts with that filter.
    m_assignTab = new AssignTab(
        m_context, m_machines, m_groups, [this] { return reloadAfterChange(); },
        [this](const QString& machineId) {
            showHistory(machineId);
            showTab(kHistoryTab);
        });
    m_assignTab->setData(m_persons, m_openPlans);
    m_tabStack->addWidget(m_assignTab);
    m_listTab = new PersonelListTab(m_context, m_types, [this] { return reloadAfterChange(); });
    m_listTab->setData(m_persons, m_openPlans);
    m_tabStack->addWidget(m_listTab);
    {
        // QTabBar makes the first added tab current and signals it. Blocking keeps tabChanged from
        // running while the bar is half filled; the stack is set by hand below instead. The tabs
        // must be added in the order of kAssignTab, kHistoryTab and kListTab.
        const QSignalBlocker block(m_tabBar);
        m_tabBar->addTab(u"Eşleştirme"_s);
        m_tabBar->addTab(u"Geçmiş"_s);
        m_tabBar->addTab(u"Personel Listesi"_s);
        m_tabBar->setCurrentIndex(kAssignTab);
    }
    restyle();
    m_tabStack->setCurrentWidget(m_assignTab);
    // A target set before the tabs existed is applied now.
    onTarget();
}

void PersonelPage::restyle()
{
    const AppColors c = AppColors::of(this);
    // No fill of its own: the strip shows the page card's surface, whose top corners a square fill would cover.
    m_tabStrip->setStyleSheet(u"QWidget#personelTabStrip { border-bottom: 1px solid %1; }"_s.arg(c.border.name()));
    // One icon for each tab, in the order in which buildTabs adds them; a new or moved tab needs
    // the same change here.
    const QStringList icons{u"link"_s, u"history"_s, u"badge"_s};
    for (int i = 0; i < m_tabBar->count(); ++i)
        m_tabBar->setTabIcon(i, materialIcon(icons.value(i), c.mutedText, 18));
}

int PersonelPage::currentTab() const
{
    return m_tabBar->currentIndex();
}

QWidget* PersonelPage::currentTabView() const
{
    return m_tabBar->count() == 0 ? nullptr : m_tabStack->currentWidget();
}

void PersonelPage::showTab(int index)
{
    if (m_tabBar->count() == 0)
        return;
    // QTabBar sends no currentChanged when the index stays the same, so the work of a switch is
    // started directly. This also covers a request for the tab already shown.
    if (m_tabBar->currentIndex() == index)
        tabChanged(index);
    else
        m_tabBar->setCurrentIndex(index);
}

void PersonelPage::tabChanged(int index)
{
    // Only the history tab keeps its state while another tab is shown; it is made when first shown, so a page
    // whose history is never opened reads none.
    if (index != kAssignTab)
        m_assignTab->reset();
    if (index != kListTab)
        m_listTab->reset();
    if (index == kHistoryTab && !m_historyTab)
        makeHistoryTab();
    QWidget* view = index == kHistoryTab ? static_cast<QWidget*>(m_historyTab)
        : index == kListTab              ? static_cast<QWidget*>(m_listTab)
                                         : static_cast<QWidget*>(m_assignTab);
    m_tabStack->setCurrentWidget(view);
}

void PersonelPage::makeHistoryTab()
{
    m_historyTab = new HistoryTab(m_context, m_groups, [this] { return reloadAfterChange(); });
    m_tabStack->addWidget(m_historyTab);
    // A pending request is the filter of the first load; the data then starts it (or the request did).
    if (m_request)
        m_historyTab->setRequest(m_request);
    m_historyTab->setData(m_persons, m_openPlans);
}

// Runs on each change of the target and once more from buildTabs. A target that arrives before the
// tabs exist is left unmarked, so that later call still finds it.
void PersonelPage::onTarget()
{
    const std::optional<ShellTarget>& target = m_context.shellTarget().value();
    if (!target || target->kind != QuickKind::person || target->seq == m_lastTarget || m_tabBar->count() == 0)
        return;
    bool ok = false;
    // The value has to be a whole number: "42" gives person 42, while "abc" ends here without a
    // request or a switch.
    const qint64 id = target->value.toLongLong(&ok);
    if (!ok)
        return;
    // Remembering the sequence number keeps one target from being applied twice, so a later call
    // does not pull the user back to the history.
    m_lastTarget = target->seq;
    // The new request replaces any machine filter with a person filter. The serial goes up by one
    // from the former request, starting at 1, so asking for the same person twice gives two
    // requests that differ.
    m_request = HistoryRequest{std::nullopt, id, m_request ? m_request->serial + 1 : 1};
    if (m_historyTab)
        m_historyTab->setRequest(m_request);
    showTab(kHistoryTab);
}

// Stores the request without switching tabs. If the history tab is not made yet, makeHistoryTab
// picks the request up. The serial is shared with onTarget, so machine and person requests are
// numbered in one sequence.
void PersonelPage::showHistory(const QString& machineId)
{
    m_request = HistoryRequest{machineId, std::nullopt, m_request ? m_request->serial + 1 : 1};
    if (m_historyTab)
        m_historyTab->setRequest(m_request);
}

void PersonelPage::showState()
{
    // Loading comes before an error, and a retry shows the spinner again. Later reloads leave
    // m_loading alone, so the tabs stay visible during them.
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingView);
    } else if (m_error) {
        m_errorLabel->setText(*m_error);
        m_stack->setCurrentWidget(m_errorLabel);
    } else {
        m_stack->setCurrentWidget(m_tabs);
    }
}

} // namespace talvoro
