#include "data/assign_repository.h"

#include "data/assign_statements.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

using namespace assign_detail;

namespace {

// The runs of a machine in one pass over the index and a second one with lookups: records are first summed
// per time bucket; a bucket whose records all share one part and one non-null coefficient is a single item
// (its records lie at most bucket width - 1 <= GAP seconds apart, so none of them starts a run), other buckets
// give their records one by one. The run split then looks at a few thousand items instead of every record, with
// the same comparisons (the column's collation, null-safe part, plain coefficient equality, whole seconds).
const QString kRunsSql =
    u"SELECT PARTID, KATSAYI, MIN(S) AS S, MAX(E) AS E, SUM(N) AS N FROM (SELECT PARTID, KATSAYI, S, E, N, "
    "SUM(YENI) OVER (ORDER BY S, I) AS GRUP FROM (SELECT PARTID, KATSAYI, S, E, N, I, IF(PARTID <=> LAG(PARTID) "
    "OVER W AND KATSAYI = LAG(KATSAYI) OVER W AND TIMESTAMPDIFF(SECOND, LAG(E) OVER W, S) <= :GAP, 0, 1) AS YENI "
    "FROM (SELECT IF(X.H, X.P, M.PARTID) AS PARTID, IF(X.H, X.K, M.KATSAYI) AS KATSAYI, IF(X.H, X.S, M.TIMEID) AS "
    "S, IF(X.H, X.E, M.TIMEID) AS E, IF(X.H, X.N, 1) AS N, IF(X.H, 0, M.INDEXALANI) AS I FROM mylog M "
    "STRAIGHT_JOIN (SELECT TO_SECONDS(TIMEID) DIV :BUCKET AS B, MIN(TIMEID) AS S, MAX(TIMEID) AS E, COUNT(*) AS N, "
    "MIN(INDEXALANI) AS FIRSTID, MIN(PARTID) AS P, MIN(KATSAYI) AS K, (COUNT(PARTID) = 0 OR (COUNT(PARTID) = "
    "COUNT(*) AND MIN(PARTID) = MAX(PARTID))) AND COUNT(KATSAYI) = COUNT(*) AND MIN(KATSAYI) = MAX(KATSAYI) AND "
    "(COUNT(*) = 1 OR :GAP >= 0) AS H FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND "
    "TIMEID BETWEEN :T1 AND :T2 GROUP BY B) X ON X.B = TO_SECONDS(M.TIMEID) DIV :BUCKET WHERE "
    "M.MACHINEID=:MACHINEID AND M.TARIH BETWEEN :D1 AND :D2 AND M.TIMEID BETWEEN :T1 AND :T2 AND (NOT X.H OR "
    "M.INDEXALANI = X.FIRSTID)) R WINDOW W AS (ORDER BY S, I)) A) B GROUP BY GRUP, PARTID, KATSAYI ORDER BY S, "
    "GRUP"_s;

// Widest time bucket of the runs statement: wide enough that a month of 10 s records gives a few thousand
// items, narrow enough that the buckets around part changes give few records one by one.
constexpr qint64 kRunBucketSeconds = 600;

const QString kLastOtherInWindow =
    u"SELECT MAX(TIMEID) AS T FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID "
    "BETWEEN :T1 AND :T2 AND NOT (PARTID <=> :PARTID)"_s;
const QString kLastOtherBefore =
    u"SELECT MAX(TIMEID) AS T FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID "
    ">= :T1 AND TIMEID < :T2 AND NOT (PARTID <=> :PARTID)"_s;
const QString kFirstOtherAfter =
    u"SELECT MIN(TIMEID) AS T FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID "
    "> :T1 AND TIMEID <= :T2 AND NOT (PARTID <=> :PARTID)"_s;
QVariantMap windowParams(const QString& machine, const QDateTime& t1, const QDateTime& t2)
{
    return {{u"MACHINEID"_s, machine},
            {u"D1"_s, dayBefore(t1)},
            {u"D2"_s, dayAfter(t2)},
            {u"T1"_s, sqlDateTime(t1)},
            {u"T2"_s, sqlDateTime(t2)}};
}

PartRun runOfRow(const RowValues& row, const QDateTime& from, const QDateTime& to)
{
    PartRun r;
    r.partId = row.str(u"PARTID"_s);
    r.start = parseSqlDateTime(row.value(u"S"_s)).value_or(from);
    r.end = parseSqlDateTime(row.value(u"E"_s)).value_or(to);
    r.rowCount = row.intOf(u"N"_s);
    if (!row.isNull(u"KATSAYI"_s))
        r.coeff = row.dbl(u"KATSAYI"_s);
    return r;
}
} // namespace

QCoro::Task<QList<PartRun>> AssignRepository::runs(QString machineId, QDateTime start, QDateTime end,
                                                   std::optional<qint64> splitGapSeconds)
{
    QVariantMap p = windowParams(machineId, start, end);
    const qint64 gap = splitGapSeconds ? *splitGapSeconds : start.secsTo(end) + 1;
    p.insert(u"GAP"_s, gap);
    p.insert(u"BUCKET"_s, std::clamp<qint64>(gap + 1, 1, kRunBucketSeconds));
    const Rows rows = co_await m_db.query(kRunsSql, p);
    QList<PartRun> out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out.append(runOfRow(row, start, end));
    co_return out;
}

QCoro::Task<std::optional<QDateTime>> AssignRepository::otherPartTime(QString sql, QString machineId, QDateTime t1,
                                                                      QDateTime t2, QVariant partId)
{
    QVariantMap p = windowParams(machineId, t1, t2);
    p.insert(u"PARTID"_s, partId);
    const Rows rows = co_await m_db.query(sql, p);
    std::optional<QDateTime> t;
    if (!rows.isEmpty())
        t = parseSqlDateTime(rows[0].value(u"T"_s));
    co_return t;
}

QCoro::Task<QList<PartRun>> AssignRepository::activeBlock(QString machineId, QString partId, QDateTime start,
                                                          QDateTime end)
{
    // An empty part is compared as the empty text here, as the page passes it.
    const std::optional<QDateTime> lastOther =
        co_await otherPartTime(kLastOtherInWindow, machineId, start, end, QVariant(partId));
    const QList<PartRun> all = co_await runs(machineId, lastOther.value_or(start), end);
    QList<PartRun> out;
    for (const PartRun& r : all)
        if (r.partId == partId)
            out.append(r);
    co_return out;
}

QCoro::Task<QList<PartBlock>> AssignRepository::blocksIn(QString machineId, QDateTime from, QDateTime to,
                                                         QDateTime minDate, QDateTime now)
{
    const QDateTime lookBack = minDate.addSecs(-604800);
    const QList<PartRun> windowRuns = co_await runs(machineId, from, to);
    QList<QList<PartRun>> groups = groupRunsByPart(windowRuns);
    if (groups.isEmpty())
        co_return QList<PartBlock>();
    const QString p0 = groups.first().first().partId;
    const QString pl = groups.last().first().partId;

    const std::optional<QDateTime> before =
        co_await otherPartTime(kLastOtherBefore, machineId, lookBack, from, textOrNull(p0));
    const QDateTime s = before.value_or(lookBack);
    const std::optional<QDateTime> after = co_await otherPartTime(kFirstOtherAfter, machineId, to, now, textOrNull(pl));
    const QDateTime e = after.value_or(now);

    if (groups.size() == 1) {
        const QList<PartRun> whole = co_await runs(machineId, s, e);
        groups[0] = trimRunsToPart(whole, p0);
    } else {
        const QDateTime firstEnd = groups.first().last().end;
        const QDateTime lastStart = groups.last().first().start;
        const QList<PartRun> head = co_await runs(machineId, s, firstEnd);
        const QList<PartRun> tail = co_await runs(machineId, lastStart, e);
        groups.first() = trimRunsToPart(head, p0);
        groups.last() = trimRunsToPart(tail, pl);
    }

    bool open = false;
    if (!after) {
        const ActivePart active = co_await activePart(machineId);
        open = active.partId == pl;
    }

    QList<PartBlock> blocks;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].isEmpty() || groups[i].first().partId.isEmpty())
            continue;
        PartBlock b;
        b.runs = groups[i];
        b.open = open && i == groups.size() - 1;
        blocks.append(b);
    }
    co_return blocks;
}

} // namespace talvoro
