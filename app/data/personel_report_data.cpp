/*
 * Gathers what a unit's personnel report needs and leaves the calculation to the caller.
 * loadPersonelReportData finds the persons assigned to the unit's machines in the period, widens
 * the machine list by the other machines those persons were on, and hands the widened list to
 * machineActivity for the spans and the hourly output. The statements are awaited one after
 * another, since the later ones take their machine and person ids from earlier rows.
 */
#include "data/personel_report_data.h"

#include "core/errors.h"
#include "data/row_time.h"
#include "data/sql_params.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

bool isNoData(const DbServerError& e)
{
    // The marker in the message text decides, not the error code, so a server error without it is
    // still thrown on by machineActivity.
    return e.message().contains(kNoDataMarker);
}

// A clock hour's key: the date of TARIH at hour SAAT.
QDateTime hourOf(const RowValues& row)
{
    const QDateTime day = dateTimeOf(row, u"TARIH"_s);
    // SAAT has to be 0 to 23 for a valid QTime; a TARIH of 5 March with SAAT 14 gives the key 5
    // March 14:00.
    return QDateTime(day.date(), QTime(int(row.intOf(u"SAAT"_s)), 0));
}

} // namespace

PersonRecord PersonRecord::fromRow(const RowValues& row)
{
    // The values are matched by position to the fields of PersonRecord, so reordering the strings
    // there would swap them here without a compile error.
    return {row.str(u"ADSOYAD"_s), row.str(u"GOREV"_s), row.intOf(u"PERSONELID"_s), row.str(u"SICILNO"_s)};
}

QString joinedMachineIds(const QStringList& machineIds)
{
    return machineIds.join(u',');
}

QCoro::Task<MachineActivity> machineActivity(AppDatabase& db, QStringList machineIds, QDateTime from, QDateTime to)
{
    MachineActivity out;
    if (machineIds.isEmpty())
        co_return out;
    QVariantMap params{{u"FROM"_s, sqlDateTime(from)}, {u"TO"_s, sqlDateTime(to)}};
    const QString names = bindList(machineIds, u"M"_s, params);
    // An interval counts when it starts before the end of the period and ends after its start; one
    // ending exactly at `from` is left out.
    const Rows spanRows = co_await db.query(
        u"SELECT PERSONELID, MACHINEID, STARTTIME, IFNULL(ENDTIME, NOW()) AS ENDTIME FROM personelmachines "
        u"WHERE MACHINEID IN ("_s
            + names + u") AND STARTTIME < :TO AND (ENDTIME IS NULL OR ENDTIME > :FROM)"_s,
        params);

    // The procedure gets whole dates, and its rows are stored as they come; only the spans are
    // clipped to the times of day.
    const QVariantMap hourParams{{u"D1"_s, sqlDate(from.date())},
                                 {u"D2"_s, sqlDate(to.date())},
                                 {u"MACHINEIDS"_s, joinedMachineIds(machineIds)}};
    Rows hourRows;
    bool noData = false;
    try {
        hourRows = co_await db.query(u"CALL PERSONEL_HOURS(:D1, :D2, :MACHINEIDS)"_s, hourParams);
    } catch (const DbServerError& e) {
        // A period without summarised hours is a period without output, not a failed report.
        if (!isNoData(e))
            throw;
        noData = true;
    }
    if (!noData) {
        // Assignment, not addition: a second row for the same machine and hour would replace the
        // first.
        for (const RowValues& row : hourRows)
            out.outputs[row.str(u"MACHINEID"_s)][hourOf(row)] = HourOutput{row.dbl(u"ADET2"_s)};
    }
    out.spans.reserve(spanRows.size());
    for (const RowValues& row : spanRows) {
        StaffSpan span;
        span.personId = row.intOf(u"PERSONELID"_s);
        span.machineId = row.str(u"MACHINEID"_s);
        const QDateTime start = dateTimeOf(row, u"STARTTIME"_s);
        const QDateTime end = dateTimeOf(row, u"ENDTIME"_s);
        // For a period of 08:00 to 16:00, a row of 06:00 to 10:00 becomes 08:00 to 10:00.
        span.start = start > from ? start : from;
        span.end = end < to ? end : to;
        out.spans.append(span);
    }
    co_return out;
}

QCoro::Task<PersonelReportData> loadPersonelReportData(ReportRepository& repository, QDateTime from, QDateTime to,
                                                       QString unit)
{
    AppDatabase& db = repository.database();
    const QString fromText = sqlDateTime(from);
    const QString toText = sqlDateTime(to);
    const QVariantMap personParams{{u"TYPE"_s, unit}, {u"FROM"_s, fromText}, {u"TO"_s, toText}};
    // DISTINCT is needed because the join yields a row per interval, and a person with several
    // would otherwise be listed repeatedly.
    const Rows personRows = co_await db.query(
        u"SELECT DISTINCT P.PERSONELID, P.SICILNO, P.ADSOYAD, P.GOREV FROM personel P "
        u"JOIN personelmachines A ON A.PERSONELID = P.PERSONELID JOIN machines M ON M.MACHINEID = A.MACHINEID "
        u"WHERE M.MACHINETYPE =:TYPE AND A.STARTTIME < :TO AND (A.ENDTIME IS NULL OR A.ENDTIME > :FROM) "
        u"ORDER BY P.ADSOYAD"_s,
        personParams);
    const Rows machineRows = co_await db.query(u"SELECT MACHINEID, MACHINETEXT, MACHINETYPE FROM machines"_s);

    PersonelReportData data;
    QSet<QString> seen;
    for (const RowValues& row : machineRows) {
        const QString id = row.str(u"MACHINEID"_s);
        if (row.str(u"MACHINETYPE"_s) == unit && !seen.contains(id)) {
            seen.insert(id);
            data.unitMachines.append(id);
        }
    }
    // A copy, so that unitMachines keeps to the unit while this list grows.
    QStringList activityMachines = data.unitMachines;
    // Without persons the IN list would be empty, which is not valid SQL.
    if (!personRows.isEmpty()) {
        QStringList personIds;
        for (const RowValues& row : personRows)
            personIds.append(row.str(u"PERSONELID"_s));
        QVariantMap params{{u"FROM"_s, fromText}, {u"TO"_s, toText}};
        const QString names = bindList(personIds, u"P"_s, params);
        const Rows others =
            co_await db.query(u"SELECT DISTINCT MACHINEID FROM personelmachines WHERE PERSONELID IN ("_s + names
                                  + u") AND STARTTIME < :TO AND (ENDTIME IS NULL OR ENDTIME > :FROM)"_s,
                              params);
        for (const RowValues& row : others) {
            const QString id = row.str(u"MACHINEID"_s);
            // With M1 in the unit and a person on M1 and M7, only M7 is added.
            if (!seen.contains(id)) {
                seen.insert(id);
                activityMachines.append(id);
            }
        }
    }
    // The spans cover everybody on these machines, so they can name persons who are not in
    // data.persons.
    data.activity = co_await machineActivity(db, activityMachines, from, to);
    for (const RowValues& row : personRows)
        data.persons.append(PersonRecord::fromRow(row));
    data.shifts = co_await repository.shifts(from.date());
    for (const RowValues& row : machineRows)
        data.machineNames.insert(row.str(u"MACHINEID"_s), row.str(u"MACHINETEXT"_s));
    co_return data;
}

} // namespace talvoro
