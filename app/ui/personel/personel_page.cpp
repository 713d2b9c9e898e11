#include "ui/personel/personel_page.h"

#include "core/friendly_error.h"
#include "data/live_repository.h"
#include "data/session.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/personel_list_tab.h"
#include "ui/shell/shell_types.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

PersonelPage::PersonelPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"PersonelPage"_s);
    m_stack = new QStackedWidget(this);
    m_loadingLabel = new QLabel(u"Yükleniyor…"_s);
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel = new QLabel;
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_stack->addWidget(m_loadingLabel);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(m_tabs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_stack);
    connect(&m_context.active(), &ActiveFlag::changed, this, &PersonelPage::onActive);
    connect(&m_context.shellTarget(), &ShellTargetHolder::changed, this, &PersonelPage::onTarget);
    showState();
    load();
}

QCoro::Task<void> PersonelPage::load()
{
    return m_context.run(this, QString(), loadBody());
}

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
        for (const GraphMachine& m : m_machines)
            if (!m_types.contains(m.type))
                m_types << m.type;
        std::sort(m_types.begin(), m_types.end());
        LiveRepository live = m_context.repository<LiveRepository>();
        const QList<ScreenGroup> screens = co_await live.screenGroups(m_context.session().userName());
        m_groups.clear();
        for (const ScreenGroup& screen : screens) {
            PersonelGroup group{screen.id, {}};
            for (const QString& id : screen.machineIds)
                for (const GraphMachine& m : m_machines)
                    if (m.id == id)
                        group.machines.append(m);
            m_groups.append(group);
        }
        m_groups.append({u"Tümü"_s, m_machines});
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

UiTask PersonelPage::reload()
{
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    QList<Personel> persons = co_await repo.list();
    QList<PersonelPlan> plans = co_await repo.openPlans();
    m_persons = std::move(persons);
    m_openPlans = std::move(plans);
    if (m_listTab)
        m_listTab->setData(m_persons, m_openPlans);
    if (m_historyTab)
        m_historyTab->setData(m_persons, m_openPlans);
    if (m_assignTab)
        m_assignTab->setData(m_persons, m_openPlans);
    Q_EMIT reloaded();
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

UiTask PersonelPage::refreshBody()
{
    co_await reload();
}

void PersonelPage::onActive(bool active)
{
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
    if (m_listTab)
        return;
    const QColor icon = AppColors::of(this).mutedText;
    m_assignTab = new AssignTab(
        m_context, m_machines, m_groups, [this] { return reloadAfterChange(); },
        [this](const QString& machineId) {
            showHistory(machineId);
            m_tabs->setCurrentWidget(m_historyTab);
        });
    m_assignTab->setData(m_persons, m_openPlans);
    m_tabs->addTab(m_assignTab, materialIcon(u"link"_s, icon, 18), u"Eşleştirme"_s);
    // Only the history tab keeps its state while another tab is shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_tabs->currentWidget() != m_assignTab)
            m_assignTab->reset();
    });
    m_historyTab = new HistoryTab(m_context, m_groups, [this] { return reloadAfterChange(); });
    m_tabs->addTab(m_historyTab, materialIcon(u"history"_s, icon, 18), u"Geçmiş"_s);
    m_listTab = new PersonelListTab(m_context, m_types, [this] { return reloadAfterChange(); });
    m_listTab->setData(m_persons, m_openPlans);
    m_tabs->addTab(m_listTab, materialIcon(u"badge"_s, icon, 18), u"Personel Listesi"_s);
    // A target set before the tabs existed is applied now; the history tab starts its own load with the data.
    onTarget();
    m_historyTab->setData(m_persons, m_openPlans);
}

void PersonelPage::onTarget()
{
    const std::optional<ShellTarget>& target = m_context.shellTarget().value();
    if (!target || target->kind != QuickKind::person || target->seq == m_lastTarget || !m_historyTab)
        return;
    bool ok = false;
    const qint64 id = target->value.toLongLong(&ok);
    if (!ok)
        return;
    m_lastTarget = target->seq;
    m_request = HistoryRequest{std::nullopt, id, m_request ? m_request->serial + 1 : 1};
    m_historyTab->setRequest(m_request);
    m_tabs->setCurrentWidget(m_historyTab);
}

void PersonelPage::showHistory(const QString& machineId)
{
    m_request = HistoryRequest{machineId, std::nullopt, m_request ? m_request->serial + 1 : 1};
    if (m_historyTab)
        m_historyTab->setRequest(m_request);
}

void PersonelPage::showState()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingLabel);
    } else if (m_error) {
        m_errorLabel->setText(*m_error);
        m_stack->setCurrentWidget(m_errorLabel);
    } else {
        m_stack->setCurrentWidget(m_tabs);
    }
}

} // namespace talvoro
