#pragma once

#include "core/count_coeff.h"
#include "core/part_color.h"
#include "data/database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

enum class ChartPeriod { daily, weekly, monthly };

// One part produced in the period, in the order the database listed it.
struct PartLegend {
    QString partId;
    QString partName;
    double avgSeconds = 0;
    double count = 0;
    CountFormat format;
    RgbColor color;
};

// One machine's production over a day (hours) or a week or month (days): one row per bucket and one column
// per legend part in each matrix.
struct ProductionChartData {
    ChartPeriod period = ChartPeriod::daily;
    QString title;
    QDateTime start;
    QStringList labels;
    QList<PartLegend> parts;
    UnitTotals totals;
    QList<QList<double>> values; // daily: efficiency % of the hour; weekly/monthly: working hours of the day
    QList<QList<double>> counts;
    QList<QList<double>> avgSeconds;

    int bucketCount() const { return int(labels.size()); }
    // Capacity of one bucket: 100 % of an hour, or 24 hours of a day.
    double capacity() const { return period == ChartPeriod::daily ? 100.0 : 24.0; }
};

using PartFormats = QHash<QString, CountFormat>;
using PartColors = QHash<QString, std::optional<qint64>>;

// The first and last day (00:00) of the period that holds the day.
std::pair<QDateTime, QDateTime> productionRange(const QDateTime& day, ChartPeriod period);

// The chart from the rows of GRAPH_PARTS and of the bucket procedure; none when there is no part.
// A weekly row whose TARIH does not read as a date throws RowFormatError; bad numbers read as 0.
std::optional<ProductionChartData> assembleProduction(const PartFormats& formats, const QDateTime& day,
                                                      const QString& titleHead, const PartColors& colors,
                                                      ChartPeriod period, const Rows& partRows, const Rows& bucketRows);

// Asks GRAPH_PARTS and then GRAPH_DAILY_NEW or GRAPH_TWO_DATES_NEW for one machine's period.
// None when the period holds no part (the second procedure is then not asked). Errors pass on.
QCoro::Task<std::optional<ProductionChartData>> loadProduction(PartFormats formats, QDateTime day, AppDatabase& db,
                                                               QString machineId, QString titleHead, PartColors colors,
                                                               ChartPeriod period);

} // namespace talvoro
