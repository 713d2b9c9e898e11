/*
 * Loads work timelines by combining a machine read, a settings read and two stored procedure calls
 * per day. Each of the three public loaders ends in loadTimelines, which filters by machine type
 * or by machine id and returns one list per day with one entry per machine. The procedure rows are
 * first regrouped by machine id, then buildWorkTimeline turns each machine's runs and records into
 * segments. The public loaders only shape the days going in and unwrap the nested lists coming
 * out.
 */
#include "data/work_timelines.h"

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The only two conditions the loader knows; neither is ever built from input.
enum class TimelineScope { machineType, machineId };

// The timelines of each of `days`, in the order of the days; none without a matching active machine. One machine
// and one settings read serve every day; the days' procedure calls are all queued before the first result is
// awaited, so they run back to back.
QCoro::Task<std::optional<QList<QList<MachineTimeline>>>> loadTimelines(AppDatabase& db, TimelineScope scope,
                                                                        QString value, QList<QDate> days)
{
    // One flag picks the condition, the name of its placeholder and the bound key, so the three
    // cannot drift apart.
    const bool byType = scope == TimelineScope::machineType;
    const QString condition = byType ? u"M.MACHINETYPE = :MACHINETYPE"_s : u"M.MACHINEID = :MACHINEID"_s;
    const QVariantMap filter{{byType ? u"MACHINETYPE"_s : u"MACHINEID"_s, value}};
    // The order of this result becomes the order of machines within every day's list.
    const Rows machines = co_await db.query(u"SELECT MACHINEID, MACHINETEXT FROM machines M WHERE ACTIVE = 1 AND "_s
                                                + condition + u" ORDER BY MACHINETEXT"_s,
                                            filter);
    // Leaves before the settings and procedure calls, and guarantees to the code below that each
    // day's list has at least one machine.
    if (machines.isEmpty())
        co_return std::nullopt;

    const Rows settings =
        co_await db.query(u"SELECT HISTORY_GRAPH_FILTER_SECOND, HISTORY_GRAPH_FILTER_MINUTE FROM ayarlar"_s);
    // Both filters stay 0 when the settings table has no row.
    qint64 filterSecond = 0;
    qint64 filterMinute = 0;
    if (!settings.isEmpty()) {
        filterSecond = settings.front().intOf(u"HISTORY_GRAPH_FILTER_SECOND"_s);
        filterMinute = settings.front().intOf(u"HISTORY_GRAPH_FILTER_MINUTE"_s);
    }

    // Each day's runs, then its records.
    std::vector<QCoro::Task<Rows>> calls;
    // Day d owns two neighbouring slots, runs at 2 * d and records at 2 * d + 1; the awaiting loop
    // below depends on this layout.
    calls.reserve(size_t(days.size()) * 2);
    for (const QDate& day : days) {
        // Exactly one of the two machine parameters carries the value; the other is an invalid
        // QVariant, which binds as NULL.
        QVariantMap params{{u"MACHINETYPE"_s, byType ? QVariant(value) : QVariant()},
                           {u"MACHINEID"_s, byType ? QVariant() : QVariant(value)},
                           {u"TARIH"_s, sqlDate(day)},
                           {u"MAXGAP"_s, 60}};
        calls.push_back(db.query(u"CALL WORKING_HELLO_RUNS(:TARIH, :MAXGAP, :MACHINETYPE, :MACHINEID)"_s, params));
        // WORKING_PARTS has no :MAXGAP placeholder, so the map drops that name before it serves
        // the second call.
        params.remove(u"MAXGAP"_s);
        calls.push_back(db.query(u"CALL WORKING_PARTS(:TARIH, :MACHINETYPE, :MACHINEID)"_s, params));
    }

    // Settings far outside int range mean "no filter" as well as any other out-of-range value would.
    const int minSecond = int(std::clamp<qint64>(filterSecond, -1, 86400));
    // A setting of 5000 becomes 1440 and -20 becomes -1, so the narrowing to int loses nothing.
    const int minMinute = int(std::clamp<qint64>(filterMinute, -1, 1440));
    QList<QList<MachineTimeline>> out;
    out.reserve(days.size());
    for (size_t d = 0; d < size_t(days.size()); ++d) {
        const Rows helloRows = co_await calls[2 * d];
        const Rows partRows = co_await calls[2 * d + 1];
        const QHash<QString, QList<HelloRun>> runs = pairHelloRuns(helloRows);
        const QHash<QString, QList<WorkRecord>> records = groupWorkRecords(partRows);
        QList<MachineTimeline> day;
        day.reserve(machines.size());
        // A machine without rows that day gets empty lists from value() and still an entry, so
        // every day has the same machines in the same positions.
        for (const RowValues& row : machines) {
            MachineTimeline t;
            t.machineId = row.str(u"MACHINEID"_s);
            t.machineText = row.str(u"MACHINETEXT"_s);
            t.segments = buildWorkTimeline(minMinute, minSecond, runs.value(t.machineId), records.value(t.machineId));
            day.append(std::move(t));
        }
        out.append(std::move(day));
    }
    co_return out;
}

} // namespace

// With SEC 100 marked RUNSTART, 160 unmarked and 220 marked RUNEND, the machine of the last row
// gets the run {100, 220}. The row order of the procedure therefore matters and must not be
// changed before this call.
QHash<QString, QList<HelloRun>> pairHelloRuns(const Rows& rows)
{
    QHash<QString, QList<HelloRun>> out;
    qint64 start = 0;
    for (const RowValues& row : rows) {
        const qint64 sec = row.intOf(u"SEC"_s);
        // The start is taken before the end is tested, so a row carrying both marks gives a run of
        // zero length at its own second.
        if (row.intOf(u"RUNSTART"_s) == 1)
            start = sec;
        if (row.intOf(u"RUNEND"_s) == 1)
            out[row.str(u"MACHINEID"_s)].append(HelloRun{start, sec});
    }
    return out;
}

QHash<QString, QList<WorkRecord>> groupWorkRecords(const Rows& rows)
{
    QHash<QString, QList<WorkRecord>> out;
    for (const RowValues& row : rows)
        out[row.str(u"MACHINEID"_s)].append(WorkRecord{row.intOf(u"STARTSEC"_s), row.intOf(u"TIMEIDSEC"_s),
                                                       row.dbl(u"DURATION"_s), row.dbl(u"ORTALAMA"_s)});
    return out;
}

// Only the date of `day` counts, and no matching machine gives an empty list instead of none.
QCoro::Task<QList<MachineTimeline>> loadWorkTimelines(AppDatabase& db, QString machineType, QDateTime day)
{
    QList<QDate> one;
    one.append(day.date());
    std::optional<QList<QList<MachineTimeline>>> days =
        co_await loadTimelines(db, TimelineScope::machineType, machineType, one);
    if (!days)
        co_return QList<MachineTimeline>{};
    // One date went in, so there is exactly one inner list to take.
    co_return std::move(days->front());
}

QCoro::Task<std::optional<MachineTimeline>> loadMachineWorkTimeline(AppDatabase& db, QString machineId, QDateTime day)
{
    const std::optional<QList<MachineTimeline>> days = co_await loadMachineWorkTimelines(db, machineId, day.date(), 1);
    if (!days)
        co_return std::nullopt;
    co_return days->front();
}

// A count of 0 or less gives an empty list when the machine exists, and still none when it
// doesn't.
QCoro::Task<std::optional<QList<MachineTimeline>>> loadMachineWorkTimelines(AppDatabase& db, QString machineId,
                                                                            QDate first, int count)
{
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days.append(first.addDays(i));
    std::optional<QList<QList<MachineTimeline>>> all =
        co_await loadTimelines(db, TimelineScope::machineId, machineId, days);
    if (!all)
        co_return std::nullopt;
    QList<MachineTimeline> out;
    out.reserve(all->size());
    // The first entry can be read without a check because loadTimelines has already returned none
    // when no machine matched.
    for (QList<MachineTimeline>& day : *all)
        out.append(std::move(day.front()));
    co_return out;
}

} // namespace talvoro
