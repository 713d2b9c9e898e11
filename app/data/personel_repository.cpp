#include "data/personel_repository.h"

#include "core/errors.h"
#include "data/row_read.h"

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

// Counted over the same joins as the listing, so the total never exceeds what paging can reach. The rows are
// summed per person and machine first: a few hundred groups to join instead of a lookup per row.
const QString kTotalsSelect =
    u"SELECT IFNULL(SUM(G.N), 0) AS N, IFNULL(SUM(G.S), 0) AS S FROM (SELECT A.PERSONELID, A.MACHINEID, "
    "COUNT(*) AS N, SUM(TIMESTAMPDIFF(SECOND, A.STARTTIME, IFNULL(A.ENDTIME, NOW()))) AS S "
    "FROM personelmachines A WHERE %1 GROUP BY A.PERSONELID, A.MACHINEID) G "
    "JOIN personel P ON P.PERSONELID = G.PERSONELID JOIN machines M ON M.MACHINEID = G.MACHINEID"_s;

const QString kFill = u"CALL PERSONEL_PLAN_FILL()"_s;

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

SqlCondition assignmentWhere(const AssignmentFilter& filter, const QString& alias)
{
    QStringList terms;
    QVariantMap params;
    if (filter.machineIds.isEmpty()) {
        terms << u"1 = 0"_s;
    } else {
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
    // Only the start is a key that stays put between two pages and has an index to walk; end and duration of
    // running rows move with the server's clock, and the name keys are paged by their groups instead.
    if (sort != AssignmentSort::start)
        return std::nullopt;
    const QString op = ascending ? u">"_s : u"<"_s;
    return SqlCondition{u"(A.STARTTIME %1 :KS OR (A.STARTTIME = :KS AND A.ID %1 :KI))"_s.arg(op),
                        {{u"KS"_s, sqlDateTime(last.start)}, {u"KI"_s, last.id}}};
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
    co_await m_db.execute(
        u"UPDATE personel SET AKTIF =:AKTIF, UPDATED_BY =:USER, UPDATED_AT = NOW() WHERE PERSONELID =:ID"_s, p);
    if (active)
        co_return;
    const QVariantMap q{{u"USER"_s, user}, {u"ID"_s, personelId}};
    co_await m_db.execute(u"UPDATE personelmachines SET ENDTIME = NOW(), ENDED_BY =:USER "
                          "WHERE PERSONELID =:ID AND ENDTIME IS NULL"_s,
                          q);
    co_await m_db.execute(u"UPDATE personel_plan SET ENDTIME = NOW(), ENDED_BY =:USER "
                          "WHERE PERSONELID =:ID AND (ENDTIME IS NULL OR ENDTIME > NOW())"_s,
                          q);
    co_await m_db.execute(kFill);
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
    co_await checkConflicts(personelId, machineId, openRanges(ranges), std::nullopt);
    for (const TimeRange& r : ranges) {
        const QVariantMap p{{u"PERSONELID"_s, personelId},
                            {u"MACHINEID"_s, machineId},
                            {u"START"_s, sqlDateTime(r.start)},
                            {u"END"_s, sqlDateTime(r.end)},
                            {u"USER"_s, user}};
        co_await m_db.execute(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, "
                              "ENDED_BY) VALUES (:PERSONELID, :MACHINEID, :START, :END, :USER, :USER)"_s,
                              p);
    }
}

QCoro::Task<void> PersonelRepository::update(PersonelAssignment row, QDateTime start, QDateTime end, QString user)
{
    const QList<OpenRange> ranges{{start, end}};
    co_await checkConflicts(row.personelId, row.machineId, ranges, row.id);
    const QVariantMap p{{u"START"_s, sqlDateTime(start)},
                        {u"END"_s, sqlDateTime(end)},
                        {u"ENDEDBY"_s, row.endedBy.value_or(user)},
                        {u"ID"_s, row.id}};
    co_await m_db.execute(
        u"UPDATE personelmachines SET STARTTIME =:START, ENDTIME =:END, ENDED_BY =:ENDEDBY WHERE ID =:ID"_s, p);
}

QCoro::Task<void> PersonelRepository::loggedDelete(QString condition, QVariantMap params, QString user)
{
    QVariantMap copyParams = params;
    copyParams.insert(u"DELETEDBY"_s, user);
    co_await m_db.execute(u"INSERT INTO personelmachines_log (ID, PERSONELID, MACHINEID, STARTTIME, ENDTIME, "
                          "USERNAME, CREATED_AT, ENDED_BY, DELETED_BY) SELECT ID, PERSONELID, MACHINEID, STARTTIME, "
                          "ENDTIME, USERNAME, CREATED_AT, ENDED_BY, :DELETEDBY FROM personelmachines WHERE "_s
                              + condition,
                          copyParams);
    co_await m_db.execute(u"DELETE FROM personelmachines WHERE "_s + condition, params);
}

QCoro::Task<void> PersonelRepository::deleteOne(qint64 id, QString user)
{
    const QVariantMap p{{u"ID"_s, id}};
    co_await loggedDelete(u"ID =:ID"_s, p, user);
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
    co_await loggedDelete(condition, p, user);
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
    co_await fillPlans();
}

QCoro::Task<void> PersonelRepository::updatePlan(PersonelPlan plan, QString shiftName, bool weekends)
{
    const QVariantMap p{{u"VARDIYA"_s, shiftName}, {u"HAFTASONU"_s, weekends}, {u"ID"_s, plan.id}};
    co_await m_db.execute(u"UPDATE personel_plan SET VARDIYA_NAME =:VARDIYA, HAFTASONU =:HAFTASONU WHERE PLANID =:ID"_s,
                          p);
}

QCoro::Task<void> PersonelRepository::endPlan(PersonelPlan plan, QDateTime end, QString user)
{
    const QVariantMap p{{u"END"_s, sqlDateTime(end)}, {u"USER"_s, user}, {u"ID"_s, plan.id}};
    co_await m_db.execute(u"UPDATE personel_plan SET ENDTIME =:END, ENDED_BY =:USER WHERE PLANID =:ID"_s, p);
    const QVariantMap q{{u"END"_s, sqlDateTime(end)}, {u"ID"_s, plan.id}};
    co_await loggedDelete(u"PLANID =:ID AND STARTTIME >= :END"_s, q, user);
    co_await m_db.execute(u"UPDATE personelmachines SET ENDTIME =:END WHERE PLANID =:ID AND ENDTIME > :END"_s, q);
    co_await fillPlans();
}

QCoro::Task<void> PersonelRepository::deletePlan(PersonelPlan plan, QString user)
{
    const QVariantMap p{{u"ID"_s, plan.id}};
    co_await loggedDelete(u"PLANID =:ID"_s, p, user);
    co_await m_db.execute(u"DELETE FROM personel_plan WHERE PLANID =:ID"_s, p);
}

QCoro::Task<void> PersonelRepository::fillPlans()
{
    co_await m_db.execute(kFill);
}

// ---- search ----

namespace {

// The sort key of a name sort on the joined rows, and the columns its groups are counted by.
struct NameKey {
    QString column;
    QString groupColumns;
    QString groupKey;
};

std::optional<NameKey> nameKeyOf(AssignmentSort sort)
{
    switch (sort) {
    case AssignmentSort::person:
        return NameKey{u"P.ADSOYAD"_s, u"A.PERSONELID, A.MACHINEID"_s, u"P.ADSOYAD"_s};
    case AssignmentSort::machine:
        return NameKey{u"M.MACHINETEXT"_s, u"A.PERSONELID, A.MACHINEID"_s, u"M.MACHINETEXT"_s};
    case AssignmentSort::user:
        return NameKey{u"A.USERNAME"_s, u"A.PERSONELID, A.MACHINEID, A.USERNAME"_s, u"G.USERNAME"_s};
    default:
        return std::nullopt;
    }
}

QString pageIds(const QString& join, const QString& where, const QString& order, int offset)
{
    return u"SELECT A.ID FROM personelmachines A %1 personel P ON P.PERSONELID = A.PERSONELID %1 machines M "
           "ON M.MACHINEID = A.MACHINEID WHERE "_s.arg(join)
        + where + u" ORDER BY "_s + order + u" LIMIT %1 OFFSET %2"_s.arg(kAssignmentPageSize).arg(offset);
}

} // namespace

QCoro::Task<QList<PersonelAssignment>> PersonelRepository::searchAssignments(AssignmentFilter filter, bool ascending,
                                                                             AssignmentSort sort, int offset,
                                                                             std::optional<PersonelAssignment> after)
{
    // Every filter lies on personelmachines and the joins are key lookups, so the page's ids are chosen on
    // narrow rows first and only those 200 rows are joined in full.
    SqlCondition where = assignmentWhere(filter);
    const QString order = assignmentOrder(sort, ascending);
    offset = std::max(offset, 0);
    QString page;
    if (const std::optional<NameKey> key = nameKeyOf(sort)) {
        // A name sort would look up the name of every matching row. The rows of one name come together, so
        // the names are counted first (a few hundred groups) and only the names that the page reaches are read.
        const Rows groups = co_await m_db.query(
            u"SELECT %1 AS K, SUM(G.N) AS N FROM (SELECT %2, COUNT(*) AS N FROM personelmachines A WHERE "_s.arg(
                key->groupKey, key->groupColumns)
                + where.text + u" GROUP BY "_s + key->groupColumns
                + u") G JOIN personel P ON P.PERSONELID = G.PERSONELID JOIN machines M ON M.MACHINEID = G.MACHINEID "
                  "GROUP BY %1 ORDER BY %1 %2"_s.arg(key->groupKey, ascending ? u"ASC"_s : u"DESC"_s),
            where.params);
        qint64 seen = 0;
        qint64 skip = -1;
        QStringList names;
        bool withNull = false;
        for (const RowValues& group : groups) {
            const qint64 n = group.intOf(u"N"_s);
            if (seen + n <= offset) {
                seen += n;
                continue;
            }
            if (skip < 0)
                skip = offset - seen;
            if (group.isNull(u"K"_s)) {
                withNull = true;
            } else {
                const QString name = u"G%1"_s.arg(names.size());
                names << u":"_s + name;
                where.params.insert(name, group.str(u"K"_s));
            }
            seen += n;
            if (seen >= offset + kAssignmentPageSize)
                break;
        }
        if (skip < 0)
            co_return QList<PersonelAssignment>{};
        QStringList terms;
        if (!names.isEmpty())
            terms << key->column + u" IN ("_s + names.join(u", "_s) + u")"_s;
        if (withNull)
            terms << key->column + u" IS NULL"_s;
        // Persons and machines are reached by their names; a user's rows are walked in start order.
        const QString join = sort == AssignmentSort::user ? u"STRAIGHT_JOIN"_s : u"JOIN"_s;
        page = pageIds(join, where.text + u" AND ("_s + terms.join(u" OR "_s) + u")"_s, order, int(skip));
    } else {
        const std::optional<SqlCondition> keyset = after ? assignmentAfter(sort, ascending, *after) : std::nullopt;
        if (keyset) {
            where.text += u" AND "_s + keyset->text;
            where.params.insert(keyset->params);
            offset = 0;
        }
        // Sorting on the table's own columns walks it in index order where one fits; STRAIGHT_JOIN keeps it
        // first.
        page = pageIds(u"STRAIGHT_JOIN"_s, where.text, order, offset);
    }
    const QString sql = kAssignmentPageSelect + u"("_s + page + u") K "_s + kAssignmentJoins + u" ORDER BY "_s + order;
    const Rows rows = co_await m_db.query(sql, where.params);
    co_return assignmentsOf(rows);
}

QCoro::Task<AssignmentTotals> PersonelRepository::assignmentTotals(AssignmentFilter filter)
{
    const SqlCondition where = assignmentWhere(filter);
    const Rows rows = co_await m_db.query(kTotalsSelect.arg(where.text), where.params);
    AssignmentTotals totals;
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
