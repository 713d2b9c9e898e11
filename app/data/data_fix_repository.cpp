#include "data/data_fix_repository.h"

#include "core/errors.h"
#include "data/transaction_helpers.h"

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The day as a half-open TIMEID range. The machine's index runs (MACHINEID, TARIH, TIMEID): without bounds on TARIH
// it would read the machine's whole history, so TARIH is held to the day before and after, as the assignment
// statements do (they too take a record's TARIH to lie within a day of its TIMEID).
QVariantMap dayParams(const QDate& day, const QString& machineId)
{
    return {{u"FROM"_s, day.toString(u"yyyy-MM-dd 00:00:00"_s)},
            {u"TO"_s, day.addDays(1).toString(u"yyyy-MM-dd 00:00:00"_s)},
            {u"D1"_s, day.addDays(-1)},
            {u"D2"_s, day.addDays(1)},
            {u"MACHINEID"_s, machineId}};
}

const QString kDayCondition =
    u"MACHINEID = :MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID >= :FROM AND TIMEID < :TO"_s;
const QString kTargetCondition = kDayCondition + u" AND PARTID = :PARTID"_s;

// The fix's one transaction: the listed records by their keys (primary-key look-ups, so only they are read and
// locked), in `p` as :ID0, :ID1, ... with the day's and the code's parameters.
QCoro::Task<void> fixIn(QString machineId, QString condition, QVariantMap p, qsizetype listed, DbTransaction& tx)
{
    // The machine's row first, as the part-assignment writes take it: a re-coding of the same records waits there
    // instead of holding some of them while this waits for the others.
    const QVariantMap machine{{u"MACHINEID"_s, machineId}};
    co_await tx.query(u"SELECT MACHINEID FROM machines WHERE MACHINEID = :MACHINEID FOR UPDATE"_s, machine);
    const Rows counted =
        co_await tx.query(u"SELECT COUNT(*) AS N FROM mylog WHERE "_s + condition + u" FOR UPDATE"_s, p);
    if (counted.isEmpty() || counted.first().intOf(u"N"_s) != listed)
        throw AppError(kRecordsChanged);
    co_await tx.execute(u"UPDATE mylog SET PARTID = :YENI_PARTID WHERE "_s + condition + u" ORDER BY TIMEID"_s, p);
}

} // namespace

QCoro::Task<QList<std::pair<QString, QString>>> DataFixRepository::machines()
{
    const Rows rows = co_await m_db.query(u"SELECT MACHINEID, COALESCE(MACHINETEXT, MACHINEID) AS MACHINETEXT FROM "
                                          "machines ORDER BY COALESCE(MACHINETEXT, MACHINEID)"_s);
    QList<std::pair<QString, QString>> out;
    for (const RowValues& row : rows)
        out.append({row.str(u"MACHINEID"_s), row.str(u"MACHINETEXT"_s)});
    co_return out;
}

QCoro::Task<std::optional<int>> DataFixRepository::partIdLength()
{
    const Rows rows = co_await m_db.query(u"SELECT PARTID_LENGTH FROM ayarlar"_s);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return int(rows.first().intOf(u"PARTID_LENGTH"_s));
}

QCoro::Task<QList<DayPart>> DataFixRepository::partsOfDay(QDate day, QString machineId)
{
    const QVariantMap p = dayParams(day, machineId);
    const Rows rows = co_await m_db.query(
        u"SELECT D.PARTID, COALESCE(P.PARTTEXT, P.PARTID) AS PARCA FROM (SELECT DISTINCT PARTID FROM mylog WHERE "_s
            + kDayCondition + u") D LEFT JOIN parts P ON P.PARTID = D.PARTID ORDER BY D.PARTID"_s,
        p);
    QList<DayPart> parts;
    for (const RowValues& row : rows) {
        DayPart part{row.str(u"PARTID"_s), std::nullopt};
        if (!row.isNull(u"PARCA"_s))
            part.text = row.str(u"PARCA"_s);
        parts.append(part);
    }
    co_return parts;
}

QCoro::Task<QList<DayRecord>> DataFixRepository::records(FixTarget target)
{
    QVariantMap p = dayParams(target.day, target.machineId);
    p.insert(u"PARTID"_s, target.oldPartId);
    const Rows rows = co_await m_db.query(u"SELECT INDEXALANI, TIMEID, PARTID FROM mylog WHERE "_s + kTargetCondition
                                              + u" ORDER BY TIMEID, INDEXALANI"_s,
                                          p);
    QList<DayRecord> records;
    records.reserve(rows.size());
    for (const RowValues& row : rows)
        records.append({row.intOf(u"INDEXALANI"_s), row.str(u"TIMEID"_s), row.str(u"PARTID"_s)});
    co_return records;
}

QCoro::Task<void> DataFixRepository::fix(FixTarget target, QString newPartId, QList<qint64> listedIds)
{
    if (listedIds.isEmpty())
        co_return;
    QVariantMap p = dayParams(target.day, target.machineId);
    p.insert(u"PARTID"_s, target.oldPartId);
    p.insert(u"YENI_PARTID"_s, newPartId);
    QStringList names;
    names.reserve(listedIds.size());
    for (qsizetype i = 0; i < listedIds.size(); ++i) {
        const QString name = u"ID"_s + QString::number(i);
        names << u":"_s + name;
        p.insert(name, listedIds.at(i));
    }
    const QString condition = u"INDEXALANI IN ("_s + names.join(u',') + u") AND "_s + kTargetCondition;
    const std::function<QCoro::Task<void>(DbTransaction&)> change =
        std::bind_front(fixIn, target.machineId, condition, p, listedIds.size());
    co_await inOneTransaction(m_db, change);
}

} // namespace talvoro
