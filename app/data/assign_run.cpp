#include "data/assign_run.h"

#include "core/errors.h"
#include "data/coeff_change.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

struct HoursDone {
    int done = 0;
};

// Counts the hours done from the shares that combine reports, and passes the share on.
std::function<void(double)> countingProgress(std::shared_ptr<HoursDone> counter, int total,
                                             std::function<void(double)> progress)
{
    return [counter, total, progress = std::move(progress)](double share) {
        counter->done = std::max(counter->done, int(std::lround(share * total)));
        if (progress)
            progress(share);
    };
}

} // namespace

QList<PartRun> segmentRunsOf(const QList<PartRun>& runs, const PartRun& segment)
{
    QList<PartRun> out;
    for (const PartRun& r : runs)
        if (r.partId == segment.partId && r.coeff == segment.coeff)
            out.append(r);
    return out;
}

QCoro::Task<void> combinePending(AssignRepository& repo, QList<QDateTime>* pending,
                                 std::function<void(double)> progress)
{
    if (pending->isEmpty())
        co_return;
    const QList<QDateTime> hours = *pending;
    const int total = int(hours.size());
    auto counter = std::make_shared<HoursDone>();
    const std::function<void(double)> report = countingProgress(counter, total, progress);
    if (progress)
        progress(0.0);
    std::exception_ptr failure;
    try {
        co_await repo.combine(hours, report);
    } catch (...) {
        failure = std::current_exception();
    }
    for (int i = 0; i < counter->done; ++i)
        pending->removeOne(hours[i]);
    if (failure)
        std::rethrow_exception(failure);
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
    // What was committed before a failure is recomputed all the same, and the first failure is the one raised;
    // hours whose recompute cannot run now (a cut connection) stay pending for the retry.
    try {
        co_await combinePending(m_repo, &m_pending, progress);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return stamp;
}

QCoro::Task<void> AssignRun::write(AssignRequest request, QDateTime stamp)
{
    for (const AssignTarget& target : request.targets) {
        if (request.mode != AssignMode::active) {
            const QList<PartRun> runs = co_await runsOf(target, request);
            for (const PartRun& r : runs) {
                if (r.partId == request.partId)
                    continue;
                // The hours go in before the write: a commit whose answer was lost with the connection may have
                // happened, and recomputing an unchanged hour does no harm.
                const QList<QDateTime> before = m_pending;
                m_pending = mergeHours(m_pending, hoursOf({{r.start, r.end}}));
                // Records read a moment ago must still be there; a run that changed meanwhile is reported.
                try {
                    co_await m_repo.changeRange(target.machineId, r.start, r.end, r.partId, request.partId,
                                                CoeffMatch::ofRun(r), request.coeff, stamp, request.userName, true);
                } catch (const AppError&) {
                    m_pending = before; // refused: the run's change rolled back before it wrote anything
                    throw;
                }
            }
            if (request.mode == AssignMode::segment || !request.alsoActive)
                continue;
        }
        const bool keepCoeff = request.mode == AssignMode::range;
        co_await m_repo.assignActivePart(target.machineId, request.partId, request.coeff, keepCoeff, stamp,
                                         request.userName);
    }
}

} // namespace talvoro
