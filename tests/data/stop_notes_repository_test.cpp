// DB: stop notes on the test server.
#include "core/errors.h"
#include "core/friendly_error.h"
#include "data/row_time.h"
#include "data/stop_notes_repository.h"
#include "db_test_support.h"
#include "test_values.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A note as a user first writes it: id, segment bounds, reason and text stay unset, which insert()
// stores as NULL.
StopNote note(const QString& machine, const QString& start, const QString& end)
{
    StopNote n;
    n.machineId = machine;
    n.start = at(start);
    n.end = at(end);
    n.userName = u"ali"_s;
    return n;
}

// The repository works on its own database connection, while admin prepares and inspects the
// tables directly, so a test can see columns that the repository does not return.
class StopNotesRepositoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        // Several tests read stopnotes without a WHERE and rely on finding only the rows they
        // wrote.
        admin.exec(u"DELETE FROM stopnotes"_s);
        admin.exec(u"DELETE FROM stop_reasons"_s);
        db = openTestDatabase(folder);
        repo = std::make_unique<StopNotesRepository>(*db);
    }
    void TearDown() override
    {
        // The repository was built on *db, so it goes before the database is closed.
        repo.reset();
        if (db)
            run(db->close());
    }

    // Keeps the order in which forDay() returns the notes, so the expectations check the sorting
    // too.
    QStringList machinesOn(const QString& day)
    {
        QStringList out;
        for (const StopNote& n : run(repo->forDay(at(day + u" 00:00:00"_s))))
            out.append(n.machineId);
        return out;
    }

    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<StopNotesRepository> repo;
};

TEST_F(StopNotesRepositoryTest, DayBoundsAcrossMidnight)
{
    // Inserted out of time order on purpose of the first case: OVER comes before TO_MIDNIGHT here
    // but starts an hour later, so the day has to list it second.
    run(repo->insert(note(u"OVER"_s, u"2024-03-04 23:00:00"_s, u"2024-03-05 01:00:00"_s)));
    run(repo->insert(note(u"TO_MIDNIGHT"_s, u"2024-03-04 22:00:00"_s, u"2024-03-05 00:00:00"_s)));
    run(repo->insert(note(u"FROM_MIDNIGHT"_s, u"2024-03-06 00:00:00"_s, u"2024-03-06 00:30:00"_s)));
    run(repo->insert(note(u"INSIDE"_s, u"2024-03-05 12:00:00"_s, u"2024-03-05 12:10:00"_s)));
    struct Case {
        QString day;
        QStringList machines;
    };
    // A note belongs to each day it shares time with, so OVER appears on two. Midnight belongs to
    // the day it opens: a note ending at 00:00 is not on the 5th, and one starting at 00:00 is on
    // the 6th but not on the 5th.
    const Case cases[] = {
        {u"2024-03-04"_s, {u"TO_MIDNIGHT"_s, u"OVER"_s}},
        {u"2024-03-05"_s, {u"OVER"_s, u"INSIDE"_s}},
        {u"2024-03-06"_s, {u"FROM_MIDNIGHT"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toStdString());
        EXPECT_EQ(machinesOn(c.day), c.machines);
    }
}

TEST_F(StopNotesRepositoryTest, NullsUpdateAndSoftDelete)
{
    // Both reasons used below must be in the list, because a note given a reason that is not there
    // is refused.
    admin.exec(u"INSERT INTO stop_reasons (REASON, SIRA) VALUES ('Arıza', 1), ('Malzeme', 2)"_s);
    run(repo->insert(note(u"M1"_s, u"2024-03-05 10:00:00"_s, u"2024-03-05 10:30:00"_s)));
    // Asked of the table itself, to tell NULL from an empty text.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM stopnotes WHERE SEG_START IS NULL AND SEG_END IS NULL AND REASON IS "
                           "NULL AND NOTE IS NULL"_s),
              u"1"_s);
    QList<StopNote> day = run(repo->forDay(at(u"2024-03-05 00:00:00"_s)));
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0].reason, std::nullopt);
    EXPECT_EQ(day[0].segmentStart, std::nullopt);
    EXPECT_TRUE(day[0].createdAt);
    ASSERT_TRUE(day[0].id);

    StopNote withAll = note(u"M2"_s, u"2024-03-05 11:00:00"_s, u"2024-03-05 11:30:00"_s);
    withAll.segmentStart = at(u"2024-03-05 10:55:00"_s);
    withAll.segmentEnd = at(u"2024-03-05 11:40:00"_s);
    withAll.reason = u"Arıza"_s;
    withAll.note = u""_s; // an empty note stays an empty text
    run(repo->insert(withAll));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM stopnotes WHERE NOTE = '' AND REASON = 'Arıza'"_s), u"1"_s);

    // An edit changes the range, reason and note only.
    StopNote edited = day[0];
    // Four fields are altered but only start and reason may arrive. The machine and the segment
    // start must still read M1 and unset afterwards.
    edited.start = at(u"2024-03-05 10:05:00"_s);
    edited.reason = u"Malzeme"_s;
    edited.machineId = u"OTHER"_s;
    edited.segmentStart = at(u"2024-03-05 09:00:00"_s);
    run(repo->update(edited, u"veli"_s));
    day = run(repo->forDay(at(u"2024-03-05 00:00:00"_s)));
    ASSERT_EQ(day.size(), 2);
    // M1 is still first: it now starts at 10:05, the other note at 11:00.
    EXPECT_EQ(day[0].start, at(u"2024-03-05 10:05:00"_s));
    EXPECT_EQ(day[0].machineId, u"M1"_s);
    EXPECT_EQ(day[0].segmentStart, std::nullopt);
    // The author stays as inserted; the name given to update() goes to UPDATED_BY.
    EXPECT_EQ(day[0].userName, u"ali"_s);
    EXPECT_EQ(day[0].updatedBy, u"veli"_s);
    EXPECT_EQ(day[0].reason, u"Malzeme"_s);

    run(repo->remove(*day[0].id, u"yonetici"_s));
    day = run(repo->forDay(at(u"2024-03-05 00:00:00"_s)));
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0].machineId, u"M2"_s);
    // The note has left the day's list, but its row remains, marked as deleted with the user and a
    // time.
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', DELETED, UPDATED_BY, UPDATED_AT IS NOT NULL) FROM stopnotes WHERE "
                           "MACHINEID = 'M1'"_s),
              u"1 yonetici 1"_s);
}

TEST_F(StopNotesRepositoryTest, UnreadableTimeFailsTheDay)
{
    // A strict SQL mode would reject the zero date in the insert below. The setting holds for the
    // admin connection only, and the next test gets a new one.
    admin.exec(u"SET SESSION sql_mode = ''"_s);
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME) VALUES ('M1', '0000-00-00 00:00:00', "
               "'2024-03-05 10:00:00')"_s);
    // The same row-format error as every other repository: no user sentence, the general text is shown.
    try {
        // One unreadable row fails the whole day; it is neither left out nor returned with an
        // empty time.
        run(repo->forDay(at(u"2024-03-05 00:00:00"_s)));
        FAIL() << "expected a failure";
    } catch (const RowFormatError& e) {
        EXPECT_EQ(friendlyErrorText(e), u"Beklenmeyen bir hata oluştu."_s);
    }
}

TEST_F(StopNotesRepositoryTest, ReasonsInOrder)
{
    admin.exec(u"INSERT INTO stop_reasons (REASON, SIRA) VALUES ('Mola', 2), ('Arıza', 1), ('Bakım', 1)"_s);
    // By SIRA first, then by name: Arıza and Bakım share 1, and Mola with 2 comes last although it
    // was inserted first.
    EXPECT_EQ(run(repo->reasons()), (QStringList{u"Arıza"_s, u"Bakım"_s, u"Mola"_s}));
}

} // namespace

namespace {

// Another client (its own connection) changed the note after this one listed it; the edit saves only into a note
// that is still there, else it fails with its reason and leaves the row as the other client left it.
TEST_F(StopNotesRepositoryTest, AnEditSavesOnlyIntoANoteNotDeletedMeanwhile)
{
    struct Case {
        const char* name;
        QString otherClient; // run on the other connection, :ID the note
        bool saved;
        QString row; // NOTE|DELETED|UPDATED_BY afterwards ('-' when the row is gone)
    };
    // Only a delete blocks the edit. In the last case the other client's change of reason does
    // not, and the row then carries this client's text and user.
    const Case cases[] = {
        {"deleted by the other client", u"UPDATE stopnotes SET DELETED = 1, UPDATED_BY = 'veli' WHERE ID = :ID"_s,
         false, u"eski|1|veli"_s},
        {"removed from the table", u"DELETE FROM stopnotes WHERE ID = :ID"_s, false, u"-"_s},
        {"changed by the other client", u"UPDATE stopnotes SET REASON = 'Mola' WHERE ID = :ID"_s, true,
         u"yeni|0|ali"_s},
    };
    TempFolder otherFolder;
    // A second database object in its own folder stands for the other client.
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM stopnotes"_s);
        StopNote n = note(u"M1"_s, u"2024-03-05 10:00:00"_s, u"2024-03-05 10:30:00"_s);
        n.note = u"eski"_s;
        run(repo->insert(n));
        // Listed before the other client acts, so the copy edited below is out of date by the time
        // it is saved.
        StopNote listed = run(repo->forDay(at(u"2024-03-05 00:00:00"_s))).first();
        run(otherDb->execute(c.otherClient, {{u"ID"_s, *listed.id}}));

        listed.note = u"yeni"_s;
        // Stays empty when update() throws nothing, which is how a saved edit is told from a
        // refused one.
        std::optional<QString> refusal;
        try {
            run(repo->update(listed, u"ali"_s));
        } catch (const AppError& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, c.saved ? std::nullopt : std::optional(u"Açıklama bulunamadı; silinmiş olabilir."_s));
        // A refused edit must leave eski|1|veli, with neither the new text nor this user's name in
        // it. For a removed row the query gives nothing, which is turned into '-' below.
        const QString row = admin.scalar(u"SELECT CONCAT_WS('|', NOTE, DELETED, UPDATED_BY) FROM stopnotes"_s);
        EXPECT_EQ(row.isEmpty() ? u"-"_s : row, c.row);
    }
    run(otherDb->close());
}

// The reason was chosen from the list as this client read it; another client deleted it before the save. A new
// note and a change to that reason are refused and write nothing; a note keeps its own reason that has left the
// list.
TEST_F(StopNotesRepositoryTest, AReasonDeletedSinceTheListWasReadIsRefused)
{
    struct Case {
        const char* name;
        std::optional<QString> reason; // of the write
        bool newNote;
        QString refusal; // empty: written
        QString after;   // MACHINEID REASON NOTE of the notes afterwards
    };
    const QString gone = u"Duruş nedeni \"Probe\" listede yok; silinmiş olabilir."_s;
    // What counts is whether the write brings in a reason. Eski is not in the list either, but the
    // third case only keeps what the note already had, so its new text is saved.
    const Case cases[] = {
        {"a new note", u"Probe"_s, true, gone, u"M1 Eski eski"_s},
        {"a change to it", u"Probe"_s, false, gone, u"M1 Eski eski"_s},
        {"a change keeping its own reason", u"Eski"_s, false, u""_s, u"M1 Eski yeni"_s},
        {"a change to a reason of the list", u"Mola"_s, false, u""_s, u"M1 Mola yeni"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM stopnotes"_s);
        admin.exec(u"DELETE FROM stop_reasons"_s);
        admin.exec(u"INSERT INTO stop_reasons (REASON, SIRA) VALUES ('Mola', 1), ('Probe', 2)"_s);
        // A note whose reason left the list after it was written.
        admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, NOTE) VALUES "
                   "('M1', '2024-03-05 10:00:00', '2024-03-05 10:30:00', 'Eski', 'eski')"_s);
        // Proves that the reason was on offer when the list was read; otherwise the refusal would
        // say nothing about a list gone stale.
        ASSERT_TRUE(run(repo->reasons()).contains(u"Probe"_s));
        StopNote n = c.newNote ? note(u"M2"_s, u"2024-03-05 11:00:00"_s, u"2024-03-05 11:30:00"_s)
                               : run(repo->forDay(at(u"2024-03-05 00:00:00"_s))).first();
        // Has to come after the list and the note were read and before the write, which is the gap
        // being tested.
        admin.exec(u"DELETE FROM stop_reasons WHERE REASON = 'Probe'"_s);
        n.reason = c.reason;
        n.note = u"yeni"_s;
        try {
            if (c.newNote)
                run(repo->insert(n));
            else
                run(repo->update(n, u"veli"_s));
            // Reached only when the write went through, so it fails for a case that expects a
            // refusal.
            EXPECT_EQ(QString(), c.refusal) << "written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        // Joins all the notes, so a new note written in spite of the refusal would show up as a
        // second entry for M2.
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(CONCAT_WS(' ', MACHINEID, REASON, NOTE)) FROM stopnotes"_s),
                  c.after);
    }
}

// A delete of a note the other client deleted first (or removed) is refused with who did it and when, and keeps
// that first delete's user and time.
TEST_F(StopNotesRepositoryTest, ASecondDeleteKeepsTheFirstAndSaysWhoDeletedIt)
{
    struct Case {
        const char* name;
        QString otherClient; // run on the other connection, :ID the note
        QString refusal;     // none: deleted here
        QString row;         // DELETED|UPDATED_BY|UPDATED_AT afterwards ('-' when the row is gone)
    };
    // The sentence names user and time only when the row has them. In the second case both are
    // NULL, and since CONCAT_WS leaves NULLs out, the row reads just 1. A change of reason does
    // not stop the delete.
    const Case cases[] = {
        {"deleted by the other client",
         u"UPDATE stopnotes SET DELETED = 1, UPDATED_BY = 'veli', UPDATED_AT = '2024-03-05 12:30:00' WHERE ID = :ID"_s,
         u"Bu açıklama 05.03.2024 12:30 tarihinde veli tarafından silinmiş."_s, u"1|veli|2024-03-05 12:30:00"_s},
        {"deleted without a name", u"UPDATE stopnotes SET DELETED = 1 WHERE ID = :ID"_s, u"Bu açıklama silinmiş."_s,
         u"1"_s},
        {"removed from the table", u"DELETE FROM stopnotes WHERE ID = :ID"_s,
         u"Açıklama bulunamadı; silinmiş olabilir."_s, u"-"_s},
        {"changed by the other client", u"UPDATE stopnotes SET REASON = 'Mola' WHERE ID = :ID"_s, QString(),
         u"1|ali|2024-03-05 13:00:00"_s},
    };
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openTestDatabase(otherFolder);
    // Fixes the clock of this client's connection, so that a delete made here is stamped 13:00.
    // The other client's delete says 12:30, and an overwritten time would be seen.
    run(db->execute(u"SET timestamp = UNIX_TIMESTAMP('2024-03-05 13:00:00')"_s));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM stopnotes"_s);
        run(repo->insert(note(u"M1"_s, u"2024-03-05 10:00:00"_s, u"2024-03-05 10:30:00"_s)));
        const StopNote listed = run(repo->forDay(at(u"2024-03-05 00:00:00"_s))).first();
        run(otherDb->execute(c.otherClient, {{u"ID"_s, *listed.id}}));

        // Remains empty when remove() succeeds, which matches the case without a refusal.
        QString refusal;
        try {
            run(repo->remove(*listed.id, u"ali"_s));
        } catch (const AppError& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, c.refusal);
        const QString row = admin.scalar(u"SELECT CONCAT_WS('|', DELETED, UPDATED_BY, UPDATED_AT) FROM stopnotes"_s);
        EXPECT_EQ(row.isEmpty() ? u"-"_s : row, c.row);
    }
    // TearDown closes only the fixture's database, so this one is closed here.
    run(otherDb->close());
}

} // namespace
