// The part-assignment page: the machine panel's runs of one machine over 30 days of 10 s cycles (259,200 mylog
// records, a part change every 4 hours), and filtering 5,000 part codes per keystroke.
// Run with the test database's env.sh sourced:  QT_QPA_PLATFORM=offscreen build/rel/bench/bench_ui_part_assign_bench
// The records are written once into Talvoro.mylog (machine PANELBENCH) and kept for later runs.
#include "data/assign_repository.h"
#include "db_test_support.h"
#include "run_task.h"
#include "ui/assign/part_assign_logic.h"
#include "ui/theme.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRecords = 30 * 8640;
const QString kMachine = u"PANELBENCH"_s;
const QDateTime kNow(QDate(2024, 3, 31), QTime(23, 59, 50));

QString runsSql()
{
    const QDateTime from = historyFrom(u"YONETICI"_s, kNow);
    return u"SELECT PARTID, KATSAYI, MIN(TIMEID) AS S, MAX(TIMEID) AS E, COUNT(*) AS N FROM (SELECT PARTID, KATSAYI, "
           "TIMEID, SUM(YENI) OVER (ORDER BY TIMEID, INDEXALANI) AS GRUP FROM (SELECT PARTID, KATSAYI, TIMEID, "
           "INDEXALANI, IF(PARTID <=> LAG(PARTID) OVER W AND KATSAYI = LAG(KATSAYI) OVER W AND "
           "TIMESTAMPDIFF(SECOND, LAG(TIMEID) OVER W, TIMEID) <= 1800, 0, 1) AS YENI FROM mylog WHERE "
           "MACHINEID='%1' AND TARIH BETWEEN '%2' AND '%3' AND TIMEID BETWEEN '%4' AND '%5' WINDOW W AS (ORDER BY "
           "TIMEID, INDEXALANI)) A) B GROUP BY GRUP, PARTID, KATSAYI ORDER BY S"_s.arg(
               kMachine, from.date().addDays(-1).toString(Qt::ISODate), kNow.date().addDays(1).toString(Qt::ISODate),
               from.toString(u"yyyy-MM-dd HH:mm:ss"_s), kNow.toString(u"yyyy-MM-dd HH:mm:ss"_s));
}

void seedOnce()
{
    AdminConnection admin;
    const int have = admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID = 'PANELBENCH'"_s).toInt();
    if (have != kRecords) {
        admin.exec(u"DELETE FROM mylog WHERE MACHINEID = 'PANELBENCH'"_s);
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
                   "SELECT 'PANELBENCH', DATE(T), T, CONCAT('P', (seq DIV 1440) % 7), 1, 10 "
                   "FROM (SELECT seq, TIMESTAMP('2024-03-02 00:00:00') + INTERVAL seq * 10 SECOND AS T "
                   "FROM seq_0_to_259199) S"_s);
        admin.exec(u"ANALYZE TABLE mylog"_s);
    }
    // The plan of the panel's statement: the machine-time index, read from the index alone.
    for (const auto& row : admin.rows(u"EXPLAIN "_s + runsSql()))
        std::fprintf(stderr, "EXPLAIN: table=%s type=%s key=%s rows=%s extra=%s\n", qPrintable(row[2]),
                     qPrintable(row[3]), qPrintable(row[5]), qPrintable(row[8]), qPrintable(row[9]));
}

void BM_PanelRuns30Days(benchmark::State& state)
{
    seedOnce();
    TempFolder folder;
    std::unique_ptr<AppDatabase> db = openTestDatabase(folder);
    AssignRepository repo(*db);
    const QDateTime from = historyFrom(u"YONETICI"_s, kNow);
    for (auto _ : state) {
        const QList<PartRun> runs = run(repo.runs(kMachine, from, kNow, 1800));
        const QList<RunDay> days = splitRunsByDay(runs, from, kNow);
        benchmark::DoNotOptimize(days);
        state.counters["runs"] = double(runs.size());
    }
    run(db->close());
}

void BM_FilterPartsPerKeystroke(benchmark::State& state)
{
    QList<Part> parts;
    for (int i = 0; i < 5000; ++i) {
        Part p;
        p.partId = u"P-%1"_s.arg(i, 5, 10, QChar(u'0'));
        p.text = u"İş parçası numara %1 flanş ve kapak"_s.arg(i);
        parts << p;
    }
    DataGrid grid;
    grid.resize(1200, 700);
    const QStringList keystrokes{u"p"_s, u"p-"_s, u"p-0"_s, u"p-01"_s, u"p-012"_s, u"fla"_s, u"flanş"_s, u""_s};
    int k = 0;
    for (auto _ : state) {
        const QList<Part> filtered = filterParts(parts, keystrokes[k++ % keystrokes.size()]);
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

BENCHMARK(BM_PanelRuns30Days)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterPartsPerKeystroke)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
