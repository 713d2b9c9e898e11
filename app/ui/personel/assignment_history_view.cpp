// The history tab: how its filters, grid and plans panel show the state.
#include "ui/personel/assignment_history.h"

#include "core/app_settings.h"
#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "data/report_repository.h"
#include "data/session.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/personel/personel_page.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QResizeEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// Until m_planHeightChosen is set, the plans panel takes its height from the number of loaded
// plans and the room in the tab. The viewport's height is zero before the first layout, and a sum
// based on it would be meaningless, so m_planHeight serves until then.
void HistoryTab::refreshSizes()
{
    m_filterPanel->setFixedWidth(int(std::lround(m_filterWidth)));
    double planHeight = m_planHeight;
    const QWidget* rows = m_planGrid->view()->viewport();
    if (!m_planHeightChosen && rows->height() > 0) {
        // The panel's title and the grid's header stay; the rows' place grows to hold every plan loaded (not
        // only those the panel's own filter shows, so that typing a search does not move the rows below).
        const int whole = m_plansPanel->height() - rows->height()
            + int(std::ceil(double(m_plans.size()) * m_planGrid->config().rowHeight));
        // Panel height minus viewport height leaves the title and header. With a panel of 200, a
        // viewport of 120 and 10 plans at 40 each, whole is 80 + 400 = 480; autoPlanHeight weighs
        // that against the tab's height less 32.
        planHeight = personel::autoPlanHeight(height() - 32, whole);
    }
    m_plansPanel->setFixedHeight(int(std::lround(planHeight)));
}

// The automatic plan height depends on the tab's own height and is worked out again here; a chosen
// height stays untouched.
void HistoryTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_planHeightChosen)
        refreshSizes();
}

// Rebuilds every selector from the members, so it can run after any change to the lists or the
// selection. Items are set before the value, since the value has to be found among them.
void HistoryTab::refreshFilters()
{
    QList<SelectorItem<int>> groups;
    // A group's value is its index in m_groups, the same index that m_group holds and the machine
    // list below uses.
    for (int i = 0; i < m_groups.size(); ++i)
        groups.append({i, m_groups[i].name, {}});
    m_groupCard->setItems(groups);
    m_groupCard->setValue(m_group);

    QList<SelectorItem<std::optional<QString>>> machines{{std::nullopt, u"Grubun bütün makinaları"_s, {}}};
    // An m_group outside the list, such as -1, leaves just the entry for all machines, whose value
    // is an empty optional.
    if (m_group >= 0 && m_group < m_groups.size())
        for (const GraphMachine& m : m_groups[m_group].machines)
            machines.append({m.id, m.text, {}});
    m_machineCard->setItems(machines);
    m_machineCard->setValue(m_machine);

    QList<Personel> persons;
    for (const Personel& p : m_persons)
        if (p.id)
            persons.append(p);
    // The sort is stable, so persons with equal names keep their order from m_persons and do not
    // swap places between refreshes.
    std::stable_sort(persons.begin(), persons.end(),
                     [](const Personel& a, const Personel& b) { return a.name < b.name; });
    QList<SelectorItem<std::optional<qint64>>> people{{std::nullopt, u"Tümü"_s, {}}};
    // Inactive persons stay selectable, because the history can still hold their assignments; the
    // note "pasif" marks them.
    for (const Personel& p : persons)
        people.append({p.id, p.name, p.active ? QString() : u"pasif"_s});
    m_personCard->setItems(people);
    m_personCard->setValue(m_person);

    QList<SelectorItem<std::optional<QString>>> users{{std::nullopt, u"Tümü"_s, {}}};
    for (const QString& u : m_users)
        users.append({u, u, {}});
    m_userCard->setItems(users);
    m_userCard->setValue(m_user);
    // The enum's number doubles as the position in the choice, so the two must keep the same
    // order.
    m_sourceChoice->setCurrent(int(m_source));
}

QList<GridCell> HistoryTab::cellsOf(int index) const
{
    const AppColors c = AppColors::of(this);
    const PersonelAssignment& row = m_rows.at(index);
    // An open assignment is measured up to now: begun at 08:00 and read at 09:30, it shows 5400
    // seconds as hours and minutes. A start still in the future would give a negative span, which
    // is cut to 0 below.
    const QDateTime end = row.end.value_or(Clock::now());
    GridCell shift(row.shiftName.value_or(u"—"_s));
    if (!row.shiftName)
        shift.color = c.mutedText;
    // The cells must stand in the same order as config.columns in refreshGrid; nothing but
    // position ties them together.
    return {GridCell(personel::dateText(row.start.date())),
            GridCell(row.name),
            GridCell(row.machineText),
            GridCell(row.start.toString(u"HH:mm"_s)),
            GridCell(personel::historyEndText(row)),
            GridCell(personel::hoursMinutes(std::max<qint64>(0, row.start.secsTo(end)))),
            shift,
            GridCell(row.userName),
            GridCell(row.planId ? u"Plan"_s : u"Elle"_s)};
}

// Builds a complete new config from the members instead of changing the old one. The callbacks
// look into m_rows when they are called, while rowCount is fixed here, so a change to m_rows needs
// another call of this method.
void HistoryTab::refreshGrid()
{
    const AppColors c = AppColors::of(this);
    DataGridConfig config;
    // The sort enum travels through the grid as a plain int and is cast back in onSort. Columns
    // given nullopt have no key to sort by.
    auto key = [](AssignmentSort s) {
        return std::optional<int>(int(s));
    };
    config.columns = {{u"Tarih"_s, 12, false, key(AssignmentSort::start)},
                      {u"Personel"_s, 22, false, key(AssignmentSort::person)},
                      {u"Makina"_s, 12, false, key(AssignmentSort::machine)},
                      {u"Başlangıç"_s, 9, false, std::nullopt},
                      {u"Bitiş"_s, 12, false, key(AssignmentSort::end)},
                      {u"Süre"_s, 8, false, key(AssignmentSort::duration)},
                      {u"Vardiya"_s, 10, false, std::nullopt},
                      {u"Giren"_s, 11, false, key(AssignmentSort::user)},
                      {u"Kaynak"_s, 7, false, std::nullopt}};
    config.rowCount = int(m_rows.size());
    config.cells = [this](int row) {
        return cellsOf(row);
    };
    config.selected = [this](int row) {
        return m_picked.contains(m_rows.at(row).id);
    };
    config.checked = config.selected;
    config.onTap = [this](int row) {
        togglePick(m_rows.at(row).id);
    };
    // The new check state is ignored: a click flips the pick, and the box is drawn from m_picked
    // through config.checked.
    config.onCheck = [this](int row, bool) {
        togglePick(m_rows.at(row).id);
    };
    config.onCheckAll = [this](bool on) {
        pickAll(on);
    };
    config.onDoubleTap = [this](int row) {
        edit(m_rows.at(row));
    };
    const QColor muted = c.mutedText;
    config.trailing = [muted](int) { return rowActionsCell(muted); };
    config.onTrailingTap = [this](int row, QPoint global) {
        m_context.run(this, QString(), rowMenuBody(m_rows.at(row), global));
    };
    config.sortKey = int(m_sort);
    config.ascending = m_ascending;
    config.onSort = [this](int k) {
        sortBy(static_cast<AssignmentSort>(k));
    };
    config.loading = m_loading;
    // Invalid dates take precedence over a load error, since reload runs no query until they are
    // corrected.
    if (!m_fromValid || !m_toValid)
        config.error = u"Tarihleri düzeltin."_s;
    else
        config.error = m_error;
    config.emptyText = u"Bu filtrede kayıt yok."_s;
    config.clearFilterLabel = u"Filtreyi sıfırla"_s;
    config.onClearFilter = [this] {
        resetFilters();
    };
    config.loadMoreLabel = personel::historyLoadMoreLabel(m_totals.count, m_rows.size());
    config.loadingMore = m_loadingMore;
    // Without a label there is nothing more to fetch, and the grid gets no handler for it.
    if (config.loadMoreLabel)
        config.onLoadMore = [this] {
            loadMore();
        };
    config.rowHeight = 40;
    m_grid->setConfig(std::move(config));

    m_footer->setText(personel::historyFooter(m_totals.count, m_totals.seconds, m_rows.size()));
    setThemedStyleSheet(m_footer, u"color: @mutedText;"_s);
    m_deletePicked->setText(u"Seçilenleri sil (%1)"_s.arg(m_picked.size()));
    m_deletePicked->setVisible(!m_picked.isEmpty());
    m_refresh->setIcon(materialIcon(u"refresh"_s, c.mutedText, 20));
}

// Filters and sorts the loaded plans in memory, without a query. One value of now serves the
// filter, the status cells and the row menu, so a plan cannot count as open in one and ended in
// another.
void HistoryTab::refreshPlans()
{
    const AppColors c = AppColors::of(this);
    const QDateTime now = Clock::now();
    const QList<PersonelPlan> shown =
        personel::visiblePlans(m_plans, m_planStatus, m_planSearch, m_planSort, m_planAscending, now);
    m_plansPanel->setTitle(personel::plansTitle(shown.size(), m_plans.size()));
    // Visibility follows the loaded plans, not the filtered ones. A search without a match thus
    // keeps the panel, and with it the means to clear the filter.
    m_plansPanel->setVisible(!m_plans.isEmpty());
    m_heightHandle->setVisible(!m_plans.isEmpty());

    DataGridConfig config;
    auto key = [](personel::PlanCol k) {
        return std::optional<int>(int(k));
    };
    config.columns = {{u"Durum"_s, 7, false, key(personel::PlanCol::status)},
                      {u"Personel"_s, 20, false, key(personel::PlanCol::person)},
                      {u"Makina"_s, 10, false, key(personel::PlanCol::machine)},
                      {u"Vardiya"_s, 10, false, key(personel::PlanCol::shift)},
                      {u"H.sonu"_s, 7, false, key(personel::PlanCol::weekends)},
                      {u"Başlangıç"_s, 14, false, key(personel::PlanCol::start)},
                      {u"Bitiş"_s, 14, false, key(personel::PlanCol::end)},
                      {u"Giren"_s, 10, false, key(personel::PlanCol::user)}};
    config.rowCount = int(shown.size());
    const QColor ok = c.ok, primary = c.primary, muted = c.mutedText;
    // The list is captured by value, so row i stays the plan that was drawn even after m_plans is
    // replaced. The colours are fixed here too, which is why changeEvent rebuilds the grid.
    config.cells = [shown, now, ok, primary, muted](int i) {
        const PersonelPlan& p = shown.at(i);
        const personel::PlanStatus status = personel::planStatusAt(p, now);
        GridCell state(personel::planStatusText(status));
        state.bold = true;
        state.color = status == personel::PlanStatus::open ? ok
            : status == personel::PlanStatus::planned      ? primary
                                                           : muted;
        return QList<GridCell>{state,
                               GridCell(p.name),
                               GridCell(p.machineText),
                               GridCell(p.shiftName),
                               GridCell(p.weekends ? u"Evet"_s : u"Hayır"_s),
                               GridCell(personel::dateTimeText(p.start)),
                               GridCell(p.end ? personel::dateTimeText(*p.end) : u"devam ediyor"_s),
                               GridCell(p.userName)};
    };
    config.trailing = [muted](int) { return rowActionsCell(muted); };
    config.onTrailingTap = [this, shown, now](int i, QPoint global) {
        const PersonelPlan& plan = shown.at(i);
        const bool ended = personel::planStatusAt(plan, now) == personel::PlanStatus::ended;
        m_context.run(this, QString(), planMenuBody(plan, ended, global));
    };
    config.sortKey = int(m_planSort);
    config.ascending = m_planAscending;
    config.onSort = [this](int k) {
        sortPlans(static_cast<personel::PlanCol>(k));
    };
    config.emptyText = u"Bu süzgeçte plan yok."_s;
    if (m_planStatus || !m_planSearch.isEmpty()) {
        config.clearFilterLabel = u"Süzgeci temizle"_s;
        config.onClearFilter = [this] {
            setPlanStatus(std::nullopt);
            setPlanSearch(QString());
        };
    }
    config.rowHeight = 40;
    m_planGrid->setConfig(std::move(config));
    // Comes after setConfig, because refreshSizes reads the row height from the grid's config.
    refreshSizes();
}

void HistoryTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive before m_grid is set, hence the test. Both grids are rebuilt
    // since their cells hold colours taken when the config was made.
    if (event->type() == QEvent::PaletteChange && m_grid) {
        runDeferredOnce(this, "restylePending", [this] {
            refreshGrid();
            refreshPlans();
        });
    }
}

void HistoryTab::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        // Stopping m_debounce first keeps a delayed action still waiting there from firing after
        // this load has begun. The key is then consumed and not passed to the base class.
        m_debounce.stop();
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace talvoro
