/*
 * Builds the data of a production chart for one machine over a day, a week or a month.
 * loadProduction works out the period's dates, queries the parts and then the figures per hour or
 * day, and hands both row sets to assembleProduction, which does no database work itself. The part
 * rows fix the columns of the value tables and the period fixes their rows, so the legend is built
 * before any figure is placed. Both steps take their dates from productionRange, which keeps the
 * queried range and the chart's first label in line.
 */
#include "data/production_data.h"

#include "core/calendar.h"
#include "data/row_time.h"

namespace talvoro {

using namespace Qt::StringLiterals;

namespace {

const QString kSep = u"  \u2022  "_s;

// The outer list is the rows: zeros(24, 3) gives 24 lists of 3, read as [bucket][part].
QList<QList<double>> zeros(int rows, int columns)
{
    return QList<QList<double>>(rows, QList<double>(columns, 0.0));
}

} // namespace

// The end is the last day itself, not the day after: a week starting on the 3rd ends on the 9th,
// which matches its seven labels. A daily range has the same midnight at both ends.
std::pair<QDateTime, QDateTime> productionRange(const QDateTime& day, ChartPeriod period)
{
    switch (period) {
    case ChartPeriod::weekly: {
        const QDateTime start = startOfWeek(day);
        return {start, start.addDays(6)};
    }
    case ChartPeriod::monthly:
        return {startOfMonth(day), endOfMonth(day)};
    case ChartPeriod::daily:
        break;
    }
    const QDateTime start(day.date(), QTime(0, 0));
    return {start, start};
}

std::optional<ProductionChartData> assembleProduction(const PartFormats& formats, const QDateTime& day,
                                                      const QString& titleHead, const PartColors& colors,
                                                      ChartPeriod period, const Rows& partRows, const Rows& bucketRows)
{
    if (partRows.isEmpty())
        return std::nullopt;
    ProductionChartData data;
    data.period = period;
    data.start = productionRange(day, period).first;

    // The legend, and the place of each part id in it (a repeated id: the later place wins).
    QHash<QString, int> index;
    for (const RowValues& row : partRows) {
        PartLegend part;
        part.partId = row.str(u"PARTID"_s);
        part.partName = row.str(u"PARTNAME"_s);
        part.avgSeconds = row.dbl(u"ORTALAMA_SURE"_s);
        part.count = row.dbl(u"ADET2"_s);
        part.format = formats.value(part.partId, CountFormat());
        part.color = partColor(colors.value(part.partId, std::nullopt), part.partId);
        // Taken before the append, so the size is the place this part is about to get. An earlier
        // entry with the same id stays in the legend, but its column keeps its zeros.
        index.insert(part.partId, int(data.parts.size()));
        data.parts.append(part);
    }

    switch (period) {
    case ChartPeriod::daily:
        for (int h = 0; h < 24; ++h)
            data.labels.append(QString::number(h));
        break;
    case ChartPeriod::weekly:
        for (int i = 0; i < 7; ++i) {
            const QDate d = data.start.date().addDays(i);
            data.labels.append(two(d.day()) + u"."_s + two(d.month()) + u"\n"_s + dayName(d));
        }
        break;
    case ChartPeriod::monthly:
        // Day 1 lands at index 0, which is why GUN is lowered by one when the figures are placed.
        for (int i = 1, n = daysInMonth(data.start); i <= n; ++i)
            data.labels.append(QString::number(i));
        break;
    }

    // Totals take every row with a part, also those that land in no cell.
    for (const RowValues& row : bucketRows) {
        const QString id = row.str(u"PARTID"_s);
        if (id.isEmpty())
            continue;
        // The format is looked up by id and not through the legend, so a part without a legend
        // entry still counts.
        data.totals.add(formats.value(id, CountFormat()), row.dbl(u"ADET2"_s));
    }
    const QString total = data.totals.isEmpty() ? u"0 adet"_s : data.totals.format(1);
    const QDate s = data.start.date();
    switch (period) {
    case ChartPeriod::daily:
        data.title = titleHead + kSep + dayWithName(s) + kSep + u"Toplam "_s + total;
        break;
    case ChartPeriod::weekly:
        // The Monday's calendar year, also when its ISO week belongs to the next one.
        data.title = titleHead + kSep + QString::number(isoWeek(s)) + u". Hafta "_s + QString::number(s.year()) + kSep
            + u"Toplam "_s + total;
        break;
    case ChartPeriod::monthly:
        data.title = titleHead + kSep + monthYearText(s) + kSep + u"Toplam "_s + total;
        break;
    }

    const int buckets = data.bucketCount();
    const int parts = int(data.parts.size());
    data.values = zeros(buckets, parts);
    data.counts = zeros(buckets, parts);
    data.avgSeconds = zeros(buckets, parts);
    for (const RowValues& row : bucketRows) {
        const auto found = index.constFind(row.str(u"PARTID"_s));
        if (found == index.constEnd())
            continue;
        const int p = *found;
        qint64 b = 0;
        switch (period) {
        case ChartPeriod::daily:
            b = row.intOf(u"SAAT"_s);
            break;
        case ChartPeriod::weekly: {
            const std::optional<QDateTime> date = parseSqlDateTime(row.value(u"TARIH"_s));
            if (!date)
                throw RowFormatError(u"GRAPH_TWO_DATES_NEW: TARIH okunamadı: "_s + row.str(u"TARIH"_s));
            // Whole days since the start: a row 58 hours after it gives 208,800,000 / 86,400,000,
            // so index 2.
            b = data.start.msecsTo(*date) / 86'400'000; // truncated toward zero
            break;
        }
        case ChartPeriod::monthly:
            b = row.intOf(u"GUN"_s) - 1;
            break;
        }
        // Keeps the writes below inside the tables; a GUN of 0, for example, gives -1 and is
        // dropped here.
        if (b < 0 || b >= buckets)
            continue;
        // Replaced, not added: of several rows for one cell the last wins.
        data.values[b][p] = row.dbl(u"YUZDELIK"_s);
        // All three tables are filled from the same row, so a cell never mixes figures of two
        // rows. The totals summed each of them, so the title can differ from the sum of the cells.
        data.counts[b][p] = row.dbl(u"ADET2"_s);
        data.avgSeconds[b][p] = row.dbl(u"ORTALAMA_SURE"_s);
    }
    return data;
}

// The arguments are taken by value because the coroutine still needs them after it suspends; `db`
// is a reference and must outlive the task.
QCoro::Task<std::optional<ProductionChartData>> loadProduction(PartFormats formats, QDateTime day, AppDatabase& db,
                                                               QString machineId, QString titleHead, PartColors colors,
                                                               ChartPeriod period)
{
    const std::pair<QDateTime, QDateTime> dates = productionRange(day, period);
    const QVariantMap range{{u"STARTDATE"_s, sqlDate(dates.first.date())},
                            {u"ENDDATE"_s, sqlDate(dates.second.date())},
                            {u"MACHINEIDIN"_s, machineId}};
    const Rows parts = co_await db.query(u"CALL GRAPH_PARTS(:STARTDATE, :ENDDATE, :MACHINEIDIN)"_s, range);
    if (parts.isEmpty())
        co_return std::nullopt;
    Rows buckets;
    if (period == ChartPeriod::daily) {
        const QVariantMap params{{u"TARIHIN"_s, sqlDate(dates.first.date())}, {u"MACHINEIDIN"_s, machineId}};
        buckets = co_await db.query(u"CALL GRAPH_DAILY_NEW(:TARIHIN, :MACHINEIDIN)"_s, params);
    } else {
        // Weekly and monthly charts share this call; assembleProduction then places its rows by
        // TARIH or by GUN.
        buckets = co_await db.query(u"CALL GRAPH_TWO_DATES_NEW(:STARTDATE, :ENDDATE, :MACHINEIDIN)"_s, range);
    }
    co_return assembleProduction(formats, day, titleHead, colors, period, parts, buckets);
}

} // namespace talvoro
