/*
 * Builds a per-machine summary of working time, processing time, produced counts and scrap for a
 * date range. The range is cut into one period per shift definition, the report procedure is
 * called once for each, and its rows are kept with the index of their call. Scrap is then summed
 * for the machines found on the way, and a last step without database access merges both into
 * sorted lines and a total. The call index must survive until that step, which uses it to avoid
 * counting a machine's working time twice.
 */
#include "data/machine_summary.h"

#include "data/parts_repository.h"
#include "data/row_read.h"
#include "data/row_time.h"
#include "data/sql_params.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// A row without a part, or with a part that has no format of its own, gets the same default, so
// such counts are added under one format.
CountFormat formatOf(const QMap<QString, CountFormat>& formats, const std::optional<QString>& partId)
{
    if (!partId)
        return CountFormat(0, u"adet"_s);
    return formats.value(*partId, CountFormat(0, u"adet"_s));
}

// The failure is recognised by a marker inside the message text, so a change of that wording would
// turn a period without data into a real error.
bool isNoData(const std::exception& e)
{
    return QString::fromUtf8(e.what()).contains(kNoDataMarker);
}

double numberOrZero(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

QList<ShiftPeriod> shiftPeriods(const QList<DatedShift>& definitions, const QDate& start, const QDate& end)
{
    // Both ends of a period are inclusive, and a definition without an end date runs to the end of
    // the range. For a range from the 10th to the 20th, a definition starting on the 15th with no
    // end gives 15 to 20, and one that ended on the 9th gives nothing.
    QList<ShiftPeriod> out;
    for (const DatedShift& d : definitions) {
        if (d.from > end)
            continue;
        if (d.to && *d.to < start)
            continue;
        out.append({d.shift, std::max(start, d.from), d.to ? std::min(end, *d.to) : end});
    }
    return out;
}

double _seconds(const RowValues& row, const QString& column)
{
    const std::optional<QString> text = row.value(column);
    if (!text)
        return 0;
    const QStringList parts = text->split(u':');
    if (parts.size() < 3)
        return 0;
    QString hoursText = parts[0];
    // The sign is taken off first and applied to the whole value at the end, so that minutes and
    // seconds count as negative too. "-01:30:00" becomes -(3600 + 1800) = -5400, and "-00:30:00"
    // keeps a sign that an hour number of 0 would lose.
    const bool negative = hoursText.trimmed().startsWith(u'-');
    if (negative)
        hoursText.remove(hoursText.indexOf(u'-'), 1);
    bool ok = false;
    qint64 hours = hoursText.trimmed().toLongLong(&ok);
    if (!ok)
        hours = 0;
    qint64 minutes = parts[1].trimmed().toLongLong(&ok);
    if (!ok)
        minutes = 0;
    const double seconds = numberOrZero(parts[2].trimmed());
    const double value = double(hours) * 3600 + double(minutes) * 60 + seconds;
    return negative ? -value : value;
}

QCoro::Task<ShiftRows> loadShiftRows(ReportRepository repository, QStringList types, QDate start, QDate end)
{
    AppDatabase& db = repository.database();
    ShiftRows out;

    QSet<QString> units;
    // An empty type list skips the query, since IN () is not valid SQL. The set of units then
    // stays empty too, and the filter below drops every report row.
    if (!types.isEmpty()) {
        QVariantMap params;
        const QString names = bindList(types, u"T"_s, params);
        const Rows machineRows = co_await db.query(
            u"SELECT MACHINEID, MACHINETEXT, MACHINETYPE FROM machines WHERE ACTIVE = 1 AND MACHINETYPE IN ("_s + names
                + u")"_s,
            params);
        for (const RowValues& row : machineRows) {
            out.machines.append({row.str(u"MACHINEID"_s), row.str(u"MACHINETEXT"_s)});
            units.insert(row.str(u"MACHINETYPE"_s));
        }
    }

    const QList<DatedShift> definitions = co_await loadShiftDefinitions(db);
    PartsRepository parts(db);
    out.formats = co_await parts.countFormats();

    const QList<ShiftPeriod> periods = shiftPeriods(definitions, start, end);
    // These two tell a partly empty report from a wholly empty one: the number of periods without
    // data, and the last such exception for rethrowing after the loop.
    int emptyCalls = 0;
    std::exception_ptr noData;
    for (int call = 0; call < periods.size(); ++call) {
        const ShiftPeriod& period = periods[call];
        const QVariantMap callParams{{u"STARTDATE"_s, sqlDate(period.first)},
                                     {u"ENDDATE"_s, sqlDate(period.last)},
                                     {u"STARTTIME"_s, hhmm(period.shift.startMinute) + u":00"_s},
                                     {u"ENDTIME"_s, hhmm(period.shift.endMinute) + u":00"_s}};
        Rows rows;
        bool empty = false;
        try {
            rows = co_await db.query(u"CALL REPORT_SHIFT(:STARTDATE, :ENDDATE, :STARTTIME, :ENDTIME)"_s, callParams);
        } catch (const std::exception& e) {
            // One shift period without data is no failure of the whole report.
            if (!isNoData(e))
                throw;
            empty = true;
            noData = std::current_exception();
        }
        if (empty) {
            ++emptyCalls;
            continue;
        }
        for (const RowValues& row : rows) {
            // The procedure is given dates and times but no machine types, so rows of other types
            // are dropped here. The test is on type, not on the list of active machines, so a row
            // may name a machine missing from that list.
            if (!units.contains(row.str(u"MACHINETYPE"_s)))
                continue;
            MachineSummaryRow r;
            r.partId = optionalStr(row, u"PARTID"_s);
            r.partText = row.str(u"PARCA"_s);
            r.call = call;
            r.machineId = row.str(u"MACHINEID"_s);
            r.machineName = row.str(u"MAKINA"_s);
            r.day = dateTimeOf(row, u"GUN"_s);
            r.workSeconds = _seconds(row, u"POWERON"_s);
            r.processSeconds = _seconds(row, u"YESIL"_s);
            // A null ADET2 leaves the count unset, which adds nothing to the produced sums, while
            // text that is not a number counts as 0.
            if (!row.isNull(u"ADET2"_s))
                r.count = numberOrZero(row.str(u"ADET2"_s).trimmed());
            r.format = formatOf(out.formats, r.partId);
            out.rows.append(std::move(r));
        }
    }
    // Only when every period lacked data does the caller see the exception. With no periods at all
    // there was no call to fail, and the result simply has no rows.
    if (!periods.isEmpty() && emptyCalls == periods.size() && noData)
        std::rethrow_exception(noData);
    co_return out;
}

QCoro::Task<QList<ScrapSum>> loadScrapSums(AppDatabase& db, QStringList machineIds, QDate start, QDate end,
                                           QMap<QString, CountFormat> formats)
{
    // The formats are taken by value, so the coroutine keeps its own copy across the query. The
    // database is a reference and must outlive the task.
    QList<ScrapSum> out;
    if (machineIds.isEmpty())
        co_return out;
    QVariantMap params{{u"FIRST"_s, sqlDate(start)}, {u"LAST"_s, sqlDate(end)}};
    const QString names = bindList(machineIds, u"M"_s, params);
    const Rows rows = co_await db.query(u"SELECT MACHINEID, PARTID, REASON, SUM(ADET) AS ADET FROM scrap "
                                        u"WHERE TARIH BETWEEN :FIRST AND :LAST AND MACHINEID IN ("_s
                                            + names + u") GROUP BY MACHINEID, PARTID, REASON"_s,
                                        params);
    for (const RowValues& row : rows) {
        ScrapSum s;
        s.count = row.dbl(u"ADET"_s);
        s.machineId = row.str(u"MACHINEID"_s);
        s.partId = row.str(u"PARTID"_s);
        s.format = formats.value(s.partId, CountFormat(0, u"adet"_s));
        s.reason = optionalStr(row, u"REASON"_s);
        out.append(std::move(s));
    }
    co_return out;
}

QCoro::Task<QList<ScrapSum>> loadScrapOfShiftRows(AppDatabase& db, ShiftRows shiftRows, QDate start, QDate end)
{
    QStringList ids;
    for (const ActiveMachine& m : shiftRows.machines)
        ids.append(m.id);
    QList<ScrapSum> sums = co_await loadScrapSums(db, ids, start, end, shiftRows.formats);
    co_return sums;
}

QCoro::Task<MachineSummary> loadMachineSummary(ReportRepository repository, QStringList types, QDate start, QDate end)
{
    const ShiftRows shiftRows = co_await loadShiftRows(repository, types, start, end);
    // Has to follow the shift rows, because it takes both the machine ids and the part formats
    // from them.
    const QList<ScrapSum> scrap = co_await loadScrapOfShiftRows(repository.database(), shiftRows, start, end);
    co_return computeMachineSummary(shiftRows.machines, shiftRows.rows, scrap);
}

MachineSummary computeMachineSummary(const QList<ActiveMachine>& machines, const QList<MachineSummaryRow>& rows,
                                     const QList<ScrapSum>& scrap)
{
    QList<MachineSummaryLine> lines;
    // Maps a machine id to its index in lines rather than to a pointer, because lines can still
    // grow below and move its elements.
    QHash<QString, qsizetype> byId;
    lines.reserve(machines.size());
    for (const ActiveMachine& m : machines) {
        if (byId.contains(m.id))
            continue;
        byId.insert(m.id, lines.size());
        lines.append({m.id, m.name, 0, 0, {}, {}});
    }
    MachineSummary summary;
    MachineSummaryLine& total = summary.total;
    total.machineName = u"TOPLAM"_s;

    // POWERON is the machine's for the whole day of a call: once per (call, machine, day).
    QSet<std::pair<qint64, QString>> counted;
    for (const MachineSummaryRow& row : rows) {
        // A machine from the list keeps its line even with all zeros, but one known only from the
        // rows gets a line just when a row holds a value above zero.
        const bool hasValue = row.workSeconds > 0 || row.processSeconds > 0 || (row.count && *row.count > 0);
        auto found = byId.constFind(row.machineId);
        if (found == byId.cend()) {
            if (!hasValue)
                continue;
            found = byId.insert(row.machineId, lines.size());
            lines.append({row.machineId, row.machineName, 0, 0, {}, {}});
        }
        MachineSummaryLine& line = lines[*found];
        // Packs call and day into one number. A Julian day of present dates has seven digits, well
        // below the factor, so calls can't run into each other: call 2 on 1 January 2000 (day
        // 2451545) gives 202451545.
        const std::pair<qint64, QString> key{qint64(row.call) * 100000000 + row.day.date().toJulianDay(),
                                             row.machineId};
        if (!counted.contains(key)) {
            counted.insert(key);
            line.workSeconds += row.workSeconds;
            total.workSeconds += row.workSeconds;
        }
        // Processing time is added for every row, unlike working time. Two rows of one machine,
        // call and day with 8 hours of POWERON each and 3 and 2 hours of YESIL give 8 hours of
        // work and 5 of processing.
        line.processSeconds += row.processSeconds;
        total.processSeconds += row.processSeconds;
        if (row.count) {
            line.produced.add(row.format, *row.count);
            total.produced.add(row.format, *row.count);
        }
    }
    for (const ScrapSum& s : scrap) {
        const auto found = byId.constFind(s.machineId);
        // Scrap of a machine without a line is left out of the total as well, so the total stays
        // the sum of the lines.
        if (found == byId.cend())
            continue;
        lines[*found].scrap.add(s.format, s.count);
        total.scrap.add(s.format, s.count);
    }
    // Sorting comes last because it makes the indexes in byId stale. Machines with equal names
    // keep the order in which their lines were added.
    std::stable_sort(lines.begin(), lines.end(), [](const MachineSummaryLine& a, const MachineSummaryLine& b) {
        return a.machineName.compare(b.machineName) < 0;
    });
    summary.lines = std::move(lines);
    return summary;
}

qint64 roundHours(double seconds)
{
    // Takes unrounded seconds, so a sum should be passed whole: two values of 1800 rounded apart
    // can differ from 3600 rounded once.
    return qint64(roundHalfAway(seconds / 3600.0));
}

} // namespace talvoro
