// DB: loading working timelines from the stand-in procedures on the test server.
#include "data/work_timelines.h"
#include "db_fixture.h"
#include "test_values.h"
#include "work_day_seed.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using S = WorkState;

// Expected lengths are kept in whole seconds so that they can be read as times of day and summed
// to 86400, while a loaded segment counts in minutes.
struct Seg {
    WorkState state;
    double seconds;
};

// Compares the two lists position by position, so an additional, missing or swapped segment fails.
// The size check must come first because the loop indexes got by want's length. A fatal assertion
// returns from this helper alone, and the calling test runs on.
void expectSegments(const QList<WorkSegment>& got, const std::vector<Seg>& want)
{
    ASSERT_EQ(got.size(), qsizetype(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[qsizetype(i)].state, want[i].state);
        // The expected seconds are divided by 60 to meet the loaded minutes, so 28790 s becomes
        // 479.8333. The small tolerance absorbs floating-point rounding and is far below one
        // second.
        EXPECT_NEAR(got[qsizetype(i)].minutes, want[i].seconds / 60.0, 1e-9);
    }
}

// Machine and second are QVariant so that a case can pass a null or a text that is no number.
// RUNSTART and RUNEND are flags of 0 or 1, and both may be set on one row.
RowValues helloRow(const QVariant& machine, const QVariant& sec, int start, int end)
{
    return RowValues::fromMap({{u"MACHINEID"_s, machine}, {u"SEC"_s, sec}, {u"RUNSTART"_s, start}, {u"RUNEND"_s, end}});
}

class WorkTimelinesTest : public DbFixture {
protected:
    // The tests need these two tables fresh: SetUp inserts settings row 1 each time, and the
    // checks on proc_calls expect the calls of their own test alone.
    WorkTimelinesTest() : DbFixture({u"proc_calls"_s, u"ayarlar"_s}) {}
    // Runs once for the suite, so the machines and log rows below are shared. The tests change
    // only settings and recorded calls; one that altered these rows would disturb those after it.
    static void SetUpTestSuite()
    {
        DbFixture::SetUpTestSuite();
        AdminConnection admin;
        // P1 and P2 are the active presses. P3 has the right type but is inactive, and C1 is
        // active but of another type, so each of the two filters has a row to reject. P2's text
        // sorts before P1's although its id comes later.
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('P1', 'Pres 1', 'Pres', 1), ('P2', 'A-Pres', 'Pres', 1), ('P3', 'Pres 3', 'Pres', 0), "
                   "('C1', 'Torna', 'CNC', 1)"_s);
        seedWorkingDay(admin, u"P1"_s);
        // W1 over the week of Monday 2024-03-11: hellos every 30 s and a 60-second part each minute across the
        // midnight into the week, the midnight from Wednesday to Thursday and the midnight out of the week.
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('W1', 'Hafta', 'Week', 1)"_s);
        // Each start gives 401 hellos over 200 minutes, so 23:00 runs to 02:20 on the next day and
        // 22:00 to 01:20. The hellos thus begin before the midnight and go on after it.
        for (const QString& from : {u"2024-03-10 23:00:00"_s, u"2024-03-13 22:00:00"_s, u"2024-03-17 23:00:00"_s}) {
            admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT 'W1', DATE(T), T FROM (SELECT "
                       "TIMESTAMP('%1') + INTERVAL seq * 30 SECOND AS T FROM seq_0_to_400) S"_s.arg(from));
            // The parts begin 30 minutes and 30 seconds after the hellos and number 91, one a
            // minute. From 23:00 they run from 23:30:30 to 01:00:30, and from 22:00 they run from
            // 22:30:30 to 00:30:30, always within the hellos.
            admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT 'W1', "
                       "DATE(T), T, 'X', 1, 60 FROM (SELECT TIMESTAMP('%1') + INTERVAL 30 MINUTE + INTERVAL seq "
                       "MINUTE + INTERVAL 30 SECOND AS T FROM seq_0_to_90) S"_s.arg(from));
        }
        // Ten minutes of parts from Tuesday's very first second on.
        admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT 'W1', '2024-03-12', "
                   "'2024-03-12 00:00:00' + INTERVAL seq * 30 SECOND FROM seq_0_to_20"_s);
        // The first of these ten rows has midnight itself as its TIMEID, which puts a record
        // exactly on the day boundary. The 21 hellos above reach 00:10:00 and so cover the last
        // part at 00:09:00.
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT 'W1', "
                   "'2024-03-12', '2024-03-12 00:00:00' + INTERVAL seq MINUTE, 'Y', 1, 45 FROM seq_0_to_9"_s);
        // The day before and the C1 machine must not leak in.
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
                   "('P1', '2024-03-04', '2024-03-04 12:00:00', 'X', 1, 60), "
                   "('C1', '2024-03-05', '2024-03-05 12:00:00', 'X', 1, 60)"_s);
    }
    void SetUp() override
    {
        DbFixture::SetUp();
        // Only the ID is given, so the filter columns keep their table defaults. Tests that want
        // other filters must use REPLACE or delete this row first, as it is already there when
        // they start.
        admin.exec(u"INSERT INTO ayarlar (ID) VALUES (1)"_s);
    }

    const QDateTime day = at(u"2024-03-05 00:00:00"_s);
};

// The lengths add up to the full 86400 s. Read as times, the first grey ends at 07:59:50, the red
// wait at 10:00:00, the green work at 11:00:01 and the second red at 16:00:01, and grey fills the
// rest up to midnight.
const std::vector<Seg> kP1Day{{S::gray, 28790}, {S::red, 7210}, {S::green, 3601}, {S::red, 18000}, {S::gray, 28799}};

} // namespace

TEST_F(WorkTimelinesTest, ActiveMachinesOfTheTypeByName)
{
    const QList<MachineTimeline> got = run(loadWorkTimelines(*db, u"Pres"_s, day));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].machineId, u"P2"_s);
    EXPECT_EQ(got[0].machineText, u"A-Pres"_s);
    // P2 has no log rows, yet it is still listed, with one grey segment for the whole day instead
    // of an empty list.
    expectSegments(got[0].segments, {{S::gray, 86400}});
    EXPECT_EQ(got[1].machineId, u"P1"_s);
    EXPECT_EQ(got[1].machineText, u"Pres 1"_s);
    expectSegments(got[1].segments, kP1Day);
    // Two machines are served by four statements in total, two of which are the procedure calls
    // checked below. Reading by type therefore makes one call of each procedure, not one per
    // machine.
    EXPECT_EQ(statements.size(), 4);
    // Ordering by ID keeps the sequence of the calls, so hello runs must be asked for before
    // parts. The type is filled and the machine is null here; the read of a single machine does
    // the reverse.
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PROC_NAME, ARGS ORDER BY ID SEPARATOR ' | ') FROM proc_calls"_s),
              uR"(WORKING_HELLO_RUNS["2024-03-05", 60, "Pres", null] | WORKING_PARTS["2024-03-05", "Pres", null])"_s);
}

TEST_F(WorkTimelinesTest, OneMachineWithTheSettingsFilters)
{
    struct Case {
        const char* name;
        QString settings;
        std::vector<Seg> want;
    };
    // The first case expects the same day as the settings row with defaults. In the second the
    // green hour of 3601 s is shorter than 70 minutes, so it merges with the red on both sides:
    // 7210 + 3601 + 18000 = 28811 s, and the day still sums to 86400.
    const std::vector<Case> cases{
        {"no settings row: 300 s and 5 min", u"DELETE FROM ayarlar"_s, kP1Day},
        {"an hour of work below 70 minutes joins the wait before it",
         u"REPLACE INTO ayarlar (ID, HISTORY_GRAPH_FILTER_MINUTE) VALUES (1, 70)"_s,
         {{S::gray, 28790}, {S::red, 28811}, {S::gray, 28799}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded calls are emptied for each case; otherwise the second case would also see
        // the two calls of the first.
        admin.exec(u"DELETE FROM proc_calls"_s);
        admin.exec(c.settings);
        const std::optional<MachineTimeline> got = run(loadMachineWorkTimeline(*db, u"P1"_s, day));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->machineId, u"P1"_s);
        expectSegments(got->segments, c.want);
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PROC_NAME, ARGS ORDER BY ID SEPARATOR ' | ') FROM proc_calls"_s),
                  uR"(WORKING_HELLO_RUNS["2024-03-05", 60, null, "P1"] | WORKING_PARTS["2024-03-05", null, "P1"])"_s);
    }
}

// The week in one read is the seven day reads, day by day, with the machine and settings read once for all.
TEST_F(WorkTimelinesTest, AWeekReadEqualsItsSevenDayReads)
{
    // REPLACE is needed because SetUp has already inserted row 1. With both filters set
    // explicitly, the week read and the day reads below have to apply the same settings to come
    // out equal.
    admin.exec(u"REPLACE INTO ayarlar (ID, HISTORY_GRAPH_FILTER_SECOND, HISTORY_GRAPH_FILTER_MINUTE) VALUES "
               "(1, 120, 3)"_s);
    const QDate monday(2024, 3, 11);
    const std::optional<QList<MachineTimeline>> week = run(loadMachineWorkTimelines(*db, u"W1"_s, monday, 7));
    ASSERT_TRUE(week);
    ASSERT_EQ(week->size(), 7);
    // Two statements serve the whole week and two more each day, so 2 + 7 * 2 = 16. Reading
    // machine or settings again for every day would raise the count.
    EXPECT_EQ(takeStatements().size(), 2 + 7 * 2);
    QStringList calls;
    for (int d = 0; d < 7; ++d)
        calls << uR"(WORKING_HELLO_RUNS["%1", 60, null, "W1"] | WORKING_PARTS["%1", null, "W1"])"_s.arg(
            monday.addDays(d).toString(Qt::ISODate));
    // This check has to stand before the loop of single-day reads, because those record further
    // calls in the same table.
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PROC_NAME, ARGS ORDER BY ID SEPARATOR ' | ') FROM proc_calls"_s),
              calls.join(u" | "_s));

    for (int d = 0; d < 7; ++d) {
        const QDate date = monday.addDays(d);
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        // A valid date with an empty time gives a QDateTime at midnight, the same form as the day
        // member.
        const std::optional<MachineTimeline> one = run(loadMachineWorkTimeline(*db, u"W1"_s, QDateTime(date, {})));
        ASSERT_TRUE(one);
        EXPECT_EQ((*week)[d].machineId, one->machineId);
        EXPECT_EQ((*week)[d].machineText, u"Hafta"_s);
        // Compares states and lengths without a tolerance, so both ways of reading must reach
        // their segments by the same arithmetic.
        EXPECT_EQ((*week)[d].segments, one->segments);
        // The days with work at a midnight are more than one grey day; the others are that alone.
        const bool worked = d == 0 || d == 1 || d == 2 || d == 3 || d == 6;
        EXPECT_EQ((*week)[d].segments.size() > 1, worked);
    }
    // Work up to the week's first midnight: Monday does not start grey; past its last: Sunday does not end grey.
    EXPECT_NE(week->front().segments.front().state, WorkState::gray);
    EXPECT_NE(week->back().segments.back().state, WorkState::gray);

    // An inactive or unknown machine has no days; no days at all read nothing of the days.
    EXPECT_FALSE(run(loadMachineWorkTimelines(*db, u"P3"_s, monday, 7)));
    // The id contains a quote and a condition that is true for every row. Taken as plain text it
    // matches no machine, so the result is empty like that of an unknown id.
    EXPECT_FALSE(run(loadMachineWorkTimelines(*db, u"' OR 1=1 -- "_s, monday, 7)));
    takeStatements();
    // Zero days for an active machine gives an empty list, not a missing result. A caller can thus
    // tell "no days asked for" from "no such machine".
    const std::optional<QList<MachineTimeline>> none = run(loadMachineWorkTimelines(*db, u"W1"_s, monday, 0));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(takeStatements().size(), 2);
}

TEST_F(WorkTimelinesTest, NothingMoreIsReadWithoutMachines)
{
    EXPECT_FALSE(run(loadMachineWorkTimeline(*db, u"P3"_s, day))); // not active
    EXPECT_FALSE(run(loadMachineWorkTimeline(*db, u"' OR 1=1 -- "_s, day)));
    EXPECT_TRUE(run(loadWorkTimelines(*db, u"Yok"_s, day)).isEmpty());
    // Three loads send three statements in all, so a load that finds no machine ends before the
    // settings or the procedures are read.
    EXPECT_EQ(statements.size(), 3);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM proc_calls"_s), u"0"_s);
}

// Feeds hand-made rows straight to the pairing function, so it needs neither the fixture nor a
// database. The rows count in the order given, and nothing sorts them here.
TEST(WorkTimelineRows, RunPairingByOrderAlone)
{
    struct Case {
        const char* name;
        Rows rows;
        QHash<QString, QList<std::pair<qint64, qint64>>> want;
    };
    // A start flag sets the pending start and an end flag closes a run with it. That start is not
    // kept per machine: in the third case A's 10 has already made the run 10 to 20 and is used
    // again for B's end at 30. With no start seen it is 0, and an unreadable second also reads as
    // 0, which gives 0 to 70 in the last case.
    const std::vector<Case> cases{
        {"runs of one machine",
         {helloRow(u"A"_s, 10, 1, 0), helloRow(u"A"_s, 100, 0, 1), helloRow(u"A"_s, 200, 1, 0),
          helloRow(u"A"_s, 300, 0, 1)},
         {{u"A"_s, {{10, 100}, {200, 300}}}}},
        {"a run end before any start begins at 0", {helloRow(u"B"_s, 50, 0, 1)}, {{u"B"_s, {{0, 50}}}}},
        {"a machine without its own start takes the last start seen",
         {helloRow(u"A"_s, 10, 1, 0), helloRow(u"A"_s, 20, 0, 1), helloRow(u"B"_s, 30, 0, 1)},
         {{u"A"_s, {{10, 20}}}, {u"B"_s, {{10, 30}}}}},
        {"a lone record is a run of one second", {helloRow(u"A"_s, 40, 1, 1)}, {{u"A"_s, {{40, 40}}}}},
        {"missing id and unreadable second",
         {helloRow(QVariant(), u"x"_s, 1, 0), helloRow(QVariant(), 70, 0, 1)},
         {{QString(), {{0, 70}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QHash<QString, QList<HelloRun>> got = pairHelloRuns(c.rows);
        ASSERT_EQ(got.size(), c.want.size());
        for (auto it = c.want.cbegin(); it != c.want.cend(); ++it) {
            // value() yields an empty list for a machine that is absent, so the size check below
            // reports it by its key before the loop can index anything.
            const QList<HelloRun> runs = got.value(it.key());
            ASSERT_EQ(runs.size(), it.value().size()) << it.key().toStdString();
            for (qsizetype i = 0; i < runs.size(); ++i) {
                EXPECT_EQ(runs[i].start, it.value()[i].first);
                EXPECT_EQ(runs[i].end, it.value()[i].second);
            }
        }
    }
}

// The first row carries its decimals as text and must keep the fractions. The second has a text or
// a null in each number column and must still yield a record, with zeros, instead of being
// dropped.
TEST(WorkTimelineRows, RecordsWithUnreadableNumbers)
{
    const Rows rows{RowValues::fromMap({{u"MACHINEID"_s, u"A"_s},
                                        {u"STARTSEC"_s, 10},
                                        {u"TIMEIDSEC"_s, 70},
                                        {u"DURATION"_s, u"60.5"_s},
                                        {u"ORTALAMA"_s, u"12.25"_s}}),
                    RowValues::fromMap({{u"MACHINEID"_s, u"A"_s},
                                        {u"STARTSEC"_s, u"?"_s},
                                        {u"TIMEIDSEC"_s, QVariant()},
                                        {u"DURATION"_s, QVariant()},
                                        {u"ORTALAMA"_s, u"abc"_s}})};
    const QList<WorkRecord> got = groupWorkRecords(rows).value(u"A"_s);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].start, 10);
    EXPECT_EQ(got[0].end, 70);
    // Exact comparison works here because 60.5 and 12.25 have exact binary forms; a value such as
    // 0.1 would be a poorer choice.
    EXPECT_EQ(got[0].duration, 60.5);
    EXPECT_EQ(got[0].average, 12.25);
    EXPECT_EQ(got[1].start, 0);
    EXPECT_EQ(got[1].end, 0);
    EXPECT_EQ(got[1].duration, 0.0);
    EXPECT_EQ(got[1].average, 0.0);
}
