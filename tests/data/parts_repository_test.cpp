// DB: parts are read from and written to the test server.
#include "core/errors.h"
#include "data/parts_repository.h"
#include "db_test_support.h"
#include "spin_until.h"
#include "test_values.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Checks PartsRepository against a real test server: parts, their units and notes, and their
// attached files. The repository under test works through db, while a separate admin connection
// prepares rows, plays the other client or the collector, and reads the tables to see what was
// really written. Many tests follow one path: read a part, let the other connection change the
// data, then write with the part as first read. That order matters, because a part read after the
// foreign change would no longer be out of date. Attachment contents come from seeded random
// bytes, so a failing run can be repeated.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(gen.generate() & 0xFF);
    return out;
}

// The tests share one database that is built once for the suite, so isolation rests on SetUp
// emptying the tables. A test that writes to a further table has to have it cleared as well, or
// its rows reach the tests that follow.
class PartsRepositoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        for (const QString& t : {u"parts"_s, u"partdetails"_s, u"mylog"_s})
            admin.exec(u"DELETE FROM "_s + t);
        // Tests may add units of their own, but 'adet' has to survive: a part saved with the
        // default format needs it in the list.
        admin.exec(u"DELETE FROM units WHERE UNIT <> 'adet'"_s); // the schema's own unit stays
        db = openTestDatabase(folder);
        repo = std::make_unique<PartsRepository>(*db);
    }
    // The repository was built on *db, so it goes first, and the close is run to its end while the
    // object still exists. GoogleTest calls TearDown even after a failed SetUp, in which case db
    // can still be null.
    void TearDown() override
    {
        repo.reset();
        if (db)
            run(db->close());
    }

    // Reads through the repository, so the part carries the key of its row; saving it again then
    // changes that row instead of adding one. It throws because the fatal assertions of GoogleTest
    // cannot be used in a function that returns a value.
    Part stored(const QString& partId)
    {
        const auto p = run(repo->byId(partId));
        if (!p)
            throw std::runtime_error("part not stored");
        return *p;
    }

    // Members are destroyed in reverse order, so the database object goes before the folder it was
    // opened with.
    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<PartsRepository> repo;
};

TEST_F(PartsRepositoryTest, SaveReadAndDelete)
{
    // A part is refused when its unit is not in the list, so 'kg' must exist before the save
    // below.
    admin.exec(u"INSERT INTO units (UNIT, DECIMALS, SIRA) VALUES ('kg', 2, 20)"_s);
    Part p;
    p.partId = u"P-1"_s;
    p.text = u"Şaft ön"_s;
    p.colour = 0; // black, not the automatic colour
    p.targetDuration = 12.5;
    p.countFormat = CountFormat(2, u"kg"_s);
    run(repo->save(p));
    Part q;
    q.partId = u"P-2"_s;
    run(repo->save(q));

    Part a = stored(u"P-1"_s);
    ASSERT_TRUE(a.key);
    EXPECT_EQ(a.text, u"Şaft ön"_s);
    EXPECT_EQ(a.colour, 0);
    EXPECT_EQ(a.targetDuration, 12.5);
    EXPECT_EQ(a.countFormat, CountFormat(2, u"kg"_s));
    const Part b = stored(u"P-2"_s);
    EXPECT_EQ(b.colour, std::nullopt);
    EXPECT_EQ(b.targetDuration, std::nullopt);
    // Counts P-2 alone. P-1 has colour 0 and a duration, so this would fail if black were stored
    // as NULL or a missing value as 0.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE COLOR IS NULL AND TARGETDURATION IS NULL"_s), u"1"_s);

    a.text = u"Şaft arka"_s;
    // Clearing the colour has to write NULL over the stored 0; an update that skipped empty values
    // would leave the part black.
    a.colour.reset();
    run(repo->save(a));
    EXPECT_EQ(stored(u"P-1"_s).colour, std::nullopt);
    EXPECT_EQ(stored(u"P-1"_s).text, u"Şaft arka"_s);

    // saveNote also updates the part passed in, which is why a.note is checked without reading the
    // row again.
    run(repo->saveNote(a, u"not"_s));
    EXPECT_EQ(a.note, u"not"_s);
    run(repo->saveNote(a, QString()));
    EXPECT_TRUE(a.note.isEmpty());
    // Both rows count: P-2 never had a note, and the emptied note of P-1 is stored as NULL, not as
    // an empty text.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE NOTE IS NULL"_s), u"2"_s);

    const QList<Part> all = run(repo->all());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].partId, u"P-1"_s);
    EXPECT_TRUE(run(repo->exists(u"P-1"_s)));
    // A leading blank makes a different code here, whereas isUsed below drops blanks before it
    // looks.
    EXPECT_FALSE(run(repo->exists(u" P-1"_s)));

    run(repo->remove(a));
    EXPECT_FALSE(run(repo->byId(u"P-1"_s)));
    EXPECT_EQ(run(repo->all()).size(), 1);
}

// The code column compares without case: the part's own row must not count against a change of its letters' case.
TEST_F(PartsRepositoryTest, ACodeCountsAsHeldOnlyByAnotherRow)
{
    admin.exec(u"INSERT INTO parts (PARTID) VALUES ('ab'), ('Çelik')"_s);
    const qint64 ab = stored(u"ab"_s).key.value();
    const qint64 celik = stored(u"Çelik"_s).key.value();
    struct Case {
        const char* name;
        QString code;
        std::optional<qint64> except;
        bool held;
    };
    // The exception is a row key, not a code. The comparison is the column's own, which ignores
    // case and accents, so 'celik' meets 'Çelik', and leaving out the row of 'ab' does not help
    // there.
    const Case cases[] = {
        {"a new part: any row holds it", u"AB"_s, std::nullopt, true},
        {"the part's own code in other letters", u"AB"_s, ab, false},
        {"the part's own code as it is", u"ab"_s, ab, false},
        {"another part's code in other letters", u"AB"_s, celik, true},
        {"another part's code without its accent", u"celik"_s, ab, true},
        {"a code nobody holds", u"XY"_s, ab, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(repo->exists(c.code, c.except)), c.held);
    }
}

TEST_F(PartsRepositoryTest, CountFormatsUnitsAndUse)
{
    // Written past the repository, which is how a blank unit, 9 decimals and a unit missing from
    // the list get into the table. Reading must repair the first two: 9 becomes 4 and the blank
    // unit becomes 'adet'. The unit 'kg' is taken from the part's row as it stands.
    admin.exec(u"INSERT INTO parts (PARTID, UNIT, COUNTDECIMALS) VALUES ('A', '  ', 9), ('B', 'kg', 2)"_s);
    admin.exec(u"INSERT INTO units (UNIT, DECIMALS, SIRA) VALUES ('', 9, 10), ('litre', 3, 5)"_s);
    admin.exec(
        u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) VALUES ('M1', '2024-03-05', '2024-03-05 10:00:00', 'B')"_s);
    const auto formats = run(repo->countFormats());
    EXPECT_EQ(formats.value(u"A"_s), CountFormat(4, u"adet"_s));
    EXPECT_EQ(formats.value(u"B"_s), CountFormat(2, u"kg"_s));
    const QList<CountFormat> units = run(repo->units());
    // The order follows SIRA, not the name or the order of insertion: 5 for 'litre', 10 for the
    // empty unit, then the schema's own row.
    ASSERT_EQ(units.size(), 3);
    EXPECT_EQ(units[0], CountFormat(3, u"litre"_s));
    EXPECT_EQ(units[1], CountFormat(9, u""_s)); // the units list is neither clamped nor defaulted
    EXPECT_EQ(units[2], CountFormat(0, u"adet"_s));
    // Use is decided by the records in mylog, not by the parts table: A exists as a part but has
    // no record.
    EXPECT_TRUE(run(repo->isUsed(u" B "_s)));
    EXPECT_FALSE(run(repo->isUsed(u"A"_s)));
}

TEST_F(PartsRepositoryTest, AttachmentsRoundTrip)
{
    struct Case {
        const char* name;
        qsizetype size;
        AttachmentType type;
        qint64 slice; // 0: the default slice
    };
    // With slices of 4097 bytes, 100000 bytes make 24 full slices and a last one of 1672, so both
    // the joins and the short end are tested.
    const Case cases[] = {
        {"1 byte", 1, AttachmentType::image, 0},
        {"over 57 bytes, several Base64 lines", 1000, AttachmentType::pdf, 0},
        {"1 MiB", 1024 * 1024, AttachmentType::pdf, 0},
        {"slices that do not divide the size", 100000, AttachmentType::image, 4097},
        {"20 MiB", 20 * 1024 * 1024, AttachmentType::pdf, 0},
    };
    admin.exec(u"INSERT INTO parts (PARTID) VALUES ('P')"_s);
    quint32 seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A part may hold one PDF, so without this the second PDF case would be refused. It also
        // leaves exactly one file to list.
        admin.exec(u"DELETE FROM partdetails"_s);
        // Set in every case, because the repository is shared by the loop and the 4097 would
        // otherwise carry over into the 20 MiB case.
        repo->setSliceBytes(c.slice ? c.slice : 1024 * 1024);
        // A new seed for each case gives new content, so bytes left from an earlier case cannot
        // pass as the right ones.
        const QByteArray bytes = randomBytes(c.size, seed++);
        run(repo->addAttachment(u"P"_s, c.type, bytes));
        const QList<PartAttachment> list = run(repo->attachments(u"P"_s));
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].size, c.size);
        EXPECT_EQ(list[0].type, c.type);
        const QByteArray back = run(repo->attachmentBytes(list[0].id));
        EXPECT_EQ(back.size(), bytes.size());
        // Compared as a bool, so a mismatch does not print up to 20 MiB. The size check before it
        // tells a cut file from a changed one.
        EXPECT_TRUE(back == bytes);
    }
}

TEST_F(PartsRepositoryTest, AttachmentEdgeCases)
{
    // Three odd rows: a type in small letters, no content, and empty content without a type. Only
    // the exact spelling 'PDF' is read as a PDF, so 'pdf' is listed as a picture.
    admin.exec(u"INSERT INTO partdetails (PARTID, PARTFILE, FILETYPE) VALUES ('P', 'abc', 'pdf'), ('P', NULL, 'PDF'), "
               "('P', '', NULL)"_s);
    const QList<PartAttachment> list = run(repo->attachments(u"P"_s));
    ASSERT_EQ(list.size(), 2); // the one without content is not listed
    EXPECT_EQ(list[0].type, AttachmentType::image);
    EXPECT_EQ(list[1].size, 0);
    EXPECT_TRUE(run(repo->attachmentBytes(list[1].id)).isEmpty());
    // The list leaves this row out, so its id has to come from the table. Reading it gives empty
    // bytes, while an id without a row is an error; callers can tell the two apart.
    const QString nullId = admin.scalar(u"SELECT INDEXALANI FROM partdetails WHERE PARTFILE IS NULL"_s);
    EXPECT_TRUE(run(repo->attachmentBytes(nullId.toLongLong())).isEmpty());
    try {
        run(repo->attachmentBytes(999999));
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"Ek dosyası bulunamadı; silinmiş olabilir."_s);
    }
    run(repo->deleteAttachment(list[0].id));
    EXPECT_EQ(run(repo->attachments(u"P"_s)).size(), 1);
}

TEST_F(PartsRepositoryTest, RenameMovesAndDeleteRemovesAttachments)
{
    Part p;
    p.partId = u"OLD"_s;
    run(repo->save(p));
    Part other;
    other.partId = u"KEEP"_s;
    run(repo->save(other));
    run(repo->addAttachment(u"OLD"_s, AttachmentType::pdf, "one"));
    run(repo->addAttachment(u"OLD"_s, AttachmentType::image, "two"));
    run(repo->addAttachment(u"KEEP"_s, AttachmentType::image, "three"));

    // The part keeps its key and gets a new code, which is what makes the save a rename.
    // Attachments refer to the code, so they have to be moved with it.
    Part renamed = stored(u"OLD"_s);
    renamed.partId = u"NEW"_s;
    run(repo->save(renamed));
    EXPECT_EQ(run(repo->attachments(u"NEW"_s)).size(), 2);
    EXPECT_TRUE(run(repo->attachments(u"OLD"_s)).isEmpty());

    // A rename onto a taken code fails as a whole: the attachments stay where they were.
    Part clash = stored(u"NEW"_s);
    clash.partId = u"KEEP"_s;
    EXPECT_THROW(run(repo->save(clash)), DbServerError);
    // If the files had moved although the code change failed, these counts would be 0 and 3
    // instead of 2 and 1.
    EXPECT_EQ(run(repo->attachments(u"NEW"_s)).size(), 2);
    EXPECT_EQ(run(repo->attachments(u"KEEP"_s)).size(), 1);

    // Deleting takes the attachments along; a later part with the old code starts without any.
    run(repo->remove(stored(u"NEW"_s)));
    // The one left is the file of KEEP.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partdetails"_s), u"1"_s);
    Part again;
    again.partId = u"NEW"_s;
    run(repo->save(again));
    EXPECT_TRUE(run(repo->attachments(u"NEW"_s)).isEmpty());
}

// Another client deletes or renames the part between this client's read and its write.
TEST_F(PartsRepositoryTest, AChangeOfAPartAnotherClientDeletedOrRenamedFailsAndWritesNothing)
{
    struct Case {
        const char* name;
        const char* otherClient;
        // The part is taken by value, so a change can edit its own copy, and the coroutine keeps
        // that copy in its frame while it is suspended. The repository is a reference and must
        // outlive the run.
        std::function<QCoro::Task<void>(PartsRepository&, Part)> change;
        QString message;
    };
    // Two messages for two lookups: a save or a note finds the row by its key, so a missing row
    // means deleted. An attachment or a deletion also depends on the code, which may have been
    // renamed instead.
    const QString gone = u"İş kodu bulunamadı; silinmiş olabilir."_s;
    const QString goneOrRenamed = u"İş kodu bulunamadı; silinmiş ya da kodu değiştirilmiş olabilir."_s;
    const std::vector<Case> cases{
        {"save of a deleted part", "DELETE FROM parts WHERE PARTID = 'P-1'",
         [](PartsRepository& r, Part p) -> QCoro::Task<void> {
             p.text = u"düzeltildi"_s;
             co_await r.save(p);
         },
         gone},
        {"attachment to a deleted part", "DELETE FROM parts WHERE PARTID = 'P-1'",
         [](PartsRepository& r, Part p) -> QCoro::Task<void> {
             co_await r.addAttachment(p.partId, AttachmentType::pdf, "pdf");
         },
         goneOrRenamed},
        {"attachment to a renamed part", "UPDATE parts SET PARTID = 'P-9' WHERE PARTID = 'P-1'",
         [](PartsRepository& r, Part p) -> QCoro::Task<void> {
             co_await r.addAttachment(p.partId, AttachmentType::image, "png");
         },
         goneOrRenamed},
        {"note of a deleted part", "DELETE FROM parts WHERE PARTID = 'P-1'",
         [](PartsRepository& r, Part p) -> QCoro::Task<void> { co_await r.saveNote(p, u"not"_s); }, gone},
        // Deleted by its key, the part now under that key would go, not the one asked about.
        {"deletion of a renamed part", "UPDATE parts SET PARTID = 'P-9' WHERE PARTID = 'P-1'",
         [](PartsRepository& r, Part p) -> QCoro::Task<void> { co_await r.remove(p); }, goneOrRenamed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM parts"_s);
        admin.exec(u"DELETE FROM partdetails"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT) VALUES ('P-1', 'Şaft')"_s);
        // Must come before the other client's statement: the test needs the part as it was before
        // that change.
        const Part read = stored(u"P-1"_s);
        admin.exec(QString::fromUtf8(c.otherClient));
        // Taken after the other client's change, so a difference at the end can come only from the
        // refused call. A deleted part must not reappear, and a renamed one must keep its new
        // code.
        const auto before = admin.rows(u"SELECT INDEXALANI, PARTID, PARTTEXT FROM parts"_s);
        try {
            run(c.change(*repo, read));
            // Records the failure without leaving the test, so the tables are still compared. An
            // exception other than AppError is not caught and fails the test.
            ADD_FAILURE() << "told as written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(admin.rows(u"SELECT INDEXALANI, PARTID, PARTTEXT FROM parts"_s), before);
        // No file may be left behind under a code that no part holds.
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partdetails"_s), u"0"_s);
    }
}

// Production records of the part come in after this client read it (the collector writes them for a machine's
// active part): its code no longer changes and it is no longer deleted; other changes still pass.
TEST_F(PartsRepositoryTest, APartThatBecameUsedKeepsItsCodeAndStays)
{
    struct Case {
        const char* name;
        QString storedCode;
        std::function<QCoro::Task<void>(PartsRepository&, Part)> change;
        QString message; // empty: written
        QString after;   // the part's code and text afterwards
    };
    const QString keepsCode = u"İş kodu daha önce kullanıldığı için değiştirilemez."_s;
    const std::vector<Case> cases{
        {"a new code", u"P-1"_s,
         [](PartsRepository& r, Part p) -> QCoro::Task<void> {
             p.partId = u"P-2"_s;
             co_await r.save(p);
         },
         keepsCode, u"P-1/Şaft"_s},
        {"the code in other letters", u"P-1"_s,
         [](PartsRepository& r, Part p) -> QCoro::Task<void> {
             p.partId = u"p-1"_s;
             co_await r.save(p);
         },
         keepsCode, u"P-1/Şaft"_s},
        {"the deletion", u"P-1"_s, [](PartsRepository& r, Part p) -> QCoro::Task<void> { co_await r.remove(p); },
         u"P-1 iş kodu daha önce kullanılmış, silinemez."_s, u"P-1/Şaft"_s},
        {"another text under the same code", u"P-1"_s,
         [](PartsRepository& r, Part p) -> QCoro::Task<void> {
             p.text = u"Mil"_s;
             co_await r.save(p);
         },
         u""_s, u"P-1/Mil"_s},
        // The records are counted by the code without blanks: dropping them keeps the records with the part.
        {"the stored code without its blanks", u" P-1 "_s,
         [](PartsRepository& r, Part p) -> QCoro::Task<void> {
             p.partId = p.partId.trimmed();
             co_await r.save(p);
         },
         u""_s, u"P-1/Şaft"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& t : {u"parts"_s, u"partdetails"_s, u"mylog"_s})
            admin.exec(u"DELETE FROM "_s + t);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT) VALUES ('%1', 'Şaft')"_s.arg(c.storedCode));
        admin.exec(
            u"INSERT INTO partdetails (PARTID, PARTFILE, FILETYPE) VALUES ('%1', 'x', 'PDF')"_s.arg(c.storedCode));
        const Part read = stored(c.storedCode);
        // Confirms the starting point: at the time of reading the part was unused, so the refusal
        // must come from a check made during the write.
        EXPECT_FALSE(run(repo->isUsed(read.partId)));
        // The record has the code without blanks in every case, including the one where the part
        // is stored as ' P-1 '.
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) "
                   "VALUES ('M1', '2024-03-05', '2024-03-05 10:00:00', 'P-1')"_s);
        try {
            run(c.change(*repo, read));
            // Reached when the change went through, which is right only for the cases with an
            // empty message.
            EXPECT_EQ(QString(), c.message) << "written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Compared as a QString, where case counts, so a code changed to 'p-1' would show here
        // although the column treats both as equal.
        EXPECT_EQ(admin.scalar(u"SELECT CONCAT(PARTID, '/', PARTTEXT) FROM parts"_s), c.after);
        // In the case with blanks the file was stored under ' P-1 ', whose leading blank does not
        // match 'P-1'. Finding it here proves that it moved with the code.
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partdetails WHERE PARTID = 'P-1'"_s), u"1"_s);
    }
}

// The collector's record is on its way (written, not yet committed) when the code is changed: the change waits
// for it and is refused, rather than passing before the record lands under a code no part holds any more.
TEST_F(PartsRepositoryTest, ACodeChangeWaitsForARecordOnItsWayAndIsRefused)
{
    admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT) VALUES ('P-1', 'Şaft')"_s);
    Part renamed = stored(u"P-1"_s);
    renamed.partId = u"P-2"_s;
    // A second connection is needed, because the record must stay uncommitted while admin goes on
    // watching the server.
    AdminConnection collector;
    collector.exec(u"START TRANSACTION"_s);
    collector.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) "
                   "VALUES ('M1', '2024-03-05', '2024-03-05 10:00:00', 'P-1')"_s);
    // A QCoro task starts running when it is called, so the save is already under way before run
    // is given the task.
    QCoro::Task<void> saving = repo->save(renamed);
    // Looks for the save's locking read of mylog among the running statements. Its own connection
    // is left out because its query text contains the same words. The pattern follows the
    // repository's SQL and has to change with it.
    const auto waits = [&] {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() "
                            "AND INFO LIKE '%FROM mylog%LOCK IN SHARE MODE%'"_s)
            != u"0"_s;
    };
    // Also ends when the save finishes without waiting, so such a save fails at once below instead
    // of running into the time limit. The commit must not come before this point, or nothing would
    // be left to wait for.
    ASSERT_TRUE(spinUntil([&] { return saving.isReady() || waits(); }));
    collector.exec(u"COMMIT"_s);
    try {
        run(std::move(saving));
        ADD_FAILURE() << "renamed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"İş kodu daha önce kullanıldığı için değiştirilemez."_s);
    }
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PARTID) FROM parts"_s), u"P-1"_s);
}

// A used code is known from its first record: a change of the part does not wait for the collector's newer record
// of the code (written, not yet committed), nor hold the collector's writes of it until the change commits.
TEST_F(PartsRepositoryTest, AUsedCodeIsRefusedWithoutWaitingForTheCollector)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(PartsRepository&, Part)> change;
        QString message;
    };
    const std::vector<Case> cases{
        {"a new code",
         [](PartsRepository& r, Part p) -> QCoro::Task<void> {
             p.partId = u"P-2"_s;
             co_await r.save(p);
         },
         u"İş kodu daha önce kullanıldığı için değiştirilemez."_s},
        {"the deletion", [](PartsRepository& r, Part p) -> QCoro::Task<void> { co_await r.remove(p); },
         u"P-1 iş kodu daha önce kullanılmış, silinemez."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& t : {u"parts"_s, u"mylog"_s})
            admin.exec(u"DELETE FROM "_s + t);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT) VALUES ('P-1', 'Şaft')"_s);
        // This first record is committed and enough to prove use. The later one, at 10:00:30,
        // stays open; a check that read all records of the code would be held up by it.
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) "
                   "VALUES ('M1', '2024-03-05', '2024-03-05 10:00:00', 'P-1')"_s);
        const Part read = stored(u"P-1"_s);
        // Identifies the repository's connection, so that a lock wait of some other connection is
        // not mistaken for its own.
        const QString mine = run(db->query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
        AdminConnection collector;
        collector.exec(u"START TRANSACTION"_s);
        collector.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) "
                       "VALUES ('M1', '2024-03-05', '2024-03-05 10:00:30', 'P-1')"_s);
        QCoro::Task<void> changing = c.change(*repo, read);
        ASSERT_TRUE(spinUntil([&] { return changing.isReady() || waitsForRowLock(admin, mine); }));
        // The loop above ends in either state, and this line decides which one it was. It does not
        // stop the test, so the commit below still frees a change that was waiting and run can
        // finish.
        EXPECT_TRUE(changing.isReady()) << "waited for the collector";
        collector.exec(u"COMMIT"_s);
        try {
            run(std::move(changing));
            ADD_FAILURE() << "written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PARTID) FROM parts"_s), u"P-1"_s);
        // Both records of the collector are there: the refused change neither removed nor blocked
        // them.
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE PARTID = 'P-1'"_s), u"2"_s);
    }
}

// Files another client added since this client listed them count against the limits.
TEST_F(PartsRepositoryTest, AttachmentLimitsCountWhatIsStored)
{
    struct Case {
        const char* name;
        QString stored; // rows of partdetails
        AttachmentType adding;
        QString message; // empty: added
    };
    // The limits use the same reading of types as the list: exactly 'PDF' is a PDF, while 'pdf'
    // and NULL count as pictures. So a part with 'PDF', 'IMAGE' and 'pdf' has two pictures and
    // takes a third.
    const Case cases[] = {
        {"a PDF over one", u"('P', 'PDF', 'x')"_s, AttachmentType::pdf, u"En fazla 1 adet PDF dosya eklenebilir."_s},
        {"a picture over three", u"('P', 'IMAGE', 'x'), ('P', 'IMAGE', 'x'), ('P', NULL, 'x')"_s, AttachmentType::image,
         u"En fazla 3 adet resim eklenebilir."_s},
        {"a picture beside a PDF and two pictures", u"('P', 'PDF', 'x'), ('P', 'IMAGE', 'x'), ('P', 'pdf', 'x')"_s,
         AttachmentType::image, u""_s},
        {"a PDF beside rows listed as pictures", u"('P', 'pdf', 'x'), ('P', 'IMAGE', 'x')"_s, AttachmentType::pdf,
         u""_s},
        {"rows without a file or of another part do not count",
         u"('P', 'PDF', NULL), ('P', 'IMAGE', NULL), ('P', 'IMAGE', 'x'), ('P', 'IMAGE', 'x'), ('Q', 'IMAGE', 'x')"_s,
         AttachmentType::image, u""_s},
    };
    admin.exec(u"INSERT INTO parts (PARTID) VALUES ('P')"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM partdetails"_s);
        admin.exec(u"INSERT INTO partdetails (PARTID, FILETYPE, PARTFILE) VALUES "_s + c.stored);
        // Counted through the repository, which skips rows without a file and rows of other parts.
        // The last case therefore starts at 2 of its 5 rows and ends at 3.
        const qsizetype before = run(repo->attachments(u"P"_s)).size();
        try {
            run(repo->addAttachment(u"P"_s, c.adding, "new"));
            EXPECT_EQ(QString(), c.message) << "added";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(run(repo->attachments(u"P"_s)).size(), before + (c.message.isEmpty() ? 1 : 0));
    }
}

// Puts the server's packet limit back however the test ends.
class PacketLimit {
public:
    PacketLimit(AdminConnection& admin, const QString& bytes) : m_admin(admin)
    {
        // The old value must be read before it is replaced. A global limit applies to connections
        // opened afterwards; those already open keep the one they started with.
        m_saved = admin.scalar(u"SELECT @@GLOBAL.max_allowed_packet"_s);
        admin.exec(u"SET GLOBAL max_allowed_packet = "_s + bytes);
    }
    // Runs on an early return or an exception too, so later tests do not inherit the small limit.
    // The connection must outlive this object, which holds it by reference.
    ~PacketLimit() { m_admin.exec(u"SET GLOBAL max_allowed_packet = "_s + m_saved); }

private:
    AdminConnection& m_admin;
    QString m_saved;
};

TEST_F(PartsRepositoryTest, LargeAttachmentUnderASmallPacketLimit)
{
    // 20 MiB are above the 16 MiB limit set below even before encoding; as Base64 they grow by a
    // third to about 27 MiB.
    const QByteArray bytes = randomBytes(20 * 1024 * 1024, 7);
    // Stored through the admin connection, which keeps the larger limit it connected with.
    admin.exec(u"INSERT INTO partdetails (PARTID, PARTFILE, FILETYPE) VALUES ('P', X'"_s
               + QString::fromLatin1(bytes.toHex()) + u"', 'PDF')"_s);
    const qint64 id = admin.scalar(u"SELECT MAX(INDEXALANI) FROM partdetails"_s).toLongLong();
    PacketLimit limit(admin, u"16777216"_s);
    TempFolder otherFolder;
    // Opened after the limit was lowered. The fixture's own db connected earlier and would still
    // work with the old limit, so the test would prove nothing.
    auto small = openTestDatabase(otherFolder);
    PartsRepository parts(*small);
    // The whole content as one Base64 text would exceed the limit and come back NULL.
    const QByteArray back = run(parts.attachmentBytes(id));
    EXPECT_TRUE(back == bytes);
    // A slice too large for the limit is an error, never an empty attachment.
    parts.setSliceBytes(20 * 1024 * 1024);
    try {
        run(parts.attachmentBytes(id));
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"Ek dosyası okunamadı."_s);
    }
    // TearDown closes only the fixture's database; this second one has to be closed here.
    run(small->close());
}

} // namespace

// The unit was chosen from the list as this client read it; another client deleted it before the save (or renamed
// it, taking the part along). The part is refused and stays as it was: a part names only a unit of the list.
TEST_F(PartsRepositoryTest, AUnitDeletedSinceTheListWasReadIsRefused)
{
    struct Case {
        const char* name;
        // A list, because renaming a unit takes two statements: one for the units and one for the
        // parts that use it.
        QStringList otherClient;
        bool newPart;
        QString unit; // of the save
        QString refusal;
    };
    const Case cases[] = {
        {"a new part", {u"DELETE FROM units WHERE UNIT = 'lt'"_s}, true, u"lt"_s,
         u"Birim \"lt\" listede yok; silinmiş olabilir."_s},
        {"a change to it", {u"DELETE FROM units WHERE UNIT = 'lt'"_s}, false, u"lt"_s,
         u"Birim \"lt\" listede yok; silinmiş olabilir."_s},
        {"its own unit renamed",
         {u"UPDATE units SET UNIT = 'kilogram' WHERE UNIT = 'kg'"_s,
          u"UPDATE parts SET UNIT = 'kilogram' WHERE UNIT = 'kg'"_s},
         false, u"kg"_s, u"Birim \"kg\" listede yok; silinmiş olabilir."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM parts"_s);
        // Clears what the case before left in the list, including a renamed 'kilogram', so each
        // case starts with the same units.
        admin.exec(u"DELETE FROM units WHERE UNIT <> 'adet'"_s);
        admin.exec(u"INSERT INTO units (UNIT, DECIMALS, SIRA) VALUES ('kg', 3, 20), ('lt', 1, 30)"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COUNTDECIMALS, UNIT) VALUES ('P-1', 'Şaft', 3, 'kg')"_s);
        // Without a key the save adds a part; with the key from stored it changes the existing
        // row. The read has to come before the other client's statements.
        Part part;
        if (!c.newPart)
            part = stored(u"P-1"_s);
        part.partId = c.newPart ? u"P-2"_s : u"P-1"_s;
        part.text = u"Mil"_s;
        // The text and the decimals differ from the stored 'Şaft' and 3, so even a partly written
        // change would show in the comparison at the end.
        part.countFormat = CountFormat(1, c.unit);
        for (const QString& statement : c.otherClient)
            admin.exec(statement);
        // Taken after the other client's statements: in the rename case the row already says
        // 'kilogram', and the refused save must not turn it back into 'kg'.
        const auto before = admin.rows(u"SELECT PARTID, PARTTEXT, COUNTDECIMALS, UNIT FROM parts"_s);
        try {
            run(repo->save(part));
            ADD_FAILURE() << "written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        EXPECT_EQ(admin.rows(u"SELECT PARTID, PARTTEXT, COUNTDECIMALS, UNIT FROM parts"_s), before);
    }
}
