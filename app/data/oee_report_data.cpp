/*
 * Gathers the input of the OEE report into one OeeReportData, one awaited statement after another.
 * The shifts read for the first day drive the REPORT_SHIFT calls, whose rows are filtered to the
 * unit and turned into productions; the ids of the unit's machines then limit the scrap query.
 * Errors pass to the caller, except the no-data marker, which is held back until every shift has
 * raised it.
 */
#include "data/oee_report_data.h"

#include "core/errors.h"
#include "data/personel_report_data.h"
#include "data/row_time.h"
#include "data/sql_params.h"

#include <QHash>

#include <cmath>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// GUN repeats on every row of a day: each text is read once.
QDate dayOf(const RowValues& row, QHash<QString, QDate>& days)
{
    const QString text = row.str(u"GUN"_s);
    auto it = days.constFind(text);
    if (it == days.constEnd())
        it = days.insert(text, dateTimeOf(row, u"GUN"_s).date());
    return *it;
}

OeeProduction productionOf(const RowValues& row, QHash<QString, QDate>& days)
{
    OeeProduction p;
    p.machineId = row.str(u"MACHINEID"_s);
    p.day = dayOf(row, days);
    if (!row.isNull(u"PARCA"_s))
        p.partLabel = row.str(u"PARCA"_s);
    else if (!row.isNull(u"PARTID"_s))
        p.partLabel = row.str(u"PARTID"_s);
    else
        p.partLabel = u"Parçasız"_s;
    // Stays unset for a null PARTID even when the label came from PARCA or the fixed text.
    if (!row.isNull(u"PARTID"_s))
        p.partId = row.str(u"PARTID"_s);
    p.count = row.dbl(u"ADET2"_s);
    p.processingSeconds = oeeSeconds(row.str(u"YESIL"_s));
    // A null target stays unset, so it is not mistaken for a target of 0 seconds.
    if (!row.isNull(u"HEDEF"_s))
        p.targetSeconds = row.dbl(u"HEDEF"_s);
    return p;
}

} // namespace

// "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5. A piece that does not parse counts 0 and leaves the
// others standing, so "x:02:03" gives 123; pieces after the third are ignored.
double oeeSeconds(const QString& text)
{
    const QStringList pieces = text.split(u':');
    if (pieces.size() < 3)
        return 0;
    bool ok = false;
    const qint64 hours = pieces[0].trimmed().toLongLong(&ok);
    const double h = ok ? double(hours) : 0;
    const qint64 minutes = pieces[1].trimmed().toLongLong(&ok);
    const double m = ok ? double(minutes) : 0;
    const double seconds = pieces[2].trimmed().toDouble(&ok);
    const double s = ok && std::isfinite(seconds) ? seconds : 0;
    return h * 3600 + m * 60 + s;
}

QCoro::Task<OeeReportData> loadOeeReportData(ReportRepository& repository, QString unit, QDate first, QDate last)
{
    AppDatabase& db = repository.database();
    OeeReportData data;
    const Rows nowRows = co_await db.query(u"SELECT NOW() AS N"_s);
    if (nowRows.isEmpty())
        throw RowFormatError(u"NOW() satır vermedi"_s);
    data.now = dateTimeOf(nowRows.first(), u"N"_s);
    data.machines = co_await repository.activeMachines(unit);
    data.shifts = co_await repository.shifts(first);
    QHash<QString, QDate> days;
    int emptyCalls = 0;
    // Null until a shift reports no data. Rethrowing a null pointer is undefined, hence the later
    // test that there are shifts at all: with none, 0 empty calls would equal 0 shifts.
    std::exception_ptr noData;
    for (const Shift& shift : data.shifts) {
        const QVariantMap params{{u"STARTDATE"_s, sqlDate(first)},
                                 {u"ENDDATE"_s, sqlDate(last)},
                                 {u"STARTTIME"_s, hhmm(shift.startMinute) + u":00"_s},
                                 {u"ENDTIME"_s, hhmm(shift.endMinute) + u":00"_s}};
        // Declared outside the try, so that a shift without data leaves it empty and the row loop
        // does nothing.
        Rows rows;
        try {
            rows = co_await db.query(u"CALL REPORT_SHIFT(:STARTDATE, :ENDDATE, :STARTTIME, :ENDTIME)"_s, params);
        } catch (const DbServerError& e) {
            // A shift without summarised hours produced nothing; the other shifts still count.
            if (!e.message().contains(kNoDataMarker))
                throw;
            ++emptyCalls;
            noData = std::current_exception();
        }
        for (const RowValues& row : rows) {
            // Rows lacking a count or processing time are dropped, not taken as 0. A shift whose
            // rows all drop out here still does not count as an empty call.
            if (row.str(u"MACHINETYPE"_s) != unit || row.isNull(u"ADET2"_s) || row.isNull(u"YESIL"_s))
                continue;
            data.productions.append(productionOf(row, days));
        }
    }
    // Only when every shift found nothing does the period have no data at all.
    if (!data.shifts.isEmpty() && emptyCalls == data.shifts.size())
        std::rethrow_exception(noData);
    // An empty id list would make "IN ()", which the server rejects as a syntax error.
    if (!data.machines.isEmpty()) {
        QStringList ids;
        for (const ActiveMachine& m : data.machines)
            ids.append(m.id);
        QVariantMap params{{u"FIRST"_s, sqlDate(first)}, {u"LAST"_s, sqlDate(last)}};
        const QString names = bindList(ids, u"M"_s, params);
        // Scrap is summed over whole days, with no regard to shift hours. A null PARTID reads as
        // empty text here, while a production leaves its partId unset.
        const Rows rows = co_await db.query(u"SELECT MACHINEID, TARIH, PARTID, SUM(ADET) AS ADET FROM scrap WHERE "
                                            u"TARIH BETWEEN :FIRST AND :LAST AND MACHINEID IN ("_s
                                                + names + u") GROUP BY MACHINEID, TARIH, PARTID"_s,
                                            params);
        for (const RowValues& row : rows)
            data.scrap.append(OeeScrap{row.dbl(u"ADET"_s), dateTimeOf(row, u"TARIH"_s).date(), row.str(u"MACHINEID"_s),
                                       row.str(u"PARTID"_s)});
    }
    co_return data;
}

} // namespace talvoro
