// The part-assignment page: filtering 5,000 part codes per keystroke (the panel's runs: panel_runs_bench).
// Run:  QT_QPA_PLATFORM=offscreen build/rel/bench/bench_ui_part_assign_bench
#include "ui/assign/part_assign_logic.h"
#include "ui/theme.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

void BM_FilterPartsPerKeystroke(benchmark::State& state)
{
    QList<Part> parts;
    for (int i = 0; i < 5000; ++i) {
        Part p;
        // Codes are padded to five digits, P-00000 to P-04999, so all of them begin with "P-0",
        // 1,000 with "P-01" and 100 with "P-012".
        p.partId = u"P-%1"_s.arg(i, 5, 10, QChar(u'0'));
        p.text = u"İş parçası numara %1 flanş ve kapak"_s.arg(i);
        parts << p;
    }
    DataGrid grid;
    grid.resize(1200, 700);
    // The entries go from broad to narrow matches on the code, then to a word that stands in every
    // part's text. Iterations take them in turn, so the reported time is an average over short and
    // long results.
    const QStringList keystrokes{u"p"_s, u"p-"_s, u"p-0"_s, u"p-01"_s, u"p-012"_s, u"fla"_s, u"flanş"_s, u""_s};
    int k = 0;
    for (auto _ : state) {
        const QList<Part> filtered = filterParts(parts, keystrokes[k++ % keystrokes.size()]);
        // The configuration is built anew for each keystroke because setConfig is given it by
        // move.
        DataGridConfig config;
        config.columns = {{u"İş Kodu"_s, 3, false, {}}, {u"İş Tanımı"_s, 6, false, {}}};
        config.rowCount = int(filtered.size());
        config.cells = [&filtered](int row) {
            return QList<GridCell>{GridCell(filtered[row].partId), GridCell(filtered[row].text)};
        };
        grid.setConfig(std::move(config));
        benchmark::DoNotOptimize(filtered);
    }
}

} // namespace

BENCHMARK(BM_FilterPartsPerKeystroke)->Unit(benchmark::kMillisecond);
