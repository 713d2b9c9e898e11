/*
 * Runs the SELECT statements and stored procedures behind the reports and turns their rows into
 * plain structs. A call binds its arguments by name, awaits the query on the referenced database
 * and reads cells by column label. Unreadable dates are treated in two ways: a shift definition
 * throws, while a report row keeps its day as none. Count formats come from PartsRepository and
 * are matched to rows in memory by part id. Errors are not caught here, so they reach the awaiting
 * caller. The only state is the database reference, so the calls depend on no order.
 */
#include "data/report_repository.h"

#include "data/parts_repository.h"
#include "data/row_read.h"
#include "data/row_time.h"
#include "data/sql_params.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// A null cell and a malformed text both come back from parseSqlDateTime as none, so both throw;
// for a null cell the message ends in an empty text. A time part is dropped: "2024-03-01 10:00:00"
// gives 2024-03-01.
QDate dayOf(const RowValues& row, const QString& column)
{
    const std::optional<QDateTime> at = parseSqlDateTime(row.value(column));
    if (!at)
        throw RowFormatError(u"vardiya."_s + column + u" tarih değil: "_s + row.str(column));
    return at->date();
}

// An id with no entry, the empty id of a null PARTID included, gets the fallback format, so its
// row stays in the report.
CountFormat formatOf(const QMap<QString, CountFormat>& formats, const QString& partId)
{
    return formats.value(partId, CountFormat(0, u"adet"_s));
}

} // namespace

// The two times are converted one by one and not compared, so a shift that ends earlier in the day
// than it starts is passed on as it is.
Shift shiftOfRow(const RowValues& row)
{
    return {row.str(u"VARDIYA_NAME"_s), minute(row.str(u"VARDIYA_START"_s)), minute(row.str(u"VARDIYA_END"_s))};
}

QCoro::Task<QList<DatedShift>> loadShiftDefinitions(AppDatabase& db)
{
    const Rows rows = co_await db.query(u"SELECT * FROM vardiya ORDER BY BASLAMA_TARIHI, VARDIYA_START"_s);
    QList<DatedShift> out;
    for (const RowValues& row : rows) {
        DatedShift d;
        d.from = dayOf(row, u"BASLAMA_TARIHI"_s);
        d.shift = shiftOfRow(row);
        // dayOf throws on null, so the null test has to come first. A definition without an end
        // leaves d.to untouched, matching the BITIS_TARIHI IS NULL branch of the query in
        // shifts().
        if (!row.isNull(u"BITIS_TARIHI"_s))
            d.to = dayOf(row, u"BITIS_TARIHI"_s);
        out.append(d);
    }
    co_return out;
}

// The nullable numbers go through optionalDbl, so a NULL stays distinct from a measured 0; in the
// text columns a NULL becomes an empty string.
ReportRow ReportRow::fromRow(const RowValues& row, const CountFormat& format)
{
    ReportRow r;
    r.machineId = row.str(u"MACHINEID"_s);
    r.machineName = row.str(u"MAKINA"_s);
    // An unreadable GUN leaves the day as none instead of throwing as dayOf does, so one bad date
    // does not lose the whole report.
    r.day = parseSqlDateTime(row.value(u"GUN"_s));
    r.dayName = row.str(u"GUNLER"_s);
    r.part = row.str(u"PARCA"_s);
    r.count = optionalDbl(row, u"ADET2"_s);
    r.format = format;
    r.average = optionalDbl(row, u"ORTALAMA"_s);
    r.target = optionalDbl(row, u"HEDEF"_s);
    r.powerOn = row.str(u"POWERON"_s);
    r.processing = row.str(u"YESIL"_s);
    r.stop = row.str(u"KIRMIZI"_s);
    r.efficiency = optionalDbl(row, u"VERIM"_s);
    return r;
}

QCoro::Task<QList<Shift>> ReportRepository::shifts(QDate date)
{
    const QVariantMap params{{u"TARIH"_s, sqlDate(date)}};
    // Both ends are inclusive: for 2024-03-10 a definition dated 2024-03-01 to 2024-03-10 is
    // found, one that ended on 2024-03-09 is not. Without an ORDER BY the shifts arrive in
    // whatever order the database gives, so a caller that needs an order must sort.
    const Rows rows = co_await m_db.query(
        u"SELECT * FROM vardiya WHERE BASLAMA_TARIHI <= :TARIH AND (BITIS_TARIHI IS NULL OR BITIS_TARIHI >= :TARIH)"_s,
        params);
    QList<Shift> out;
    for (const RowValues& row : rows)
        out.append(shiftOfRow(row));
    co_return out;
}

QCoro::Task<QList<DatedShift>> ReportRepository::shiftDefinitions()
{
    co_return co_await loadShiftDefinitions(m_db);
}

QCoro::Task<QStringList> ReportRepository::machineTypes(QStringList allowedTypes)
{
    // An empty list would build "IN ()", which is not valid SQL, so it is answered without a
    // query.
    if (allowedTypes.isEmpty())
        co_return QStringList();
    QVariantMap params;
    // bindList fills params and returns the placeholder text for the same values, so it must run
    // before the query is put together.
    const QString names = bindList(allowedTypes, u"T"_s, params);
    const Rows rows = co_await m_db.query(u"SELECT MACHINETYPE FROM machines WHERE MACHINETYPE IN ("_s + names
                                              + u") GROUP BY MACHINETYPE ORDER BY MACHINETYPE"_s,
                                          params);
    QStringList out;
    for (const RowValues& row : rows)
        out.append(row.str(u"MACHINETYPE"_s));
    co_return out;
}

QCoro::Task<QStringList> ReportRepository::machineNames(QString unit)
{
    const QVariantMap params{{u"MACHINETYPE"_s, unit}};
    const Rows rows = co_await m_db.query(
        u"SELECT MACHINETEXT FROM machines WHERE MACHINETYPE=:MACHINETYPE ORDER BY MACHINETEXT"_s, params);
    QStringList out;
    for (const RowValues& row : rows)
        out.append(row.str(u"MACHINETEXT"_s));
    co_return out;
}

QCoro::Task<QList<ActiveMachine>> ReportRepository::activeMachines(QString unit)
{
    const QVariantMap params{{u"MACHINETYPE"_s, unit}};
    // ACTIVE = 1 also leaves out a machine whose ACTIVE is NULL, because that comparison does not
    // come out true.
    const Rows rows = co_await m_db.query(u"SELECT MACHINEID, MACHINETEXT FROM machines WHERE ACTIVE = 1 AND "
                                          u"MACHINETYPE=:MACHINETYPE ORDER BY MACHINETEXT"_s,
                                          params);
    QList<ActiveMachine> out;
    for (const RowValues& row : rows)
        out.append({row.str(u"MACHINEID"_s), row.str(u"MACHINETEXT"_s)});
    co_return out;
}

QCoro::Task<Rows> ReportRepository::machineDetail(QString machineName, QDate day)
{
    // LEFT JOIN: a record of a part that parts does not know is still a record of the machine's day.
    const QVariantMap params{{u"MACHINETEXT"_s, machineName}, {u"TARIH"_s, sqlDate(day)}};
    // The inner join to machines limits the log to one machine, which is chosen by its MACHINETEXT
    // and not by its id. SATIRNO is the INDEXALANI that the rows are sorted by.
    co_return co_await m_db.query(
        u"SELECT M.MACHINETEXT AS MAKINA, L.INDEXALANI AS SATIRNO, L.PARTID AS PARCA_KODU, "
        u"P.PARTTEXT AS PARCA_TANIMI, TIME(L.TIMEID) AS ZAMAN, L.DURATION AS SURE FROM mylog L "
        u"LEFT JOIN parts P ON (L.PARTID = P.PARTID) "
        u"JOIN machines M ON (L.MACHINEID = M.MACHINEID AND M.MACHINETEXT =:MACHINETEXT) "
        u"WHERE TARIH =:TARIH ORDER BY L.INDEXALANI"_s,
        params);
}

QCoro::Task<QList<ReportRow>> ReportRepository::dailyReport(QDate first, QDate last, int startMinute, int endMinute,
                                                            QString unit)
{
    const QVariantMap params{{u"STARTDATE"_s, sqlDate(first)},
                             {u"ENDDATE"_s, sqlDate(last)},
                             {u"STARTTIME"_s, hhmm(startMinute) + u":00"_s},
                             {u"ENDTIME"_s, hhmm(endMinute) + u":00"_s}};
    // The procedure takes only days and times, so it answers for other units too; the unit is
    // filtered in the loop below.
    const Rows rows = co_await m_db.query(u"CALL REPORT_SHIFT(:STARTDATE, :ENDDATE, :STARTTIME, :ENDTIME)"_s, params);
    PartsRepository parts(m_db);
    // Loaded once before the loop, so that a row costs a map lookup and not a query.
    const QMap<QString, CountFormat> formats = co_await parts.countFormats();
    QList<ReportRow> out;
    for (const RowValues& row : rows) {
        // The comparison is exact and case-sensitive. A NULL MACHINETYPE reads as empty and so
        // matches only an empty unit.
        if (row.str(u"MACHINETYPE"_s) != unit)
            continue;
        out.append(ReportRow::fromRow(row, formatOf(formats, row.str(u"PARTID"_s))));
    }
    co_return out;
}

QCoro::Task<CrossTable> ReportRepository::crossTable(QDate first, QDate last)
{
    const QVariantMap params{{u"STARTDATE"_s, sqlDate(first)}, {u"ENDDATE"_s, sqlDate(last)}};
    const Rows rows = co_await m_db.query(u"CALL REPORT_CROSS_TABLE(:STARTDATE, :ENDDATE)"_s, params);
    CrossTable table;
    // The column keys are taken from the first row, so an empty result has to leave before
    // rows.first() is called.
    if (rows.isEmpty())
        co_return table;
    QStringList keys;
    // The machine columns vary with the result: whatever is not one of the two part columns counts
    // as a machine key, so a further descriptive column in the procedure would show up as a
    // machine unless it is excluded here.
    for (const QString& column : rows.first().columns()) {
        if (column != u"PARCA"_s && column != u"PARCA_KODU"_s)
            keys.append(column);
    }
    PartsRepository parts(m_db);
    const QMap<QString, CountFormat> formats = co_await parts.countFormats();
    // IFNULL names a machine without a text by its id, so its heading is not blank.
    const Rows machines =
        co_await m_db.query(u"SELECT IFNULL(MACHINETEXT, MACHINEID) AS MACHINETEXT, MACHINEID FROM machines"_s);
    QHash<QString, QString> names;
    for (const RowValues& m : machines)
        names.insert(m.str(u"MACHINEID"_s), m.str(u"MACHINETEXT"_s));
    // The part after the prefix is the machine id: a key "xx17" looks up "17", and when machines
    // has no such id the heading is "17" itself.
    for (const QString& key : keys) {
        // A key shorter than the two-character prefix is named by itself.
        const QString id = key.size() >= 2 ? key.mid(2) : key;
        table.machineNames.append(names.value(id, id));
    }
    for (const RowValues& row : rows) {
        CrossTable::Line line{row.str(u"PARCA"_s), formatOf(formats, row.str(u"PARCA_KODU"_s)), {}};
        line.values.reserve(keys.size());
        // Walks keys in the same order as the loop that filled machineNames, so values[i] belongs
        // to machineNames[i]. A null cell reads as 0.
        for (const QString& key : keys)
            line.values.append(row.dbl(key));
        table.rows.append(std::move(line));
    }
    co_return table;
}

} // namespace talvoro
