// Reading a 5,000-row import workbook (goal < 1 s); the assignment search has its own benchmark.
//   build/rel/bench/bench_personel_import_bench
#include "data/import_workbook.h"
#include "db_test_support.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Writes a workbook to a temporary folder, takes it back as bytes and times readImport on those
// bytes alone, so neither building the file nor disk access is measured. The customer, machines
// and part handed to the reader are the ones written into the rows.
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
    // Row 0 holds the headers, so the data fills rows 1 to 5000; row 1 gets IE-1 and the number
    // 101.
    for (int r = 1; r <= kOrderRows; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, QByteArray("IE-" + QByteArray::number(r)).constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, "Acme Makina", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, "PARCA-01", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 3, 100 + r, nullptr);
        worksheet_write_datetime(ws, lxw_row_t(r), 4, &due, date);
        worksheet_write_string(ws, lxw_row_t(r), 5, "A01, A02", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 6, "Gece vardiyasında", nullptr);
    }
    // libxlsxwriter writes the file only here and frees the workbook with its sheet and format, so
    // the read must follow it, while folder still exists.
    workbook_close(wb);
    return folder.read(u"big.xlsx"_s);
}

void BM_ReadImport5000(benchmark::State& state)
{
    const QByteArray bytes = bigWorkbook();
    const QMap<QString, QString> machines{{u"A01"_s, u"A01"_s}, {u"A02"_s, u"A02"_s}};
    for (auto _ : state) {
        const QList<ImportRow> rows = readImport(bytes, {u"Acme Makina"_s}, {}, machines, {u"PARCA-01"_s});
        // The sheet has 5001 rows with its header, and exactly 5000 must come back; any other
        // count marks the run as an error.
        if (rows.size() != kOrderRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kOrderRows);
}

BENCHMARK(BM_ReadImport5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
