// The PDF and XLSX report documents: number texts, the layout of the page flow, the PDFs read back with
// poppler's tools and the workbooks with the project's own reader.

#include "core/clock.h"
#include "core/errors.h"
#include "data/xlsx_reader.h"
#include "data/xlsx_writer.h"
#include "file_size_limit.h"
#include "reports/report_excel.h"
#include "reports/report_files.h"
#include "reports/report_pdf.h"
#include "pdf_file.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a row whose times, average, target and efficiency are the same for all callers, so a test
// varies just the machine, part, count, unit and day. A count of std::nullopt stands for a row
// without a count, which is not the same as 0.
ReportRow reportRow(const QString& machineId, const QString& machine, const QString& part, std::optional<double> count,
                    CountFormat format = CountFormat(0, u"adet"_s), QDate day = QDate(2026, 12, 14))
{
    ReportRow r;
    r.machineId = machineId;
    r.machineName = machine;
    r.part = part;
    r.count = count;
    r.format = std::move(format);
    r.day = QDateTime(day, QTime(0, 0));
    r.dayName = u"Pazartesi"_s;
    // These values have more decimals than the report prints: the daily PDF test expects 11.784 as
    // 11,78 and 96.56 as %96,6.
    r.average = 11.784;
    r.target = 12;
    r.powerOn = u"7:30:00"_s;
    r.processing = u"6:10:05"_s;
    r.stop = u"-0:05:00"_s;
    r.efficiency = 96.56;
    return r;
}

// Builds an order with its risk already set, so the tests do not depend on how a risk is worked
// out. Customer and part texts are derived from the number and the part id.
OrderView order(const QString& no, OrderRisk risk, QDate due, double target, std::optional<double> produced,
                OrderStatus status = OrderStatus::Open, const QString& part = u"P1"_s)
{
    OrderView v;
    v.order.orderNo = no;
    v.order.customerName = u"Müşteri "_s + no;
    v.order.partId = part;
    v.order.partText = u"Parça "_s + part;
    v.order.target = target;
    // The 45 seconds are there to be lost: the workbook test expects 08:30 in the start column.
    v.order.start = QDateTime(QDate(2026, 12, 1), QTime(8, 30, 45));
    v.order.due = due;
    v.order.status = status;
    v.risk = risk;
    // Without a produced amount the progress stays unset, and the documents then leave the
    // progress columns blank. An amount of 0 does set it, so the two cases can be told apart.
    if (produced) {
        OrderProgress p;
        p.add(u"M1"_s, QDate(2026, 12, 2), *produced, false);
        v.progress = p;
    }
    return v;
}

// A numeric cell's value, whole or decimal.
double number(const XlsxCell* cell)
{
    // A missing cell yields a value that no test expects, so the comparison fails instead of
    // dereferencing a null pointer.
    if (!cell)
        return -1e9;
    // A whole value such as 125 may be read back as an integer cell although a decimal was
    // written, so both kinds are accepted.
    return cell->kind == XlsxCell::Kind::integer ? double(cell->integer) : cell->real;
}

// The texts of a layout page in order.
QStringList pageTexts(const PdfPage& page)
{
    QStringList out;
    for (const PdfItem& item : page.items) {
        if (item.kind == PdfItem::Kind::text)
            out << item.text;
    }
    return out;
}

} // namespace

TEST(ReportNumbers, TiesAndSigns)
{
    struct Case {
        std::optional<double> value;
        int decimals;
        QString text;
    };
    // Ties go away from zero, so 12.5 gives 13 and -12.5 gives -13, and a result that rounds to
    // zero loses its minus sign. 0.125 is exact in binary and is a true tie, giving 0,13; the
    // double nearest to 2.675 lies slightly below it and gives 2,67. There is no thousands
    // separator, and no value gives an empty text.
    const Case cases[] = {
        {12.5, 2, u"12,50"_s}, {12.5, 1, u"12,5"_s},  {12.5, 0, u"13"_s}, {1500, 2, u"1500,00"_s},
        {-12.5, 0, u"-13"_s},  {-0.04, 1, u"0,0"_s},  {-0.4, 0, u"0"_s},  {std::nullopt, 2, u""_s},
        {0.125, 2, u"0,13"_s}, {2.675, 2, u"2,67"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportPdf::_num(c.value, c.decimals), c.text) << c.decimals;
    EXPECT_EQ(ReportPdf::_date(std::nullopt), u""_s);
    EXPECT_EQ(ReportPdf::_date(QDate(2026, 3, 5)), u"05.03.2026"_s);

    struct Qty {
        double value;
        int decimals;
        XlsxValue cell;
    };
    // With 0 decimals the value is a qint64, otherwise a double. The comparison covers the type as
    // well as the number, so a 3.0 in place of the integer 3 would fail.
    const Qty qty[] = {{2.5, 0, qint64(3)}, {-2.5, 0, qint64(-3)}, {1.236, 2, 1.24},
                       {2.675, 2, 2.67},    {7.25, 1, 7.3},        {0.0, 0, qint64(0)}};
    for (const Qty& q : qty)
        EXPECT_EQ(ReportExcel::_qty(q.value, q.decimals), q.cell) << q.value << " " << q.decimals;
    EXPECT_EQ(ReportExcel::_one(7.25), XlsxValue(7.3));
    EXPECT_EQ(ReportExcel::_one(7.24), XlsxValue(7.2));
    EXPECT_EQ(ReportExcel::_one(125), XlsxValue(125.0)); // always a decimal
}

TEST(ReportNames, OnlySafeCharacters)
{
    // A run of other characters becomes a single underscore, so " / " and each dot give one each,
    // while Turkish letters and the hyphen stay. A title made up of nothing else still yields a
    // name, "_.pdf".
    const std::pair<QString, QString> cases[] = {
        {u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU / 13.12.2026"_s, u"MAKİNA_GÜNLÜK_ÇALIŞMA_RAPORU_13_12_2026.pdf"_s},
        {u"/// ..."_s, u"_.pdf"_s},
        {u"Rapor: "_s, u"Rapor_.pdf"_s},
        {u"a-b"_s, u"a-b.pdf"_s},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(documentName(title), name);
    // Slashes, dots, quotes, colon and backslash all fall into such runs, and an underscore beside
    // them joins in: "_../../" shrinks to one "_". No path separator is left that could lead to
    // another folder.
    EXPECT_EQ(safeFileName(u"GunlukRapor_../../etc/\"x\":\\y_2026-12-14"_s, u".xlsx"_s),
              u"GunlukRapor_etc_x_y_2026-12-14.xlsx"_s);
}

TEST(ReportFiles, ChosenPathGetsItsExtensionOnce)
{
    struct Case {
        QString chosen, extension, path;
    };
    // The extension is compared without regard to case and only at the very end of the path, so
    // "rapor.pdf.xlsx" chosen for a PDF still gets ".pdf" added.
    const Case cases[] = {
        {u"/tmp/rapor"_s, u".xlsx"_s, u"/tmp/rapor.xlsx"_s},
        {u"/tmp/rapor.XLSX"_s, u".xlsx"_s, u"/tmp/rapor.XLSX"_s},     // kept in the user's case
        {u"/tmp/rapor.xls"_s, u".xlsx"_s, u"/tmp/rapor.xls.xlsx"_s},  // an older format is no workbook suffix
        {u"/tmp/RAPOR.Pdf"_s, u".pdf"_s, u"/tmp/RAPOR.Pdf"_s},
        {u"/tmp/rapor.pdf.xlsx"_s, u".pdf"_s, u"/tmp/rapor.pdf.xlsx.pdf"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withExtension(c.chosen, c.extension), c.path) << c.chosen.toStdString();
}

TEST(ReportFiles, WrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"rapor.xlsx"_s);
    saveFileAtomically(path, "eski");
    // The second save goes to an existing file and must replace its content entirely.
    saveFileAtomically(path, "yeni içerik");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("yeni içerik"));
    // The folder "yok" does not exist. The save has to report that with an AppError rather than
    // create the folder or return quietly.
    EXPECT_THROW(saveFileAtomically(dir.filePath(u"yok/rapor.xlsx"_s), "x"), AppError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"rapor.xlsx"_s}); // no temporary left
}

// A disk that fills while the workbook is being put together: its library writes each part through a temporary
// file and goes on when a write fails, so a part cut short must not pass for a whole workbook.
TEST(XlsxBookTest, APartCutShortByAFullDiskIsNoWorkbook)
{
    XlsxBook book;
    const int sheet = book.addSheet(u"Uzun"_s);
    // Enough rows of distinct text that the sheet's data cannot fit within the limit set below.
    for (int row = 0; row < 5000; ++row)
        book.write(sheet, 0, row, u"Satır "_s + QString::number(row));
    try {
        // The limit is a local of the try block, so its destructor runs before the handler is
        // entered and before any later test writes a file.
        const FileSizeLimit full(64 * 1024);
        const QByteArray bytes = book.finish();
        ADD_FAILURE() << "a book of " << bytes.size() << " bytes passed";
    } catch (const AppError& e) {
        // The exact message shows that the error was raised for the workbook and is not some other
        // AppError.
        EXPECT_EQ(e.message(), u"Excel dosyası hazırlanamadı."_s);
    }
}

TEST(PdfLayout, LongTablesRepeatTheirHeaderOnEveryPage)
{
    QList<ReportRow> rows;
    // The counts run from 0 to 299, so the total is known in advance: 299 * 300 / 2 = 44850.
    for (int i = 0; i < 300; ++i)
        rows << reportRow(u"M1"_s, u"CNC-01"_s, u"Parça "_s + QString::number(i), i);
    const PdfDocument doc = ReportPdf::dailyDocument(u"Uzun"_s, rows);
    const PdfLayout layout = layoutPdf(doc, ReportPdf::_theme());
    ASSERT_GT(layout.pages.size(), 3);
    int bodyRows = 0;
    for (const PdfPage& page : layout.pages) {
        EXPECT_EQ(page.tableHeaders, 1);
        const QStringList t = pageTexts(page);
        EXPECT_EQ(t.count(u"MAKİNA"_s), 1);
        // Summed over the pages, the machine name must occur once for each of the 300 rows; a row
        // lost or drawn twice at a page break would change the sum.
        bodyRows += t.count(u"CNC-01"_s);
    }
    EXPECT_EQ(bodyRows, 300);
    EXPECT_TRUE(pageTexts(layout.pages.last()).contains(u"TOPLAM"_s));
    EXPECT_TRUE(pageTexts(layout.pages.last()).contains(u"44850 adet"_s)); // 0 + 1 + … + 299

    PdfFile pdf(ReportPdf::build(doc), u"long.pdf"_s);
    // The finished PDF must break its pages just as the layout did, otherwise checks made on the
    // layout would say nothing about the file.
    ASSERT_EQ(pdf.pages(), layout.pages.size());
    for (int p = 1; p <= pdf.pages(); ++p) {
        SCOPED_TRACE(p);
        const QString text = pdf.text(p);
        EXPECT_TRUE(text.contains(u"MAKİNA"_s));
        EXPECT_TRUE(text.contains(u"Sayfa %1 / %2"_s.arg(p).arg(pdf.pages())));
    }
}

// Wherever a page runs out, a heading stands with the first rows of its table, a table of a few rows is not
// split, and no part of a split table holds fewer than four rows.
TEST(PdfLayout, HeadingsKeepTheirFirstRowsAndNoTablePartIsLeftWithAFewRows)
{
    struct Case {
        const char* name;
        int rows;
        bool total;
        bool heading;
    };
    // Six rows and a total make seven, too few for two parts of four, so that table has to stay
    // whole. The 31 rows of the long table can be split, but a break that leaves three of them on
    // a page is wrong.
    const Case cases[] = {
        {"reasons of the stop report: six rows and a total, no heading", 6, true, false},
        {"a heading over one row", 1, false, true},
        {"a heading over a long table", 30, true, true},
    };
    const PdfTheme theme = ReportPdf::_theme();
    for (const Case& c : cases) {
        QList<QStringList> rows;
        for (int i = 1; i <= c.rows; ++i)
            rows << QStringList{u"R%1"_s.arg(i), u"1"_s};
        const PdfTable table = ReportPdf::_table({u"NEDEN"_s, u"FİRE"_s}, rows, {2, 1}, {1}, {},
                                                 c.total ? std::optional(QStringList{u"TOPLAM"_s, u"9"_s})
                                                         : std::nullopt);
        // The first-column texts in drawing order. The total counts as a row of the table, so
        // three rows and the total are enough for a last part.
        const QStringList body = [&] {
            QStringList b;
            for (const QStringList& r : rows)
                b << r.first();
            if (c.total)
                b << u"TOPLAM"_s;
            return b;
        }();
        // Filler of every length, so that the page runs out at each place of the heading and the table.
        for (int filler = 20; filler <= 75; ++filler) {
            SCOPED_TRACE(std::string(c.name) + ", filler " + std::to_string(filler));
            QList<QStringList> fill;
            for (int i = 0; i < filler; ++i)
                fill << QStringList{u"dolgu"_s, u"0"_s};
            QList<PdfElement> content{ReportPdf::_table({u"A"_s, u"B"_s}, fill, {2, 1}, {1}), PdfSpace{14}};
            if (c.heading)
                content << ReportPdf::_heading(u"Nedenlere göre"_s);
            content << table;
            PdfDocument doc = ReportPdf::_document(u"T"_s);
            doc.flows << ReportPdf::_flow(u"T"_s, content);
            const PdfLayout layout = layoutPdf(doc, theme);
            // Maps each label to its page. This works because the labels are unique and the filler
            // and header texts neither begin with R nor equal the other two labels.
            QHash<QString, int> pageOf;
            for (int p = 0; p < layout.pages.size(); ++p)
                for (const QString& t : pageTexts(layout.pages[p]))
                    if (t.startsWith(u'R') || t == u"TOPLAM"_s || t == u"Nedenlere göre"_s)
                        pageOf.insert(t, p);
            // Checks that every label was placed before the lookups below. The operator[] of a
            // QHash inserts a default for a missing key, so a lost row would otherwise pass as
            // standing on page 0.
            ASSERT_EQ(pageOf.size(), body.size() + (c.heading ? 1 : 0));
            // Lengths of the runs of rows that share a page. The first row opens the first run,
            // and a change of page opens a new one, so 27 rows followed by 4 on the next page give
            // {27, 4}.
            QList<int> partSizes{1};
            for (int i = 1; i < body.size(); ++i) {
                if (pageOf[body[i]] == pageOf[body[i - 1]])
                    ++partSizes.last();
                else
                    partSizes << 1;
            }
            if (body.size() < 8) {
                EXPECT_EQ(partSizes.size(), 1);
            }
            // A table with fewer than four rows can only be asked to stand complete, hence the
            // smaller of 4 and its size.
            for (int n : partSizes)
                EXPECT_GE(n, std::min<int>(4, int(body.size())));
            if (c.heading) {
                // Together with the part sizes above, this puts the heading on the page that holds
                // at least the first four rows, or the whole table if it is shorter.
                EXPECT_EQ(pageOf[u"Nedenlere göre"_s], pageOf[body.first()]);
            }
        }
    }
}

// A machine name wrapped on three lines beside a half-empty part column takes room from it; a table whose texts
// all fit keeps the given proportions.
TEST(PdfLayout, AWrappingColumnTakesTheRoomOthersLeave)
{
    const PdfTheme theme = ReportPdf::_theme();
    // Collects the machine column's texts from the first page. A wrapped name shows up as several
    // items, one per line, so a single item with the full name proves that it fitted on one line.
    const auto machineLines = [&](const QList<ReportRow>& rows) {
        const PdfLayout layout = layoutPdf(ReportPdf::dailyDocument(u"T"_s, rows), theme);
        QStringList found;
        for (const PdfItem& item : layout.pages.first().items)
            if (item.kind == PdfItem::Kind::text && (item.text.startsWith(u"CNC"_s) || item.text == u"Kayar"_s
                                                     || item.text == u"Otomat"_s || item.text.contains(u"Kayar"_s)))
                found << item.text;
        return found;
    };
    EXPECT_EQ(machineLines({reportRow(u"M11"_s, u"CNC-07 Kayar Otomat"_s, u"P-100"_s, 120)}),
              QStringList{u"CNC-07 Kayar Otomat"_s});

    // Texts that fit: the header cells stand where the proportions put them.
    const PdfTable fits = ReportPdf::_table({u"A"_s, u"B"_s}, {{u"1"_s, u"2"_s}}, {1, 3}, {});
    PdfDocument doc = ReportPdf::_document(u"T"_s);
    doc.flows << ReportPdf::_flow(u"T"_s, {fits});
    const PdfLayout layout = layoutPdf(doc, theme);
    const double width = pdfPageSize(false).width() - 2 * kPdfMargin;
    for (const PdfItem& item : layout.pages.first().items) {
        if (item.kind == PdfItem::Kind::text && item.text == u"B"_s) {
            // The columns are in the ratio 1 to 3, so the second begins a quarter of the usable
            // width in. The final 4 is the gap between the cell's edge and its text.
            EXPECT_NEAR(item.rect.left(), kPdfMargin + width / 4 + 4, 0.01);
        }
    }
}

TEST(PdfLayout, AnElementTallerThanAPageFailsClearly)
{
    PdfDocument doc = ReportPdf::_document(u"Taşan"_s);
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << u"satır"_s;
    // The line breaks make one paragraph of 400 lines. It is a single element, which the layout
    // does not continue on a second page.
    PdfParagraph tall;
    tall.text = lines.join(u'\n');
    doc.flows << ReportPdf::_flow(u"Taşan"_s, {tall});
    try {
        ReportPdf::build(doc);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(u"sığmayan"_s));
    }
    // The same height inside one table cell: tables break between rows, so a row taller than a
    // page cannot be placed either. The flows are replaced, not extended, so that the paragraph
    // cannot cause this second error.
    PdfTable table = ReportPdf::_table({u"A"_s}, {{lines.join(u'\n')}}, {1.0}, {});
    doc.flows = {ReportPdf::_flow(u"Taşan"_s, {table})};
    EXPECT_THROW(ReportPdf::build(doc), AppError);
}

TEST(PdfLayout, TotalRowIsNeverHighlightedAndEmptyTablesKeepTheirHeader)
{
    // The highlight function says yes to every cell it is asked about, so a total row that
    // consulted it would take the highlight colour and not its own.
    const PdfTable t = ReportPdf::_table(
        {u"A"_s, u"B"_s}, {{u"1"_s, u"2"_s}}, {1, 1}, {1}, [](int, int) { return true; },
        QStringList{u"TOPLAM"_s, u"3"_s});
    PdfDocument doc = ReportPdf::_document(u"T"_s);
    doc.flows << ReportPdf::_flow(u"T"_s, {t, ReportPdf::_table({u"YALNIZ"_s}, {}, {1}, {})});
    const PdfLayout layout = layoutPdf(doc, ReportPdf::_theme());
    QList<QColor> fills;
    for (const PdfItem& item : layout.pages.first().items) {
        if (item.kind == PdfItem::Kind::fill)
            fills << item.color;
    }
    // header, two highlighted cells, two total cells, then the lone header of the empty table
    EXPECT_EQ(fills,
              (QList<QColor>{QColor(0x0F, 0x17, 0x2A), QColor(0xFE, 0xF3, 0xC7), QColor(0xFE, 0xF3, 0xC7),
                             QColor(0xE8, 0xF0, 0xFE), QColor(0xE8, 0xF0, 0xFE), QColor(0x0F, 0x17, 0x2A)}));
    // A table without rows still counts its header, so the page has one from each table.
    EXPECT_EQ(layout.pages.first().tableHeaders, 2);
}

TEST(PdfLayout, AMissingFontFailsTheBuild)
{
    QTemporaryDir empty;
    try {
        // A folder without files takes the place of the font folder. The build must stop with an
        // error here, since a substitute font would change the text widths the layout is based on.
        buildPdf(ReportPdf::dailyDocument(u"X"_s, {}), empty.path() + u"/"_s);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(u"Rapor yazı tipi yüklenemedi"_s));
    }
}

TEST(ReportPdfs, DailyIsOnePageWithTurkishTextAndEmbeddedFonts)
{
    // Freezes the clock so that the creation stamp is known; the 31 seconds must not appear in
    // "Oluşturulma: 14.12.2026 15:42".
    Clock::setForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(15, 42, 31)); });
    const QString title = u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU / 14.12.2026"_s;
    const QByteArray bytes = test::run(
        ReportPdf::daily(title,
                         {reportRow(u"M1"_s, u"CNC-01 Torna"_s, u"Flanş Ø80"_s, 120),
                          reportRow(u"M2"_s, u"ENJ-01 Plastik"_s, u"Granül Kapak"_s, 35.5, CountFormat(1, u"kg"_s)),
                          reportRow(u"M2"_s, u"ENJ-01 Plastik"_s, u"Boş"_s, std::nullopt)}));
    // The replaced clock is shared by the whole test program, so it is put back as soon as the PDF
    // is built.
    Clock::resetForTesting();
    PdfFile pdf(bytes, u"daily.pdf"_s);
    EXPECT_EQ(pdf.pages(), 1);
    const QString text = pdf.text();
    for (const QString& expected :
         {u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU / 14.12.2026"_s, u"Talvoro"_s, u"Flanş Ø80"_s, u"İŞLEME"_s, u"120 adet"_s,
          u"35,5 kg"_s, u"Sayfa 1 / 1"_s, u"Oluşturulma: 14.12.2026 15:42"_s, u"%96,6"_s, u"11,78"_s, u"-0:05:00"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    const QString fonts = pdf.fonts();
    EXPECT_TRUE(fonts.contains(u"Roboto-Regular"_s)) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(u"Roboto-Bold"_s)) << fonts.toStdString();
    // The first two lines of the font listing are its column titles and a rule, so the fonts begin
    // at the third.
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(u" yes "_s)) << line.toStdString(); // embedded
        }
    }
    EXPECT_TRUE(pdf.info().contains(title));
}

TEST(ReportPdfs, MonthlyStartsEachMachineOnItsOwnPage)
{
    // M3 has no rows at all, yet it must get its own section and page with a total of 0 adet.
    const QList<ActiveMachine> machines{
        {u"M1"_s, u"CNC-01 Torna"_s}, {u"M2"_s, u"CNC-02 Freze"_s}, {u"M3"_s, u"CNC-03 Boşta"_s}};
    QList<ReportRow> rows;
    // Three days give M1 10 + 20 + 30 = 60 adet and M2 3 * 2.25 = 6,75 kg, the totals expected
    // below.
    for (int d = 1; d <= 3; ++d) {
        rows << reportRow(u"M1"_s, u"CNC-01 Torna"_s, u"Flanş"_s, 10 * d, CountFormat(0, u"adet"_s),
                          QDate(2026, 12, d));
        rows << reportRow(u"M2"_s, u"CNC-02 Freze"_s, u"Mil"_s, 2.25, CountFormat(2, u"kg"_s), QDate(2026, 12, d));
    }
    rows << reportRow(u"M9"_s, u"Eski Makina"_s, u"Hayalet"_s, 5); // not in the list: in no section
    // The last argument selects whether each machine starts a new page; the weekly call below
    // passes false and fits the same sections on one page.
    PdfFile pdf(test::run(ReportPdf::period(u"AYLIK ÇALIŞMA RAPORU / ARALIK-2026"_s, machines, rows, true)),
                u"monthly.pdf"_s);
    ASSERT_EQ(pdf.pages(), 3);
    const std::pair<QString, QString> sections[] = {{u"CNC-01 Torna"_s, u"Toplam 60 adet"_s},
                                                    {u"CNC-02 Freze"_s, u"Toplam 6,75 kg"_s},
                                                    {u"CNC-03 Boşta"_s, u"Toplam 0 adet"_s}};
    for (int p = 1; p <= 3; ++p) {
        const QString text = pdf.text(p);
        const QString own = sections[p - 1].first;
        EXPECT_TRUE(text.contains(own) && text.contains(sections[p - 1].second)) << text.toStdString();
        // A page must show its own machine and neither of the others, which would fail if a
        // section ran over into the next page.
        for (const auto& [other, total] : sections)
            EXPECT_EQ(text.contains(other), other == own);
    }
    EXPECT_TRUE(pdf.text(3).contains(u"Sayfa 3 / 3"_s));
    EXPECT_TRUE(pdf.text(1).contains(u"01.12.2026"_s));
    EXPECT_FALSE(pdf.text().contains(u"Hayalet"_s));

    // the weekly report runs its sections on in one flow
    PdfFile weekly(
        test::run(ReportPdf::period(u"HAFTALIK ÇALIŞMA RAPORU / 14.12.2026 - 20.12.2026"_s, machines, rows, false)),
        u"weekly.pdf"_s);
    EXPECT_EQ(weekly.pages(), 1);
}

TEST(ReportPdfs, WorkOrdersByRiskThenDue)
{
    const QDate today(2026, 12, 14);
    // Given out of order. GEC comes first for its risk although it is due last, then YAKIN. The
    // two without risk follow by due date, the finished one from three days ago before the one due
    // today.
    const QList<OrderView> orders{
        order(u"ZAMANINDA"_s, OrderRisk::None, today, 100, 10),
        order(u"YAKIN"_s, OrderRisk::Near, today.addDays(1), 80, 100),
        order(u"GEC"_s, OrderRisk::Late, today.addMonths(1), 50, 5, OrderStatus::Open, u"K1"_s),
        order(u"BITTI"_s, OrderRisk::None, today.addDays(-3), 40, std::nullopt, OrderStatus::Completed),
    };
    // Only K1 has a format; the orders for P1 fall back to whole adet. The totals are kept per
    // unit: 50 kg for GEC, and 80 + 40 + 100 = 220 adet for the rest. The finished order adds its
    // target but has no progress, so the produced adet are 100 + 10.
    const QMap<QString, CountFormat> formats{{u"K1"_s, CountFormat(2, u"kg"_s)}};
    const PdfDocument doc = ReportPdf::workOrdersDocument(u"İŞ EMİRLERİ"_s, orders, formats);
    const PdfTable& table = std::get<PdfTable>(doc.flows.first().content.first());
    QStringList numbers;
    for (const QStringList& r : table.rows)
        numbers << r[0];
    EXPECT_EQ(numbers, (QStringList{u"GEC"_s, u"YAKIN"_s, u"BITTI"_s, u"ZAMANINDA"_s}));
    // 100 produced of a target of 80 gives %125, and the remaining amount stops at 0 instead of
    // going to -20.
    EXPECT_EQ(table.rows[1].mid(3),
              (QStringList{u"80 adet"_s, u"100"_s, u"0"_s, u"%125"_s, u"15.12.2026"_s, u""_s, u"Termin yakın"_s}));
    EXPECT_EQ(table.rows[2].mid(4, 3), (QStringList{u""_s, u""_s, u""_s})); // closed: no progress columns
    EXPECT_EQ(table.rows[2][9], u"Tamamlandı"_s);
    // Just the status cell is highlighted, and just for the orders at risk, which sorting has put
    // in rows 0 and 1.
    EXPECT_TRUE(table.highlight(0, 9));
    EXPECT_FALSE(table.highlight(0, 8));
    EXPECT_FALSE(table.highlight(2, 9));
    EXPECT_FALSE(table.highlight(3, 9));
    EXPECT_TRUE(table.highlight(1, 9));
    // units side by side, in the order they first occur in the sorted list
    EXPECT_EQ(*table.total,
              (QStringList{u"TOPLAM"_s, u"4 iş emri"_s, u""_s, u"50,00 kg · 220 adet"_s, u"5,00 kg · 110 adet"_s, u""_s,
                           u""_s, u""_s, u""_s, u""_s}));
    EXPECT_TRUE(doc.flows.first().landscape);
    PdfFile pdf(ReportPdf::build(doc), u"workorders.pdf"_s);
    // Takes the rest of the line after "Page size:". The size is that of A4 on its side in points,
    // which may be printed rounded or with decimals.
    const QString size = pdf.info().section(u"Page size:"_s, 1).section(u'\n', 0, 0);
    EXPECT_TRUE(size.contains(u"842 x 595"_s) || size.contains(u"841.89 x 595"_s)) << size.toStdString();
    EXPECT_TRUE(pdf.text().contains(u"Tahmini bitiş: son 7 günün hızıyla."_s));
}

TEST(ReportWorkbooks, CrossTableWithTwoUnits)
{
    CrossTable table;
    table.machineNames = {u"CNC-01"_s, u"CNC-02"_s, u"PRES-01"_s, u"X9"_s};
    // One value per machine, in the order of machineNames. The adet rows add up to 13.5 + 4 =
    // 17.5, shown as 18, and the kg rows to 1.236 + 3 = 4.236, shown as 4.24.
    table.rows = {{u"Flanş"_s, CountFormat(0, u"adet"_s), {2.5, 0, 10, 1}},
                  {u"Granül"_s, CountFormat(2, u"kg"_s), {1.236, 0, 0, 0}},
                  {u"Mil"_s, CountFormat(0, u"adet"_s), {1, 1, 1, 1}},
                  {u"Toz"_s, CountFormat(0, u"kg"_s), {3, 0, 0, 0}}};
    const QList<XlsxSheet> sheets =
        readAllSheets(ReportExcel::crossTable(u"AYLIK ÇAPRAZ TABLO   ARALIK-2026"_s, table));
    ASSERT_EQ(sheets.size(), 1);
    const XlsxSheet& s = sheets.first();
    EXPECT_EQ(s.name, u"Çapraz Tablo"_s);
    // The title spans all seven columns: part, unit, four machines and the row total.
    EXPECT_EQ(s.merges, QStringList{u"A1:G1"_s});
    // Cells are addressed by column, then row, both from 0. Row 0 is the title, row 1 the header,
    // rows 2 to 5 the parts, and the unit totals follow from row 6.
    EXPECT_EQ(s.cell(0, 0)->text, u"AYLIK ÇAPRAZ TABLO   ARALIK-2026"_s);
    EXPECT_TRUE(s.cell(0, 0)->style.bold);
    EXPECT_EQ(s.cell(0, 0)->style.size, 12);
    EXPECT_EQ(s.cell(0, 0)->style.align, u"center"_s);
    EXPECT_EQ(s.cell(1, 1)->text, u"BİRİM"_s);
    EXPECT_EQ(s.cell(1, 1)->style.fill, u"#E8F0FE"_s);
    EXPECT_EQ(s.cell(5, 1)->text, u"X9"_s);
    EXPECT_EQ(s.cell(5, 1)->style.align, u"right"_s);
    EXPECT_EQ(s.cell(6, 1)->text, u"Toplam"_s);
    EXPECT_EQ(s.cell(2, 2)->kind, XlsxCell::Kind::integer);
    EXPECT_EQ(s.cell(2, 2)->integer, 3); // 2.5 with 0 decimals
    EXPECT_DOUBLE_EQ(s.cell(2, 3)->real, 1.24);
    EXPECT_EQ(s.cell(6, 2)->integer, 14); // row sum 13.5 rounded
    EXPECT_TRUE(s.cell(6, 2)->style.bold);
    // unit totals, in the order the units first occur; kg totals with the largest decimals of its rows
    EXPECT_EQ(s.cell(0, 6)->text, u"Toplam (adet)"_s);
    EXPECT_EQ(s.cell(6, 6)->integer, 18);
    EXPECT_EQ(s.cell(0, 7)->text, u"Toplam (kg)"_s);
    EXPECT_DOUBLE_EQ(s.cell(2, 7)->real, 4.24);
    EXPECT_DOUBLE_EQ(s.cell(6, 7)->real, 4.24);
    EXPECT_EQ(s.cell(6, 7)->style.fill, u"#E8F0FE"_s);
    EXPECT_NEAR(shown(s.width(0)), 40, 0.01);
    EXPECT_NEAR(shown(s.width(1)), 10, 0.01);
    EXPECT_NEAR(shown(s.width(6)), 12, 0.01);

    // With a single unit left, the total needs no unit in its label, and there is no second total
    // row.
    table.rows = {table.rows.first()};
    // The sheet is copied out of the list. A reference to the first element would dangle, because
    // the list is a temporary that ends with this statement.
    const XlsxSheet one = readAllSheets(ReportExcel::crossTable(u"T"_s, table)).first();
    EXPECT_EQ(one.cell(0, 3)->text, u"Toplam"_s);
    EXPECT_EQ(one.cell(0, 4), nullptr);
}

TEST(ReportWorkbooks, MachineDetailTimesAndNumbers)
{
    // The numbers and times are passed as texts, so the report itself has to parse them, including
    // ones that are malformed or missing.
    const auto row = [](const QVariant& no, const QVariant& zaman, const QVariant& sure, const QVariant& tanim) {
        return RowValues::fromMap({{u"MAKINA"_s, u"CNC-01"_s},
                                   {u"SATIRNO"_s, no},
                                   {u"PARCA_KODU"_s, u"P1"_s},
                                   {u"PARCA_TANIMI"_s, tanim},
                                   {u"ZAMAN"_s, zaman},
                                   {u"SURE"_s, sure}});
    };
    // The second time lacks its leading zeros and seconds and reads as 08:05:00, the third loses
    // its half second, and the empty one becomes midnight.
    const Rows rows{row(u"11"_s, u"08:05:09"_s, u"12.5"_s, u"Flanş"_s), row(u"12.5"_s, u"8:5"_s, u"abc"_s, QVariant()),
                    row(u"13"_s, u"08:05:09.500"_s, QVariant(), u"X"_s), row(u"14"_s, u""_s, u"3"_s, u"Y"_s)};
    const XlsxSheet s = readAllSheets(ReportExcel::machineDetail(rows)).first();
    EXPECT_EQ(s.name, u"Günlük Makina Raporu"_s);
    EXPECT_EQ(s.cell(4, 0)->text, u"ZAMAN"_s);
    EXPECT_TRUE(s.cell(4, 0)->style.bold);
    const QStringList times{u"08:05:09"_s, u"08:05:00"_s, u"08:05:09"_s, u"00:00:00"_s};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Asserted before the dereference below: an empty time must still produce a cell, unlike
        // an empty description.
        ASSERT_NE(s.cell(4, i + 1), nullptr);
        EXPECT_EQ(s.cell(4, i + 1)->dateTime.time().toString(u"HH:mm:ss"_s), times[i]);
    }
    EXPECT_EQ(s.cell(1, 2)->integer, 13); // 12.5 rounded half away from zero
    EXPECT_DOUBLE_EQ(s.cell(5, 1)->real, 12.5);
    EXPECT_EQ(s.cell(5, 2)->integer, 0); // abc
    EXPECT_EQ(s.cell(3, 2), nullptr);    // an empty PARCA_TANIMI
    EXPECT_NEAR(shown(s.width(3)), 40, 0.01);
}

TEST(ReportWorkbooks, WorkOrdersInTheGivenOrder)
{
    const QDate today(2026, 12, 14);
    OrderView machines = order(u"ÇOK"_s, OrderRisk::None, today, 0, 0);
    // The ids are joined in text order, not by number, so "10" comes before "9" in the cell.
    machines.order.machineIds = {u"9"_s, u"10"_s};
    machines.order.note = u"not"_s;
    const QList<OrderView> orders{order(u"AŞIM"_s, OrderRisk::Late, today, 80, 100),
                                  order(u"KAPALI"_s, OrderRisk::None, today, 40, std::nullopt, OrderStatus::Cancelled),
                                  machines};
    const XlsxSheet s = readAllSheets(ReportExcel::workOrders(u"İŞ EMİRLERİ"_s, orders, {})).first();
    EXPECT_EQ(s.name, u"İş Emirleri"_s);
    EXPECT_TRUE(s.merges.isEmpty());
    EXPECT_EQ(s.cell(0, 0)->text, u"İŞ EMİRLERİ"_s);
    // Header cells are aligned like their columns: right over the amounts, with no alignment set
    // over the start dates.
    EXPECT_EQ(s.cell(5, 2)->style.align, u"right"_s);
    EXPECT_EQ(s.cell(9, 2)->style.align, u""_s);
    EXPECT_EQ(s.cell(0, 3)->text, u"AŞIM"_s);
    EXPECT_EQ(s.cell(7, 3)->integer, 0); // over-produced: nothing remains
    // The percentage is not capped: 100 of 80 gives 125.
    EXPECT_DOUBLE_EQ(number(s.cell(8, 3)), 125);
    EXPECT_EQ(s.cell(9, 3)->dateTime, QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
    // The due day is written as a plain date, without a time of day, unlike the start.
    EXPECT_EQ(s.cell(10, 3)->kind, XlsxCell::Kind::date);
    EXPECT_EQ(s.cell(12, 3)->text, u"Gecikiyor"_s);
    // An order that names no machine is open to all of them, and the cell says so instead of
    // staying blank.
    EXPECT_EQ(s.cell(13, 3)->text, u"Tümü"_s);
    EXPECT_EQ(s.cell(6, 4), nullptr); // cancelled: no progress columns
    EXPECT_EQ(s.cell(12, 4)->text, u"İptal"_s);
    EXPECT_DOUBLE_EQ(number(s.cell(8, 5)), 0); // target 0
    EXPECT_EQ(s.cell(13, 5)->text, u"10, 9"_s);
    EXPECT_NEAR(shown(s.width(14)), 30, 0.01);
}
