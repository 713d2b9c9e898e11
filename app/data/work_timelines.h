#pragma once

#include "core/work_timeline.h"
#include "data/database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// The working timelines of every active machine of a type for one day, by machine name.
QCoro::Task<QList<MachineTimeline>> loadWorkTimelines(AppDatabase& db, QString machineType, QDateTime day);
// One machine's day; none when no active machine has that id.
QCoro::Task<std::optional<MachineTimeline>> loadMachineWorkTimeline(AppDatabase& db, QString machineId, QDateTime day);
// One machine's days from `first` on, `count` of them, each exactly as its own day's load gives it, read with one
// machine and settings read for all; none when no active machine has that id.
QCoro::Task<std::optional<QList<MachineTimeline>>> loadMachineWorkTimelines(AppDatabase& db, QString machineId,
                                                                            QDate first, int count);

// The loaders for pages, which reach the database only through repositories.
class WorkTimelinesRepository {
public:
    explicit WorkTimelinesRepository(AppDatabase& db) : m_db(db) {}
    QCoro::Task<QList<MachineTimeline>> ofType(QString machineType, QDateTime day)
    {
        return loadWorkTimelines(m_db, std::move(machineType), std::move(day));
    }
    QCoro::Task<std::optional<MachineTimeline>> ofMachine(QString machineId, QDateTime day)
    {
        return loadMachineWorkTimeline(m_db, std::move(machineId), std::move(day));
    }
    QCoro::Task<std::optional<QList<MachineTimeline>>> ofMachineDays(QString machineId, QDate first, int count)
    {
        return loadMachineWorkTimelines(m_db, std::move(machineId), first, count);
    }

private:
    AppDatabase& m_db;
};

// WORKING_HELLO_RUNS rows paired into runs by order alone: one current start serves the whole result (it is
// not reset per machine), so a run end without its own start begins at the last start seen, or at 0.
QHash<QString, QList<HelloRun>> pairHelloRuns(const Rows& rows);
// WORKING_PARTS rows as records per machine, in row order; unreadable numbers count 0.
QHash<QString, QList<WorkRecord>> groupWorkRecords(const Rows& rows);

} // namespace talvoro
