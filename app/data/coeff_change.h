#pragma once

#include "data/assign_repository.h"
#include "data/change_account.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace talvoro {

// Applies a new production coefficient: the machine's active block (the live page's dialog) or the blocks of one
// part in a range (the part-assignment page's dialog). Records the change, re-codes, recomputes the touched hours
// and rebuilds the live row. Every run that was committed has its hours recomputed even when a later one fails;
// hours whose recompute cannot run now wait in the connection's PendingSummaries, so the summaries never stay stale
// behind re-coded records.
class CoeffChange {
public:
    explicit CoeffChange(AppDatabase& db) : m_repo(db) {}

    // `partId` is the active part the caller showed; another one in force by now is refused. The block is re-coded
    // back to the first day `rightsCode` allows by the server's clock at this call. `progress` gets 0 before the
    // first hour and the share done after each; not called when nothing is to be recomputed. Throws the first
    // failure; `account()` and `hoursLeft()` then tell how far it got.
    QCoro::Task<void> apply(QString machineId, QString partId, QString rightsCode, double coeff, QString userName,
                            std::function<void(double)> progress);
    // `refreshLive`: a block still runs, so the machine's live row is rebuilt at the end. A block starting before
    // the first day `rightsCode` allows by the server's clock at this call is refused.
    QCoro::Task<void> applyToBlocks(QString machineId, QString partId, QDateTime from, QDateTime to, QString rightsCode,
                                    double coeff, QString userName, bool refreshLive,
                                    std::function<void(double)> progress);

    // What the last apply wrote, and how many of its hours still wait for their summaries.
    const ChangeAccount& account() const { return m_account; }
    HoursLeft hoursLeft() const;
    AssignRepository& repository() { return m_repo; }

private:
    void startAgain();
    QCoro::Task<void> finish(QString machineId, bool refreshLive, std::exception_ptr failure,
                             std::function<void(double)> progress);

    AssignRepository m_repo;
    ChangeAccount m_account;
};

} // namespace talvoro
