#pragma once

#include "data/assign_repository.h"
#include "data/change_account.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace talvoro {

// Writes the reversal of assignment operations and recomputes their hours. Operations of different machines
// share one stamp; a second operation of a machine already reversed under the current stamp gets a stamp of its
// own, so that the journal never merges two reversals of one machine into one operation. Each reversal is one
// transaction; what committed goes into the account, and the hours whose recompute cannot run now wait in the
// connection's PendingSummaries.
class AssignUndoWriter {
public:
    explicit AssignUndoWriter(AppDatabase& db) : m_repo(db) {}

    // Throws the first failure; the reversals committed before it stay and have their hours recomputed (or
    // waiting). account() and hoursLeft() then tell how far it got.
    QCoro::Task<void> undo(QList<AssignOp> ops, QString userName, std::function<void(double)> progress);

    const ChangeAccount& account() const { return m_account; }
    // How many of the last undo's hours still wait for their summaries.
    HoursLeft hoursLeft() const;
    AssignRepository& repository() { return m_repo; }

private:
    QCoro::Task<void> write(QList<AssignOp> ops, QString userName);

    AssignRepository m_repo;
    ChangeAccount m_account;
};

} // namespace talvoro
