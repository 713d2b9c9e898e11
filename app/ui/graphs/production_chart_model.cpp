/*
 * Adds up the part values of every bucket once, in the constructor, and answers later queries from
 * those sums, slice lists and scales. Geometry is not stored: callers pass the plot box each time,
 * and bars, tracks, slices and hit areas share one value-to-pixel mapping, so they line up as long
 * as the same box is used. Two kinds of index occur: a part is a place in the legend list, while a
 * slice is a position in a bucket's list of parts above zero. The summary tiles build a temporary
 * model, so they follow the same sums and averages as the chart.
 */
#include "ui/graphs/production_chart_model.h"

#include "core/calendar.h"

#include <algorithm>
#include <cmath>

namespace talvoro {

using namespace Qt::StringLiterals;

namespace {

QString oneDecimal(double value)
{
    return formatFixed(value, 1);
}
QString rounded(double value)
{
    return QString::number(qint64(roundHalfAway(value)));
}

// The general notation with a point and at least one fraction digit: 12.0, 7.5.
QString pointDecimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole number such as 12 gets its fraction here; exponent, infinity and NaN texts stay as
    // they are, because a trailing ".0" would garble them.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

constexpr double kHitMargin = 4;

} // namespace

ProductionChartModel::ProductionChartModel(ProductionChartData data) : m_data(std::move(data))
{
    const bool daily = m_data.period == ChartPeriod::daily;
    // Daily buckets are measured in percent of an hour, any other period in hours of a day; the
    // bounds, grid step and label threshold must change together with that unit.
    m_capacity = daily ? 100 : 24;
    m_gridInterval = daily ? 20 : 4;
    m_labelThreshold = daily ? 10 : 3;
    const int buckets = bucketCount();
    const int parts = int(m_data.parts.size());
    m_sums.reserve(buckets);
    m_slices.reserve(buckets);
    double largest = 0, workedSum = 0;
    for (int b = 0; b < buckets; ++b) {
        double sum = 0;
        QList<int> slices;
        const QList<double>& row = m_data.values.at(b);
        // A row shorter than the legend counts its absent parts as nothing instead of being read
        // past its end.
        for (int p = 0; p < parts && p < row.size(); ++p) {
            sum += row.at(p);
            // Parts at zero get no slice, so values 30, 0, 20 give the slice list 0, 2. Code that
            // walks slices must map back through this list to reach the part.
            if (row.at(p) > 0)
                slices.append(p);
        }
        m_sums.append(sum);
        m_slices.append(slices);
        largest = std::max(largest, sum);
        // Idle buckets are left out of the average: sums of 60, 0 and 80 give 70, not 46.7.
        if (sum > 0) {
            ++m_worked;
            workedSum += sum;
        }
    }
    m_workedAverage = m_worked > 0 ? workedSum / m_worked : 0;
    // The 9% headroom keeps the tallest bar below the plot's top edge. A daily chart normally ends
    // at 109, but a bar summing to 120 stretches the axis to 130.8. Starting from the capacity
    // also keeps the axis above zero when there is no data, which the division in yOf relies on.
    m_axisMax = std::max(m_capacity, largest) * 1.09;
    for (const PartLegend& p : m_data.parts)
        m_totalCount += p.count;
}

QList<double> ProductionChartModel::gridValues() const
{
    QList<double> values;
    // The small tolerance keeps the capacity line itself even if the repeated addition drifts;
    // daily yields 0, 20 … 100 and otherwise 0, 4 … 24.
    for (double v = 0; v <= m_capacity + 1e-9; v += m_gridInterval)
        values.append(v);
    return values;
}

QString ProductionChartModel::axisCaption() const
{
    return m_data.period == ChartPeriod::daily ? u"Saatlik verim (%)"_s : u"Çalışma süresi (saat)"_s;
}

QString ProductionChartModel::bottomLabel(int bucket) const
{
    if (m_data.period == ChartPeriod::daily)
        return two(bucket);
    return m_data.labels.value(bucket);
}

QString ProductionChartModel::sliceLabel(int bucket, int part) const
{
    // The threshold is compared with the part's value, which sets the slice's height, while the
    // text shown is its count.
    if (m_slices.at(bucket).size() <= 1 || m_data.values.at(bucket).at(part) < m_labelThreshold)
        return {};
    return pointDecimal(m_data.counts.at(bucket).at(part));
}

QString ProductionChartModel::barTotalLabel(int bucket) const
{
    // Written as a negated comparison so that a NaN sum also ends up without a label.
    if (!(m_sums.at(bucket) > 0))
        return {};
    UnitTotals total;
    for (int p = 0; p < m_data.parts.size(); ++p) {
        const double count = m_data.counts.at(bucket).at(p);
        if (count > 0)
            total.add(m_data.parts.at(p).format, count);
    }
    return total.formatCompact(1);
}

std::optional<QString> ProductionChartModel::averageLabel() const
{
    if (!(m_workedAverage > 0))
        return std::nullopt;
    if (m_data.period == ChartPeriod::daily)
        return u"Ort. %"_s + rounded(m_workedAverage);
    return u"Ort. "_s + oneDecimal(m_workedAverage) + u" sa"_s;
}

ChartTooltip ProductionChartModel::tooltip(int bucket) const
{
    ChartTooltip tip;
    const bool daily = m_data.period == ChartPeriod::daily;
    if (daily) {
        tip.header = u"Saat "_s + two(bucket) + u":00 - "_s + two(bucket) + u":59"_s;
    } else {
        // The bucket number is a day offset from the start date, so bucket 0 is the start day
        // itself.
        const QDate d = m_data.start.date().addDays(bucket);
        tip.header = dayWithName(d);
    }
    for (int p = 0; p < m_data.parts.size(); ++p) {
        const double count = m_data.counts.at(bucket).at(p);
        const double value = m_data.values.at(bucket).at(p);
        // A part is dropped only when both figures are empty; one with running time but no count
        // still gets its line.
        if (!(count > 0) && !(value > 0))
            continue;
        const PartLegend& part = m_data.parts.at(p);
        const QString detail = daily
            ? u"%"_s + rounded(value) + u" • "_s + oneDecimal(m_data.avgSeconds.at(bucket).at(p)) + u" sn"_s
            : oneDecimal(value) + u" saat"_s;
        tip.lines.append({part.color,
                          part.partName + u": "_s + part.format.format(count) + u" "_s + part.format.unit() + u" ("_s
                              + detail + u")"_s});
    }
    if (tip.lines.isEmpty())
        tip.lines.append({std::nullopt, u"Kayıt yok"_s});
    return tip;
}

double ProductionChartModel::barWidth(const QRectF& plot) const
{
    const int n = std::max(1, bucketCount());
    // Bars take 55% of their slot within fixed limits: 24 buckets on 720 px give 16.5 px, while 7
    // buckets on 700 px would give 55 and are held at 24.
    return std::clamp(plot.width() / n * 0.55, 6.0, 24.0);
}

double ProductionChartModel::yOf(const QRectF& plot, double value) const
{
    // Screen y grows downward, so values are subtracted from the bottom edge. With a 218 px high
    // plot and an axis up to 109, a value of 50 lies 100 px above the bottom.
    return plot.bottom() - value / m_axisMax * plot.height();
}

QRectF ProductionChartModel::barRect(const QRectF& plot, int bucket) const
{
    const int n = std::max(1, bucketCount());
    const double slot = plot.width() / n;
    const double w = barWidth(plot);
    const double cx = plot.left() + slot * (bucket + 0.5);
    const double top = yOf(plot, m_sums.at(bucket));
    return QRectF(cx - w / 2, top, w, plot.bottom() - top);
}

QRectF ProductionChartModel::trackRect(const QRectF& plot, int bucket) const
{
    QRectF r = barRect(plot, bucket);
    // Only the top edge moves, so the track keeps the bar's place and width; a bar above capacity
    // rises past its track.
    r.setTop(yOf(plot, m_capacity));
    return r;
}

QRectF ProductionChartModel::sliceRect(const QRectF& plot, int bucket, int slice) const
{
    const QList<int>& slices = m_slices.at(bucket);
    double from = 0;
    // The slices below are summed to find the start: with values 30, 0, 20, slice 1 runs from 30
    // to 50.
    for (int i = 0; i < slice; ++i)
        from += m_data.values.at(bucket).at(slices.at(i));
    const double to = from + m_data.values.at(bucket).at(slices.at(slice));
    const QRectF bar = barRect(plot, bucket);
    const double top = yOf(plot, to);
    const double bottom = yOf(plot, from);
    return QRectF(bar.left(), top, bar.width(), bottom - top);
}

std::optional<ChartHit> ProductionChartModel::hitTest(const QRectF& plot, QPointF point) const
{
    for (int b = 0; b < bucketCount(); ++b) {
        const QRectF bar = barRect(plot, b);
        // The margin gives even an empty bar an 8 px high target on the baseline, reported without
        // a part. Where the margins of neighbouring bars overlap, the left one wins because
        // buckets are tried in order.
        if (!bar.adjusted(-kHitMargin, -kHitMargin, kHitMargin, kHitMargin).contains(point))
            continue;
        ChartHit hit{b, std::nullopt};
        const QList<int>& slices = m_slices.at(b);
        for (int i = 0; i < slices.size(); ++i) {
            // Widened sideways only, since vertical widening would reach into the neighbouring
            // slices. The bottom slice alone also takes the margin below the baseline; the margin
            // above the bar belongs to no slice.
            const QRectF s = sliceRect(plot, b, i).adjusted(-kHitMargin, 0, kHitMargin, 0);
            // Slices meet edge to edge: the lower one owns its top edge.
            if (point.y() >= s.top() && point.y() <= s.bottom() + (i == 0 ? kHitMargin : 0) && point.x() >= s.left()
                && point.x() <= s.right()) {
                hit.partId = m_data.parts.at(slices.at(i)).partId;
                break;
            }
        }
        return hit;
    }
    return std::nullopt;
}

QList<int> ProductionChartModel::breakdownOrder() const
{
    QList<int> order;
    for (int p = 0; p < m_data.parts.size(); ++p)
        order.append(p);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return m_data.parts.at(a).count > m_data.parts.at(b).count; });
    return order;
}

bool ProductionChartModel::showsProportionBar() const
{
    return m_data.parts.size() > 1 && m_totalCount > 0;
}

QList<std::pair<int, qint64>> ProductionChartModel::proportionSegments() const
{
    QList<std::pair<int, qint64>> segments;
    if (!showsProportionBar())
        return segments;
    for (int p : breakdownOrder()) {
        const double count = m_data.parts.at(p).count;
        if (!(count > 0))
            continue;
        // Scaling by ten keeps one decimal of the count in a whole-number weight: 2.5 becomes 25,
        // and 0.04 rounds to 0 and gets no segment.
        const qint64 weight = qint64(roundHalfAway(count * 10));
        if (weight > 0)
            segments.append({p, weight});
    }
    return segments;
}

int ProductionChartModel::sharePercent(int part) const
{
    if (!(m_totalCount > 0))
        return 0;
    // Each share is rounded by itself, so they need not add up to 100: three equal parts show 33
    // each.
    return int(roundHalfAway(m_data.parts.at(part).count * 100 / m_totalCount));
}

QString ProductionChartModel::legendCount(int part) const
{
    const PartLegend& p = m_data.parts.at(part);
    return p.format.format(p.count) + u" "_s + p.format.unit();
}

QString ProductionChartModel::legendTooltip(int part) const
{
    const PartLegend& p = m_data.parts.at(part);
    return p.partName + u"\n"_s + legendCount(part) + u" • %"_s + QString::number(sharePercent(part)) + u" • ort. "_s
        + rounded(p.avgSeconds) + u" sn"_s;
}

QList<StatTile> ProductionChartModel::stats(const ProductionChartData& data)
{
    const ProductionChartModel m(data);
    QList<StatTile> tiles;
    const StatTile total{u"TOPLAM"_s, data.totals.formatCompact(1), data.totals.singleUnit(), u"inventory_2"_s,
                         StatAccent::brand};
    tiles.append(total);
    if (data.period == ChartPeriod::daily) {
        tiles.append({u"ORTALAMA VERİM"_s, u"%"_s + rounded(m.workedAverage()), u"çalışılan saatlerde"_s, u"speed"_s,
                      StatAccent::green});
        tiles.append(
            {u"ÇALIŞILAN SAAT"_s, QString::number(m.workedBuckets()), u"/ 24"_s, u"schedule"_s, StatAccent::amber});
        double weighted = 0, counts = 0;
        for (const PartLegend& p : data.parts) {
            weighted += p.avgSeconds * p.count;
            counts += p.count;
        }
        // Weighted by count, so 30 pieces at 10 s and 10 at 20 s give 12.5 s rather than 15.
        tiles.append({u"ORTALAMA SÜRE"_s, oneDecimal(counts != 0 ? weighted / counts : 0), u"sn"_s, u"timer"_s,
                      StatAccent::violet});
        int best = -1;
        // The strict comparison lets the earliest hour win a tie. With all sums at zero the first
        // hour is still picked, hence the separate check before it is shown.
        for (int b = 0; b < m.bucketCount(); ++b)
            if (best < 0 || m.sums().at(b) > m.sums().at(best))
                best = b;
        const bool any = best >= 0 && m.sums().at(best) > 0;
        tiles.append({u"EN VERİMLİ SAAT"_s, any ? two(best) + u":00"_s : u"—"_s,
                      any ? std::optional<QString>(u"%"_s + rounded(m.sums().at(best))) : std::nullopt,
                      u"trending_up"_s, StatAccent::cyan});
        return tiles;
    }
    double hours = 0;
    for (double s : m.sums())
        hours += s;
    tiles.append({u"TOPLAM ÇALIŞMA"_s, oneDecimal(hours), u"saat"_s, u"speed"_s, StatAccent::green});
    tiles.append({u"ÇALIŞILAN GÜN"_s, QString::number(m.workedBuckets()), u"/ "_s + QString::number(m.bucketCount()),
                  u"event_available"_s, StatAccent::amber});
    // The number of worked days is passed where the total tile passes 1; a period without work
    // shows a dash, so zero is not handed on.
    tiles.append({u"GÜNLÜK ORTALAMA"_s, m.workedBuckets() > 0 ? data.totals.formatCompact(m.workedBuckets()) : u"—"_s,
                  data.totals.singleUnit(), u"bar_chart"_s, StatAccent::violet});
    tiles.append({u"GÜNLÜK ÇALIŞMA"_s, oneDecimal(m.workedAverage()), u"saat"_s, u"schedule"_s, StatAccent::cyan});
    return tiles;
}

} // namespace talvoro
