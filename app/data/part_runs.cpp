/*
 * Pure calculations on shift times, rights codes and part runs, with no shared state. The run
 * functions compare list positions and neighbours only, so the caller must pass the runs in time
 * order.
 */
#include "data/part_runs.h"

#include "core/hour_list.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

qint64 PartBlock::count() const
{
    qint64 n = 0;
    for (const auto& r : runs)
        n += r.rowCount;
    return n;
}

std::optional<QDateTime> shiftStart(const QDateTime& time, const QList<Shift>& shifts)
{
    const int m = time.time().hour() * 60 + time.time().minute();
    const QDateTime day(time.date(), QTime(0, 0));
    std::optional<QDateTime> best;
    for (const auto& s : shifts) {
        std::optional<QDateTime> candidate;
        // A shift whose end is not after its start runs over midnight; equal minutes therefore
        // cover the whole day.
        if (s.startMinute < s.endMinute) {
            if (s.startMinute <= m && m < s.endMinute)
                candidate = day.addSecs(qint64(s.startMinute) * 60);
        } else if (m >= s.startMinute) {
            candidate = day.addSecs(qint64(s.startMinute) * 60);
        } else if (m < s.endMinute) {
            // After midnight the shift began yesterday: for 22:00 to 06:00 at 02:00, 1320 * 60 -
            // 86400 = -7200 seconds, which is 22:00 of the day before.
            candidate = day.addSecs(qint64(s.startMinute) * 60 - 86400);
        }
        if (candidate && (!best || *candidate > *best))
            best = candidate;
    }
    return best;
}

int assignDaysBack(const QString& rightsCode)
{
    if (rightsCode == u"YONETICI"_s)
        return kMostAssignDaysBack;
    if (rightsCode == u"BIRIM AMIRI"_s)
        return 3;
    return 1;
}

QDateTime assignMinDate(const QString& rightsCode, const QDateTime& now)
{
    const QDateTime midnight(now.date(), QTime(0, 0));
    return midnight.addSecs(-qint64(assignDaysBack(rightsCode)) * 86400);
}

QList<PartRun> trimRunsToPart(const QList<PartRun>& runs, const QString& partId)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (runs[i].partId == partId) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return {};
    // Runs of other parts in between stay: A B A C trimmed to A gives A B A.
    return runs.mid(first, last - first + 1);
}

QList<QList<PartRun>> groupRunsByPart(const QList<PartRun>& runs)
{
    QList<QList<PartRun>> groups;
    for (const auto& r : runs) {
        // A new group gets its run at once, so the last group is never empty here. A A B A gives
        // three groups, as a returning part starts anew.
        if (groups.isEmpty() || groups.last().last().partId != r.partId)
            groups.append(QList<PartRun>());
        groups.last().append(r);
    }
    return groups;
}

} // namespace talvoro
