/*
 * Loads the person report's input with one awaited read after another on the repository's
 * database: the machines the person was assigned to between `from` and `to` select the activity to
 * load, and the rows are then gathered into one result.
 */
#include "data/person_report_data.h"

#include "core/errors.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QCoro::Task<PersonReportData> loadPersonReportData(ReportRepository& repository, qint64 personId, QDateTime from,
                                                   QDateTime to)
{
    AppDatabase& db = repository.database();
    const QVariantMap idParams{{u"ID"_s, personId}};
    const Rows personRows = co_await db.query(
        u"SELECT PERSONELID, SICILNO, ADSOYAD, GOREV FROM personel WHERE PERSONELID =:ID"_s, idParams);
    const QVariantMap params{{u"ID"_s, personId}, {u"FROM"_s, sqlDateTime(from)}, {u"TO"_s, sqlDateTime(to)}};
    // Both bounds are exclusive and an open interval counts as running on: for 08:00 to 16:00, one
    // from 06:00 to 08:00 is left out, one from 07:00 to 09:00 counts. DISTINCT lists a machine
    // once however often the person returned to it.
    const Rows machineIdRows =
        co_await db.query(u"SELECT DISTINCT MACHINEID FROM personelmachines WHERE PERSONELID =:ID AND STARTTIME < :TO "
                          u"AND (ENDTIME IS NULL OR ENDTIME > :FROM)"_s,
                          params);
    const Rows machineRows = co_await db.query(u"SELECT MACHINEID, MACHINETEXT FROM machines"_s);
    QStringList machineIds;
    for (const RowValues& row : machineIdRows)
        machineIds.append(row.str(u"MACHINEID"_s));

    PersonReportData data;
    data.activity = co_await machineActivity(db, machineIds, from, to);
    // Tested only after the activity is read; a failure here skips the shifts.
    if (personRows.size() != 1)
        throw AppError(u"Personel kaydı bulunamadı (PERSONELID "_s + QString::number(personId) + u")."_s);
    data.person = PersonRecord::fromRow(personRows.first());
    data.shifts = co_await repository.shifts(from.date());
    for (const RowValues& row : machineRows)
        data.machineNames.insert(row.str(u"MACHINEID"_s), row.str(u"MACHINETEXT"_s));
    co_return data;
}

} // namespace talvoro
