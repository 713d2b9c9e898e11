// PersonelRepository: the shift plans and the fill of their intervals.
#include "data/personel_repository.h"

#include "core/errors.h"
#include "data/personel_rows.h"
#include "data/row_read.h"
#include "data/sql_params.h"
#include "data/transaction_helpers.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kPlanSelect =
    u"SELECT L.PLANID, L.PERSONELID, P.ADSOYAD, L.MACHINEID, M.MACHINETEXT, L.VARDIYA_NAME, L.HAFTASONU, "
    "L.STARTTIME, L.ENDTIME, L.USERNAME FROM personel_plan L JOIN personel P ON P.PERSONELID = L.PERSONELID "
    "JOIN machines M ON M.MACHINEID = L.MACHINEID"_s;

QVariant endOrNull(const std::optional<QDateTime>& end)
{
    return end ? QVariant(sqlDateTime(*end)) : QVariant();
}

const QString kPlanGone = u"Çalışma bulunamadı; silinmiş olabilir."_s;

// A change of a plan that another client deleted since it was listed would write nothing and pass for saved.
TxStatement planGuard(qint64 planId)
{
    return lockRow(u"personel_plan", u"PLANID", planId, kPlanGone);
}

QString endText(const QDateTime& at)
{
    return at.toString(u"dd.MM.yyyy HH:mm"_s);
}

} // namespace

QCoro::Task<QList<PersonelPlan>> PersonelRepository::openPlans()
{
    const Rows rows =
        co_await m_db.query(kPlanSelect + u" WHERE L.ENDTIME IS NULL OR L.ENDTIME > NOW() ORDER BY P.ADSOYAD"_s);
    co_return recordsOf<PersonelPlan>(rows);
}

QCoro::Task<PlanRowsInfo> PersonelRepository::planRows(qint64 planId)
{
    const QVariantMap p{{u"ID"_s, planId}};
    const Rows rows = co_await m_db.query(u"SELECT COUNT(*) AS N, MIN(STARTTIME) AS FIRSTTIME, MAX(STARTTIME) AS "
                                          "LASTTIME FROM personelmachines WHERE PLANID =:ID"_s,
                                          p);
    PlanRowsInfo info;
    if (!rows.isEmpty()) {
        info.count = rows[0].intOf(u"N"_s);
        info.firstStart = optionalDateTimeOf(rows[0], u"FIRSTTIME"_s);
        info.lastStart = optionalDateTimeOf(rows[0], u"LASTTIME"_s);
    }
    co_return info;
}

namespace {

// The plan and its first intervals, behind the person and the overlap test.
QCoro::Task<void> createPlanIn(QString insertPlan, QVariantMap p, QString machineId, qint64 personelId,
                               QList<TimeRange> intervals, QString user, DbTransaction& tx)
{
    co_await requireActivePerson(tx, personelId);
    co_await requireNoOverlap(tx, personelId, machineId, openRanges(intervals), std::nullopt);
    const ExecResult r = co_await tx.execute(insertPlan, p);
    const qint64 planId = qint64(r.insertId);
    if (!intervals.isEmpty() && planId <= 0)
        throw AppError(u"Plan kaydedilemedi: yeni kaydın numarası alınamadı."_s);
    for (const TimeRange& range : intervals) {
        const QVariantMap q{
            {u"PERSONELID"_s, personelId},      {u"MACHINEID"_s, machineId}, {u"START"_s, sqlDateTime(range.start)},
            {u"END"_s, sqlDateTime(range.end)}, {u"USER"_s, user},           {u"PLANID"_s, planId}};
        co_await tx.execute(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, "
                            "USERNAME, ENDED_BY, PLANID) VALUES (:PERSONELID, :MACHINEID, :START, :END, :USER, "
                            ":USER, :PLANID)"_s,
                            q);
    }
}

} // namespace

QCoro::Task<void> PersonelRepository::createPlan(QDateTime start, std::optional<QDateTime> end,
                                                 std::optional<QDate> filledUntil, QString machineId, qint64 personelId,
                                                 QList<TimeRange> intervals, QString shiftName, bool weekends,
                                                 QString user)
{
    const WriteHold hold = m_db.holdWrites();
    const QVariantMap p{{u"PERSONELID"_s, personelId},
                        {u"MACHINEID"_s, machineId},
                        {u"VARDIYA"_s, shiftName},
                        {u"HAFTASONU"_s, weekends},
                        {u"START"_s, sqlDateTime(start)},
                        {u"END"_s, endOrNull(end)},
                        {u"FILLED"_s, filledUntil ? QVariant(sqlDate(*filledUntil)) : QVariant()},
                        {u"USER"_s, user}};
    const QString insertPlan = u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, "
                               "ENDTIME, FILLED_UNTIL, USERNAME) VALUES (:PERSONELID, :MACHINEID, :VARDIYA, "
                               ":HAFTASONU, :START, :END, :FILLED, :USER)"_s;
    // The plan and its intervals go in together behind the person and the overlap test, the intervals under the id
    // the insert produced: reading it back could pick another plan of the same person, machine, start and user.
    const std::function<QCoro::Task<void>(DbTransaction&)> change =
        std::bind_front(createPlanIn, insertPlan, p, machineId, personelId, intervals, user);
    co_await inOneTransaction(m_db, change);
    co_await fillAfterCommit(m_db);
}

QCoro::Task<void> PersonelRepository::updatePlan(PersonelPlan plan, QString shiftName, bool weekends)
{
    const QVariantMap p{{u"VARDIYA"_s, shiftName}, {u"HAFTASONU"_s, weekends}, {u"ID"_s, plan.id}};
    const QList<TxStatement> change{
        planGuard(plan.id),
        {u"UPDATE personel_plan SET VARDIYA_NAME =:VARDIYA, HAFTASONU =:HAFTASONU WHERE PLANID =:ID"_s, p}};
    co_await executeInTransaction(m_db, change);
}

namespace {

// The caller's list may be stale: the plan's end may have passed since (ending it again would move that end on and
// let the fill write shifts the plan never had), or another client may have ended it meanwhile (this end would
// replace theirs). The stored row, locked, and the server's clock decide.
QCoro::Task<void> endListedPlanIn(PersonelPlan plan, QList<TxStatement> change, DbTransaction& tx)
{
    const QVariantMap listed{{u"ID"_s, plan.id}, {u"LISTED"_s, endOrNull(plan.end)}};
    const Rows stored = co_await tx.query(u"SELECT ENDTIME, ENDTIME <=> :LISTED AS LISTED_END, ENDTIME <= NOW() AS "
                                          "PASSED FROM personel_plan WHERE PLANID =:ID FOR UPDATE"_s,
                                          listed);
    if (stored.isEmpty())
        throw AppError(kPlanGone);
    const std::optional<QDateTime> at = optionalDateTimeOf(stored[0], u"ENDTIME"_s);
    if (isOne(stored[0], u"PASSED"_s))
        throw AppError(u"Bu çalışma "_s + endText(at.value_or(QDateTime())) + u" tarihinde bitmiş."_s);
    if (!isOne(stored[0], u"LISTED_END"_s))
        throw AppError(u"Bu çalışmanın bitişi bu arada değiştirilmiş; kayıtlı bitiş: "_s
                       + (at ? endText(*at) : u"yok"_s) + u"."_s);
    co_await executeStatements(change, tx);
}

// Under the fill's lock: a deadlock's victim is made again while the lock stays held, and it is let go once.
QCoro::Task<void> endListedPlan(AppDatabase& db, PersonelPlan plan, QDateTime end, QString user)
{
    const QVariantMap p{{u"END"_s, sqlDateTime(end)}, {u"USER"_s, user}, {u"ID"_s, plan.id}};
    const QVariantMap q{{u"END"_s, sqlDateTime(end)}, {u"ID"_s, plan.id}};
    QList<TxStatement> statements{{u"UPDATE personel_plan SET ENDTIME =:END, ENDED_BY =:USER WHERE PLANID =:ID"_s, p}};
    statements += loggedDelete(u"PLANID =:ID AND STARTTIME >= :END"_s, q, user);
    statements.append({u"UPDATE personelmachines SET ENDTIME =:END WHERE PLANID =:ID AND ENDTIME > :END"_s, q});
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(endListedPlanIn, plan, statements);
    co_await inOneTransaction(db, change);
}

} // namespace

QCoro::Task<void> PersonelRepository::endPlan(PersonelPlan plan, QDateTime end, QString user)
{
    const WriteHold hold = m_db.holdWrites();
    AppDatabase& db = m_db;
    co_await underFillLock(
        db, std::bind_front(endListedPlan, std::ref(db), std::move(plan), std::move(end), std::move(user)));
    co_await fillAfterCommit(m_db);
}

QCoro::Task<void> PersonelRepository::deletePlan(PersonelPlan plan, QString user)
{
    const QVariantMap p{{u"ID"_s, plan.id}};
    QList<TxStatement> change = loggedDelete(u"PLANID =:ID"_s, p, user);
    change.append({u"DELETE FROM personel_plan WHERE PLANID =:ID"_s, p});
    // A fill that read the plan before the delete would write its shifts after it.
    const WriteHold hold = m_db.holdWrites();
    AppDatabase& db = m_db;
    co_await underFillLock(db, std::bind_front(executeInTransaction, std::ref(db), std::move(change)));
}

QCoro::Task<void> PersonelRepository::fillPlans()
{
    co_await runPlanFill(m_db);
}

QCoro::Task<QList<PersonelPlan>> PersonelRepository::searchPlans(AssignmentFilter filter)
{
    const SqlCondition where = assignmentWhere(filter, u"L"_s);
    const Rows rows = co_await m_db.query(
        kPlanSelect + u" WHERE "_s + where.text + u" ORDER BY L.STARTTIME DESC, L.PLANID DESC"_s, where.params);
    co_return recordsOf<PersonelPlan>(rows);
}

} // namespace talvoro
