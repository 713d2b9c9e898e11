// DB: the stop-note list and editor write, change and delete notes on the test server.
#include "core/errors.h"
#include "core/install_config.h"
#include "cut_session.h"
#include "data/database.h"
#include "data/session.h"
#include "data/stop_notes_repository.h"
#include "db_test_support.h"
#include "page_env.h"
#include "slow_server.h"
#include "test_values.h"
#include "ui/graphs/stop_notes_dialog.h"
#include "ui/ui_task.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_time_input.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Midnight of the day under test. The editor and the spans count their times in seconds from it,
// and the rows written by the tests carry this date or a neighbouring one.
const QDateTime kDay = at(u"2024-03-05 00:00:00"_s);
// Both ends are seconds from kDay's midnight: 10 * 3600 = 36000 and 11 * 3600 = 39600. It is the
// same hour as the red segment in matchesOfDay, so a new note and a matched note stand on the same
// stop.
const SegmentSpan kSpan{1, WorkState::red, 36000, 39600}; // 10:00 - 11:00

// The tests drive the dialogs through `db`, `session` and `env`, while `admin` is a connection of
// its own that seeds rows, reads them back and plays the other client. What a dialog claims is
// therefore checked against the table itself and not against the dialog's own view of it.
class StopNotesDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        // The database is reset once for the suite, so each test has to start by emptying the
        // tables it fills. Several tests count or read stopnotes without a WHERE and would see the
        // rows of the test before.
        for (const char* t : {"users", "aclblocks", "aclsections", "stopnotes", "stop_reasons"})
            admin.exec(u"DELETE FROM "_s + QString::fromLatin1(t));
        addLoginUser(admin, u"ali"_s);
        // Four kinds of user for WhoMayEditOrDelete: ali with no role given, veli with a role that
        // grants nothing over other people's notes, mudur with the manager's role, and SERVIS, who
        // gets the right through the config below.
        addLoginUser(admin, u"veli"_s, u"OPERATOR"_s);
        addLoginUser(admin, u"mudur"_s, u"BIRIM YONETICI"_s);
        addLoginUser(admin, u"SERVIS"_s);
        // Mola and Ayar share the order number 2 and Mola is inserted first. The editor is
        // expected to list Ayar before Mola, so this pair shows that equal numbers are sorted by
        // name and not by insertion.
        admin.exec(u"INSERT INTO stop_reasons (REASON, SIRA) VALUES ('Arıza', 1), ('Mola', 2), ('Ayar', 2)"_s);
        InstallConfig config;
        config.serviceUser = u"SERVIS"_s;
        // The config is state of the whole process: it is set before the database is opened and
        // the user signs in, and TearDown has to take it back or later tests would run with this
        // service user.
        InstallConfig::setCurrentForTesting(config);
        db = openTestDatabase(folder);
        login(u"ali"_s);
    }
    void TearDown() override
    {
        InstallConfig::resetCurrentForTesting();
        // The env is built on the database and the session, so it goes first; work still under way
        // on the database is then settled before the session and the database are destroyed.
        env.reset();
        // googletest runs TearDown after a fatal failure in SetUp too, so the database may not
        // have been opened.
        if (db)
            settle(*db);
        session.reset();
        db.reset();
    }
    void login(const QString& user)
    {
        // The old env refers to the old session and must be gone before that session is replaced.
        // Dialogs made from the old env's context must be gone as well, so tests sign in before
        // they open one. If the load reports an error, env stays null.
        env.reset();
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        ASSERT_EQ(run(session->load(user)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
    }
    // Writes a note straight into the table, past the repository and its checks, for machine M1
    // and with the text 'eski metin'. `seg` goes into the statement as raw SQL: a caller gives two
    // quoted times with a comma between them, and the default stores two NULLs, a note without a
    // remembered stop.
    qint64 insertNote(const QString& start, const QString& end, const QString& author, const QString& reason,
                      const QString& seg = u"NULL, NULL"_s)
    {
        admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, SEG_START, SEG_END, REASON, NOTE, USERNAME, "
                   "CREATED_AT) VALUES ('M1', '%1', '%2', %3, '%4', 'eski metin', '%5', '2024-03-05 12:00:00')"_s.arg(
                       start, end, seg, reason, author));
        // The highest ID is the new row's as long as IDs grow and nobody else inserts in between.
        return admin.scalar(u"SELECT MAX(ID) FROM stopnotes"_s).toLongLong();
    }
    // Reads the notes through the application's own database and matches them to a made-up day.
    // The segment lengths are minutes and fill the day: 600 + 60 + 780 = 1440, which puts the red
    // hour at 600 / 60 = 10:00. Each call reads again, so a call after a save or a delete shows
    // its effect.
    QList<NoteMatch> matchesOfDay()
    {
        StopNotesRepository repo(*db);
        const QList<StopNote> notes = run(repo.forDay(kDay));
        // One red span 10:00-11:00 in an otherwise gray day.
        return matchStopNotes(kDay, notes,
                              {{WorkState::gray, 0, 600}, {WorkState::red, 0, 60}, {WorkState::gray, 0, 780}});
    }
    // With a match the editor changes that note, without one it adds a new note on `span`. The
    // test owns the editor, so its result and fields can still be read after it has closed.
    std::unique_ptr<StopNoteEditor> editor(std::optional<NoteMatch> match = std::nullopt,
                                           std::optional<SegmentSpan> span = kSpan)
    {
        auto e = std::make_unique<StopNoteEditor>(env->context(), u"M1"_s, u"Torna 1"_s, kDay, span, match);
        e->show();
        // Either outcome of reading the reasons ends the wait. A test that has moved the reasons
        // table away can thus put it back as soon as this returns, because the failed read is
        // already over.
        EXPECT_TRUE(spinUntil([&] { return e->reasonsLoaded() || !e->errorText().isEmpty(); }));
        return e;
    }
    static void type(StopNoteTimeBox* box, const QString& text)
    {
        // Selecting all first makes the first key replace the old text. Real key presses pass
        // through every half-typed text ("1", "10", "10:"), so the box has to cope with those as
        // it does for a user.
        box->field()->selectAll();
        QTest::keyClicks(box->field(), text);
    }
    QString row(const QString& columns, qint64 id)
    {
        // CONCAT_WS leaves out NULL columns together with their separator, which would shift the
        // fields after them. Callers that expect a NULL wrap the column in IFNULL or ask IS NOT
        // NULL.
        return admin.scalar(u"SELECT CONCAT_WS('|', %1) FROM stopnotes WHERE ID = %2"_s.arg(columns).arg(id));
    }

    // Members are destroyed from the last to the first, so the declaration order keeps the folder
    // alive longer than the database opened in it, and the database longer than the session and
    // env that use it.
    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
};

} // namespace

// The time's clock sits inside its field, as the calendar does in every date field: one control on the row, whose
// clock asks for the picker and is given up with the field while a save runs.
TEST(StopNoteTimeBox, TheClockSitsInsideTheField)
{
    StopNoteTimeBox box(u"Başlangıç"_s, 36000);
    box.resize(220, box.sizeHint().height());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QToolButton* clock = nullptr;
    // A box may hold tool buttons that are not shown, so only a visible one is taken for the
    // clock; the tooltip check below confirms that it is the right one.
    for (QToolButton* b : box.findChildren<QToolButton*>())
        if (b->isVisible())
            clock = b;
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->toolTip(), u"Saat seç"_s);
    ASSERT_TRUE(box.field()->isAncestorOf(clock)) << "the clock stands inside the field";
    // Being a child of the field does not keep a button within the field's edges, so the clock's
    // rectangle is moved into the field's coordinates and has to lie wholly inside.
    EXPECT_TRUE(box.field()->rect().contains(QRect(clock->mapTo(box.field(), QPoint()), clock->size())));
    // A click on the clock only emits a signal. Opening the picker is the editor's part, which
    // MidnightAsEndIsTheEndOfTheDay goes through.
    QSignalSpy picks(&box, &StopNoteTimeBox::pickRequested);
    QTest::mouseClick(clock, Qt::LeftButton);
    EXPECT_EQ(picks.count(), 1);
    box.setPickEnabled(false);
    EXPECT_FALSE(clock->isEnabled());
}

// Each step mends one mistake and leaves the later ones in place, so the message shown tells which
// check runs first: unreadable times, then an end that is not after the start, then neither a
// reason nor a text. No row may be written until all three pass.
TEST_F(StopNotesDialogTest, ValidationsInOrderThenInsert)
{
    auto e = editor();
    EXPECT_EQ(e->windowTitle(), u"Duruş açıklaması ekle"_s);
    EXPECT_EQ(e->subtitle()->text(), u"Torna 1  •  05.03.2024  •  duruş 10:00 – 11:00"_s);
    EXPECT_EQ(e->startBox()->field()->text(), u"10:00:00"_s);
    EXPECT_EQ(e->endBox()->field()->text(), u"11:00:00"_s);
    EXPECT_EQ(e->reasonItems(), (QStringList{u"Seçilmedi"_s, u"Arıza"_s, u"Ayar"_s, u"Mola"_s}));

    // The box reports a bad time under itself while it is typed; the editor's own error text is
    // looked at after a save.
    type(e->startBox(), u"10:3x"_s);
    EXPECT_EQ(e->startBox()->errorText(), u"Örnek: 14:05"_s);
    // 09:00 is already earlier than the opening start of 10:00, yet the save must complain about
    // the unreadable start first, since there is nothing to compare with until both times can be
    // read.
    type(e->endBox(), u"09:00"_s);
    run(e->save());
    EXPECT_EQ(e->errorText(), u"Saatleri 14:05 gibi yazın."_s);
    type(e->startBox(), u"10:30"_s);
    // The box's error goes as soon as the text is a time again, without waiting for a save.
    EXPECT_EQ(e->startBox()->errorText(), QString());
    run(e->save());
    EXPECT_EQ(e->errorText(), u"Bitiş saati başlangıç saatinden sonra olmalı."_s);
    // Equal times are refused like reversed ones: 10:30 to 10:30 would be a note of no length.
    type(e->endBox(), u"10:30"_s);
    run(e->save());
    EXPECT_EQ(e->errorText(), u"Bitiş saati başlangıç saatinden sonra olmalı."_s);
    type(e->endBox(), u"10:50"_s);
    // Three blanks count as no text, so with no reason chosen there is nothing to store.
    e->noteEdit()->setPlainText(u"   "_s);
    run(e->save());
    EXPECT_EQ(e->errorText(), u"Bir duruş nedeni seçin ya da açıklama yazın."_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM stopnotes"_s), u"0"_s);

    // With a reason a text of blanks is stored as no text.
    e->chooseReason(u"Mola"_s);
    run(e->save());
    EXPECT_EQ(e->result(), QDialog::Accepted);
    // The note covers 10:30 to 10:50, but SEG_START and SEG_END keep the whole stop it was written
    // for, 10:00 to 11:00. UPDATED_BY stays NULL on an insert; IFNULL makes that visible, as
    // CONCAT_WS would drop it.
    EXPECT_EQ(
        admin.scalar(u"SELECT CONCAT_WS('|', MACHINEID, STARTTIME, ENDTIME, SEG_START, SEG_END, REASON, "
                     "IFNULL(NOTE, 'null'), USERNAME, IFNULL(UPDATED_BY, 'null')) FROM stopnotes"_s),
        u"M1|2024-03-05 10:30:00|2024-03-05 10:50:00|2024-03-05 10:00:00|2024-03-05 11:00:00|Mola|null|ali|null"_s);
}

// The same typed text means two things: 00:00 is second 0 for the start, and second 24 * 3600 =
// 86400 for the end, since an end at second 0 could not come after any start. The end field
// rewrites itself to 24:00:00 to show this; the start field keeps what was typed.
TEST_F(StopNotesDialogTest, MidnightAsEndIsTheEndOfTheDay)
{
    auto e = editor();
    type(e->startBox(), u"00:00"_s);
    EXPECT_EQ(e->startSeconds(), 0);
    EXPECT_EQ(e->startBox()->field()->text(), u"00:00"_s);
    type(e->endBox(), u"00:00"_s);
    EXPECT_EQ(e->endSeconds(), 86400);
    EXPECT_EQ(e->endBox()->field()->text(), u"24:00:00"_s);
    // Typed again while already at the end of the day, the text stays as typed.
    type(e->endBox(), u"0:00"_s);
    EXPECT_EQ(e->endSeconds(), 86400);
    EXPECT_EQ(e->endBox()->field()->text(), u"0:00"_s);

    // The real picker: 00:00 picked for the end is the end of the day as well.
    type(e->endBox(), u"11:00"_s);
    // The pick is started but not waited for, because it ends only after the dialog is answered.
    // The task is kept, the picker is driven, and only then is the task run to its end.
    auto picking = e->pick(true);
    ASSERT_TRUE(spinUntil([&] { return e->picker() != nullptr; }));
    auto* picker = qobject_cast<TimePickerDialog*>(e->picker());
    ASSERT_TRUE(picker);
    // The picker opens on the time in the field, here the 11:00 typed just before.
    EXPECT_EQ(picker->timeEdit()->time(), QTime(11, 0));
    // A QTime ends at 23:59:59.999 and cannot hold 24:00, so the end of the day can only come out
    // of the picker as 00:00 and has to be translated afterwards.
    picker->timeEdit()->setTime(QTime(0, 0));
    picker->accept();
    run(std::move(picking));
    EXPECT_EQ(e->endSeconds(), 86400);
    EXPECT_EQ(e->endBox()->field()->text(), u"24:00:00"_s);

    e->chooseReason(u"Arıza"_s);
    run(e->save());
    EXPECT_EQ(e->result(), QDialog::Accepted);
    // Second 86400 of 5 March is stored as midnight of 6 March, so the stored end is still later
    // than the start.
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS('|', STARTTIME, ENDTIME) FROM stopnotes"_s),
              u"2024-03-05 00:00:00|2024-03-06 00:00:00"_s);
}

// One note by ali is looked at by four users. Its author may change it, and so may the manager's
// role and the configured service user; another user without such a right may not.
TEST_F(StopNotesDialogTest, WhoMayEditOrDelete)
{
    insertNote(u"2024-03-05 10:10:00"_s, u"2024-03-05 10:20:00"_s, u"ali"_s, u"Arıza"_s);
    struct Case {
        QString user;
        bool may;
    };
    const Case cases[] = {{u"ali"_s, true}, {u"veli"_s, false}, {u"mudur"_s, true}, {u"SERVIS"_s, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        login(c.user);
        const QList<NoteMatch> matches = matchesOfDay();
        // The list lives inside the loop body, so it is gone before the next round's login
        // replaces the env whose context it uses. It is not shown here: the tiles exist once it is
        // constructed.
        StopNotesList list(env->context(), u"M1"_s, u"Torna 1"_s, kDay, matches[0].span, matches);
        ASSERT_EQ(list.tiles().size(), 1);
        // The buttons are left out, not just disabled, for a user without the right, so looking
        // them up by object name gives null.
        EXPECT_EQ(list.tiles()[0]->findChild<QToolButton*>(u"editNote"_s) != nullptr, c.may);
        EXPECT_EQ(list.tiles()[0]->findChild<QToolButton*>(u"deleteNote"_s) != nullptr, c.may);
    }
}

// Goes through the list's whole round: a saved edit, a refused question, a failing delete and a
// successful one. The manager is signed in on ali's note so that the author and the last editor
// are different names in the row.
TEST_F(StopNotesDialogTest, EditAndDeleteThroughTheList)
{
    const qint64 id = insertNote(u"2024-03-05 10:10:00"_s, u"2024-03-05 10:20:00"_s, u"ali"_s, u"Arıza"_s,
                                 u"'2024-03-05 10:00:00', '2024-03-05 11:00:00'"_s);
    login(u"mudur"_s);
    {
        const QList<NoteMatch> matches = matchesOfDay();
        StopNotesList list(env->context(), u"M1"_s, u"Torna 1"_s, kDay, matches[0].span, matches);
        list.show();
        EXPECT_EQ(list.windowTitle(), u"Torna 1  •  Duruş açıklamaları"_s);
        EXPECT_EQ(list.subtitle()->text(), u"Duruş: 10:00 – 11:00  (60 dk)"_s);
        QTest::mouseClick(list.tiles()[0]->findChild<QToolButton*>(u"editNote"_s), Qt::LeftButton);
        // The click only starts the work; the editor appears later from the event loop, and
        // pendingDialog is null until then.
        ASSERT_TRUE(spinUntil([&] { return list.pendingDialog() != nullptr; }));
        auto* e = qobject_cast<StopNoteEditor*>(list.pendingDialog());
        ASSERT_TRUE(e);
        ASSERT_TRUE(spinUntil([&] { return e->reasonsLoaded(); }));
        EXPECT_EQ(e->windowTitle(), u"Duruş açıklamasını düzenle"_s);
        EXPECT_EQ(e->noteEdit()->toPlainText(), u"eski metin"_s);
        EXPECT_EQ(e->reason(), u"Arıza"_s);
        // The blanks around the text are there to be trimmed: the row below must hold "yeni metin"
        // without them.
        e->noteEdit()->setPlainText(u"  yeni metin "_s);
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        // A saved edit closes the list along with the editor. Its tiles would still show the old
        // text, and Accepted is what marks the change.
        ASSERT_TRUE(spinUntil([&] { return !list.isVisible(); }));
        EXPECT_EQ(list.result(), QDialog::Accepted);
    }
    // An edit leaves the times, the remembered stop and the author alone and records the editor in
    // UPDATED_BY. The time of the update differs on each run, so it is only checked for being set.
    EXPECT_EQ(row(u"STARTTIME, ENDTIME, NOTE, USERNAME, UPDATED_BY, SEG_START, DELETED, UPDATED_AT IS NOT NULL"_s, id),
              u"2024-03-05 10:10:00|2024-03-05 10:20:00|yeni metin|ali|mudur|2024-03-05 10:00:00|0|1"_s);

    // Read again, since the first matches still carry the text from before the edit.
    const QList<NoteMatch> matches = matchesOfDay();
    StopNotesList list(env->context(), u"M1"_s, u"Torna 1"_s, kDay, matches[0].span, matches);
    list.show();
    // "Hayır" keeps the note.
    QTest::mouseClick(list.tiles()[0]->findChild<QToolButton*>(u"deleteNote"_s), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return list.pendingDialog() != nullptr; }));
    list.pendingDialog()->reject();
    // The old question has to be gone before the next click. Otherwise the next wait for a pending
    // dialog would be satisfied by this one.
    ASSERT_TRUE(spinUntil([&] { return list.pendingDialog() == nullptr; }));
    EXPECT_TRUE(list.isVisible());
    // A failing delete keeps the list open and says so at the bottom of the window.
    admin.exec(u"RENAME TABLE stopnotes TO stopnotes_away"_s);
    QTest::mouseClick(list.tiles()[0]->findChild<QToolButton*>(u"deleteNote"_s), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return list.pendingDialog() != nullptr; }));
    list.pendingDialog()->accept();
    // The env collects the notices in `messages`, so the test reads them there. The table is put
    // back right after, because the next delete needs it.
    ASSERT_TRUE(spinUntil([&] { return !env->messages.isEmpty(); }));
    admin.exec(u"RENAME TABLE stopnotes_away TO stopnotes"_s);
    // Only the beginning is compared; what follows it is the reason for the failure, which here
    // comes from the server.
    EXPECT_TRUE(env->messages.front().startsWith(u"Açıklama silinemedi: "_s)) << env->messages.front().toStdString();
    EXPECT_TRUE(list.isVisible());
    // "Sil" marks it deleted with the user and closes the list.
    QTest::mouseClick(list.tiles()[0]->findChild<QToolButton*>(u"deleteNote"_s), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return list.pendingDialog() != nullptr; }));
    list.pendingDialog()->accept();
    ASSERT_TRUE(spinUntil([&] { return !list.isVisible(); }));
    EXPECT_EQ(list.result(), QDialog::Accepted);
    // A delete only marks the row and keeps it with the user who did it, so it can still be read
    // by ID while the day's notes no longer contain it.
    EXPECT_EQ(row(u"DELETED, UPDATED_BY"_s, id), u"1|mudur"_s);
    EXPECT_TRUE(matchesOfDay().isEmpty());
}

// The list goes (its page closed as the connection dropped) while a removal waits on a slow server, and the removal
// then fails: the notice still tells the user that the note was not deleted.
TEST_F(StopNotesDialogTest, AFailedDeleteIsToldWhenTheListWentUnderIt)
{
    const qint64 id = insertNote(u"2024-03-05 10:10:00"_s, u"2024-03-05 10:20:00"_s, u"ali"_s, u"Arıza"_s,
                                 u"'2024-03-05 10:00:00', '2024-03-05 11:00:00'"_s);
    const QList<NoteMatch> matches = matchesOfDay();
    // Held by a pointer so that the list can be destroyed in the middle of its own removal.
    auto list = std::make_unique<StopNotesList>(env->context(), u"M1"_s, u"Torna 1"_s, kDay, matches[0].span, matches);
    list->show();
    QTest::mouseClick(list->tiles()[0]->findChild<QToolButton*>(u"deleteNote"_s), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return list->pendingDialog() != nullptr; }));
    {
        // The order in this block makes the case: the removal is queued behind the held statement,
        // the table is moved away, the list is destroyed, and only then is the queue released, so
        // the removal fails when nothing of the list is left. The rename goes through `admin` and
        // is not held up by the application's queue.
        HeldQueue held(*db);
        list->pendingDialog()->accept();
        ASSERT_TRUE(spinUntil([&] { return list->busy(); })) << "the removal waits behind the held statement";
        admin.exec(u"RENAME TABLE stopnotes TO stopnotes_away"_s);
        list.reset();
        held.release();
    }
    // The outcome is kept and asserted only after the table has its name back. An ASSERT leaves
    // the test at once, and a missing stopnotes table would break the tests after it, as the reset
    // runs once per suite.
    const bool told = spinUntil([&] { return !env->messages.isEmpty(); });
    admin.exec(u"RENAME TABLE stopnotes_away TO stopnotes"_s);
    ASSERT_TRUE(told);
    EXPECT_TRUE(env->messages.front().startsWith(u"Açıklama silinemedi: "_s)) << env->messages.front().toStdString();
    EXPECT_EQ(row(u"DELETED"_s, id), u"0"_s);
}

// Another client deletes the note while it is being edited here: the save stores nothing into the deleted row, and
// the editor stays open with the typed text and the reason.
TEST_F(StopNotesDialogTest, AnEditOfANoteAnotherClientDeletedKeepsTheInputAndSaysWhy)
{
    const qint64 id = insertNote(u"2024-03-05 10:10:00"_s, u"2024-03-05 10:20:00"_s, u"ali"_s, u"Arıza"_s,
                                 u"'2024-03-05 10:00:00', '2024-03-05 11:00:00'"_s);
    const QList<NoteMatch> matches = matchesOfDay();
    StopNotesList list(env->context(), u"M1"_s, u"Torna 1"_s, kDay, matches[0].span, matches);
    list.show();
    QTest::mouseClick(list.tiles()[0]->findChild<QToolButton*>(u"editNote"_s), Qt::LeftButton);
    // The list's own flow decides when the editor is deleted. A QPointer turns null then, where a
    // plain pointer would dangle in the waits below.
    QPointer<StopNoteEditor> e;
    ASSERT_TRUE(spinUntil([&] {
        e = qobject_cast<StopNoteEditor*>(list.pendingDialog());
        return e && e->reasonsLoaded();
    }));
    e->noteEdit()->setPlainText(u"yeni metin"_s);
    e->chooseReason(u"Mola"_s);

    TempFolder otherFolder;
    // A second application database in a folder of its own stands for the other client; its delete
    // takes the same path through the repository as a real one.
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    StopNotesRepository other(*otherDb);
    run(other.remove(id, u"mudur"_s));
    run(otherDb->close());

    QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    // Any ending stops the wait: the editor deleted, closed, or open with an error. A wrong ending
    // then fails at the checks below with a clear message instead of running into the time limit.
    ASSERT_TRUE(spinUntil([&] { return !e || (!e->saving() && (!e->errorText().isEmpty() || !e->isVisible())); }));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->errorText(), u"Açıklama kaydedilemedi: Açıklama bulunamadı; silinmiş olabilir."_s);
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(list.isVisible());
    // The text and the reason typed here must survive the refusal, so the user can copy or reuse
    // them.
    EXPECT_EQ(e->noteEdit()->toPlainText(), u"yeni metin"_s);
    EXPECT_EQ(e->reason(), u"Mola"_s);
    EXPECT_TRUE(e->saveButton()->isEnabled());
    EXPECT_TRUE(e->noteEdit()->isEnabled());
    // The row still has the old text and reason, and UPDATED_BY still names the one who deleted
    // it, so the refused save touched nothing.
    EXPECT_EQ(row(u"NOTE, REASON, DELETED, UPDATED_BY"_s, id), u"eski metin|Arıza|1|mudur"_s);
    e->reject();
    ASSERT_TRUE(spinUntil([&] { return !list.pendingDialog(); }));
    EXPECT_TRUE(list.isVisible()) << "nothing was saved";
}

// The editor shows only the part of a note that lies within its day, so its fields can differ from
// the stored times. A save must write back just the times the user changed; writing the shown ones
// would cut the note at midnight.
TEST_F(StopNotesDialogTest, NoteAcrossMidnightKeepsItsStoredRangeUnlessATimeIsChanged)
{
    const qint64 id = insertNote(u"2024-03-04 23:00:00"_s, u"2024-03-05 01:00:00"_s, u"ali"_s, u"Arıza"_s);
    {
        const QList<NoteMatch> matches = matchesOfDay();
        ASSERT_EQ(matches.size(), 1);
        auto e = editor(matches[0], matches[0].span);
        EXPECT_EQ(e->startBox()->field()->text(), u"00:00:00"_s); // shown from the day's midnight
        // Only the text changes. The start field reads 00:00:00, but the row must keep 23:00 of
        // the day before.
        e->noteEdit()->setPlainText(u"yalnız metin değişti"_s);
        run(e->save());
        ASSERT_EQ(e->result(), QDialog::Accepted);
    }
    EXPECT_EQ(row(u"STARTTIME, ENDTIME, NOTE"_s, id),
              u"2024-03-04 23:00:00|2024-03-05 01:00:00|yalnız metin değişti"_s);
    {
        // The note is read again after the first save. The end moves from 01:00 to 02:00 of 5
        // March while the untouched start stays on 4 March.
        auto e = editor(matchesOfDay()[0], std::nullopt);
        type(e->endBox(), u"02:00"_s);
        run(e->save());
        ASSERT_EQ(e->result(), QDialog::Accepted);
    }
    EXPECT_EQ(row(u"STARTTIME, ENDTIME"_s, id), u"2024-03-04 23:00:00|2024-03-05 02:00:00"_s);
}

// The mirror case of the test before, at the other end of the day: an untouched end beyond
// midnight has to survive a change of the start.
TEST_F(StopNotesDialogTest, NoteIntoTheNextDayShowsTheDaysEndAndKeepsItsStoredEnd)
{
    const qint64 id = insertNote(u"2024-03-05 23:00:00"_s, u"2024-03-06 01:00:00"_s, u"ali"_s, u"Arıza"_s);
    {
        const QList<NoteMatch> matches = matchesOfDay();
        ASSERT_EQ(matches.size(), 1);
        // The stored end is 25 hours after the day's midnight, 90000 seconds; the match cuts it to
        // 86400.
        EXPECT_EQ(matches[0].end, 86400);
        auto e = editor(matches[0], matches[0].span);
        EXPECT_EQ(e->startBox()->field()->text(), u"23:00:00"_s);
        EXPECT_EQ(e->endBox()->field()->text(), u"24:00:00"_s); // shown up to the day's end
        // Only the start is typed, so the end shown as 24:00:00 must not be written: the row keeps
        // 01:00 of 6 March.
        type(e->startBox(), u"22:30"_s);
        run(e->save());
        ASSERT_EQ(e->result(), QDialog::Accepted);
    }
    EXPECT_EQ(row(u"STARTTIME, ENDTIME"_s, id), u"2024-03-05 22:30:00|2024-03-06 01:00:00"_s);
    {
        auto e = editor(matchesOfDay()[0], std::nullopt);
        // Once the end is typed it counts as a time of the shown day, and the note no longer
        // reaches into the next one.
        type(e->endBox(), u"23:45"_s);
        run(e->save());
        ASSERT_EQ(e->result(), QDialog::Accepted);
    }
    EXPECT_EQ(row(u"STARTTIME, ENDTIME"_s, id), u"2024-03-05 22:30:00|2024-03-05 23:45:00"_s);
}

// With no notes given, showStopNotes skips the list and opens the editor directly. Its result
// tells the caller whether to read the notes again: false after a cancel, true after a save.
TEST_F(StopNotesDialogTest, ShowStopNotesOpensTheEditorOnANewSpan)
{
    // Cancelled: nothing changed.
    auto cancelled = showStopNotes(env->context(), nullptr, kDay, u"M1"_s, u"Torna 1"_s, {}, kSpan);
    StopNoteEditor* e = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The editor is made inside showStopNotes and not handed out, so the test finds it as the
        // active modal window.
        e = qobject_cast<StopNoteEditor*>(QApplication::activeModalWidget());
        return e != nullptr;
    }));
    QTest::mouseClick(e->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(run(std::move(cancelled)));

    auto saved = showStopNotes(env->context(), nullptr, kDay, u"M1"_s, u"Torna 1"_s, {}, kSpan);
    ASSERT_TRUE(spinUntil([&] {
        e = qobject_cast<StopNoteEditor*>(QApplication::activeModalWidget());
        return e != nullptr && e->reasonsLoaded();
    }));
    e->noteEdit()->setPlainText(u"Malzeme bekleniyor"_s);
    QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(run(std::move(saved)));
    // A text alone is enough without a reason, and the untouched times are those of the span.
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS('|', STARTTIME, ENDTIME, NOTE) FROM stopnotes"_s),
              u"2024-03-05 10:00:00|2024-03-05 11:00:00|Malzeme bekleniyor"_s);
}

// The note lies at 15:00, in the gray part of the day, so it matches no stop, and its reason is
// not in the reasons table. Both must still be shown, and the note must stay editable.
TEST_F(StopNotesDialogTest, UnmatchedNotesAndReasonsThatLeftTheList)
{
    insertNote(u"2024-03-05 15:00:00"_s, u"2024-03-05 15:30:00"_s, u"ali"_s, u"Eski neden"_s);
    const QList<NoteMatch> matches = matchesOfDay();
    ASSERT_FALSE(matches[0].span);
    StopNotesList list(env->context(), u"M1"_s, u"Torna 1"_s, kDay, std::nullopt, matches);
    EXPECT_EQ(list.subtitle()->text(), u"Bu açıklamaların aralığı artık duruş (bekliyor) olarak görünmüyor."_s);
    // Without a span there is no stop to add a note to, so the list has no add button.
    EXPECT_EQ(list.addButton(), nullptr);
    const QList<QLabel*> labels = list.tiles()[0]->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == u"Bu aralık artık duruş olarak görünmüyor."_s; }));
    auto e = editor(matches[0], std::nullopt);
    // The note's own reason is put after the ones read from the table. Without it the editor could
    // not show what is stored, and a save for another field could lose the reason.
    EXPECT_EQ(e->reasonItems(), (QStringList{u"Seçilmedi"_s, u"Arıza"_s, u"Ayar"_s, u"Mola"_s, u"Eski neden"_s}));
    // A selector card shows the note's own reason.
    EXPECT_EQ(e->reasonCard()->value(), std::optional<QString>(u"Eski neden"_s));

    // The reasons cannot be read: the editor stays usable with "Seçilmedi" and the note's own reason.
    admin.exec(u"RENAME TABLE stop_reasons TO stop_reasons_away"_s);
    // The editor is returned only after its read of the reasons has failed, so the table can go
    // back on the next line without the read catching it.
    auto failing = editor(matches[0], std::nullopt);
    admin.exec(u"RENAME TABLE stop_reasons_away TO stop_reasons"_s);
    EXPECT_TRUE(failing->errorText().startsWith(u"Duruş nedenleri okunamadı: "_s));
    EXPECT_EQ(failing->reasonItems(), (QStringList{u"Seçilmedi"_s, u"Eski neden"_s}));
}

// Checks the length limit at three places: the column is wide enough for it, the field cuts a
// longer text down to it, and the row holds all that is left.
TEST_F(StopNotesDialogTest, FiveHundredCharactersAreStoredWhole)
{
    EXPECT_GE(admin
                  .scalar(u"SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                          "'Talvoro' AND TABLE_NAME = 'stopnotes' AND COLUMN_NAME = 'NOTE'"_s)
                  .toInt(),
              StopNoteEditor::kMaxNoteLength);
    auto e = editor();
    // 600 characters are cut to 500. The letter takes two bytes in UTF-8, so the 500 characters
    // are 1000 bytes and a limit counted in bytes anywhere on the way would show.
    e->noteEdit()->setPlainText(QString(600, u'ğ'));
    EXPECT_EQ(e->noteEdit()->toPlainText().size(), 500);
    run(e->save());
    ASSERT_EQ(e->result(), QDialog::Accepted);
    // CHAR_LENGTH counts characters where LENGTH would count bytes, and the comparison with REPEAT
    // shows that the text came through unharmed.
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(CHAR_LENGTH(NOTE), '|', NOTE = REPEAT('ğ', 500)) FROM stopnotes"_s),
              u"500|1"_s);
}

// While a save is under way its outcome is unknown, so the fields are locked and closing is
// refused; the editor then closes by itself once the save has succeeded.
TEST_F(StopNotesDialogTest, ABusyEditorRefusesToClose)
{
    auto e = editor();
    e->chooseReason(u"Ayar"_s);
    // The save waits on the server while the editor is looked at: a quick server could end it inside save().
    AdminConnection locker;
    // A write lock held by another connection makes the insert wait, so the busy state lasts until
    // the lock is given up.
    locker.exec(u"LOCK TABLES stopnotes WRITE"_s);
    // Started but not waited for: running it here would block on the lock that this test itself
    // has to release.
    auto saving = e->save();
    EXPECT_TRUE(e->saving());
    EXPECT_FALSE(e->saveButton()->isEnabled());
    EXPECT_FALSE(e->startBox()->field()->isEnabled());
    e->reject();
    EXPECT_TRUE(e->isVisible());
    locker.exec(u"UNLOCK TABLES"_s);
    run(std::move(saving));
    EXPECT_EQ(e->result(), QDialog::Accepted);
}

// The add button leads from the list to an editor on the list's span. Saving there closes both
// windows, and the change is passed on as the result of showStopNotes.
TEST_F(StopNotesDialogTest, AddingFromTheListClosesItWithAChange)
{
    insertNote(u"2024-03-05 10:10:00"_s, u"2024-03-05 10:20:00"_s, u"veli"_s, u"Arıza"_s);
    const QList<NoteMatch> matches = matchesOfDay();
    auto shown = showStopNotes(env->context(), nullptr, kDay, u"M1"_s, u"Torna 1"_s, matches, matches[0].span);
    StopNotesList* list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        list = qobject_cast<StopNotesList*>(QApplication::activeModalWidget());
        return list != nullptr;
    }));
    // Another author's note without a manager's rights: no buttons on the tile, but a note may be added.
    EXPECT_EQ(list->tiles()[0]->findChild<QToolButton*>(u"editNote"_s), nullptr);
    ASSERT_NE(list->addButton(), nullptr);
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    StopNoteEditor* e = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        e = qobject_cast<StopNoteEditor*>(list->pendingDialog());
        return e != nullptr && e->reasonsLoaded();
    }));
    EXPECT_EQ(e->startBox()->field()->text(), u"10:00:00"_s); // the span, not the other note
    e->chooseReason(u"Ayar"_s);
    QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(run(std::move(shown)));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM stopnotes WHERE USERNAME = 'ali' AND REASON = 'Ayar'"_s), u"1"_s);
}

// Another client deleted a listed note before this user's delete or edit of it: the refusal says so (the delete's in
// the notice, the edit's in the editor until it is closed), the first delete keeps its user and time, the list drops
// the note and keeps the other, and the caller is told to read the notes again.
TEST_F(StopNotesDialogTest, ANoteDeletedElsewhereLeavesTheListAfterTheRefusal)
{
    // The notes belong to ali, and the manager's right gives the tiles both the edit and the
    // delete button.
    login(u"mudur"_s);
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "edit" : "delete");
        admin.exec(u"DELETE FROM stopnotes"_s);
        // The second round looks for its own outcome, so the notice of the first must not be left
        // over.
        env->messages.clear();
        const qint64 gone = insertNote(u"2024-03-05 10:10:00"_s, u"2024-03-05 10:20:00"_s, u"ali"_s, u"Arıza"_s,
                                       u"'2024-03-05 10:00:00', '2024-03-05 11:00:00'"_s);
        insertNote(u"2024-03-05 10:30:00"_s, u"2024-03-05 10:40:00"_s, u"ali"_s, u"Mola"_s,
                   u"'2024-03-05 10:00:00', '2024-03-05 11:00:00'"_s);
        const QList<NoteMatch> matches = matchesOfDay();
        ASSERT_EQ(matches.size(), 2);
        auto shown = showStopNotes(env->context(), nullptr, kDay, u"M1"_s, u"Torna 1"_s, matches, matches[0].span);
        QPointer<StopNotesList> list;
        ASSERT_TRUE(spinUntil([&] {
            list = qobject_cast<StopNotesList*>(QApplication::activeModalWidget());
            return list != nullptr;
        }));
        ASSERT_EQ(list->tiles().size(), 2);
        // The other client's delete, after the list was read.
        admin.exec(u"UPDATE stopnotes SET DELETED = 1, UPDATED_BY = 'veli', UPDATED_AT = '2024-03-05 12:30:00' "
                   "WHERE ID = %1"_s.arg(gone));

        // The list's tiles are expected in the order of the matches, so the place of the deleted
        // note is looked up there instead of being assumed.
        const int index = matches[0].note.id == gone ? 0 : 1;
        QTest::mouseClick(list->tiles()[index]->findChild<QToolButton*>(editing ? u"editNote"_s : u"deleteNote"_s),
                          Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return list->pendingDialog() != nullptr; }));
        if (editing) {
            QPointer<StopNoteEditor> e = qobject_cast<StopNoteEditor*>(list->pendingDialog());
            ASSERT_TRUE(e);
            ASSERT_TRUE(spinUntil([&] { return e->reasonsLoaded(); }));
            e->noteEdit()->setPlainText(u"yeni metin"_s);
            QTest::mouseClick(e->saveButton(), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return !e->saving() && !e->errorText().isEmpty(); }));
            EXPECT_EQ(e->errorText(), u"Açıklama kaydedilemedi: Açıklama bulunamadı; silinmiş olabilir."_s);
            EXPECT_EQ(list->tiles().size(), 2) << "the refusal stands in the editor until it is closed";
            QTest::mouseClick(e->cancelButton(), Qt::LeftButton);
        } else {
            list->pendingDialog()->accept();
            ASSERT_TRUE(spinUntil([&] { return !env->messages.isEmpty(); }));
            // A refused delete names who deleted the note and when, taken from the row as the
            // other client left it.
            EXPECT_EQ(env->messages.join(u" | "_s),
                      u"Açıklama silinemedi: Bu açıklama 05.03.2024 12:30 tarihinde veli tarafından silinmiş."_s);
        }
        // The question or editor closes first and the list drops the tile afterwards, so both are
        // waited for together.
        ASSERT_TRUE(spinUntil([&] { return !list->pendingDialog() && list->tiles().size() == 1; }));
        EXPECT_TRUE(list->isVisible());
        EXPECT_FALSE(list->busy());
        // The remaining tile is told by its reason: the note that is left was written with Mola,
        // the deleted one with Arıza.
        QStringList left;
        for (const QLabel* label : list->tiles()[0]->findChildren<QLabel*>())
            left << label->text();
        EXPECT_TRUE(left.contains(u"Mola"_s)) << left.join(u" | "_s).toStdString();
        EXPECT_EQ(row(u"DELETED, UPDATED_BY, UPDATED_AT, NOTE"_s, gone), u"1|veli|2024-03-05 12:30:00|eski metin"_s)
            << "the first delete keeps its user and time";
        QTest::mouseClick(list->closeButton(), Qt::LeftButton);
        // The user only closed the list and stored nothing, but the notes are no longer those the
        // caller passed in, so the result is still true.
        EXPECT_TRUE(run(std::move(shown))) << "the caller reads the notes again";
    }
}

// Another client renamed the reason the editor offers: the save is refused, and the editor reads its reasons again,
// quietly (the refusal stays what it says), so that the new name can be chosen and saved.
TEST_F(StopNotesDialogTest, ARefusedReasonIsReadAgainAndTheRefusalStays)
{
    auto e = editor();
    // Chosen while it still exists; the rename that follows, done as an insert and a delete, makes
    // the choice stale without the editor knowing.
    e->chooseReason(u"Mola"_s);
    admin.exec(u"INSERT INTO stop_reasons (REASON, SIRA) VALUES ('Çay molası', 2)"_s);
    admin.exec(u"DELETE FROM stop_reasons WHERE REASON = 'Mola'"_s);
    bool read = false;
    // Connected after the first read of the reasons is over, so the flag can only be set by the
    // read that follows the refusal.
    QObject::connect(e.get(), &StopNoteEditor::reasonsFinished, e.get(), [&] { read = true; });
    run(e->save());
    const QString refused = u"Açıklama kaydedilemedi: Duruş nedeni \"Mola\" listede yok; silinmiş olabilir."_s;
    ASSERT_TRUE(spinUntil([&] { return read; })) << "the reasons are read again";
    EXPECT_EQ(e->errorText(), refused);
    EXPECT_TRUE(e->isVisible());
    // The new name takes its place by order number and name, while Mola moves to the end: it is
    // gone from the table but is still the editor's current choice, and the reread must not drop
    // it silently.
    EXPECT_EQ(e->reasonItems(), (QStringList{u"Seçilmedi"_s, u"Arıza"_s, u"Ayar"_s, u"Çay molası"_s, u"Mola"_s}));
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM stopnotes"_s), u"0"_s);

    e->chooseReason(u"Çay molası"_s);
    run(e->save());
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(admin.scalar(u"SELECT REASON FROM stopnotes"_s), u"Çay molası"_s);
}

namespace {

// "ali" signed in through the cutting proxy; the answer of the first statement that starts with `lost` (a COMMIT, or
// a lone write) is thrown away: the server acts, the client never hears of it.
struct AnswerLost {
    // The members are built in the order they are declared, each on the ones before it: the
    // connection, then the session on its database, then the env on both.
    explicit AnswerLost(const QString& lost)
        : cut(u"2024-03-05 12:00:00"_s), session(cut.db, u"2.0.0.1"_s), env(cut.db, session)
    {
        // An ASSERT cannot be used in a constructor, so the outcome is kept for the test to
        // assert. The hook is connected only after the sign-in, whose own answers must arrive.
        signedIn = run(session.load(u"ali"_s)) == std::nullopt;
        // The answers are dropped once the statement has started: it still reaches the server,
        // which carries it out.
        hook = QObject::connect(&cut.db, &AppDatabase::statementStarted, [this, lost](const QString& sql) {
            if (sql.startsWith(lost))
                cut.proxy.dropAnswers();
        });
    }
    // The hook captures `this`, so it is cut off before the members are destroyed, in case the
    // closing connection starts another statement.
    ~AnswerLost() { QObject::disconnect(hook); }

    ProxiedConnection cut;
    UserSession session;
    PageEnv env;
    QMetaObject::Connection hook;
    bool signedIn = false;
};

// Finds the editor on both ways in: as the list's pending dialog, or, with a null list, as the
// modal window opened directly. It gives null if no editor appears in time, which the callers
// check.
StopNoteEditor* shownEditor(StopNotesList* list)
{
    StopNoteEditor* e = nullptr;
    spinUntil([&] {
        e = qobject_cast<StopNoteEditor*>(list ? list->pendingDialog() : QApplication::activeModalWidget());
        return e != nullptr && e->reasonsLoaded();
    });
    return e;
}

} // namespace

// A change whose answer was lost with the connection may stand (here it does): the editor, and the list it came from,
// close instead of offering the same input for a second save, the notice says the change may have been stored, and
// the caller reads the notes again. The note is stored once.
TEST_F(StopNotesDialogTest, AChangeWhoseAnswerWasLostClosesAndTheNotesAreReadAgain)
{
    struct Case {
        const char* name;
        bool listed;   // a note is there: the list opens first
        QString lost;  // the statement whose answer is lost
        QString prefix;
        std::function<void(StopNotesList*)> change;
        QString stored; // counts 1 once the change is made
    };
    // With a list the editor is first opened through the add button; with null showStopNotes has
    // already opened it.
    const auto save = [](StopNotesList* list, const QString& text, const std::optional<QString>& reason) {
        if (list)
            QTest::mouseClick(list->addButton(), Qt::LeftButton);
        StopNoteEditor* e = shownEditor(list);
        ASSERT_TRUE(e);
        e->noteEdit()->setPlainText(text);
        e->chooseReason(reason);
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    };
    const QString added = u"SELECT COUNT(*) FROM stopnotes WHERE NOTE = 'Malzeme bekleniyor'"_s;
    // The lost statement depends on the write. With a reason, as with an edit or a delete, the
    // change ends in a COMMIT; a new note without a reason is a lone INSERT, whose own answer is
    // the one that counts.
    const Case cases[] = {
        {"ekle", false, u"COMMIT"_s, u"Açıklama kaydedilemedi"_s,
         [&](StopNotesList* l) { save(l, u"Malzeme bekleniyor"_s, u"Ayar"_s); }, added},
        {"ekle, nedensiz", false, u"INSERT INTO stopnotes"_s, u"Açıklama kaydedilemedi"_s,
         [&](StopNotesList* l) { save(l, u"Malzeme bekleniyor"_s, std::nullopt); }, added},
        {"listeden ekle", true, u"COMMIT"_s, u"Açıklama kaydedilemedi"_s,
         [&](StopNotesList* l) { save(l, u"Malzeme bekleniyor"_s, u"Mola"_s); }, added},
        {"düzenle", true, u"COMMIT"_s, u"Açıklama kaydedilemedi"_s,
         [](StopNotesList* l) {
             QTest::mouseClick(l->tiles()[0]->findChild<QToolButton*>(u"editNote"_s), Qt::LeftButton);
             StopNoteEditor* e = shownEditor(l);
             ASSERT_TRUE(e);
             e->noteEdit()->setPlainText(u"yeni metin"_s);
             QTest::mouseClick(e->saveButton(), Qt::LeftButton);
         },
         u"SELECT COUNT(*) FROM stopnotes WHERE NOTE = 'yeni metin' AND UPDATED_BY = 'ali'"_s},
        {"sil", true, u"COMMIT"_s, u"Açıklama silinemedi"_s,
         [](StopNotesList* l) {
             QTest::mouseClick(l->tiles()[0]->findChild<QToolButton*>(u"deleteNote"_s), Qt::LeftButton);
             ASSERT_TRUE(spinUntil([&] { return l->pendingDialog() != nullptr; }));
             l->pendingDialog()->accept();
         },
         u"SELECT COUNT(*) FROM stopnotes WHERE DELETED = 1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM stopnotes"_s);
        if (c.listed)
            insertNote(u"2024-03-05 10:10:00"_s, u"2024-03-05 10:20:00"_s, u"ali"_s, u"Arıza"_s,
                       u"'2024-03-05 10:00:00', '2024-03-05 11:00:00'"_s);
        const QList<NoteMatch> matches = c.listed ? matchesOfDay() : QList<NoteMatch>{};
        // Each case gets a connection and a sign-in of its own, as the cut at the end of the case
        // makes them unusable for the next.
        AnswerLost lost(c.lost);
        ASSERT_TRUE(lost.signedIn);
        auto shown = showStopNotes(lost.env.context(), nullptr, kDay, u"M1"_s, u"Torna 1"_s, matches, kSpan);
        QPointer<StopNotesList> list;
        if (c.listed) {
            ASSERT_TRUE(spinUntil([&] {
                list = qobject_cast<StopNotesList*>(QApplication::activeModalWidget());
                return list != nullptr;
            }));
        }
        c.change(list);
        // The connection is cut only after `admin` has seen the change in the table. Cut earlier,
        // the write might not have happened, and the case would be a plain failure instead of an
        // uncertain one.
        ASSERT_TRUE(spinUntil([&] { return admin.scalar(c.stored) == u"1"_s; }));
        lost.cut.proxy.cut();
        // The outcome is kept, not asserted here, so that windows left open can be dismissed
        // first: up to two, the editor and the list under it. Otherwise waiting for `shown` would
        // not end.
        const bool closed = spinUntil([] { return QApplication::activeModalWidget() == nullptr; });
        // Left open, they would keep the caller waiting for ever.
        for (int i = 0; i < 2; ++i)
            if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                left->reject();
        EXPECT_TRUE(closed) << "not offered for a second save";
        EXPECT_TRUE(run(std::move(shown))) << "the caller reads the notes again";
        EXPECT_EQ(lost.env.messages, QStringList{writeFailureText(CommitUncertain(nullptr), c.prefix)});
        // The count is taken once the server has ended the cut session, so nothing from it can
        // still change the table. It must still be 1: the change stands and was not made a second
        // time.
        ASSERT_TRUE(lost.cut.waitForSessionEnd(admin));
        EXPECT_EQ(admin.scalar(c.stored), u"1"_s);
        // What is left on this database is finished and the database closed before `lost` goes out
        // of scope and takes the proxy with it.
        settle(lost.cut.db);
        run(lost.cut.db.close());
    }
}
