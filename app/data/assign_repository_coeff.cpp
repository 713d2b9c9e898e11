#include "data/assign_repository.h"

#include "core/errors.h"
#include "data/assign_statements.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

using namespace assign_detail;

namespace {

QList<std::pair<QDateTime, QDateTime>> spansOf(const QList<PartRun>& runs)
{
    QList<std::pair<QDateTime, QDateTime>> spans;
    for (const auto& r : runs)
        spans.append({r.start, r.end});
    return spans;
}

QList<PartRun> runsToRecode(const QList<PartBlock>& blocks, double k)
{
    QList<PartRun> out;
    for (const auto& b : blocks)
        for (const auto& r : b.runs)
            if (differs(r.coeff, k))
                out.append(r);
    return out;
}

QList<PartBlock> blocksOfPart(const QList<PartBlock>& blocks, const QString& partId)
{
    QList<PartBlock> out;
    for (const auto& b : blocks)
        if (!b.runs.isEmpty() && b.runs.first().partId == partId)
            out.append(b);
    return out;
}
} // namespace

QCoro::Task<void> AssignRepository::recodeRuns(QString machineId, QString partId, QList<PartRun> runs, double coeff,
                                               QDateTime stamp, QString userName, ChangeAccount* account)
{
    if (account)
        account->groupsTotal += int(runs.size());
    const WriteChecks checks{true, false};
    for (const PartRun& r : runs) {
        // Each run is its own commit: what stands is in the account before the next one can fail.
        const CoeffMatch old = CoeffMatch::ofRun(r);
        co_await changeRange(machineId, r.start, r.end, partId, partId, old, coeff, stamp, userName, checks, account);
    }
}

QCoro::Task<QList<QDateTime>> AssignRepository::setActiveCoeff(QString machineId, QString partId, QDateTime start,
                                                               double coeff, QString userName, ChangeAccount* account)
{
    const QDateTime stamp = co_await newStamp(userName);
    // Checked on the locked row even when the coefficient is in force: the block re-coded is that of the part the
    // caller showed, never one another client has assigned since.
    co_await writeActivePart(machineId, partId, coeff, ActivePartRule::coeffOfShownPart, stamp, userName, account);
    const QDateTime now = co_await serverNow();
    const QList<PartRun> block = co_await activeBlock(machineId, partId, start, now);
    QList<PartRun> recoded;
    for (const PartRun& r : block)
        if (differs(r.coeff, coeff))
            recoded.append(r);
    co_await recodeRuns(machineId, partId, recoded, coeff, stamp, userName, account);
    if (account)
        account->complete = true;
    co_return hoursOf(spansOf(recoded));
}

QCoro::Task<QList<QDateTime>> AssignRepository::setBlockCoeff(QString machineId, QString partId, QDateTime from,
                                                              QDateTime to, QDateTime minDate, double coeff,
                                                              QString userName, ChangeAccount* account)
{
    QDateTime now = co_await serverNow();
    const QList<PartBlock> first = co_await blocksIn(machineId, from, to, minDate, now);
    QList<PartBlock> blocks = blocksOfPart(first, partId);
    for (const PartBlock& b : blocks)
        if (b.start() < minDate)
            throw AppError(partId + u" bloğu yetkinizin izin verdiği tarihten önce başlıyor."_s);

    const QDateTime stamp = co_await newStamp(userName);
    bool anyOpen = false;
    for (const PartBlock& b : blocks)
        anyOpen = anyOpen || b.open;
    if (anyOpen) {
        // Read on the locked row: a part another client has assigned since the blocks were read keeps its
        // coefficient, and the blocks read again below no longer count this one as open.
        co_await writeActivePart(machineId, partId, coeff, ActivePartRule::coeffIfActive, stamp, userName, account);
        now = co_await serverNow();
        const QList<PartBlock> again = co_await blocksIn(machineId, from, to, minDate, now);
        blocks = blocksOfPart(again, partId);
    }
    const QList<PartRun> changed = runsToRecode(blocks, coeff);
    co_await recodeRuns(machineId, partId, changed, coeff, stamp, userName, account);
    if (account)
        account->complete = true;
    co_return hoursOf(spansOf(changed));
}

} // namespace talvoro
