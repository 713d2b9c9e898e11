#include "data/assign_repository.h"

#include "core/errors.h"
#include "data/assign_statements.h"
#include "data/transaction_helpers.h"

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

using namespace assign_detail;

namespace {

// When a later operation in the journal since the operation's stamp reverses it: the stamp of that reversal.
std::optional<QDateTime> undoneAt(const AssignHistory& since, const AssignOp& op)
{
    for (const std::shared_ptr<AssignOp>& stored : since)
        if (stored->userName == op.userName && stored->stamp == op.stamp && stored->undoneBy)
            return stored->undoneBy->stamp;
    return std::nullopt;
}
} // namespace

QCoro::Task<QList<QDateTime>> AssignRepository::undo(AssignOp op, QDateTime stamp, QString userName,
                                                     ChangeAccount* account)
{
    if (const std::optional<QString> refusal = op.undoRefusal())
        throw AppError(*refusal); // before anything is written
    const std::function<QCoro::Task<TxWrites>(DbTransaction&)> change =
        std::bind_front(&AssignRepository::undoIn, this, op, stamp, userName);
    const TxCommit<TxWrites> commit = std::bind_front(commitWritesInto, account);
    const TxWrites written = co_await inOneTransaction<TxWrites>(m_db, change, commit);
    co_return written.hours;
}

QCoro::Task<TxWrites> AssignRepository::undoIn(AssignOp op, QDateTime stamp, QString userName, DbTransaction& tx)
{
    const QList<AssignLogRow> ranges = op.rangeRows();
    const std::optional<AssignLogRow> a = op.activePartRow();
    QList<std::pair<QDateTime, QDateTime>> spans;
    quint64 records = 0;
    const QVariantMap key{
        {u"MACHINEID"_s, op.machineId}, {u"STAMP"_s, sqlDateTime(op.stamp)}, {u"USERNAME"_s, op.userName}};
    // The check and the reversal are one unit. The machine's row is locked first, as every writer of its journal,
    // records and active part does: another client's undo of the same operation waits here until this one has
    // ended, then finds it undone, and an assignment on the machine waits without holding a lock this one needs.
    const LockedMachine machine = co_await lockMachine(tx, op.machineId);
    const ActivePart& now = machine.active;
    // The row is held since the first statement: the active part is still the one read here.
    const bool givesActiveBack = a && now.partId == a->partId && (!a->coeff || now.coeff == *a->coeff);
    // Records may keep a code whose part is gone; the machine must not run one: such an undo is refused whole.
    if (givesActiveBack && !a->oldPartId.isEmpty())
        co_await requirePart(tx, a->oldPartId);
    co_await lockOperationRows(tx, key);
    const Rows since = co_await tx.query(
        u"SELECT ID, USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, STARTTIME, ENDTIME, "
        "ZAMANDAMGASI FROM partassignlog WHERE MACHINEID=:MACHINEID AND ZAMANDAMGASI >= :STAMP ORDER BY "
        "ZAMANDAMGASI DESC, ID"_s,
        key);
    if (const std::optional<QDateTime> undone = undoneAt(groupAssignLog(since), op))
        throw AppError(undoneNotice(*undone));
    for (const AssignLogRow& r : ranges) {
        const QDateTime start = *r.start;
        const QDateTime end = r.end.value_or(start);
        const CoeffMatch match(r.coeff);
        const quint64 n =
            co_await recodeIn(tx, op.machineId, start, end, r.partId, r.oldPartId, match, r.oldCoeff, stamp, userName);
        records += n;
        spans.append({start, end});
    }
    if (givesActiveBack)
        co_await setActivePartIn(tx, op.machineId, a->partId, a->oldPartId, a->coeff, a->oldCoeff, stamp, userName);
    co_return TxWrites{1, records, 0, hoursOf(spans)};
}

QCoro::Task<void> AssignRepository::lockOperationRows(DbTransaction& tx, QVariantMap key)
{
    // Found by a plain read and locked by their primary keys: a locking read by the stamp would take the index's
    // gap after it, and every journal write of every machine would wait behind this undo.
    const Rows found = co_await tx.query(u"SELECT ID FROM partassignlog WHERE MACHINEID=:MACHINEID AND "
                                         "ZAMANDAMGASI=:STAMP AND IFNULL(USERNAME, '')=:USERNAME"_s,
                                         key);
    if (found.isEmpty())
        co_return;
    QVariantMap ids;
    QStringList names;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString name = u"ID"_s + QString::number(i);
        names << u':' + name;
        // As numbers: quoted, the keys would not be looked up in the primary key and the lock would take every row.
        ids.insert(name, QVariant(qlonglong(found[i].intOf(u"ID"_s))));
    }
    const QString lock = u"SELECT ID FROM partassignlog WHERE ID IN ("_s + names.join(u", "_s) + u") FOR UPDATE"_s;
    co_await tx.query(lock, ids);
}

QCoro::Task<qint64> AssignRepository::undoCount(AssignOp op)
{
    qint64 total = 0;
    const QList<AssignLogRow> ranges = op.rangeRows();
    for (const AssignLogRow& r : ranges) {
        const QDateTime start = *r.start;
        const QDateTime end = r.end.value_or(start);
        const QVariantMap p{
            {u"MACHINEID"_s, op.machineId},       {u"D1"_s, dayBefore(start)},      {u"D2"_s, dayAfter(end)},
            {u"STARTTIME"_s, sqlDateTime(start)}, {u"ENDTIME"_s, sqlDateTime(end)}, {u"PARTID"_s, r.partId},
            {u"KATSAYI"_s, coeffOrNull(r.coeff)}};
        const Rows rows = co_await m_db.query(
            u"SELECT COUNT(*) AS ADET FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND "
            "TIMEID >= :STARTTIME AND TIMEID <= :ENDTIME AND PARTID=:PARTID AND (:KATSAYI IS NULL OR KATSAYI = "
            ":KATSAYI)"_s,
            p);
        if (!rows.isEmpty())
            total += rows[0].intOf(u"ADET"_s);
    }
    co_return total;
}

} // namespace talvoro
