// DB: the assignment-history tab lists, links and undoes operations of the test server's journal.
#include "assign_seed.h"
#include "core/clock.h"
#include "data/assign_repository.h"
#include "data/session.h"
#include "data/pending_summaries.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "run_task.h"
#include "shown_dialog.h"
#include "slow_server.h"
#include "test_values.h"
#include "cut_session.h"
#include "ui/assign/assign_card.h"
#include "ui/assign/assign_history_tab.h"
#include "ui/assign/assign_undo.h"
#include "ui/assign/part_assign_page.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"

#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kNow = at(u"2026-03-10 12:30:00"_s);

class AssignHistoryTabTest : public DbFixture {
protected:
    AssignHistoryTabTest()
        : DbFixture({u"users"_s, u"aclblocks"_s, u"aclsections"_s, u"machines"_s, u"mylog"_s, u"mylogdaily"_s,
                     u"partassignlog"_s, u"proc_calls"_s, u"parts"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        installFakePlatform();
        freezeServerClock(kNow);
        Clock::setForTesting([] { return kNow; });
        addLoginUser(admin, u"U"_s, u"BIRIM AMIRI"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, LASTPART, LASTKATSAYI) VALUES "
                   "('M1', 'Torna', 'CNC', 'A', 1)"_s);
        // An undo gives a machine back only a part that is in the list.
        admin.exec(u"INSERT INTO parts (PARTID) VALUES ('A'), ('B'), ('C'), ('D')"_s);
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        ASSERT_EQ(run(session->load(u"U"_s)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
        repo = std::make_unique<AssignRepository>(*db);
    }
    void TearDown() override
    {
        admin.exec(u"UNLOCK TABLES"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS test_cut_undo"_s);
        admin.scalar(u"SELECT RELEASE_LOCK('talvoro_cut')"_s);
        tab.reset();
        settle(*db);
        env.reset();
        session.reset();
        Clock::resetForTesting();
        DbFixture::TearDown();
    }
    AssignHistoryTab& openTab()
    {
        tab = std::make_unique<AssignHistoryTab>(env->context(),
                                                 QList<std::pair<QString, QString>>{{u"M1"_s, u"Torna"_s}});
        tab->resize(1400, 700);
        tab->show();
        EXPECT_TRUE(spinUntil([this] { return !tab->loading(); }));
        return *tab;
    }
    void waitLoaded(int before)
    {
        EXPECT_TRUE(spinUntil([this, before] { return tab->loadsDone() > before && !tab->loading(); }));
    }
    // Presses the "Geri al" cell of a row as the user does.
    void pressUndo(int row)
    {
        DataGrid* grid = tab->grid();
        const auto [x, width] = grid->rowLayout().columns.last();
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                          QPoint(x + width / 2, grid->rowRect(row).center().y()));
    }
    // The program's own confirmation, with its title drawn inside it.
    ConfirmDialog* confirmation()
    {
        ConfirmDialog* box = nullptr;
        EXPECT_TRUE(spinUntil([&box] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<ConfirmDialog*>(w); b && b->isVisible())
                    box = b;
            return box != nullptr;
        }));
        return box;
    }
    void answer(ConfirmDialog* box, const QString& text)
    {
        for (QPushButton* b : {box->confirmButton(), box->cancelButton()})
            if (b->text() == text)
                b->click();
    }
    static bool showsTitle(ConfirmDialog* box, const QString& title)
    {
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == title)
                return true;
        return false;
    }

    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<AssignRepository> repo;
    std::unique_ptr<AssignHistoryTab> tab;
};

} // namespace

TEST_F(AssignHistoryTabTest, UndoAndUndoOfTheUndoRestoreExactly)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"A"_s, u"2"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 10, u"B"_s, u"1.5"_s);
    const QDateTime s0 = at(u"2026-03-10 11:00:00"_s);
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u"A"_s, u"C"_s, 2.0, 1.0,
                          s0, u"U"_s));
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 10:00:00"_s), at(u"2026-03-10 10:01:30"_s), u"B"_s, u"C"_s, 1.5, 1.0,
                          s0, u"U"_s));
    run(repo->setActivePart(u"M1"_s, u"A"_s, u"C"_s, 1.0, 1.0, s0, u"U"_s));
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 1u);
    EXPECT_EQ(t.describeText(0), u"Kayıtlar A ×2, B ×1,5 → C · Aktif iş A → C"_s);
    EXPECT_EQ(t.rangeText(0), u"10.03.2026 09:00 – 10.03.2026 10:01"_s);
    EXPECT_EQ(t.undoBlock(*t.ops()[0]), std::nullopt);

    AdminConnection locker;
    int loads = t.loadsDone();
    pressUndo(0);
    ConfirmDialog* box = confirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), u"Atamayı geri al"_s);
    EXPECT_TRUE(showsTitle(box, u"Atamayı geri al"_s));
    EXPECT_EQ(box->cancelButton()->text(), u"Hayır"_s);
    EXPECT_EQ(box->textLabel()->text(),
              u"20 parça kaydı eski iş koduna ve katsayısına dönecek.\nTorna: aktif iş A olacak (makina "
              "hâlâ C üzerindeyse)."_s);
    // The progress dialog cannot be closed while the reversal waits.
    locker.exec(u"LOCK TABLES mylog WRITE"_s);
    answer(box, u"Evet"_s);
    UndoProgressDialog* progress = nullptr;
    ASSERT_TRUE(spinUntil([&progress] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<UndoProgressDialog*>(w); p && p->isVisible())
                progress = p;
        return progress != nullptr;
    }));
    EXPECT_EQ(progress->label()->text(), u"Geri alınıyor..."_s);
    progress->reject();
    EXPECT_TRUE(progress->isVisible());
    locker.exec(u"UNLOCK TABLES"_s);
    waitLoaded(loads);
    EXPECT_EQ(env->messages.last(), u"Atama geri alındı."_s);
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Ax2:10 Bx1.5:10"_s);
    EXPECT_EQ(partRecords(admin, u"mylogdaily"_s, u"M1"_s), u"Ax2:10 Bx1.5:10"_s);
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(LASTPART, ' ', LASTKATSAYI) FROM machines"_s), u"A 1.0000"_s);
    EXPECT_EQ(combinedHours(admin), (QStringList{u"2026-03-10 9"_s, u"2026-03-10 10"_s}));
    ASSERT_EQ(t.ops().size(), 2u);
    EXPECT_TRUE(t.describeText(0).startsWith(u"Geri alma: "_s));
    EXPECT_EQ(t.undoBlock(*t.ops()[1]), u"Bu atama 10.03.2026 12:30 tarihinde geri alındı."_s);

    // Undoing the undo puts the first operation back in force.
    loads = t.loadsDone();
    pressUndo(0);
    box = confirmation();
    ASSERT_TRUE(box);
    answer(box, u"Evet"_s);
    waitLoaded(loads);
    ASSERT_EQ(t.ops().size(), 3u);
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Cx1:20"_s);
    EXPECT_EQ(t.ops()[2]->undoneBy, nullptr);
    EXPECT_EQ(t.undoBlock(*t.ops()[2]), std::nullopt);
}

TEST_F(AssignHistoryTabTest, AnOperationReversedByAnotherUserIsNotOfferedAgain)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"A"_s, u"1"_s);
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                          at(u"2026-03-10 11:00:00"_s), u"U"_s));
    AssignHistory h = run(repo->history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
    run(repo->undo(*h[0], at(u"2026-03-10 11:30:00"_s), u"VELI"_s));
    AssignHistoryTab& t = openTab();
    EXPECT_FALSE(t.ownChip()->isVisible()); // not a manager: own operations only
    ASSERT_EQ(t.ops().size(), 1u);
    EXPECT_EQ(t.ops()[0]->userName, u"U"_s);
    EXPECT_EQ(t.undoBlock(*t.ops()[0]), u"Bu atama 10.03.2026 11:30 tarihinde geri alındı."_s);
    const int rows = admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s).toInt();
    pressUndo(0);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s).toInt(), rows);
}

// Another client undoes the operation after this one listed it: pressing undo here writes no second reversal, which
// would stand in the log as an operation of its own that puts the first one back when undone.
TEST_F(AssignHistoryTabTest, AnOperationUndoneByAnotherClientAfterTheListWasReadIsNotUndoneTwice)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"A"_s, u"1"_s);
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                          at(u"2026-03-10 11:00:00"_s), u"U"_s));
    run(repo->setActivePart(u"M1"_s, u"A"_s, u"C"_s, 1.0, 1.0, at(u"2026-03-10 11:00:00"_s), u"U"_s));
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 1u);
    ASSERT_EQ(t.undoBlock(*t.ops()[0]), std::nullopt);

    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    AssignRepository other(*otherDb);
    const AssignHistory listed =
        run(other.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s), u"M1"_s, std::nullopt));
    ASSERT_EQ(listed.size(), 1u);
    run(other.undo(*listed[0], at(u"2026-03-10 12:00:00"_s), u"VELI"_s));
    run(otherDb->close());
    const QString log = admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s);
    const QString records = partRecords(admin, u"mylog"_s, u"M1"_s);

    const int loads = t.loadsDone();
    pressUndo(0);
    waitLoaded(loads);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<ConfirmDialog*>(w); b && b->isVisible())
            ADD_FAILURE() << "asked to undo it again: " << b->textLabel()->text().toStdString();
    EXPECT_EQ(env->messages, QStringList{u"Bu atama 10.03.2026 12:00 tarihinde geri alındı."_s});
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s), log);
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), records);
    ASSERT_EQ(t.ops().size(), 1u); // the user's own operation; the other user's reversal only links to it
    EXPECT_EQ(t.undoBlock(*t.ops()[0]), u"Bu atama 10.03.2026 12:00 tarihinde geri alındı."_s);
}

// Another client undoes the same operation at the same moment, and its reversal is still on its way when the undo is
// confirmed here: this undo waits for it, then writes nothing and says the operation was undone.
TEST_F(AssignHistoryTabTest, TwoClientsUndoingOneOperationAtOnceWriteOneReversal)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"A"_s, u"1"_s);
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                          at(u"2026-03-10 11:00:00"_s), u"U"_s));
    const QString mine = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 1u);
    ASSERT_EQ(t.undoBlock(*t.ops()[0]), std::nullopt);

    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    AssignRepository other(*otherDb);
    const QString theirs = run(otherDb->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    const AssignHistory listed = run(other.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
    ASSERT_EQ(listed.size(), 1u);
    // The other client's reversal stops at its journal row on a lock the test holds.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
    admin.exec(u"CREATE TRIGGER test_cut_undo BEFORE INSERT ON partassignlog FOR EACH ROW IF CONNECTION_ID() = %1 "
               "THEN DO GET_LOCK('talvoro_cut', 60); END IF"_s.arg(theirs));
    QCoro::Task<QList<QDateTime>> theirUndo = other.undo(*listed[0], at(u"2026-03-10 12:00:00"_s), u"VELI"_s);
    ASSERT_TRUE(spinUntil([&] {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = "
                            "'User lock'"_s.arg(theirs))
            == u"1"_s;
    }));

    QSignalSpy finished(&t, &AssignHistoryTab::undoFinished);
    QCoro::Task<void> undoing = t.undoRow(0);
    ConfirmDialog* box = confirmation();
    ASSERT_TRUE(box);
    answer(box, u"Evet"_s);
    EXPECT_TRUE(spinUntil([&] { return !finished.isEmpty() || waitsForRowLock(admin, mine); }))
        << "this undo waits for the other one";
    admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
    EXPECT_EQ(run(std::move(theirUndo)), QList<QDateTime>{wallAt(u"2026-03-10 09:00:00"_s)});
    run(std::move(undoing));

    EXPECT_EQ(env->messages.last(), u"Geri alınamadı: Bu atama 10.03.2026 12:00 tarihinde geri alındı."_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(USERNAME ORDER BY ID) FROM partassignlog"_s), u"U,VELI"_s);
    EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), u"Ax1:10"_s);
    EXPECT_FALSE(t.writer()->account().mayHaveWritten());
    EXPECT_TRUE(PendingSummaries::of(*db).isEmpty()) << "nothing of this undo waits for a recompute";
    // The list is read again after the refusal: the row no longer offers "Geri al".
    ASSERT_EQ(t.ops().size(), 1u);
    EXPECT_NE(t.ops()[0]->undoneBy, nullptr);
    EXPECT_EQ(t.undoBlock(*t.ops()[0]), u"Bu atama 10.03.2026 12:00 tarihinde geri alındı."_s);
    run(otherDb->close());
}

// An undo of an active-part change that cannot give the part back writes nothing: the machine has moved on to another
// part since (nothing is left to undo), or another client deleted the part after the list was read (refused, naming
// the code that the question has just named).
TEST_F(AssignHistoryTabTest, AnActivePartUndoThatCannotGiveThePartBackWritesNothing)
{
    struct Case {
        const char* name;
        QString machineSince; // the machine's part set by another client before the list is read, if any
        bool partDeleted;     // after the list was read
        QString notice;
        QString active;
    };
    const Case cases[] = {
        {"the machine moved on", u"D"_s, false, u"Atama geri alındı."_s, u"D"_s},
        {"the part deleted meanwhile", QString(), true, u"Geri alınamadı: A iş kodu bulunamadı; silinmiş olabilir."_s,
         u"C"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM partassignlog"_s);
        admin.exec(u"INSERT IGNORE INTO parts (PARTID) VALUES ('A')"_s);
        admin.exec(u"UPDATE machines SET LASTPART='A'"_s);
        env->messages.clear();
        run(repo->setActivePart(u"M1"_s, u"A"_s, u"C"_s, 1.0, 1.0, at(u"2026-03-10 11:00:00"_s), u"U"_s));
        if (!c.machineSince.isEmpty())
            admin.exec(u"UPDATE machines SET LASTPART='%1'"_s.arg(c.machineSince));
        AssignHistoryTab& t = openTab();
        ASSERT_EQ(t.ops().size(), 1u);
        EXPECT_EQ(t.rangeText(0), u"Şu andan itibaren"_s);
        if (c.partDeleted)
            admin.exec(u"DELETE FROM parts WHERE PARTID='A'"_s);
        const int loads = t.loadsDone();
        pressUndo(0);
        ConfirmDialog* box = confirmation();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->textLabel()->text(), u"Torna: aktif iş A olacak (makina hâlâ C üzerindeyse)."_s);
        answer(box, u"Evet"_s);
        waitLoaded(loads);
        EXPECT_EQ(env->messages, QStringList{c.notice});
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s), u"1"_s);
        EXPECT_EQ(admin.scalar(u"SELECT LASTPART FROM machines"_s), c.active);
        EXPECT_TRUE(combinedHours(admin).isEmpty());
    }
}

TEST_F(AssignHistoryTabTest, NoChoiceWritesNothingAndUndoableOnlyTellsWhy)
{
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u""_s, u"C"_s,
                          CoeffMatch(), 1.0, at(u"2026-03-10 11:00:00"_s), u"U"_s));
    run(repo->setActivePart(u"M1"_s, u"A"_s, u"C"_s, 1.0, 1.0, at(u"2026-03-10 11:10:00"_s), u"U"_s));
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 2u);
    EXPECT_EQ(t.undoBlock(*t.ops()[1]), u"Bu atamada eski iş kodu kayıtlı değil."_s);
    // Called with it alone: only the notice.
    EXPECT_FALSE(run(undoAssignOps(&t, env->context(), t.writer(), {*t.ops()[1]})));
    EXPECT_EQ(env->messages.last(), u"Bu atama geri alınamaz: eski iş kodları kayıtlı değil."_s);
    pressUndo(0);
    ConfirmDialog* box = confirmation();
    ASSERT_TRUE(box);
    answer(box, u"Hayır"_s);
    ASSERT_TRUE(spinUntil([box] { return !box->isVisible(); }));
    settle(*db);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s), u"2"_s);
}

// A long machine name is not cut while other columns have room to spare: the time, the range and the undo are as wide
// as their texts, the machine as its name up to a share, and the description takes the rest.
TEST_F(AssignHistoryTabTest, TheMachineColumnIsNotCutWhileOthersHaveRoom)
{
    admin.exec(u"UPDATE machines SET MACHINETEXT = 'CNC-03 Dik İşlem Merkezi Güneşli Hat' WHERE MACHINEID = 'M1'"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"A"_s, u"1"_s);
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                          at(u"2026-03-10 11:00:00"_s), u"U"_s));
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 1u);
    for (const int width : {1150, 1400, 1700}) {
        SCOPED_TRACE(width);
        t.resize(width, 700);
        QCoreApplication::processEvents();
        DataGrid* grid = t.grid();
        const GridLayout layout = grid->rowLayout();
        const QList<GridCell> cells = grid->config().cells(0);
        ASSERT_EQ(layout.columns.size(), cells.size());
        for (int i = 0; i < cells.size(); ++i)
            EXPECT_GE(layout.columns[i].second, gridCellWidth(grid, cells[i]))
                << "column " << i << ": " << cells[i].text.toStdString();
    }
}

TEST_F(AssignHistoryTabTest, AnUndoIsCheckedAgainstTheServersDayWhenItIsPressed)
{
    // Allowed three days back on the 10th, one day too old once the tab stayed open past midnight.
    seedPartRecords(admin, u"M1"_s, u"2026-03-07 09:00:00"_s, 10, u"A"_s, u"1"_s);
    run(repo->changeRange(u"M1"_s, at(u"2026-03-07 09:00:00"_s), at(u"2026-03-07 09:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                          at(u"2026-03-10 11:00:00"_s), u"U"_s));
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 1u);
    EXPECT_EQ(t.undoBlock(*t.ops()[0]), std::nullopt);

    const QDateTime nextDay = at(u"2026-03-11 00:30:00"_s);
    freezeServerClock(nextDay);
    Clock::setForTesting([nextDay] { return nextDay; });
    const int rows = admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s).toInt();
    pressUndo(0);
    ASSERT_TRUE(spinUntil([this] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<ConfirmDialog*>(w); b && b->isVisible())
                return true;
        return !env->messages.isEmpty();
    }));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<ConfirmDialog*>(w); b && b->isVisible())
            b->reject();
    ASSERT_EQ(env->messages, QStringList{u"Bu tarih yetkinizin izin verdiği aralığın dışında."_s});
    EXPECT_EQ(t.undoBlock(*t.ops()[0]), u"Bu tarih yetkinizin izin verdiği aralığın dışında."_s);
    settle(*db);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s).toInt(), rows);
}

TEST_F(AssignHistoryTabTest, TheOldestOperationOfAFullHistoryCannotBeUndone)
{
    // One operation of three rows at the oldest stamp, then 1999 single-row operations: the limit cuts the first.
    admin.exec(u"SET SESSION max_recursive_iterations = 10000"_s);
    admin.exec(u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, STARTTIME, "
               "ENDTIME, ZAMANDAMGASI) WITH RECURSIVE s (I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM s WHERE I < 2001) "
               "SELECT 'U', 'M1', 'A', 'C', 1, 1, '2026-03-10 08:00:00', '2026-03-10 08:01:00', "
               "IF(I < 3, '2026-03-10 09:00:00', TIMESTAMP('2026-03-10 09:00:00') + INTERVAL I SECOND) FROM s"_s);
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 2000u);
    const AssignOp& oldest = *t.ops().back();
    EXPECT_EQ(oldest.rows.size(), 1);
    EXPECT_EQ(t.undoBlock(oldest),
              u"Bu atamanın tüm satırları okunamadı (liste 2000 satırla sınırlı); daha kısa bir dönem seçin."_s);
    EXPECT_EQ(t.undoBlock(*t.ops()[0]), std::nullopt);
}

TEST_F(AssignHistoryTabTest, OwnOperationsOutlastOtherUsersRowsAndKeepTheirUndoLinks)
{
    // U's operation A, then another user's undo of it (B) and, in the second case, the undo of that (C); then more
    // than the row limit of the other user's operations elsewhere.
    struct Case {
        const char* name;
        int undos;
        bool undone;
    };
    const Case cases[] = {{"undone by another user", 1, true}, {"undone and redone by another user", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab.reset();
        admin.exec(u"DELETE FROM partassignlog"_s);
        run(repo->changeRange(u"M1"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:01:00"_s), u"A"_s, u"C"_s, 1.0,
                              1.0, at(u"2026-03-10 09:00:00"_s), u"U"_s));
        for (int i = 0; i < c.undos; ++i) {
            const AssignHistory h = run(repo->history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s)));
            run(repo->undo(*h[0], at(u"2026-03-10 09:10:00"_s).addSecs(60 * i), u"VELI"_s));
        }
        admin.exec(u"SET SESSION max_recursive_iterations = 10000"_s);
        admin.exec(u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, "
                   "STARTTIME, ENDTIME, ZAMANDAMGASI) WITH RECURSIVE s (I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM s "
                   "WHERE I < 2100) SELECT 'VELI', 'M1', 'D', 'E', 1, 1, '2026-03-10 07:00:00', "
                   "'2026-03-10 07:01:00', TIMESTAMP('2026-03-10 10:00:00') + INTERVAL I SECOND FROM s"_s);
        AssignHistoryTab& t = openTab();
        ASSERT_EQ(t.ops().size(), 1u);
        const AssignOp& a = *t.ops()[0];
        EXPECT_EQ(a.userName, u"U"_s);
        EXPECT_EQ(a.undoneBy != nullptr, c.undone);
        EXPECT_EQ(t.undoBlock(a),
                  c.undone ? std::optional(u"Bu atama 10.03.2026 09:10 tarihinde geri alındı."_s) : std::nullopt);
    }
}

// An undo cut by the connection tells from what committed: cut before its commit, the reversal (one transaction)
// stands nowhere and nothing waits for a recompute; cut in its recompute, the reversal stands and its hours are
// recomputed once the connection is back, although the page's tab that wrote it may be gone by then.
TEST_F(AssignHistoryTabTest, AnUndoCutByTheConnectionTellsWhatStandsAndWhatWaits)
{
    struct Case {
        const char* name;
        QString holdTrigger; // where the undo waits for the cut
        QString notice;
        QString records;
        QStringList recomputedOnReturn;
    };
    const Case cases[] = {
        {"cut before the reversal's commit",
         u"BEFORE INSERT ON partassignlog FOR EACH ROW IF NEW.OLDPARTID = 'C' AND HOUR(NEW.STARTTIME) = 10 THEN DO "
         "GET_LOCK('talvoro_cut', 60); END IF"_s,
         u"Geri alınamadı: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s,
         u"Cx1:20"_s,
         {}},
        {"cut in the recompute after the commit",
         u"BEFORE INSERT ON proc_calls FOR EACH ROW IF NEW.PROC_NAME = 'COMBINEDLOG' THEN DO GET_LOCK('talvoro_cut', "
         "60); SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'held'; END IF"_s,
         u"Geri alma kaydedildi ama 2 saatlik özet yeniden hesaplanamadı: Sunucuya bağlanılamadı. Bağlantıyı kontrol "
         "edip tekrar deneyin. Özetler bağlantı varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden "
         "hesaplanır (program kapatılsa da sonraki açılışta)."_s,
         u"Ax1:20"_s,
         {u"2026-03-10 9"_s, u"2026-03-10 10"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAssignTables(admin);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"A"_s, u"1"_s);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 10:00:00"_s, 10, u"A"_s, u"1"_s);
        const QDateTime s0 = at(u"2026-03-10 11:00:00"_s);
        run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u"A"_s, u"C"_s, 1.0,
                              1.0, s0, u"U"_s));
        run(repo->changeRange(u"M1"_s, at(u"2026-03-10 10:00:00"_s), at(u"2026-03-10 10:01:30"_s), u"A"_s, u"C"_s, 1.0,
                              1.0, s0, u"U"_s));

        // The page and its history tab on a connection that runs through the proxy.
        ProxiedConnection cut(u"2026-03-10 12:30:00"_s);
        AppDatabase& viaProxy = cut.db;
        UserSession proxySession(viaProxy, u"2.0.0.1"_s);
        ASSERT_EQ(run(proxySession.load(u"U"_s)), std::nullopt);
        PageEnv proxyEnv(viaProxy, proxySession);
        auto page = std::make_unique<PartAssignPage>(proxyEnv.context());
        page->resize(1400, 800);
        page->show();
        AssignHistoryTab* t = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            t = page->findChild<AssignHistoryTab*>();
            return !page->loading() && t && !t->loading() && t->ops().size() == 1;
        }));

        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
        admin.exec(u"CREATE TRIGGER test_cut_undo "_s + c.holdTrigger);
        QCoro::Task<void> undoing = t->undoRow(0);
        ConfirmDialog* box = confirmation();
        ASSERT_TRUE(box);
        answer(box, u"Evet"_s);
        ASSERT_TRUE(cut.waitForUserLock(admin));
        cut.proxy.cut();
        run(std::move(undoing));
        // The undo's own notice is the last word: no reload that can only fail replaces it.
        EXPECT_EQ(proxyEnv.messages.last(), c.notice);
        EXPECT_FALSE(viaProxy.connected());
        EXPECT_FALSE(t->error().has_value());
        admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
        admin.exec(u"DROP TRIGGER test_cut_undo"_s);
        ASSERT_TRUE(cut.waitForSessionEnd(admin));
        EXPECT_EQ(partRecords(admin, u"mylog"_s, u"M1"_s), c.records);
        EXPECT_TRUE(combinedHours(admin).isEmpty());
        // The page goes before the connection is back: what waits is the connection's, not the tab's.
        page.reset();
        settle(viaProxy);

        QSignalSpy recomputed(&PendingSummaries::of(viaProxy), &PendingSummaries::waitingRecomputed);
        cut.open(u"2026-03-10 12:30:00"_s);
        if (!c.recomputedOnReturn.isEmpty()) {
            ASSERT_TRUE(spinUntil([&] { return recomputed.size() == 1; }));
            EXPECT_EQ(recomputed.first().first().toInt(), 2);
        }
        settle(viaProxy);
        EXPECT_EQ(combinedHours(admin), c.recomputedOnReturn);
        EXPECT_TRUE(PendingSummaries::of(viaProxy).isEmpty());
        run(viaProxy.close());
    }
}

// The tab stands in the page's titled card like the other tabs: title and refresh in the card's header, the
// filters, grid and note in its body, and no heading of its own besides.
TEST_F(AssignHistoryTabTest, TheTabStandsInThePagesCardWithItsRefreshInTheHeader)
{
    AssignHistoryTab& t = openTab();
    const QList<AssignCard*> cards = t.findChildren<AssignCard*>();
    ASSERT_EQ(cards.size(), 1);
    AssignCard* card = cards.first();
    EXPECT_EQ(card->titleLabel()->text(), u"Atama Geçmişi"_s);
    EXPECT_EQ(card->geometry(), t.rect());
    EXPECT_FALSE(card->body()->isAncestorOf(t.refreshButton()));
    EXPECT_TRUE(card->isAncestorOf(t.refreshButton()));
    EXPECT_LT(t.refreshButton()->mapTo(card, QPoint()).y(), card->body()->y());
    EXPECT_TRUE(card->body()->isAncestorOf(t.grid()));
    int titles = 0;
    for (const QLabel* l : t.findChildren<QLabel*>())
        titles += l->text() == u"Atama Geçmişi"_s;
    EXPECT_EQ(titles, 1);
}

// A double click on "Geri al" while the server is slow to answer: the second press finds the first undo under way
// and adds nothing, so one question is asked and one reversal written.
TEST_F(AssignHistoryTabTest, ADoubleClickOnUndoWhileTheServerIsSlowUndoesOnce)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"A"_s, u"1"_s);
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:01:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                          at(u"2026-03-10 11:00:00"_s), u"U"_s));
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 1u);

    // The server holds back its answers, so both presses come before any of them.
    HeldQueue slow(*db);
    const int loads = t.loadsDone();
    DataGrid* grid = t.grid();
    const auto [x, width] = grid->rowLayout().columns.last();
    doubleClick(grid->view()->viewport(), QPoint(x + width / 2, grid->rowRect(0).center().y()));
    slow.release();

    ConfirmDialog* box = confirmation();
    ASSERT_TRUE(box);
    settle(*db);
    const qsizetype questions = shownDialogs<ConfirmDialog>().size();
    EXPECT_EQ(questions, 1);
    // Every question shown is answered yes, as a user who does not see that there are two would.
    for (qsizetype i = 0; i < questions; ++i) {
        answer(confirmation(), u"Evet"_s);
        settle(*db);
    }
    waitLoaded(loads);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s), u"2"_s) << "the operation and one reversal";
    EXPECT_EQ(env->messages.count(u"Atama geri alındı."_s), 1);
}

// Enter and Space tap the keyboard's row as a click does: they select it and never ask to undo it, also right
// after a click in the "Geri al" column.
TEST_F(AssignHistoryTabTest, AKeyOnARowSelectsItAndNeverAsksToUndo)
{
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 10, u"A"_s, u"1"_s);
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 09:00:30"_s), u"A"_s, u"C"_s, 1.0, 1.0,
                          at(u"2026-03-10 11:00:00"_s), u"U"_s));
    run(repo->changeRange(u"M1"_s, at(u"2026-03-10 09:01:00"_s), at(u"2026-03-10 09:01:30"_s), u"A"_s, u"D"_s, 1.0, 1.0,
                          at(u"2026-03-10 11:10:00"_s), u"U"_s));
    AssignHistoryTab& t = openTab();
    ASSERT_EQ(t.ops().size(), 2u);
    const QString written = admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s);
    QListView* view = t.grid()->view();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        // The last click was on the second row's "Geri al", answered no.
        pressUndo(1);
        ConfirmDialog* box = confirmation();
        ASSERT_TRUE(box);
        answer(box, u"Hayır"_s);
        ASSERT_TRUE(spinUntil([box] { return !box->isVisible(); }));
        settle(*db);
        ASSERT_TRUE(t.grid()->config().selected(1));

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, k.key, k.modifiers);
        EXPECT_TRUE(t.grid()->config().selected(0)) << "the key tapped the first row";
        EXPECT_EQ(db->pending(), 0) << "no undo started";
        settle(*db);
        EXPECT_TRUE(shownDialogs<ConfirmDialog>().isEmpty());
    }
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partassignlog"_s), written);
}
