#include "data/personel_repository.h"

#include "core/errors.h"
#include "data/row_read.h"
#include "data/transaction_helpers.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kAssignmentSelect =
    u"SELECT A.ID, A.PERSONELID, P.ADSOYAD, A.MACHINEID, M.MACHINETEXT, A.STARTTIME, A.ENDTIME, A.USERNAME, "
    "A.ENDED_BY, A.PLANID, L.VARDIYA_NAME FROM personelmachines A JOIN personel P ON P.PERSONELID = A.PERSONELID "
    "JOIN machines M ON M.MACHINEID = A.MACHINEID LEFT JOIN personel_plan L ON L.PLANID = A.PLANID"_s;

// The same columns and joins, around a page of ids chosen first.
const QString kAssignmentPageSelect =
    u"SELECT A.ID, A.PERSONELID, P.ADSOYAD, A.MACHINEID, M.MACHINETEXT, A.STARTTIME, A.ENDTIME, A.USERNAME, "
    "A.ENDED_BY, A.PLANID, L.VARDIYA_NAME FROM "_s;
const QString kAssignmentJoins =
    u"JOIN personelmachines A ON A.ID = K.ID JOIN personel P ON P.PERSONELID = A.PERSONELID "
    "JOIN machines M ON M.MACHINEID = A.MACHINEID LEFT JOIN personel_plan L ON L.PLANID = A.PLANID"_s;

const QString kPlanSelect =
    u"SELECT L.PLANID, L.PERSONELID, P.ADSOYAD, L.MACHINEID, M.MACHINETEXT, L.VARDIYA_NAME, L.HAFTASONU, "
    "L.STARTTIME, L.ENDTIME, L.USERNAME FROM personel_plan L JOIN personel P ON P.PERSONELID = L.PERSONELID "
    "JOIN machines M ON M.MACHINEID = L.MACHINEID"_s;

const QString kTotalsSelect = u"SELECT COUNT(*) AS N, IFNULL(SUM(TIMESTAMPDIFF(SECOND, A.STARTTIME, "
                              "IFNULL(A.ENDTIME, NOW()))), 0) AS S FROM personelmachines A WHERE "_s;

QList<PersonelAssignment> assignmentsOf(const Rows& rows)
{
    return recordsOf<PersonelAssignment>(rows);
}

QList<PersonelPlan> plansOf(const Rows& rows)
{
    return recordsOf<PersonelPlan>(rows);
}

QVariant endOrNull(const std::optional<QDateTime>& end)
{
    return end ? QVariant(sqlDateTime(*end)) : QVariant();
}

QString describe(const PersonelAssignment& row)
{
    const QString end = row.end ? row.end->toString(u"dd.MM.yyyy HH:mm"_s) : u"…"_s;
    return u"%1, %2, %3 – %4"_s.arg(row.name, row.machineText, row.start.toString(u"dd.MM.yyyy HH:mm"_s), end);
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

Personel Personel::fromRow(const RowValues& row)
{
    Personel p;
    p.id = row.intOf(u"PERSONELID"_s);
    p.name = row.str(u"ADSOYAD"_s);
    p.sicilNo = optionalStr(row, u"SICILNO"_s);
    p.gorev = optionalStr(row, u"GOREV"_s);
    p.machineType = optionalStr(row, u"MACHINETYPE"_s);
    p.active = isOne(row, u"AKTIF"_s);
    p.note = optionalStr(row, u"ACIKLAMA"_s);
    return p;
}

PersonelAssignment PersonelAssignment::fromRow(const RowValues& row)
{
    PersonelAssignment a;
    a.id = row.intOf(u"ID"_s);
    a.personelId = row.intOf(u"PERSONELID"_s);
    a.name = row.str(u"ADSOYAD"_s);
    a.machineId = row.str(u"MACHINEID"_s);
    a.machineText = row.str(u"MACHINETEXT"_s);
    a.start = dateTimeOf(row, u"STARTTIME"_s);
    a.end = optionalDateTimeOf(row, u"ENDTIME"_s);
    a.userName = row.str(u"USERNAME"_s);
    a.endedBy = optionalStr(row, u"ENDED_BY"_s);
    a.planId = optionalInt(row, u"PLANID"_s);
    a.shiftName = optionalStr(row, u"VARDIYA_NAME"_s);
    return a;
}

PersonelPlan PersonelPlan::fromRow(const RowValues& row)
{
    PersonelPlan p;
    p.id = row.intOf(u"PLANID"_s);
    p.personelId = row.intOf(u"PERSONELID"_s);
    p.name = row.str(u"ADSOYAD"_s);
    p.machineId = row.str(u"MACHINEID"_s);
    p.machineText = row.str(u"MACHINETEXT"_s);
    p.shiftName = row.str(u"VARDIYA_NAME"_s);
    p.weekends = isOne(row, u"HAFTASONU"_s);
    p.start = dateTimeOf(row, u"STARTTIME"_s);
    p.end = optionalDateTimeOf(row, u"ENDTIME"_s);
    p.userName = row.str(u"USERNAME"_s);
    return p;
}

AssignmentConflict::AssignmentConflict(PersonelAssignment existing)
    : Failure(u"Aynı personel aynı makinada bu aralıkta zaten atanmış: "_s + describe(existing)),
      m_existing(std::move(existing))
{}

std::optional<PersonelAssignment> findConflict(const QList<PersonelAssignment>& rows, const QList<OpenRange>& ranges,
                                               std::optional<qint64> exceptId)
{
    for (const OpenRange& range : ranges) {
        for (const PersonelAssignment& row : rows) {
            if (exceptId && row.id == *exceptId)
                continue;
            const bool startsBeforeRowEnds = !row.end || range.start < *row.end;
            const bool endsAfterRowStarts = !range.end || row.start < *range.end;
            if (startsBeforeRowEnds && endsAfterRowStarts)
                return row;
        }
    }
    return std::nullopt;
}

namespace {

// The condition of a filter; without the machine term where every row's machine is known to pass it.
SqlCondition whereOf(const AssignmentFilter& filter, const QString& alias, bool withMachines)
{
    QStringList terms;
    QVariantMap params;
    if (withMachines && filter.machineIds.isEmpty()) {
        terms << u"1 = 0"_s;
    } else if (withMachines) {
        QStringList names;
        for (qsizetype i = 0; i < filter.machineIds.size(); ++i) {
            names << u":M%1"_s.arg(i);
            params.insert(u"M%1"_s.arg(i), filter.machineIds[i]);
        }
        terms << alias + u".MACHINEID IN ("_s + names.join(u", "_s) + u")"_s;
    }
    if (filter.personelId) {
        terms << alias + u".PERSONELID = :PERSONELID"_s;
        params.insert(u"PERSONELID"_s, *filter.personelId);
    }
    if (filter.from) {
        terms << u"("_s + alias + u".ENDTIME IS NULL OR "_s + alias + u".ENDTIME > :FROM)"_s;
        params.insert(u"FROM"_s, sqlDateTime(*filter.from));
    }
    if (filter.to) {
        terms << alias + u".STARTTIME < :TO"_s;
        params.insert(u"TO"_s, sqlDateTime(*filter.to));
    }
    if (filter.userName) {
        terms << alias + u".USERNAME = :USERNAME"_s;
        params.insert(u"USERNAME"_s, *filter.userName);
    }
    if (alias == u"A"_s) {
        if (filter.source == AssignmentSource::plan)
            terms << u"A.PLANID IS NOT NULL"_s;
        else if (filter.source == AssignmentSource::manual)
            terms << u"A.PLANID IS NULL"_s;
    } else if (filter.source == AssignmentSource::manual) {
        terms << u"1 = 0"_s;
    }
    return {terms.isEmpty() ? u"1 = 1"_s : terms.join(u" AND "_s), params};
}

} // namespace

SqlCondition assignmentWhere(const AssignmentFilter& filter, const QString& alias)
{
    return whereOf(filter, alias, true);
}

QString assignmentOrder(AssignmentSort sort, bool ascending)
{
    QString column;
    switch (sort) {
    case AssignmentSort::start:
        column = u"A.STARTTIME"_s;
        break;
    case AssignmentSort::end:
        column = u"IFNULL(A.ENDTIME, NOW())"_s;
        break;
    case AssignmentSort::person:
        column = u"P.ADSOYAD"_s;
        break;
    case AssignmentSort::machine:
        column = u"M.MACHINETEXT"_s;
        break;
    case AssignmentSort::user:
        column = u"A.USERNAME"_s;
        break;
    case AssignmentSort::duration:
        column = u"TIMESTAMPDIFF(SECOND, A.STARTTIME, IFNULL(A.ENDTIME, NOW()))"_s;
        break;
    }
    const QString d = ascending ? u"ASC"_s : u"DESC"_s;
    return column + u" "_s + d + u", A.STARTTIME "_s + d + u", A.ID "_s + d;
}

std::optional<SqlCondition> assignmentAfter(AssignmentSort sort, bool ascending, const PersonelAssignment& last)
{
    // Start and user are keys that stay put between two pages and have an index to walk; end and duration of
    // running rows move with the server's clock, and the name keys are paged by their groups instead. An empty
    // user name may have been NULL or empty, which sort apart, so such a row is paged by its offset.
    const QString op = ascending ? u">"_s : u"<"_s;
    const QString afterStart = u"(A.STARTTIME %1 :KS OR (A.STARTTIME = :KS AND A.ID %1 :KI))"_s.arg(op);
    QVariantMap params{{u"KS"_s, sqlDateTime(last.start)}, {u"KI"_s, last.id}};
    if (sort == AssignmentSort::start)
        return SqlCondition{afterStart, params};
    if (sort != AssignmentSort::user || last.userName.isEmpty())
        return std::nullopt;
    params.insert(u"KU"_s, last.userName);
    // NULL comes first in ascending order, so last in descending order.
    const QString nulls = ascending ? QString() : u" OR A.USERNAME IS NULL"_s;
    return SqlCondition{u"(A.USERNAME %1 :KU%2 OR (A.USERNAME = :KU AND %3))"_s.arg(op, nulls, afterStart), params};
}

qint64 PersonelRepository::s_reverseWalkFrom = 200000;

void PersonelRepository::setReverseWalkFromForTesting(qint64 offset)
{
    s_reverseWalkFrom = offset;
}

bool PersonelRepository::isDuplicate(const std::exception& error)
{
    const auto* server = dynamic_cast<const DbServerError*>(&error);
    return server && server->code() == 1062;
}

// ---- persons ----

QCoro::Task<QList<Personel>> PersonelRepository::list()
{
    const Rows rows = co_await m_db.query(u"SELECT * FROM personel ORDER BY ADSOYAD"_s);
    co_return recordsOf<Personel>(rows);
}

QCoro::Task<void> PersonelRepository::save(Personel person, QString user)
{
    QVariantMap p{{u"ADSOYAD"_s, person.name},          {u"SICILNO"_s, orNull(person.sicilNo)},
                  {u"GOREV"_s, orNull(person.gorev)},   {u"MACHINETYPE"_s, orNull(person.machineType)},
                  {u"ACIKLAMA"_s, orNull(person.note)}, {u"USER"_s, user}};
    if (!person.id) {
        co_await m_db.execute(u"INSERT INTO personel (ADSOYAD, SICILNO, GOREV, MACHINETYPE, ACIKLAMA, USERNAME) "
                              "VALUES (:ADSOYAD, :SICILNO, :GOREV, :MACHINETYPE, :ACIKLAMA, :USER)"_s,
                              p);
        co_return;
    }
    p.insert(u"ID"_s, *person.id);
    co_await m_db.execute(u"UPDATE personel SET ADSOYAD =:ADSOYAD, SICILNO =:SICILNO, GOREV =:GOREV, "
                          "MACHINETYPE =:MACHINETYPE, ACIKLAMA =:ACIKLAMA, UPDATED_BY =:USER, UPDATED_AT = NOW() "
                          "WHERE PERSONELID =:ID"_s,
                          p);
}

QCoro::Task<void> PersonelRepository::setActive(qint64 personelId, bool active, QString user)
{
    const QVariantMap p{{u"AKTIF"_s, active}, {u"USER"_s, user}, {u"ID"_s, personelId}};
    const QString flag =
        u"UPDATE personel SET AKTIF =:AKTIF, UPDATED_BY =:USER, UPDATED_AT = NOW() WHERE PERSONELID =:ID"_s;
    if (active) {
        co_await m_db.execute(flag, p);
        co_return;
    }
    // The flag and the ends go together: an inactive person with a plan still running would go on being given
    // intervals. What has not started yet ends at its own start (empty), never before it. The close of the window
    // waits for the fill as well.
    const WriteHold hold = m_db.holdWrites();
    const QVariantMap q{{u"USER"_s, user}, {u"ID"_s, personelId}};
    const QList<TxStatement> change{{flag, p},
                                    {u"UPDATE personelmachines SET ENDTIME = GREATEST(NOW(), STARTTIME), ENDED_BY "
                                     "=:USER WHERE PERSONELID =:ID AND ENDTIME IS NULL"_s,
                                     q},
                                    {u"UPDATE personel_plan SET ENDTIME = GREATEST(NOW(), STARTTIME), ENDED_BY =:USER "
                                     "WHERE PERSONELID =:ID AND (ENDTIME IS NULL OR ENDTIME > NOW())"_s,
                                     q}};
    co_await executeInTransaction(m_db, change);
    co_await fillAfterCommit(m_db);
}

// ---- assignments ----

QCoro::Task<QList<PersonelAssignment>> PersonelRepository::machineHistory(QString machineId)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId}};
    const Rows rows = co_await m_db.query(
        kAssignmentSelect + u" WHERE A.MACHINEID =:MACHINEID ORDER BY A.STARTTIME DESC LIMIT 100"_s, p);
    co_return assignmentsOf(rows);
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
    co_return assignmentsOf(rows);
}

QCoro::Task<void> PersonelRepository::checkConflicts(qint64 personelId, QString machineId, QList<OpenRange> ranges,
                                                     std::optional<qint64> exceptId)
{
    const QVariantMap p{{u"PERSONELID"_s, personelId}, {u"MACHINEID"_s, machineId}};
    const Rows rows = co_await m_db.query(
        kAssignmentSelect + u" WHERE A.PERSONELID =:PERSONELID AND A.MACHINEID =:MACHINEID ORDER BY A.STARTTIME"_s, p);
    std::optional<PersonelAssignment> hit = findConflict(assignmentsOf(rows), ranges, exceptId);
    if (hit)
        throw AssignmentConflict(std::move(*hit));
}

namespace {
QList<OpenRange> openRanges(const QList<TimeRange>& ranges)
{
    QList<OpenRange> out;
    out.reserve(ranges.size());
    for (const TimeRange& r : ranges)
        out.append({r.start, r.end});
    return out;
}
} // namespace

QCoro::Task<void> PersonelRepository::assign(QString machineId, qint64 personelId, QList<TimeRange> ranges,
                                             QString user)
{
    // The check and the rows are one change for the close of the window.
    const WriteHold hold = m_db.holdWrites();
    co_await checkConflicts(personelId, machineId, openRanges(ranges), std::nullopt);
    // The rows of one assignment go in together: a retry after a failure half-way would meet its own first rows.
    QList<TxStatement> rows;
    for (const TimeRange& r : ranges) {
        const QVariantMap p{{u"PERSONELID"_s, personelId},
                            {u"MACHINEID"_s, machineId},
                            {u"START"_s, sqlDateTime(r.start)},
                            {u"END"_s, sqlDateTime(r.end)},
                            {u"USER"_s, user}};
        rows.append({u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY) "
                     "VALUES (:PERSONELID, :MACHINEID, :START, :END, :USER, :USER)"_s,
                     p});
    }
    co_await executeTogether(m_db, rows);
}

QCoro::Task<void> PersonelRepository::update(PersonelAssignment row, QDateTime start, QDateTime end, QString user)
{
    const WriteHold hold = m_db.holdWrites();
    const QList<OpenRange> ranges{{start, end}};
    co_await checkConflicts(row.personelId, row.machineId, ranges, row.id);
    const QVariantMap p{
        {u"START"_s, sqlDateTime(start)}, {u"END"_s, sqlDateTime(end)}, {u"USER"_s, user}, {u"ID"_s, row.id}};
    // Who closed the row is taken from the stored row: another client may have closed it since it was listed.
    const QList<TxStatement> change{
        lockRow(u"personelmachines", u"ID", row.id, u"Kayıt bulunamadı; silinmiş olabilir."_s),
        {u"UPDATE personelmachines SET STARTTIME =:START, ENDTIME =:END, ENDED_BY = IFNULL(ENDED_BY, :USER) "
         "WHERE ID =:ID"_s,
         p}};
    co_await executeInTransaction(m_db, change);
}

namespace {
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
} // namespace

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

// ---- plans ----

QCoro::Task<QList<PersonelPlan>> PersonelRepository::openPlans()
{
    const Rows rows =
        co_await m_db.query(kPlanSelect + u" WHERE L.ENDTIME IS NULL OR L.ENDTIME > NOW() ORDER BY P.ADSOYAD"_s);
    co_return plansOf(rows);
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

QCoro::Task<void> PersonelRepository::createPlan(QDateTime start, std::optional<QDateTime> end,
                                                 std::optional<QDate> filledUntil, QString machineId, qint64 personelId,
                                                 QList<TimeRange> intervals, QString shiftName, bool weekends,
                                                 QString user)
{
    const WriteHold hold = m_db.holdWrites();
    co_await checkConflicts(personelId, machineId, openRanges(intervals), std::nullopt);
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
    if (intervals.isEmpty()) {
        co_await m_db.execute(insertPlan, p);
    } else {
        // The plan and its intervals go in together, the intervals under the id the insert produced: reading
        // it back could pick another plan of the same person, machine, start and user.
        DbTransaction tx = co_await m_db.transaction();
        const ExecResult r = co_await tx.execute(insertPlan, p);
        const qint64 planId = qint64(r.insertId);
        if (planId <= 0)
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
        co_await tx.commit();
    }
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
QCoro::Task<void> endListedPlan(AppDatabase& db, PersonelPlan plan, QDateTime end, QString user)
{
    const QVariantMap listed{{u"ID"_s, plan.id}, {u"LISTED"_s, endOrNull(plan.end)}};
    const QVariantMap p{{u"END"_s, sqlDateTime(end)}, {u"USER"_s, user}, {u"ID"_s, plan.id}};
    const QVariantMap q{{u"END"_s, sqlDateTime(end)}, {u"ID"_s, plan.id}};
    QList<TxStatement> change{{u"UPDATE personel_plan SET ENDTIME =:END, ENDED_BY =:USER WHERE PLANID =:ID"_s, p}};
    change += loggedDelete(u"PLANID =:ID AND STARTTIME >= :END"_s, q, user);
    change.append({u"UPDATE personelmachines SET ENDTIME =:END WHERE PLANID =:ID AND ENDTIME > :END"_s, q});

    DbTransaction tx = co_await db.transaction();
    std::exception_ptr failure;
    try {
        const Rows stored =
            co_await tx.query(u"SELECT ENDTIME, ENDTIME <=> :LISTED AS LISTED_END, ENDTIME <= NOW() AS PASSED "
                              "FROM personel_plan WHERE PLANID =:ID FOR UPDATE"_s,
                              listed);
        if (stored.isEmpty())
            throw AppError(kPlanGone);
        const std::optional<QDateTime> at = optionalDateTimeOf(stored[0], u"ENDTIME"_s);
        if (isOne(stored[0], u"PASSED"_s))
            throw AppError(u"Bu çalışma "_s + endText(at.value_or(QDateTime())) + u" tarihinde bitmiş."_s);
        if (!isOne(stored[0], u"LISTED_END"_s))
            throw AppError(u"Bu çalışmanın bitişi bu arada değiştirilmiş; kayıtlı bitiş: "_s
                           + (at ? endText(*at) : u"yok"_s) + u"."_s);
        for (const TxStatement& statement : change)
            co_await tx.execute(statement.sql, statement.params);
        co_await tx.commit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await rollbackAndRethrow(tx, failure);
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

// ---- search ----

namespace {

// The id a name sort ranks rows by, and the name it orders them by.
struct NameKey {
    QString alias;
    QString id;
    QString name;
};

std::optional<NameKey> nameKeyOf(AssignmentSort sort)
{
    switch (sort) {
    case AssignmentSort::person:
        return NameKey{u"P"_s, u"PERSONELID"_s, u"P.ADSOYAD"_s};
    case AssignmentSort::machine:
        return NameKey{u"M"_s, u"MACHINEID"_s, u"M.MACHINETEXT"_s};
    default:
        return std::nullopt;
    }
}

QString limitOf(qint64 count, qint64 offset)
{
    return u" LIMIT %1 OFFSET %2"_s.arg(count).arg(offset);
}

} // namespace

QCoro::Task<std::optional<PersonelRepository::MatchingRows>> PersonelRepository::matchingRows(AssignmentFilter filter)
{
    if (filter.machineIds.isEmpty())
        co_return std::nullopt;
    // A row of a vanished person or machine is listed by no page. Rather than a join per row, the machines of
    // the filter that exist and the persons that exist stand in the condition as lists (a machine id equals a
    // listed one exactly when it equals the existing machine's id), and a list that every row of the table
    // meets is left out.
    SqlCondition any = assignmentWhere(filter);
    const QString listed = bindList(filter.machineIds, u"M"_s, any.params);
    const Rows existing = co_await m_db.query(
        u"SELECT 'M' AS T, M.MACHINEID AS V FROM machines M WHERE M.MACHINEID IN (%1) "
        "UNION ALL SELECT 'P', P.PERSONELID FROM (SELECT DISTINCT PERSONELID FROM personelmachines) D "
        "JOIN personel P ON P.PERSONELID = D.PERSONELID "
        "UNION ALL SELECT 'm', COUNT(*) FROM (SELECT DISTINCT MACHINEID FROM personelmachines) D LEFT JOIN machines M "
        "ON M.MACHINEID = D.MACHINEID WHERE M.MACHINEID IS NULL OR D.MACHINEID NOT IN (%1) "
        "UNION ALL SELECT 'p', COUNT(*) FROM (SELECT DISTINCT PERSONELID FROM personelmachines) D LEFT JOIN "
        "personel P ON P.PERSONELID = D.PERSONELID WHERE P.PERSONELID IS NULL"_s.arg(listed),
        any.params);
    QStringList machineIds;
    QVariantList personIds;
    bool everyMachine = false;
    bool everyPerson = false;
    for (const RowValues& row : existing) {
        const QString type = row.str(u"T"_s);
        if (type == u"M"_s)
            machineIds << row.str(u"V"_s);
        else if (type == u"P"_s)
            personIds << row.intOf(u"V"_s);
        else if (type == u"m"_s)
            everyMachine = row.intOf(u"V"_s) == 0;
        else
            everyPerson = row.intOf(u"V"_s) == 0;
    }
    if (filter.personelId && !personIds.contains(QVariant(*filter.personelId)))
        co_return std::nullopt;
    if (machineIds.isEmpty() || personIds.isEmpty())
        co_return std::nullopt;
    filter.machineIds = machineIds;
    SqlCondition where = whereOf(filter, u"A"_s, !everyMachine);
    if (!everyPerson && !filter.personelId)
        where.text += u" AND A.PERSONELID IN ("_s + bindList(personIds, u"E"_s, where.params) + u")"_s;
    co_return MatchingRows{where, machineIds, personIds};
}


QCoro::Task<QList<PersonelAssignment>> PersonelRepository::searchAssignments(AssignmentFilter filter, bool ascending,
                                                                             AssignmentSort sort, int offset,
                                                                             std::optional<PersonelAssignment> after)
{
    // The page's ids are chosen on personelmachines alone, walking an index in the sort's order, and only those
    // 200 rows are joined in full.
    const std::optional<MatchingRows> matching = co_await matchingRows(filter);
    if (!matching)
        co_return QList<PersonelAssignment>{};
    SqlCondition where = matching->where;
    const QVariantList& personIds = matching->personIds;
    const QStringList& machineIds = matching->machineIds;
    offset = std::max(offset, 0);
    const QString d = ascending ? u"ASC"_s : u"DESC"_s;

    const QString order = assignmentOrder(sort, ascending);
    const QString fromWhere = u"FROM personelmachines A WHERE "_s + where.text;
    QString page;
    if (const std::optional<NameKey> key = nameKeyOf(sort)) {
        // Persons and machines are ordered by a name that lies in another table. The persons or machines are
        // ranked by name (equal names share a rank), the rows of the first ranks are counted, a few ranks more
        // each time, until the page is reached, and the page takes from each rank it reaches the right stretch
        // of that rank's rows in start order.
        const bool byPerson = sort == AssignmentSort::person;
        QVariantList candidates = byPerson ? personIds : QVariantList(machineIds.begin(), machineIds.end());
        if (filter.personelId && byPerson)
            candidates = {QVariant(*filter.personelId)};
        QVariantMap rankParams;
        const Rows ranked = co_await m_db.query(
            u"SELECT DENSE_RANK() OVER (ORDER BY %1 %2) AS R, %3.%4 AS I FROM %5 %3 WHERE %3.%4 IN (%6) ORDER BY R"_s
                .arg(key->name, d, key->alias, key->id, byPerson ? u"personel"_s : u"machines"_s,
                     bindList(candidates, u"I"_s, rankParams)),
            rankParams);
        struct Rank {
            QVariantList ids;
            qint64 count = 0;
        };
        QList<Rank> ranks;
        qint64 current = -1;
        for (const RowValues& row : ranked) {
            if (row.intOf(u"R"_s) != current) {
                current = row.intOf(u"R"_s);
                ranks.append(Rank{});
            }
            ranks.last().ids << (byPerson ? QVariant(row.intOf(u"I"_s)) : QVariant(row.str(u"I"_s)));
        }
        qint64 counted = 0;
        qsizetype next = 0;
        for (qsizetype chunk = 1; next < ranks.size() && counted < qint64(offset) + kAssignmentPageSize; chunk *= 2) {
            QStringList counts;
            QVariantMap countParams = where.params;
            const qsizetype end = std::min(ranks.size(), next + chunk);
            for (qsizetype r = next; r < end; ++r)
                counts << u"SELECT %1 AS R, COUNT(*) AS N "_s.arg(r) + fromWhere + u" AND A.%1 IN ("_s.arg(key->id)
                        + bindList(ranks[r].ids, u"C%1_"_s.arg(r), countParams) + u")"_s;
            const Rows n = co_await m_db.query(counts.join(u" UNION ALL "_s), countParams);
            for (const RowValues& row : n) {
                const qsizetype r = qsizetype(row.intOf(u"R"_s));
                if (r >= next && r < end) {
                    ranks[r].count = row.intOf(u"N"_s);
                    counted += ranks[r].count;
                }
            }
            next = end;
        }
        ranks.resize(next);
        QStringList pieces;
        qint64 seen = 0;
        qint64 wanted = kAssignmentPageSize;
        for (const Rank& rank : ranks) {
            if (seen + rank.count <= offset) {
                seen += rank.count;
                continue;
            }
            const qint64 skip = std::max<qint64>(offset - seen, 0);
            const qint64 take = std::min(rank.count - skip, wanted);
            pieces << u"(SELECT A.ID "_s + fromWhere + u" AND A.%1 IN ("_s.arg(key->id)
                    + bindList(rank.ids, u"R%1_"_s.arg(pieces.size()), where.params) + u") ORDER BY A.STARTTIME "_s + d
                    + u", A.ID "_s + d + limitOf(take, skip) + u")"_s;
            seen += rank.count;
            wanted -= take;
            if (wanted <= 0)
                break;
        }
        if (pieces.isEmpty())
            co_return QList<PersonelAssignment>{};
        page = pieces.join(u" UNION ALL "_s);
    } else if (sort == AssignmentSort::end || sort == AssignmentSort::duration) {
        // End and duration of a running row are counted to the server's clock, so no index holds them. Ended
        // rows are walked in the order of their stored end or length, running rows (few) are sorted apart, and
        // the page is cut from the two, sorted as the listing sorts.
        const QString ended = sort == AssignmentSort::end ? u"A.ENDTIME"_s : u"A.DURATION_SECONDS"_s;
        // A page in the back half is walked from the other end: its rows, counted from the end, come first in
        // the opposite order (the three keys together order every row, so the opposite order is the exact
        // reverse).
        bool dir = ascending;
        qint64 skip = offset;
        qint64 take = kAssignmentPageSize;
        if (offset >= s_reverseWalkFrom) {
            const Rows n = co_await m_db.query(u"SELECT COUNT(*) AS N "_s + fromWhere, where.params);
            const qint64 total = n.isEmpty() ? 0 : n[0].intOf(u"N"_s);
            if (offset >= total)
                co_return QList<PersonelAssignment>{};
            if (total - offset < offset) {
                dir = !ascending;
                skip = std::max<qint64>(total - offset - kAssignmentPageSize, 0);
                take = total - offset - skip;
            }
        }
        const QString walk = assignmentOrder(sort, dir);
        const QString dw = dir ? u"ASC"_s : u"DESC"_s;
        const QString reach = limitOf(skip + take, 0);
        // The stored length is NULL exactly where the end is.
        page = u"SELECT A.ID FROM ((SELECT A.ID, A.STARTTIME, A.ENDTIME "_s + fromWhere + u" AND "_s + ended
            + u" IS NOT NULL ORDER BY "_s + ended + u" "_s + dw + u", A.STARTTIME "_s + dw + u", A.ID "_s + dw + reach
            + u") UNION ALL (SELECT A.ID, A.STARTTIME, A.ENDTIME "_s + fromWhere + u" AND "_s + ended
            + u" IS NULL ORDER BY "_s + walk + reach + u")) A ORDER BY "_s + walk + limitOf(take, skip);
    } else {
        // Start and user are the table's own columns: an index is walked in their order.
        const std::optional<SqlCondition> keyset = after ? assignmentAfter(sort, ascending, *after) : std::nullopt;
        QString condition = fromWhere;
        if (keyset) {
            condition += u" AND "_s + keyset->text;
            where.params.insert(keyset->params);
            offset = 0;
        }
        page = u"SELECT A.ID "_s + condition + u" ORDER BY "_s + order + limitOf(kAssignmentPageSize, offset);
    }
    const QString sql = kAssignmentPageSelect + u"("_s + page + u") K "_s + kAssignmentJoins + u" ORDER BY "_s + order;
    const Rows rows = co_await m_db.query(sql, where.params);
    co_return assignmentsOf(rows);
}

QCoro::Task<AssignmentTotals> PersonelRepository::assignmentTotals(AssignmentFilter filter)
{
    // Over the same rows as the listing, so the total never exceeds what paging can reach.
    AssignmentTotals totals;
    const std::optional<MatchingRows> matching = co_await matchingRows(filter);
    if (!matching)
        co_return totals;
    const Rows rows = co_await m_db.query(kTotalsSelect + matching->where.text, matching->where.params);
    if (!rows.isEmpty()) {
        totals.count = rows[0].intOf(u"N"_s);
        totals.seconds = rows[0].dbl(u"S"_s);
    }
    co_return totals;
}

QCoro::Task<QList<PersonelPlan>> PersonelRepository::searchPlans(AssignmentFilter filter)
{
    const SqlCondition where = assignmentWhere(filter, u"L"_s);
    const Rows rows = co_await m_db.query(
        kPlanSelect + u" WHERE "_s + where.text + u" ORDER BY L.STARTTIME DESC, L.PLANID DESC"_s, where.params);
    co_return plansOf(rows);
}

QCoro::Task<QStringList> PersonelRepository::assignmentUsers()
{
    const Rows rows = co_await m_db.query(
        u"SELECT USERNAME FROM personelmachines UNION SELECT USERNAME FROM personel_plan ORDER BY USERNAME"_s);
    QStringList out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out << row.str(u"USERNAME"_s);
    co_return out;
}

} // namespace talvoro
