#pragma once

#include "data/personel_repository.h"
#include "ui/page_context.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/ui_task.h"

#include <QList>
#include <QPoint>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace talvoro {

// The changes of an assignment row or a plan that the assignment and history tabs both offer. Each is a step a
// tab's body awaits (it stops where the tab's run would); `parent` is the tab, and the page reads again through
// `reload` once a write was tried.
using PageReload = std::function<UiTask()>;

enum class RowAction { edit, remove };
enum class PlanAction { edit, end, remove };

// The menu of a row ("Düzenle", "Sil") at a point of the screen; none when dismissed.
QCoro::Task<std::optional<RowAction>> askRowAction(QWidget* parent, QPoint global);
// The menu of a plan with the offered actions in their order; none when dismissed.
QCoro::Task<std::optional<PlanAction>> askPlanAction(QWidget* parent, QPoint global, QList<PlanAction> offered);

// The shifts valid on a date, for the dialogs that choose one.
ShiftLoader shiftLoader(const PageContext& context);

UiTask editAssignmentRow(PageContext context, QWidget* parent, PersonelAssignment row, PageReload reload);
UiTask deleteAssignmentRow(PageContext context, QWidget* parent, PersonelAssignment row, PageReload reload);
UiTask editShiftPlan(PageContext context, QWidget* parent, PersonelPlan plan, PageReload reload);
UiTask endShiftPlan(PageContext context, QWidget* parent, PersonelPlan plan, PageReload reload);
UiTask deleteShiftPlan(PageContext context, QWidget* parent, PersonelPlan plan, PageReload reload);

} // namespace talvoro
