#pragma once

#include "data/assign_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace talvoro {

// Writes the reversal of assignment operations and recomputes their hours. Operations of different machines
// share one stamp; a second operation of a machine already reversed under the current stamp gets a stamp of its
// own, so that the journal never merges two reversals of one machine into one operation. Hours of a reversal
// whose recompute failed stay pending and are recomputed by the next call.
class AssignUndoWriter {
public:
    explicit AssignUndoWriter(AppDatabase& db) : m_repo(db) {}

    // Throws the first failure; what was written before it stays, its hours pending.
    QCoro::Task<void> undo(QList<AssignOp> ops, QString userName, std::function<void(double)> progress);

    const QList<QDateTime>& pendingHours() const { return m_pending; }
    AssignRepository& repository() { return m_repo; }

private:
    AssignRepository m_repo;
    QList<QDateTime> m_pending;
};

} // namespace talvoro
