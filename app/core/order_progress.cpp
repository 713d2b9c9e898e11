/*
 * Works out how far each open order has come and whether it may miss its due date. goodHours takes
 * scrap out of hourly production, allocateProduction shares hours among the orders of the same
 * part, and each order collects its share in an OrderProgress. estimatedFinish turns recent pace
 * and remaining quantity into a date, which orderRisk compares with the due date. Nothing is kept
 * between calls, and the current time comes in as an argument.
 */
#include "core/order_progress.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

double OrderProgress::onMachineDay(const QString& machineId, const QDate& day) const
{
    const auto it = m_machineIndex.constFind(machineId);
    if (it == m_machineIndex.cend())
        return 0.0;
    for (const auto& d : m_perMachine.at(*it).days)
        if (d.day == day)
            return d.quantity;
    return 0.0;
}

void OrderProgress::add(const QString& machineId, const QDate& day, double quantity, bool recent)
{
    m_produced += quantity;
    auto it = m_machineIndex.constFind(machineId);
    if (it == m_machineIndex.cend()) {
        // Entries are appended and not removed, so the position stored in m_machineIndex stays
        // right.
        m_perMachine.append(MachineDays{machineId, {}});
        it = m_machineIndex.insert(machineId, m_perMachine.size() - 1);
    }
    auto& days = m_perMachine[*it].days;
    // Hours arrive in time order, so the day is almost always the last one.
    auto found = std::find_if(days.rbegin(), days.rend(), [&](const DayQuantity& d) { return d.day == day; });
    if (found == days.rend())
        days.append(DayQuantity{day, quantity});
    else
        found->quantity += quantity;
    if (recent)
        m_recent += quantity;
}

QDateTime hourOf(const QDateTime& dateTime)
{
    return QDateTime(dateTime.date(), QTime(dateTime.time().hour(), 0));
}

bool coversHour(const OrderSlot& slot, const QString& machineId, const QDateTime& hour)
{
    return (slot.machineIds.isEmpty() || slot.machineIds.contains(machineId)) && hour >= hourOf(slot.start);
}

namespace {
struct DayKey {
    QString machineId;
    QString partId;
    qint64 day;
    bool operator==(const DayKey&) const = default;
};

size_t qHash(const DayKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.machineId, key.partId, key.day);
}
} // namespace

QList<HourProduction> goodHours(QList<HourProduction> hours, const QList<DayScrap>& scrap)
{
    // The day's totals must be complete before the scaling below overwrites the quantities they
    // are summed from.
    QHash<DayKey, double> produced;
    for (const auto& h : std::as_const(hours))
        produced[DayKey{h.machineId, h.partId, h.hour.date().toJulianDay()}] += h.quantity;
    QHash<DayKey, double> scrapped;
    for (const auto& s : scrap)
        scrapped[DayKey{s.machineId, s.partId, s.day.date().toJulianDay()}] += s.quantity;

    for (auto& h : hours) {
        const DayKey key{h.machineId, h.partId, h.hour.date().toJulianDay()};
        const double total = produced.value(key);
        // Hours of 80 and 20 with 10 scrap get the factor 0.9 and become 72 and 18. Scrap above
        // the total gives 0 instead of a negative quantity, and a zero total skips the division.
        const double factor = total > 0 ? std::max(0.0, 1.0 - scrapped.value(key) / total) : 0.0;
        h.quantity *= factor;
    }
    return hours;
}

namespace {
// Local wall-clock milliseconds: compares like the date-times themselves without time-zone lookups.
qint64 wallMs(const QDateTime& t)
{
    return t.date().toJulianDay() * 86400000 + t.time().msecsSinceStartOfDay();
}

struct SlotView {
    const OrderSlot* slot;
    qint64 startHour;
    OrderProgress* progress;
};

struct HourView {
    const HourProduction* hour;
    qint64 at;
};
} // namespace

QHash<qint64, OrderProgress> allocateProduction(const QList<OrderSlot>& orderSlots, const QList<HourProduction>& hours,
                                                const QDateTime& recentStart)
{
    QHash<qint64, OrderProgress> progress;
    // Every order gets an entry, even one that receives nothing. All keys must exist before the
    // next loop takes addresses into the hash: a later insert could rehash and leave the progress
    // pointers dangling.
    for (const auto& slot : orderSlots)
        progress.insert(slot.orderId, OrderProgress());
    QHash<QString, std::vector<SlotView>> groups;
    for (const auto& slot : orderSlots)
        groups[slot.partId].push_back(SlotView{&slot, wallMs(hourOf(slot.start)), &progress[slot.orderId]});
    for (auto& group : groups)
        std::stable_sort(group.begin(), group.end(), [](const SlotView& a, const SlotView& b) {
            return a.slot->due != b.slot->due ? a.slot->due < b.slot->due : a.slot->orderId < b.slot->orderId;
        });

    std::vector<HourView> ordered;
    ordered.reserve(size_t(hours.size()));
    for (const auto& h : hours)
        ordered.push_back(HourView{&h, wallMs(h.hour)});
    // Orders fill up one hour after another, so this sequence decides which order gets which hour.
    // The machine id settles equal hours, whatever order the input had.
    std::stable_sort(ordered.begin(), ordered.end(), [](const HourView& a, const HourView& b) {
        return a.at != b.at ? a.at < b.at : a.hour->machineId < b.hour->machineId;
    });

    const qint64 recentFrom = wallMs(recentStart);
    for (const HourView& hv : ordered) {
        const HourProduction& h = *hv.hour;
        double q = h.quantity;
        if (!(q > 0))
            continue;
        const auto group = groups.constFind(h.partId);
        if (group == groups.cend())
            continue;
        const QDate day = h.hour.date();
        const bool recent = hv.at >= recentFrom;
        OrderProgress* first = nullptr;
        for (const SlotView& sv : *group) {
            // The same rule as coversHour, with the start's hour computed once per order. A start
            // at 10:40 takes in the whole hour from 10:00.
            const bool covers =
                (sv.slot->machineIds.isEmpty() || sv.slot->machineIds.contains(h.machineId)) && hv.at >= sv.startHour;
            if (!covers)
                continue;
            // Remembered before the open check, so an order that is already full can still receive
            // the surplus.
            if (!first)
                first = sv.progress;
            const double open = sv.slot->target - sv.progress->produced();
            if (!(open > 0))
                continue;
            // An hour of 70 against open quantities of 50 and 100 gives 50 to the first order and
            // 20 to the second.
            const double take = std::min(q, open);
            sv.progress->add(h.machineId, day, take, recent);
            q -= take;
            if (!(q > 0))
                break;
        }
        // Without a covering order the quantity is dropped.
        if (first && q > 0)
            first->add(h.machineId, day, q, recent);
    }
    return progress;
}

std::optional<QDate> estimatedFinish(const QDateTime& now, double recent, double remaining)
{
    if (!(remaining > 0) || !(recent > 0))
        return std::nullopt;
    // With 700 recent and 250 remaining the pace is 100 a day, so 2.5 days or 3600 minutes. From
    // 14:00 that reaches 02:00 on the third day after.
    const double minutes = std::ceil((remaining / (recent / 7.0)) * 24.0 * 60.0);
    // Beyond a million years the estimate says nothing; leave it out rather than overflow.
    constexpr double kLimitMinutes = 1.0e6 * 366 * 24 * 60;
    if (!std::isfinite(minutes) || minutes > kLimitMinutes)
        return std::nullopt;
    // Wall-clock minutes from now, counted in calendar days.
    const qint64 msOfDay = qint64(now.time().msecsSinceStartOfDay()) + qint64(minutes) * 60000;
    const QDate day = now.date().addDays(msOfDay / 86400000);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

OrderRisk orderRisk(const QDate& due, const std::optional<QDate>& finish, const QDate& today, double remaining)
{
    // Nothing left means no risk, even when the due date has passed.
    if (!(remaining > 0))
        return OrderRisk::None;
    if (due < today)
        return OrderRisk::Late;
    if (finish && *finish > due)
        return OrderRisk::Late;
    // Due today, tomorrow or the day after. An order without an estimate gets here too, so a lack
    // of pace alone does not make it Late.
    if (today.daysTo(due) <= 2)
        return OrderRisk::Near;
    return OrderRisk::None;
}

} // namespace talvoro
