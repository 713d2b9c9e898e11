// DB: personnel assignments on the test server.
#include "personel_fixture.h"
#include "data/row_time.h"

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {
using PersonelRepositoryTest = PersonelFixture;
} // namespace

TEST(AssignmentConflicts, HalfOpenIntervals)
{
    // Existing rows of one person on one machine: 08:00-16:00 and an open row from 20:00.
    const QList<PersonelAssignment> rows{row(1, at(10, 8), at(10, 16)), row(2, at(10, 20), std::nullopt)};
    struct Case {
        const char* name;
        QList<OpenRange> ranges;
        std::optional<qint64> exceptId;
        std::optional<qint64> conflictWith;
    };
    const std::vector<Case> cases{
        {"touching the end", {{at(10, 16), at(10, 20)}}, {}, {}},
        {"touching the start", {{at(10, 7), at(10, 8)}}, {}, {}},
        {"one minute into it", {{at(10, 15, 59), at(10, 17)}}, {}, 1},
        {"inside", {{at(10, 9), at(10, 10)}}, {}, 1},
        {"around", {{at(10, 7), at(10, 17)}}, {}, 1},
        {"ends after the open row starts", {{at(10, 19), at(10, 20, 1)}}, {}, 2},
        {"far after the open row started", {{at(11, 9), at(11, 10)}}, {}, 2},
        {"open range after the closed row", {{at(10, 16), std::nullopt}}, {}, 2},
        {"open range inside the closed row", {{at(10, 9), std::nullopt}}, {}, 1},
        {"only its own interval", {{at(10, 9), at(10, 10)}}, 1, {}},
        {"second range hits", {{at(10, 6), at(10, 7)}, {at(10, 12), at(10, 13)}}, {}, 1},
        {"earlier range decides", {{at(10, 21), at(10, 22)}, {at(10, 12), at(10, 13)}}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PersonelAssignment> hit = findConflict(rows, c.ranges, c.exceptId);
        EXPECT_EQ(hit ? std::optional<qint64>(hit->id) : std::nullopt, c.conflictWith);
    }
}

TEST_F(PersonelRepositoryTest, AssignWritesClosedHandRowsAndRefusesOverlaps)
{
    PersonelRepository repo(*db);
    run(repo.assign(u"M1"_s, 7, {{at(10, 8), at(10, 16)}, {at(11, 8), at(11, 16)}}, u"ahmet"_s));
    EXPECT_EQ(admin.rows(u"SELECT STARTTIME, ENDTIME, USERNAME, ENDED_BY, IFNULL(PLANID, 'yok') FROM "
                         "personelmachines ORDER BY STARTTIME"_s),
              (std::vector<std::vector<QString>>{
                  {u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"ahmet"_s, u"ahmet"_s, u"yok"_s},
                  {u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"ahmet"_s, u"ahmet"_s, u"yok"_s}}));

    // Another machine or another person at the same time is fine; the same person and machine is not,
    // and nothing of the refused call is written (its first range alone would have fit).
    run(repo.assign(u"M2"_s, 7, {{at(10, 8), at(10, 16)}}, u"ahmet"_s));
    run(repo.assign(u"M1"_s, 8, {{at(10, 8), at(10, 16)}}, u"ahmet"_s));
    try {
        run(repo.assign(u"M1"_s, 7, {{at(12, 8), at(12, 16)}, {at(11, 15), at(11, 17)}}, u"ahmet"_s));
        FAIL() << "no conflict";
    } catch (const AssignmentConflict& e) {
        EXPECT_EQ(e.existing().start, at(11, 8));
        EXPECT_EQ(e.existing().name, u"Ayşe Yılmaz"_s);
        EXPECT_EQ(e.existing().machineText, u"Pres 1"_s);
    }
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines"_s), u"4"_s);
}

TEST_F(PersonelRepositoryTest, UpdateMayOverlapOnlyItsOwnInterval)
{
    const qint64 first = insertRow(7, u"M1"_s, at(10, 8), at(10, 16));
    insertRow(7, u"M1"_s, at(10, 18), at(10, 22));
    PersonelRepository repo(*db);
    const QList<PersonelAssignment> rows = run(repo.machineHistory(u"M1"_s));
    ASSERT_EQ(rows.size(), 2);
    const PersonelAssignment own = rows[1];
    ASSERT_EQ(own.id, first);

    run(repo.update(own, at(10, 7), at(10, 17), u"mehmet"_s));
    EXPECT_EQ(
        admin.rows(u"SELECT STARTTIME, ENDTIME, ENDED_BY, USERNAME FROM personelmachines WHERE ID = %1"_s.arg(first)),
        (std::vector<std::vector<QString>>{
            {u"2026-12-10 07:00:00"_s, u"2026-12-10 17:00:00"_s, u"mehmet"_s, u"ahmet"_s}}));
    EXPECT_THROW(run(repo.update(own, at(10, 7), at(10, 19), u"mehmet"_s)), AssignmentConflict);
}

TEST_F(PersonelRepositoryTest, AnEditKeepsWhoClosedTheRowAsStored)
{
    const qint64 open = insertRow(7, u"M1"_s, at(10, 8), std::nullopt);
    const qint64 closed = insertRow(7, u"M2"_s, at(10, 8), at(10, 16));
    admin.exec(u"UPDATE personelmachines SET ENDED_BY = 'ayse' WHERE ID = %1"_s.arg(closed));
    PersonelRepository repo(*db);
    const QList<PersonelAssignment> m1 = run(repo.machineHistory(u"M1"_s));
    const QList<PersonelAssignment> m2 = run(repo.machineHistory(u"M2"_s));
    ASSERT_EQ(m1.size(), 1);
    ASSERT_EQ(m2.size(), 1);
    // Listed open here, closed by another client before this one's edit is saved.
    admin.exec(
        u"UPDATE personelmachines SET ENDTIME = '2026-12-10 15:00:00', ENDED_BY = 'veli' WHERE ID = %1"_s.arg(open));
    run(repo.update(m1[0], at(10, 8), at(10, 14), u"mehmet"_s));
    run(repo.update(m2[0], at(10, 9), at(10, 16), u"mehmet"_s));
    EXPECT_EQ(admin.rows(u"SELECT ID, ENDTIME, ENDED_BY FROM personelmachines ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{{QString::number(open), u"2026-12-10 14:00:00"_s, u"veli"_s},
                                                 {QString::number(closed), u"2026-12-10 16:00:00"_s, u"ayse"_s}}));
}

TEST_F(PersonelRepositoryTest, DeletionsAreLoggedBeforeTheyHappen)
{
    const qint64 a = insertRow(7, u"M1"_s, at(10, 8), at(10, 16));
    const qint64 b = insertRow(7, u"M1"_s, at(11, 8), at(11, 16));
    const qint64 c = insertRow(8, u"M1"_s, at(11, 8), at(11, 16));
    const qint64 d = insertRow(8, u"M2"_s, at(11, 8), std::nullopt);
    PersonelRepository repo(*db);

    statements.clear();
    run(repo.deleteMany({}, u"mehmet"_s));
    EXPECT_TRUE(statements.isEmpty());

    // The copy and the delete in one transaction.
    run(repo.deleteOne(a, u"mehmet"_s));
    ASSERT_EQ(statements.size(), 4);
    EXPECT_EQ(statements[0], u"START TRANSACTION"_s);
    EXPECT_TRUE(statements[1].startsWith(u"INSERT INTO personelmachines_log"_s));
    EXPECT_TRUE(statements[1].endsWith(u"WHERE ID =:ID"_s));
    EXPECT_EQ(statements[2], u"DELETE FROM personelmachines WHERE ID =:ID"_s);
    EXPECT_EQ(statements[3], u"COMMIT"_s);

    statements.clear();
    run(repo.deleteMany({b, c, d}, u"zeynep"_s));
    ASSERT_EQ(statements.size(), 4);
    EXPECT_TRUE(statements[1].endsWith(u"WHERE ID IN (:I0, :I1, :I2)"_s));
    EXPECT_EQ(statements[2], u"DELETE FROM personelmachines WHERE ID IN (:I0, :I1, :I2)"_s);
    EXPECT_EQ(statements[3], u"COMMIT"_s);

    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines"_s), u"0"_s);
    EXPECT_EQ(admin.rows(u"SELECT ID, PERSONELID, MACHINEID, STARTTIME, IFNULL(ENDTIME, '-'), USERNAME, DELETED_BY "
                         "FROM personelmachines_log ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{
                  {QString::number(a), u"7"_s, u"M1"_s, u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"ahmet"_s,
                   u"mehmet"_s},
                  {QString::number(b), u"7"_s, u"M1"_s, u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"ahmet"_s,
                   u"zeynep"_s},
                  {QString::number(c), u"8"_s, u"M1"_s, u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"ahmet"_s,
                   u"zeynep"_s},
                  {QString::number(d), u"8"_s, u"M2"_s, u"2026-12-11 08:00:00"_s, u"-"_s, u"ahmet"_s, u"zeynep"_s}}));
}

TEST_F(PersonelRepositoryTest, PersonsAndDuplicateRegistryNumbers)
{
    PersonelRepository repo(*db);
    Personel p;
    p.name = u"Zeynep Kaya"_s;
    p.sicilNo = u"200"_s;
    p.gorev = u"Operatör"_s;
    run(repo.save(p, u"ahmet"_s));
    QList<Personel> all = run(repo.list());
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[2].name, u"Zeynep Kaya"_s);
    EXPECT_TRUE(all[2].active);
    EXPECT_EQ(all[2].machineType, std::nullopt);
    EXPECT_EQ(all[0].sicilNo, std::nullopt); // Ali Demir

    Personel copy = p;
    copy.name = u"Başka"_s;
    copy.sicilNo = u"100"_s; // Ayşe's number
    try {
        run(repo.save(copy, u"ahmet"_s));
        FAIL() << "duplicate accepted";
    } catch (const DbServerError& e) {
        EXPECT_TRUE(PersonelRepository::isDuplicate(e));
    }
    // The number is read from the server's code, never from digits in a text.
    EXPECT_FALSE(PersonelRepository::isDuplicate(AppError(u"Sicil 1062 bulunamadı"_s)));
    EXPECT_FALSE(PersonelRepository::isDuplicate(DbServerError(1064, u"42000"_s, u"near '1062'"_s)));

    Personel edit = all[2];
    edit.sicilNo = std::nullopt;
    edit.note = u"gece"_s;
    run(repo.save(edit, u"mehmet"_s));
    EXPECT_EQ(admin.rows(u"SELECT IFNULL(SICILNO, '-'), ACIKLAMA, UPDATED_BY FROM personel WHERE PERSONELID = %1"_s.arg(
                  *edit.id)),
              (std::vector<std::vector<QString>>{{u"-"_s, u"gece"_s, u"mehmet"_s}}));
}

TEST_F(PersonelRepositoryTest, DeactivationEndsOpenRowsAndPlansAndFills)
{
    insertRow(7, u"M1"_s, at(14, 8), std::nullopt);
    insertRow(7, u"M2"_s, at(13, 8), at(13, 16));
    insertRow(8, u"M1"_s, at(14, 8), std::nullopt);
    insertRow(7, u"M3"_s, at(15, 8), std::nullopt); // not started yet
    // Plans 1 and 5 have not started yet: they end at their start, not before it.
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, ENDTIME, "
               "FILLED_UNTIL, USERNAME) VALUES "
               "(1, 7, 'M1', 'Yok', '2026-12-20 00:00:00', NULL, NULL, 'ahmet'), "
               "(2, 7, 'M2', 'Yok', '2026-12-01 00:00:00', '2026-12-30 00:00:00', '2026-12-13', 'ahmet'), "
               "(3, 7, 'M2', 'Yok', '2026-11-01 00:00:00', '2026-11-30 00:00:00', '2026-11-29', 'ahmet'), "
               "(4, 8, 'M2', 'Yok', '2026-12-01 00:00:00', NULL, '2026-12-13', 'ahmet'), "
               "(5, 7, 'M3', 'Yok', '2026-12-18 06:00:00', '2026-12-25 00:00:00', NULL, 'ahmet')"_s);
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    run(repo.setActive(7, false, u"mehmet"_s));

    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 7"_s), u"0"_s);
    EXPECT_EQ(admin.rows(u"SELECT PERSONELID, MACHINEID, IFNULL(ENDTIME, '-'), IFNULL(ENDED_BY, '-') FROM "
                         "personelmachines WHERE PLANID IS NULL ORDER BY PERSONELID, MACHINEID"_s),
              (std::vector<std::vector<QString>>{{u"7"_s, u"M1"_s, u"2026-12-14 12:00:00"_s, u"mehmet"_s},
                                                 {u"7"_s, u"M2"_s, u"2026-12-13 16:00:00"_s, u"-"_s},
                                                 {u"7"_s, u"M3"_s, u"2026-12-15 08:00:00"_s, u"mehmet"_s},
                                                 {u"8"_s, u"M1"_s, u"-"_s, u"-"_s}}));
    EXPECT_EQ(
        admin.rows(u"SELECT PLANID, IFNULL(ENDTIME, '-'), IFNULL(ENDED_BY, '-') FROM personel_plan ORDER BY PLANID"_s),
        (std::vector<std::vector<QString>>{{u"1"_s, u"2026-12-20 00:00:00"_s, u"mehmet"_s},
                                           {u"2"_s, u"2026-12-14 12:00:00"_s, u"mehmet"_s},
                                           {u"3"_s, u"2026-11-30 00:00:00"_s, u"-"_s},
                                           {u"4"_s, u"-"_s, u"-"_s},
                                           {u"5"_s, u"2026-12-18 06:00:00"_s, u"mehmet"_s}}));
    EXPECT_EQ(fillCalls(), 1);
    EXPECT_EQ(statements.last(), u"CALL PERSONEL_PLAN_FILL()"_s);

    // Making the person active again touches nothing else.
    statements.clear();
    run(repo.setActive(7, true, u"mehmet"_s));
    EXPECT_EQ(statements.size(), 1);
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 7"_s), u"1"_s);
    EXPECT_EQ(fillCalls(), 1);
}

TEST_F(PersonelRepositoryTest, MachineHistoryAndPeriod)
{
    for (int i = 0; i < 105; ++i)
        insertRow(7, u"M1"_s, at(1, 0).addSecs(i * 3600), at(1, 0).addSecs(i * 3600 + 1800));
    insertRow(7, u"M2"_s, at(10, 8), std::nullopt);
    insertRow(99, u"M2"_s, at(10, 8), at(10, 9)); // a person that no longer exists is never listed
    PersonelRepository repo(*db);
    const QList<PersonelAssignment> history = run(repo.machineHistory(u"M1"_s));
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.first().start, at(1, 0).addSecs(104 * 3600));

    const QList<PersonelAssignment> period = run(repo.machineAssignments(u"M2"_s, at(12, 0), at(13, 0)));
    ASSERT_EQ(period.size(), 1);
    EXPECT_EQ(period[0].end, std::nullopt);
    EXPECT_EQ(period[0].planId, std::nullopt);
    EXPECT_EQ(run(repo.machineAssignments(u"M1"_s, at(1, 0, 30), at(1, 1))).size(), 0); // ends exactly at from
}

TEST_F(PersonelRepositoryTest, BrokenStartFailsTheRead)
{
    admin.exec(u"SET SESSION sql_mode = ''"_s);
    admin.exec(
        u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME) VALUES (7, 'M1', '0000-00-00 00:00:00')"_s);
    PersonelRepository repo(*db);
    EXPECT_THROW(run(repo.machineHistory(u"M1"_s)), RowFormatError);
}
