#include "reports/personel_report.h"

#include <QDate>

#include <algorithm>

namespace talvoro {

namespace {

QDateTime startOfDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// The clock hour that holds t and the start of the next one (local date and hour, so a day of a clock change
// has its own hours).
QDateTime hourStart(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), 0));
}

QDateTime nextHour(const QDateTime& hour)
{
    const int h = hour.time().hour();
    return h == 23 ? startOfDay(hour.date().addDays(1)) : QDateTime(hour.date(), QTime(h + 1, 0));
}

// Shares a machine's hourly output among the spans present, piece by piece between arrivals and leavings.
void shareMachine(const QString& machineId, const QList<const StaffSpan*>& spans, const HourlyOutputs& outputs,
                  const QSet<QString>& unitMachines, const QHash<qint64, qsizetype>& rowOf,
                  QList<PersonelReportRow>& rows, double& assigned)
{
    const auto hoursIt = outputs.constFind(machineId);
    if (hoursIt == outputs.constEnd())
        return; // nothing to share; hours are counted by the caller
    const QMap<QDateTime, HourOutput>& hours = *hoursIt;
    const bool unitMachine = unitMachines.contains(machineId);

    QList<QDateTime> edges;
    edges.reserve(spans.size() * 2);
    for (const StaffSpan* s : spans) {
        edges.append(s->start);
        edges.append(s->end);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    QList<qsizetype> present;
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        const QDateTime& a = edges[i];
        const QDateTime& b = edges[i + 1];
        present.clear();
        qsizetype n = 0;
        for (const StaffSpan* s : spans) {
            if (s->start <= a && s->end >= b) {
                ++n;
                present.append(rowOf.value(s->personId, -1));
            }
        }
        if (n == 0)
            continue;
        QDateTime t = a;
        while (t < b) {
            const QDateTime h = hourStart(t);
            QDateTime next = nextHour(h);
            if (next >= b)
                next = b;
            const auto c = hours.constFind(h);
            if (c != hours.constEnd()) {
                const double f = double(t.secsTo(next)) / 3600.0;
                if (unitMachine)
                    assigned += c->count * f;
                const double share = f / double(n) * c->count;
                for (const qsizetype r : present) {
                    if (r < 0)
                        continue;
                    rows[r].output.value += share;
                    rows[r].machine(machineId).output.value += share;
                }
            }
            t = next;
        }
    }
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
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TimeRange& a, const TimeRange& b) { return a.first < b.first; });
    QList<TimeRange> out;
    for (const TimeRange& r : ranges) {
        if (!out.isEmpty() && r.first <= out.last().second) {
            if (r.second > out.last().second)
                out.last().second = r.second;
        } else {
            out.append(r);
        }
    }
    return out;
}

qint64 mainShiftSeconds(const QDateTime& start, const QDateTime& end, const QList<Shift>& shifts)
{
    if (shifts.isEmpty())
        return start.secsTo(end);
    qint64 best = 0;
    for (QDate d = start.date().addDays(-1); startOfDay(d) < end; d = d.addDays(1)) {
        const QDateTime midnight = startOfDay(d);
        for (const Shift& s : shifts) {
            const QDateTime begin = midnight.addSecs(qint64(s.startMinute) * 60);
            const QDateTime finish =
                (s.acrossMidnight() ? startOfDay(d.addDays(1)) : midnight).addSecs(qint64(s.endMinute) * 60);
            const QDateTime lo = std::max(start, begin);
            const QDateTime hi = std::min(end, finish);
            if (lo < hi)
                best = std::max(best, lo.secsTo(hi));
        }
    }
    return best;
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

    // Machine groups in order of first appearance.
    QStringList groupOrder;
    QHash<QString, QList<const StaffSpan*>> groups;
    for (const StaffSpan& s : spans) {
        if (!(s.end > s.start))
            continue;
        auto it = groups.find(s.machineId);
        if (it == groups.end()) {
            groupOrder.append(s.machineId);
            it = groups.insert(s.machineId, {});
        }
        it->append(&s);
    }
    double assigned = 0;
    for (const QString& machineId : groupOrder)
        shareMachine(machineId, groups.value(machineId), outputs, unitMachines, rowOf, report.rows, assigned);

    // Each span in its machine's hours; the person's stays merged for the person's own hours.
    QList<qsizetype> personOrder;
    QHash<qsizetype, QList<TimeRange>> stays;
    for (const StaffSpan& s : spans) {
        const qsizetype r = rowOf.value(s.personId, -1);
        if (r < 0 || !(s.end > s.start))
            continue;
        auto it = stays.find(r);
        if (it == stays.end()) {
            personOrder.append(r);
            it = stays.insert(r, {});
        }
        it->append({s.start, s.end});
        report.rows[r].machine(s.machineId).hours += double(s.start.secsTo(s.end)) / 3600.0;
    }
    for (const qsizetype r : personOrder) {
        PersonelReportRow& row = report.rows[r];
        QSet<QDate> days;
        for (const TimeRange& range : mergeRanges(stays.value(r))) {
            const qint64 secs = range.first.secsTo(range.second);
            row.hours += double(secs) / 3600.0;
            row.offShiftHours += double(secs - mainShiftSeconds(range.first, range.second, shifts)) / 3600.0;
            days.insert(range.first.date());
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

QCoro::Task<PersonelReport> loadPersonelReport(ReportRepository& repository, QDateTime from, QDateTime to, QString unit)
{
    const PersonelReportData data = co_await loadPersonelReportData(repository, from, to, unit);
    const QSet<QString> unitMachines(data.unitMachines.cbegin(), data.unitMachines.cend());
    co_return computePersonelReport(data.activity.outputs, data.persons, data.shifts, data.activity.spans, unitMachines,
                                    data.machineNames);
}

} // namespace talvoro
