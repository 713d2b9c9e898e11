/*
 * Carries out the edits and deletions of assignment rows and plans as coroutines that a tab
 * awaits. Editing a row or a plan and ending a plan share one path: a dialog gets its writer, is
 * opened and awaited, and the page reads again if a write was tried. Deletions ask first and then
 * pass the repository call and the reload to runChange. The menu functions only return the chosen
 * action; acting on it is left to the caller.
 */
#include "ui/personel/assignment_changes.h"

#include "data/report_repository.h"
#include "data/session.h"
#include "ui/personel/personel_logic.h"
#include "ui/personel/personel_widgets.h"
#include "ui/widgets/app_menu.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

AppMenuOptions menuOptions(const QString& icon, bool danger = false)
{
    AppMenuOptions options;
    options.icon = icon;
    options.danger = danger;
    return options;
}

AppMenuItem<PlanAction> planItem(PlanAction action)
{
    switch (action) {
    case PlanAction::edit:
        return appMenuItem(u"Düzenle"_s, action, menuOptions(u"edit"_s));
    case PlanAction::end:
        return appMenuItem(u"Çalışmayı bitir"_s, action, menuOptions(u"stop_circle"_s));
    case PlanAction::remove:
        // Leaves the switch for the return below it, so the function has a value on each path. An
        // enumerator added later without a case would also end there and show up as "Sil".
        break;
    }
    return appMenuItem(u"Sil"_s, PlanAction::remove, menuOptions(u"delete"_s, true));
}

// The dialog writes and stays open when that fails, so nothing typed is lost; the page reads again once a write
// was tried (stored, or the user left after a failure). The caller's handle owns the dialog.
UiTask awaitWritingDialog(PageContext context, QPointer<AppDialog> dialog, PageReload reload)
{
    dialog->setNoticeWhenGone(context.messages());
    co_await openAndWait(dialog.data());
    // The dialog can be destroyed while it is awaited; the QPointer is then null and the reload is
    // skipped.
    if (dialog && dialog->writeTried())
        co_await reload();
}

} // namespace

QCoro::Task<std::optional<RowAction>> askRowAction(QWidget* parent, QPoint global)
{
    // The menu is placed in the top-level window, so the screen point is mapped to that window's
    // coordinates and not to the tab's.
    QWidget* window = parent->window();
    return showAppMenu(window, window->mapFromGlobal(global),
                       QList<AppMenuItem<RowAction>>{
                           appMenuItem(u"Düzenle"_s, RowAction::edit, menuOptions(u"edit"_s)),
                           appMenuItem(u"Sil"_s, RowAction::remove, menuOptions(u"delete"_s, true))});
}

QCoro::Task<std::optional<PlanAction>> askPlanAction(QWidget* parent, QPoint global, QList<PlanAction> offered)
{
    QList<AppMenuItem<PlanAction>> items;
    for (const PlanAction action : offered)
        items.append(planItem(action));
    QWidget* window = parent->window();
    return showAppMenu(window, window->mapFromGlobal(global), items);
}

ShiftLoader shiftLoader(const PageContext& context)
{
    ReportRepository reports = context.repository<ReportRepository>();
    // The loader holds its own copy of the repository, so it does not depend on the context
    // reference after this function returns. Without mutable that copy would be const inside the
    // lambda.
    return [reports](QDate day) mutable {
        return reports.shifts(day);
    };
}

// The parameters are taken by value because a coroutine keeps such copies in its frame; a
// reference could dangle once the caller moves on during the await.
UiTask editAssignmentRow(PageContext context, QWidget* parent, PersonelAssignment row, PageReload reload)
{
    // The handle is a local of the coroutine, so the dialog stays owned until the await below has
    // ended.
    DialogHandle<EditAssignmentDialog> dialog(new EditAssignmentDialog(row, parent));
    dialog->setWriter(assignmentUpdater(context, row));
    co_await awaitWritingDialog(context, dialog.get(), reload);
}

UiTask deleteAssignmentRow(PageContext context, QWidget* parent, PersonelAssignment row, PageReload reload)
{
    const QString message =
        row.name + u" → "_s + row.machineText + u"\n"_s + personel::rangeText(row) + u"\n\nBu kayıt silinsin mi?"_s;
    const bool yes = co_await confirmDelete(parent, u"Kaydı sil"_s, message);
    if (!yes)
        co_return;
    PersonelRepository repo = context.repository<PersonelRepository>();
    co_await runChange(context, u"Kayıt silinemedi"_s, repo.deleteOne(row.id, context.session().userName()), reload);
}

UiTask editShiftPlan(PageContext context, QWidget* parent, PersonelPlan plan, PageReload reload)
{
    DialogHandle<PlanEditDialog> dialog(new PlanEditDialog(context, plan, shiftLoader(context), parent));
    dialog->setWriter(planUpdater(context, plan));
    co_await awaitWritingDialog(context, dialog.get(), reload);
}

UiTask endShiftPlan(PageContext context, QWidget* parent, PersonelPlan plan, PageReload reload)
{
    DialogHandle<EndPlanDialog> dialog(new EndPlanDialog(plan, parent));
    dialog->setWriter(planEnder(context, plan));
    co_await awaitWritingDialog(context, dialog.get(), reload);
}

UiTask deleteShiftPlan(PageContext context, QWidget* parent, PersonelPlan plan, PageReload reload)
{
    const bool yes = co_await confirmPlanDelete(context, parent, plan);
    if (!yes)
        co_return;
    // A named local keeps the repository alive in the coroutine frame while the deletion is
    // awaited.
    PersonelRepository repo = context.repository<PersonelRepository>();
    co_await runChange(context, u"Çalışma silinemedi"_s, repo.deletePlan(plan, context.session().userName()),
                       reload);
}

} // namespace talvoro
