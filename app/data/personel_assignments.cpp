// PersonelRepository: the intervals of persons on machines, entered by hand.
#include "data/personel_repository.h"

#include "core/errors.h"
#include "data/personel_rows.h"
#include "data/row_read.h"
#include "data/sql_params.h"
#include "data/transaction_helpers.h"

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kAssignmentSelect =
    u"SELECT A.ID, A.PERSONELID, P.ADSOYAD, A.MACHINEID, M.MACHINETEXT, A.STARTTIME, A.ENDTIME, A.USERNAME, "
    "A.ENDED_BY, A.PLANID, L.VARDIYA_NAME FROM personelmachines A JOIN personel P ON P.PERSONELID = A.PERSONELID "
    "JOIN machines M ON M.MACHINEID = A.MACHINEID LEFT JOIN personel_plan L ON L.PLANID = A.PLANID"_s;

} // namespace

QList<OpenRange> openRanges(const QList<TimeRange>& ranges)
{
    QList<OpenRange> out;
    out.reserve(ranges.size());
    for (const TimeRange& r : ranges)
        out.append({r.start, r.end});
    return out;
}

// The copy into the log and the delete: always in one transaction with whatever they belong to, so a failure
// never leaves logged copies of rows that are still there.
QList<TxStatement> loggedDelete(const QString& condition, const QVariantMap& params, const QString& user)
{
    QVariantMap copyParams = params;
    copyParams.insert(u"DELETEDBY"_s, user);
    return {{u"INSERT INTO personelmachines_log (ID, PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, CREATED_AT, "
             "ENDED_BY, DELETED_BY) SELECT ID, PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, CREATED_AT, "
             "ENDED_BY, :DELETEDBY FROM personelmachines WHERE "_s
                 + condition,
             copyParams},
            {u"DELETE FROM personelmachines WHERE "_s + condition, params}};
}

QCoro::Task<Rows> lockPerson(DbTransaction& tx, qint64 personelId)
{
    const QVariantMap p{{u"ID"_s, personelId}};
    co_return co_await tx.query(u"SELECT ADSOYAD, AKTIF FROM personel WHERE PERSONELID =:ID FOR UPDATE"_s, p);
}

QCoro::Task<void> requireActivePerson(DbTransaction& tx, qint64 personelId)
{
    const Rows rows = co_await lockPerson(tx, personelId);
    if (rows.isEmpty())
        throw RowGone(u"Personel bulunamadı; silinmiş olabilir."_s);
    if (!isOne(rows.first(), u"AKTIF"_s))
        throw AppError(u"%1 pasif yapılmış; pasif personele atama yapılamaz."_s.arg(rows.first().str(u"ADSOYAD"_s)));
}

namespace {

// The rows of one assignment, behind the person and the overlap test.
QCoro::Task<void> assignIn(QString machineId, qint64 personelId, QList<TimeRange> ranges, QString user,
                           DbTransaction& tx)
{
    co_await requireActivePerson(tx, personelId);
    co_await requireNoOverlap(tx, personelId, machineId, openRanges(ranges), std::nullopt);
    for (const TimeRange& r : ranges) {
        const QVariantMap p{{u"PERSONELID"_s, personelId},
                            {u"MACHINEID"_s, machineId},
                            {u"START"_s, sqlDateTime(r.start)},
                            {u"END"_s, sqlDateTime(r.end)},
                            {u"USER"_s, user}};
        co_await tx.execute(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, "
                            "ENDED_BY) VALUES (:PERSONELID, :MACHINEID, :START, :END, :USER, :USER)"_s,
                            p);
    }
}

// The change of one interval: the person's row, the interval's own row, the overlap test, the update. An inactive
// person's past may be corrected; time after now (the server's clock) would assign them again.
QCoro::Task<void> updateIn(PersonelAssignment row, QList<OpenRange> ranges, TxStatement guard, QVariantMap p,
                           DbTransaction& tx)
{
    const Rows person = co_await lockPerson(tx, row.personelId);
    if (!person.isEmpty() && !isOne(person.first(), u"AKTIF"_s)) {
        const QVariantMap end{{u"END"_s, p.value(u"END"_s)}};
        const Rows future = co_await tx.query(u"SELECT :END > NOW() AS FUTURE"_s, end);
        if (!future.isEmpty() && isOne(future.first(), u"FUTURE"_s))
            throw AppError(u"%1 pasif yapılmış; pasif personele şu andan sonrası için atama yapılamaz."_s.arg(
                person.first().str(u"ADSOYAD"_s)));
    }
    const ExecResult held = co_await tx.execute(guard.sql, guard.params);
    if (held.affectedRows == 0)
        throw RowGone(guard.noRowError);
    co_await requireNoOverlap(tx, row.personelId, row.machineId, ranges, row.id);
    co_await tx.execute(u"UPDATE personelmachines SET STARTTIME =:START, ENDTIME =:END, ENDED_BY = "
                        "IFNULL(ENDED_BY, :USER) WHERE ID =:ID"_s,
                        p);
}

} // namespace

QCoro::Task<void> requireNoOverlap(DbTransaction& tx, qint64 personelId, QString machineId, QList<OpenRange> ranges,
                                   std::optional<qint64> exceptId)
{
    // An interval that ended by the earliest start cannot overlap, so the read stops short of the older history. The
    // bound is that start's whole second, below it within the second: it never leaves out an interval ending after it.
    // Without ranges nothing can overlap, and the read holds the running intervals alone. Ties of start come in ID
    // order, as the person's index gave them before.
    QDateTime from(QDate(9999, 12, 31), QTime(23, 59, 59));
    for (const OpenRange& range : ranges)
        from = std::min(from, range.start);
    // The locking read sees what the last writer of this person committed, not the transaction's snapshot; it locks
    // the intervals alone (a join would hold the machine's and the plans' rows as well).
    const QVariantMap p{{u"PERSONELID"_s, personelId}, {u"MACHINEID"_s, machineId}, {u"FROM"_s, sqlDateTime(from)}};
    const Rows rows = co_await tx.query(u"SELECT ID, PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY, "
                                        "PLANID FROM personelmachines WHERE PERSONELID =:PERSONELID AND MACHINEID "
                                        "=:MACHINEID AND (ENDTIME IS NULL OR ENDTIME > :FROM) ORDER BY STARTTIME, "
                                        "ID LOCK IN SHARE MODE"_s,
                                        p);
    std::optional<PersonelAssignment> hit = findConflict(recordsOf<PersonelAssignment>(rows), ranges, exceptId);
    if (!hit)
        co_return;
    // The names for the message; the row itself is held, so this first plain read of the transaction finds it.
    const QVariantMap q{{u"ID"_s, hit->id}};
    const Rows named = co_await tx.query(kAssignmentSelect + u" WHERE A.ID =:ID"_s, q);
    throw AssignmentConflict(named.isEmpty() ? std::move(*hit) : PersonelAssignment::fromRow(named.first()));
}

QCoro::Task<QList<PersonelAssignment>> PersonelRepository::machineHistory(QString machineId)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId}};
    const Rows rows = co_await m_db.query(
        kAssignmentSelect + u" WHERE A.MACHINEID =:MACHINEID ORDER BY A.STARTTIME DESC LIMIT 100"_s, p);
    co_return recordsOf<PersonelAssignment>(rows);
}

QCoro::Task<QList<PersonelAssignment>> PersonelRepository::machineAssignments(QString machineId, QDateTime from,
                                                                              QDateTime to)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId}, {u"FROM"_s, sqlDateTime(from)}, {u"TO"_s, sqlDateTime(to)}};
    const Rows rows = co_await m_db.query(kAssignmentSelect
                                              + u" WHERE A.MACHINEID =:MACHINEID AND A.STARTTIME < :TO "
                                                "AND (A.ENDTIME IS NULL OR A.ENDTIME > :FROM) "
                                                "ORDER BY A.STARTTIME"_s,
                                          p);
    co_return recordsOf<PersonelAssignment>(rows);
}

QCoro::Task<void> PersonelRepository::assign(QString machineId, qint64 personelId, QList<TimeRange> ranges,
                                             QString user)
{
    const WriteHold hold = m_db.holdWrites();
    // The test and the rows of one assignment go in together, behind the person: a retry after a failure half-way
    // would meet its own first rows, a person made inactive meanwhile would get them, and another client's overlapping
    // interval written between the test and the rows would stand beside them.
    const std::function<QCoro::Task<void>(DbTransaction&)> change =
        std::bind_front(assignIn, machineId, personelId, ranges, user);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<void> PersonelRepository::update(PersonelAssignment row, QDateTime start, QDateTime end, QString user)
{
    const WriteHold hold = m_db.holdWrites();
    const QList<OpenRange> ranges{{start, end}};
    const QVariantMap p{
        {u"START"_s, sqlDateTime(start)}, {u"END"_s, sqlDateTime(end)}, {u"USER"_s, user}, {u"ID"_s, row.id}};
    // The person's row first, as in every write that tests for overlaps, then the row itself: another client may
    // have deleted it since it was listed, or closed it (who closed it is taken from the stored row).
    const TxStatement guard = lockRow(u"personelmachines", u"ID", row.id, u"Kayıt bulunamadı; silinmiş olabilir."_s);
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(updateIn, row, ranges, guard, p);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<void> PersonelRepository::deleteOne(qint64 id, QString user)
{
    const QVariantMap p{{u"ID"_s, id}};
    const QList<TxStatement> change = loggedDelete(u"ID =:ID"_s, p, user);
    co_await executeInTransaction(m_db, change);
}

QCoro::Task<void> PersonelRepository::deleteMany(QList<qint64> ids, QString user)
{
    if (ids.isEmpty())
        co_return;
    QStringList names;
    QVariantMap p;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        names << u":I%1"_s.arg(i);
        p.insert(u"I%1"_s.arg(i), ids[i]);
    }
    const QString condition = u"ID IN ("_s + names.join(u", "_s) + u")"_s;
    const QList<TxStatement> change = loggedDelete(condition, p, user);
    co_await executeInTransaction(m_db, change);
}

} // namespace talvoro
