// The production chart and the data grid, without a database: the chart model of a month with 10 parts,
// one paint of the chart at 1600 × 900, and a 10,000-row grid reset and repainted in full.
// Run:  QT_QPA_PLATFORM=offscreen build/rel/bench/bench_ui_graphs_bench
#include "ui/graphs/production_chart.h"
#include "ui/graphs/production_chart_model.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// March 2025, 10 parts, every part working some hours every day.
ProductionChartData monthWithTenParts()
{
    ProductionChartData d;
    d.period = ChartPeriod::monthly;
    d.start = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
    const int days = 31, parts = 10;
    for (int i = 1; i <= days; ++i)
        d.labels.append(QString::number(i));
    for (int p = 0; p < parts; ++p)
        d.parts.append({u"P-%1"_s.arg(p), u"Parça %1"_s.arg(p), 30.0 + p, 1000.0 * (p + 1),
                        p % 3 == 0 ? CountFormat(1, u"kg"_s) : CountFormat(), fallbackPartColor(u"P-%1"_s.arg(p))});
    // All three tables are indexed by day first and part second, and start as 31 × 10 zeros.
    d.values = d.counts = d.avgSeconds = QList<QList<double>>(days, QList<double>(parts, 0.0));
    for (int b = 0; b < days; ++b)
        for (int p = 0; p < parts; ++p) {
            // A part rests on every fourth day, staggered by its index; otherwise it gets 1.5, 2.5
            // or 3.5. On the first day parts 0, 4 and 8 are zero and the other seven add up to
            // 16.5, so bars have differing numbers of slices.
            d.values[b][p] = (b + p) % 4 == 0 ? 0 : 1.5 + (p % 3);
            d.counts[b][p] = 40 + b + p;
            d.avgSeconds[b][p] = 28.5 + p;
            // Totals are added under each part's own format, because parts 0, 3, 6 and 9 count in
            // kg and the other six in the default format.
            d.totals.add(d.parts[p].format, d.counts[b][p]);
        }
    return d;
}

void BM_ChartModelMonthTenParts(benchmark::State& state)
{
    const ProductionChartData data = monthWithTenParts();
    const QRectF plot(60, 80, 1500, 700);
    for (auto _ : state) {
        // The model is constructed inside the loop, so its set-up is measured together with the
        // questions a paint asks of it.
        ProductionChartModel model(data);
        // What one paint asks of the model besides construction.
        for (int b = 0; b < model.bucketCount(); ++b) {
            benchmark::DoNotOptimize(model.barRect(plot, b));
            benchmark::DoNotOptimize(model.barTotalLabel(b));
            for (int p : model.slicesOf(b))
                benchmark::DoNotOptimize(model.sliceLabel(b, p));
        }
        benchmark::DoNotOptimize(model.proportionSegments());
        benchmark::DoNotOptimize(ProductionChartModel::stats(data));
    }
}

void BM_ChartPaint1600x900(benchmark::State& state)
{
    ProductionChart chart;
    chart.resize(1600, 900);
    chart.setData(monthWithTenParts());
    // Ends the animation started by new data, so each iteration paints the finished chart and not
    // some stage of it.
    chart.finishAnimation();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (auto _ : state) {
        // The chart's own painting, without the window background fill that render() adds by default.
        chart.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        // Makes the compiler treat the image's pixels as read, so the painting cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
}

void BM_Grid10000RowsResetAndRepaint(benchmark::State& state)
{
    DataGrid grid;
    grid.resize(1600, 900);
    DataGridConfig cfg;
    // Six columns, so the cells callback below must return six cells for each row, in this same
    // order.
    cfg.columns = {GridColumn{u"Tarih"_s, 12, false, 1},  GridColumn{u"Personel"_s, 22, false, 2},
                   GridColumn{u"Makina"_s, 12, false, 3}, GridColumn{u"Başlangıç"_s, 9, false, std::nullopt},
                   GridColumn{u"Bitiş"_s, 12, false, 4},  GridColumn{u"Süre"_s, 8, true, 5}};
    // Cells are made on request from the row number, so no 10,000-row table is held here and the
    // cost of building the strings falls into the measurement.
    cfg.cells = [](int r) {
        return QList<GridCell>{u"14.12.2026"_s, u"Personel %1"_s.arg(r), u"CNC-%1"_s.arg(r % 40), u"07:30"_s,
                               u"15:30"_s,      QString::number(r % 480)};
    };
    // Row 3 is selected and the even rows are checked, so both states appear among the rows at the
    // top of the grid.
    cfg.selected = [](int r) {
        return r == 3;
    };
    cfg.onCheck = [](int, bool) {
    };
    cfg.checked = [](int r) {
        return r % 2 == 0;
    };
    cfg.onSort = [](int) {
    };
    cfg.onLoadMore = [] {
    };
    cfg.emptyText = u"Kayıt yok"_s;
    // At 40 pixels a row, a height of 900 has room for 22.5 rows, so only a small part of the
    // 10,000 can be seen in one repaint.
    cfg.rowHeight = 40;
    grid.show();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    // Counts iterations to switch the row count between 10,000 and 10,001; with a constant count
    // the reset would not be part of every iteration.
    int n = 0;
    for (auto _ : state) {
        // A new row count resets the model.
        cfg.rowCount = 10000 + (n++ % 2);
        grid.setConfig(cfg);
        // DrawChildren alone leaves out the window background, so the time is that of the grid and
        // its child widgets.
        grid.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_ChartModelMonthTenParts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartPaint1600x900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid10000RowsResetAndRepaint)->Unit(benchmark::kMillisecond);
