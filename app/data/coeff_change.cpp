#include "data/coeff_change.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace talvoro {

QList<QDateTime> mergeHours(QList<QDateTime> a, const QList<QDateTime>& b)
{
    a.append(b);
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

namespace {

// Counts the hours done from the shares that combine reports, and passes the share on.
std::function<void(double)> countingProgress(int* done, int total, std::function<void(double)> report)
{
    return [done, total, report = std::move(report)](double share) {
        *done = std::max(*done, int(std::lround(share * total)));
        if (report)
            report(share);
    };
}

} // namespace

QCoro::Task<void> CoeffChange::apply(QString machineId, QDateTime start, double coeff, QString userName,
                                     std::function<void(double)> progress)
{
    const QList<QDateTime> ops = co_await m_repo.setActiveCoeff(machineId, start, coeff, userName);
    m_pending = mergeHours(m_pending, ops);
    if (!m_pending.isEmpty()) {
        if (progress)
            progress(0.0);
        int done = 0;
        const QList<QDateTime> hours = m_pending;
        std::exception_ptr failure;
        try {
            co_await m_repo.combine(hours, countingProgress(&done, int(hours.size()), progress));
        } catch (...) {
            failure = std::current_exception();
        }
        m_pending.remove(0, std::min<qsizetype>(done, m_pending.size()));
        if (failure)
            std::rethrow_exception(failure);
    }
    co_await m_repo.refreshLiveRow(machineId);
}

} // namespace talvoro
