#pragma once

#include "data/assign_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace talvoro {

// Applies a machine's new production coefficient: records the change, re-codes the active block, recomputes
// the touched hours and rebuilds the live row. Hours left over by a failed recompute are kept and recomputed
// by the next apply, so the summaries never stay stale behind re-coded records.
class CoeffChange {
public:
    explicit CoeffChange(AppDatabase& db) : m_repo(db) {}

    // `progress` gets 0 before the first hour and the share done after each; not called when nothing is
    // to be recomputed. Throws the database's error; the hours not yet recomputed stay pending.
    QCoro::Task<void> apply(QString machineId, QDateTime start, double coeff, QString userName,
                            std::function<void(double)> progress);

    const QList<QDateTime>& pendingHours() const { return m_pending; }
    AssignRepository& repository() { return m_repo; }

private:
    AssignRepository m_repo;
    QList<QDateTime> m_pending;
};

// The union of two hour lists, sorted, each hour once.
QList<QDateTime> mergeHours(QList<QDateTime> a, const QList<QDateTime>& b);

} // namespace talvoro
