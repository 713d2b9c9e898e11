#include "data/assign_undo_writer.h"

#include "core/errors.h"
#include "data/assign_run.h"
#include "data/coeff_change.h"

#include <QSet>

namespace talvoro {

QCoro::Task<void> AssignUndoWriter::undo(QList<AssignOp> ops, QString userName, std::function<void(double)> progress)
{
    const WriteHold hold = m_repo.database().holdWrites(); // the close of the window waits for all of it
    QDateTime stamp;
    QSet<QString> machinesOfStamp;
    for (const AssignOp& op : ops) {
        if (!stamp.isValid() || machinesOfStamp.contains(op.machineId)) {
            stamp = co_await m_repo.newStamp(userName);
            machinesOfStamp.clear();
        }
        machinesOfStamp.insert(op.machineId);
        // The hours go to pending before the rows are written: a failure within the operation leaves some rows
        // reversed, and recomputing an unchanged hour does no harm.
        QList<std::pair<QDateTime, QDateTime>> spans;
        for (const AssignLogRow& r : op.rangeRows())
            spans.append({*r.start, r.end.value_or(*r.start)});
        const QList<QDateTime> before = m_pending;
        m_pending = mergeHours(m_pending, hoursOf(spans));
        const AssignOp one = op;
        try {
            co_await m_repo.undo(one, stamp, userName);
        } catch (const AppError&) {
            m_pending = before; // a refusal: the reversal rolled back before it wrote anything
            throw;
        }
    }
    co_await combinePending(m_repo, &m_pending, progress);
}

} // namespace talvoro
