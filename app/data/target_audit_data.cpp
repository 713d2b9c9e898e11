#include "data/target_audit_data.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

TargetAuditRow TargetAuditRow::fromRow(const RowValues& row)
{
    TargetAuditRow r;
    if (!row.isNull(u"PARTTEXT"_s))
        r.partText = row.str(u"PARTTEXT"_s);
    else
        r.partText = row.str(u"PARTID"_s);
    if (!row.isNull(u"TARGETDURATION"_s)) {
        const double target = row.dbl(u"TARGETDURATION"_s);
        if (target > 0)
            r.targetSeconds = target;
    }
    r.count = row.dbl(u"ADET2"_s);
    r.processingSeconds = row.dbl(u"SURE"_s);
    return r;
}

QCoro::Task<QList<TargetAuditRow>> loadTargetAudit(ReportRepository& repository, QString unit, QDate first, QDate last)
{
    AppDatabase& db = repository.database();
    // The machine names come one row each and are joined here: GROUP_CONCAT stops at the server's
    // group_concat_max_len (1024 characters by default), and a session value raised by a statement of its own is
    // gone when the connection is made anew between the two. One row per part and machine, the part's sums
    // repeated; the rows of a part follow one another.
    const QString where = u"WHERE C.TARIH BETWEEN :D1 AND :D2 AND M.MACHINETYPE =:TYPE AND C.PARTID IS NOT NULL "
                          u"AND C.ADET2 > 0 "_s;
    const QVariantMap params{{u"D1"_s, sqlDate(first)}, {u"D2"_s, sqlDate(last)}, {u"TYPE"_s, unit}};
    const Rows rows = co_await db.query(
        u"SELECT A.PARTID, A.PARTTEXT, A.TARGETDURATION, A.ADET2, A.SURE, X.MACHINETEXT FROM "
        u"(SELECT C.PARTID, MAX(P.PARTTEXT) AS PARTTEXT, MAX(P.TARGETDURATION) AS TARGETDURATION, "
        u"SUM(C.ADET2) AS ADET2, SUM(C.ADET * C.ORTALAMA_SURE) AS SURE "
        u"FROM combinedlog C JOIN machines M ON M.MACHINEID = C.MACHINEID LEFT JOIN parts P ON P.PARTID = C.PARTID "_s
            + where
            + u"GROUP BY C.PARTID) A JOIN "
              u"(SELECT C.PARTID, M.MACHINETEXT FROM combinedlog C JOIN machines M ON M.MACHINEID = C.MACHINEID "_s
            + where
            + u"GROUP BY C.PARTID, M.MACHINETEXT) X ON X.PARTID = A.PARTID "
              u"ORDER BY A.SURE DESC, A.PARTID, X.MACHINETEXT"_s,
        params);
    QList<TargetAuditRow> out;
    QStringList machines;
    QString part;
    for (const RowValues& row : rows) {
        const QString id = row.str(u"PARTID"_s);
        if (out.isEmpty() || id != part) {
            if (!out.isEmpty())
                out.last().machines = machines.join(u", "_s);
            out.append(TargetAuditRow::fromRow(row));
            machines.clear();
            part = id;
        }
        if (!row.isNull(u"MACHINETEXT"_s))
            machines << row.str(u"MACHINETEXT"_s);
    }
    if (!out.isEmpty())
        out.last().machines = machines.join(u", "_s);
    co_return out;
}

} // namespace talvoro
