#include "data/coeff_change.h"

#include "data/pending_summaries.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

HoursLeft CoeffChange::hoursLeft() const
{
    const PendingSummaries& pending = PendingSummaries::of(m_repo.database());
    return {pending.countOf(m_account.hours), pending.allKept()};
}

void CoeffChange::startAgain()
{
    // Applied again after a failure, the dialog goes on with the change: the hours its last try left waiting are
    // its own and are recomputed with the new ones.
    const QList<QDateTime> left = PendingSummaries::of(m_repo.database()).waitingAmong(m_account.hours);
    m_account = ChangeAccount();
    m_account.hours = left;
}

QCoro::Task<void> CoeffChange::apply(QString machineId, QString partId, QString rightsCode, double coeff,
                                     QString userName, std::function<void(double)> progress)
{
    const WriteHold hold = m_repo.database().holdWrites(); // the close of the window waits for all of it
    startAgain();
    std::exception_ptr failure;
    try {
        // A window left open over midnight reaches no further back than the rights allow today.
        const QDateTime now = co_await m_repo.serverNow();
        const QDateTime start = assignMinDate(rightsCode, now);
        co_await m_repo.setActiveCoeff(machineId, partId, start, coeff, userName, &m_account);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await finish(machineId, true, failure, progress);
}

QCoro::Task<void> CoeffChange::applyToBlocks(QString machineId, QString partId, QDateTime from, QDateTime to,
                                             QString rightsCode, double coeff, QString userName, bool refreshLive,
                                             std::function<void(double)> progress)
{
    const WriteHold hold = m_repo.database().holdWrites(); // the close of the window waits for all of it
    startAgain();
    std::exception_ptr failure;
    try {
        // A window left open over midnight reaches no further back than the rights allow today.
        const QDateTime now = co_await m_repo.serverNow();
        const QDateTime minDate = assignMinDate(rightsCode, now);
        co_await m_repo.setBlockCoeff(machineId, partId, from, to, minDate, coeff, userName, &m_account);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await finish(machineId, refreshLive, failure, progress);
}

QCoro::Task<void> CoeffChange::finish(QString machineId, bool refreshLive, std::exception_ptr failure,
                                      std::function<void(double)> progress)
{
    // What was committed before a failure is recomputed all the same; the first failure is the one raised, so
    // the user reads why the change stopped (after a cut connection the recompute fails at once and its hours
    // wait for the connection's return).
    // The live row does not depend on the summaries: it is rebuilt also when their recompute failed.
    PendingSummaries& pending = PendingSummaries::of(m_repo.database());
    std::exception_ptr first = failure;
    try {
        co_await pending.recomputeChange(m_account.hours, std::exception_ptr(), progress);
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
    if (refreshLive && (!failure || m_account.mayHaveWritten())) {
        try {
            co_await m_repo.refreshLiveRow(machineId);
        } catch (...) {
            m_account.liveRowLeft = true;
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace talvoro
