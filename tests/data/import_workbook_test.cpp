/*
 * Feeds workbooks, most of them built in memory, to readImport and checks the rows or the failure
 * text that come back. Lookups holds the known customers, orders, machines and parts a row is
 * judged against; its read hands them over with the bytes, so a test changes them before reading.
 * A bad cell leaves messages on its own row and the read goes on, while an unusable file ends in
 * an AppError, whose text failureOf returns. The conversions of single cells are checked first, on
 * cells made by hand.
 */
#include "core/errors.h"
#include "data/import_workbook.h"
#include "data/xlsx_reader.h"
#include "print_qt.h"
#include "test_env.h"
#include "workbook_parts.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The titles in the order the reader demands. Tests put this list first in their sheets, so the
// data rows below must keep the same column order.
const QStringList kHeaders{u"İş Emri No"_s, u"Müşteri"_s,   u"İş Kodu"_s, u"Hedef Adet"_s,
                           u"Termin"_s,     u"Makinalar"_s, u"Not"_s};

// Runs f and returns the text of its AppError. When nothing is thrown the fixed text comes back,
// which equals no expected message, so the comparison fails. Other exceptions pass through to the
// test.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return u"(no failure)"_s;
}

// The lookups every read uses: machines A01/A02 (by id and text), one customer, a completed order.
struct Lookups {
    QStringList customers{u"Acme Makina"_s};
    // Order number to id, whether it can still be changed, and its state. IE-7 alone has the flag
    // set, so a row for it can become an update; IE-8 and IE-9 lead to an error that depends on
    // their state.
    QHash<QString, ImportOrderRef> orders{{u"IE-9"_s, {9, false, u"Tamamlandı"_s}},
                                          {u"IE-8"_s, {8, false, u"İptal"_s}},
                                          {u"IE-7"_s, {7, true, u"Açık"_s}}};
    // Keys are the ways a machine may be written, values are the ids. "Pres 1" and "A01" both lead
    // to A01, which lets a test name one machine twice in a cell.
    QMap<QString, QString> machines{{u"A01"_s, u"A01"_s}, {u"A02"_s, u"A02"_s}, {u"Pres 1"_s, u"A01"_s}};
    // Unlike customers and machines, a part code must match in its letter case too: the tests
    // expect parca-01 to be unknown.
    QSet<QString> parts{u"PARCA-01"_s};

    QList<ImportRow> read(const QByteArray& bytes) const
    {
        return readImport(bytes, customers, orders, machines, parts);
    }
};

// Repeats the titles of kHeaders in their order, so a change to one needs the same change in the
// other.
const QString kHeaderMessage = u"Başlık satırı şablondaki gibi olmalı: İş Emri No, Müşteri, İş Kodu, Hedef Adet, "
                               "Termin, Makinalar, Not."_s;

// Reads a workbook kept beside the tests. ASSERT_TRUE cannot be used in a function that returns a
// value; if the file does not open, the failure is recorded and the caller goes on with empty
// bytes.
QByteArray fixture(const QString& name)
{
    QFile f(sourcePath(u"tests/data/fixtures/"_s + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

XlsxCell textCell(const QString& t)
{
    XlsxCell c;
    c.kind = XlsxCell::Kind::text;
    c.text = t;
    return c;
}

} // namespace

TEST(ImportCells, TextNumberAndDate)
{
    XlsxCell whole;
    whole.kind = XlsxCell::Kind::integer;
    whole.integer = -500;
    XlsxCell real;
    real.kind = XlsxCell::Kind::real;
    real.real = 12.5;
    XlsxCell realWhole;
    realWhole.kind = XlsxCell::Kind::real;
    realWhole.real = 500.0;
    XlsxCell date;
    date.kind = XlsxCell::Kind::dateTime;
    date.dateTime = QDateTime(QDate(2026, 5, 3), QTime(8, 30));

    // A null pointer stands for a cell the row does not have, and reads as empty text.
    EXPECT_EQ(_text(nullptr), u""_s);
    EXPECT_EQ(_text(&whole), u"-500"_s);
    EXPECT_EQ(_text(&real), u"12.5"_s);
    // A real number without a fraction reads without a decimal point, so 500.0 and the integer 500
    // give the same text.
    EXPECT_EQ(_text(&realWhole), u"500"_s);
    const XlsxCell padded = textCell(u"  IE-1 \t"_s);
    EXPECT_EQ(_text(&padded), u"IE-1"_s);

    struct NumberCase {
        QString text;
        std::optional<double> value;
    };
    // The comma is the decimal sign and a space may group digits: "1,5" is 1.5 and "1 500" is
    // 1500. A point together with a comma is refused rather than guessed at, and 1e999 is refused
    // because a double cannot hold it.
    const std::vector<NumberCase> numbers{
        {u"1,5"_s, 1.5}, {u"1 500"_s, 1500}, {u"1.500,5"_s, std::nullopt}, {u"abc"_s, std::nullopt},
        {u"-3"_s, -3},   {u"2e3"_s, 2000},   {u""_s, std::nullopt},        {u"1e999"_s, std::nullopt}};
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.text.toStdString());
        const XlsxCell cell = textCell(c.text);
        EXPECT_EQ(_number(&cell), c.value);
    }
    EXPECT_EQ(_number(&whole), -500.0);
    EXPECT_EQ(_number(&real), 12.5);

    struct DateCase {
        QString text;
        std::optional<QDate> value;
    };
    const QDate may3(2026, 5, 3);
    // The day comes first, so 03/05/2026 is 3 May, and the separators may be mixed. In the ISO
    // form a time after the date is dropped. A day the calendar lacks, such as 31 February, and a
    // year of two digits give no date.
    const std::vector<DateCase> dates{{u"3.5.2026"_s, may3},           {u"03/05/2026"_s, may3},
                                      {u"3-5-2026"_s, may3},           {u"3.5/2026"_s, may3},
                                      {u"31.02.2026"_s, std::nullopt}, {u"2026-05-03"_s, may3},
                                      {u"2026-05-03 08:00"_s, may3},   {u"2026-05-03T08:00:00"_s, may3},
                                      {u"5/3/26"_s, std::nullopt},     {u"yarın"_s, std::nullopt}};
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.text.toStdString());
        const XlsxCell cell = textCell(c.text);
        EXPECT_EQ(parseImportDate(&cell), c.value);
    }
    EXPECT_EQ(parseImportDate(&date), may3);
    EXPECT_EQ(parseImportDate(nullptr), std::nullopt);
}

TEST(ImportWorkbook, RowsAndTheirChecks)
{
    // The header is in Turkish capitals and has an eighth title, and both are accepted. Sheet row
    // 4 has text only in the eighth column, so it counts as empty and yields no ImportRow; row 7
    // has nothing but a note, which is enough to be read and checked.
    const QList<QStringList> rows{
        {u"İŞ EMRİ NO"_s, u"MÜŞTERİ"_s, u"İŞ KODU"_s, u"HEDEF ADET"_s, u"TERMİN"_s, u"MAKİNALAR"_s, u"NOT"_s,
         u"fazla"_s},
        {u"IE-1"_s, u"acme MAKINA"_s, u"PARCA-01"_s, u"500"_s, u"3.5.2026"_s, u"A01; a02, ,X9"_s, u""_s},
        {u"IE-1"_s, u"Yeni"_s, u"PARCA-01"_s, u"1,5"_s, u"2026-05-03"_s, u"pres 1;A01"_s, u"not"_s},
        {u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"sekizinci sütun yok sayılır"_s},
        {u"IE-2"_s, u""_s, u"parca-01"_s, u"abc"_s, u"31.02.2026"_s, u""_s, u""_s},
        {u"IE-9"_s, u""_s, u"PARCA-01"_s, u"0"_s, u"5/3/26"_s, u""_s, u""_s},
        {u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"yalnız not"_s},
        {u"IE-7"_s, u""_s, u"PARCA-01"_s, u"-3"_s, u"1.1.2027"_s, u""_s, u""_s},
        {u"IE-8"_s, u""_s, u"PARCA-01"_s, u"1 500"_s, u"1.1.2027"_s, u""_s, u""_s},
        {u"IE-10"_s, u""_s, u""_s, u"1.500,5"_s, u"1.1.2027"_s, u""_s, u""_s},
    };
    const QList<ImportRow> got = Lookups().read(bookOf(sheetOf(rows)));

    struct Expect {
        // The row's number in the sheet, where the header is row 1. Skipped rows keep their
        // number, hence the step from 3 to 5 below.
        int row;
        ImportAction action;
        QStringList messages;
    };
    // A row gathers the messages of its faults instead of stopping at the first, and their order
    // is part of the expectation: row 6 tells of its target, then its date, then the completed
    // order. Of two rows with the same order number only the later one is marked, so row 2 has
    // just its unknown machine.
    const std::vector<Expect> expected{
        {2, ImportAction::error, {u"Bilinmeyen makina: X9."_s}},
        {3, ImportAction::error, {u"İş emri no dosyada tekrar ediyor."_s}},
        {5,
         ImportAction::error,
         {u"Bilinmeyen iş kodu: parca-01."_s, u"Hedef adet sıfırdan büyük bir sayı olmalı."_s,
          u"Termin tarihi okunamadı."_s}},
        {6,
         ImportAction::error,
         {u"Hedef adet sıfırdan büyük bir sayı olmalı."_s, u"Termin tarihi okunamadı."_s,
          u"İş emri tamamlandı; değiştirilemez."_s}},
        {7,
         ImportAction::error,
         {u"İş emri no boş."_s, u"İş kodu boş."_s, u"Hedef adet sıfırdan büyük bir sayı olmalı."_s,
          u"Termin tarihi okunamadı."_s}},
        {8, ImportAction::error, {u"Hedef adet sıfırdan büyük bir sayı olmalı."_s}},
        {9, ImportAction::error, {u"İş emri iptal; değiştirilemez."_s}},
        {10, ImportAction::error, {u"İş kodu boş."_s, u"Hedef adet sıfırdan büyük bir sayı olmalı."_s}},
    };
    // Fatal on purpose: the loop and the checks after it index got by position and would run past
    // its end if rows were lacking.
    ASSERT_EQ(got.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].row);
        EXPECT_EQ(got[i].rowNumber, expected[i].row);
        EXPECT_EQ(got[i].messages, expected[i].messages);
        EXPECT_EQ(got[i].action(), expected[i].action);
    }
    // Row 2: the stored customer form, machines by any case, once each.
    EXPECT_EQ(got[0].customer, u"Acme Makina"_s);
    EXPECT_FALSE(got[0].newCustomer);
    // The cell was "A01; a02, ,X9": both separators split it, the blank piece is passed over, and
    // the unknown X9 gives the message but no id.
    EXPECT_EQ(got[0].machineIds, (QStringList{u"A01"_s, u"A02"_s}));
    EXPECT_EQ(got[0].target, 500.0);
    EXPECT_EQ(got[0].due, QDate(2026, 5, 3));
    // An empty note cell gives no value, not an empty text.
    EXPECT_EQ(got[0].note, std::nullopt);
    // Row 3: a new customer is no error; a machine named by its text and by its id counts once.
    EXPECT_TRUE(got[1].newCustomer);
    EXPECT_EQ(got[1].customer, u"Yeni"_s);
    EXPECT_EQ(got[1].machineIds, QStringList{u"A01"_s});
    EXPECT_EQ(got[1].target, 1.5);
    EXPECT_EQ(got[1].note, u"not"_s);
    // Row 8 changes the open order IE-7 once its target is fixed; row 9 reads 1 500 as 1500.
    EXPECT_EQ(got[5].existingOrder->id, 7);
    // The values of an error row are still filled in: this row is refused for its cancelled order,
    // yet its target was read.
    EXPECT_EQ(got[6].target, 1500.0);
}

// A customer or machine written in Turkish capitals, or without Turkish letters, is the stored one: I pairs with ı and
// İ with i, and a plain I or i stands for either.
TEST(ImportWorkbook, TurkishCapitalsFindTheStoredCustomerAndMachine)
{
    Lookups lookups;
    lookups.customers = {u"Işık Kalıp"_s, u"İnci Döküm"_s};
    // Here the ids differ from what the file writes, so finding K1 or P2 shows that the name was
    // matched and then turned into its id.
    lookups.machines = {{u"K1"_s, u"K1"_s}, {u"Kalıphane 1"_s, u"K1"_s}, {u"İkinci Pres"_s, u"P2"_s}};
    struct Case {
        QString customer, machine;
        QString storedCustomer; // empty: a new customer
        QString machineId;      // empty: an unknown machine
    };
    const std::vector<Case> cases{
        {u"IŞIK KALIP"_s, u"KALIPHANE 1"_s, u"Işık Kalıp"_s, u"K1"_s},
        {u"ışık kalıp"_s, u"kalıphane 1"_s, u"Işık Kalıp"_s, u"K1"_s},
        {u"İNCİ DÖKÜM"_s, u"İKİNCİ PRES"_s, u"İnci Döküm"_s, u"P2"_s},
        {u"INCI DÖKÜM"_s, u"ikinci pres"_s, u"İnci Döküm"_s, u"P2"_s},
        {u"ISIK KALIP"_s, u"KALIPHANE 2"_s, QString(), QString()}, // S is not Ş; no such machine
    };
    QList<QStringList> rows{kHeaders};
    // The index makes the order numbers distinct; otherwise the message about a repeated number
    // would join the expected ones.
    for (size_t i = 0; i < cases.size(); ++i)
        rows.append({u"IE-"_s + QString::number(i), cases[i].customer, u"PARCA-01"_s, u"10"_s, u"1.1.2027"_s,
                     cases[i].machine, u""_s});
    const QList<ImportRow> got = lookups.read(bookOf(sheetOf(rows)));
    ASSERT_EQ(got.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.customer.toStdString());
        EXPECT_EQ(got[i].newCustomer, c.storedCustomer.isEmpty());
        EXPECT_EQ(got[i].customer, c.storedCustomer.isEmpty() ? c.customer : c.storedCustomer);
        EXPECT_EQ(got[i].machineIds, c.machineId.isEmpty() ? QStringList() : QStringList{c.machineId});
        // The message quotes the machine as the file wrote it. The new customer in the same row
        // adds no message of its own.
        EXPECT_EQ(got[i].messages,
                  c.machineId.isEmpty() ? QStringList{u"Bilinmeyen makina: "_s + c.machine + u"."_s} : QStringList());
    }
}

// A new customer spelt in several letter cases within the file is one customer: every row takes the first spelling,
// so the import adds one customer, as the customer editor would refuse the second as the same name.
TEST(ImportWorkbook, OneNewCustomerSpeltTwiceIsOneCustomer)
{
    struct Case {
        QString written, customer;
    };
    // The order of the cases matters: "Yeni Firma" comes first, so its spelling is the one the
    // next two rows take. The third writes ı for i and still counts as the same name.
    const std::vector<Case> cases{
        {u"Yeni Firma"_s, u"Yeni Firma"_s},
        {u"YENİ FİRMA"_s, u"Yeni Firma"_s},
        {u"yeni fırma"_s, u"Yeni Firma"_s},
        {u"Yeni Firma Ltd"_s, u"Yeni Firma Ltd"_s}, // another name
        {u"acme makina"_s, u"Acme Makina"_s},       // a stored customer keeps its stored form
    };
    QList<QStringList> rows{kHeaders};
    for (size_t i = 0; i < cases.size(); ++i)
        rows.append({u"IE-"_s + QString::number(i), cases[i].written, u"PARCA-01"_s, u"10"_s, u"1.1.2027"_s, u""_s,
                     u""_s});
    const QList<ImportRow> got = Lookups().read(bookOf(sheetOf(rows)));
    ASSERT_EQ(got.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].written.toStdString());
        EXPECT_EQ(got[i].customer, cases[i].customer);
        // The rows that repeat a new customer stay marked as new, the first as well as the later
        // ones; only the last case names a stored customer.
        EXPECT_EQ(got[i].newCustomer, i < 4);
        EXPECT_TRUE(got[i].messages.isEmpty());
    }
}

// Without messages the order number alone decides the action: IE-7 is a known open order and is
// updated, IE-11 is unknown and is added. An empty machine cell is no error and leaves the list
// empty.
TEST(ImportWorkbook, ValidRowsAddOrUpdate)
{
    const QList<QStringList> rows{kHeaders,
                                  {u"IE-7"_s, u""_s, u"PARCA-01"_s, u"10"_s, u"1.1.2027"_s, u""_s, u""_s},
                                  {u"IE-11"_s, u""_s, u"PARCA-01"_s, u"10"_s, u"1.1.2027"_s, u""_s, u""_s}};
    const QList<ImportRow> got = Lookups().read(bookOf(sheetOf(rows)));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].action(), ImportAction::update);
    EXPECT_EQ(got[1].action(), ImportAction::add);
    EXPECT_TRUE(got[1].machineIds.isEmpty());
}

// Passes the template through the same reader as a user's file, so titles, cell kinds and the
// sample row cannot drift away from what the import accepts.
TEST(ImportWorkbook, TemplateReadsBackAsOneOrderToAdd)
{
    const QByteArray bytes = importTemplate();
    const std::optional<XlsxSheet> sheet = readFirstSheet(bytes);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name, u"İş Emirleri"_s);
    ASSERT_EQ(sheet->rows.size(), 2);
    // Columns count from 0: cell 3 is the target and cell 4 the due date. They must be real number
    // and date cells, not text that merely looks like them.
    EXPECT_EQ(sheet->rows[1].cell(3)->kind, XlsxCell::Kind::integer);
    EXPECT_EQ(sheet->rows[1].cell(4)->kind, XlsxCell::Kind::date);

    const QList<ImportRow> got = Lookups().read(bytes);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].action(), ImportAction::add);
    EXPECT_EQ(got[0].rowNumber, 2);
    EXPECT_EQ(got[0].orderNo, u"IE-0001"_s);
    EXPECT_EQ(got[0].customer, u"Örnek Müşteri"_s);
    EXPECT_TRUE(got[0].newCustomer);
    EXPECT_EQ(got[0].target, 500.0);
    EXPECT_EQ(got[0].due, QDate(2026, 12, 31));
    EXPECT_EQ(got[0].machineIds, (QStringList{u"A01"_s, u"A02"_s}));
    EXPECT_EQ(got[0].note, u"Boş bırakılan makina: bütün makinalar"_s);
}

TEST(ImportWorkbook, WorkbookSavedByLibreOffice)
{
    // Shared strings, a date cell with a custom format, a date-time cell, a real number, an empty row,
    // an eighth column and a second sheet.
    const QList<ImportRow> got = Lookups().read(fixture(u"lo_orders.xlsx"_s));
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].rowNumber, 2);
    EXPECT_EQ(got[0].orderNo, u"IE-100"_s);
    EXPECT_EQ(got[0].customer, u"Acme Makina"_s);
    EXPECT_EQ(got[0].target, 1500.0);
    EXPECT_EQ(got[0].due, QDate(2026, 3, 5));
    EXPECT_EQ(got[0].machineIds, (QStringList{u"A01"_s, u"A02"_s}));
    EXPECT_EQ(got[0].note, u"Acil"_s);
    EXPECT_EQ(got[1].rowNumber, 3);
    EXPECT_EQ(got[1].target, 12.5);
    EXPECT_EQ(got[1].due, QDate(2026, 12, 31));
    EXPECT_EQ(got[1].action(), ImportAction::add);
    // The empty row 4 gives no entry but keeps its place in the numbering.
    EXPECT_EQ(got[2].rowNumber, 5);
    EXPECT_EQ(got[2].target, 1500.0);
    EXPECT_EQ(got[2].due, QDate(2026, 5, 3));
    EXPECT_EQ(got[2].note, u"boşluklu not"_s);
    EXPECT_TRUE(got[2].newCustomer);

    EXPECT_EQ(failureOf([] { Lookups().read(fixture(u"lo_swapped_headers.xlsx"_s)); }), kHeaderMessage);
}

namespace {

// Elements nested far deeper than any sheet needs.
QByteArray deepSheet(int depth)
{
    QByteArray xml = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // A level takes seven bytes, three to open and four to close, so eight per level and 100 for
    // the root element hold the whole text without growing it.
    xml.reserve(depth * 8 + 100);
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml + "</worksheet>";
}

} // namespace

// Pairs each kind of unusable file with the exact text its reader gets. The cases fall into three
// groups: damaged, too large, and readable but without a usable sheet or header.
TEST(ImportWorkbook, UnusableFilesAreRefusedWithTheirText)
{
    // The data row ends after the due date; the cells for machines and note are simply absent. The
    // last check of this test reads this file again.
    const QByteArray good = bookOf(sheetOf({kHeaders, {u"IE-1"_s, u""_s, u"PARCA-01"_s, u"5"_s, u"1.1.2027"_s}}));
    QStringList sixHeaders = kHeaders;
    sixHeaders.removeLast();
    QStringList swapped = kHeaders;
    swapped.swapItemsAt(0, 1);
    // The entities expand to only 100 characters, ten times ten, so it cannot be the size that
    // gets this sheet refused.
    const QByteArray doctype =
        R"(<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)";
    const QByteArray externalDoctype =
        R"(<?xml version="1.0"?><!doctype sst SYSTEM "file:///etc/passwd"><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>x</t></si></sst>)";
    const QByteArray externalSheet = zipOf(
        {{u"_rels/.rels"_s, kRootRels},
         {u"xl/workbook.xml"_s, kWorkbook},
         {u"xl/_rels/workbook.xml.rels"_s,
          workbookRels(
              {},
              R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="file:///etc/passwd" TargetMode="External"/>)")}});
    // Unlike the external case, the target carries no TargetMode; its ".." steps climb above the
    // root of the package.
    const QByteArray escapingSheet = zipOf(
        {{u"_rels/.rels"_s, kRootRels},
         {u"xl/workbook.xml"_s, kWorkbook},
         {u"xl/_rels/workbook.xml.rels"_s,
          workbookRels(
              {},
              R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="../../../etc/passwd"/>)")}});
    // The workbook part is well formed and merely lists no sheet, so the answer is the text about
    // a missing sheet, not the one for a damaged file.
    const QByteArray noSheets =
        zipOf({{u"_rels/.rels"_s, kRootRels},
               {u"xl/workbook.xml"_s,
                R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)"},
               {u"xl/_rels/workbook.xml.rels"_s, workbookRels()}});
    // The cell points at entry 5 of a table made with a count of 1.
    const QByteArray badSharedIndex = bookOf(
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>5</v></c></row></sheetData></worksheet>)",
        {{u"xl/sharedStrings.xml"_s, manySharedStrings(1)}}, kSharedStringsRel);

    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // Several cases sit just past a limit: XFE is the column after XFD, the last one a sheet has,
    // and the size case is 16 MiB, 16,777,216 bytes, plus one. The deeply nested sheet is well
    // formed but has no rows, so it must be read to its end and answered like an empty sheet.
    const std::vector<Case> cases{
        {"not a zip", "PK this is plain text, not a workbook", kWorkbookDamaged},
        {"empty file", {}, kWorkbookDamaged},
        {"truncated zip", good.left(good.size() / 2), kWorkbookDamaged},
        {"zip without a workbook", zipOf({{u"hello.txt"_s, "hi"}}), kWorkbookDamaged},
        {"no sheet", noSheets, u"Dosyada sayfa yok."_s},
        {"sheet without rows", bookOf(sheetOf({})), u"Dosyada sayfa yok."_s},
        {"six headers", bookOf(sheetOf({sixHeaders})), kHeaderMessage},
        {"headers in another order", bookOf(sheetOf({swapped})), kHeaderMessage},
        {"header row not first", bookOf(sheetOf({{}, kHeaders})), kHeaderMessage},
        {"malformed XML", bookOf("<worksheet><sheetData><row>"), kWorkbookDamaged},
        {"DOCTYPE with entities", bookOf(doctype), kWorkbookDamaged},
        {"external DTD in shared strings",
         bookOf(sheetOf({kHeaders}), {{u"xl/sharedStrings.xml"_s, externalDoctype}}, kSharedStringsRel),
         kWorkbookDamaged},
        {"external sheet relationship", externalSheet, kWorkbookDamaged},
        {"relationship leaving the package", escapingSheet, kWorkbookDamaged},
        {"shared string index out of range", badSharedIndex, kWorkbookDamaged},
        {"zip bomb", zipBomb(false), kWorkbookTooLarge},
        {"10,001 parts", manyParts(10001), kWorkbookTooLarge},
        {"zip bomb with a lying header", zipBomb(true), kWorkbookTooLarge},
        {"200,000 rows", bookOf(manyRows(200000)), kWorkbookTooLarge},
        {"huge shared strings",
         bookOf(sheetOf({kHeaders}), {{u"xl/sharedStrings.xml"_s, manySharedStrings(1000001)}}, kSharedStringsRel),
         kWorkbookTooLarge},
        {"deeply nested elements", bookOf(deepSheet(200000)), u"Dosyada sayfa yok."_s},
        {"column beyond XFD",
         bookOf(
             R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="XFE1"><v>1</v></c></row></sheetData></worksheet>)"),
         kWorkbookDamaged},
        {"row number zero",
         bookOf(
             R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="0"><c><v>1</v></c></row></sheetData></worksheet>)"),
         kWorkbookDamaged},
        {"file over the size cap", QByteArray((16 << 20) + 1, 'x'), kWorkbookTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { Lookups().read(c.bytes); }), c.message);
    }
    // A file that passed all of that still reads.
    EXPECT_EQ(Lookups().read(good).size(), 1);
}

// The first data row sits exactly at the limits and must pass; the rows after it each step over
// one of them and must get that one message.
TEST(ImportWorkbook, CellsBeyondTheirColumnsAreErrorRows)
{
    // What the database cannot hold never reaches it: a strict server would stop the apply there, another one
    // would cut the text (two numbers cut alike become one order number twice).
    const QString number50 = u"N"_s + QString(49, u'0');
    // QString::size() is 1000 for this note, so a limit checked by size() would refuse it.
    const QString emojiNote = QString::fromUcs4(U"\U0001F600").repeated(500); // 500 characters, 1000 UTF-16 units
    // The second order number shares its first 50 characters with the one before, yet only its
    // length is reported, not a repeat. 0,00001 is above zero but gets the message for zero.
    const QList<QStringList> rows{
        kHeaders,
        {number50, QString(100, u'm'), u"PARCA-01"_s, u"999999999999,9999"_s, u"1.1.2027"_s, u""_s, emojiNote},
        {number50 + u"1"_s, u""_s, u"PARCA-01"_s, u"5"_s, u"1.1.2027"_s, u""_s, u""_s},
        {u"IE-20"_s, QString(101, u'm'), u"PARCA-01"_s, u"5"_s, u"1.1.2027"_s, u""_s, u""_s},
        {u"IE-21"_s, u""_s, u"PARCA-01"_s, u"5"_s, u"1.1.2027"_s, u""_s, QString(501, u'n')},
        {u"IE-22"_s, u""_s, u"PARCA-01"_s, u"1000000000000"_s, u"1.1.2027"_s, u""_s, u""_s},
        {u"IE-23"_s, u""_s, u"PARCA-01"_s, u"1e300"_s, u"1.1.2027"_s, u""_s, u""_s},
        {u"IE-24"_s, u""_s, u"PARCA-01"_s, u"0,00001"_s, u"1.1.2027"_s, u""_s, u""_s},
    };
    const QList<ImportRow> got = Lookups().read(bookOf(sheetOf(rows)));
    // The bound itself is already too large: 1000000000000 is refused, while 999999999999,9999 in
    // the first row passes.
    const QString tooBig = u"Hedef adet 1.000.000.000.000'dan küçük olmalı."_s;
    const std::vector<QStringList> expected{
        {},
        {u"İş emri no en çok 50 karakter olabilir."_s},
        {u"Müşteri adı en çok 100 karakter olabilir."_s},
        {u"Not en çok 500 karakter olabilir."_s},
        {tooBig},
        {tooBig},
        {u"Hedef adet sıfırdan büyük bir sayı olmalı."_s},
    };
    ASSERT_EQ(got.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(got[i].rowNumber);
        EXPECT_EQ(got[i].messages, expected[i]);
    }
    EXPECT_EQ(got[0].action(), ImportAction::add);
    EXPECT_TRUE(got[0].newCustomer);
}
