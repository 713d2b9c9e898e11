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
    // Window bounds are absolute times (as QDateTime::addSecs counts): one conversion per day, then arithmetic.
    const qint64 noteFrom = noteStart.toMSecsSinceEpoch();
    const qint64 noteTo = noteEnd.toMSecsSinceEpoch();
    qint64 sum = 0;
    for (; day <= last; day = day.addDays(1)) {
        const qint64 midnight = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
        qint64 nextMidnight = -1;
        for (const DatedShift& d : definitions) {
            if (d.from > day || (d.to && *d.to < day))
                continue;
            const qint64 open = midnight + qint64(d.shift.startMinute) * 60000;
            qint64 closeBase = midnight;
            if (d.shift.startMinute >= d.shift.endMinute) {
                if (nextMidnight < 0)
                    nextMidnight = QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
                closeBase = nextMidnight;
            }
            const qint64 close = closeBase + qint64(d.shift.endMinute) * 60000;
            const qint64 from = std::max(open, noteFrom);
            const qint64 to = std::min(close, noteTo);
            if (from < to)
                sum += (to - from) / 1000;
        }
    }
    return sum;
}

ShiftWindows::ShiftWindows(const QList<DatedShift>& definitions, const QDate& start, const QDate& end)
{
    for (QDate day = start; day <= end; day = day.addDays(1)) {
        const qint64 midnight = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
        const qint64 nextMidnight = QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
        for (const DatedShift& d : definitions) {
            if (d.from > day || (d.to && *d.to < day))
                continue;
            const qint64 open = midnight + qint64(d.shift.startMinute) * 60000;
            const qint64 close = (d.shift.startMinute >= d.shift.endMinute ? nextMidnight : midnight)
                + qint64(d.shift.endMinute) * 60000;
            m_windows.append({open, close});
            m_longest = std::max(m_longest, close - open);
        }
    }
    std::stable_sort(m_windows.begin(), m_windows.end(),
                     [](const Window& a, const Window& b) { return a.open < b.open; });
}

qint64 ShiftWindows::secondsIn(const QDateTime& noteStart, const QDateTime& noteEnd) const
{
    const qint64 from = noteStart.toMSecsSinceEpoch();
    const qint64 to = noteEnd.toMSecsSinceEpoch();
    if (to <= from)
        return 0;
    // A window opening more than the longest window before the note cannot reach it.
    auto it = std::lower_bound(m_windows.cbegin(), m_windows.cend(), from - m_longest,
                               [](const Window& w, qint64 t) { return w.open < t; });
    qint64 sum = 0;
    for (; it != m_windows.cend() && it->open < to; ++it) {
        const qint64 a = std::max(it->open, from);
        const qint64 b = std::min(it->close, to);
        if (a < b)
            sum += (b - a) / 1000;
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
    QStringList ids;
    for (const MachineSummaryLine& line : summary.lines)
        ids.append(line.machineId);
    if (ids.isEmpty())
        co_return computeStopReport(summary, {});
    QVariantMap params{{u"FROM"_s, sqlDateTime(QDateTime(start, QTime(0, 0)))},
                       {u"TO"_s, sqlDateTime(QDateTime(end.addDays(2), QTime(0, 0)))}};
    const QString names = bindList(ids, u"M"_s, params);
    const Rows rows = co_await db.query(u"SELECT * FROM stopnotes WHERE DELETED = 0 AND STARTTIME < :TO AND "
                                        u"ENDTIME > :FROM AND MACHINEID IN ("_s
                                            + names + u")"_s,
                                        params);
    const ShiftWindows windows(definitions, start, end);
    QList<NoteSeconds> notes;
    notes.reserve(rows.size());
    for (const RowValues& row : rows) {
        const StopNote note = StopNote::fromRow(row);
        notes.append(
            {note.machineId, note.reason.value_or(kNoReason), double(windows.secondsIn(note.start, note.end))});
    }
    co_return computeStopReport(summary, notes);
}

} // namespace talvoro
