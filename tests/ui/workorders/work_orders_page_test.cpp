// DB: the work-order page, its dialogs, exports and import over the test server.
#include "core/clock.h"
#include "cut_session.h"
#include "data/database.h"
#include "data/session.h"
#include "data/xlsx_reader.h"
#include "data/xlsx_writer.h"
#include "icon_ink.h"
#include "page_fixture.h"
#include "pdf_text.h"
#include "run_task.h"
#include "tcp_proxy.h"
#include "test_values.h"
#include "workbook_parts.h"
#include "write_hold_probe.h"
#include "ui/reports/report_preview.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/titled_panel.h"
#include "ui/workorders/customers_dialog.h"
#include "ui/workorders/import_dialog.h"
#include "ui/workorders/order_dialog.h"
#include "ui/workorders/work_orders_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each test starts from the same small stock of rows written by SetUp, so the expected texts and
// counts can be worked out by hand. The page runs on the fixture's connection, while the rows are
// written and checked through `admin`. The tests therefore see what was stored and not what the
// page believes.
class WorkOrdersPageTest : public PageFixture<WorkOrdersPage> {
protected:
    // The last argument is the time the tests run at, and expected values rest on it: the
    // 14.12.2026 in the report titles, the default start of an imported order and IE-2 counting as
    // late.
    WorkOrdersPageTest()
        : PageFixture({u"workorders_log"_s, u"workorder_machines"_s, u"workorders"_s, u"customers"_s, u"combinedlog"_s,
                       u"scrap"_s, u"parts"_s, u"machines"_s, u"proc_calls"_s, u"users"_s, u"aclblocks"_s,
                       u"aclsections"_s},
                      u"2026-12-14 10:00:00"_s)
    {}

    // The base runs first. Machines, parts and customers go in before the orders that name them. A
    // row added here shifts many expectations, such as the counts of two open orders, three orders
    // in all and two customers, and the conditions `ID > 2` and `ID > 3` that pick out what a test
    // has added.
    void SetUp() override
    {
        PageFixture::SetUp();
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('M1', 'CNC-01', 'CNC', 1), ('M2', 'PRES-01', 'PRES', 1)"_s);
        // The two parts differ in decimals and unit so that the formatting shows: a target of 100
        // reads "100 adet" for P1, and one of 50 reads "50,00 kg" for P2.
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COUNTDECIMALS, UNIT) VALUES ('P1', 'Flanş AB', 0, 'adet'),"
                   " ('P2', 'Sac', 2, 'kg')"_s);
        // The second customer is inactive, yet it still names its order in the list and still
        // counts among the two rows of the customers dialog.
        admin.exec(u"INSERT INTO customers (ID, NAME, ACTIVE) VALUES (1, 'Acme', 1), (2, 'Eski Müşteri', 0)"_s);
        // IE-1 is open and due on the 20th, after the tests' own day. IE-2 is open, has no
        // customer and was due on the 10th, so it is late. IE-3 has status 'T', completed, and
        // stays out of the list until the status filter changes.
        admin.exec(u"INSERT INTO workorders (ID, ORDERNO, CUSTOMERID, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS) VALUES "
                   "(1, 'IE-1', 1, 'P1', 100, '2026-12-01 06:00:00', '2026-12-20', 'A'),"
                   "(2, 'IE-2', NULL, 'P2', 50, '2026-12-01 06:00:00', '2026-12-10', 'A'),"
                   "(3, 'IE-3', 2, 'P1', 10, '2026-11-01 06:00:00', '2026-11-20', 'T')"_s);
        // Three days of 10 pieces of P1 on M1, all after IE-1's start, give that order 30 made of
        // 100, 70 left and "%30". The date text holds a literal 0 before the day, so this loop
        // works for days 1 to 9.
        for (int day = 1; day <= 3; ++day)
            admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2) "
                       "VALUES ('M1', '2026-12-0%1', 8, 'P1', 10, 10)"_s.arg(day));
    }
    // The page goes first, while the connection it reads over is still there. The triggers and the
    // lock are cleared here as well as in the tests, because a failed ASSERT leaves a test before
    // its own clean-up, and a trigger left behind would hit the inserts of the next one. IF EXISTS
    // and DO let these statements pass when there is nothing to clear.
    void TearDown() override
    {
        page.reset();
        admin.exec(u"DROP TRIGGER IF EXISTS workorders_test_fail"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS workorders_test_cut"_s);
        // A named lock belongs to the session that took it, so it has to be given back over
        // `admin`, the connection the tests take it on.
        admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
        PageFixture::TearDown();
    }

    WorkOrdersPage& open() { return PageFixture::open(QSize(1500, 900)); }

    // One order of an import file, with its cells as the user would write them: customers by name
    // and machines by their text, not their id. Several machines go into one cell, as in "CNC-01,
    // PRES-01". An empty customer or machine list leaves its cell unwritten.
    struct ImportLine {
        QString orderNo, customer, partId;
        qint64 target = 0;
        QString machines;
    };
    // A workbook of the import template's header and these rows, due 30.12.2026, saved in the test folder.
    QString importFile(const QList<ImportLine>& lines)
    {
        // `write` takes the column before the row. The headers fill row 0, so line r of the list
        // lands in row r + 1.
        XlsxBook book;
        const int s = book.addSheet(u"İş Emirleri"_s);
        for (int c = 0; c < kImportHeaders.size(); ++c)
            book.write(s, c, 0, kImportHeaders[c]);
        for (int r = 0; r < lines.size(); ++r) {
            book.write(s, 0, r + 1, lines[r].orderNo);
            if (!lines[r].customer.isEmpty())
                book.write(s, 1, r + 1, lines[r].customer);
            book.write(s, 2, r + 1, lines[r].partId);
            book.write(s, 3, r + 1, lines[r].target);
            book.write(s, 4, r + 1, QDate(2026, 12, 30));
            if (!lines[r].machines.isEmpty())
                book.write(s, 5, r + 1, lines[r].machines);
        }
        // The name is the same on each call, so a second workbook in one test replaces the first.
        return writeFile(u"import.xlsx"_s, book.finish());
    }
    // Returns the full path to hand to the file dialog's answer. The check is an EXPECT because
    // gtest's ASSERT macros return without a value and do not compile in a function that returns
    // one. The file is closed, and so fully written, when `out` goes out of scope on return.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile out(folder.file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return out.fileName();
    }

    // Reads the texts from the grid's cell callback, not from what is painted. A cell's suffix and
    // tooltip are not part of the result.
    QStringList row(int i)
    {
        QStringList out;
        for (const GridCell& c : page->grid()->config().cells(i))
            out << c.text;
        return out;
    }
};

} // namespace

TEST_F(WorkOrdersPageTest, ListsOpenOrdersWithProgressAndDetail)
{
    WorkOrdersPage& p = open();
    ASSERT_FALSE(p.errorText()) << p.errorText()->toStdString();
    ASSERT_EQ(p.grid()->config().rowCount, 2); // by due date: IE-2 first
    // Nothing of P2 was produced, so 0,00 is made, 50,00 is left and the share is %0. The due date
    // of 10.12.2026 lies before the 14th, which gives "Gecikiyor", and the missing customer and
    // estimate show as dashes.
    EXPECT_EQ(row(0),
              (QStringList{u"IE-2"_s, u"—"_s, u"P2"_s, u"50,00 kg"_s, u"0,00"_s, u"50,00"_s, u"%0"_s, u"10.12.2026"_s,
                           u"—"_s, u"Gecikiyor"_s}));
    EXPECT_EQ(row(1).mid(0, 7),
              (QStringList{u"IE-1"_s, u"Acme"_s, u"P1"_s, u"100 adet"_s, u"30"_s, u"70"_s, u"%30"_s}));
    EXPECT_EQ(p.listPanel()->title(), u"İş emirleri (2)"_s);
    EXPECT_FALSE(p.detailPanel()->isVisible());
    p.selectOrder(1);
    EXPECT_TRUE(p.detailPanel()->isVisible());
    EXPECT_EQ(p.detailPanel()->title(), u"IE-1  •  P1  •  Bütün makinalar  •  Başlangıç 01.12.2026 06:00"_s);
    QStringList labels;
    for (const GridColumn& c : p.detailGrid()->config().columns)
        labels << c.label;
    // The day columns run from the newest to the oldest and come from the days with production,
    // here the 1st to the 3rd, followed by the total.
    EXPECT_EQ(labels, (QStringList{u"Makina"_s, u"3.12"_s, u"2.12"_s, u"1.12"_s, u"Toplam"_s}));

    // Search and customer filter never reload; the status filter does.
    const qsizetype before = takeStatements().size();
    // The search is trimmed and ignores case: "ab" finds the "AB" in P1's text "Flanş AB", so IE-1
    // stays and IE-2 goes.
    p.setSearch(u"  ab "_s);
    EXPECT_EQ(p.grid()->config().rowCount, 1);
    // Customer 2 owns only IE-3, which is completed and so not among the loaded open orders. No
    // row is left, and the filter does not go to the server to look for one.
    p.setCustomerFilter(2);
    EXPECT_EQ(p.grid()->config().rowCount, 0);
    EXPECT_TRUE(takeStatements().isEmpty());
    Q_UNUSED(before);
    // Both filters are cleared before the status changes, so the single row that follows is the
    // work of the status filter alone.
    p.setCustomerFilter(std::nullopt);
    p.setSearch({});
    p.setStatusFilter(OrderStatus::Completed);
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.grid()->config().rowCount == 1; }));
    // A completed order shows dashes for made, left and share, although P1 has production in the
    // log.
    EXPECT_EQ(row(0),
              (QStringList{u"IE-3"_s, u"Eski Müşteri"_s, u"P1"_s, u"10 adet"_s, u"—"_s, u"—"_s, u"—"_s, u"20.11.2026"_s,
                           u"—"_s, u"Tamamlandı"_s}));
    EXPECT_EQ(p.reportTitle(), u"İş Emri Durum Raporu / Tamamlandı / 14.12.2026"_s);
}

TEST_F(WorkOrdersPageTest, OverlappingLoadsKeepTheNewest)
{
    WorkOrdersPage& p = open();
    p.setStatusFilter(std::nullopt);      // a load of every status ...
    p.setStatusFilter(OrderStatus::Open); // ... overtaken by a load of the open ones
    ASSERT_TRUE(spinUntil([&] { return !p.loading(); }));
    // Waits for the database to finish what is still under way, so that a late answer of the first
    // load would have arrived by now. Three views would mean the load of every status had won; two
    // are the open orders.
    settle(*db);
    EXPECT_EQ(p.views().size(), 2);
}

// The dialog names one problem at a time, the first in a fixed order. Each step below mends the
// problem just named, and the next one appears: number, part, target, start, due date, machines.
// Only when none is left is "Kaydet" enabled.
TEST_F(WorkOrdersPageTest, OrderDialogSavesANewOrder)
{
    WorkOrdersPage& p = open();
    auto editing = p.editOrder(std::nullopt);
    OrderDialog* d = waitDialog<OrderDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->problemLabel()->text(), u"İş emri no girin."_s);
    EXPECT_FALSE(d->saveButton()->isEnabled());
    // Before anything was typed the first problem reads as a hint, not in the error colour.
    const AppColors colours = AppColors::of(d);
    const QString errorColour = schemeErrorColor(colours).name();
    EXPECT_FALSE(d->problemLabel()->styleSheet().contains(errorColour))
        << d->problemLabel()->styleSheet().toStdString();
    EXPECT_TRUE(d->problemLabel()->styleSheet().contains(colours.mutedText.name()));
    // The number is compared after trimming, so the spaces around IE-1 do not make it a new one.
    d->orderNoEdit()->setText(u" IE-1 "_s);
    EXPECT_EQ(d->problemLabel()->text(), u"Bu iş emri no kullanılıyor."_s);
    EXPECT_TRUE(d->problemLabel()->styleSheet().contains(errorColour));
    d->orderNoEdit()->setText(u"IE-9"_s);
    EXPECT_EQ(d->problemLabel()->text(), u"İş kodu seçin."_s);
    d->partEdit()->setText(u"P"_s);
    // Choosing the part fills in two texts taken from it, its name as the hint and its unit beside
    // the target.
    d->choosePart(u"P2"_s);
    EXPECT_EQ(d->partHint()->text(), u"Sac"_s);
    EXPECT_EQ(d->unitLabel()->text(), u"kg"_s);
    // A point and a comma together are refused instead of being read as 1500.5. The plain "12,5"
    // below is taken and stored as 12.5000.
    d->targetEdit()->setText(u"1.500,5"_s);
    EXPECT_EQ(d->problemLabel()->text(), u"Hedef sıfırdan büyük bir sayı olmalı."_s);
    d->targetEdit()->setText(u"12,5"_s);
    // The start is typed key by key into its editor, as a user would do it. It is cleared before
    // each entry, because otherwise the right date would be appended to the "xx".
    d->startInput()->editor()->clear();
    QTest::keyClicks(d->startInput()->editor(), u"xx"_s);
    EXPECT_EQ(d->problemLabel()->text(), u"Başlangıç tarih-saatini girin."_s);
    d->startInput()->editor()->clear();
    QTest::keyClicks(d->startInput()->editor(), u"14.12.2026 08:00"_s);
    EXPECT_EQ(d->problemLabel()->text(), u"Termin seçin."_s);
    d->setDue(QDate(2026, 12, 31));
    EXPECT_EQ(d->dueButton()->text(), u"Termin: 31.12.2026"_s);
    d->allMachinesBox()->setChecked(false);
    EXPECT_EQ(d->problemLabel()->text(), u"En az bir makina seçin ya da \"Bütün makinalar\"ı işaretleyin."_s);
    d->machineCheck(u"M2"_s)->setChecked(true);
    EXPECT_TRUE(d->saveButton()->isEnabled());
    d->saveButton()->click();
    // The click only starts the save. `run` waits until the whole edit has ended, and the rows can
    // be read from the database after that.
    run(std::move(editing));
    EXPECT_EQ(admin.rows(
                  u"SELECT ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, USERNAME FROM workorders WHERE ID > 3"_s),
              (std::vector<std::vector<QString>>{
                  {u"IE-9"_s, u"P2"_s, u"12.5000"_s, u"2026-12-14 08:00:00"_s, u"2026-12-31"_s, u"A"_s, u"U"_s}}));
    // No seeded order has machine rows, so the whole table can be read without a condition: M2 is
    // what this save wrote.
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(MACHINEID) FROM workorder_machines"_s), u"M2"_s);
    EXPECT_EQ(p.views().size(), 3);
    // The date picker opens on the order's due date, held within a range: with today at
    // 2026-12-14, a date in 2019 becomes 2020-01-01 and one in 2040 becomes 2031-01-01. Without a
    // due date it opens on today.
    EXPECT_EQ(OrderDialog::pickerStart(QDate(2019, 5, 1), QDate(2026, 12, 14)), QDate(2020, 1, 1));
    EXPECT_EQ(OrderDialog::pickerStart(QDate(2040, 5, 1), QDate(2026, 12, 14)), QDate(2031, 1, 1));
    EXPECT_EQ(OrderDialog::pickerStart(std::nullopt, QDate(2026, 12, 14)), QDate(2026, 12, 14));
}

TEST_F(WorkOrdersPageTest, CompleteAndDeleteAskFirst)
{
    WorkOrdersPage& p = open();
    // The call returns with its question still open, so the task is kept and finished with `run`
    // once a button has been pressed. Cancelling leaves the status at 'A'; the second round
    // confirms and stores 'T'.
    auto closing = p.closeOrder(1, OrderStatus::Completed);
    ConfirmDialog* c = waitDialog<ConfirmDialog>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->textLabel()->text(),
              u"IE-1 • P1 • 30 / 100 adet\n\nTamamlanan iş emri yeniden açılamaz; gerekirse yeni iş emri açılır."_s);
    c->cancelButton()->click();
    run(std::move(closing));
    EXPECT_EQ(admin.scalar(u"SELECT STATUS FROM workorders WHERE ID = 1"_s), u"A"_s);

    closing = p.closeOrder(1, OrderStatus::Completed);
    c = waitDialog<ConfirmDialog>();
    c->confirmButton()->click();
    run(std::move(closing));
    EXPECT_EQ(admin.scalar(u"SELECT STATUS FROM workorders WHERE ID = 1"_s), u"T"_s);
    // The list was read again after the change: of the two open orders IE-2 is left.
    EXPECT_EQ(p.views().size(), 1);

    auto removing = p.deleteOrder(2);
    c = waitDialog<ConfirmDialog>();
    EXPECT_EQ(c->confirmButton()->text(), u"Sil"_s);
    c->confirmButton()->click();
    run(std::move(removing));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM workorders WHERE ID = 2"_s), u"0"_s);
    // The order's row is gone from its own table, but the deletion leaves one entry with action
    // 'D' in the log.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM workorders_log WHERE ID = 2 AND ACTION = 'D'"_s), u"1"_s);
}

// Two dialogs are open at once here, the list of customers and the editor above it, each with its
// own task. They are finished from the inside out: first the editor's task, then the list's.
TEST_F(WorkOrdersPageTest, CustomersDialogAddsAndRefusesTakenNames)
{
    WorkOrdersPage& p = open();
    auto managing = p.manageCustomers();
    CustomersDialog* d = waitDialog<CustomersDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([&] { return !d->loading(); }));
    EXPECT_EQ(d->grid()->config().rowCount, 2);
    auto adding = d->edit(std::nullopt);
    CustomerEditor* e = waitDialog<CustomerEditor>();
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->saveButton()->isEnabled());
    // Trimmed and without regard to case this is the stored "Acme", so the editor shows its
    // problem and refuses to save.
    e->nameEdit()->setText(u" acme "_s);
    EXPECT_TRUE(e->problemLabel()->isVisibleTo(e));
    EXPECT_FALSE(e->saveButton()->isEnabled());
    e->nameEdit()->setText(u" Yeni Firma "_s);
    e->noteEdit()->setText(u"   "_s);
    e->saveButton()->click();
    run(std::move(adding));
    // The name is stored without its outer spaces, and a note of spaces only is stored as NULL,
    // which the second column reports as 1.
    EXPECT_EQ(admin.rows(u"SELECT NAME, NOTE IS NULL, ACTIVE FROM customers WHERE ID > 2"_s),
              (std::vector<std::vector<QString>>{{u"Yeni Firma"_s, u"1"_s, u"1"_s}}));
    EXPECT_EQ(d->grid()->config().rowCount, 3);
    d->closeButton()->click();
    run(std::move(managing));
    // The page read its own copy of the customers again when the dialog closed: two seeded and one
    // added.
    EXPECT_EQ(p.customers().size(), 3);
}

TEST_F(WorkOrdersPageTest, ExcelSavesReadableWorkbookAndReportsWhatFailed)
{
    WorkOrdersPage& p = open();
    // The answer has no extension on purpose: the export adds ".xlsx", and the file is looked for
    // under that name.
    const QString path = folder.path() + u"/rapor"_s;
    platform.files->answer = path;
    run(p.exportExcel());
    ASSERT_TRUE(QFileInfo::exists(path + u".xlsx"_s));
    QFile file(path + u".xlsx"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<XlsxSheet> sheet = readFirstSheet(file.readAll());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name, u"İş Emirleri"_s);
    ASSERT_GE(sheet->rows.size(), 4); // title, headers and the two open orders
    EXPECT_EQ(sheet->rows[0].cell(0)->text, u"İş Emri Durum Raporu / Açık / 14.12.2026"_s);
    // Row 0 is the title and row 1 the headers, so the orders start at row 2, in the page's order
    // by due date.
    EXPECT_EQ(sheet->rows[2].cell(0)->text, u"IE-2"_s);
    EXPECT_EQ(sheet->rows[3].cell(0)->text, u"IE-1"_s);
    EXPECT_EQ(platform.urls->opened.size(), 1);

    // Saved, but no program takes it: the user hears where the file is, not silence.
    platform.urls->succeeds = false;
    platform.files->answer = folder.path() + u"/acilmaz.xlsx"_s;
    run(p.exportExcel());
    EXPECT_TRUE(QFileInfo::exists(folder.path() + u"/acilmaz.xlsx"_s));
    ASSERT_FALSE(env->messages.isEmpty());
    EXPECT_EQ(env->messages.last(),
              u"Dosya kaydedildi ama açılamadı: "_s + QDir::toNativeSeparators(folder.path() + u"/acilmaz.xlsx"_s));
    platform.urls->succeeds = true;

    // A folder that cannot be written (root writes through permissions, so one that is a file).
    QFile blocker(folder.path() + u"/ro"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform.files->answer = folder.path() + u"/ro/rapor.xlsx"_s;
    run(p.exportExcel());
    ASSERT_FALSE(env->messages.isEmpty());
    EXPECT_TRUE(env->messages.last().startsWith(u"Dosya kaydedilemedi: "_s)) << env->messages.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.path() + u"/ro/rapor.xlsx"_s));

    // No order matches this search, and the export works on the rows the page shows, so it ends
    // with a notice instead of writing an empty report.
    p.setSearch(u"yok"_s);
    run(p.exportExcel());
    EXPECT_EQ(env->messages.last(), u"Raporlanacak iş emri yok."_s);
}

// The file mixes the three kinds of row: IE-1 exists and is updated, N-2 to N-5 are new, and IE-3
// is completed and cannot be changed. Five can go in. The server refuses N-3, so the import ends
// with two stored, and N-4 is not tried.
TEST_F(WorkOrdersPageTest, ImportStopsAtTheFirstFailure)
{
    WorkOrdersPage& p = open();
    XlsxBook book;
    const int s = book.addSheet(u"İş Emirleri"_s);
    for (int c = 0; c < kImportHeaders.size(); ++c)
        book.write(s, c, 0, kImportHeaders[c]);
    const QStringList numbers{u"IE-1"_s, u"N-2"_s, u"N-3"_s, u"N-4"_s, u"N-5"_s};
    for (int r = 0; r < numbers.size(); ++r) {
        book.write(s, 0, r + 1, numbers[r]);
        // N-2 and N-3 share one new customer. N-2 goes in and N-3 fails, which shows whether the
        // customer outlives the failed order.
        book.write(s, 1, r + 1, r == 1 || r == 2 ? u"Yeni Firma"_s : u""_s);
        book.write(s, 2, r + 1, u"P1"_s);
        book.write(s, 3, r + 1, qint64(100 + r));
        book.write(s, 4, r + 1, QDate(2026, 12, 30));
    }
    book.write(s, 0, 6, u"IE-3"_s); // a completed order's number: an error row
    book.write(s, 2, 6, u"P1"_s);
    book.write(s, 3, 6, qint64(5));
    book.write(s, 4, 6, QDate(2026, 12, 30));
    const QString file = folder.path() + u"/import.xlsx"_s;
    {
        // The inner block closes the file before the import reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(book.finish());
    }
    // The trigger raises an error for N-3 alone, so the orders before it in the file are written
    // in the usual way.
    admin.exec(u"CREATE TRIGGER workorders_test_fail BEFORE INSERT ON workorders FOR EACH ROW "
               "BEGIN IF NEW.ORDERNO = 'N-3' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kırık'; END IF; END"_s);
    platform.files->answer = file;
    auto importing = p.importOrders();
    ImportDialog* d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->summaryLabel()->text(), u"Yeni 4  •  Güncellenecek 1  •  Hatalı 1 (aktarılmaz)"_s);
    EXPECT_EQ(d->customersLabel()->text(), u"Listeye eklenecek müşteriler: Yeni Firma"_s);
    EXPECT_EQ(d->applyButton()->text(), u"5 iş emrini aktar"_s);
    d->applyButton()->click();
    run(std::move(importing));
    ASSERT_FALSE(env->messages.isEmpty());
    EXPECT_TRUE(env->messages.last().startsWith(u"2 iş emri aktarıldı, sonra hata oluştu: "_s))
        << env->messages.last().toStdString();
    // The update kept its start; the new customer was added once and stays though its second order failed.
    EXPECT_EQ(
        admin.rows(
            u"SELECT ORDERNO, HEDEF, BASLANGIC FROM workorders WHERE ORDERNO IN ('IE-1', 'N-2', 'N-3', 'N-4') ORDER BY ORDERNO"_s),
        (std::vector<std::vector<QString>>{{u"IE-1"_s, u"100.0000"_s, u"2026-12-01 06:00:00"_s},
                                           {u"N-2"_s, u"101.0000"_s, u"2026-12-14 10:00:00"_s}}));
    // IE-1 and N-2 are the two orders counted in the message, with targets 100 and 101. The query
    // also asks for N-3 and N-4, so their absence from the result shows that nothing was written
    // from the failure on.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM customers WHERE NAME = 'Yeni Firma'"_s), u"1"_s);
    EXPECT_EQ(p.customers().size(), 3);

    // A file that is no workbook is refused with the reader's text and stores nothing.
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes start with the signature of a zip entry but hold no archive, so the file looks
        // like a workbook at its first bytes and fails when it is read further.
        out.write("PK\x03\x04 not really a zip");
    }
    run(p.importOrders());
    EXPECT_TRUE(env->messages.last().startsWith(u"Dosya okunamadı: "_s)) << env->messages.last().toStdString();
}

// A row's reason shows whole in its row, however many of the reader's messages it joins: that row is as high as its
// reason needs, so none is cut at its second line, while a row without one keeps the grid's height.
TEST_F(WorkOrdersPageTest, TheImportDialogShowsEveryRowsReasonWhole)
{
    // The dialog is built straight from rows made by hand, without a file or a page, so the number
    // and length of the reasons are set here.
    ImportRow ok;
    ok.rowNumber = 2;
    ok.orderNo = u"N-1"_s;
    ok.partId = u"P1"_s;
    ok.target = 10;
    ImportRow bad;
    bad.rowNumber = 3;
    bad.orderNo = u"N-2"_s;
    bad.messages = {u"İş emri no dosyada tekrar ediyor."_s,
                    u"Bilinmeyen iş kodu: PX-4411-A."_s,
                    u"Hedef adet sıfırdan büyük bir sayı olmalı."_s,
                    u"Bilinmeyen makina: CNC-03 Dik İşlem Merkezi."_s,
                    u"Termin okunamadı: 31.02.2027."_s,
                    u"Bilinmeyen makina: PRES-01 Eksantrik Pres 250 ton."_s,
                    u"Bilinmeyen makina: TORNA-12 Dikey Torna Tezgahı."_s,
                    u"Müşteri adı 120 karakterden uzun olamaz."_s,
                    u"Bilinmeyen makina: KAYNAK-04 Robotlu Kaynak Hücresi."_s};
    ImportDialog d({ok, bad}, true, [](const QString& id) { return id; }, nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    DataGrid* grid = d.grid();
    const GridLayout layout = grid->rowLayout();
    const GridCell reason = grid->config().cells(1).last();
    QFont font = grid->font();
    font.setPixelSize(13);
    // What is left for text in the last column, the one with the reason: the column's width less
    // the padding on both sides. The same room and font go into `gridCellLines`, which wraps the
    // text and tells whether something had to be cut.
    const int room = layout.columns.last().second - 2 * kGridCellPadding;
    const GridCellLines lines = gridCellLines(reason, font, room);
    EXPECT_FALSE(lines.cut) << lines.lines.join(u" | "_s).toStdString();
    // More lines than the dialog's row height of 44 holds.
    const int linesHeight = int(lines.lines.size()) * QFontMetrics(font).lineSpacing();
    // Makes sure the sample is long enough to matter. If the nine messages fitted an ordinary row,
    // the height check after it would pass without the row having grown.
    ASSERT_GT(linesHeight, 44 - 12);
    EXPECT_GE(grid->rowRect(1).height(), linesHeight);
    EXPECT_EQ(grid->rowRect(0).height(), 44);
}

// On a full-HD screen the import dialog takes the room for a long new customer's name with its mark; a smaller screen
// keeps the least width, where the name gives way.
TEST_F(WorkOrdersPageTest, TheImportDialogShowsALongNewCustomerWholeOnAWideScreen)
{
    // Its own entry gives it the screen (ui_work_orders_page_test_full_hd); the suite's other entry leaves it out.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // An ASSERT and not a skip: started on a smaller screen the test fails, so a wrong screen
    // set-up does not go unnoticed.
    ASSERT_TRUE(screen && screen->availableGeometry().width() >= 1900) << "runs on a full-HD screen";
    ImportRow fresh;
    fresh.rowNumber = 2;
    fresh.orderNo = u"N-1"_s;
    fresh.customer = u"Yeni Döküm ve Makina Sanayi Ticaret"_s;
    fresh.newCustomer = true;
    fresh.partId = u"P1"_s;
    fresh.target = 10;
    ImportDialog d({fresh}, true, [](const QString& id) { return id; }, nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    DataGrid* grid = d.grid();
    const GridCell customer = grid->config().cells(0)[3];
    QFont font = grid->font();
    font.setPixelSize(13);
    // The name and its mark are held apart, as text and suffix, but share one line. The column
    // therefore needs the width of both together plus the padding on either side.
    const int need = QFontMetrics(font).horizontalAdvance(customer.text + customer.suffix) + 2 * kGridCellPadding;
    EXPECT_GE(grid->rowLayout().columns[3].second, need);
}

TEST_F(WorkOrdersPageTest, FailedStartStaysUntilAStartSucceeds)
{
    // Statements under way are finished before the connection is closed, and the page is told it
    // is out of view. It then starts over a closed connection, which makes its first reads fail.
    settle(*db);
    run(db->close());
    env->activeFlag.set(false);
    WorkOrdersPage& p = open();
    ASSERT_TRUE(p.errorText());
    EXPECT_TRUE(p.errorText()->startsWith(u"İş emirleri ekranı yüklenemedi: "_s)) << p.errorText()->toStdString();
    EXPECT_EQ(p.grid()->config().error, p.errorText());
    run(db->open());
    env->activeFlag.set(true); // coming back into view (or F5) runs the start-up reads again, then the orders
    // The page has recovered only when the start-up reads and the load of orders are both over and
    // the error has gone. One of these alone could hold for a moment in between.
    ASSERT_TRUE(spinUntil([&] { return !p.starting() && !p.loading() && !p.errorText(); }));
    EXPECT_EQ(p.views().size(), 2);
    EXPECT_EQ(p.customers().size(), 2);
}

TEST_F(WorkOrdersPageTest, ImportWithoutTheCustomerRightLeavesNewCustomersOut)
{
    // A row in `aclblocks` takes a right away from the user. The session is loaded again after the
    // insert, and the check that follows makes sure the right is really gone before the page is
    // opened.
    admin.exec(u"INSERT INTO aclblocks VALUES ('U', 3010)"_s);
    ASSERT_EQ(run(session->load(u"U"_s)), std::nullopt);
    ASSERT_FALSE(session->isAllowed(3010));
    WorkOrdersPage& p = open();
    // N-1 names a known customer in other letters, and N-3 names none, so both can go in. N-2 and
    // N-4 need a customer this user may not add and are left out, which makes two of four.
    platform.files->answer = importFile({{u"N-1"_s, u"acme"_s, u"P1"_s, 10, u"CNC-01"_s},
                                         {u"N-2"_s, u"Yeni Firma"_s, u"P1"_s, 20, {}},
                                         {u"N-3"_s, {}, u"P2"_s, 30, {}},
                                         {u"N-4"_s, u"Yeni Firma"_s, u"P2"_s, 40, {}}});
    auto importing = p.importOrders();
    ImportDialog* d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    // The summary still counts four new orders and no faulty row: the missing right is told on the
    // customers' line and in the number on the button, not as an error of the rows.
    EXPECT_EQ(d->summaryLabel()->text(), u"Yeni 4  •  Güncellenecek 0  •  Hatalı 0 (aktarılmaz)"_s);
    EXPECT_EQ(d->customersLabel()->text(),
              u"Listede olmayan müşteriler (Yeni Firma) eklenemez: \"Müşteri Düzenle\" yetkisi gerekir; bu satırlar "
              "aktarılmaz."_s);
    EXPECT_EQ(d->applyButton()->text(), u"2 iş emrini aktar"_s);
    d->applyButton()->click();
    run(std::move(importing));
    EXPECT_EQ(env->messages.last(), u"2 iş emri aktarıldı."_s);
    // The outer joins keep orders without a customer or machine in the result, and IFNULL turns
    // what is missing into '-' so that it can be compared as text.
    EXPECT_EQ(admin.rows(u"SELECT W.ORDERNO, IFNULL(C.NAME, '-'), IFNULL(GROUP_CONCAT(M.MACHINEID), '-') "
                         "FROM workorders W LEFT JOIN customers C ON C.ID = W.CUSTOMERID "
                         "LEFT JOIN workorder_machines M ON M.WORKORDERID = W.ID "
                         "WHERE W.ORDERNO LIKE 'N-%' GROUP BY W.ID ORDER BY W.ORDERNO"_s),
              (std::vector<std::vector<QString>>{{u"N-1"_s, u"Acme"_s, u"M1"_s}, {u"N-3"_s, u"-"_s, u"-"_s}}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM customers"_s), u"2"_s);
}

// The names are compared without regard to case, Turkish letters included, so "YENİ FİRMA" is the
// customer N-1 has just brought in. The first spelling in the file is the one stored, and "ACME"
// goes to the seeded "Acme". One customer is added for three orders.
TEST_F(WorkOrdersPageTest, ImportAddsANewCustomerOnceHoweverTheFileSpellsIt)
{
    WorkOrdersPage& p = open();
    platform.files->answer = importFile({{u"N-1"_s, u"Yeni Firma"_s, u"P1"_s, 10, {}},
                                         {u"N-2"_s, u"YENİ FİRMA"_s, u"P1"_s, 20, {}},
                                         {u"N-3"_s, u"ACME"_s, u"P2"_s, 30, {}}});
    auto importing = p.importOrders();
    ImportDialog* d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->customersLabel()->text(), u"Listeye eklenecek müşteriler: Yeni Firma"_s);
    d->applyButton()->click();
    run(std::move(importing));
    EXPECT_EQ(env->messages.last(), u"3 iş emri aktarıldı."_s);
    // Sorted by the second column, the joined order numbers, so the customer of N-1 comes first.
    EXPECT_EQ(admin.rows(u"SELECT C.NAME, GROUP_CONCAT(W.ORDERNO ORDER BY W.ORDERNO) FROM workorders W "
                         "JOIN customers C ON C.ID = W.CUSTOMERID WHERE W.ORDERNO LIKE 'N-%' GROUP BY C.ID ORDER BY 2"_s),
              (std::vector<std::vector<QString>>{{u"Yeni Firma"_s, u"N-1,N-2"_s}, {u"Acme"_s, u"N-3"_s}}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM customers"_s), u"3"_s);
}

TEST_F(WorkOrdersPageTest, HostileWorkbooksAreRefusedBeforeTheDialog)
{
    WorkOrdersPage& p = open();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cases are too big in different ways: unpacked size, number of rows, shared strings or
    // parts, or the file itself, which at (16 << 20) + 1 = 16,777,217 bytes is one byte past 16
    // MiB. They all end with the same message.
    const std::vector<Case> cases{
        {"zip bomb", zipBomb(false)},
        {"zip bomb with a lying header", zipBomb(true)},
        {"200,000 rows", bookOf(manyRows(200000))},
        {"huge shared strings",
         bookOf(sheetOf({kImportHeaders}), {{u"xl/sharedStrings.xml"_s, manySharedStrings(1000001)}},
                kSharedStringsRel)},
        {"10,001 parts", manyParts(10001)},
        {"file over 16 MiB", QByteArray((16 << 20) + 1, 'P')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.files->answer = writeFile(u"hostile.xlsx"_s, c.bytes);
        // The messages pile up over the cases and are all alike, so the last one alone could be
        // left from the case before. A grown count shows that this case has spoken.
        const qsizetype before = env->messages.size();
        auto importing = p.importOrders();
        // The file is read behind the progress dialog; the preview never opens.
        const auto preview = [] {
            return qobject_cast<ImportDialog*>(QApplication::activeModalWidget());
        };
        // Waits for either outcome. If the preview opened by mistake, the next line would fail at
        // once instead of after the full minute.
        ASSERT_TRUE(spinUntil([&] { return env->messages.size() > before || preview(); }, 60000));
        ASSERT_EQ(preview(), nullptr);
        run(std::move(importing));
        EXPECT_EQ(env->messages.last(), u"Dosya okunamadı: Dosya içe aktarılamayacak kadar büyük."_s);
    }
    // After all the cases the tables hold what SetUp wrote, three orders and two customers.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM workorders"_s), u"3"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM customers"_s), u"2"_s);
}

TEST_F(WorkOrdersPageTest, PdfOpensTheRealPreviewWhoseTextHoldsTheList)
{
    WorkOrdersPage& p = open();
    // The export's task stays open as long as the preview does, so it is finished with `run` only
    // after the preview has been closed near the end.
    auto exporting = p.exportPdf();
    ReportPreview* preview = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (preview = p.findChild<ReportPreview*>()) != nullptr; }));
    EXPECT_EQ(preview->title(), u"İş Emri Durum Raporu / Açık / 14.12.2026"_s);
    EXPECT_TRUE(preview->isVisible());
    // The preview is visible before its document has been loaded, so the page count is read only
    // once the document reports that it is ready.
    ASSERT_TRUE(spinUntil([&] { return preview->document()->status() == QPdfDocument::Status::Ready; }));
    EXPECT_EQ(preview->document()->pageCount(), 1);
    // While the preview is open the window's closing is held back. The same call near the end
    // shows that the hold is given up with the preview.
    EXPECT_TRUE(platform.window->closeHeld());

    // The preview's "save as" writes the same document; its text holds the list as the page shows it.
    platform.files->answer = folder.file(u"liste"_s);
    preview->saveAs();
    const QString text = pdfText(folder.read(u"liste.pdf"_s));
    for (const QString& expected :
         {u"İş Emri Durum Raporu / Açık / 14.12.2026"_s, u"İŞ EMRİ"_s, u"MÜŞTERİ"_s, u"İŞ KODU"_s, u"HEDEF"_s,
          u"ÜRETİLEN"_s, u"KALAN"_s, u"TERMİN"_s, u"DURUM"_s, u"IE-1"_s, u"IE-2"_s, u"Acme"_s, u"Gecikiyor"_s,
          u"TOPLAM"_s, u"2 iş emri"_s, u"Tahmini bitiş: son 7 günün hızıyla."_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u"IE-3"_s)); // completed: not in the open list

    // The button is found by its object name, so renaming "previewClose" in the preview breaks
    // this line at run time, not when compiling.
    preview->findChild<QPushButton*>(u"previewClose"_s)->click();
    run(std::move(exporting));
    EXPECT_FALSE(platform.window->closeHeld());
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"\n"_s).toStdString();
}

// A save that fails leaves the order dialog open with the reason and every typed value: first the connection cut
// while the new order is written (the same click stores it once connected again), then an order that another user
// completed while it was being edited.
// The server refuses the new customer: the editor stays with the typed name and note and says why; "Kaydet" again
// stores it and the list is read again.
TEST_F(WorkOrdersPageTest, ARefusedCustomerKeepsItsEditorWithTheInput)
{
    WorkOrdersPage& p = open();
    auto managing = p.manageCustomers();
    CustomersDialog* d = waitDialog<CustomersDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([&] { return !d->loading(); }));
    auto adding = d->edit(std::nullopt);
    CustomerEditor* e = waitDialog<CustomerEditor>();
    ASSERT_TRUE(e);
    e->nameEdit()->setText(u"Yeni Firma"_s);
    e->noteEdit()->setText(u"Bursa"_s);
    admin.exec(u"CREATE TRIGGER test_customer_refused BEFORE INSERT ON customers FOR EACH ROW "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"_s);
    // TearDown does not know this trigger, so the guard drops it even if an ASSERT ends the test
    // early. IF EXISTS is needed because the test drops the trigger itself when all goes well.
    const auto dropTrigger = qScopeGuard([this] { admin.exec(u"DROP TRIGGER IF EXISTS test_customer_refused"_s); });
    e->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return e->writeFailed().has_value(); }));
    // The user reads a general text. The server's own 'refused' does not appear in it.
    const QString failed = u"Müşteri kaydedilemedi: Beklenmeyen bir hata oluştu."_s;
    EXPECT_EQ(*e->writeFailed(), failed);
    EXPECT_EQ(e->problemLabel()->text(), failed);
    EXPECT_TRUE(e->problemLabel()->isVisibleTo(e));
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->nameEdit()->text(), u"Yeni Firma"_s);
    EXPECT_EQ(e->noteEdit()->text(), u"Bursa"_s);
    EXPECT_TRUE(e->saveButton()->isEnabled());
    // The reason is told in the editor itself, so no separate notice is raised.
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM customers WHERE ID > 2"_s), u"0"_s);

    admin.exec(u"DROP TRIGGER test_customer_refused"_s);
    // Nothing is typed again: the second click stores what the editor has kept.
    e->saveButton()->click();
    run(std::move(adding));
    EXPECT_EQ(admin.rows(u"SELECT NAME, NOTE FROM customers WHERE ID > 2"_s),
              (std::vector<std::vector<QString>>{{u"Yeni Firma"_s, u"Bursa"_s}}));
    EXPECT_EQ(d->grid()->config().rowCount, 3);
    d->closeButton()->click();
    run(std::move(managing));
}

namespace {

// The page over a connection the test can cut, signed in as U, shown and loaded.
struct CutOrdersPage {
    CutOrdersPage() : cut(u"2026-12-14 10:00:00"_s), session(cut.db, u"2.0.0.1"_s), env(cut.db, session)
    {
        // The result of signing in is kept in a flag, because gtest's ASSERT macros cannot be used
        // in a constructor. `loaded` reports it later.
        signedIn = run(session.load(u"U"_s)) == std::nullopt;
        page = std::make_unique<WorkOrdersPage>(env.context());
        page->show();
    }
    // To be asserted before the page is used: it is false if signing in failed and also if the
    // page's first reads do not end in time.
    bool loaded() const
    {
        return signedIn && spinUntil([this] { return !page->starting() && !page->loading(); });
    }

    // The order of these members matters. The session is built on the connection and the page's
    // environment on both, and members are destroyed in reverse, so the page goes before what it
    // reads through.
    ProxiedConnection cut;
    UserSession session;
    PageEnv env;
    std::unique_ptr<WorkOrdersPage> page;
    bool signedIn = false;
};

// A new order IE-9 typed into its dialog.
void typeNewOrder(OrderDialog* d)
{
    // These fields are enough to make a new order complete: the start is already filled in, and
    // "Bütün makinalar" is ticked from the opening.
    d->orderNoEdit()->setText(u"IE-9"_s);
    d->choosePart(u"P2"_s);
    d->targetEdit()->setText(u"12,5"_s);
    d->setDue(QDate(2026, 12, 31));
    d->noteEdit()->setText(u"acil"_s);
}

} // namespace

TEST_F(WorkOrdersPageTest, AFailedSaveKeepsTheOrderDialogOpenWithItsInput)
{
    CutOrdersPage over;
    ASSERT_TRUE(over.loaded());
    ProxiedConnection& cut = over.cut;
    PageEnv& proxyEnv = over.env;
    std::unique_ptr<WorkOrdersPage>& cutPage = over.page;
    WorkOrdersPage& p = *cutPage;

    auto editing = p.editOrder(std::nullopt);
    OrderDialog* d = waitDialog<OrderDialog>();
    ASSERT_TRUE(d);
    typeNewOrder(d);
    ASSERT_TRUE(d->saveButton()->isEnabled()) << d->problemLabel()->text().toStdString();
    // As low as the dialog goes (a low screen): its form scrolls.
    d->resize(d->width(), d->minimumSizeHint().height());
    // The test holds a named lock, and the trigger makes the insert of the order wait for it for
    // up to 60 seconds. The save is thereby caught in the middle of its write. The timeout of 0
    // means that taking the lock here does not wait: "1" says it was free.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER workorders_test_cut BEFORE INSERT ON workorders FOR EACH ROW "
               "DO GET_LOCK('talvoro_cut', 60)"_s);
    d->saveButton()->click();
    // Goes on only when the server shows the page's session waiting for the lock, so the checks
    // below and the cut are sure to fall within the write.
    ASSERT_TRUE(cut.waitForUserLock(admin));
    // Writing: neither Escape nor "İptal" takes the dialog away.
    d->reject();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    EXPECT_FALSE(d->saveButton()->isEnabled());
    cut.proxy.cut();
    ASSERT_TRUE(spinUntil([&] { return d->writeFailed().has_value(); }));
    const QString failed = u"İş emri kaydedilemedi: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s;
    EXPECT_EQ(*d->writeFailed(), failed);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->problemLabel()->isVisibleTo(d));
    EXPECT_EQ(d->problemLabel()->text(), failed);
    // Where the user sees it after "Kaydet": whole in the dialog, not below the fold of its scrolled form.
    const auto toldInView = [](OrderDialog* dialog) {
        QLabel* told = dialog->problemLabel();
        // The visible region is what the scrolled form leaves of the label. It equals the label's
        // whole rectangle only when no edge is clipped.
        return spinUntil([told] { return told->visibleRegion().boundingRect() == told->rect(); });
    };
    EXPECT_TRUE(toldInView(d));
    EXPECT_EQ(d->orderNoEdit()->text(), u"IE-9"_s);
    EXPECT_EQ(d->partEdit()->text(), u"P2"_s);
    EXPECT_EQ(d->targetEdit()->text(), u"12,5"_s);
    EXPECT_EQ(d->noteEdit()->text(), u"acil"_s);
    EXPECT_TRUE(d->cancelButton()->isEnabled());
    EXPECT_TRUE(proxyEnv.messages.isEmpty()) << "told in the dialog, not in a notice behind it";
    // The lock is released before the trigger is dropped: the waiting insert still uses the table,
    // and the DROP would have to wait for it.
    admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
    admin.exec(u"DROP TRIGGER workorders_test_cut"_s);
    // The count below means something only when the server has ended the cut session and rolled
    // its transaction back.
    ASSERT_TRUE(cut.waitForSessionEnd(admin));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM workorders WHERE ORDERNO = 'IE-9'"_s), u"0"_s);

    cut.open(u"2026-12-14 10:00:00"_s);
    d->saveButton()->click();
    run(std::move(editing));
    EXPECT_EQ(admin.rows(u"SELECT PARTID, HEDEF, TERMIN, NOTE, USERNAME FROM workorders WHERE ORDERNO = 'IE-9'"_s),
              (std::vector<std::vector<QString>>{{u"P2"_s, u"12.5000"_s, u"2026-12-31"_s, u"acil"_s, u"U"_s}}));
    ASSERT_TRUE(spinUntil([&] { return !p.loading(); }));
    EXPECT_EQ(p.views().size(), 3);

    // Completed elsewhere while open here: the reason shows and the edit stays until the user cancels.
    const OrderView first = p.views().first();
    editing = p.editOrder(first.order.id);
    d = waitDialog<OrderDialog>();
    ASSERT_TRUE(d);
    d->targetEdit()->setText(u"120"_s);
    admin.exec(u"UPDATE workorders SET STATUS = 'T' WHERE ID = %1"_s.arg(*first.order.id));
    d->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return d->writeFailed().has_value(); }));
    EXPECT_EQ(*d->writeFailed(), u"İş emri kaydedilemedi: İş emri tamamlandı; değiştirilemez."_s);
    EXPECT_TRUE(toldInView(d));
    EXPECT_EQ(d->targetEdit()->text(), u"120"_s);
    d->cancelButton()->click();
    run(std::move(editing));
    // The database gives the target as a decimal text such as "50.0000", so it is compared as a
    // number. It is still the old value and not the 120 that was typed.
    EXPECT_EQ(admin.scalar(u"SELECT HEDEF FROM workorders WHERE ID = %1"_s.arg(*first.order.id)).toDouble(),
              first.order.target);
    // Left after the refusal, the list no longer offers the order as open.
    ASSERT_TRUE(spinUntil([&] { return !p.loading(); }));
    EXPECT_TRUE(std::none_of(p.views().begin(), p.views().end(), [&](const OrderView& v) {
        return v.order.id == first.order.id && v.order.status == OrderStatus::Open;
    }));
    // The page goes first, then the statements under way are finished, and the connection is
    // closed last.
    cutPage.reset();
    settle(cut.db);
    run(cut.db.close());
}

// The connection cut after the new order's COMMIT went out, before its answer came: the order may stand (here it
// does), so the dialog does not offer the typed order for a second save. It closes, the notice says the change may
// have been stored, and the page reads its list again; connected again, the list holds the order once.
TEST_F(WorkOrdersPageTest, ASaveWhoseCommitAnswerWasLostClosesTheDialogAndSaysItMayStand)
{
    CutOrdersPage over;
    ASSERT_TRUE(over.loaded());
    ProxiedConnection& cut = over.cut;
    auto editing = over.page->editOrder(std::nullopt);
    // A guarded pointer, because the dialog may be destroyed when it closes. The wait below then
    // sees a null pointer instead of touching a dead object.
    QPointer<OrderDialog> d = waitDialog<OrderDialog>();
    ASSERT_TRUE(d);
    typeNewOrder(d);
    ASSERT_TRUE(d->saveButton()->isEnabled()) << d->problemLabel()->text().toStdString();
    bool committing = false;
    bool readAgain = false;
    // As the COMMIT is sent, the proxy starts to drop the server's answers: the statement still
    // arrives, but its result does not come back. From then on, a statement that reads
    // `workorders` is taken as the page loading its list again. It counts when it is started,
    // whether or not it gets an answer.
    const QMetaObject::Connection hook =
        QObject::connect(&cut.db, &AppDatabase::statementStarted, [&](const QString& sql) {
            if (sql == u"COMMIT"_s) {
                committing = true;
                cut.proxy.dropAnswers();
            } else if (committing && sql.contains(u"FROM workorders"_s)) {
                readAgain = true;
            }
        });
    const QString storedOrders = u"SELECT COUNT(*) FROM workorders WHERE ORDERNO = 'IE-9'"_s;
    d->saveButton()->click();
    // `admin` has a connection of its own and sees the order only after the commit. Cutting after
    // this point makes sure the order stands while the page cannot know it.
    ASSERT_TRUE(spinUntil([&] { return admin.scalar(storedOrders) == u"1"_s; }));
    cut.proxy.cut();
    ASSERT_TRUE(spinUntil([&] { return !d || !d->isVisible(); })) << "the typed order is not offered again";
    run(std::move(editing));
    // The hook holds references to local variables, so it is taken off once the edit is over.
    QObject::disconnect(hook);
    // The whole list of messages is compared, so a second notice about the same loss would fail
    // here too.
    EXPECT_EQ(over.env.messages,
              QStringList{u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik kaydedilmiş "
                          "olabilir. Yeniden denemeden önce listeye bakın."_s});
    EXPECT_TRUE(readAgain) << "the page reads its list again";
    ASSERT_TRUE(cut.waitForSessionEnd(admin));
    EXPECT_EQ(admin.scalar(storedOrders), u"1"_s);

    cut.open(u"2026-12-14 10:00:00"_s);
    run(over.page->reload());
    // One and not two: the order was not written a second time after the reconnection.
    EXPECT_EQ(std::count_if(over.page->views().begin(), over.page->views().end(),
                            [](const OrderView& v) { return v.order.orderNo == u"IE-9"_s; }),
              1);
    over.page.reset();
    settle(cut.db);
    run(cut.db.close());
}

TEST_F(WorkOrdersPageTest, ConnectionCutAfterTheOrderInsertStoresNothing)
{
    TcpProxy proxy(quint16(TestDbInfo::get().port));
    TempFolder proxyFolder;
    // The port in the settings is the proxy's, so whatever this database object sends goes through
    // a connection the test can cut, while `admin` keeps its own way to the server.
    AppDatabase viaProxy(makeTestSettings(proxyFolder, u"dbport=%1"_s.arg(proxy.port())));
    run(viaProxy.open());
    // Asked through the proxy, this is the server's id for the page's own session. It is used
    // below to see that session waiting for the lock and later gone from the process list.
    const QString connectionId = run(viaProxy.query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    UserSession proxySession(viaProxy, u"2.0.0.1"_s);
    ASSERT_EQ(run(proxySession.load(u"U"_s)), std::nullopt);
    PageEnv proxyEnv(viaProxy, proxySession);
    auto cutPage = std::make_unique<WorkOrdersPage>(proxyEnv.context());
    cutPage->show();
    ASSERT_TRUE(spinUntil([&] { return !cutPage->starting() && !cutPage->loading(); }));

    // The order's machine row waits for a lock the test holds: the order INSERT has been answered, its
    // transaction is open, and the connection is cut right then.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER workorders_test_cut BEFORE INSERT ON workorder_machines FOR EACH ROW "
               "DO GET_LOCK('talvoro_cut', 60)"_s);
    // Only N-1 names a machine, so it is the order that runs into the trigger on
    // `workorder_machines`. N-2 is not reached before the cut.
    platform.files->answer = importFile({{u"N-1"_s, {}, u"P1"_s, 10, u"CNC-01"_s}, {u"N-2"_s, {}, u"P1"_s, 20, {}}});
    auto importing = cutPage->importOrders();
    ImportDialog* d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    d->applyButton()->click();
    const QString waiting =
        u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = 'User lock'"_s.arg(
            connectionId);
    ASSERT_TRUE(spinUntil([&] { return admin.scalar(waiting) == u"1"_s; }, 20000));
    proxy.cut();
    run(std::move(importing));
    // The count is 0 although N-1's insert had been answered: an order counts only when it has
    // been stored with its machines.
    EXPECT_EQ(
        proxyEnv.messages.last(),
        u"0 iş emri aktarıldı, sonra hata oluştu: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s);
    EXPECT_FALSE(viaProxy.connected());
    admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
    admin.exec(u"DROP TRIGGER workorders_test_cut"_s);
    // The server ends the cut session and rolls its transaction back: nothing of the order is left.
    ASSERT_TRUE(spinUntil(
        [&] {
            return admin.scalar(
                       u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1"_s.arg(connectionId))
                == u"0"_s;
        },
        20000));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM workorders WHERE ORDERNO LIKE 'N-%'"_s), u"0"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM workorder_machines"_s), u"0"_s);

    // Connected again, the same file goes in whole.
    run(viaProxy.open());
    ASSERT_TRUE(viaProxy.connected());
    auto again = cutPage->importOrders();
    d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    d->applyButton()->click();
    run(std::move(again));
    EXPECT_EQ(proxyEnv.messages.last(), u"2 iş emri aktarıldı."_s);
    EXPECT_EQ(admin.rows(u"SELECT W.ORDERNO, IFNULL(GROUP_CONCAT(M.MACHINEID), '-') FROM workorders W "
                         "LEFT JOIN workorder_machines M ON M.WORKORDERID = W.ID WHERE W.ORDERNO LIKE 'N-%' "
                         "GROUP BY W.ID ORDER BY W.ORDERNO"_s),
              (std::vector<std::vector<QString>>{{u"N-1"_s, u"M1"_s}, {u"N-2"_s, u"-"_s}}));
    cutPage.reset();
    settle(viaProxy);
    run(viaProxy.close());
}

TEST_F(WorkOrdersPageTest, ImportUpdateKeepsTheStoredStartWhateverTheListShows)
{
    WorkOrdersPage& p = open();
    // An open order made elsewhere after the page loaded, and a list that shows only completed orders: the page
    // has neither open order loaded.
    admin.exec(u"INSERT INTO workorders (ID, ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS) VALUES "
               "(5, 'IE-5', 'P1', 10, '2026-12-05 07:30:00', '2026-12-28', 'A')"_s);
    p.setStatusFilter(OrderStatus::Completed);
    ASSERT_TRUE(spinUntil([&] { return !p.loading(); }));
    // The one order in view is the completed IE-3. The preview still finds IE-1 and IE-5 as
    // existing, so it looks them up in the database and not in the page's list.
    ASSERT_EQ(p.views().size(), 1);
    platform.files->answer = importFile({{u"IE-1"_s, {}, u"P1"_s, 250, {}}, {u"IE-5"_s, {}, u"P1"_s, 20, {}}});
    auto importing = p.importOrders();
    ImportDialog* d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->summaryLabel()->text(), u"Yeni 0  •  Güncellenecek 2  •  Hatalı 0 (aktarılmaz)"_s);
    d->applyButton()->click();
    run(std::move(importing));
    EXPECT_EQ(env->messages.last(), u"2 iş emri aktarıldı."_s);
    // The targets are those of the file, 250 and 20, while the starts are still those stored
    // before. A start set anew would read 2026-12-14 10:00:00, as a new order's does.
    EXPECT_EQ(admin.rows(u"SELECT ORDERNO, HEDEF, BASLANGIC FROM workorders WHERE ID IN (1, 5) ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{{u"IE-1"_s, u"250.0000"_s, u"2026-12-01 06:00:00"_s},
                                                 {u"IE-5"_s, u"20.0000"_s, u"2026-12-05 07:30:00"_s}}));
}

TEST_F(WorkOrdersPageTest, ImportReadsTheFileWhileTheWindowGoesOn)
{
    WorkOrdersPage& p = open();
    // The workbook is first written as an ordinary file and read back, so that its bytes can be
    // sent through the pipe.
    const QByteArray book = folder.read(QFileInfo(importFile({{u"N-1"_s, {}, u"P1"_s, 10, {}}})).fileName());
    const QString pipe = folder.file(u"pipe.xlsx"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The file arrives only after the import call has handed the UI thread back: a read on the UI thread would
    // wait inside the call for a writer that waits for the call to return.
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    bool waitedInVain = false;
    std::thread writer([&] {
        {
            std::unique_lock lock(mutex);
            // With a condition, `wait_for` returns false only if `returned` is still unset when
            // the 30 seconds are over. The writer then goes on all the same, so an import that
            // blocks the UI thread ends in a failed check and not in a test that hangs.
            waitedInVain = !changed.wait_for(lock, std::chrono::seconds(30), [&] { return returned; });
        }
        // Opening a pipe for writing waits until somebody opens it for reading, here the import.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, book.constData(), size_t(book.size())), book.size());
            ::close(fd);
        }
    });
    platform.files->answer = pipe;
    auto importing = p.importOrders();
    {
        // The flag is set under the mutex so that the writer cannot miss the notification between
        // testing the flag and starting to wait.
        std::lock_guard lock(mutex);
        returned = true;
    }
    changed.notify_all();
    ImportDialog* d = waitDialog<ImportDialog>();
    // Joined before the ASSERT below, since leaving the test with a running `std::thread` would
    // end the whole program. After the join `waitedInVain` can also be read without the mutex.
    writer.join();
    EXPECT_FALSE(waitedInVain);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->summaryLabel()->text(), u"Yeni 1  •  Güncellenecek 0  •  Hatalı 0 (aktarılmaz)"_s);
    d->cancelButton()->click();
    run(std::move(importing));
    EXPECT_TRUE(p.importButton()->isEnabled());
}

TEST_F(WorkOrdersPageTest, ImportReadsNoMoreThanTheSizeLimit)
{
    WorkOrdersPage& p = open();
    const QString pipe = folder.file(u"endless.xlsx"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A source that would give 64 MiB: the import stops reading one byte past its 16 MiB limit, and the writer
    // then finds nobody reading.
    std::atomic<qint64> written{0};
    std::thread writer([&] {
        // Writing to a pipe nobody reads raises SIGPIPE, which ends the process by default. With
        // the signal blocked in this thread, `write` returns an error instead and the loop stops.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        if (fd < 0)
            return;
        const QByteArray chunk(1 << 20, 'P');
        while (written < (qint64(64) << 20)) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (n <= 0)
                break;
            written += n;
        }
        ::close(fd);
    });
    platform.files->answer = pipe;
    run(p.importOrders());
    writer.join();
    EXPECT_EQ(env->messages.last(), u"Dosya okunamadı: Dosya içe aktarılamayacak kadar büyük."_s);
    // The writer can be ahead of the reader by what the pipe buffers, so the limit is not met to
    // the byte. 18 MiB leaves room for that and is still far below the 64 MiB on offer.
    EXPECT_LT(written.load(), qint64(18) << 20);
}

namespace {

// The progress dialog once it reads this text.
ImportProgressDialog* progressReading(const QString& text)
{
    ImportProgressDialog* progress = nullptr;
    const bool shown = spinUntil([&] {
        // Looked up anew on each try, because the active dialog changes as the import goes from
        // reading the file to the preview and on to the writing.
        progress = qobject_cast<ImportProgressDialog*>(QApplication::activeModalWidget());
        return progress && progress->textLabel()->text() == text;
    });
    return shown ? progress : nullptr;
}

} // namespace

TEST_F(WorkOrdersPageTest, ImportShowsItsProgressAndStopsBetweenOrders)
{
    WorkOrdersPage& p = open();
    // The second order waits for a lock the test holds: the apply is caught between two orders.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER workorders_test_cut BEFORE INSERT ON workorders FOR EACH ROW "
               "BEGIN IF NEW.ORDERNO = 'N-2' THEN DO GET_LOCK('talvoro_cut', 60); END IF; END"_s);
    platform.files->answer = importFile({{u"N-1"_s, {}, u"P1"_s, 10, u"CNC-01"_s},
                                         {u"N-2"_s, u"Yeni Firma"_s, u"P1"_s, 20, u"CNC-01, PRES-01"_s},
                                         {u"N-3"_s, {}, u"P1"_s, 30, {}},
                                         {u"N-4"_s, {}, u"P1"_s, 40, {}}});
    auto importing = p.importOrders();
    ImportDialog* d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    // Set up before the import is applied, so that it watches from the first write to the last.
    WriteHoldProbe probe(*db);
    d->applyButton()->click();
    // This text appears when N-1 is stored and N-2 is waiting in the trigger, so the stop below
    // comes while an order is being written.
    ImportProgressDialog* progress = progressReading(u"1 / 4 iş emri aktarıldı"_s);
    ASSERT_TRUE(progress);
    EXPECT_FALSE(p.importButton()->isEnabled());
    progress->reject(); // Escape and the close button do nothing while orders are written
    EXPECT_TRUE(progress->isVisible());
    ASSERT_TRUE(progress->stopButton()->isVisible());
    progress->stopButton()->click();
    EXPECT_EQ(progress->stopButton()->text(), u"İş emri bitince duracak"_s);
    admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
    run(std::move(importing));
    // The order being written when "Durdur" came is stored whole, with its customer and machines; no later one.
    EXPECT_EQ(env->messages.last(), u"2 iş emri aktarıldı; aktarma durduruldu, 2 iş emri aktarılmadı."_s);
    // The close of the window waited for the import as a whole, not for the order under way.
    EXPECT_TRUE(probe.heldThroughout()) << probe.trace().toStdString();
    EXPECT_EQ(
        admin.rows(u"SELECT W.ORDERNO, IFNULL(C.NAME, '-'), IFNULL(GROUP_CONCAT(M.MACHINEID ORDER BY "
                   "M.MACHINEID), '-') FROM workorders W LEFT JOIN customers C ON C.ID = W.CUSTOMERID "
                   "LEFT JOIN workorder_machines M ON M.WORKORDERID = W.ID WHERE W.ORDERNO LIKE 'N-%' "
                   "GROUP BY W.ID ORDER BY W.ORDERNO"_s),
        (std::vector<std::vector<QString>>{{u"N-1"_s, u"-"_s, u"M1"_s}, {u"N-2"_s, u"Yeni Firma"_s, u"M1,M2"_s}}));
    // The progress dialog has closed by itself, and the import can be started again.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(p.importButton()->isEnabled());
    EXPECT_EQ(p.customers().size(), 3);
}

TEST_F(WorkOrdersPageTest, ImportClosedWithItsPageStillSaysHowFarItGot)
{
    WorkOrdersPage& p = open();
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER workorders_test_cut BEFORE INSERT ON workorders FOR EACH ROW "
               "BEGIN IF NEW.ORDERNO = 'N-2' THEN DO GET_LOCK('talvoro_cut', 60); END IF; END"_s);
    platform.files->answer = importFile({{u"N-1"_s, {}, u"P1"_s, 10, {}}, {u"N-2"_s, {}, u"P1"_s, 20, {}}});
    auto importing = p.importOrders();
    ImportDialog* d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    d->applyButton()->click();
    ASSERT_TRUE(progressReading(u"1 / 2 iş emri aktarıldı"_s));
    // The shell closes pages when the connection drops or the user changes; the orders asked for go in and the
    // user reads how many.
    page.reset();
    admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
    run(std::move(importing));
    ASSERT_FALSE(env->messages.isEmpty());
    EXPECT_EQ(env->messages.last(), u"2 iş emri aktarıldı."_s);
    // Both orders are in the database: the one that was waiting when the page was destroyed, and
    // the one before it.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM workorders WHERE ORDERNO LIKE 'N-%'"_s), u"2"_s);
}

TEST_F(WorkOrdersPageTest, ImportPreviewKeepsItsOwnTextsReadable)
{
    WorkOrdersPage& p = open();
    const QString longName = u"Çok Uzun Adlı Yeni Döküm ve Makina Sanayi Ticaret"_s;
    // One row for each text to be checked: an update for the status column, a long new customer
    // for the name column, and a row for the completed IE-3 with an unknown part, a target of 0
    // and three unknown machines, which together give a long reason.
    platform.files->answer = importFile({{u"IE-1"_s, {}, u"P1"_s, 10, {}},
                                         {u"N-2"_s, longName, u"P1"_s, 20, {}},
                                         {u"IE-3"_s, {}, u"P9"_s, 0, u"X1; X2; X3"_s}});
    auto importing = p.importOrders();
    ImportDialog* d = waitDialog<ImportDialog>();
    ASSERT_TRUE(d);
    const DataGrid* grid = d->grid();
    const GridLayout layout = grid->rowLayout();
    QFont bold = grid->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    QFont plain = grid->font();
    plain.setPixelSize(13);
    // The width for text in a column, without the padding on its two sides.
    const auto room = [&](int column) {
        return layout.columns.at(column).second - 2 * kGridCellPadding;
    };
    // "Güncellenecek" whole in its column.
    EXPECT_GE(room(1), QFontMetrics(bold).horizontalAdvance(u"Güncellenecek"_s));
    const QList<GridCell> update = grid->config().cells(0);
    EXPECT_EQ(update.at(1).text, u"Güncellenecek"_s);
    EXPECT_FALSE(gridCellLines(update.at(1), bold, room(1)).cut);
    // The new-customer mark stays whole; the long name gives way and is whole in the tooltip.
    const GridCell customer = grid->config().cells(1).at(3);
    const GridCellLines customerLines = gridCellLines(customer, plain, room(3));
    ASSERT_EQ(customerLines.lines.size(), 1);
    EXPECT_TRUE(customerLines.lines.first().endsWith(u"… (yeni)"_s)) << customerLines.lines.first().toStdString();
    EXPECT_TRUE(customerLines.cut);
    // Why a row fails: whole in its row, on as many lines as it takes, and whole in the tooltip too.
    const GridCell why = grid->config().cells(2).at(7);
    EXPECT_EQ(why.tooltip, why.text);
    const GridCellLines whyLines = gridCellLines(why, plain, room(7));
    // More than two lines, so the sample really goes past what a row of two lines would show.
    EXPECT_GT(whyLines.lines.size(), 2);
    EXPECT_FALSE(whyLines.cut);
    EXPECT_TRUE(why.text.startsWith(whyLines.lines.first()));
    EXPECT_GE(grid->rowRect(2).height(), int(whyLines.lines.size()) * QFontMetrics(plain).lineSpacing());
    d->cancelButton()->click();
    run(std::move(importing));
}

// The toolbar at the page widths of a 1600- and a 1920-wide window (sidebar and margins taken off) and at a width
// that must wrap: one row of whole items where it can, the export words only where they fit.
TEST_F(WorkOrdersPageTest, TheToolbarHoldsOneRowAtTheCommonWindowWidths)
{
    // The program's own font, whose widths the row is made for; the other tests keep theirs.
    const QFont before = QApplication::font();
    loadBundledFonts();
    QFont roboto(u"Roboto"_s);
    roboto.setPixelSize(14);
    QApplication::setFont(roboto);
    // Gives the font and the colour set back even if an ASSERT ends the test early, since both
    // belong to the application and would change the measurements of later tests.
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(before);
        applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
    });
    const AppColors light = *std::find_if(AppThemes::all().cbegin(), AppThemes::all().cend(),
                                          [](const AppColors& c) { return !c.isDark(); });
    const struct {
        int pageWidth;
        bool oneRow;
        bool words;
    } cases[] = {{1652, true, true}, {1332, true, false}, {900, false, true}};
    // The narrowest page has its words again: where even the short buttons do not fit one line,
    // the row wraps at full size instead of shrinking. Each round sets the default colours anew,
    // because the round before has left the light set in effect.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageWidth);
        applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
        WorkOrdersPage& p = PageFixture::open(QSize(c.pageWidth, 900));
        QWidget* toolbar = p.searchEdit()->parentWidget();
        // As opened, and again after a change to a light set while the page is shown.
        for (const bool switched : {false, true}) {
            SCOPED_TRACE(switched ? "after a change of set" : "as opened");
            if (switched)
                applyAppTheme(buildAppTheme(light));
            QApplication::processEvents();
            // Coordinates grow downwards, so these hold the largest top and the smallest bottom of
            // the visible items. Items at 0 to 30 and 5 to 35 give 5 < 30, one row. An item
            // wrapped to 40 gives 40 < 30, which is false.
            int lowestTop = 0, highestBottom = toolbar->height();
            for (QWidget* w : toolbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!w->isVisible())
                    continue;
                lowestTop = std::max(lowestTop, w->geometry().top());
                highestBottom = std::min(highestBottom, w->geometry().bottom());
                // `QRect::right` is the last pixel inside the rectangle, so an item that ends
                // exactly at the toolbar's edge gives width() - 1.
                EXPECT_LE(w->geometry().right(), toolbar->width() - 1) << w->metaObject()->className();
                if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
                }
            }
            // One row: every item overlaps every other's height.
            EXPECT_EQ(lowestTop < highestBottom, c.oneRow);
            for (QPushButton* b : {p.pdfButton(), p.excelButton()}) {
                const QString word = b == p.pdfButton() ? u"PDF"_s : u"Excel"_s;
                EXPECT_EQ(b->text(), c.words ? word : QString());
                // A button without its word carries it as a tooltip instead. The accessible name
                // stays the same in both forms, so a screen reader does not depend on the width.
                EXPECT_EQ(b->toolTip(), c.words ? QString() : word);
                EXPECT_EQ(b->accessibleName(), word);
            }
            // The outlined buttons' icons are drawn in the text colour of the set in effect.
            const QColor ink = AppColors::of(toolbar).text;
            for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{p.importButton(), p.pdfButton(),
                                                                              p.excelButton(), p.refreshButton()}) {
                EXPECT_TRUE(iconHasInk(b->icon(), ink)) << b->accessibleName().toStdString();
            }
        }
    }
}

// The order dialog leaves room on its screen for its title bar and the task bar (as the part dialog does), and can
// shrink to the work area of a 1024 × 700 screen: the form scrolls and the buttons stay on the screen.
TEST_F(WorkOrdersPageTest, OrderDialogFitsTheScreen)
{
    WorkOrdersPage& p = open();
    auto editing = p.editOrder(std::nullopt);
    OrderDialog* d = waitDialog<OrderDialog>();
    ASSERT_TRUE(d);
    const QRect screen = d->screen()->availableGeometry();
    EXPECT_LE(d->height(), int(screen.height() * 0.92));
    // int(700 * 0.92) is 644 pixels. The minimum has to be checked as well as the size, since a
    // dialog cannot be made smaller than its layout allows and the resize below would stop short.
    EXPECT_LE(d->minimumSizeHint().height(), int(700 * 0.92));
    d->resize(d->width(), int(700 * 0.92));
    // The button's rectangle is brought into the dialog's coordinates and has to lie wholly
    // inside. The layout may follow the resize a little later, so the check is repeated until it
    // holds.
    EXPECT_TRUE(spinUntil(
        [&] { return d->rect().contains(QRect(d->saveButton()->mapTo(d, QPoint()), d->saveButton()->size())); }));
    // Leaves the dialog without saving, which ends the edit's task so that `run` can return.
    d->reject();
    run(std::move(editing));
}
