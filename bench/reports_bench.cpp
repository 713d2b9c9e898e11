// Report documents at their largest: a 5,000-row work table (about a hundred PDF pages), exactly a hundred pages
// built from the document to the bytes, and a 100,000-cell cross table. Reports bytes and peak memory beside the times.
// No database:  QT_QPA_PLATFORM=offscreen build/rel/bench/bench_reports_bench

#include "reports/report_excel.h"
#include "reports/report_pdf.h"
#include "run_benchmarks.h"

#include <QGuiApplication>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the number from the VmHWM line, which the kernel gives in kB, or 0 when it cannot be read.
// The peak belongs to the whole process and does not fall between benchmarks, so a later figure
// includes what earlier ones reached.
long peakRssKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Rows depend only on their index, so every run lays out the same text. Row 23 gets M3, CNC-03
// Torna, a count of 123 and the unit adet; row 24 gets kg, as every third row does.
QList<ReportRow> workRows(int count)
{
    QList<ReportRow> rows;
    for (int i = 0; i < count; ++i) {
        ReportRow r;
        r.machineId = u"M%1"_s.arg(i % 20);
        r.machineName = u"CNC-%1 Torna"_s.arg(i % 20, 2, 10, QChar(u'0'));
        r.part = u"Flanş Ø80 kapak gövde %1"_s.arg(i);
        r.count = 100 + i;
        r.format = CountFormat(i % 3 == 0 ? 2 : 0, i % 3 == 0 ? u"kg"_s : u"adet"_s);
        r.average = 11.78;
        r.target = 12;
        // The three times agree with each other: 6:10:05 of processing and 1:19:55 of stop make
        // 7:30:00.
        r.powerOn = u"7:30:00"_s;
        r.processing = u"6:10:05"_s;
        r.stop = u"1:19:55"_s;
        r.efficiency = 96.5;
        rows << r;
    }
    return rows;
}

void BM_WorkTablePdf(benchmark::State& state)
{
    // Rows and document are made before the loop, so the time covers only theme, layout and
    // rendering.
    const QList<ReportRow> rows = workRows(int(state.range(0)));
    const PdfDocument doc = ReportPdf::dailyDocument(u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU / 14.12.2026"_s, rows);
    QByteArray bytes;
    int pages = 0;
    for (auto _ : state) {
        const PdfTheme theme = ReportPdf::_theme();
        const PdfLayout layout = layoutPdf(doc, theme);
        bytes = renderPdf(doc, layout, theme);
        pages = int(layout.pages.size());
    }
    state.counters["pages"] = pages;
    state.counters["file_kb"] = double(bytes.size()) / 1024.0;
    state.counters["peak_rss_mb"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_WorkTablePdf)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Exactly one hundred pages of the work table, from the document to the file's bytes.
void BM_HundredPagePdf(benchmark::State& state)
{
    const PdfTheme theme = ReportPdf::_theme();
    const QString title = u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU / 14.12.2026"_s;
    // Rows per page from a sample, then the row count that fills the hundredth page.
    const int perPage = 1000 / int(layoutPdf(ReportPdf::dailyDocument(title, workRows(1000)), theme).pages.size());
    int count = perPage * 100;
    PdfDocument doc = ReportPdf::dailyDocument(title, workRows(count));
    // Climbs in tens to at least a hundred pages; the next loop then takes single rows off if that
    // overshot. In the 49-row example it stops at 4,860 rows. The count changes inside the call,
    // so it always matches the document.
    while (layoutPdf(doc, theme).pages.size() < 100)
        doc = ReportPdf::dailyDocument(title, workRows(count += 10));
    while (layoutPdf(doc, theme).pages.size() > 100)
        doc = ReportPdf::dailyDocument(title, workRows(count -= 1));
    QByteArray bytes;
    for (auto _ : state)
        bytes = ReportPdf::build(doc);
    // Laid out once more after the timing, so the counter shows the pages of the document that was
    // built.
    state.counters["pages"] = double(layoutPdf(doc, theme).pages.size());
    state.counters["rows"] = count;
    state.counters["file_kb"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_HundredPagePdf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CrossTableXlsx(benchmark::State& state)
{
    const int machines = 100;
    // 100,000 cells over 100 machines make 1,000 part rows. A size that is not a multiple of 100
    // is rounded down, and the cells counter reports the rounded figure.
    const int parts = int(state.range(0)) / machines;
    CrossTable table;
    for (int m = 0; m < machines; ++m)
        table.machineNames << u"MAKİNA-%1"_s.arg(m);
    for (int p = 0; p < parts; ++p) {
        CrossTable::Line line{
            u"Parça %1"_s.arg(p), CountFormat(p % 4 == 0 ? 2 : 0, p % 4 == 0 ? u"kg"_s : u"adet"_s), {}};
        // One value per machine, in the order of machineNames. Part 10 on machine 5 gives 85.25;
        // the quarter keeps every cell fractional and above zero.
        for (int m = 0; m < machines; ++m)
            line.values << (p * 7 + m * 3) % 500 + 0.25;
        table.rows << line;
    }
    QByteArray bytes;
    for (auto _ : state)
        bytes = ReportExcel::crossTable(u"AYLIK ÇAPRAZ TABLO   ARALIK-2026"_s, table);
    state.counters["cells"] = double(parts) * machines;
    state.counters["file_kb"] = double(bytes.size()) / 1024.0;
    state.counters["peak_rss_mb"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_CrossTableXlsx)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform plugin when constructed. A
    // platform already set by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
