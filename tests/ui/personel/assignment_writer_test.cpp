// DB: writing the pairs of an assignment as rows or plans, with conflicts skipped and failures stopping.
#include "core/clock.h"
#include "core/shift_window.h"
#include "db_fixture.h"
#include "print_qt.h"
#include "ui/personel/assignment_writer.h"
#include "personel_test_time.h"
#include "write_hold_probe.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const Shift kMorning{u"Sabah"_s, 8 * 60, 16 * 60};

class AssignmentWriterTest : public DbFixture {
protected:
    AssignmentWriterTest()
        : DbFixture({u"personelmachines"_s, u"personelmachines_log"_s, u"personel_plan"_s, u"personel"_s, u"machines"_s,
                     u"vardiya"_s, u"proc_calls"_s})
    {}

    void SetUp() override
    {
        DbFixture::SetUp();
        admin.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT) VALUES ('M1', 'Torna 1'), ('M2', 'Pres 2'), "
                   "('M3', 'Pres 3')"_s);
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD) VALUES (7, 'Ayşe Kaya'), (8, 'Ali Veli')"_s);
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
                   "('Sabah', '08:00', '16:00', '2020-01-01')"_s);
        // Monday 14 December 2026, 12:00 on both clocks.
        freezeServerClock(at(14, 12));
        Clock::setForTesting([] { return at(14, 12); });
    }

    void TearDown() override
    {
        admin.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        Clock::resetForTesting();
        DbFixture::TearDown();
    }

    AssignResult resultOf(QDateTime start, std::optional<QDateTime> end)
    {
        AssignResult r;
        r.start = start;
        r.end = end;
        r.shift = kMorning;
        const QDateTime now = Clock::now();
        const bool continuing = !end || *end > now;
        const QList<PreviewRow> preview = assignmentPreview(start, end, kMorning, now, false);
        for (const PreviewRow& row : preview)
            r.rows.append({row.start, row.end});
        r.filledUntil = continuing && !preview.isEmpty() ? std::optional<QDate>(preview.last().day) : std::nullopt;
        r.continuing = continuing;
        return r;
    }

    std::vector<std::vector<QString>> rowsOf(qint64 person)
    {
        return admin.rows(u"SELECT MACHINEID, STARTTIME, ENDTIME, IF(PLANID IS NULL, 'elle', 'plan') "
                          "FROM personelmachines WHERE PERSONELID = %1 ORDER BY MACHINEID, STARTTIME"_s.arg(person));
    }
};

} // namespace

TEST_F(AssignmentWriterTest, AnEndedPeriodWritesRowsAndARunningOneAPlan)
{
    PersonelRepository repo(*db);
    const AssignOutcome past = run(writeAssignments(repo, {{7, u"M1"_s}}, resultOf(at(10, 8), at(11, 16)), u"ahmet"_s));
    EXPECT_EQ(past.written, 1);
    EXPECT_EQ(
        rowsOf(7),
        (std::vector<std::vector<QString>>{{u"M1"_s, u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"elle"_s},
                                           {u"M1"_s, u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"elle"_s}}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"0"_s);

    // An end still ahead makes a plan, with the rows already due.
    const AssignOutcome future =
        run(writeAssignments(repo, {{7, u"M2"_s}}, resultOf(at(10, 8), at(18, 16)), u"ahmet"_s));
    EXPECT_EQ(future.written, 1);
    EXPECT_EQ(admin.rows(u"SELECT MACHINEID, VARDIYA_NAME, ENDTIME, FILLED_UNTIL FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"M2"_s, u"Sabah"_s, u"2026-12-18 16:00:00"_s, u"2026-12-11"_s}}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE MACHINEID = 'M2' AND PLANID IS NOT NULL"_s),
              u"2"_s);
}

// The close of the window waits for every pair, rows and plans alike, not only for the statement under way.
TEST_F(AssignmentWriterTest, ThePairsHoldTheCloseUntilTheLastIsWritten)
{
    PersonelRepository repo(*db);
    const std::vector<std::pair<const char*, AssignResult>> cases = {
        {"rows", resultOf(at(10, 8), at(11, 16))},
        {"plans", resultOf(at(10, 8), at(18, 16))},
    };
    for (const auto& [name, result] : cases) {
        SCOPED_TRACE(name);
        admin.exec(u"DELETE FROM personelmachines"_s);
        WriteHoldProbe probe(*db);
        const AssignOutcome outcome = run(writeAssignments(repo, {{7, u"M1"_s}, {8, u"M1"_s}}, result, u"ahmet"_s));
        EXPECT_EQ(outcome.written, 2);
        EXPECT_TRUE(probe.heldThroughout()) << probe.trace().toStdString();
        admin.exec(u"DELETE FROM personel_plan"_s);
    }
}

TEST_F(AssignmentWriterTest, AnEndThatPassesWhileThePreviewIsOpenStillGivesAPlan)
{
    // Previewed at 12:00 with an end at 13:00: today's shift had not ended, so the rows stop on Friday.
    PersonelRepository repo(*db);
    const AssignResult result = resultOf(at(10, 8), at(14, 13));
    ASSERT_EQ(result.rows.size(), 2);
    freezeServerClock(at(14, 13, 30));
    Clock::setForTesting([] { return at(14, 13, 30); });
    EXPECT_EQ(run(writeAssignments(repo, {{7, u"M1"_s}}, result, u"ahmet"_s)).written, 1);
    // The plan's fill writes this morning's shift up to the end, which plain rows would have lost.
    EXPECT_EQ(
        rowsOf(7),
        (std::vector<std::vector<QString>>{{u"M1"_s, u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"plan"_s},
                                           {u"M1"_s, u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"plan"_s},
                                           {u"M1"_s, u"2026-12-14 08:00:00"_s, u"2026-12-14 13:00:00"_s, u"plan"_s}}));

    // With nothing ended at the preview there are no rows at all: the fill writes them.
    Clock::setForTesting([] { return at(14, 13, 10); });
    const AssignResult none = resultOf(at(14, 13, 15), at(14, 13, 25));
    ASSERT_TRUE(none.continuing);
    ASSERT_TRUE(none.rows.isEmpty());
    Clock::setForTesting([] { return at(14, 13, 30); });
    EXPECT_EQ(run(writeAssignments(repo, {{8, u"M1"_s}}, none, u"ahmet"_s)).written, 1);
    EXPECT_EQ(
        rowsOf(8),
        (std::vector<std::vector<QString>>{{u"M1"_s, u"2026-12-14 13:15:00"_s, u"2026-12-14 13:25:00"_s, u"plan"_s}}));
}

TEST_F(AssignmentWriterTest, ThePlanFillWritesWhatThePreviewConfirmed)
{
    // The same running plan twice: once with the previewed rows, once with none, left to the fill alone.
    PersonelRepository repo(*db);
    AssignResult confirmed = resultOf(at(7, 8), std::nullopt);
    ASSERT_EQ(confirmed.rows.size(), 5); // Monday to Friday; this Monday's shift has not ended
    AssignResult bare = confirmed;
    bare.rows.clear();
    bare.filledUntil.reset();
    EXPECT_EQ(run(writeAssignments(repo, {{7, u"M1"_s}}, confirmed, u"ahmet"_s)).written, 1);
    EXPECT_EQ(run(writeAssignments(repo, {{8, u"M1"_s}}, bare, u"ahmet"_s)).written, 1);
    const auto times = [&](qint64 person) {
        return admin.rows(u"SELECT STARTTIME, ENDTIME FROM personelmachines WHERE PERSONELID = %1 "
                          "ORDER BY STARTTIME"_s.arg(person));
    };
    EXPECT_EQ(times(7).size(), 5u);
    EXPECT_EQ(times(7), times(8));
}

TEST_F(AssignmentWriterTest, AConflictSkipsItsPairAndAFailureStopsTheRest)
{
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "
               "(7, 'M2', '2026-12-10 06:00:00', NULL, 'ahmet')"_s);
    PersonelRepository repo(*db);
    const QList<AssignPair> three{{7, u"M1"_s}, {7, u"M2"_s}, {7, u"M3"_s}};
    const AssignOutcome outcome = run(writeAssignments(repo, three, resultOf(at(10, 8), at(11, 16)), u"ahmet"_s));
    EXPECT_EQ(outcome.written, 2);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.conflicts, QStringList{u"Ayşe Kaya → Pres 2: 10.12.2026 06:00 tarihinden beri atanmış"_s});
    EXPECT_EQ(conflictsMessage(outcome.conflicts),
              u"Aynı personel aynı makinada bu zaman aralığında zaten atanmış:\n\n"
              "Ayşe Kaya → Pres 2: 10.12.2026 06:00 tarihinden beri atanmış"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE MACHINEID IN ('M1', 'M3')"_s), u"4"_s);

    // A failing write stops the pairs after it; those before it stay.
    admin.exec(u"CREATE TRIGGER fail_here BEFORE INSERT ON personelmachines FOR EACH ROW "
               "IF NEW.MACHINEID = 'M2' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
    const QList<AssignPair> others{{8, u"M1"_s}, {8, u"M2"_s}, {8, u"M3"_s}};
    const AssignOutcome stopped = run(writeAssignments(repo, others, resultOf(at(10, 8), at(11, 16)), u"ahmet"_s));
    EXPECT_EQ(stopped.written, 1);
    ASSERT_TRUE(stopped.failure);
    EXPECT_EQ(stopped.failure->text, u"Atama yapılamadı: Beklenmeyen bir hata oluştu."_s);
    EXPECT_FALSE(stopped.failure->mayStand);
    EXPECT_EQ(rowsOf(8).size(), 2u); // M1's two rows; M3 was not tried
}

// A plan whose fill alone failed is stored: it counts as written and the pairs after it go on. The user is told when
// the last fill failed; a later fill that ran wrote the earlier plans' shifts too.
TEST_F(AssignmentWriterTest, APlanWhoseFillAloneFailedCountsAsWritten)
{
    PersonelRepository repo(*db);
    const struct {
        const char* name;
        int failingAt; // the number of plans stored when the fill fails
        bool told;
    } cases[] = {{"the first of two", 1, false}, {"the last of two", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM personelmachines"_s);
        admin.exec(u"DELETE FROM personel_plan"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS fail_here"_s);
        admin.exec(u"CREATE TRIGGER fail_here BEFORE INSERT ON proc_calls FOR EACH ROW "
                   "IF NEW.PROC_NAME = 'PERSONEL_PLAN_FILL' AND (SELECT COUNT(*) FROM personel_plan) = %1 THEN "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'PERSONEL_PLAN_FILL: başka bir doldurma sürüyor.'; "
                   "END IF"_s.arg(c.failingAt));
        const AssignOutcome outcome =
            run(writeAssignments(repo, {{7, u"M1"_s}, {8, u"M1"_s}}, resultOf(at(10, 8), std::nullopt), u"ahmet"_s));
        EXPECT_EQ(outcome.written, 2);
        EXPECT_FALSE(outcome.failure);
        EXPECT_EQ(outcome.unfilled.has_value(), c.told);
        if (outcome.unfilled) {
            EXPECT_EQ(*outcome.unfilled,
                      u"Değişiklik kaydedildi. Vardiya kayıtları şimdi yazılamadı; bir sonraki plan "
                      "işleminde yazılacak. Neden: Başka bir plan doldurma sürüyordu."_s);
        }
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"2"_s);
    }
}
