// Reading a 5,000-row import workbook (goal < 1 s) and paging 200 assignment rows over 1 M rows.
// Run with the test database's env.sh sourced (the paging case reloads the test schema and fills it):
//   build/test/bench/bench_personel_import_bench
#include "data/import_workbook.h"
#include "data/personel_repository.h"
#include "db_test_support.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kOrderRows = 5000;

// A workbook as a user would fill it: shared strings, numbers and date cells.
QByteArray bigWorkbook()
{
    TempFolder folder;
    const QByteArray path = folder.file(u"big.xlsx"_s).toLocal8Bit();
    lxw_workbook* wb = workbook_new(path.constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    for (int c = 0; c < kImportHeaders.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kImportHeaders[c].toUtf8().constData(), nullptr);
    lxw_datetime due{2027, 1, 1, 0, 0, 0};
    for (int r = 1; r <= kOrderRows; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, QByteArray("IE-" + QByteArray::number(r)).constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, "Acme Makina", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, "PARCA-01", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 3, 100 + r, nullptr);
        worksheet_write_datetime(ws, lxw_row_t(r), 4, &due, date);
        worksheet_write_string(ws, lxw_row_t(r), 5, "A01, A02", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 6, "Gece vardiyasında", nullptr);
    }
    workbook_close(wb);
    return folder.read(u"big.xlsx"_s);
}

void BM_ReadImport5000(benchmark::State& state)
{
    const QByteArray bytes = bigWorkbook();
    const QMap<QString, QString> machines{{u"A01"_s, u"A01"_s}, {u"A02"_s, u"A02"_s}};
    for (auto _ : state) {
        const QList<ImportRow> rows = readImport(bytes, {u"Acme Makina"_s}, {}, machines, {u"PARCA-01"_s});
        if (rows.size() != kOrderRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kOrderRows);
}

void BM_AssignmentPage(benchmark::State& state)
{
    static bool filled = false;
    if (!filled) {
        resetDatabase();
        AdminConnection admin;
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT) VALUES ('M1', 'Pres 1'), ('M2', 'Pres 2')"_s);
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD) SELECT seq, CONCAT('Kişi ', seq) FROM seq_1_to_50"_s);
        admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) "
                   "SELECT 1 + seq % 50, IF(seq % 2, 'M1', 'M2'), '2020-01-01' + INTERVAL seq * 7 MINUTE, "
                   "'2020-01-01' + INTERVAL seq * 7 + 5 MINUTE, 'ahmet' FROM seq_0_to_999999"_s);
        filled = true;
    }
    TempFolder folder;
    auto db = openTestDatabase(folder);
    PersonelRepository repo(*db);
    AssignmentFilter filter;
    filter.machineIds = {u"M1"_s, u"M2"_s};
    const int offset = int(state.range(0));
    for (auto _ : state) {
        const QList<PersonelAssignment> page = run(repo.searchAssignments(filter, false, AssignmentSort::start, offset));
        benchmark::DoNotOptimize(page);
    }
    run(db->close());
}

BENCHMARK(BM_ReadImport5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssignmentPage)->Arg(0)->Arg(200)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
