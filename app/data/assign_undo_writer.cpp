/*
 * Reverses the operations one after another and has their hours recomputed: undo() clears the
 * account, write() has the repository fill it, and the hours collected there go to
 * PendingSummaries whether or not a reversal failed.
 */
#include "data/assign_undo_writer.h"

#include "data/pending_summaries.h"

#include <QSet>

#include <exception>

namespace talvoro {

QCoro::Task<void> AssignUndoWriter::undo(QList<AssignOp> ops, QString userName, std::function<void(double)> progress)
{
    const WriteHold hold = m_repo.database().holdWrites(); // the close of the window waits for all of it
    m_account = ChangeAccount();
    m_account.groupsTotal = int(ops.size());
    std::exception_ptr failure;
    try {
        co_await write(ops, userName);
    } catch (...) {
        // A catch handler cannot co_await, so the exception is kept and handed to the recompute
        // below.
        failure = std::current_exception();
    }
    PendingSummaries& pending = PendingSummaries::of(m_repo.database());
    co_await pending.recomputeChange(m_account.hours, failure, progress);
}

QCoro::Task<void> AssignUndoWriter::write(QList<AssignOp> ops, QString userName)
{
    QDateTime stamp;
    QSet<QString> machinesOfStamp;
    for (const AssignOp& op : ops) {
        // For machines A, B, A the first two operations share a stamp and the third gets a new
        // one.
        if (!stamp.isValid() || machinesOfStamp.contains(op.machineId)) {
            stamp = co_await m_repo.newStamp(userName);
            machinesOfStamp.clear();
        }
        machinesOfStamp.insert(op.machineId);
        co_await m_repo.undo(op, stamp, userName, &m_account);
    }
    m_account.complete = true;
}

HoursLeft AssignUndoWriter::hoursLeft() const
{
    const PendingSummaries& pending = PendingSummaries::of(m_repo.database());
    return {pending.countOf(m_account.hours), pending.allKept()};
}

} // namespace talvoro
