// PersonelRepository: the records, the conflict rule and the persons. Its intervals, plans and search are in
// personel_assignments.cpp, personel_plans.cpp and personel_search.cpp.
#include "data/personel_repository.h"

#include "core/errors.h"
#include "data/personel_rows.h"
#include "data/row_read.h"
#include "data/sql_params.h"
#include "data/transaction_helpers.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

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
        co_await executeAlone(m_db,
                              u"INSERT INTO personel (ADSOYAD, SICILNO, GOREV, MACHINETYPE, ACIKLAMA, USERNAME) "
                              "VALUES (:ADSOYAD, :SICILNO, :GOREV, :MACHINETYPE, :ACIKLAMA, :USER)"_s,
                              p);
        co_return;
    }
    p.insert(u"ID"_s, *person.id);
    co_await executeAlone(m_db,
                          u"UPDATE personel SET ADSOYAD =:ADSOYAD, SICILNO =:SICILNO, GOREV =:GOREV, "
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
        co_await executeAlone(m_db, flag, p);
        co_return;
    }
    // The flag and the ends go together: an inactive person with a plan still running would go on being given
    // intervals. Every interval of the person that runs past the server's now ends there, whoever wrote its end; one
    // that has not started yet goes, with its copy in the log, as a plan's end takes its later intervals (an empty
    // interval would stay in the lists and meet the overlap test). A plan ends at that moment too, one that has not
    // started included: ended at its own start it would still be open, listed as planned and counted again.
    // The person's row comes first, as in every assigning write: an interval or a plan written meanwhile is waited
    // for and ended with the rest. The close of the window waits for the fill as well.
    const WriteHold hold = m_db.holdWrites();
    const QVariantMap q{{u"USER"_s, user}, {u"ID"_s, personelId}};
    // One moment for all of it: NOW() of each statement may fall in the next second, and an interval starting then
    // would be copied to the log as removed and yet stay.
    QList<TxStatement> change{
        lockRow(u"personel", u"PERSONELID", personelId, u"Personel bulunamadı; silinmiş olabilir."_s),
        {u"SET @talvoro_inactive_at = NOW()"_s, {}},
        {flag, p}};
    change += loggedDelete(u"PERSONELID =:ID AND STARTTIME >= @talvoro_inactive_at"_s, {{u"ID"_s, personelId}}, user);
    change.append({u"UPDATE personelmachines SET ENDTIME = @talvoro_inactive_at, ENDED_BY =:USER WHERE PERSONELID =:ID "
                   "AND (ENDTIME IS NULL OR ENDTIME > @talvoro_inactive_at)"_s,
                   q});
    change.append({u"UPDATE personel_plan SET ENDTIME = @talvoro_inactive_at, ENDED_BY =:USER WHERE PERSONELID =:ID "
                   "AND (ENDTIME IS NULL OR ENDTIME > @talvoro_inactive_at)"_s,
                   q});
    co_await executeInTransaction(m_db, change);
    co_await fillAfterCommit(m_db);
}

} // namespace talvoro
