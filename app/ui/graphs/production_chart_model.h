#pragma once

#include "data/production_data.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace talvoro {

// The accent of a summary tile.
enum class StatAccent { brand, green, red, amber, violet, cyan };

// One summary figure above a chart or the timelines.
struct StatTile {
    QString label;
    QString value;
    std::optional<QString> suffix;
    QString icon; // Material icon name
    StatAccent accent = StatAccent::brand;

    bool operator==(const StatTile&) const = default;
};

// One line of a bar's tooltip: a part's dot colour and its text; no part (the "Kayıt yok" line) has no colour.
struct ChartTooltipLine {
    std::optional<RgbColor> color;
    QString text;
};

struct ChartTooltip {
    QString header;
    QList<ChartTooltipLine> lines;
};

// A tap on the chart: the bar's bucket and the part of the slice under the pointer (none in the margin).
struct ChartHit {
    int bucket = -1;
    std::optional<QString> partId;
    bool operator==(const ChartHit&) const = default;
};

// What the production chart draws, worked out from the data without widgets: scales, labels, the bars'
// geometry in a plot box, the hit test, the part breakdown and the five summary figures.
class ProductionChartModel {
public:
    explicit ProductionChartModel(ProductionChartData data);

    const ProductionChartData& data() const { return m_data; }
    int bucketCount() const { return m_data.bucketCount(); }

    double capacity() const { return m_capacity; }
    double gridInterval() const { return m_gridInterval; }
    double labelThreshold() const { return m_labelThreshold; }
    // The value axis runs from 0 to this.
    double axisMax() const { return m_axisMax; }
    // Mean of the bars above 0; 0 when none.
    double workedAverage() const { return m_workedAverage; }
    int workedBuckets() const { return m_worked; }
    const QList<double>& sums() const { return m_sums; }
    // Legend places of a bar's slices, bottom first.
    const QList<int>& slicesOf(int bucket) const { return m_slices.at(bucket); }

    // Left axis: grid values 0 … capacity; their label is the whole number.
    QList<double> gridValues() const;
    QString axisCaption() const;
    QString bottomLabel(int bucket) const;
    int bottomAxisHeight() const { return m_data.period == ChartPeriod::weekly ? 44 : 30; }

    // "12.0" when the bar has several slices and the slice reaches the threshold; empty otherwise.
    QString sliceLabel(int bucket, int part) const;
    // The bar's total by unit, compact; empty for an empty bar.
    QString barTotalLabel(int bucket) const;
    // "Ort. %73" / "Ort. 7,5 sa"; none without worked bars.
    std::optional<QString> averageLabel() const;
    ChartTooltip tooltip(int bucket) const;

    // Bars in a plot box (the area between the axes).
    double barWidth(const QRectF& plot) const;
    double yOf(const QRectF& plot, double value) const;
    QRectF barRect(const QRectF& plot, int bucket) const;   // 0 … sum
    QRectF trackRect(const QRectF& plot, int bucket) const; // 0 … capacity
    // Slice i of the bar (its i-th entry of slicesOf), from the running total.
    QRectF sliceRect(const QRectF& plot, int bucket, int slice) const;
    // A tap counts on the bar from 0 to its top, widened by 4 px on every side.
    std::optional<ChartHit> hitTest(const QRectF& plot, QPointF point) const;

    // Part breakdown: legend places by count, largest first (stable); segment weights round(count × 10).
    QList<int> breakdownOrder() const;
    bool showsProportionBar() const;
    QList<std::pair<int, qint64>> proportionSegments() const;
    int sharePercent(int part) const;
    QString legendCount(int part) const;
    QString legendTooltip(int part) const;

    static QList<StatTile> stats(const ProductionChartData& data);

private:
    ProductionChartData m_data;
    double m_capacity = 100;
    double m_gridInterval = 20;
    double m_labelThreshold = 10;
    double m_axisMax = 109;
    double m_workedAverage = 0;
    int m_worked = 0;
    double m_totalCount = 0;
    QList<double> m_sums;
    QList<QList<int>> m_slices;
};

} // namespace talvoro
