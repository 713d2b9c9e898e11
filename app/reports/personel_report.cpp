#include "reports/personel_report.h"

#include <QDate>

#include <algorithm>
#include <limits>

namespace talvoro {

namespace {

QDateTime startOfDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// Epoch milliseconds of local date-times with one conversion per calendar day: converting a local time asks
// the time-zone rules every time, which would dominate a month of assignments. A day of a clock change (not 24
// hours long) is converted time by time.
class EpochClock {
public:
    qint64 of(const QDateTime& t)
    {
        if (t.timeSpec() != Qt::LocalTime)
            return t.toMSecsSinceEpoch();
        const qint64 midnight = midnightOf(t.date());
        return midnight == kIrregular ? t.toMSecsSinceEpoch() : midnight + t.time().msecsSinceStartOfDay();
    }

    // Local midnight of the day; exact on every day.
    qint64 midnight(const QDate& day)
    {
        const qint64 m = midnightOf(day);
        return m == kIrregular ? startOfDay(day).toMSecsSinceEpoch() : m;
    }

private:
    static constexpr qint64 kIrregular = std::numeric_limits<qint64>::min();

    qint64 midnightOf(const QDate& day)
    {
        auto it = m_days.constFind(day);
        if (it == m_days.constEnd()) {
            const qint64 m = startOfDay(day).toMSecsSinceEpoch();
            const qint64 next = startOfDay(day.addDays(1)).toMSecsSinceEpoch();
            it = m_days.insert(day, next - m == 86400000 ? m : kIrregular);
        }
        return *it;
    }

    QHash<QDate, qint64> m_days;
};

// The next clock hour after a clock-hour start (local date and hour, so a day of a clock change has its own
// hours).
QDateTime nextHour(const QDateTime& hour)
{
    const int h = hour.time().hour();
    return h == 23 ? startOfDay(hour.date().addDays(1)) : QDateTime(hour.date(), QTime(h + 1, 0));
}

// One clock hour with output, in epoch milliseconds.
struct HourSlot {
    qint64 start = 0;
    qint64 end = 0;
    double count = 0;
};

// A span in epoch milliseconds with the report row of its person (-1: a person without a row).
struct Presence {
    qint64 start = 0;
    qint64 end = 0;
    QDate startDay;
    qsizetype row = -1;
    const StaffSpan* span = nullptr;
};

// Shares a machine's hourly output among the spans present, piece by piece between arrivals and leavings. An
// hour's count is spread evenly over the hour; each piece takes the whole seconds it holds of each hour.
void shareMachine(const QString& machineId, const QList<Presence>& spans, const HourlyOutputs& outputs,
                  const QSet<QString>& unitMachines, EpochClock& clock, QList<PersonelReportRow>& rows,
                  double& assigned)
{
    const auto hoursIt = outputs.constFind(machineId);
    if (hoursIt == outputs.constEnd())
        return; // nothing to share; hours are counted by the caller
    const bool unitMachine = unitMachines.contains(machineId);
    QList<HourSlot> hourSlots;
    hourSlots.reserve(hoursIt->size());
    for (auto h = hoursIt->constBegin(); h != hoursIt->constEnd(); ++h)
        hourSlots.append({clock.of(h.key()), clock.of(nextHour(h.key())), h->count});

    QList<qint64> edges;
    edges.reserve(spans.size() * 2);
    for (const Presence& p : spans) {
        edges.append(p.start);
        edges.append(p.end);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    QList<qsizetype> entries;
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        const qint64 a = edges[i];
        const qint64 b = edges[i + 1];
        entries.clear();
        for (const Presence& p : spans) {
            if (p.start <= a && p.end >= b)
                entries.append(p.row);
        }
        if (entries.isEmpty())
            continue;
        const double n = double(entries.size());
        // The hours that end after a and start before b, in order.
        auto slot = std::upper_bound(hourSlots.cbegin(), hourSlots.cend(), a,
                                     [](qint64 t, const HourSlot& h) { return t < h.end; });
        for (; slot != hourSlots.cend() && slot->start < b; ++slot) {
            const qint64 lo = std::max(a, slot->start);
            const qint64 hi = std::min(b, slot->end);
            const double f = double((hi - lo) / 1000) / 3600.0;
            if (unitMachine)
                assigned += slot->count * f;
            const double share = f / n * slot->count;
            for (const qsizetype r : entries) {
                if (r < 0)
                    continue;
                rows[r].output.value += share;
                rows[r].machine(machineId).output.value += share;
            }
        }
    }
}

// Ranges sorted by start and merged where they overlap or touch; the one rule for date-times and numbers.
template <typename Range, typename StartOf, typename EndOf>
QList<Range> mergeSorted(QList<Range> ranges, StartOf startOf, EndOf endOf)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [&](const Range& a, const Range& b) { return startOf(a) < startOf(b); });
    QList<Range> out;
    for (const Range& r : ranges) {
        if (!out.isEmpty() && startOf(r) <= endOf(out.last())) {
            if (endOf(r) > endOf(out.last()))
                endOf(out.last()) = endOf(r);
        } else {
            out.append(r);
        }
    }
    return out;
}

qint64 mainShiftMs(qint64 s, qint64 e, const QDate& startDay, const QList<Shift>& shifts, EpochClock& clock)
{
    qint64 best = 0;
    QDate d = startDay.addDays(-1);
    qint64 midnight = clock.midnight(d);
    while (midnight < e) {
        const qint64 nextMidnight = clock.midnight(d.addDays(1));
        for (const Shift& shift : shifts) {
            const qint64 begin = midnight + qint64(shift.startMinute) * 60000;
            const qint64 finish = (shift.acrossMidnight() ? nextMidnight : midnight) + qint64(shift.endMinute) * 60000;
            const qint64 lo = std::max(s, begin);
            const qint64 hi = std::min(e, finish);
            if (lo < hi)
                best = std::max(best, (hi - lo) / 1000);
        }
        d = d.addDays(1);
        midnight = nextMidnight;
    }
    return best;
}

} // namespace

PersonelMachineShare& PersonelReportRow::machine(const QString& machineId)
{
    for (PersonelMachineShare& m : machines) {
        if (m.machineId == machineId)
            return m;
    }
    machines.append(PersonelMachineShare{machineId, 0, {}});
    return machines.last();
}

QList<TimeRange> mergeRanges(QList<TimeRange> ranges)
{
    return mergeSorted(
        std::move(ranges), [](const TimeRange& r) -> const QDateTime& { return r.start; },
        [](auto& r) -> auto& { return r.end; });
}

qint64 mainShiftSeconds(const QDateTime& start, const QDateTime& end, const QList<Shift>& shifts)
{
    if (shifts.isEmpty())
        return start.secsTo(end);
    EpochClock clock;
    return mainShiftMs(clock.of(start), clock.of(end), start.date(), shifts, clock);
}

PersonelReport computePersonelReport(const HourlyOutputs& outputs, const QList<PersonRecord>& persons,
                                     const QList<Shift>& shifts, const QList<StaffSpan>& spans,
                                     const QSet<QString>& unitMachines, const QHash<QString, QString>& machineNames)
{
    PersonelReport report;
    report.machineNames = machineNames;
    QHash<qint64, qsizetype> rowOf;
    report.rows.reserve(persons.size());
    for (const PersonRecord& p : persons) {
        rowOf.insert(p.id, report.rows.size());
        report.rows.append(PersonelReportRow(p.sicilNo, p.adSoyad, p.gorev));
    }

    // Every span with a length, in epoch milliseconds; machine groups in order of first appearance.
    EpochClock clock;
    QStringList groupOrder;
    QHash<QString, QList<Presence>> groups;
    QList<qsizetype> personOrder;
    QHash<qsizetype, QList<Presence>> stays;
    for (const StaffSpan& s : spans) {
        if (!(s.end > s.start))
            continue;
        const Presence p{clock.of(s.start), clock.of(s.end), s.start.date(), rowOf.value(s.personId, -1), &s};
        auto group = groups.find(s.machineId);
        if (group == groups.end()) {
            groupOrder.append(s.machineId);
            group = groups.insert(s.machineId, {});
        }
        group->append(p);
        if (p.row < 0)
            continue;
        auto stay = stays.find(p.row);
        if (stay == stays.end()) {
            personOrder.append(p.row);
            stay = stays.insert(p.row, {});
        }
        stay->append(p);
    }
    double assigned = 0;
    for (const QString& machineId : groupOrder)
        shareMachine(machineId, groups.value(machineId), outputs, unitMachines, clock, report.rows, assigned);

    // Each span counts in its machine's hours; the person's stays, merged, make the person's own hours.
    for (const qsizetype r : personOrder) {
        PersonelReportRow& row = report.rows[r];
        for (const Presence& p : stays.value(r))
            row.machine(p.span->machineId).hours += double((p.end - p.start) / 1000) / 3600.0;
    }
    for (const qsizetype r : personOrder) {
        PersonelReportRow& row = report.rows[r];
        QSet<QDate> days;
        const QList<Presence> merged = mergeSorted(
            stays.value(r), [](const Presence& p) { return p.start; }, [](auto& p) -> auto& { return p.end; });
        for (const Presence& p : merged) {
            const qint64 secs = (p.end - p.start) / 1000;
            row.hours += double(secs) / 3600.0;
            const qint64 inShift = shifts.isEmpty() ? secs : mainShiftMs(p.start, p.end, p.startDay, shifts, clock);
            row.offShiftHours += double(secs - inShift) / 3600.0;
            days.insert(p.startDay);
        }
        row.days = int(days.size());
    }

    for (auto it = outputs.constBegin(); it != outputs.constEnd(); ++it) {
        if (!unitMachines.contains(it.key()))
            continue;
        for (const HourOutput& h : *it)
            report.total += h.count;
    }
    report.unattended = std::max(0.0, report.total - assigned);
    return report;
}

QCoro::Task<PersonelReport> loadPersonelReport(ReportRepository& repository, QDate first, QDate dayAfter, QString unit)
{
    const PersonelReportData data =
        co_await loadPersonelReportData(repository, startOfDay(first), startOfDay(dayAfter), unit);
    const QSet<QString> unitMachines(data.unitMachines.cbegin(), data.unitMachines.cend());
    co_return computePersonelReport(data.activity.outputs, data.persons, data.shifts, data.activity.spans, unitMachines,
                                    data.machineNames);
}

} // namespace talvoro
