// The personnel report's documents: the PDF table with its total row, the production sentence and the notes;
// the two-sheet workbook read back with the project's reader; the PDF read back with poppler.

#include "data/xlsx_reader.h"
#include "pdf_text.h"
#include "reports/personel_report_documents.h"
#include "reports/report_pdf.h"
#include "run_task.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The output is passed separately from the machine shares, and nothing here ties the two together,
// so a caller has to keep them consistent.
PersonelReportRow row(const QString& sicil, const QString& name, double hours, double off, double output,
                      QList<PersonelMachineShare> machines = {})
{
    PersonelReportRow r(sicil, name, u"Operatör"_s);
    r.days = 1;
    r.hours = hours;
    r.offShiftHours = off;
    r.output.value = output;
    r.machines = std::move(machines);
    return r;
}

// The figures are chosen so that adding rounded values would show. Hours of 1.04 print as 1,0
// each, but 3 × 1.04 = 3.12 prints as 3,1. Off-shift 0.04 prints as 0,0, but the sum 0.12 as 0,1.
// Two outputs of 0.5 print as 1 each, yet their sum is 1 and not 2.
PersonelReport threePersons()
{
    PersonelReport report;
    report.rows = {
        row(u"1"_s, u"Ayşe"_s, 1.04, 0.04, 0.5, {{u"UE"_s, 0.5, {0.25}}, {u"Z1"_s, 0.54, {0.25}}, {u"A1"_s, 0.2, {0}}}),
        row(u"2"_s, u"Burak"_s, 1.04, 0.04, 0.5, {{u"NONAME"_s, 1.04, {0.5}}}), row(u"3"_s, u"Cem"_s, 1.04, 0.04, 0)};
    report.rows[2].days = 0;
    // NONAME is left out on purpose of the tests below, which expect its id in place of a name.
    report.machineNames = {{u"UE"_s, u"Ütü"_s}, {u"Z1"_s, u"Zımba"_s}, {u"A1"_s, u"Abkant"_s}};
    // 10.5 is the 0.5 + 0.5 made with persons present plus the 9.5 unattended.
    report.total = 10.5;
    report.unattended = 9.5;
    return report;
}

// The file keeps a column width with the default font's padding (5 of 7 pixels).
constexpr double kWidthPadding = 182.0 / 256.0;

// Column and row count from 0, so row 5 here is row 6 in the workbook. The marker keeps an absent
// cell apart from one that holds an empty text, and spares the tests a null pointer.
QString textOf(const XlsxSheet& sheet, int column, int row)
{
    const XlsxCell* c = sheet.cell(column, row);
    return c ? c->text : u"<empty>"_s;
}

// Whole numbers and decimals are stored in different members, so the cell's kind decides which one
// to read. An absent cell gives -1e9, far from every expected figure, so the comparison fails
// instead of crashing.
double numberOf(const XlsxSheet& sheet, int column, int row)
{
    const XlsxCell* c = sheet.cell(column, row);
    if (!c)
        return -1e9;
    return c->kind == XlsxCell::Kind::integer ? double(c->integer) : c->real;
}

} // namespace

TEST(PersonelReportDocuments, PdfRowsTotalsAndSentence)
{
    const PersonelReport report = threePersons();
    const PdfDocument doc = personelReportDocument(u"PERSONEL AYLIK RAPORU / CNC / MART 2026"_s, report);
    const PdfTable& table = std::get<PdfTable>(doc.flows[0].content[0]);
    // The last two figures are Ayşe's three machines and her output of 0.5, rounded up to 1.
    EXPECT_EQ(table.rows[0],
              (QStringList{u"1"_s, u"Ayşe"_s, u"Operatör"_s, u"1"_s, u"1,0"_s, u"0,0"_s, u"3"_s, u"1"_s}));
    // Sums over the unrounded values, rounded once: 3 × 1.04 → 3,1; 0.5 + 0.5 → 1.
    EXPECT_EQ(*table.total,
              (QStringList{u"TOPLAM"_s, u"3 kişi"_s, QString(), QString(), u"3,1"_s, u"0,1"_s, QString(), u"1"_s}));
    // The sentence is the third element of the flow. std::get throws if a paragraph no longer
    // stands there, which fails the test.
    const auto& sentence = std::get<PdfParagraph>(doc.flows[0].content[2]);
    // Each figure made whole on its own: 10.5 → 11, 1 → 1, 9.5 → 10.
    EXPECT_EQ(sentence.text,
              u"Birimin makinalarında 11 adet üretildi. Bunun 1 adedi makinada personel varken, 10 "
              u"adedi makinada kimse yokken üretildi."_s);
    EXPECT_DOUBLE_EQ(sentence.size, 9);

    // The same report goes through rendering and back through poppler, so headings, notes and the
    // page footer are checked as a reader sees them. "Sayfa 1 / 1" also fixes that it fits on one
    // page.
    const QString text = pdfText(run(personelReportPdf(u"PERSONEL AYLIK RAPORU / CNC / MART 2026"_s, report)));
    for (const QString& expected : {u"PERSONEL AYLIK RAPORU / CNC / MART 2026"_s, u"V. DIŞI (sa)"_s, u"3 kişi"_s,
                                    u"Vardiya dışı: Kişinin makinada kaldığı"_s, u"Sayfa 1 / 1"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
}

TEST(PersonelReportDocuments, EmptyReportKeepsHeaderAndTotal)
{
    const PersonelReport empty;
    const PdfDocument doc = personelReportDocument(u"T"_s, empty);
    const PdfTable& table = std::get<PdfTable>(doc.flows[0].content[0]);
    EXPECT_TRUE(table.rows.isEmpty());
    EXPECT_EQ(*table.total,
              (QStringList{u"TOPLAM"_s, u"0 kişi"_s, QString(), QString(), u"0,0"_s, u"0,0"_s, QString(), u"0"_s}));

    const QList<XlsxSheet> sheets = readAllSheets(personelReportExcel(u"T"_s, empty));
    ASSERT_EQ(sheets.size(), 2);
    // Row 0 is the title and row 1 the headers, so with no persons the totals follow directly in
    // row 2.
    EXPECT_EQ(textOf(sheets[0], 0, 2), u"Toplam"_s);
    EXPECT_EQ(textOf(sheets[0], 1, 2), u"0 kişi"_s);
    EXPECT_EQ(sheets[1].rows.size(), 1); // headers only
}

TEST(PersonelReportDocuments, TwoSheetWorkbookReadBack)
{
    const QByteArray bytes = personelReportExcel(u"PERSONEL AYLIK RAPORU / CNC / MART 2026"_s, threePersons());
    const QList<XlsxSheet> sheets = readAllSheets(bytes);
    ASSERT_EQ(sheets.size(), 2);
    const XlsxSheet& summary = sheets[0];
    EXPECT_EQ(summary.name, u"Personel Özeti"_s);
    // The title spans all eight columns of the summary.
    EXPECT_EQ(summary.merges, QStringList{u"A1:H1"_s});
    EXPECT_EQ(textOf(summary, 0, 0), u"PERSONEL AYLIK RAPORU / CNC / MART 2026"_s);
    EXPECT_TRUE(summary.cell(0, 0)->style.bold);
    EXPECT_EQ(textOf(summary, 5, 1), u"VARDİYA DIŞI (sa)"_s);
    // Text columns carry no alignment of their own, number columns are set to the right; column 2
    // is the last text column and column 3 the first with numbers.
    EXPECT_EQ(summary.cell(2, 1)->style.align, QString());
    EXPECT_EQ(summary.cell(3, 1)->style.align, u"right"_s);
    EXPECT_EQ(summary.cell(3, 1)->style.fill, u"#E8F0FE"_s);

    EXPECT_EQ(textOf(summary, 1, 2), u"Ayşe"_s);
    EXPECT_EQ(summary.cell(3, 2)->kind, XlsxCell::Kind::integer);
    // 1.04 is stored as 1.0, so the value itself is rounded and not merely its display.
    EXPECT_DOUBLE_EQ(numberOf(summary, 4, 2), 1.0);
    EXPECT_EQ(summary.cell(7, 2)->kind, XlsxCell::Kind::integer);
    EXPECT_DOUBLE_EQ(numberOf(summary, 7, 2), 1); // 0.5 half away from zero
    EXPECT_DOUBLE_EQ(numberOf(summary, 6, 2), 3);

    // Totals in row 6 (after three persons), the sentence two rows below.
    EXPECT_EQ(textOf(summary, 0, 5), u"Toplam"_s);
    EXPECT_EQ(textOf(summary, 1, 5), u"3 kişi"_s);
    // 3.12 rounded once; the three stored 1.0 values would add up to 3.0.
    EXPECT_DOUBLE_EQ(numberOf(summary, 4, 5), 3.1);
    EXPECT_DOUBLE_EQ(numberOf(summary, 7, 5), 1);
    // Columns without a total have no cell at all, which is stricter than an empty text. The row
    // between totals and sentence is checked the same way at its first cell.
    EXPECT_EQ(summary.cell(2, 5), nullptr);
    EXPECT_EQ(summary.cell(3, 5), nullptr);
    EXPECT_EQ(summary.cell(6, 5), nullptr);
    EXPECT_EQ(summary.cell(0, 6), nullptr);
    EXPECT_EQ(textOf(summary, 0, 7),
              u"Birimin makinalarında 11 adet üretildi; 10 adedi makinada kimse yokken üretildi."_s);
    // A missing width becomes 0, which is far from 18 and so fails the comparison instead of
    // reading an empty optional.
    EXPECT_NEAR(summary.width(5).value_or(0) - kWidthPadding, 18, 0.01);

    const XlsxSheet& machines = sheets[1];
    EXPECT_EQ(machines.name, u"Personel - Makina"_s);
    // This sheet has no title line: its headers are in row 0 and its data begins in row 1.
    EXPECT_EQ(textOf(machines, 3, 0), u"MAKİNA"_s);
    // By name in character codes: Abkant, Zımba, Ütü; an unnamed machine shows its id; Cem has no rows.
    QStringList names;
    for (int r = 1; r <= 4; ++r)
        names << textOf(machines, 1, r) + u"/"_s + textOf(machines, 3, r);
    // Character codes put Z (U+005A) before Ü (U+00DC), unlike the Turkish alphabet, where Ü comes
    // before Z.
    EXPECT_EQ(names, (QStringList{u"Ayşe/Abkant"_s, u"Ayşe/Zımba"_s, u"Ayşe/Ütü"_s, u"Burak/NONAME"_s}));
    // One header row and one row per machine share: three for Ayşe, one for Burak, none for Cem.
    EXPECT_EQ(machines.rows.size(), 5);
    // Row 2 is Ayşe on Zımba, whose 0.54 hours are stored as 0.5.
    EXPECT_DOUBLE_EQ(numberOf(machines, 4, 2), 0.5);
    EXPECT_EQ(machines.cell(5, 4)->kind, XlsxCell::Kind::integer);
    EXPECT_NEAR(machines.width(3).value_or(0) - kWidthPadding, 16, 0.01);
}
