#include "data/work_timelines.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The only two conditions the loader knows; neither is ever built from input.
enum class TimelineScope { machineType, machineId };

QCoro::Task<QList<MachineTimeline>> loadTimelines(AppDatabase& db, TimelineScope scope, QString value, QDateTime day)
{
    const bool byType = scope == TimelineScope::machineType;
    const QString condition = byType ? u"M.MACHINETYPE = :MACHINETYPE"_s : u"M.MACHINEID = :MACHINEID"_s;
    const QVariantMap filter{{byType ? u"MACHINETYPE"_s : u"MACHINEID"_s, value}};
    const Rows machines = co_await db.query(u"SELECT MACHINEID, MACHINETEXT FROM machines M WHERE ACTIVE = 1 AND "_s
                                                + condition + u" ORDER BY MACHINETEXT"_s,
                                            filter);
    if (machines.isEmpty())
        co_return QList<MachineTimeline>{};

    const Rows settings =
        co_await db.query(u"SELECT HISTORY_GRAPH_FILTER_SECOND, HISTORY_GRAPH_FILTER_MINUTE FROM ayarlar"_s);
    qint64 filterSecond = 0;
    qint64 filterMinute = 0;
    if (!settings.isEmpty()) {
        filterSecond = settings.front().intOf(u"HISTORY_GRAPH_FILTER_SECOND"_s);
        filterMinute = settings.front().intOf(u"HISTORY_GRAPH_FILTER_MINUTE"_s);
    }

    QVariantMap params{{u"MACHINETYPE"_s, byType ? QVariant(value) : QVariant()},
                       {u"MACHINEID"_s, byType ? QVariant() : QVariant(value)},
                       {u"TARIH"_s, sqlDate(day.date())},
                       {u"MAXGAP"_s, 60}};
    const Rows helloRows =
        co_await db.query(u"CALL WORKING_HELLO_RUNS(:TARIH, :MAXGAP, :MACHINETYPE, :MACHINEID)"_s, params);
    params.remove(u"MAXGAP"_s);
    const Rows partRows = co_await db.query(u"CALL WORKING_PARTS(:TARIH, :MACHINETYPE, :MACHINEID)"_s, params);

    const QHash<QString, QList<HelloRun>> runs = pairHelloRuns(helloRows);
    const QHash<QString, QList<WorkRecord>> records = groupWorkRecords(partRows);
    // Settings far outside int range mean "no filter" as well as any other out-of-range value would.
    const int minSecond = int(std::clamp<qint64>(filterSecond, -1, 86400));
    const int minMinute = int(std::clamp<qint64>(filterMinute, -1, 1440));
    QList<MachineTimeline> out;
    out.reserve(machines.size());
    for (const RowValues& row : machines) {
        MachineTimeline t;
        t.machineId = row.str(u"MACHINEID"_s);
        t.machineText = row.str(u"MACHINETEXT"_s);
        t.segments = buildWorkTimeline(minMinute, minSecond, runs.value(t.machineId), records.value(t.machineId));
        out.append(std::move(t));
    }
    co_return out;
}

} // namespace

QHash<QString, QList<HelloRun>> pairHelloRuns(const Rows& rows)
{
    QHash<QString, QList<HelloRun>> out;
    qint64 start = 0;
    for (const RowValues& row : rows) {
        const qint64 sec = row.intOf(u"SEC"_s);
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

QCoro::Task<QList<MachineTimeline>> loadWorkTimelines(AppDatabase& db, QString machineType, QDateTime day)
{
    co_return co_await loadTimelines(db, TimelineScope::machineType, machineType, day);
}

QCoro::Task<std::optional<MachineTimeline>> loadMachineWorkTimeline(AppDatabase& db, QString machineId, QDateTime day)
{
    QList<MachineTimeline> all = co_await loadTimelines(db, TimelineScope::machineId, machineId, day);
    if (all.isEmpty())
        co_return std::nullopt;
    co_return std::move(all.front());
}

} // namespace talvoro
