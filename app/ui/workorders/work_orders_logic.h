#pragma once

#include "core/count_coeff.h"
#include "core/count_input.h"
#include "data/import_workbook.h"
#include "data/order_machines.h"
#include "data/parts_repository.h"
#include "data/workorder_progress.h"
#include "data/workorder_repository.h"
#include "ui/theme.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvoro {

// Plain rules of the work-order page and its dialogs, kept apart from the widgets.

// The text of the first machine with that id, else the id itself.
QString machineTextOf(const QList<MachineEntry>& machines, const QString& id);

// The views that pass the customer filter and the search text (trimmed, case-blind, in order number, part code,
// part text or customer name), in loaded order. The status filter was applied by the load.
QList<OrderView> visibleOrders(const QList<OrderView>& views, std::optional<qint64> customerFilter,
                               const QString& search);

enum class StatusTone { normal, danger, amber };
struct StatusText {
    QString text;
    StatusTone tone = StatusTone::normal;
    bool bold() const { return tone != StatusTone::normal; }
};
// The status cell of an order view.
StatusText orderStatusCell(const OrderView& view);
// The colour of a status cell's text in the set: the scheme's error colour for a late order, the set's warning amber
// for one near its due date (#B45309 on a light set; on a dark one the bright amber, as the dark one does not read
// there); invalid (the row's colour) otherwise.
QColor statusToneColor(StatusTone tone, const AppColors& colors);

// "İş Emri Durum Raporu / <status or Tümü>[ / <customer>] / dd.MM.yyyy".
QString workOrdersReportTitle(std::optional<OrderStatus> status, std::optional<qint64> customerFilter,
                              const QList<Customer>& customers, const QDate& today);

// The production breakdown of one open order: the newest days (at most 14) and the machines by their text.
struct OrderDetail {
    static constexpr int kShownDays = 14;
    QList<QDate> shownDays; // newest first
    int allDays = 0;
    QStringList machineIds; // sorted by their text
    bool cut() const { return allDays > shownDays.size(); }
};
OrderDetail orderDetail(const OrderProgress& progress, const std::function<QString(const QString&)>& machineText);
// The total of every day of the machine, shown or not.
double machineTotal(const OrderProgress& progress, const QString& machineId);
// "5.3": day and month without leading zeros.
QString detailDayLabel(const QDate& day);
// "<no>  •  <part>  •  <machines>  •  Başlangıç dd.MM.yyyy HH:mm".
QString orderDetailTitle(const WorkOrder& order, const std::function<QString(const QString&)>& machineText);

// What the order dialog checks, in this order.
struct OrderInput {
    QString orderNo;
    QSet<QString> numbersInUse;
    std::optional<QString> partId;
    QString targetText;
    bool hasStart = true; // a value and the start field's text read as valid
    bool hasDue = false;
    bool allMachines = true;
    bool anyMachine = false;
};
// The first problem of the input, or none.
std::optional<QString> orderProblem(const OrderInput& input);
// The code of the first part whose code equals the trimmed text exactly (case matters).
std::optional<QString> exactPart(const QList<Part>& parts, const QString& text);
// Parts whose code or text contains the trimmed, case-blind text, in order, at most 50.
QList<Part> partSuggestions(const QList<Part>& parts, const QString& text);
// The chosen part's count format; 0 decimals and "adet" when none is chosen or known.
CountFormat partFormat(const QList<Part>& parts, const std::optional<QString>& partId);
// Machine types in order of first appearance.
QStringList machineTypes(const QList<MachineEntry>& machines);

// Import: a row is left out when it is an error row or names a new customer the user may not add.
bool importSkipped(const ImportRow& row, bool mayAddCustomers);
// "Yeni N  •  Güncellenecek N  •  Hatalı N (aktarılmaz)".
QString importSummary(const QList<ImportRow>& rows);
// The new customers line, or empty when no row without messages names one; `danger` when the user may not add.
QString importCustomersLine(const QList<ImportRow>& rows, bool mayAddCustomers, bool* danger = nullptr);
// Up to 4 decimals with a comma, trailing zeros and comma dropped: 500 → "500", 12.5 → "12,5".
QString importTarget(double value);
// "N iş emrini aktar" for the rows that are applied.
int importAppliedCount(const QList<ImportRow>& rows, bool mayAddCustomers);
// The notice after an apply of `total` rows that stored `stored` orders and ended with a failure, at a stop or at
// the end.
QString importOutcomeText(int stored, int total, const std::optional<QString>& failure, bool stopped);

// The lower-cased names of the other customers of the editor, and whether a trimmed name is taken.
bool customerNameTaken(const QList<Customer>& customers, std::optional<qint64> editedId, const QString& name);

} // namespace talvoro
