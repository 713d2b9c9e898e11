#include "data/stop_report.h"

#include "data/sql_params.h"
#include "data/stop_notes_repository.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

double StopLine::explainedSeconds() const
{
    double sum = 0;
    for (const auto& r : reasons)
        sum += r.second;
    return sum;
}

double StopLine::unexplainedSeconds() const
{
    return std::max(0.0, stopSeconds - explainedSeconds());
}

double StopLine::secondsOf(const QString& reason) const
{
    for (const auto& r : reasons)
        if (r.first == reason)
            return r.second;
    return 0;
}

namespace {

void addReason(StopLine& line, const QString& reason, double seconds)
{
    for (auto& r : line.reasons) {
        if (r.first == reason) {
            r.second += seconds;
            return;
        }
    }
    line.reasons.append({reason, seconds});
}

} // namespace

qint64 secondsInShifts(const QDateTime& noteStart, const QDateTime& noteEnd, const QList<DatedShift>& definitions,
                       const QDate& start, const QDate& end)
{
    if (definitions.isEmpty() || noteEnd <= noteStart)
        return 0;
    // A window of day d lies within d + start minute .. d + 1 day + end minute; days farther from the note than
    // that can give no overlap.
    int reach = 0;
    for (const DatedShift& d : definitions)
        reach = std::max({reach, std::abs(d.shift.startMinute), std::abs(d.shift.endMinute)});
    const qint64 margin = 2 + reach / 1440;
    QDate day = std::max(start, noteStart.date().addDays(-margin));
    const QDate last = std::min(end, noteEnd.date().addDays(margin));
    qint64 sum = 0;
    for (; day <= last; day = day.addDays(1)) {
        const QDateTime midnight(day, QTime(0, 0));
        for (const DatedShift& d : definitions) {
            if (d.from > day || (d.to && *d.to < day))
                continue;
            const QDateTime open = midnight.addSecs(qint64(d.shift.startMinute) * 60);
            const QDateTime close = (d.shift.startMinute >= d.shift.endMinute ? midnight.addDays(1) : midnight)
                                        .addSecs(qint64(d.shift.endMinute) * 60);
            const QDateTime from = std::max(open, noteStart);
            const QDateTime to = std::min(close, noteEnd);
            if (from < to)
                sum += from.msecsTo(to) / 1000;
        }
    }
    return sum;
}

StopReport computeStopReport(const MachineSummary& summary, const QList<NoteSeconds>& notes)
{
    StopReport report;
    QHash<QString, qsizetype> byId;
    report.total.machineName = u"TOPLAM"_s;
    for (const MachineSummaryLine& line : summary.lines) {
        StopLine s;
        s.machineName = line.machineName;
        s.stopSeconds = std::max(0.0, line.workSeconds - line.processSeconds);
        report.total.stopSeconds += s.stopSeconds;
        byId.insert(line.machineId, report.lines.size());
        report.lines.append(std::move(s));
    }
    for (const NoteSeconds& n : notes) {
        const auto found = byId.constFind(n.machineId);
        if (found == byId.cend() || !(n.seconds > 0))
            continue;
        addReason(report.lines[*found], n.reason, n.seconds);
        addReason(report.total, n.reason, n.seconds);
    }
    QList<std::pair<QString, double>> ordered = report.total.reasons;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& r : ordered)
        report.reasons.append(r.first);
    return report;
}

QCoro::Task<StopReport> loadStopReport(ReportRepository repository, QStringList types, QDate start, QDate end)
{
    const MachineSummary summary = co_await loadMachineSummary(repository, types, start, end);
    AppDatabase& db = repository.database();
    const QList<DatedShift> definitions = co_await loadShiftDefinitions(db);
    QStringList names;
    QVariantMap params{{u"FROM"_s, sqlDateTime(QDateTime(start, QTime(0, 0)))},
                       {u"TO"_s, sqlDateTime(QDateTime(end.addDays(2), QTime(0, 0)))}};
    for (qsizetype i = 0; i < summary.lines.size(); ++i) {
        const QString name = u"M"_s + QString::number(i);
        names.append(u":"_s + name);
        params.insert(name, summary.lines[i].machineId);
    }
    if (names.isEmpty())
        co_return computeStopReport(summary, {});
    const Rows rows = co_await db.query(u"SELECT * FROM stopnotes WHERE DELETED = 0 AND STARTTIME < :TO AND "
                                        u"ENDTIME > :FROM AND MACHINEID IN ("_s
                                            + names.join(u", "_s) + u")"_s,
                                        params);
    QList<NoteSeconds> notes;
    notes.reserve(rows.size());
    for (const RowValues& row : rows) {
        const StopNote note = StopNote::fromRow(row);
        notes.append({note.machineId, note.reason.value_or(kNoReason),
                      double(secondsInShifts(note.start, note.end, definitions, start, end))});
    }
    co_return computeStopReport(summary, notes);
}

} // namespace talvoro
