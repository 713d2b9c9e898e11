/*
 * Checks the production chart's calculations without drawing anything: axis, labels, tooltips, hit
 * areas, breakdown and summary tiles. Two small builders turn a legend and a sparse list of cells
 * into chart data; each test feeds that to the model and compares its answers with values worked
 * out by hand. Legend counts and cell counts are set independently, so a test can exercise the
 * per-bucket results or the per-part results alone. Expected texts are Turkish, mostly with a
 * decimal comma, and the tests share no mutable state.
 */
#include "ui/graphs/production_chart_model.h"

#include "test_values.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// The id doubles as the display name. Count comes before average here, but PartLegend takes them
// the other way round, so keep the swap below when changing either side.
PartLegend part(const QString& id, double count, double avg, CountFormat format = {})
{
    return PartLegend{id, id, avg, count, format, RgbColor{10, 20, 30}};
}

// A chart with the given cells: values[b][p], counts[b][p], avgSeconds[b][p] set from (b, p, value, count, avg).
struct Cell {
    int b, p;
    double value, count, avg;
};

// Fills every bucket with zeros and then applies the cells, so a test names just the buckets that
// matter. Legend counts are taken as given and are not checked against the cells. The default
// start is a Monday, which makes weekly bucket 0 a Monday, and lies in a 31-day month.
ProductionChartData chart(ChartPeriod period, QList<PartLegend> parts, std::initializer_list<Cell> cells,
                          const QDate& start = QDate(2025, 3, 10))
{
    ProductionChartData d;
    d.period = period;
    d.start = QDateTime(start, QTime(0, 0));
    // The number of buckets follows the period: 24 hours, 7 days, or the length of the start
    // date's month, so a February 2024 start gives 29. A cell's bucket index must stay below this.
    const int n = period == ChartPeriod::daily ? 24 : period == ChartPeriod::weekly ? 7 : start.daysInMonth();
    // Bucket indexes start at 0 in each period, but monthly labels start at 1: index 30 carries
    // the label 31. Weekly labels are artificial, which shows whether the model passes them
    // through unchanged.
    for (int i = 0; i < n; ++i)
        d.labels.append(period == ChartPeriod::weekly ? u"L%1"_s.arg(i)
                                                      : QString::number(period == ChartPeriod::daily ? i : i + 1));
    d.parts = parts;
    // The three tables share their storage until the first write, when QList gives the written one
    // its own copy, so filling values leaves counts and averages alone.
    d.values = d.counts = d.avgSeconds = QList<QList<double>>(n, QList<double>(parts.size(), 0.0));
    for (const Cell& c : cells) {
        d.values[c.b][c.p] = c.value;
        d.counts[c.b][c.p] = c.count;
        d.avgSeconds[c.b][c.p] = c.avg;
        // Totals add up cell counts, not legend counts, under the part's format. Naming the same
        // bucket and part twice would overwrite the cell but count it twice here.
        d.totals.add(parts.at(c.p).format, c.count);
    }
    return d;
}

const QRectF kPlot(0, 0, 480, 218); // 24 slots of 20 px; axisMax 109 → 2 px per point

} // namespace

// The axis top leaves 9 % of headroom: 100 gives 109, and 24 hours give 26.16. A daily bar above
// 100 raises it, as 70 + 60 = 130 gives 141.7, while the grid lines still end at 100.
TEST(ProductionChartModel, AxisAndLabels)
{
    struct Case {
        const char* name;
        ProductionChartData data;
        double axisMax;
        QList<double> grid;
        QString caption;
        int bottomHeight;
    };
    const Case cases[] = {
        {"daily within capacity",
         chart(ChartPeriod::daily, {part(u"A"_s, 1, 1)}, {{7, 0, 60, 1, 1}}),
         109,
         {0, 20, 40, 60, 80, 100},
         u"Saatlik verim (%)"_s,
         30},
        {"daily above capacity",
         chart(ChartPeriod::daily, {part(u"A"_s, 1, 1), part(u"B"_s, 1, 1)}, {{7, 0, 70, 1, 1}, {7, 1, 60, 1, 1}}),
         130 * 1.09,
         {0, 20, 40, 60, 80, 100},
         u"Saatlik verim (%)"_s,
         30},
        {"weekly",
         chart(ChartPeriod::weekly, {part(u"A"_s, 1, 1)}, {{2, 0, 8, 1, 1}}),
         24 * 1.09,
         {0, 4, 8, 12, 16, 20, 24},
         u"Çalışma süresi (saat)"_s,
         44},
        {"monthly",
         chart(ChartPeriod::monthly, {part(u"A"_s, 1, 1)}, {{2, 0, 8, 1, 1}}),
         24 * 1.09,
         {0, 4, 8, 12, 16, 20, 24},
         u"Çalışma süresi (saat)"_s,
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProductionChartModel m(c.data);
        EXPECT_DOUBLE_EQ(m.axisMax(), c.axisMax);
        EXPECT_EQ(m.gridValues(), c.grid);
        EXPECT_EQ(m.axisCaption(), c.caption);
        EXPECT_EQ(m.bottomAxisHeight(), c.bottomHeight);
    }
    // These checks pick cases by position, so reordering the table changes what they test. A daily
    // label is padded to two digits, a weekly one is used as it stands, and monthly index 30
    // exists because March has 31 days.
    EXPECT_EQ(ProductionChartModel(cases[0].data).bottomLabel(7), u"07"_s);
    EXPECT_EQ(ProductionChartModel(cases[2].data).bottomLabel(2), u"L2"_s);
    EXPECT_EQ(ProductionChartModel(cases[3].data).bottomLabel(30), u"31"_s);
}

// The threshold applies to the slice's value, not its count: 10 on a daily chart and 3 on a weekly
// one, both inclusive, with 9.9 and 2.9 just missing it. The text is the count with one decimal
// and a point, so a weekly value of 3 with count 250 reads 250.0. A bar with one slice gets no
// slice label, even at 90.
TEST(ProductionChartModel, SliceLabelsByThresholdAndTheirText)
{
    struct Case {
        const char* name;
        ProductionChartData data;
        int bucket, part;
        QString label;
    };
    const QList<PartLegend> two{part(u"A"_s, 1, 1), part(u"B"_s, 1, 1)};
    const Case cases[] = {
        {"single slice never labelled", chart(ChartPeriod::daily, two, {{3, 0, 90, 12, 1}}), 3, 0, QString()},
        {"daily at threshold", chart(ChartPeriod::daily, two, {{3, 0, 10, 12, 1}, {3, 1, 9.9, 4, 1}}), 3, 0, u"12.0"_s},
        {"daily below threshold", chart(ChartPeriod::daily, two, {{3, 0, 10, 12, 1}, {3, 1, 9.9, 4, 1}}), 3, 1,
         QString()},
        {"fraction kept", chart(ChartPeriod::daily, two, {{3, 0, 40, 7.5, 1}, {3, 1, 40, 4, 1}}), 3, 0, u"7.5"_s},
        {"weekly at threshold", chart(ChartPeriod::weekly, two, {{1, 0, 3, 250, 1}, {1, 1, 2.9, 4, 1}}), 1, 0,
         u"250.0"_s},
        {"weekly below threshold", chart(ChartPeriod::weekly, two, {{1, 0, 3, 250, 1}, {1, 1, 2.9, 4, 1}}), 1, 1,
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProductionChartModel(c.data).sliceLabel(c.bucket, c.part), c.label);
    }
}

TEST(ProductionChartModel, BarTotalsTooltipsAndAverage)
{
    // The second part is counted in kg with one decimal, so a bucket holding both parts cannot be
    // summed into one number.
    const QList<PartLegend> parts{part(u"P-100"_s, 120, 28.5), part(u"K"_s, 3.5, 10, CountFormat(1, u"kg"_s))};
    const ProductionChartModel daily(
        chart(ChartPeriod::daily, parts, {{7, 0, 64, 120, 28.5}, {8, 0, 82, 42, 30}, {8, 1, 0, 3.5, 10}}));
    // With one plain format in the bar the label is the bare number; with two, each count carries
    // its unit, and an empty bucket gives an empty label.
    EXPECT_EQ(daily.barTotalLabel(7), u"120"_s);
    EXPECT_EQ(daily.barTotalLabel(8), u"42 adet · 3,5 kg"_s);
    EXPECT_EQ(daily.barTotalLabel(9), QString());
    // Hours without work are left out of the average: bars of 64 and 82 give 146 / 2 = 73, not 146
    // / 24.
    EXPECT_DOUBLE_EQ(daily.workedAverage(), 73);
    EXPECT_EQ(daily.averageLabel(), std::optional<QString>(u"Ort. %73"_s));
    const ChartTooltip tip = daily.tooltip(7);
    EXPECT_EQ(tip.header, u"Saat 07:00 - 07:59"_s);
    // A fatal check, because the next lines index into the list; going on with an empty list would
    // read out of bounds.
    ASSERT_EQ(tip.lines.size(), 1);
    EXPECT_EQ(tip.lines[0].text, u"P-100: 120 adet (%64 • 28,5 sn)"_s);
    EXPECT_EQ(tip.lines[0].color, (RgbColor{10, 20, 30}));
    // A part with a count but no value still has its line.
    EXPECT_EQ(daily.tooltip(8).lines.size(), 2);
    EXPECT_EQ(daily.tooltip(8).lines[1].text, u"K: 3,5 kg (%0 • 10,0 sn)"_s);
    const ChartTooltip empty = daily.tooltip(0);
    ASSERT_EQ(empty.lines.size(), 1);
    EXPECT_EQ(empty.lines[0].text, u"Kayıt yok"_s);
    EXPECT_FALSE(empty.lines[0].color);

    // Bucket 3 is three days after Monday the 10th, hence Thursday the 13th. 7.25 is exact in
    // binary, so it pins the rounding of ties upwards to 7,3. The average is (7.25 + 7.75) / 2 =
    // 7.5.
    const ProductionChartModel weekly(
        chart(ChartPeriod::weekly, parts, {{3, 0, 7.25, 120, 28.5}, {4, 0, 7.75, 12, 1}}));
    EXPECT_EQ(weekly.tooltip(3).header, u"13.03.2025 Perşembe"_s);
    EXPECT_EQ(weekly.tooltip(3).lines[0].text, u"P-100: 120 adet (7,3 saat)"_s);
    EXPECT_EQ(weekly.averageLabel(), std::optional<QString>(u"Ort. 7,5 sa"_s));

    // The legend still has counts of 120 and 3.5, but no cell does: bar labels and tooltips must
    // follow the cells, and the average is absent rather than 0.
    const ProductionChartModel zero(chart(ChartPeriod::daily, parts, {}));
    EXPECT_FALSE(zero.averageLabel());
    for (int b = 0; b < 24; ++b) {
        EXPECT_EQ(zero.barTotalLabel(b), QString());
        EXPECT_EQ(zero.tooltip(b).lines[0].text, u"Kayıt yok"_s);
    }
}

TEST(ProductionChartModel, HitTestFindsTheSliceAndLeavesTheMarginWithoutPart)
{
    // Bucket 5: part A has no value, so the bottom slice is B's; C on top. 2 px per point.
    const QList<PartLegend> parts{part(u"A"_s, 1, 1), part(u"B"_s, 1, 1), part(u"C"_s, 1, 1)};
    const ProductionChartModel m(
        chart(ChartPeriod::daily, parts, {{5, 1, 30, 1, 1}, {5, 2, 20, 1, 1}, {6, 0, 0, 5, 1}}));
    // Centre of bucket 5's bar. At 11 px wide it spans x 104.5 to 115.5; B's 30 points cover y 158
    // to 218 and C's 20 points y 118 to 158.
    const double cx = 5 * 20 + 10;
    EXPECT_DOUBLE_EQ(m.barWidth(kPlot), 11);
    struct Case {
        const char* name;
        QPointF point;
        // Two kinds of miss are kept apart: nullopt means nothing was hit, while a ChartHit
        // without a part means the bucket was hit but no slice.
        std::optional<ChartHit> hit;
    };
    // Sideways, a point 3 px outside the bar still counts as its slice, while x 100, 4.5 px away,
    // does not. Upwards, 3 px above the top gives the bucket and 6 px gives nothing. Bucket 6 has
    // a count but no height, so 2 px above the baseline it is reachable through that same margin.
    const Case cases[] = {
        {"bottom slice is the next part with a value", {cx, 218 - 10}, ChartHit{5, u"B"_s}},
        {"top slice", {cx, 218 - 90}, ChartHit{5, u"C"_s}},
        {"just beside the bar", {cx + 5.5 + 3, 218 - 10}, ChartHit{5, u"B"_s}},
        {"within 4 px above the top: no part", {cx, 218 - 100 - 3}, ChartHit{5, std::nullopt}},
        {"higher up on the track: nothing", {cx, 218 - 100 - 6}, std::nullopt},
        {"bar of height 0: no part", {6 * 20 + 10, 218 - 2}, ChartHit{6, std::nullopt}},
        {"between bars: nothing", {5 * 20, 218 - 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.hitTest(kPlot, c.point), c.hit);
    }
    // Bar widths stay between 6 and 24.
    EXPECT_DOUBLE_EQ(m.barWidth(QRectF(0, 0, 100, 100)), 6);
    // Slots of 100 px would give 55 at the same 11-in-20 share, so the upper limit applies. In the
    // check before, slots are about 4.2 px and the lower limit wins, even over the slot's own
    // width.
    EXPECT_DOUBLE_EQ(m.barWidth(QRectF(0, 0, 2400, 100)), 24);
}

TEST(ProductionChartModel, BreakdownSortsByCountAndSharesTheTotal)
{
    // No cells at all: the breakdown works from the legend counts, which sum to 50.04.
    ProductionChartData d =
        chart(ChartPeriod::daily,
              {part(u"A"_s, 10, 1), part(u"B"_s, 30, 1), part(u"C"_s, 10, 29.4), part(u"D"_s, 0.04, 1)}, {});
    const ProductionChartModel m(d);
    // Largest count first; A and C tie at 10 and keep their legend order.
    EXPECT_EQ(m.breakdownOrder(), (QList<int>{1, 0, 2, 3}));
    EXPECT_TRUE(m.showsProportionBar());
    // Segment weights are counts in whole tenths, so 30 becomes 300. D's 0.04 rounds to 0 and
    // drops out of the bar, though it stays in the breakdown order.
    EXPECT_EQ(m.proportionSegments(), (QList<std::pair<int, qint64>>{{1, 300}, {0, 100}, {2, 100}}));
    // 30 / 50.04 is 59.95 %, shown as 60; D's 0.08 % shows as 0.
    EXPECT_EQ(m.sharePercent(1), 60);
    EXPECT_EQ(m.sharePercent(3), 0);
    EXPECT_EQ(m.legendTooltip(2), u"C\n10 adet • %20 • ort. 29 sn"_s);

    const ProductionChartModel single(chart(ChartPeriod::daily, {part(u"A"_s, 7, 1)}, {}));
    EXPECT_FALSE(single.showsProportionBar());
    EXPECT_EQ(single.sharePercent(0), 100);
}

TEST(ProductionChartModel, FiveTilesPerPeriod)
{
    const QList<PartLegend> parts{part(u"A"_s, 120, 30), part(u"B"_s, 80, 20)};
    // Gives the nested braces in the table a concrete element type, so each row can be written as
    // a plain list of tiles.
    const auto tiles = [](std::initializer_list<StatTile> l) {
        return QList<StatTile>(l);
    };
    struct Case {
        const char* name;
        ProductionChartData data;
        QList<StatTile> tiles;
    };
    // Daily: bars of 60 and 60-beating 50 + 40 = 90 average 75, and hour 9 is the best; the mean
    // time is weighted by count, (120 × 30 + 80 × 20) / 200 = 26. Weekly: 22 hours and 200 pieces
    // over 3 worked days give 7,3 and 67. In two units, each count is divided by all worked days,
    // so 5 / 2 shows as 3 and 2.5 / 2 as 1,3. Without work, the ratios fall back to 0 or a dash
    // instead of dividing by zero.
    const Case cases[] = {
        {"daily", chart(ChartPeriod::daily, parts, {{7, 0, 60, 100, 30}, {9, 0, 50, 20, 30}, {9, 1, 40, 80, 20}}),
         tiles({{u"TOPLAM"_s, u"200"_s, u"adet"_s, u"inventory_2"_s, StatAccent::brand},
                {u"ORTALAMA VERİM"_s, u"%75"_s, u"çalışılan saatlerde"_s, u"speed"_s, StatAccent::green},
                {u"ÇALIŞILAN SAAT"_s, u"2"_s, u"/ 24"_s, u"schedule"_s, StatAccent::amber},
                {u"ORTALAMA SÜRE"_s, u"26,0"_s, u"sn"_s, u"timer"_s, StatAccent::violet},
                {u"EN VERİMLİ SAAT"_s, u"09:00"_s, u"%90"_s, u"trending_up"_s, StatAccent::cyan}})},
        {"daily without work", chart(ChartPeriod::daily, {part(u"A"_s, 0, 0)}, {}),
         tiles({{u"TOPLAM"_s, QString(), std::nullopt, u"inventory_2"_s, StatAccent::brand},
                {u"ORTALAMA VERİM"_s, u"%0"_s, u"çalışılan saatlerde"_s, u"speed"_s, StatAccent::green},
                {u"ÇALIŞILAN SAAT"_s, u"0"_s, u"/ 24"_s, u"schedule"_s, StatAccent::amber},
                {u"ORTALAMA SÜRE"_s, u"0,0"_s, u"sn"_s, u"timer"_s, StatAccent::violet},
                {u"EN VERİMLİ SAAT"_s, u"—"_s, std::nullopt, u"trending_up"_s, StatAccent::cyan}})},
        {"weekly, 3 of 7 days",
         chart(ChartPeriod::weekly, parts, {{0, 0, 8, 100, 30}, {1, 0, 6.5, 20, 30}, {4, 1, 7.5, 80, 20}}),
         tiles({{u"TOPLAM"_s, u"200"_s, u"adet"_s, u"inventory_2"_s, StatAccent::brand},
                {u"TOPLAM ÇALIŞMA"_s, u"22,0"_s, u"saat"_s, u"speed"_s, StatAccent::green},
                {u"ÇALIŞILAN GÜN"_s, u"3"_s, u"/ 7"_s, u"event_available"_s, StatAccent::amber},
                {u"GÜNLÜK ORTALAMA"_s, u"67"_s, u"adet"_s, u"bar_chart"_s, StatAccent::violet},
                {u"GÜNLÜK ÇALIŞMA"_s, u"7,3"_s, u"saat"_s, u"schedule"_s, StatAccent::cyan}})},
        {"monthly in two units",
         chart(ChartPeriod::monthly, {part(u"A"_s, 5, 1), part(u"K"_s, 2.5, 1, CountFormat(1, u"kg"_s))},
               {{0, 0, 4, 5, 1}, {30, 1, 2, 2.5, 1}}, QDate(2025, 3, 1)),
         tiles({{u"TOPLAM"_s, u"5 adet · 2,5 kg"_s, std::nullopt, u"inventory_2"_s, StatAccent::brand},
                {u"TOPLAM ÇALIŞMA"_s, u"6,0"_s, u"saat"_s, u"speed"_s, StatAccent::green},
                {u"ÇALIŞILAN GÜN"_s, u"2"_s, u"/ 31"_s, u"event_available"_s, StatAccent::amber},
                {u"GÜNLÜK ORTALAMA"_s, u"3 adet · 1,3 kg"_s, std::nullopt, u"bar_chart"_s, StatAccent::violet},
                {u"GÜNLÜK ÇALIŞMA"_s, u"3,0"_s, u"saat"_s, u"schedule"_s, StatAccent::cyan}})},
        {"monthly without work", chart(ChartPeriod::monthly, {part(u"A"_s, 0, 0)}, {}, QDate(2024, 2, 1)),
         tiles({{u"TOPLAM"_s, QString(), std::nullopt, u"inventory_2"_s, StatAccent::brand},
                {u"TOPLAM ÇALIŞMA"_s, u"0,0"_s, u"saat"_s, u"speed"_s, StatAccent::green},
                {u"ÇALIŞILAN GÜN"_s, u"0"_s, u"/ 29"_s, u"event_available"_s, StatAccent::amber},
                {u"GÜNLÜK ORTALAMA"_s, u"—"_s, std::nullopt, u"bar_chart"_s, StatAccent::violet},
                {u"GÜNLÜK ÇALIŞMA"_s, u"0,0"_s, u"saat"_s, u"schedule"_s, StatAccent::cyan}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<StatTile> got = ProductionChartModel::stats(c.data);
        // Must be fatal, since the loop indexes both lists by the same position. It ends the whole
        // test, so later cases do not run after a mismatch in size.
        ASSERT_EQ(got.size(), c.tiles.size());
        for (int i = 0; i < got.size(); ++i) {
            // Adds the tile's position to the case name in a failure message; comparing field by
            // field then shows which part of the tile differs.
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].label, c.tiles[i].label);
            EXPECT_EQ(got[i].value, c.tiles[i].value);
            EXPECT_EQ(got[i].suffix, c.tiles[i].suffix);
            EXPECT_EQ(got[i].icon, c.tiles[i].icon);
            EXPECT_EQ(got[i].accent, c.tiles[i].accent);
        }
    }
}
