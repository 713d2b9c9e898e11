// DB: the stand-in bodies of the production procedures (db/procedures.sql), called the way the program calls
// them: through AppDatabase over TLS, with named parameters. Each test seeds the raw tables, calls, and
// compares the rows with the values worked out by hand. Reading proc_calls through the same connection right
// after a CALL also proves that the CALL's results were drained.

#include "core/errors.h"
#include "data/database.h"
#include "db_test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Table = std::vector<std::vector<std::string>>;

// A cell as compared in the tables: "NULL", a decimal without trailing zeros (4.0000 -> 4), or the text.
std::string cell(const RowValues& row, const QString& column)
{
    const std::optional<QString> value = row.value(column);
    // SQL NULL becomes the word NULL, so an expected table can tell it from an empty text.
    if (!value)
        return "NULL";
    QString text = *value;
    // Matches only numbers with a fraction. A whole number such as 100 keeps its zeros, and dates
    // and times pass unchanged.
    static const QRegularExpression decimal(u"^-?\\d+\\.\\d+$"_s);
    if (decimal.match(text).hasMatch()) {
        // Zeros go first and the point after them: 1.2500 becomes 1.25, and 4.0000 becomes "4."
        // and then 4. The match above guarantees a point, which stops the loop before it can eat
        // the zeros of a whole part such as 20.
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text.toStdString();
}

// Keeps the order of the rows as the server gave it, so comparing two tables also checks the
// sorting of a procedure. Columns not named are ignored.
Table table(const Rows& rows, const QStringList& columns)
{
    Table out;
    for (const RowValues& row : rows) {
        std::vector<std::string> line;
        for (const QString& c : columns)
            line.push_back(cell(row, c));
        out.push_back(line);
    }
    return out;
}

// A value for a seeding statement built from the test's own constants: NULL for an empty text.
QString lit(const QString& text)
{
    // The text goes in as it is, so a constant passed here must not contain an apostrophe.
    return text.isEmpty() ? u"NULL"_s : u"'"_s + text + u"'"_s;
}

// One CALL with the rows and the recorded arguments it must give.
struct CallCase {
    const char* name;
    QString statement;
    QVariantMap params;
    // Names of all result columns in their order. They are compared only when the call gives a
    // row, because the names are read from the first row.
    QStringList columns;
    // Expected rows in the order of the result, with cells written as cell() writes them.
    Table rows;
    // The arguments as proc_calls holds them, a JSON array: dates are texts, a missing value is
    // null and false is 0.
    std::string args;
};

// Seeds go in through the admin connection and the calls through the program's own AppDatabase.
// The two are separate sessions, so a clock frozen for the calls does not touch the seeding.
class ProceduresTest : public ::testing::Test {
protected:
    // Done once for the suite; between the tests SetUp only empties the tables they write.
    static void SetUpTestSuite() { resetDatabase(); }

    void SetUp() override
    {
        // Rows left by an earlier test would change sums, means and the recorded calls, so every
        // test begins with these tables empty.
        for (const char* t : {"proc_calls", "hellolog", "mylog", "combinedlog", "machines", "parts", "ekranlar",
                              "vardiya", "personel_plan", "personelmachines", "vclekran_vardiya", "workorder_machines", "workorders"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        // The settings row is kept and set back, not deleted. A test that needs another shortest
        // cycle sets it itself, for example 35 in seedLiveFloor.
        admin.exec(u"UPDATE ayarlar SET DURATION_MIN = 1"_s);
        // A database opened for each test starts with a running clock, whatever time the test
        // before had frozen.
        db = openTestDatabase(folder);
    }
    void TearDown() override
    {
        // db is still empty when SetUp failed before it was opened.
        if (db)
            run(db->close());
    }

    // Runs the statements one after the other in the order given, through the admin connection.
    void seed(std::initializer_list<QString> statements)
    {
        for (const QString& s : statements)
            admin.exec(s);
    }

    // The server's clock of the program's session stands still at this local time.
    void freezeClock(const QString& localTime)
    {
        // The local time is turned into the epoch value that the session variable takes. From then
        // on NOW() stands still in this session, so expected values can be worked out to the
        // second.
        run(db->execute(u"SET timestamp = UNIX_TIMESTAMP(:T)"_s, {{u"T"_s, localTime}}));
    }

    // Parameters are bound by name; the keys of the map leave out the colon that the statement
    // carries.
    Rows call(const QString& statement, const QVariantMap& params = {}) { return run(db->query(statement, params)); }

    // The live procedure as the live page calls it.
    Rows liveScreen(const QVariant& user, const QVariant& screen)
    {
        // Takes QVariants so that a test can also pass NULL for the user or the screen.
        return call(u"CALL VCLEKRAN_VARDIYA(:USERID, :EKRANID)"_s, {{u"USERID"_s, user}, {u"EKRANID"_s, screen}});
    }

    // The calls recorded so far, read through the program's connection.
    Table recordedCalls()
    {
        // ORDER BY ID gives the calls in the order in which they were recorded.
        return table(run(db->query(u"SELECT PROC_NAME, ARGS FROM proc_calls ORDER BY ID"_s)),
                     {u"PROC_NAME"_s, u"ARGS"_s});
    }

    // Runs each case and checks its rows, its columns and its trace in proc_calls. Emptying
    // proc_calls before every case lets the last check demand exactly one recorded call.
    void expectCalls(const std::vector<CallCase>& cases)
    {
        for (const CallCase& c : cases) {
            SCOPED_TRACE(c.name);
            admin.exec(u"DELETE FROM proc_calls"_s);
            const Rows rows = call(c.statement, c.params);
            EXPECT_EQ(table(rows, c.columns), c.rows);
            // An empty result offers no row to read column names from, so the names go unchecked
            // there.
            if (!rows.isEmpty()) {
                EXPECT_EQ(rows[0].columns(), c.columns);
            }
            // Cuts the procedure's name out of the statement: "CALL GRAPH_PARTS(:STARTDATE, ..."
            // gives "GRAPH_PARTS(:STARTDATE," after the first cut and GRAPH_PARTS after the
            // second. A statement therefore needs one space after CALL and the bracket right after
            // the name.
            const std::string name = c.statement.section(u' ', 1, 1).section(u'(', 0, 0).toStdString();
            EXPECT_EQ(recordedCalls(), (Table{{name, c.args}}));
        }
    }

    AdminConnection admin;
    TempFolder folder;
    // Declared after folder, so it is destroyed before the folder it was opened with.
    std::unique_ptr<AppDatabase> db;
};

// ---------------------------------------------------------------------------
// Live values
// ---------------------------------------------------------------------------

const QStringList kLiveColumns{u"MACHINEID"_s,
                               u"MACHINETEXT"_s,
                               u"PARTID"_s,
                               u"PARCA"_s,
                               u"YUZDELIK"_s,
                               u"ADET2"_s,
                               u"UNIT"_s,
                               u"COUNTDECIMALS"_s,
                               u"KATSAYI"_s,
                               u"LASTDURATION"_s,
                               u"TARGETDURATION"_s,
                               u"ORTALAMA"_s,
                               u"LASTHELLO_EPOCH"_s,
                               u"LASTPARTDATE_EPOCH"_s,
                               u"ZAMAN_EPOCH"_s};

// Screen E1 of "ali": Pres 1 runs P-1 (target 20 s, kg with 1 decimal) under coefficient 2 in the shift
// 06:00-14:00; M2 has nothing at all; M3 is inactive; M4 exists only on another screen.
void seedLiveFloor(AdminConnection& admin)
{
    // The times are laid around 10:00:00 on 2024-03-05, four hours into the morning shift, so a
    // test using this floor freezes the clock there. Other times would change the expected share,
    // count and mean.
    for (const QString& s : {
             // Replaces the 1 from SetUp. With 35 the cycle of 30 s drops out of the mean, while
             // the one of 40 s stays in with its full length although only 20 s of it lie in the
             // shift.
             u"UPDATE ayarlar SET DURATION_MIN = 35"_s,
             u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
             "('Sabah', '06:00', '14:00', '2024-01-01'), ('Akşam', '14:00', '22:00', '2024-01-01'), "
             "('Gece', '22:00', '06:00', '2024-01-01')"_s,
             u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION, COUNTDECIMALS, UNIT) VALUES "
             "('P-1', 'Flanş', 20, 1, 'kg')"_s,
             u"INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE, LASTPART, LASTKATSAYI, SERVER_IP) VALUES "
             "('M1', 'Pres 1', 1, 'P-1', 2, '10.0.0.5'), ('M2', NULL, 1, NULL, 1, '10.0.0.5'), "
             "('M3', 'Eski pres', 0, NULL, 1, '10.0.0.5'), ('M5', 'Torna', 1, NULL, 1, '10.0.0.6')"_s,
             u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('ali', 'E1', 'M1'), ('ali', 'E1', 'M2'), "
             "('ali', 'E1', 'M3'), ('ali', 'E2', 'M4'), ('veli', 'E1', 'M5')"_s,
             // The last hello before now is 09:59:50; the one at 10:00:30 has not happened yet.
             u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('M1', '2024-03-05', '2024-03-05 09:59:30'), "
             "('M1', '2024-03-05', '2024-03-05 09:59:50'), ('M1', '2024-03-05', '2024-03-05 10:00:30')"_s,
             // Before the shift (not counted, below DURATION_MIN); 20 of its 40 s fall into the shift; another
             // part (work time only); the last record; one after now.
             u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
             "('M1', '2024-03-05', '2024-03-05 05:59:00', 'P-1', 2, 30), "
             "('M1', '2024-03-05', '2024-03-05 06:00:20', 'P-1', 2, 40), "
             "('M1', '2024-03-05', '2024-03-05 08:00:00', 'P-0', 1, 100), "
             "('M1', '2024-03-05', '2024-03-05 09:59:00', 'P-1', 2, 60), "
             "('M1', '2024-03-05', '2024-03-05 10:05:00', 'P-1', 2, 60)"_s,
         })
        admin.exec(s);
}

TEST_F(ProceduresTest, LiveScreenRowsComeFromTheRawRecordsOfTheShift)
{
    seedLiveFloor(admin);
    freezeClock(u"2024-03-05 10:00:00"_s);
    // The epoch is taken from the server under the frozen clock, so the checks of the epoch
    // columns do not depend on a time zone.
    const qint64 now = call(u"SELECT UNIX_TIMESTAMP() AS E"_s)[0].intOf(u"E"_s);

    const Rows rows = liveScreen(u"ali"_s, u"E1"_s);

    // Must stop the test on a wrong count, because the rows are read by index below.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].columns(), kLiveColumns);
    // 180 s of cycles (20 + 100 + 60) in the 4 h of the shift: 1.25 %; P-1 made 2 records x 2 pieces;
    // the mean of the last cycles not below 35 s: (40 + 100 + 60) / 3.
    const Table expected{
        {"M2", "M2", "NULL", "NULL", "0", "0", "NULL", "NULL", "1", "NULL", "NULL", "NULL"},
        {"M1", "Pres 1", "P-1", "Flanş", "1.25", "4", "kg", "1", "2", "60", "20", "66.6667"},
    };
    // The first twelve columns are compared as a table; the three epoch columns follow as
    // differences from now. M2 has no text and shows its id instead, and it is expected before
    // Pres 1.
    EXPECT_EQ(table(rows, kLiveColumns.mid(0, 12)), expected);

    EXPECT_EQ(rows[1].intOf(u"ZAMAN_EPOCH"_s), now);
    // The hello of 10:00:30 and the record of 10:05:00 are later than the frozen clock. If they
    // were counted, this difference and the next would be negative instead of 10 and 60.
    EXPECT_EQ(now - rows[1].intOf(u"LASTHELLO_EPOCH"_s), 10);
    EXPECT_EQ(now - rows[1].intOf(u"LASTPARTDATE_EPOCH"_s), 60);
    EXPECT_EQ(rows[0].intOf(u"ZAMAN_EPOCH"_s), now);
    // A machine without hellos or records must give NULL here, not an epoch of 0.
    EXPECT_TRUE(rows[0].isNull(u"LASTHELLO_EPOCH"_s));
    EXPECT_TRUE(rows[0].isNull(u"LASTPARTDATE_EPOCH"_s));

    EXPECT_EQ(recordedCalls(), (Table{{"VCLEKRAN_VARDIYA", R"(["ali", "E1"])"}}));
}

TEST_F(ProceduresTest, LiveScreenListsOnlyTheActiveMachinesOfThatScreen)
{
    seedLiveFloor(admin);
    freezeClock(u"2024-03-05 10:00:00"_s);
    struct Case {
        const char* name;
        QVariant user;
        QVariant screen;
        Table machines;
    };
    // M3 is on screen E1 but inactive, so it drops out. Screen E2 names M4 alone, which has no
    // machines row, so nothing is left. The screen id E1 belongs to two users, and each sees only
    // the machines listed under their own name. A NULL user matches no screen.
    const std::vector<Case> cases{
        {"inactive machine left out", u"ali"_s, u"E1"_s, {{"M2"}, {"M1"}}},
        {"screen of a machine without machines row", u"ali"_s, u"E2"_s, {}},
        {"another user's screen of the same id", u"veli"_s, u"E1"_s, {{"M5"}}},
        {"unknown screen", u"ali"_s, u"E9"_s, {}},
        {"no user", QVariant(), u"E1"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows rows = liveScreen(c.user, c.screen);
        EXPECT_EQ(table(rows, {u"MACHINEID"_s}), c.machines);
    }
}

TEST_F(ProceduresTest, LiveShiftRunsFromTheStartOfTheShiftHoldingNow)
{
    // The time is the end of a cycle and the duration its length in seconds, so the cycle began
    // that much earlier. A cycle ending at 22:00:30 after 84 s has 30 s in a shift that starts at
    // 22:00.
    struct Record {
        QString time;
        double duration;
    };
    struct Case {
        const char* name;
        QString shifts; // VALUES of vardiya rows: name, start, end, first and last day
        QString now;
        std::vector<Record> records;
        // Expected share of the elapsed shift time spent in cycles, in percent.
        std::string yuzdelik;
        // Expected pieces: twice the number of records inside the shift, since every record is
        // written with coefficient 2.
        std::string adet2;
        // Expected mean cycle. Unlike the share and the pieces it also takes records from before
        // the shift.
        std::string ortalama;
    };
    // In the first case the mean is (50 + 84 + 114) / 3 = 82.6667 with the record from before
    // 22:00, while the pieces count two records. Without a shift, 90 s in the hour since midnight
    // make 2.5 %. With the expired shift in use the day would count from 09:00 and miss the record
    // of 08:00. A shift that has just begun gives 0 % and no division by zero. In the capped case
    // 90 s of cycles stand against 60 s elapsed, which would be 150 %.
    const std::vector<Case> cases{
        // 22:00:30 counts 30 of its 84 s, 01:00 all 114: 144 s of 4 h.
        {"night shift begun the evening before",
         u"('Gece', '22:00', '6', '2024-01-01', NULL)"_s,
         u"2024-03-06 02:00:00"_s,
         {{u"2024-03-05 21:59:00"_s, 50}, {u"2024-03-05 22:00:30"_s, 84}, {u"2024-03-06 01:00:00"_s, 114}},
         "1",
         "4",
         "82.6667"},
        {"no shift holds now: the day counts from midnight",
         u"('Sabah', '06:00', '14:00', '2024-01-01', NULL)"_s,
         u"2024-03-05 01:00:00"_s,
         {{u"2024-03-04 23:59:00"_s, 50}, {u"2024-03-05 00:30:00"_s, 90}},
         "2.5",
         "2",
         "70"},
        {"a definition that has expired is not used",
         u"('Sabah', '06:00', '14:00', '2024-01-01', NULL), ('Eski', '09:00', '11:00', '2024-01-01', '2024-02-01')"_s,
         u"2024-03-05 10:00:00"_s,
         {{u"2024-03-05 08:00:00"_s, 144}},
         "1",
         "2",
         "144"},
        {"shift just begun: nothing elapsed",
         u"('Sabah', '06:00', '14:00', '2024-01-01', NULL)"_s,
         u"2024-03-05 06:00:00"_s,
         {{u"2024-03-05 06:00:00"_s, 30}},
         "0",
         "2",
         "30"},
        {"cycles beyond the elapsed time are capped at 100",
         u"('Sabah', '06:00', '14:00', '2024-01-01', NULL)"_s,
         u"2024-03-05 06:01:00"_s,
         {{u"2024-03-05 06:00:30"_s, 30}, {u"2024-03-05 06:01:00"_s, 60}},
         "100",
         "4",
         "45"},
        // 1360 s of cycles in 6 h: 6.30 %; the long first cycle is older than the last 10.
        {"the mean covers the last 10 cycles",
         u"('Sabah', '06:00', '14:00', '2024-01-01', NULL)"_s,
         u"2024-03-05 12:00:00"_s,
         {{u"2024-03-05 08:00:00"_s, 1000},
          {u"2024-03-05 09:00:00"_s, 36},
          {u"2024-03-05 09:01:00"_s, 36},
          {u"2024-03-05 09:02:00"_s, 36},
          {u"2024-03-05 09:03:00"_s, 36},
          {u"2024-03-05 09:04:00"_s, 36},
          {u"2024-03-05 09:05:00"_s, 36},
          {u"2024-03-05 09:06:00"_s, 36},
          {u"2024-03-05 09:07:00"_s, 36},
          {u"2024-03-05 09:08:00"_s, 36},
          {u"2024-03-05 09:09:00"_s, 36}},
         "6.3",
         "22",
         "36"},
    };
    // The machine and its screen stay the same for all cases; the loop replaces only shifts and
    // records.
    seed({u"INSERT INTO machines (MACHINEID, MACHINETEXT, LASTPART, LASTKATSAYI) VALUES ('M1', 'Pres 1', 'P-1', 2)"_s,
          u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('ali', 'E1', 'M1')"_s});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the shifts of the case before would still be valid and could hold the new
        // time.
        admin.exec(u"DELETE FROM vardiya"_s);
        admin.exec(u"DELETE FROM mylog"_s);
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) "
                   "VALUES "_s
                   + c.shifts);
        // The day column is derived from the record's own time, so the records of a night shift
        // fall on two dates, as in the first case.
        for (const Record& r : c.records)
            admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
                       "('M1', DATE('%1'), '%1', 'P-1', 2, %2)"_s.arg(r.time)
                           .arg(r.duration));
        freezeClock(c.now);
        const Rows rows = liveScreen(u"ali"_s, u"E1"_s);
        // One machine on the screen means one row, also when nothing has elapsed. A failure here
        // ends the whole test, not just the case.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(cell(rows[0], u"YUZDELIK"_s), c.yuzdelik);
        EXPECT_EQ(cell(rows[0], u"ADET2"_s), c.adet2);
        EXPECT_EQ(cell(rows[0], u"ORTALAMA"_s), c.ortalama);
    }
}

TEST_F(ProceduresTest, ShiftStartIsTheLatestStartOfAValidShiftHoldingTheTime)
{
    // Sabah and Yeni overlap on purpose from 2024-03-06 on, and Eski overlaps Sabah until its last
    // day in February, so the choice between two valid shifts is tested.
    seed({u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) VALUES "
          "('Sabah', '06:00', '14:00', '2024-01-01', NULL), ('Akşam', '14:00', '22:00', '2024-01-01', NULL), "
          "('Gece', '22:00', '06:00', '2024-01-01', NULL), ('Eski', '09:00', '11:00', '2024-01-01', '2024-02-01'), "
          "('Yeni', '10:30', '12:00', '2024-03-06', NULL)"_s});
    // Fixes the server's date one day before the latest case, which asks for a time on 2024-03-08.
    freezeClock(u"2024-03-07 12:00:00"_s);
    struct Case {
        QString time;
        std::string start;
    };
    // A shift holds its start but not its end: 13:59:59 still belongs to 06:00, and 14:00:00 to
    // the next shift. At 02:00 the night shift of the day before holds, so the answer has the
    // earlier date. At 11:00 on 2024-03-06 both 06:00 and 10:30 qualify and the later start wins;
    // at 12:00 the shorter shift is over and 06:00 holds again. Before the first day of all
    // definitions the answer is NULL.
    const std::vector<Case> cases{
        {u"2024-03-05 10:00:00"_s, "2024-03-05 06:00:00"},
        {u"2024-03-05 13:59:59"_s, "2024-03-05 06:00:00"},
        {u"2024-03-05 14:00:00"_s, "2024-03-05 14:00:00"},
        {u"2024-03-05 23:00:00"_s, "2024-03-05 22:00:00"},
        {u"2024-03-05 02:00:00"_s, "2024-03-04 22:00:00"},
        {u"2024-03-06 11:00:00"_s, "2024-03-06 10:30:00"},
        {u"2024-03-06 12:00:00"_s, "2024-03-06 06:00:00"},
        {u"2024-01-15 10:00:00"_s, "2024-01-15 09:00:00"},
        {u"2023-12-31 10:00:00"_s, "NULL"},
        {u"2024-03-08 11:00:00"_s, "2024-03-08 10:30:00"}, // after the server's date: an open end holds on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toStdString());
        // A SELECT of a function without a table gives exactly one row, so the index 0 exists even
        // when the value is NULL.
        EXPECT_EQ(cell(call(u"SELECT shift_start_at(:T) AS S"_s, {{u"T"_s, c.time}})[0], u"S"_s), c.start);
    }
}

TEST_F(ProceduresTest, PrepareGivesRowsThatUpsertIntoTheLiveTable)
{
    seedLiveFloor(admin);
    freezeClock(u"2024-03-05 10:00:00"_s);

    // This call chooses machines by server address, not by user and screen. The inactive M3 is
    // therefore in the result, although the live screen leaves it out, and the rows are expected
    // in the order of the machine ids.
    const Rows rows = call(u"CALL VCLEKRAN_PREPARE_VARDIYA(:SERVERIP, :DEBUG)"_s,
                           {{u"SERVERIP"_s, u"10.0.0.5"_s}, {u"DEBUG"_s, false}});
    EXPECT_EQ(table(rows, {u"MACHINEID"_s, u"SERVER_IP"_s, u"YUZDELIK"_s, u"ADET2"_s}),
              (Table{{"M1", "10.0.0.5", "1.25", "4"}, {"M2", "10.0.0.5", "0", "0"}, {"M3", "10.0.0.5", "0", "0"}}));
    EXPECT_EQ(recordedCalls(), (Table{{"VCLEKRAN_PREPARE_VARDIYA", R"(["10.0.0.5", 0])"}}));

    // Every column of a row is a column of the live table, so the row upserts as the program writes it.
    QStringList tableColumns;
    for (const auto& r : admin.rows(u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                    "'Talvoro' AND TABLE_NAME = 'vclekran_vardiya' ORDER BY ORDINAL_POSITION"_s))
        tableColumns.append(r[0]);
    // Compares names and order with the table's own columns. It has to stop the test on a
    // difference, because the INSERT below is built from these names.
    ASSERT_EQ(rows[0].columns(), tableColumns);

    const QStringList& columns = rows[0].columns();
    QStringList names, updates;
    QVariantMap params;
    // Builds the column list, the placeholders and the update list in one pass, so that they stay
    // in step. The closing X keeps one placeholder from being the beginning of another, as :V1
    // would be of :V10.
    for (int i = 0; i < columns.size(); ++i) {
        names.append(u":V%1X"_s.arg(i));
        const std::optional<QString> v = rows[0].value(columns[i]);
        // A missing value is bound as a null QVariant, so NULL reaches the table as NULL and not
        // as an empty text.
        params.insert(u"V%1X"_s.arg(i), v ? QVariant(*v) : QVariant());
        // MACHINEID is the key by which the existing row is found, so it is not among the columns
        // to update.
        if (columns[i] != u"MACHINEID"_s)
            updates.append(columns[i] + u"=VALUES("_s + columns[i] + u")"_s);
    }
    const QString upsert = u"INSERT INTO vclekran_vardiya ("_s + columns.join(u", "_s) + u") VALUES ("_s
        + names.join(u", "_s) + u") ON DUPLICATE KEY UPDATE "_s + updates.join(u", "_s);
    // The first run inserts the row. The second meets the same key and takes the update branch, so
    // the table must still hold one row afterwards.
    run(db->execute(upsert, params));
    run(db->execute(upsert, params));
    // These texts come straight from the admin connection and not through cell(), so the decimals
    // keep their zeros, as in 4.0000.
    EXPECT_EQ(admin.rows(u"SELECT MACHINEID, PARCA, YUZDELIK, ADET2, ORTALAMA FROM vclekran_vardiya"_s),
              (std::vector<std::vector<QString>>{{u"M1"_s, u"Flanş"_s, u"1.25"_s, u"4.0000"_s, u"66.6667"_s}}));

    // Another server's machines only; a server without machines gives no row.
    EXPECT_EQ(table(call(u"CALL VCLEKRAN_PREPARE_VARDIYA(:SERVERIP, :DEBUG)"_s,
                         {{u"SERVERIP"_s, u"10.0.0.6"_s}, {u"DEBUG"_s, false}}),
                    {u"MACHINEID"_s}),
              (Table{{"M5"}}));
    EXPECT_TRUE(call(u"CALL VCLEKRAN_PREPARE_VARDIYA(:SERVERIP, :DEBUG)"_s,
                     {{u"SERVERIP"_s, u"10.0.0.9"_s}, {u"DEBUG"_s, false}})
                    .isEmpty());
}

// ---------------------------------------------------------------------------
// Hourly summaries
// ---------------------------------------------------------------------------

const QStringList kCombinedColumns{u"MACHINEID"_s, u"TARIH"_s,         u"SAAT"_s,       u"PARTID"_s,   u"ADET"_s,
                                   u"ADET2"_s,     u"ORTALAMA_SURE"_s, u"POWERON_SN"_s, u"YESIL_SN"_s, u"KIRMIZI_SN"_s};

TEST_F(ProceduresTest, CombinedLogRecomputesOneHourFromHellosAndRecords)
{
    // Two hellos at most 60 s apart count as time switched on between them, cut to the hour. From
    // 10:00:30 the sequence gives 30 hellos and so 29 gaps of 60 s, 1740 s. The hello of 10:45:00
    // has no neighbour near enough and adds nothing. The pair 10:59:40 and 11:00:40 adds the 20 s
    // before the full hour.
    seed({
        // M1 is on from 10:00:00 to 10:00:30 (the hello at 09:59:30 is 60 s before), then 29 minutes of
        // hellos every 60 s, then a lone hello, and 20 s again before 11:00: 30 + 1740 + 20 = 1790 s.
        u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('M1', '2024-03-05', '2024-03-05 09:59:30')"_s,
        u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT 'M1', '2024-03-05', "
        "TIMESTAMP('2024-03-05 10:00:30') + INTERVAL seq MINUTE FROM seq_0_to_29"_s,
        u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('M1', '2024-03-05', '2024-03-05 10:45:00'), "
        "('M1', '2024-03-05', '2024-03-05 10:59:40'), ('M1', '2024-03-05', '2024-03-05 11:00:40'), "
        "('M2', '2024-03-05', '2024-03-05 10:00:00'), ('M2', '2024-03-05', '2024-03-05 10:00:45')"_s,
        // 09:59:59 and 11:00:00 lie outside the hour; M3's record has no part, coefficient or cycle.
        u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
        "('M1', '2024-03-05', '2024-03-05 10:10:00', 'P-1', 2, 30), "
        "('M1', '2024-03-05', '2024-03-05 10:20:00', 'P-1', 2, 50), "
        "('M1', '2024-03-05', '2024-03-05 10:25:00', 'P-2', 1, 20), "
        "('M1', '2024-03-05', '2024-03-05 09:59:59', 'P-1', 2, 20), "
        "('M1', '2024-03-05', '2024-03-05 11:00:00', 'P-1', 2, 20), "
        "('M3', '2024-03-05', '2024-03-05 10:30:00', NULL, NULL, NULL)"_s,
        // A stale row of the hour goes; the next hour's row stays.
        u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET) VALUES ('M9', '2024-03-05', 10, 'P-9', 5), "
        "('M9', '2024-03-05', 11, 'P-9', 5)"_s,
    });
    // DEBUG is passed as false and is recorded as 0 in proc_calls.
    const QVariantMap hour{{u"TARIHIN"_s, QDate(2024, 3, 5)}, {u"SAATIN"_s, 10}, {u"DEBUG"_s, false}};

    // 1790 s on, 100 s of cycles: P-1 holds 80 % of the machine's on and waiting time, P-2 20 %.
    const Table expected{
        {"M1", "2024-03-05", "10", "P-1", "2", "4", "40", "1432", "80", "1352"},
        {"M1", "2024-03-05", "10", "P-2", "1", "1", "20", "358", "20", "338"},
        {"M2", "2024-03-05", "10", "NULL", "0", "0", "NULL", "45", "0", "45"},
        {"M3", "2024-03-05", "10", "NULL", "1", "1", "0", "0", "0", "0"},
        {"M9", "2024-03-05", "11", "P-9", "5", "0", "NULL", "0", "0", "0"},
    };
    // Sorted by the whole key of the summary, so the comparison does not depend on the order in
    // which the procedure writes its rows.
    const QString read = u"SELECT * FROM combinedlog ORDER BY TARIH, SAAT, MACHINEID, PARTID"_s;
    // The second run finds the rows of the first. It must replace them; adding to them would
    // double the counts or the rows.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first run" : "run again");
        run(db->execute(u"CALL COMBINEDLOG(:TARIHIN, :SAATIN, :DEBUG)"_s, hour));
        EXPECT_EQ(table(call(read), kCombinedColumns), expected);
    }
    EXPECT_EQ(recordedCalls(),
              (Table{{"COMBINEDLOG", R"(["2024-03-05", 10, 0])"}, {"COMBINEDLOG", R"(["2024-03-05", 10, 0])"}}));
}

TEST_F(ProceduresTest, CombinedLogRefusesAnHourOutsideTheDay)
{
    // A row of the last valid hour. It must outlive all refused calls.
    seed({u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET) VALUES "
          "('M9', '2024-03-05', 23, 'P-9', 5)"_s});
    // One value above the day, one below it and NULL, which a plain comparison with the limits
    // would not catch.
    for (const QVariant& hour : {QVariant(24), QVariant(-1), QVariant()}) {
        SCOPED_TRACE(hour.toString().toStdString());
        try {
            // An exception of another type is not caught here and fails the test as well.
            run(db->execute(u"CALL COMBINEDLOG(:TARIHIN, :SAATIN, :DEBUG)"_s,
                            {{u"TARIHIN"_s, QDate(2024, 3, 5)}, {u"SAATIN"_s, hour}, {u"DEBUG"_s, false}}));
            ADD_FAILURE() << "the call did not fail";
        } catch (const DbServerError& e) {
            // Error 1644 with SQLSTATE 45000 is what SIGNAL raises for a condition declared by the
            // user. It shows that the procedure itself refused the hour, and not that some
            // statement inside it failed.
            EXPECT_EQ(e.code(), 1644);
            EXPECT_EQ(e.sqlState(), u"45000"_s);
        }
    }
    // Still one row: the refusal leaves the existing summary alone.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM combinedlog"_s), u"1"_s);
    // The connection goes on after the failures.
    EXPECT_EQ(recordedCalls().size(), 3u);
}

// ---------------------------------------------------------------------------
// Production graphs and work-order hours (read the hourly summaries)
// ---------------------------------------------------------------------------

void seedSummaries(AdminConnection& admin)
{
    // Only P-1 gets a text. P-2 has no row in parts, so the graphs must fall back to its id as the
    // name.
    admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT) VALUES ('P-1', 'Flanş')"_s);
    // Columns: machine, day, hour, part, records, pieces, mean cycle per record, cycle seconds.
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, YESIL_SN) VALUES "
               "('M1', '2024-03-04', 9, 'P-1', 4, 4, 10, 40), "
               "('M1', '2024-03-05', 10, 'P-1', 2, 4, 40, 80), "
               "('M1', '2024-03-05', 10, 'P-2', 1, 1, 20, 20), "
               "('M1', '2024-03-05', 11, 'P-1', 3, 6, 50, 4000), " // more cycle time than the hour has
               "('M1', '2024-03-05', 12, NULL, 0, 0, NULL, 0), "   // powered on without records
               "('M1', '2024-03-05', 13, NULL, 1, 1, 30, 30), "    // records without a part
               "('M1', '2024-03-05', 14, '', 1, 1, 30, 30), "
               "('M1', '2024-03-06', 8, 'P-1', 1, 2, 36, 36), "
               "('M1', '2024-03-11', 9, 'P-3', 1, 1, 10, 10), "
               "('M2', '2024-03-05', 10, 'P-1', 5, 5, 10, 50), "
               "('M2', '2024-03-05', 10, 'P-1', 1, 2, 10, 10), "   // a second row of the same hour adds up
               "('M2', '2024-03-05', 15, 'P-1', 1, 0, 10, 10)"_s); // pieces 0: no work-order hour
}

TEST_F(ProceduresTest, GraphAndWorkOrderProceduresSumTheHourlySummaries)
{
    // The expected values below are worked out from this floor; a changed or added summary row
    // there shifts sums in several cases at once.
    seedSummaries(admin);
    // Work-order hours are those of parts with an open order: every part here has one, on every machine.
    admin.exec(u"INSERT INTO workorders (ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN) VALUES "
               "('IE-1', 'P-1', 10, '2024-03-01 00:00:00', '2024-04-01'), "
               "('IE-2', 'P-2', 10, '2024-03-01 00:00:00', '2024-04-01'), "
               "('IE-3', 'P-3', 10, '2024-03-01 00:00:00', '2024-04-01')"_s);
    // 2024-03-04 is a Monday and 2024-03-10 the Sunday of the same week, so the record of
    // 2024-03-11 lies just outside the week.
    const QDate mon(2024, 3, 4), tue(2024, 3, 5), sun(2024, 3, 10);
    const QStringList partCols{u"PARTID"_s, u"PARTNAME"_s, u"ADET2"_s, u"ORTALAMA_SURE"_s};
    const QStringList dailyCols{u"PARTID"_s, u"SAAT"_s, u"YUZDELIK"_s, u"ADET2"_s, u"ORTALAMA_SURE"_s};
    const QStringList twoDatesCols{u"PARTID"_s, u"TARIH"_s, u"GUN"_s, u"YUZDELIK"_s, u"ADET2"_s, u"ORTALAMA_SURE"_s};
    const QStringList hourCols{u"MACHINEID"_s, u"PARTID"_s, u"TARIH"_s, u"SAAT"_s, u"ADET2"_s};
    const QString parts = u"CALL GRAPH_PARTS(:STARTDATE, :ENDDATE, :MACHINEIDIN)"_s;
    const QString daily = u"CALL GRAPH_DAILY_NEW(:TARIHIN, :MACHINEIDIN)"_s;
    const QString twoDates = u"CALL GRAPH_TWO_DATES_NEW(:STARTDATE, :ENDDATE, :MACHINEIDIN)"_s;
    const QString hours = u"CALL WORKORDER_HOURS(:D1)"_s;
    // Both ends of the period belong to it: with the same day given twice, that whole day is
    // summed.
    auto period = [](QDate a, QDate b, const QString& m) {
        return QVariantMap{{u"STARTDATE"_s, a}, {u"ENDDATE"_s, b}, {u"MACHINEIDIN"_s, m}};
    };

    // The mean per piece divides the sum of records x mean cycle by the pieces: for M1 at 11:00
    // that is 3 x 50 / 6 = 25. The share uses YESIL_SN instead, so the 4000 s of that hour are
    // capped at 100 % in the day graph, but enter the daily hours in full: (80 + 4000) / 3600 =
    // 1.1333. Rows with a NULL or empty part appear nowhere. For the work-order hours M2's two
    // rows of 10:00 add up to 5 + 2 = 7, and its row with 0 pieces is left out.
    const std::vector<CallCase> cases{
        // P-1 over the week: 16 pieces, 306 s of cycles (4x10 + 2x40 + 3x50 + 1x36): 19.125 s a piece.
        {"parts of a week, most pieces first",
         parts,
         period(mon, sun, u"M1"_s),
         partCols,
         {{"P-1", "Flanş", "16", "19.125"}, {"P-2", "P-2", "1", "20"}},
         R"(["2024-03-04", "2024-03-10", "M1"])"},
        {"parts of a day without production",
         parts,
         period(QDate(2024, 3, 7), QDate(2024, 3, 7), u"M1"_s),
         partCols,
         {},
         R"(["2024-03-07", "2024-03-07", "M1"])"},
        // Three rows, 7 pieces, 70 s of cycles.
        {"parts of another machine",
         parts,
         period(tue, tue, u"M2"_s),
         partCols,
         {{"P-1", "Flanş", "7", "10"}},
         R"(["2024-03-05", "2024-03-05", "M2"])"},
        // Hour 10: 80 s of the hour's 3600 = 2.2222 %; hour 11 is capped at 100 %.
        {"a day by hours",
         daily,
         {{u"TARIHIN"_s, tue}, {u"MACHINEIDIN"_s, u"M1"_s}},
         dailyCols,
         {{"P-1", "10", "2.2222", "4", "20"}, {"P-2", "10", "0.5556", "1", "20"}, {"P-1", "11", "100", "6", "25"}},
         R"(["2024-03-05", "M1"])"},
        {"a day without production",
         daily,
         {{u"TARIHIN"_s, QDate(2024, 3, 7)}, {u"MACHINEIDIN"_s, u"M1"_s}},
         dailyCols,
         {},
         R"(["2024-03-07", "M1"])"},
        // Hours of cycles per day: 4080 s on Tuesday are 1.1333 h.
        {"a week by days",
         twoDates,
         period(mon, sun, u"M1"_s),
         twoDatesCols,
         {{"P-1", "2024-03-04", "4", "0.0111", "4", "10"},
          {"P-1", "2024-03-05", "5", "1.1333", "10", "23"},
          {"P-2", "2024-03-05", "5", "0.0056", "1", "20"},
          {"P-1", "2024-03-06", "6", "0.01", "2", "18"}},
         R"(["2024-03-04", "2024-03-10", "M1"])"},
        {"a month by days",
         twoDates,
         period(QDate(2024, 3, 6), QDate(2024, 3, 31), u"M1"_s),
         twoDatesCols,
         {{"P-1", "2024-03-06", "6", "0.01", "2", "18"}, {"P-3", "2024-03-11", "11", "0.0028", "1", "10"}},
         R"(["2024-03-06", "2024-03-31", "M1"])"},
        {"work-order hours from a day on",
         hours,
         {{u"D1"_s, tue}},
         hourCols,
         {{"M1", "P-1", "2024-03-05", "10", "4"},
          {"M1", "P-2", "2024-03-05", "10", "1"},
          {"M2", "P-1", "2024-03-05", "10", "7"},
          {"M1", "P-1", "2024-03-05", "11", "6"},
          {"M1", "P-1", "2024-03-06", "8", "2"},
          {"M1", "P-3", "2024-03-11", "9", "1"}},
         R"(["2024-03-05"])"},
        {"work-order hours after the last summary",
         hours,
         {{u"D1"_s, QDate(2024, 3, 12)}},
         hourCols,
         {},
         R"(["2024-03-12"])"},
    };
    // Runs the table through the shared check, which also compares the recorded arguments and the
    // sorting.
    expectCalls(cases);
}

// ---------------------------------------------------------------------------
// Working timeline
// ---------------------------------------------------------------------------

TEST_F(ProceduresTest, WorkingProceduresGiveRunsAndRecordsInSecondsOfTheDay)
{
    // The gaps lie on both sides of the limit of 60 s that most cases use: exactly 60 s keeps a
    // run together, 61 s splits it. The hellos around midnight are seconds away from the day and
    // would show up at once if a neighbouring day were read.
    seed({
        u"UPDATE ayarlar SET DURATION_MIN = 10"_s,
        u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE) VALUES ('M1', 'Pres 1', 'Pres'), "
        "('M2', 'Torna 1', 'CNC')"_s,
        // 08:00:00, +30 s, +60 s (same run), +61 s (new run), +29 s, then 09:00 alone; the day before and
        // after do not count.
        u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('M1', '2024-03-04', '2024-03-04 23:59:50'), "
        "('M1', '2024-03-05', '2024-03-05 08:00:00'), ('M1', '2024-03-05', '2024-03-05 08:00:30'), "
        "('M1', '2024-03-05', '2024-03-05 08:01:30'), ('M1', '2024-03-05', '2024-03-05 08:02:31'), "
        "('M1', '2024-03-05', '2024-03-05 08:03:00'), ('M1', '2024-03-05', '2024-03-05 09:00:00'), "
        "('M1', '2024-03-06', '2024-03-06 00:00:05'), "
        "('M2', '2024-03-05', '2024-03-05 10:00:00'), ('M2', '2024-03-05', '2024-03-05 10:00:10')"_s,
        // P-1's mean leaves out the 5 s cycle (below DURATION_MIN); P-9 has only short cycles.
        u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
        "('M1', '2024-03-04', '2024-03-04 23:59:59', 'P-1', 1, 40), "
        "('M1', '2024-03-05', '2024-03-05 00:00:10', 'P-1', 1, 30), "
        "('M1', '2024-03-05', '2024-03-05 08:00:40', 'P-1', 1, 40), "
        "('M1', '2024-03-05', '2024-03-05 08:01:40', 'P-1', 2, 60), "
        "('M1', '2024-03-05', '2024-03-05 08:02:00', 'P-1', 1, 5), "
        "('M1', '2024-03-05', '2024-03-05 09:00:00', 'P-2', 1, 100), "
        "('M1', '2024-03-05', '2024-03-05 09:30:00', NULL, NULL, NULL), "
        "('M2', '2024-03-05', '2024-03-05 10:00:00', 'P-1', 1, 12.5), "
        "('M2', '2024-03-05', '2024-03-05 11:00:00', 'P-9', 1, 4)"_s,
    });
    const QDate day(2024, 3, 5);
    const QString hello = u"CALL WORKING_HELLO_RUNS(:TARIH, :MAXGAP, :MACHINETYPE, :MACHINEID)"_s;
    const QString parts = u"CALL WORKING_PARTS(:TARIH, :MACHINETYPE, :MACHINEID)"_s;
    const QStringList runCols{u"MACHINEID"_s, u"SEC"_s, u"RUNSTART"_s, u"RUNEND"_s};
    const QStringList partCols{u"MACHINEID"_s, u"STARTSEC"_s, u"TIMEIDSEC"_s, u"DURATION"_s, u"ORTALAMA"_s};
    // A null type or machine stands for no filter on that column, while two given values must both
    // match.
    auto runsOf = [&](int gap, const QVariant& type, const QVariant& machine) {
        return QVariantMap{{u"TARIH"_s, day}, {u"MAXGAP"_s, gap}, {u"MACHINETYPE"_s, type}, {u"MACHINEID"_s, machine}};
    };
    auto partsOf = [&](const QVariant& type, const QVariant& machine) {
        return QVariantMap{{u"TARIH"_s, day}, {u"MACHINETYPE"_s, type}, {u"MACHINEID"_s, machine}};
    };
    // Only the first and last hello of a run come back. 08:00:00 is second 28800 and 08:01:30 is
    // 28890; the hello between them, at 28830, is missing because it neither starts nor ends a
    // run. The hello of 09:00 stands alone and carries both marks.
    const Table m1Runs{{"M1", "28800", "1", "0"},
                       {"M1", "28890", "0", "1"},
                       {"M1", "28951", "1", "0"},
                       {"M1", "28980", "0", "1"},
                       {"M1", "32400", "1", "1"}};
    const Table m2Runs{{"M2", "36000", "1", "0"}, {"M2", "36010", "0", "1"}};
    // STARTSEC is the end minus the duration, but not below 0: the record of 00:00:10 with 30 s
    // would begin the day before. The mean of P-1 is (30 + 40 + 60) / 3 = 43.3333, and the 5 s
    // cycle shows that mean although it does not enter it. A record without duration starts where
    // it ends.
    const Table m1Parts{{"M1", "0", "10", "30", "43.3333"},        {"M1", "28800", "28840", "40", "43.3333"},
                        {"M1", "28840", "28900", "60", "43.3333"}, {"M1", "28915", "28920", "5", "43.3333"},
                        {"M1", "32300", "32400", "100", "100"},    {"M1", "34200", "34200", "NULL", "NULL"}};
    // 36000 - 12.5 gives 35987.5 and is expected as 35987. P-1 has its own mean on this machine,
    // apart from M1's. P-9 has no cycle of 10 s or more, so its mean falls back to the short one,
    // 4.
    const Table m2Parts{{"M2", "35987", "36000", "12.5", "12.5"}, {"M2", "39596", "39600", "4", "4"}};
    // Takes the first table by value, so the constants stay as they are. M1's rows come first
    // because the results are sorted by machine.
    auto joined = [](Table a, const Table& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    // With a gap of 30 s the run from 08:00:00 breaks before 08:01:30, which then stands alone as
    // start and end. The steps of exactly 30 s and of 29 s still hold together. Pres with M2 gives
    // nothing, since M2 is a CNC machine.
    const std::vector<CallCase> cases{
        {"runs of every machine", hello, runsOf(60, QVariant(), QVariant()), runCols, joined(m1Runs, m2Runs),
         R"(["2024-03-05", 60, null, null])"},
        {"a smaller gap splits more",
         hello,
         runsOf(30, QVariant(), u"M1"_s),
         runCols,
         {{"M1", "28800", "1", "0"},
          {"M1", "28830", "0", "1"},
          {"M1", "28890", "1", "1"},
          {"M1", "28951", "1", "0"},
          {"M1", "28980", "0", "1"},
          {"M1", "32400", "1", "1"}},
         R"(["2024-03-05", 30, null, "M1"])"},
        {"runs of one type", hello, runsOf(60, u"CNC"_s, QVariant()), runCols, m2Runs,
         R"(["2024-03-05", 60, "CNC", null])"},
        {"runs of one machine", hello, runsOf(60, QVariant(), u"M1"_s), runCols, m1Runs,
         R"(["2024-03-05", 60, null, "M1"])"},
        {"type and machine that do not match",
         hello,
         runsOf(60, u"Pres"_s, u"M2"_s),
         runCols,
         {},
         R"(["2024-03-05", 60, "Pres", "M2"])"},
        {"records of every machine", parts, partsOf(QVariant(), QVariant()), partCols, joined(m1Parts, m2Parts),
         R"(["2024-03-05", null, null])"},
        {"records of one type", parts, partsOf(u"Pres"_s, QVariant()), partCols, m1Parts,
         R"(["2024-03-05", "Pres", null])"},
        {"records of one machine", parts, partsOf(QVariant(), u"M2"_s), partCols, m2Parts,
         R"(["2024-03-05", null, "M2"])"},
    };
    expectCalls(cases);
    // A day without hellos or records.
    EXPECT_TRUE(call(hello,
                     QVariantMap{{u"TARIH"_s, QDate(2024, 3, 7)},
                                 {u"MAXGAP"_s, 60},
                                 {u"MACHINETYPE"_s, QVariant()},
                                 {u"MACHINEID"_s, QVariant()}})
                    .isEmpty());
    // A day without records gives an empty result and not a row of NULLs.
    EXPECT_TRUE(
        call(parts,
             QVariantMap{{u"TARIH"_s, QDate(2024, 3, 7)}, {u"MACHINETYPE"_s, QVariant()}, {u"MACHINEID"_s, QVariant()}})
            .isEmpty());
}

// ---------------------------------------------------------------------------
// Personnel shift plans
// ---------------------------------------------------------------------------

struct FillStep {
    // The local time at which the clock stands when the fill runs.
    QString now;
    Table intervals; // STARTTIME, ENDTIME of the plan's rows after the call
    // The plan's FILLED_UNTIL after the call as cell() writes it, so the text NULL while nothing
    // was filled. It is the day on which the last written shift began: the night from 2 to 3 March
    // gives 2024-03-02.
    std::string filledUntil;
};

// One plan and the fills run on it in turn. The steps of a case build on each other, because the
// plan and its rows stay in place between them.
struct FillCase {
    const char* name;
    QString shift;
    // Without weekends a shift is left out when it begins on a Saturday or Sunday; the day on
    // which it ends does not matter. The night from Friday to Saturday is written, the one from
    // Sunday to Monday is not.
    bool weekends;
    // A start inside a shift shortens its first interval: from 10:00 the shift of 08:00 to 16:00
    // becomes 10:00 to 16:00.
    QString start;
    // Once this time has passed, the shift it falls into is written up to it, even if the shift
    // itself would still be running.
    QString end;         // empty: without end
    // The fill goes on after this day and leaves the days up to it alone, whether their rows were
    // trimmed or are not there at all.
    QString filledUntil; // empty: NULL
    Table existing;      // rows written when the plan was made
    std::vector<FillStep> steps;
};

// 2024-03-01 is a Friday.
TEST_F(ProceduresTest, PlanFillWritesTheEndedShiftsAfterFilledUntil)
{
    // Öğle has two definitions that follow each other without a gap, the second an hour earlier,
    // so a plan across 2024-03-04 must change its hours in the middle.
    seed({u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) VALUES "
          "('Sabah', '08:00', '16:00', '2024-01-01', NULL), ('Gece', '22:00', '06:00', '2024-01-01', NULL), "
          "('Öğle', '08:00', '16:00', '2024-01-01', '2024-03-03'), ('Öğle', '07:00', '15:00', '2024-03-04', NULL)"_s});
    // In the first case the second step repeats the time of the first and must add nothing. At
    // 12:00 on Monday that day's shift is still running and is not written; at 16:00, exactly its
    // end, it is. In the case with a future end, 11:00 on the last day adds nothing, as neither
    // the shift nor the plan has ended. At 13:00 the plan's end at 12:00 has passed and the
    // interval 08:00 to 12:00 appears. Two days later nothing more follows.
    const std::vector<FillCase> cases{
        {"day shift on weekdays, running on",
         u"Sabah"_s,
         false,
         u"2024-03-01 10:00:00"_s,
         {},
         {},
         {},
         {{u"2024-03-04 12:00:00"_s, {{"2024-03-01 10:00:00", "2024-03-01 16:00:00"}}, "2024-03-01"},
          {u"2024-03-04 12:00:00"_s, {{"2024-03-01 10:00:00", "2024-03-01 16:00:00"}}, "2024-03-01"},
          {u"2024-03-04 16:00:00"_s,
           {{"2024-03-01 10:00:00", "2024-03-01 16:00:00"}, {"2024-03-04 08:00:00", "2024-03-04 16:00:00"}},
           "2024-03-04"}}},
        {"day shift with weekends",
         u"Sabah"_s,
         true,
         u"2024-03-01 10:00:00"_s,
         {},
         {},
         {},
         {{u"2024-03-04 12:00:00"_s,
           {{"2024-03-01 10:00:00", "2024-03-01 16:00:00"},
            {"2024-03-02 08:00:00", "2024-03-02 16:00:00"},
            {"2024-03-03 08:00:00", "2024-03-03 16:00:00"}},
           "2024-03-03"}}},
        {"night shift on weekdays: Friday night counts, Saturday and Sunday nights do not",
         u"Gece"_s,
         false,
         u"2024-03-01 20:00:00"_s,
         {},
         {},
         {},
         {{u"2024-03-05 07:00:00"_s,
           {{"2024-03-01 22:00:00", "2024-03-02 06:00:00"}, {"2024-03-04 22:00:00", "2024-03-05 06:00:00"}},
           "2024-03-04"}}},
        {"night shift from after midnight belongs to the evening before",
         u"Gece"_s,
         true,
         u"2024-03-02 02:00:00"_s,
         {},
         {},
         {},
         {{u"2024-03-03 07:00:00"_s,
           {{"2024-03-02 02:00:00", "2024-03-02 06:00:00"}, {"2024-03-02 22:00:00", "2024-03-03 06:00:00"}},
           "2024-03-02"}}},
        {"a day trimmed when the plan was made stays trimmed",
         u"Sabah"_s,
         true,
         u"2024-03-01 10:00:00"_s,
         {},
         u"2024-03-01"_s,
         {{"2024-03-01 11:00:00", "2024-03-01 12:00:00"}},
         {{u"2024-03-03 17:00:00"_s,
           {{"2024-03-01 11:00:00", "2024-03-01 12:00:00"},
            {"2024-03-02 08:00:00", "2024-03-02 16:00:00"},
            {"2024-03-03 08:00:00", "2024-03-03 16:00:00"}},
           "2024-03-03"}}},
        {"a day left out when the plan was made stays out",
         u"Sabah"_s,
         false,
         u"2024-03-01 10:00:00"_s,
         {},
         u"2024-03-01"_s,
         {},
         {{u"2024-03-04 16:00:00"_s, {{"2024-03-04 08:00:00", "2024-03-04 16:00:00"}}, "2024-03-04"}}},
        {"an ended plan: the last shift is cut at the end",
         u"Sabah"_s,
         false,
         u"2024-03-04 08:00:00"_s,
         u"2024-03-05 10:00:00"_s,
         {},
         {},
         {{u"2024-03-06 12:00:00"_s,
           {{"2024-03-04 08:00:00", "2024-03-04 16:00:00"}, {"2024-03-05 08:00:00", "2024-03-05 10:00:00"}},
           "2024-03-05"}}},
        {"an end in the future: ended shifts only until the end has passed",
         u"Sabah"_s,
         false,
         u"2024-03-04 08:00:00"_s,
         u"2024-03-06 12:00:00"_s,
         {},
         {},
         {{u"2024-03-06 11:00:00"_s,
           {{"2024-03-04 08:00:00", "2024-03-04 16:00:00"}, {"2024-03-05 08:00:00", "2024-03-05 16:00:00"}},
           "2024-03-05"},
          {u"2024-03-06 13:00:00"_s,
           {{"2024-03-04 08:00:00", "2024-03-04 16:00:00"},
            {"2024-03-05 08:00:00", "2024-03-05 16:00:00"},
            {"2024-03-06 08:00:00", "2024-03-06 12:00:00"}},
           "2024-03-06"},
          {u"2024-03-08 20:00:00"_s,
           {{"2024-03-04 08:00:00", "2024-03-04 16:00:00"},
            {"2024-03-05 08:00:00", "2024-03-05 16:00:00"},
            {"2024-03-06 08:00:00", "2024-03-06 12:00:00"}},
           "2024-03-06"}}},
        {"the shift as defined on each day",
         u"Öğle"_s,
         false,
         u"2024-03-01 08:00:00"_s,
         {},
         {},
         {},
         {{u"2024-03-05 16:00:00"_s,
           {{"2024-03-01 08:00:00", "2024-03-01 16:00:00"},
            {"2024-03-04 07:00:00", "2024-03-04 15:00:00"},
            {"2024-03-05 07:00:00", "2024-03-05 15:00:00"}},
           "2024-03-05"}}},
        {"a shift name without definition writes nothing",
         u"Yok"_s,
         true,
         u"2024-03-01 08:00:00"_s,
         {},
         {},
         {},
         {{u"2024-03-05 12:00:00"_s, {}, "NULL"}}},
        {"a plan that starts later writes nothing yet",
         u"Sabah"_s,
         true,
         u"2024-03-06 08:00:00"_s,
         {},
         {},
         {},
         {{u"2024-03-05 20:00:00"_s, {}, "NULL"}}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill works on all plans in the table, so the plan of the case before has to go
        // together with its rows.
        admin.exec(u"DELETE FROM personel_plan"_s);
        admin.exec(u"DELETE FROM personelmachines"_s);
        // lit() turns an empty end or filled day into NULL, which makes the plan open-ended or not
        // yet filled.
        admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, ENDTIME, "
                   "FILLED_UNTIL, USERNAME) VALUES (7, 'M1', %1, %2, %3, %4, %5, 'ali')"_s.arg(
                       lit(c.shift), c.weekends ? u"1"_s : u"0"_s, lit(c.start), lit(c.end), lit(c.filledUntil)));
        // The table was emptied just before, so the highest id is the id of the one plan there. It
        // is read back because a DELETE does not make the numbering start again.
        const QString plan = admin.scalar(u"SELECT MAX(PLANID) FROM personel_plan"_s);
        for (const auto& row : c.existing)
            admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY, "
                       "PLANID) VALUES (7, 'M1', '%1', '%2', 'ali', 'ali', %3)"_s.arg(
                           QString::fromStdString(row[0]), QString::fromStdString(row[1]), plan));
        // The times of a case's steps do not go backwards, and no step clears the rows of the one
        // before. The expected intervals are therefore the whole state so far, not just what the
        // step added.
        for (const FillStep& step : c.steps) {
            SCOPED_TRACE(step.now.toStdString());
            // Has to come before the call, since the fill decides by the session's clock which
            // shifts have ended.
            freezeClock(step.now);
            run(db->execute(u"CALL PERSONEL_PLAN_FILL()"_s));
            // Sorted by start and limited to the plan, so rows written out of order do not matter
            // but a duplicate shows as an extra line.
            const Rows rows = call(u"SELECT STARTTIME, ENDTIME FROM personelmachines WHERE PLANID = :ID "
                                   "ORDER BY STARTTIME"_s,
                                   {{u"ID"_s, plan.toInt()}});
            EXPECT_EQ(table(rows, {u"STARTTIME"_s, u"ENDTIME"_s}), step.intervals);
            // Checked after each step and not just at the end: a day marked as filled too early
            // would be skipped by the next fill.
            EXPECT_EQ(
                cell(call(u"SELECT FILLED_UNTIL FROM personel_plan WHERE PLANID = :ID"_s, {{u"ID"_s, plan.toInt()}})[0],
                     u"FILLED_UNTIL"_s),
                step.filledUntil);
        }
    }
}

TEST_F(ProceduresTest, PlanFillWritesEveryPlansPersonMachineAndUser)
{
    // The plans differ in person, machine, start and user, so a value taken from the wrong plan
    // shows in the comparison.
    seed({u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
          "('Sabah', '08:00', '16:00', '2024-01-01')"_s,
          u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, USERNAME) VALUES "
          "(7, 'M1', 'Sabah', 0, '2024-03-04 08:00:00', 'ali'), "
          "(8, 'M2', 'Sabah', 0, '2024-03-04 12:00:00', 'veli')"_s});
    // An hour after the shift's end, so a single call has one ended interval to write for each
    // plan.
    freezeClock(u"2024-03-04 17:00:00"_s);

    run(db->execute(u"CALL PERSONEL_PLAN_FILL()"_s));

    // Joins each written row to the plan of the same person. SAMEPLAN is 1 when the row carries
    // that plan's id, which avoids expecting fixed id numbers.
    const Rows rows = call(u"SELECT A.PERSONELID, A.MACHINEID, A.STARTTIME, A.ENDTIME, A.USERNAME, A.ENDED_BY, "
                           "A.PLANID = L.PLANID AS SAMEPLAN FROM personelmachines A JOIN personel_plan L "
                           "ON L.PERSONELID = A.PERSONELID ORDER BY A.PERSONELID"_s);
    // The second plan starts at 12:00 inside the shift and so gets 12:00 to 16:00. Both rows name
    // the plan's user as the one who wrote the row and as the one who ended it.
    EXPECT_EQ(table(rows,
                    {u"PERSONELID"_s, u"MACHINEID"_s, u"STARTTIME"_s, u"ENDTIME"_s, u"USERNAME"_s, u"ENDED_BY"_s,
                     u"SAMEPLAN"_s}),
              (Table{{"7", "M1", "2024-03-04 08:00:00", "2024-03-04 16:00:00", "ali", "ali", "1"},
                     {"8", "M2", "2024-03-04 12:00:00", "2024-03-04 16:00:00", "veli", "veli", "1"}}));
    // The procedure takes no arguments, so the recorded list is empty, and the two plans together
    // leave one recorded call.
    EXPECT_EQ(recordedCalls(), (Table{{"PERSONEL_PLAN_FILL", "[]"}}));
    // The fill's lock is free again for the next caller.
    EXPECT_EQ(cell(call(u"SELECT IS_FREE_LOCK('Talvoro.PERSONEL_PLAN_FILL') AS F"_s)[0], u"F"_s), "1");
}

} // namespace
