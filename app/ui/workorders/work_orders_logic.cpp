/*
 * Turns loaded orders, parts, customers and import rows into the texts, lists and decisions that
 * the work-order page and its dialogs show. The functions keep no state and touch no widget: the
 * caller passes in what it has loaded and gets a value back, so they can be called in any order.
 * The import functions share importSkipped() as the one rule for leaving a row out, which keeps
 * the announced count equal to the rows that are applied.
 */
#include "ui/workorders/work_orders_logic.h"

#include "core/calendar.h"
#include "core/column_fit.h"
#include "core/turkish.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

QString machineTextOf(const QList<MachineEntry>& machines, const QString& id)
{
    for (const MachineEntry& m : machines)
        if (m.id == id)
            return m.text;
    return id;
}

QList<OrderView> visibleOrders(const QList<OrderView>& views, std::optional<qint64> customerFilter,
                               const QString& search)
{
    QList<OrderView> out;
    for (const OrderView& view : views) {
        const WorkOrder& o = view.order;
        // An order without a customer fails a set filter, because an empty optional never equals a
        // value.
        if (customerFilter && o.customerId != customerFilter)
            continue;
        if (!matchesSearch(search, {o.orderNo, o.partId, o.partText, o.customerName.value_or(QString())}))
            continue;
        out.append(view);
    }
    return out;
}

// A closed order shows its own status and its risk is not looked at. For an open one the risk is
// asked before the remaining quantity, so a view marked late reads "Gecikiyor" even when nothing
// remains.
StatusText orderStatusCell(const OrderView& view)
{
    if (view.order.status != OrderStatus::Open)
        return {statusLabel(view.order.status), StatusTone::normal};
    switch (view.risk) {
    case OrderRisk::Late:
        return {u"Gecikiyor"_s, StatusTone::danger};
    case OrderRisk::Near:
        return {u"Termin yakın"_s, StatusTone::amber};
    case OrderRisk::None:
        break;
    }
    return {view.remaining() > 0 ? u"Açık"_s : u"Hedef doldu"_s, StatusTone::normal};
}

QColor statusToneColor(StatusTone tone, const AppColors& colors)
{
    switch (tone) {
    case StatusTone::danger:
        return schemeErrorColor(colors);
    case StatusTone::amber:
        return warningColor(colors);
    case StatusTone::normal:
        break;
    }
    return {};
}

QString workOrdersReportTitle(std::optional<OrderStatus> status, std::optional<qint64> customerFilter,
                              const QList<Customer>& customers, const QDate& today)
{
    QString title = u"İş Emri Durum Raporu / "_s + (status ? statusLabel(*status) : u"Tümü"_s);
    if (customerFilter) {
        for (const Customer& c : customers) {
            if (c.id == *customerFilter) {
                title += u" / "_s + c.name;
                break;
            }
        }
    }
    return title + u" / "_s + formatDmy(today);
}

// The days are the union over the machines, so a day on which only one machine produced still gets
// a column. They are counted before the cut: with 16 days allDays is 16 and shownDays holds the
// newest 14, which makes cut() true.
OrderDetail orderDetail(const OrderProgress& progress, const std::function<QString(const QString&)>& machineText)
{
    OrderDetail detail;
    QList<QDate> days;
    for (const OrderProgress::MachineDays& m : progress.perMachineDay()) {
        detail.machineIds.append(m.machineId);
        for (const OrderProgress::DayQuantity& d : m.days)
            if (!days.contains(d.day))
                days.append(d.day);
    }
    std::sort(days.begin(), days.end(), std::greater<QDate>());
    detail.allDays = int(days.size());
    detail.shownDays = days.mid(0, OrderDetail::kShownDays);
    QList<std::pair<QString, QString>> keyed;
    for (const QString& id : detail.machineIds)
        keyed.append({machineText(id), id});
    // Pairing each text with its id asks for the text once per machine; the stable sort leaves
    // machines with equal texts in the order the progress gave them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    detail.machineIds.clear();
    for (const auto& k : keyed)
        detail.machineIds.append(k.second);
    return detail;
}

double machineTotal(const OrderProgress& progress, const QString& machineId)
{
    double total = 0;
    for (const OrderProgress::MachineDays& m : progress.perMachineDay())
        if (m.machineId == machineId)
            for (const OrderProgress::DayQuantity& d : m.days)
                total += d.quantity;
    return total;
}

QString detailDayLabel(const QDate& day)
{
    return QString::number(day.day()) + u'.' + QString::number(day.month());
}

QString orderDetailTitle(const WorkOrder& order, const std::function<QString(const QString&)>& machineText)
{
    QString machines = u"Bütün makinalar"_s;
    // An empty machine list stands for all machines, not for none.
    if (!order.machineIds.isEmpty()) {
        QStringList texts;
        for (const QString& id : order.machineIds)
            texts.append(machineText(id));
        texts.sort();
        machines = texts.join(u", "_s);
    }
    const QString start = u"Başlangıç "_s + formatDmy(order.start) + u' ' + two(order.start.time().hour()) + u':'
        + two(order.start.time().minute());
    return QStringList{order.orderNo, order.partId, machines, start}.join(u"  •  "_s);
}

// The checks run from the top and the first that fails returns, so their order decides which
// message the user sees while several inputs are still missing.
std::optional<QString> orderProblem(const OrderInput& input)
{
    const QString number = input.orderNo.trimmed();
    if (number.isEmpty())
        return u"İş emri no girin."_s;
    if (input.numbersInUse.contains(number))
        return u"Bu iş emri no kullanılıyor."_s;
    if (!input.partId)
        return u"İş kodu seçin."_s;
    // As HEDEF stores it: rounded to its decimals, and within its digits.
    const std::optional<double> target = parsePositiveDecimal(input.targetText);
    // The rounded value is tested, not the typed one: a tiny positive number that rounds to 0 at
    // the stored scale is refused here. It also covers text that is no positive number.
    if (!target || !(storedDecimal(*target, kTargetScale) > 0))
        return u"Hedef sıfırdan büyük bir sayı olmalı."_s;
    if (!fitsDecimal(*target, kTargetPrecision, kTargetScale))
        return u"Hedef 1.000.000.000.000'dan küçük olmalı."_s;
    if (!input.hasStart)
        return u"Başlangıç tarih-saatini girin."_s;
    if (!input.hasDue)
        return u"Termin seçin."_s;
    // Needed because an order saved with no machine would read as one for all machines.
    if (!input.allMachines && !input.anyMachine)
        return u"En az bir makina seçin ya da \"Bütün makinalar\"ı işaretleyin."_s;
    return std::nullopt;
}

std::optional<QString> exactPart(const QList<Part>& parts, const QString& text)
{
    const QString code = text.trimmed();
    for (const Part& p : parts)
        if (p.partId == code)
            return p.partId;
    return std::nullopt;
}

QList<Part> partSuggestions(const QList<Part>& parts, const QString& text)
{
    QList<Part> out;
    for (const Part& p : parts) {
        // Asked before the match, so the loop ends as soon as the list is full instead of testing
        // the remaining parts.
        if (out.size() >= 50)
            break;
        if (matchesSearch(text, {p.partId, p.text}))
            out.append(p);
    }
    return out;
}

CountFormat partFormat(const QList<Part>& parts, const std::optional<QString>& partId)
{
    if (partId)
        for (const Part& p : parts)
            if (p.partId == *partId)
                return p.countFormat;
    return CountFormat(0, u"adet"_s);
}

QStringList machineTypes(const QList<MachineEntry>& machines)
{
    QStringList types;
    for (const MachineEntry& m : machines)
        if (!types.contains(m.type))
            types.append(m.type);
    return types;
}

// Both the apply loop of the page and importAppliedCount() ask this, so the progress total matches
// the rows that are tried. Change the rule here, not in one of them.
bool importSkipped(const ImportRow& row, bool mayAddCustomers)
{
    return row.action() == ImportAction::error || (row.newCustomer && !mayAddCustomers);
}

// Counts by action alone. A row that is left out only for its new customer still counts as new or
// updated, so these numbers can exceed importAppliedCount().
QString importSummary(const QList<ImportRow>& rows)
{
    int added = 0, updated = 0, failed = 0;
    for (const ImportRow& row : rows) {
        switch (row.action()) {
        case ImportAction::add:
            ++added;
            break;
        case ImportAction::update:
            ++updated;
            break;
        case ImportAction::error:
            ++failed;
            break;
        }
    }
    return u"Yeni %1  •  Güncellenecek %2  •  Hatalı %3 (aktarılmaz)"_s.arg(added).arg(updated).arg(failed);
}

QString importCustomersLine(const QList<ImportRow>& rows, bool mayAddCustomers, bool* danger)
{
    QStringList names;
    for (const ImportRow& row : rows)
        if (row.messages.isEmpty() && row.newCustomer && !names.contains(row.customer))
            names.append(row.customer);
    // Set before the early return, so the caller's flag is written even when there is no line to
    // show.
    if (danger)
        *danger = !mayAddCustomers && !names.isEmpty();
    if (names.isEmpty())
        return {};
    const QString joined = names.join(u", "_s);
    if (mayAddCustomers)
        return u"Listeye eklenecek müşteriler: "_s + joined;
    return u"Listede olmayan müşteriler ("_s + joined
        + u") eklenemez: \"Müşteri Düzenle\" yetkisi gerekir; bu satırlar aktarılmaz."_s;
}

QString importTarget(double value)
{
    QString text = formatFixed(value, 4);
    // The comma ends this loop, so zeros of the whole part stay: "500,0000" becomes "500," and
    // then "500", while "12,5000" stops at "12,5".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

int importAppliedCount(const QList<ImportRow>& rows, bool mayAddCustomers)
{
    return int(std::count_if(rows.begin(), rows.end(),
                             [&](const ImportRow& row) { return !importSkipped(row, mayAddCustomers); }));
}

QString importOutcomeText(int stored, int total, const std::optional<QString>& failure, bool stopped)
{
    const QString count = QString::number(stored);
    // A failure is reported before a stop. For a stop after 4 of 10 orders the text names 4 as
    // stored and 6 as not stored.
    if (failure)
        return count + u" iş emri aktarıldı, sonra hata oluştu: "_s + *failure;
    if (stopped)
        return count + u" iş emri aktarıldı; aktarma durduruldu, "_s + QString::number(total - stored)
            + u" iş emri aktarılmadı."_s;
    return count + u" iş emri aktarıldı."_s;
}

bool customerNameTaken(const QList<Customer>& customers, std::optional<qint64> editedId, const QString& name)
{
    const QString key = caseKey(name.trimmed());
    // A new customer has no editedId, and an empty optional differs from every id, so all names
    // are compared. When editing, the customer's own entry is passed over and its name can stay
    // unchanged.
    for (const Customer& c : customers)
        if (c.id != editedId && caseKey(c.name) == key)
            return true;
    return false;
}

} // namespace talvoro
