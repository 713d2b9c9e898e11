#include "data/assign_run.h"

#include "core/errors.h"
#include "data/pending_summaries.h"

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QList<PartRun> segmentRunsOf(const QList<PartRun>& runs, const PartRun& segment)
{
    QList<PartRun> out;
    for (const PartRun& r : runs)
        if (r.partId == segment.partId && r.coeff == segment.coeff)
            out.append(r);
    return out;
}

PendingSummaries& AssignRun::pending() const
{
    return PendingSummaries::of(m_repo.database());
}

HoursLeft AssignRun::hoursLeft() const
{
    const PendingSummaries& pending = PendingSummaries::of(m_repo.database());
    return {pending.countOf(m_account.hours), pending.allKept()};
}

QCoro::Task<QList<PartRun>> AssignRun::runsOf(AssignTarget target, AssignRequest request)
{
    if (request.mode == AssignMode::segment) {
        const PartRun seg = *request.segment;
        const QList<PartRun> all = co_await m_repo.runs(target.machineId, seg.start, seg.end);
        co_return segmentRunsOf(all, seg);
    }
    const QList<PartRun> all = co_await m_repo.runs(target.machineId, request.start, request.end);
    co_return all;
}

QCoro::Task<QDateTime> AssignRun::run(AssignRequest request, std::function<void(double)> progress)
{
    // One change for the close of the window, from the first check to the last recomputed hour.
    const WriteHold hold = m_repo.database().holdWrites();
    // Pressed again after a failure, the run goes on with the change: the hours its last try left waiting are its
    // own and are recomputed with the new ones.
    const QList<QDateTime> left = pending().waitingAmong(m_account.hours);
    m_account = ChangeAccount();
    m_account.hours = left;
    if (request.mode != AssignMode::active) {
        // The page's server time can be a day old; the rights limit is checked against the server's clock now.
        const QDateTime now = co_await m_repo.serverNow();
        const QDateTime first = request.mode == AssignMode::segment ? request.segment->start : request.start;
        if (first < assignMinDate(request.rightsCode, now))
            throw AppError(u"En fazla "_s + QString::number(assignDaysBack(request.rightsCode))
                           + u" gün geriye atama yapabilirsiniz."_s);
    }
    const QDateTime stamp = co_await m_repo.newStamp(request.userName);
    std::exception_ptr failure;
    try {
        co_await write(request, stamp);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await pending().recomputeChange(m_account.hours, failure, progress);
    co_return stamp;
}

QCoro::Task<void> AssignRun::write(AssignRequest request, QDateTime stamp)
{
    // The chosen part must still be in the list when each write commits; records read a moment ago must still
    // be there (a run that changed meanwhile is refused).
    const WriteChecks checks{true, true};
    for (const AssignTarget& target : request.targets) {
        if (request.mode != AssignMode::active) {
            const QList<PartRun> runs = co_await runsOf(target, request);
            for (const PartRun& r : runs) {
                if (r.partId == request.partId)
                    continue;
                ++m_account.groupsTotal;
                const CoeffMatch old = CoeffMatch::ofRun(r);
                co_await m_repo.changeRange(target.machineId, r.start, r.end, r.partId, request.partId, old,
                                            request.coeff, stamp, request.userName, checks, &m_account);
            }
            if (request.mode == AssignMode::segment || !request.alsoActive)
                continue;
        }
        const bool keepCoeff = request.mode == AssignMode::range;
        co_await m_repo.assignActivePart(target.machineId, request.partId, request.coeff, keepCoeff, stamp,
                                         request.userName, &m_account);
    }
    m_account.complete = true;
}

} // namespace talvoro
