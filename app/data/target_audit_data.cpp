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
    r.machines = row.str(u"MAKINALAR"_s);
    return r;
}

QCoro::Task<QList<TargetAuditRow>> loadTargetAudit(ReportRepository& repository, QString unit, QDate first, QDate last)
{
    AppDatabase& db = repository.database();
    // The default of 1024 characters would cut the machine list of a part made on many machines.
    co_await db.execute(u"SET SESSION group_concat_max_len = 1048576"_s);
    const QVariantMap params{{u"D1"_s, sqlDate(first)}, {u"D2"_s, sqlDate(last)}, {u"TYPE"_s, unit}};
    const Rows rows = co_await db.query(
        u"SELECT C.PARTID, MAX(P.PARTTEXT) AS PARTTEXT, MAX(P.TARGETDURATION) AS TARGETDURATION, "
        u"SUM(C.ADET2) AS ADET2, SUM(C.ADET * C.ORTALAMA_SURE) AS SURE, "
        u"GROUP_CONCAT(DISTINCT M.MACHINETEXT ORDER BY M.MACHINETEXT SEPARATOR ', ') AS MAKINALAR "
        u"FROM combinedlog C JOIN machines M ON M.MACHINEID = C.MACHINEID LEFT JOIN parts P ON P.PARTID = C.PARTID "
        u"WHERE C.TARIH BETWEEN :D1 AND :D2 AND M.MACHINETYPE =:TYPE AND C.PARTID IS NOT NULL AND C.ADET2 > 0 "
        u"GROUP BY C.PARTID ORDER BY SURE DESC"_s,
        params);
    QList<TargetAuditRow> out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out.append(TargetAuditRow::fromRow(row));
    co_return out;
}

} // namespace talvoro
