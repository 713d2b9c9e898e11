/*
 * Reads machine types and machines for part assignment and passes action tags on to Acl. Types are
 * narrowed in SQL by the caller's allowed list, while machines are all read and narrowed in
 * memory, so the server time is known even when no machine matches.
 */
#include "data/part_assign_repository.h"

#include "core/clock.h"
#include "data/row_read.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

AssignMachine AssignMachine::fromRow(const RowValues& row)
{
    AssignMachine m;
    m.machineId = row.str(u"MACHINEID"_s);
    m.machineText = row.str(u"MACHINETEXT"_s);
    m.machineType = row.str(u"MACHINETYPE"_s);
    m.lastPart = row.str(u"LASTPART"_s);
    m.lastKatsayi = row.value(u"LASTKATSAYI"_s);
    // The query has already divided by the coefficient: 30 seconds at coefficient 2 arrive as 15.
    // A coefficient of 0 or null makes the quotient NULL, hence no duration.
    m.lastDuration = optionalDbl(row, u"LASTDURATION"_s);
    m.lastPartDate = optionalDateTimeOf(row, u"LASTPARTDATE"_s);
    m.partText = row.str(u"PARTTEXT"_s);
    m.targetDuration = optionalDbl(row, u"TARGETDURATION"_s);
    return m;
}

QCoro::Task<QStringList> PartAssignRepository::machineTypes(AclSqlList allowedTypes)
{
    QStringList types;
    // No allowed type means no types; "IN ()" would be a syntax error.
    if (allowedTypes.placeholders.isEmpty())
        co_return types;
    const QString sql = u"SELECT MACHINETYPE FROM machines WHERE MACHINETYPE IN ("_s + allowedTypes.placeholders
        + u") GROUP BY MACHINETYPE ORDER BY MACHINETYPE"_s;
    const Rows rows = co_await m_db.query(sql, allowedTypes.params);
    for (const RowValues& row : rows)
        types.append(row.str(u"MACHINETYPE"_s));
    co_return types;
}

QCoro::Task<AssignMachines> PartAssignRepository::machines(QStringList machineTypes)
{
    // The left join keeps machines whose last part is null or no longer in parts; their part
    // columns come as NULL.
    const Rows rows = co_await m_db.query(
        u"SELECT M.MACHINEID, M.MACHINETEXT, M.MACHINETYPE, M.LASTPART, M.LASTDURATION / M.LASTKATSAYI AS "
        "LASTDURATION, M.LASTPARTDATE, M.LASTKATSAYI, P.PARTTEXT, P.TARGETDURATION, NOW() AS SIMDI FROM machines M "
        "LEFT JOIN parts P ON (M.LASTPART = P.PARTID) WHERE M.ACTIVE = 1 ORDER BY M.MACHINETEXT"_s);
    AssignMachines result;
    std::optional<QDateTime> server;
    if (!rows.isEmpty())
        server = optionalDateTimeOf(rows.first(), u"SIMDI"_s);
    // The local clock steps in only when there is no active machine or SIMDI gives no value.
    result.serverTime = server ? *server : Clock::now();
    for (const RowValues& row : rows) {
        if (machineTypes.contains(row.str(u"MACHINETYPE"_s)))
            result.machines.append(AssignMachine::fromRow(row));
    }
    co_return result;
}

QCoro::Task<void> PartAssignRepository::registerTags(QString userName, QString formCaption, QList<AclTag> tags)
{
    co_await Acl::updateTags(m_db, std::move(userName), std::move(formCaption), std::move(tags));
}

} // namespace talvoro
