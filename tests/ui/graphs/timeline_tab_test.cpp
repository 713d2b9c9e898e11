// DB: the working-timeline tab loads a type's machines and the day's notes, and a red stretch takes a note.
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "page_env.h"
#include "test_values.h"
#include "work_day_seed.h"
#include "ui/graphs/stop_notes_dialog.h"
#include "ui/graphs/timeline_tab.h"
#include "ui/graphs/working_timeline.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Midnight that opens the day under test; the notes and clock times expected below lie on this
// date.
const QDateTime kDay = at(u"2024-03-05 00:00:00"_s);

// Machines and work records are set up once for the suite, while users and notes are renewed for
// each test. The objects build on each other in the order database, session, environment, tab.
class TimelineTabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('P1', 'Pres 1', 'Pres', 1), ('P2', 'Pres 2', 'Pres', 1), ('C1', 'Torna', 'CNC', 1)"_s);
        // Only P1 gets a working day. P2 and C1 have none, so they show that a machine without
        // records is still listed.
        seedWorkingDay(admin, u"P1"_s);
    }
    void SetUp() override
    {
        // The tests share one database, so a note left by an earlier test would change the marker
        // and row counts of the next.
        for (const char* t : {"users", "aclblocks", "aclsections", "stopnotes"})
            admin.exec(u"DELETE FROM "_s + QString::fromLatin1(t));
        addLoginUser(admin, u"ali"_s);
        db = openTestDatabase(folder);
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(run(session->load(u"ali"_s)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
        tab = std::make_unique<TimelineTab>(env->context());
        tab->resize(1200, 700);
        tab->show();
    }
    // Takes things down in the reverse order of SetUp, as the tab must go before what it was built
    // on. The database may still be null if SetUp stopped early.
    void TearDown() override
    {
        tab.reset();
        env.reset();
        if (db)
            settle(*db);
        session.reset();
        db.reset();
    }

    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<TimelineTab> tab;
};

} // namespace

TEST_F(TimelineTabTest, ShowsTheTypesMachinesWithTilesAndNotes)
{
    // The note has to be there before the load that reads it. Its times fall inside P1's first red
    // stretch, so it ends up as one marker on that lane.
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, USERNAME) VALUES "
               "('P1', '2024-03-05 08:30:00', '2024-03-05 09:00:00', 'Mola', 'ali')"_s);
    run(tab->load(u"Pres"_s, kDay));
    EXPECT_FALSE(tab->loading());
    EXPECT_EQ(tab->contentIndex(), 3);
    ASSERT_TRUE(tab->timelines());
    ASSERT_EQ(tab->timelines()->size(), 2);
    EXPECT_EQ(tab->titleText(), u"Pres  •  05.03.2024  •  Çalışma Grafiği"_s);
    EXPECT_EQ(tab->hintText(), u"Duruş açıklaması eklemek için kırmızı (bekliyor) bölümlere tıklayın."_s);
    const QList<TimelineTile> tiles = tab->stats();
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles[0].value, u"1,0"_s); // an hour of work
    // The single second matters: 3600 of 28800 would be exactly 12.5 %, right on the rounding
    // edge.
    EXPECT_EQ(tiles[1].value, u"%12"_s); // 3,601 of 28,811 powered-on seconds: 12.499 %
    EXPECT_EQ(tiles[3].value, u"Pres 1"_s);
    EXPECT_TRUE(tab->timeline()->clickable());
    EXPECT_EQ(tab->timeline()->lanes()->lane(0).markers.size(), 1);

    // Another type with no machine: the no-data view.
    run(tab->load(u"Yok"_s, kDay));
    EXPECT_EQ(tab->contentIndex(), 2);
}

TEST_F(TimelineTabTest, UnreadableNotesLeaveTheTimelinesWithoutClicks)
{
    // Strict mode can refuse a zero date, so it is turned off for this connection only; each test
    // has its own.
    admin.exec(u"SET SESSION sql_mode = ''"_s);
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "
               "('P1', '0000-00-00 00:00:00', '2024-03-05 09:00:00', 'ali')"_s);
    run(tab->load(u"Pres"_s, kDay));
    EXPECT_EQ(tab->contentIndex(), 3);
    ASSERT_TRUE(tab->notesError());
    EXPECT_TRUE(tab->hintText().startsWith(u"Duruş açıklamaları yüklenemedi: "_s)) << tab->hintText().toStdString();
    // No value at all, which is not the same as a day without notes.
    EXPECT_FALSE(tab->notes());
    EXPECT_FALSE(tab->timeline()->clickable());
}

TEST_F(TimelineTabTest, FailuresAndOvertakenLoads)
{
    // Without its table the machine query fails. The name is put back before the first assertion,
    // because a fatal one would leave the function and the later tests would miss the table.
    admin.exec(u"RENAME TABLE machines TO machines_away"_s);
    run(tab->load(u"Pres"_s, kDay));
    admin.exec(u"RENAME TABLE machines_away TO machines"_s);
    EXPECT_EQ(tab->contentIndex(), 1);
    ASSERT_TRUE(tab->errorText());
    EXPECT_TRUE(tab->errorText()->startsWith(u"Grafik verisi alınamadı: "_s));

    // Two loads in a row: only the later one's result shows, whatever order they end in.
    auto first = tab->load(u"Pres"_s, kDay);
    // Starts while the first load is still unfinished. The later one is then awaited first, so the
    // older one gets its chance to overwrite the result.
    auto second = tab->load(u"CNC"_s, kDay.addDays(1));
    run(std::move(second));
    run(std::move(first));
    // The error of the failed load above must be gone as well.
    EXPECT_FALSE(tab->errorText());
    ASSERT_TRUE(tab->timelines());
    ASSERT_EQ(tab->timelines()->size(), 1);
    EXPECT_EQ(tab->timelines()->front().machineId, u"C1"_s);
    EXPECT_EQ(tab->titleText(), u"CNC  •  06.03.2024  •  Çalışma Grafiği"_s);
}

TEST_F(TimelineTabTest, ARedStretchTakesANote)
{
    run(tab->load(u"Pres"_s, kDay));
    WorkingTimeline* view = tab->timeline();
    TimelineLanes* lanes = view->lanes();
    // P1's first red stretch (07:59:50 - 10:00).
    const SegmentSpan span = lanes->lane(0).spans[1];
    ASSERT_EQ(span.state, WorkState::red);
    // The click must return with the dialog still open, since the steps that fill it in come after
    // it.
    QTest::mouseClick(lanes, Qt::LeftButton, {}, lanes->cellRect(0, 1).center().toPoint());
    StopNoteEditor* editor = nullptr;
    // The dialog may not be there yet, and its reasons load later still, so both are polled for.
    ASSERT_TRUE(spinUntil([&] {
        editor = qobject_cast<StopNoteEditor*>(QApplication::activeModalWidget());
        return editor && editor->reasonsLoaded();
    }));
    // The subtitle cuts 07:59:50 to 07:59, but the saved row must keep the seconds.
    EXPECT_EQ(editor->subtitle()->text(), u"Pres 1  •  05.03.2024  •  duruş 07:59 – 10:00"_s);
    editor->noteEdit()->setPlainText(u"Vardiya başı toplantısı"_s);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Saving ends some time after the click; once the tab holds the note, the row can be read.
    ASSERT_TRUE(spinUntil([&] { return tab->notes() && tab->notes()->value(u"P1"_s).size() == 1; }));
    // CONCAT_WS leaves out NULL columns, so a missing time would shorten the text and fail the
    // comparison.
    EXPECT_EQ(
        admin.scalar(u"SELECT CONCAT_WS('|', STARTTIME, ENDTIME, SEG_START, SEG_END, NOTE) FROM stopnotes"_s),
        u"2024-03-05 07:59:50|2024-03-05 10:00:00|2024-03-05 07:59:50|2024-03-05 10:00:00|Vardiya başı toplantısı"_s);
    ASSERT_TRUE(spinUntil([&] { return lanes->lane(0).markers.size() == 1; }));
    // The corner keeps the pointer away from the new marker in the middle of the stretch. Section
    // 3 is the fourth line, whose wording changes once the stretch has a note.
    EXPECT_EQ(lanes->hoverTextAt(lanes->cellRect(0, 1).topLeft() + QPointF(3, 3)).section(u'\n', 3),
              u"Açıklamalar için tıklayın"_s);
}
