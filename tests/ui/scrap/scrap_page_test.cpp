// DB: the scrap page over REPORT_SHIFT and the scrap tables of the test server.
#include "core/clock.h"
#include "cut_session.h"
#include "cut_texts.h"
#include "data/database.h"
#include "data/session.h"
#include "icon_ink.h"
#include "page_fixture.h"
#include "run_task.h"
#include "test_values.h"
#include "tooltip_look.h"
#include "ui/scrap/scrap_dialog.h"
#include "ui/scrap/scrap_page.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/titled_panel.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCutText = u"Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s;

class ScrapPageTest : public PageFixture<ScrapPage> {
protected:
    ScrapPageTest()
        : PageFixture({u"scrap_log"_s, u"scrap"_s, u"scrap_reasons"_s, u"combinedlog"_s, u"vardiya"_s, u"parts"_s,
                       u"machines"_s, u"proc_calls"_s, u"users"_s, u"aclblocks"_s, u"aclsections"_s},
                      u"2026-12-11 10:00:00"_s)
    {}

    void SetUp() override
    {
        PageFixture::SetUp();
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('M1', 'CNC-01', 'CNC', 1), ('M2', 'CNC-02', 'CNC', 1), ('M9', 'PRES-01', 'PRES', 1)"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COUNTDECIMALS, UNIT) VALUES ('P1', 'Flanş', 0, 'adet'),"
                   " ('P2', 'Sac', 2, 'kg')"_s);
        admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Çapak', 1), ('Ölçü', 2)"_s);
        // A day shift, an idle afternoon and a night into the next day.
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) "
                   "VALUES ('A', '06:00', '14:00', '2026-12-01', NULL), ('B', '14:00', '22:00', '2026-12-01', NULL),"
                   " ('Gece', '22:00', '06:00', '2026-12-01', NULL)"_s);
        hour(u"M1"_s, u"2026-12-10"_s, 8, u"P1"_s, 30);
        hour(u"M1"_s, u"2026-12-10"_s, 23, u"P1"_s, 20);
        hour(u"M1"_s, u"2026-12-11"_s, 3, u"P1"_s, 10);
        hour(u"M1"_s, u"2026-12-10"_s, 9, u"P2"_s, 1.4);
    }
    void TearDown() override
    {
        page.reset();
        admin.exec(u"DROP TRIGGER IF EXISTS scrap_test_fail"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS scrap_test_hold"_s);
        admin.scalar(u"SELECT RELEASE_LOCK('talvoro_cut')"_s);
        PageFixture::TearDown();
    }

    void hour(const QString& machine, const QString& day, int saat, const QString& part, double pieces)
    {
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, YESIL_SN, "
                   "POWERON_SN) VALUES ('%1', '%2', %3, '%4', %5, %5, 20, 1800, 3600)"_s.arg(machine, day)
                       .arg(saat)
                       .arg(part)
                       .arg(pieces));
    }

    ScrapPage& open(QSize size = QSize(1400, 850)) { return PageFixture::open(size); }

    // The scrap records of the test server and the number of logged ones.
    QString records()
    {
        return admin.scalar(u"SELECT IFNULL(GROUP_CONCAT(CONCAT(VARDIYA_NAME, ' ', ADET) ORDER BY ID), '-') "
                            "FROM scrap"_s)
            + u" / log "_s + admin.scalar(u"SELECT COUNT(*) FROM scrap_log"_s);
    }

    // The page over a connection the test can cut, showing 10.12.2026.
    struct CutPage {
        explicit CutPage(AdminConnection& server)
            : admin(server), connection(u"2026-12-11 10:00:00"_s), session(connection.db, u"2.0.0.1"_s)
        {
            EXPECT_EQ(run(session.load(u"U"_s)), std::nullopt);
            env = std::make_unique<PageEnv>(connection.db, session);
            page = std::make_unique<ScrapPage>(env->context());
            page->resize(1400, 850);
            page->show();
            EXPECT_TRUE(spinUntil([&] { return !page->starting() && !page->loading(); }));
            page->setDay(QDate(2026, 12, 10));
            EXPECT_TRUE(readDay());
        }
        ~CutPage()
        {
            page.reset();
            settle(connection.db);
            run(connection.db.close());
        }
        bool readDay()
        {
            run(page->reload());
            return spinUntil(
                [&] { return !page->starting() && !page->loading() && page->day() == QDate(2026, 12, 10); });
        }
        // The program's next statement of this kind waits at a lock the test holds.
        void holdAt(const QString& trigger)
        {
            EXPECT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
            admin.exec(
                u"CREATE TRIGGER scrap_test_hold BEFORE %1 THEN DO GET_LOCK('talvoro_cut', 60); END IF"_s.arg(trigger));
        }
        // Cuts the connection of the held statement, lets the server go on and waits until it ended the session.
        void cutAndRelease()
        {
            connection.proxy.cut();
            EXPECT_TRUE(spinUntil([&] { return !connection.db.connected(); }));
            admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
            admin.exec(u"DROP TRIGGER scrap_test_hold"_s);
            EXPECT_TRUE(connection.waitForSessionEnd(admin));
        }

        AdminConnection& admin;
        ProxiedConnection connection;
        UserSession session;
        std::unique_ptr<PageEnv> env;
        std::unique_ptr<ScrapPage> page;
    };

    QStringList shiftCalls()
    {
        QStringList out;
        for (const auto& row :
             admin.rows(u"SELECT ARGS FROM proc_calls WHERE PROC_NAME = 'REPORT_SHIFT' ORDER BY ID"_s))
            out << row[0];
        return out;
    }
};

QStringList cellsOf(DataGrid* grid, int row)
{
    QStringList out;
    for (const GridCell& c : grid->config().cells(row))
        out << c.text;
    return out;
}

} // namespace

TEST_F(ScrapPageTest, NightShiftAndIdleShiftMakeTheDay)
{
    ScrapPage& p = open();
    p.setDay(QDate(2026, 12, 10));
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.day() == QDate(2026, 12, 10); }));
    ASSERT_FALSE(p.errorText()) << p.errorText()->toStdString();
    EXPECT_EQ(shiftCalls().mid(shiftCalls().size() - 3),
              (QStringList{u"[\"2026-12-10\", \"2026-12-10\", \"06:00:00\", \"14:00:00\"]"_s,
                           u"[\"2026-12-10\", \"2026-12-10\", \"14:00:00\", \"22:00:00\"]"_s,
                           u"[\"2026-12-10\", \"2026-12-10\", \"22:00:00\", \"06:00:00\"]"_s}));
    EXPECT_EQ(p.selectedUnit(), u"CNC"_s);
    EXPECT_EQ(p.selectedMachine(), u"M1"_s);
    DataGrid* grid = p.productionGrid();
    QStringList labels;
    for (const GridColumn& c : grid->config().columns)
        labels << c.label;
    EXPECT_EQ(
        labels,
        (QStringList{u"İş kodu"_s, u"İş tanımı"_s, u"A"_s, u"B"_s, u"Gece"_s, u"Üretilen"_s, u"Fire"_s, u"Fire %"_s}));
    ASSERT_EQ(grid->config().rowCount, 2);
    // The idle shift "B" is an empty shift; the night counts both its hours before and after midnight.
    EXPECT_EQ(cellsOf(grid, 0),
              (QStringList{u"P1"_s, u"Flanş"_s, u"30"_s, u"0"_s, u"30"_s, u"60 adet"_s, u"—"_s, u"—"_s}));
    EXPECT_EQ(cellsOf(grid, 1),
              (QStringList{u"P2"_s, u"Sac"_s, u"1,40"_s, u"0,00"_s, u"0,00"_s, u"1,40 kg"_s, u"—"_s, u"—"_s}));
    EXPECT_EQ(p.machineLineOf(u"M1"_s), u"Üretim 61"_s);
    EXPECT_EQ(p.productionPanel()->title(), u"CNC-01  •  10.12.2026  •  Üretim"_s);
    EXPECT_TRUE(p.nextButton()->isEnabled());
    EXPECT_EQ(p.dayButton()->text(), u"10.12.2026 Perşembe"_s);

    // Any other failure of a shift fails the day and keeps its data.
    admin.exec(u"CREATE TRIGGER scrap_test_fail BEFORE INSERT ON proc_calls FOR EACH ROW "
               "BEGIN IF NEW.PROC_NAME = 'REPORT_SHIFT' THEN "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rapor kırıldı'; END IF; END"_s);
    run(p.reload());
    ASSERT_TRUE(p.errorText());
    EXPECT_TRUE(p.errorText()->startsWith(u"Günün verisi okunamadı: "_s));
    EXPECT_EQ(p.paneText()->text(), *p.errorText());
    EXPECT_EQ(p.production().value(u"M1"_s).size(), 2);
    admin.exec(u"DROP TRIGGER scrap_test_fail"_s);
    run(p.reload());
    EXPECT_FALSE(p.errorText());
}

// A machine name at its column's full length ends in an ellipsis in the machine list and in the panel's title, whole
// as their tooltip, on a page as small as a 1280 × 720 screen leaves it (full HD at 150 %).
TEST_F(ScrapPageTest, ALongMachineNameIsCutWithItsWholeNameAsTooltip)
{
    admin.exec(u"UPDATE machines SET MACHINETEXT = '%1' WHERE MACHINEID = 'M2'"_s.arg(kLongMachineText));
    ScrapPage& p = open(QSize(1000, 620));
    p.machineList()->setCurrentRow(1);
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.selectedMachine() == u"M2"_s; }));
    EXPECT_TRUE(p.productionPanel()->title().startsWith(kLongMachineText));
    EXPECT_EQ(silentlyCutTexts(&p), QStringList());
}

TEST_F(ScrapPageTest, AddEditDeleteThroughTheDialogs)
{
    ScrapPage& p = open();
    p.setDay(QDate(2026, 12, 10));
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.day() == QDate(2026, 12, 10); }));

    auto adding = p.add();
    ScrapDialog* d = waitDialog<ScrapDialog>();
    ASSERT_TRUE(d);
    d->amountEdit()->setText(u"10"_s);
    EXPECT_EQ(d->toWriteLabel()->text(), u"Yazılacak: A 5  •  Gece 5"_s);
    d->chooseReason(u"Çapak"_s);
    d->saveButton()->click();
    run(std::move(adding));
    ASSERT_TRUE(spinUntil([&] { return !p.loading(); }));
    EXPECT_EQ(
        admin.rows(u"SELECT MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME FROM scrap ORDER BY ID"_s),
        (std::vector<std::vector<QString>>{
            {u"M1"_s, u"P1"_s, u"2026-12-10"_s, u"A"_s, u"5.0000"_s, u"Çapak"_s, u"U"_s},
            {u"M1"_s, u"P1"_s, u"2026-12-10"_s, u"Gece"_s, u"5.0000"_s, u"Çapak"_s, u"U"_s}}));
    ASSERT_EQ(p.recordsGrid()->config().rowCount, 2);
    EXPECT_EQ(p.recordsPanel()->title(), u"Fire kayıtları (2)"_s);
    EXPECT_EQ(cellsOf(p.productionGrid(), 0).mid(6), (QStringList{u"10"_s, u"%16,7"_s}));
    EXPECT_EQ(p.machineLineOf(u"M1"_s), u"Üretim 61  •  Fire 10"_s);

    auto editing = p.edit(0);
    d = waitDialog<ScrapDialog>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->editing());
    EXPECT_EQ(d->amountEdit()->text(), u"5"_s);
    d->amountEdit()->setText(u"7"_s);
    d->noteEdit()->setText(u" kenar "_s);
    d->saveButton()->click();
    run(std::move(editing));
    EXPECT_EQ(admin.rows(u"SELECT VARDIYA_NAME, ADET, NOTE, UPDATED_BY FROM scrap ORDER BY ID LIMIT 1"_s),
              (std::vector<std::vector<QString>>{{u"A"_s, u"7.0000"_s, u"kenar"_s, u"U"_s}}));

    auto removing = p.remove(1);
    ConfirmDialog* c = waitDialog<ConfirmDialog>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->textLabel()->text(), u"P1 • Gece • 5 adet\n\nBu fire kaydı silinsin mi?"_s);
    c->confirmButton()->click();
    run(std::move(removing));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap"_s), u"1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap_log"_s), u"1"_s);
    EXPECT_EQ(p.recordsGrid()->config().rowCount, 1);
}

// Another client deletes the record while this one edits it: the save says so, and once the dialog is left the list
// shows the day as it now stands.
TEST_F(ScrapPageTest, AnEditOfARecordAnotherClientDeletedFailsAndTheListCatchesUp)
{
    admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, USERNAME) VALUES "
               "('M1', 'P1', '2026-12-10', 'A', 5, 'U'), ('M1', 'P1', '2026-12-10', 'Gece', 3, 'U')"_s);
    ScrapPage& p = open();
    p.setDay(QDate(2026, 12, 10));
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.day() == QDate(2026, 12, 10); }));
    ASSERT_EQ(p.recordsGrid()->config().rowCount, 2);

    auto editing = p.edit(0);
    const QPointer<ScrapDialog> d = waitDialog<ScrapDialog>();
    ASSERT_TRUE(d);
    d->amountEdit()->setText(u"7"_s);
    admin.exec(u"DELETE FROM scrap WHERE VARDIYA_NAME = 'A'"_s);
    d->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !d || d->writeFailed().has_value(); }));
    ASSERT_TRUE(d) << "closed as if saved";
    EXPECT_EQ(*d->writeFailed(), u"Fire düzenlenemedi: Fire kaydı bulunamadı; silinmiş olabilir."_s);
    EXPECT_TRUE(d->isVisible());
    d->cancelButton()->click();
    run(std::move(editing));
    ASSERT_TRUE(spinUntil([&] { return !p.loading(); }));
    EXPECT_EQ(admin.rows(u"SELECT VARDIYA_NAME, ADET FROM scrap"_s),
              (std::vector<std::vector<QString>>{{u"Gece"_s, u"3.0000"_s}}));
    EXPECT_EQ(p.recordsGrid()->config().rowCount, 1);
    EXPECT_EQ(p.recordsPanel()->title(), u"Fire kayıtları (1)"_s);
}

// Another client deletes the reason while this one enters scrap with it: the save is refused and writes nothing,
// the dialog stays with every input, and another reason saves.
TEST_F(ScrapPageTest, AnAdditionWithAReasonAnotherClientDeletedKeepsTheDialogWithItsInput)
{
    ScrapPage& p = open();
    p.setDay(QDate(2026, 12, 10));
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.day() == QDate(2026, 12, 10); }));
    auto adding = p.add();
    const QPointer<ScrapDialog> d = waitDialog<ScrapDialog>();
    ASSERT_TRUE(d);
    d->amountEdit()->setText(u"10"_s);
    d->chooseReason(u"Çapak"_s);
    d->noteEdit()->setText(u"kenar"_s);
    admin.exec(u"DELETE FROM scrap_reasons WHERE REASON = 'Çapak'"_s);
    d->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !d || d->writeFailed().has_value(); }));
    ASSERT_TRUE(d) << "closed as if saved";
    EXPECT_EQ(*d->writeFailed(), u"Fire kaydedilemedi: Fire nedeni \"Çapak\" listede yok; silinmiş olabilir."_s);
    EXPECT_EQ(d->errorLabel()->text(), *d->writeFailed());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->amountEdit()->text(), u"10"_s);
    EXPECT_EQ(d->noteEdit()->text(), u"kenar"_s);
    EXPECT_EQ(records(), u"- / log 0"_s);

    d->chooseReason(u"Ölçü"_s);
    d->saveButton()->click();
    run(std::move(adding));
    EXPECT_EQ(admin.rows(u"SELECT VARDIYA_NAME, ADET, REASON, NOTE FROM scrap ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{{u"A"_s, u"5.0000"_s, u"Ölçü"_s, u"kenar"_s},
                                                 {u"Gece"_s, u"5.0000"_s, u"Ölçü"_s, u"kenar"_s}}));
}

// The connection cut while a change of several statements is on the server: the held statement still ends there
// once the lock is free, and its earlier ones had ended before. The records stay as they were all the same, the
// user reads why, and the same change made again once connected goes in once.
TEST_F(ScrapPageTest, ACutInsideAnAdditionKeepsTheDialogWithItsInputAndWritesNothing)
{
    CutPage cut(admin);
    ScrapPage& p = *cut.page;
    auto adding = p.add();
    ScrapDialog* d = waitDialog<ScrapDialog>();
    ASSERT_TRUE(d);
    d->amountEdit()->setText(u"10"_s);
    d->chooseReason(u"Çapak"_s);
    d->noteEdit()->setText(u"kenar"_s);
    // Ten pieces: five in shift A, then the night's five wait at the lock.
    cut.holdAt(u"INSERT ON scrap FOR EACH ROW IF NEW.VARDIYA_NAME = 'Gece'"_s);
    d->saveButton()->click();
    ASSERT_TRUE(cut.connection.waitForUserLock(admin));
    d->reject();
    EXPECT_TRUE(d->isVisible()) << "writing: Escape is refused";
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    cut.cutAndRelease();
    ASSERT_TRUE(spinUntil([&] { return d->writeFailed().has_value(); }));
    EXPECT_EQ(*d->writeFailed(), u"Fire kaydedilemedi: "_s + kCutText);
    EXPECT_EQ(d->errorLabel()->text(), *d->writeFailed());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->amountEdit()->text(), u"10"_s);
    EXPECT_EQ(d->noteEdit()->text(), u"kenar"_s);
    EXPECT_TRUE(cut.env->messages.isEmpty()) << cut.env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(records(), u"- / log 0"_s) << "nothing of the addition is left";

    // Connected again, the same "Kaydet" writes the record once.
    cut.connection.open(u"2026-12-11 10:00:00"_s);
    d->saveButton()->click();
    run(std::move(adding));
    EXPECT_EQ(records(), u"A 5.0000,Gece 5.0000 / log 0"_s);
}

// The connection cut inside a change, once the reasons and the record are locked: the record stays as it was, the
// dialog keeps the input and says why, and the same "Kaydet" once connected writes the change.
TEST_F(ScrapPageTest, ACutInsideAChangeKeepsTheRecordAsItWas)
{
    admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME) VALUES "
               "('M1', 'P1', '2026-12-10', 'A', 5, 'Çapak', 'U')"_s);
    CutPage cut(admin);
    ScrapPage& p = *cut.page;
    auto editing = p.edit(0);
    ScrapDialog* d = waitDialog<ScrapDialog>();
    ASSERT_TRUE(d);
    d->amountEdit()->setText(u"7"_s);
    d->chooseReason(u"Ölçü"_s);
    const auto record = [&] { return admin.scalar(u"SELECT CONCAT_WS(' ', ADET, REASON) FROM scrap"_s); };
    cut.holdAt(u"UPDATE ON scrap FOR EACH ROW IF TRUE"_s);
    d->saveButton()->click();
    ASSERT_TRUE(cut.connection.waitForUserLock(admin));
    cut.cutAndRelease();
    ASSERT_TRUE(spinUntil([&] { return d->writeFailed().has_value(); }));
    EXPECT_EQ(*d->writeFailed(), u"Fire düzenlenemedi: "_s + kCutText);
    EXPECT_EQ(d->amountEdit()->text(), u"7"_s);
    EXPECT_EQ(record(), u"5.0000 Çapak"_s);

    cut.connection.open(u"2026-12-11 10:00:00"_s);
    d->saveButton()->click();
    run(std::move(editing));
    EXPECT_EQ(record(), u"7.0000 Ölçü"_s);
}

TEST_F(ScrapPageTest, ACutInsideADeletionLeavesTheRecordAndItsLogAsTheyWere)
{
    admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, USERNAME) VALUES "
               "('M1', 'P1', '2026-12-10', 'A', 5, 'U'), ('M1', 'P1', '2026-12-10', 'Gece', 5, 'U')"_s);
    CutPage cut(admin);
    ScrapPage& p = *cut.page;
    ASSERT_EQ(p.recordsGrid()->config().rowCount, 2);
    const auto remove = [&] {
        QCoro::Task<void> removing = p.remove(0);
        ConfirmDialog* c = waitDialog<ConfirmDialog>();
        EXPECT_TRUE(c);
        if (c)
            c->confirmButton()->click();
        return removing;
    };
    // The copy into scrap_log is made when the delete waits at the lock.
    cut.holdAt(u"DELETE ON scrap FOR EACH ROW IF TRUE"_s);
    auto removing = remove();
    ASSERT_TRUE(cut.connection.waitForUserLock(admin));
    cut.cutAndRelease();
    run(std::move(removing));
    ASSERT_FALSE(cut.env->messages.isEmpty());
    EXPECT_EQ(cut.env->messages.first(), u"Fire silinemedi: "_s + kCutText);
    EXPECT_EQ(records(), u"A 5.0000,Gece 5.0000 / log 0"_s);

    cut.connection.open(u"2026-12-11 10:00:00"_s);
    ASSERT_TRUE(cut.readDay());
    run(remove());
    EXPECT_EQ(records(), u"Gece 5.0000 / log 1"_s);
}

// Left open over midnight on the day that was today: "Sonraki gün" opens up, without a reload, and steps on.
TEST_F(ScrapPageTest, LeftOpenOverMidnightTheNextDayOpensUp)
{
    const auto now = std::make_shared<QDateTime>(at(u"2026-12-11 23:59:59"_s));
    Clock::setForTesting([now] { return *now; });
    ScrapPage& p = open();
    EXPECT_FALSE(p.nextButton()->isEnabled());
    *now = at(u"2026-12-12 00:00:01"_s);
    EXPECT_TRUE(spinUntil([&] { return p.nextButton()->isEnabled(); }));
    EXPECT_EQ(p.day(), QDate(2026, 12, 11)) << "the day shown stays";
    p.nextButton()->click();
    EXPECT_TRUE(spinUntil([&] { return !p.loading() && p.day() == QDate(2026, 12, 12); }));
    EXPECT_FALSE(p.nextButton()->isEnabled());
}

TEST_F(ScrapPageTest, DayWithoutShiftsAndDayMoves)
{
    ScrapPage& p = open(); // 2026-12-11: M1 has only the night's after-midnight hour, which belongs to the 10th
    EXPECT_FALSE(p.nextButton()->isEnabled());
    p.setDay(QDate(2026, 12, 12)); // after today: ignored
    EXPECT_EQ(p.day(), QDate(2026, 12, 11));
    admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, USERNAME) "
               "VALUES ('M1', 'P9', '2025-06-01', 'A', 3, 'X')"_s);
    admin.exec(u"DELETE FROM proc_calls"_s);
    p.setDay(QDate(2025, 6, 1)); // before every shift definition
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.day() == QDate(2025, 6, 1); }));
    EXPECT_TRUE(shiftCalls().isEmpty());
    EXPECT_EQ(p.productionGrid()->config().rowCount, 0);
    EXPECT_EQ(p.productionGrid()->config().columns.size(), 5);
    EXPECT_EQ(p.machineLineOf(u"M1"_s), u"Üretim 0  •  Fire 3"_s);
    EXPECT_EQ(p.recordsGrid()->config().rowCount, 1); // scrap without production still shows
    run(p.add());
    EXPECT_EQ(env->messages.last(), u"Bu gün bu makinada üretim yok; fire girilemez."_s);
    p.previousButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.day() == QDate(2025, 5, 31); }));

    p.selectUnit(u"PRES"_s);
    ASSERT_TRUE(spinUntil([&] { return p.selectedMachine() == u"M9"_s; }));
    EXPECT_EQ(p.productionPanel()->title(), u"PRES-01  •  31.05.2025  •  Üretim"_s);
}

TEST_F(ScrapPageTest, FailedStartStaysUntilAStartSucceeds)
{
    settle(*db);
    run(db->close());
    env->activeFlag.set(false);
    ScrapPage& p = open();
    ASSERT_TRUE(p.errorText());
    EXPECT_TRUE(p.errorText()->startsWith(u"Fire ekranı yüklenemedi: "_s));
    EXPECT_EQ(p.paneText()->text(), *p.errorText());
    run(db->open());
    env->activeFlag.set(true); // coming back into view retries the start, then reads the day
    ASSERT_TRUE(spinUntil([&] { return !p.starting() && !p.loading() && !p.errorText(); }));
    EXPECT_EQ(p.selectedMachine(), u"M1"_s);
    EXPECT_EQ(p.units(), (QStringList{u"CNC"_s}));
}

// The day row's icons are drawn in the text colour of every set in turn while the page stays open.
TEST_F(ScrapPageTest, TheDayRowsIconsFollowAChangeOfSet)
{
    ScrapPage& p = open();
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        EXPECT_TRUE(iconHasInk(p.previousButton()->icon(), set.text, 20));
        EXPECT_TRUE(iconHasInk(p.nextButton()->icon(), set.text, 20));
        EXPECT_TRUE(iconHasInk(p.dayButton()->icon(), set.primary, 16));
    }
}

// The day row has the one look of the day rows of the charts and the reports: outlined steps and day button, the
// key colour's tint under the pointer, not the base style's raised square buttons; in a dark and a light set.
TEST_F(ScrapPageTest, TheDayRowHasTheOneLookOfTheDayRows)
{
    ScrapPage& p = open();
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    for (const AppColors& set : {AppThemes::defaultSet(), AppThemes::all().at(6)}) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        QCoreApplication::processEvents();
        EXPECT_TRUE(outlinedLook(p.previousButton()));
        EXPECT_TRUE(outlinedLook(p.nextButton()));
        EXPECT_TRUE(outlinedLook(p.dayButton()));
        EXPECT_EQ(iconButtonsOffLook(&p), QStringList());
        if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
            p.grab().save(out + u"/scrap_day_row_%1.png"_s.arg(set.id));
    }
}

// Another client renames the reasons while this page stands open with the old list. An edit that leaves the record's
// reason alone saves with the new name the record now holds; an addition with a renamed reason is refused, and the
// page and its open dialog read the reasons again, quietly, so the new name can be chosen.
TEST_F(ScrapPageTest, RenamedReasonsAreKeptByAnEditAndReadAgainAfterARefusal)
{
    admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME) VALUES "
               "('M1', 'P1', '2026-12-10', 'A', 5, 'Çapak', 'U')"_s);
    ScrapPage& p = open();
    p.setDay(QDate(2026, 12, 10));
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && p.day() == QDate(2026, 12, 10); }));
    const auto renameByAnotherClient = [&](const QString& from, const QString& to) {
        admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) SELECT '%2', SIRA FROM scrap_reasons WHERE REASON = '%1'"_s
                       .arg(from, to));
        admin.exec(u"UPDATE scrap SET REASON = '%2' WHERE REASON = '%1'"_s.arg(from, to));
        admin.exec(u"DELETE FROM scrap_reasons WHERE REASON = '%1'"_s.arg(from));
    };
    renameByAnotherClient(u"Çapak"_s, u"Çapak izi"_s);

    auto editing = p.edit(0);
    QPointer<ScrapDialog> d = waitDialog<ScrapDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->reasonCard()->value(), std::optional<QString>(u"Çapak"_s));
    d->amountEdit()->setText(u"7"_s);
    d->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !d || d->writeFailed().has_value(); }));
    ASSERT_FALSE(d) << "refused: " << d->writeFailed()->toStdString();
    run(std::move(editing));
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.rows(u"SELECT ADET, REASON FROM scrap"_s),
              (std::vector<std::vector<QString>>{{u"7.0000"_s, u"Çapak izi"_s}}));

    auto adding = p.add();
    d = waitDialog<ScrapDialog>();
    ASSERT_TRUE(d);
    d->amountEdit()->setText(u"10"_s);
    d->chooseReason(u"Ölçü"_s);
    renameByAnotherClient(u"Ölçü"_s, u"Ölçü hatası"_s);
    d->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !d || d->writeFailed().has_value(); }));
    ASSERT_TRUE(d) << "closed as if saved";
    const QString refused = u"Fire kaydedilemedi: Fire nedeni \"Ölçü\" listede yok; silinmiş olabilir."_s;
    EXPECT_EQ(*d->writeFailed(), refused);
    const QStringList now{u"Çapak izi"_s, u"Ölçü hatası"_s};
    ASSERT_TRUE(spinUntil([&] { return d && d->reasons() == now; })) << "the dialog's reasons are read again";
    EXPECT_EQ(p.reasons(), now);
    EXPECT_EQ(d->errorLabel()->text(), refused);
    EXPECT_EQ(d->amountEdit()->text(), u"10"_s);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();

    d->chooseReason(u"Ölçü hatası"_s);
    d->saveButton()->click();
    run(std::move(adding));
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(REASON ORDER BY ID SEPARATOR ', ') FROM scrap"_s),
              u"Çapak izi, Ölçü hatası, Ölçü hatası"_s);
}
