#include "ui/graphs/graphs_page.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/graphs/production_chart.h"
#include "ui/graphs/timeline_tab.h"

// How the graphs page loads: its machine types and machines, a machine handed over by the shell, and the chart of
// the chosen machine, tab and day.

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

namespace {

ChartPeriod periodOf(GraphsPage::Tab tab)
{
    switch (tab) {
    case GraphsPage::Tab::weekly:
        return ChartPeriod::weekly;
    case GraphsPage::Tab::monthly:
        return ChartPeriod::monthly;
    default:
        return ChartPeriod::daily;
    }
}

// The outcome of a load, never thrown: the page decides after the await (when it still stands) what to show.
struct MachineLoad {
    QList<GraphMachine> machines;
    PartLooks looks;
    std::optional<QString> error;
};

struct ChartLoad {
    std::optional<ProductionChartData> data;
    std::optional<QString> error;
};

QCoro::Task<MachineLoad> fetchMachines(GraphsRepository repo, AclSqlList types)
{
    MachineLoad out;
    try {
        QList<GraphMachine> machines = co_await repo.machines(types);
        PartLooks looks = co_await repo.partLooks();
        // Only after both statements succeeded.
        out.machines = std::move(machines);
        out.looks = std::move(looks);
    } catch (const std::exception& e) {
        out.error = friendlyError(e);
    }
    co_return out;
}

QCoro::Task<ChartLoad> fetchChart(GraphsRepository repo, PartLooks looks, QDate day, GraphMachine machine,
                                  ChartPeriod period)
{
    ChartLoad out;
    try {
        out.data = co_await repo.production(looks.formats, QDateTime(day, QTime(0, 0)), machine.id, machine.text,
                                            looks.colors, period);
    } catch (const std::exception& e) {
        out.error = friendlyError(e);
    }
    co_return out;
}

} // namespace

QList<GraphMachine> GraphsPage::machinesOfType() const
{
    QList<GraphMachine> out;
    if (!m_type)
        return out;
    for (const GraphMachine& m : m_machines)
        if (m.type == *m_type)
            out.append(m);
    return out;
}

std::optional<GraphMachine> GraphsPage::firstMachineOfType() const
{
    const QList<GraphMachine> ofType = machinesOfType();
    return ofType.isEmpty() ? std::nullopt : std::optional<GraphMachine>(ofType.first());
}

void GraphsPage::showMachineListError(const QString& friendly)
{
    m_loading = false;
    m_error = u"Makina listesi yüklenemedi: "_s + friendly;
    rebuildContent();
}

void GraphsPage::init()
{
    m_context.run(this, QString(), initBody());
}

UiTask GraphsPage::initBody()
{
    GraphsRepository repo = m_context.repository<GraphsRepository>();
    const MachineLoad load = co_await fetchMachines(repo, m_context.session().aclSectionSqlList());
    if (load.error) {
        showMachineListError(*load.error);
        ++m_finished;
        Q_EMIT loadFinished();
        co_return;
    }
    applyMachines(load.machines, load.looks);
    m_type = m_types.isEmpty() ? std::nullopt : std::optional<QString>(m_types.first());
    m_machine = firstMachineOfType();
    rebuildPanel();
    if (!takeTarget())
        reload();
}

void GraphsPage::refresh()
{
    m_context.run(this, QString(), refreshBody());
}

UiTask GraphsPage::refreshBody()
{
    GraphsRepository repo = m_context.repository<GraphsRepository>();
    const MachineLoad load = co_await fetchMachines(repo, m_context.session().aclSectionSqlList());
    if (load.error) {
        // The selection, chart and timelines stay; the text replaces the content.
        showMachineListError(*load.error);
        co_return;
    }
    const std::optional<QString> previous = m_machine ? std::optional<QString>(m_machine->id) : std::nullopt;
    applyMachines(load.machines, load.looks);
    if (!m_type || !m_types.contains(*m_type))
        m_type = m_types.isEmpty() ? std::nullopt : std::optional<QString>(m_types.first());
    const QList<GraphMachine> ofType = machinesOfType();
    m_machine.reset();
    for (const GraphMachine& m : ofType)
        if (previous && m.id == *previous)
            m_machine = m;
    if (!m_machine)
        m_machine = firstMachineOfType();
    // A day nobody chose is today's, as on a page opened now: a page left open over midnight moves on with it.
    if (!m_dayChosen)
        m_day = Clock::today();
    rebuildPanel();
    reload();
}

void GraphsPage::applyMachines(const QList<GraphMachine>& machines, const PartLooks& looks)
{
    m_looks = looks;
    m_machines = machines;
    QStringList types;
    for (const GraphMachine& m : machines)
        if (!types.contains(m.type))
            types.append(m.type);
    // Character-code order.
    std::sort(types.begin(), types.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    m_types = types;
}

bool GraphsPage::takeTarget()
{
    GraphTargetHolder& holder = m_context.graphTarget();
    if (!holder.value() || m_machines.isEmpty())
        return false; // a target that comes before the machines is taken when they are loaded
    const QString id = *holder.value();
    holder.set(std::nullopt);
    const auto found =
        std::find_if(m_machines.cbegin(), m_machines.cend(), [&id](const GraphMachine& m) { return m.id == id; });
    if (found == m_machines.cend())
        return false; // consumed; changes nothing and starts no load
    m_type = found->type;
    m_machine = *found;
    m_tab = Tab::daily;
    rebuildPanel();
    reload();
    return true;
}

void GraphsPage::reload()
{
    m_loading = true;
    m_error.reset();
    rebuildToolbar();
    rebuildContent();
    m_context.run(this, QString(), reloadBody(m_tab, m_day, m_machine), &m_loads);
}

UiTask GraphsPage::reloadBody(Tab tab, QDate day, std::optional<GraphMachine> machine)
{
    if (tab == Tab::timeline) {
        // The tab loads the type's timelines itself and shows its own spinner, errors and title.
        m_loading = false;
        rebuildContent();
        m_timelineTab->load(m_type, QDateTime(day, QTime(0, 0)));
        ++m_finished;
        Q_EMIT loadFinished();
        co_return;
    }
    ChartLoad load;
    if (machine) {
        GraphsRepository repo = m_context.repository<GraphsRepository>();
        load = co_await fetchChart(repo, m_looks, day, *machine, periodOf(tab));
    }
    // Here the load is still the newest one and the page still stands.
    if (load.error) {
        m_error = u"Grafik verisi alınamadı: "_s + *load.error; // the old chart stays behind the text
    } else {
        m_chart = std::move(load.data);
        if (m_chart)
            m_chartView->setData(*m_chart);
    }
    m_loading = false;
    rebuildContent();
    ++m_finished;
    Q_EMIT loadFinished();
}

} // namespace talvoro
