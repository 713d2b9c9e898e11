#include "personel_fixture.h"

using namespace talvoro;
using namespace talvoro::test;

namespace {

using PersonelPlansTest = PersonelFixture;

PersonelPlan planOf(qint64 id)
{
    PersonelPlan p;
    p.id = id;
    return p;
}

} // namespace

TEST_F(PersonelPlansTest, CreateWithoutIntervalsWritesOnlyThePlan)
{
    PersonelRepository repo(*db);
    run(repo.createPlan(at(14, 8), std::nullopt, std::nullopt, u"M1"_s, 7, {}, u"Sabah"_s, false, u"ahmet"_s));
    ASSERT_EQ(statements.size(), 3);
    EXPECT_TRUE(statements[0].startsWith(u"SELECT A.ID"_s));
    EXPECT_TRUE(statements[1].startsWith(u"INSERT INTO personel_plan"_s));
    EXPECT_EQ(statements[2], u"CALL PERSONEL_PLAN_FILL()"_s);
    EXPECT_EQ(admin.rows(u"SELECT PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, IFNULL(ENDTIME, '-'), "
                         "IFNULL(FILLED_UNTIL, '-'), USERNAME FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"7"_s, u"M1"_s, u"Sabah"_s, u"0"_s, u"2026-12-14 08:00:00"_s,
                                                  u"-"_s, u"-"_s, u"ahmet"_s}}));
}

TEST_F(PersonelPlansTest, CreateWritesThePreviewedIntervalsWithThePlanId)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (40, 7, 'M1', 'Eski', '2026-01-01 00:00:00', 'ahmet')"_s);
    PersonelRepository repo(*db);
    run(repo.createPlan(at(10, 8), at(20, 0), QDate(2026, 12, 11), u"M1"_s, 7,
                        {{at(10, 8), at(10, 16)}, {at(11, 8), at(11, 16)}}, u"Sabah"_s, true, u"ahmet"_s));
    const QString planId = admin.scalar(u"SELECT MAX(PLANID) FROM personel_plan"_s);
    EXPECT_NE(planId, u"40"_s);
    EXPECT_EQ(admin.rows(u"SELECT HAFTASONU, ENDTIME, FILLED_UNTIL FROM personel_plan WHERE PLANID = "_s + planId),
              (std::vector<std::vector<QString>>{{u"1"_s, u"2026-12-20 00:00:00"_s, u"2026-12-11"_s}}));
    EXPECT_EQ(admin.rows(u"SELECT STARTTIME, ENDTIME, ENDED_BY, PLANID FROM personelmachines ORDER BY STARTTIME"_s),
              (std::vector<std::vector<QString>>{
                  {u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"ahmet"_s, planId},
                  {u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"ahmet"_s, planId}}));
    EXPECT_EQ(fillCalls(), 1);

    // An overlapping interval stops the next plan before anything is written.
    EXPECT_THROW(run(repo.createPlan(at(11, 12), std::nullopt, std::nullopt, u"M1"_s, 7, {{at(11, 12), at(11, 20)}},
                                     u"Akşam"_s, false, u"ahmet"_s)),
                 AssignmentConflict);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"2"_s);
}

TEST_F(PersonelPlansTest, EndCutsTheRunningIntervalAndRemovesLaterOnes)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
    insertRow(7, u"M1"_s, at(10, 8), at(10, 16), u"5"_s);
    const qint64 cut = insertRow(7, u"M1"_s, at(11, 8), at(11, 16), u"5"_s);
    const qint64 later = insertRow(7, u"M1"_s, at(12, 8), at(12, 16), u"5"_s);
    const qint64 atEnd = insertRow(7, u"M1"_s, at(11, 12), at(11, 13), u"5"_s);
    insertRow(7, u"M1"_s, at(12, 8), at(12, 16)); // a hand row stays
    PersonelRepository repo(*db);
    PersonelPlan plan = planOf(5);
    run(repo.endPlan(plan, at(11, 12), u"mehmet"_s));

    EXPECT_EQ(admin.rows(u"SELECT ENDTIME, ENDED_BY FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-11 12:00:00"_s, u"mehmet"_s}}));
    EXPECT_EQ(admin.rows(u"SELECT STARTTIME, ENDTIME, IFNULL(PLANID, '-') FROM personelmachines ORDER BY STARTTIME, ID"_s),
              (std::vector<std::vector<QString>>{
                  {u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"5"_s},
                  {u"2026-12-11 08:00:00"_s, u"2026-12-11 12:00:00"_s, u"5"_s},
                  {u"2026-12-12 08:00:00"_s, u"2026-12-12 16:00:00"_s, u"-"_s}}));
    EXPECT_EQ(admin.rows(u"SELECT ID, DELETED_BY FROM personelmachines_log ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{{QString::number(later), u"mehmet"_s},
                                                 {QString::number(atEnd), u"mehmet"_s}}));
    EXPECT_NE(cut, later);
    EXPECT_EQ(statements.last(), u"CALL PERSONEL_PLAN_FILL()"_s);
}

TEST_F(PersonelPlansTest, DeleteLogsEveryIntervalThenRemovesThePlan)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet'), "
               "(6, 8, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
    insertRow(7, u"M1"_s, at(10, 8), at(10, 16), u"5"_s);
    insertRow(7, u"M1"_s, at(11, 8), at(11, 16), u"5"_s);
    insertRow(8, u"M1"_s, at(11, 8), at(11, 16), u"6"_s);
    PersonelRepository repo(*db);

    const PlanRowsInfo before = run(repo.planRows(5));
    EXPECT_EQ(before.count, 2);
    EXPECT_EQ(before.firstStart, at(10, 8));
    EXPECT_EQ(before.lastStart, at(11, 8));

    statements.clear();
    run(repo.deletePlan(planOf(5), u"zeynep"_s));
    ASSERT_EQ(statements.size(), 3);
    EXPECT_TRUE(statements[0].startsWith(u"INSERT INTO personelmachines_log"_s));
    EXPECT_EQ(statements[1], u"DELETE FROM personelmachines WHERE PLANID =:ID"_s);
    EXPECT_EQ(statements[2], u"DELETE FROM personel_plan WHERE PLANID =:ID"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines_log WHERE DELETED_BY = 'zeynep'"_s), u"2"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PLANID) FROM personelmachines"_s), u"6"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PLANID) FROM personel_plan"_s), u"6"_s);

    const PlanRowsInfo after = run(repo.planRows(5));
    EXPECT_EQ(after.count, 0);
    EXPECT_EQ(after.firstStart, std::nullopt);
}

TEST_F(PersonelPlansTest, OpenPlansAndShiftChange)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, "
               "ENDTIME, USERNAME) VALUES "
               "(1, 7, 'M1', 'Sabah', 1, '2026-12-01 08:00:00', NULL, 'ahmet'), "
               "(2, 8, 'M2', 'Gece', 0, '2026-12-01 08:00:00', '2026-12-20 00:00:00', 'ahmet'), "
               "(3, 8, 'M1', 'Gece', 0, '2026-12-01 08:00:00', '2026-12-14 12:00:00', 'ahmet'), "
               "(4, 99, 'M1', 'Gece', 0, '2026-12-01 08:00:00', NULL, 'ahmet')"_s);
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    QList<PersonelPlan> open = run(repo.openPlans());
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].name, u"Ali Demir"_s);
    EXPECT_EQ(open[0].end, at(20, 0));
    EXPECT_EQ(open[1].id, 1);
    EXPECT_TRUE(open[1].weekends);
    EXPECT_EQ(open[1].end, std::nullopt);
    EXPECT_EQ(open[1].machineText, u"Pres 1"_s);

    run(repo.updatePlan(open[1], u"Akşam"_s, false));
    EXPECT_EQ(admin.rows(u"SELECT VARDIYA_NAME, HAFTASONU FROM personel_plan WHERE PLANID = 1"_s),
              (std::vector<std::vector<QString>>{{u"Akşam"_s, u"0"_s}}));
}
