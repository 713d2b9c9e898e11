// The history tab: its loads, row and plan menus, and the changes made from them.
#include "ui/personel/assignment_history.h"

#include "core/app_settings.h"
#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "data/report_repository.h"
#include "data/session.h"
#include "ui/personel/assignment_changes.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// An ended plan offers removal alone; any other can also be edited or ended. planMenuBody passes
// on the flag that refreshPlans worked out for the clicked row.
QList<PlanAction> planActions(bool ended)
{
    if (ended)
        return {PlanAction::remove};
    return {PlanAction::edit, PlanAction::end, PlanAction::remove};
}

} // namespace

// With either date invalid no query runs: the grid is redrawn to ask for corrected dates, and
// skippedBody still emits reloadFinished, so a listener waiting for that signal gets its answer.
// Otherwise m_sequence goes along with the run, the counter that moreBody compares around its own
// query.
QCoro::Task<void> HistoryTab::reload()
{
    m_stale = false;
    if (!m_fromValid || !m_toValid) {
        refreshGrid();
        return m_context.run(this, QString(), skippedBody());
    }
    return m_context.run(this, QString(), reloadBody(), &m_sequence);
}

// The filter is copied once, so rows, totals and plans answer the same question even if a field
// changes during an await. Results stay in locals until all three queries have succeeded; a
// failure therefore leaves the earlier rows, totals, plans and picks in place and sets m_error for
// the grid to show.
UiTask HistoryTab::reloadBody()
{
    const AssignmentFilter f = filter();
    m_loading = true;
    m_error.reset();
    refreshGrid();
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    std::optional<QString> failure;
    try {
        QList<PersonelAssignment> rows = co_await repo.searchAssignments(f, m_ascending, m_sort, 0);
        const AssignmentTotals totals = co_await repo.assignmentTotals(f);
        QList<PersonelPlan> plans = co_await repo.searchPlans(f);
        m_rows = std::move(rows);
        m_totals = totals;
        m_plans = std::move(plans);
        // The picks are ids chosen from the replaced rows. If kept, they could name records the
        // new list does not show, and removePicked would delete those too.
        m_picked.clear();
    } catch (const std::exception& e) {
        failure = u"Geçmiş yüklenemedi: "_s + friendlyError(e);
    }
    m_error = failure;
    m_loading = false;
    refreshGrid();
    refreshPlans();
    Q_EMIT reloadFinished();
}

UiTask HistoryTab::skippedBody()
{
    Q_EMIT reloadFinished();
    co_return;
}

// The row is held by value because a reload may replace m_rows while the menu is open. An empty
// answer equals neither action, so nothing happens then.
UiTask HistoryTab::rowMenuBody(PersonelAssignment row, QPoint global)
{
    const std::optional<RowAction> action = co_await askRowAction(this, global);
    if (action == RowAction::edit)
        edit(row);
    else if (action == RowAction::remove)
        remove(row);
}

UiTask HistoryTab::planMenuBody(PersonelPlan plan, bool ended, QPoint global)
{
    const std::optional<PlanAction> action = co_await askPlanAction(this, global, planActions(ended));
    if (action == PlanAction::edit)
        editPlan(plan);
    else if (action == PlanAction::end)
        endPlan(plan);
    else if (action == PlanAction::remove)
        deletePlan(plan);
}

QCoro::Task<void> HistoryTab::loadMore()
{
    return m_context.run(this, QString(), moreBody());
}

UiTask HistoryTab::moreBody()
{
    // One page loads at a time, and none without a last row to continue from. moreFinished is
    // emitted here as well, so a listener is not left waiting.
    if (m_loadingMore || m_rows.isEmpty()) {
        Q_EMIT moreFinished();
        co_return;
    }
    // If the counter has moved on when the page arrives, the list belongs to a newer reload and
    // the page is dropped; appending it could mix rows of two filters or sort orders.
    const quint64 generation = m_sequence.current();
    m_loadingMore = true;
    refreshGrid();
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    std::optional<QString> failure;
    try {
        QList<PersonelAssignment> page =
            co_await repo.searchAssignments(filter(), m_ascending, m_sort, int(m_rows.size()), m_rows.last());
        if (generation == m_sequence.current())
            m_rows.append(page);
    } catch (const std::exception& e) {
        failure = u"Kayıtlar yüklenemedi: "_s + friendlyError(e);
    }
    if (failure)
        m_context.showMessage(*failure);
    m_loadingMore = false;
    refreshGrid();
    Q_EMIT moreFinished();
}

UiTask HistoryTab::loadUsersBody()
{
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    std::optional<QString> failure;
    try {
        m_users = co_await repo.assignmentUsers();
    } catch (const std::exception& e) {
        // A failed read leaves m_users as it was, and the filters are rebuilt from it either way.
        failure = u"Kullanıcı listesi okunamadı: "_s + friendlyError(e);
    }
    if (failure)
        m_context.showMessage(*failure);
    refreshFilters();
}


QCoro::Task<void> HistoryTab::edit(PersonelAssignment row)
{
    return m_context.run(this, QString(), editBody(std::move(row)));
}

// changeFinished follows once the helper returns, whatever became of the change. The plan bodies
// below have the same shape and hand over m_pageReload in the same way.
UiTask HistoryTab::editBody(PersonelAssignment row)
{
    co_await editAssignmentRow(m_context, this, std::move(row), m_pageReload);
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::remove(PersonelAssignment row)
{
    return m_context.run(this, QString(), removeBody(std::move(row)));
}

UiTask HistoryTab::removeBody(PersonelAssignment row)
{
    co_await deleteAssignmentRow(m_context, this, std::move(row), m_pageReload);
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::removePicked()
{
    return m_context.run(this, QString(), removePickedBody());
}

UiTask HistoryTab::removePickedBody()
{
    // The ids are copied before the question is asked, so the number confirmed and the records
    // deleted agree even if a reload clears m_picked meanwhile. Sorting gives the batch a fixed
    // order.
    QList<qint64> ids(m_picked.cbegin(), m_picked.cend());
    std::sort(ids.begin(), ids.end());
    if (ids.isEmpty()) {
        Q_EMIT changeFinished();
        co_return;
    }
    const bool yes =
        co_await confirmDelete(this, u"Seçilenleri sil"_s, u"%1 kayıt silinecek. Devam edilsin mi?"_s.arg(ids.size()));
    if (yes) {
        PersonelRepository repo = m_context.repository<PersonelRepository>();
        co_await runChange(m_context, u"Kayıtlar silinemedi"_s, repo.deleteMany(ids, m_context.session().userName()),
                           m_pageReload);
    }
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::editPlan(PersonelPlan plan)
{
    return m_context.run(this, QString(), editPlanBody(std::move(plan)));
}

UiTask HistoryTab::editPlanBody(PersonelPlan plan)
{
    co_await editShiftPlan(m_context, this, std::move(plan), m_pageReload);
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::endPlan(PersonelPlan plan)
{
    return m_context.run(this, QString(), endPlanBody(std::move(plan)));
}

UiTask HistoryTab::endPlanBody(PersonelPlan plan)
{
    co_await endShiftPlan(m_context, this, std::move(plan), m_pageReload);
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::deletePlan(PersonelPlan plan)
{
    return m_context.run(this, QString(), deletePlanBody(std::move(plan)));
}

UiTask HistoryTab::deletePlanBody(PersonelPlan plan)
{
    co_await deleteShiftPlan(m_context, this, std::move(plan), m_pageReload);
    Q_EMIT changeFinished();
}

} // namespace talvoro
