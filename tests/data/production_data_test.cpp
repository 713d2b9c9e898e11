// DB: production chart data through the real connection: first with the stand-in procedures over combinedlog,
// then with procedures that hand back rows of a fixture table as they stand (odd rows the stand-ins never give:
// unknown parts, repeated cells, hour 24, letters in numbers, unreadable dates).

#include "data/production_data.h"
#include "data/row_time.h"
#include "db_test_support.h"
#include "test_values.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The title parts are joined by a bullet with two spaces on each side. The tests build expected
// titles from this constant, so a changed separator fails them in one place.
const QString kSep = u"  \u2022  "_s;

// Two connections work side by side: admin seeds and clears rows, while db is the one the chart is
// loaded through. Tables are emptied before each test, so a test must insert whatever it expects
// to see.
class ProductionBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing proc_calls matters as much as clearing the data, because calls() returns the
        // whole log and the tests check its size and positions.
        for (const char* t : {"proc_calls", "combinedlog", "parts"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        db = openTestDatabase(folder);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed before the database was opened, and then db is
        // still null.
        if (db) {
            settle(*db);
            run(db->close());
        }
    }

    // Machine id and display name are fixed here: "M1" must match the seeded rows, and "Pres 3" is
    // what the titles start with. An exception from loadProduction comes out of this call, which
    // the RowFormatError test relies on.
    std::optional<ProductionChartData> load(const QDateTime& day, ChartPeriod period, const PartFormats& formats = {},
                                            const PartColors& colors = {})
    {
        return run(loadProduction(formats, day, *db, u"M1"_s, u"Pres 3"_s, colors, period));
    }

    // Gives one string per logged procedure call, in call order. Spaces are removed from the
    // arguments so that the server's JSON spacing does not matter: ["2025-03-12", "M1"] is
    // compared as ["2025-03-12","M1"].
    QStringList calls()
    {
        QStringList out;
        for (const RowValues& r : run(db->query(u"SELECT PROC_NAME, ARGS FROM proc_calls ORDER BY ID"_s)))
            out << r.str(u"PROC_NAME"_s) + u" "_s + r.str(u"ARGS"_s).remove(u' ');
        return out;
    }

    // Members are destroyed in reverse order, so db goes before the folder it was opened with.
    // Keep this order.
    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
};

class ProductionStandIn : public ProductionBase {
protected:
    // The reset runs once for the suite; between tests only the rows are cleared, by the base
    // SetUp.
    static void SetUpTestSuite() { resetDatabase(); }

    // One hour of combinedlog for machine M1.
    void hour(const QString& day, int saat, const QString& part, double adet, double avg, int greenSeconds)
    {
        // The count fills both ADET and ADET2 through the repeated %4. Chained arg calls fill the
        // lowest marker left, so they must stay in marker order.
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, YESIL_SN) "
                   "VALUES ('M1', '%1', %2, '%3', %4, %4, %5, %6)"_s.arg(day)
                       .arg(saat)
                       .arg(part)
                       .arg(adet)
                       .arg(avg)
                       .arg(greenSeconds));
    }
};

TEST_F(ProductionStandIn, NoPartsGivesNoneAndAsksNothingFurther)
{
    // This row lies outside both the day and the month asked for below, so it shows that the range
    // is applied and not just that an empty table gives nothing.
    hour(u"2025-03-11"_s, 7, u"P1"_s, 10, 30, 1800); // another day
    for (ChartPeriod period : {ChartPeriod::daily, ChartPeriod::monthly}) {
        // The log is emptied for each period, so the single call expected below belongs to this
        // load alone.
        admin.exec(u"DELETE FROM proc_calls"_s);
        EXPECT_FALSE(load(at(u"2025-04-12 15:00:00"_s), period).has_value());
        EXPECT_EQ(calls().size(), 1);
        EXPECT_TRUE(calls().value(0).startsWith(u"GRAPH_PARTS"_s));
    }
}

TEST_F(ProductionStandIn, DailyChartOfOneMachine)
{
    // Only P1 gets a row here; P2 is known to the chart only through its log row and the maps
    // passed in.
    admin.exec(
        u"INSERT INTO parts (PARTID, PARTTEXT, COLOR, COUNTDECIMALS, UNIT) VALUES ('P1', 'Flanş', 255, 0, 'adet')"_s);
    hour(u"2025-03-12"_s, 7, u"P1"_s, 120, 28.5, 2304);
    hour(u"2025-03-12"_s, 8, u"P1"_s, 100, 30, 1800);
    hour(u"2025-03-12"_s, 8, u"P2"_s, 30, 60, 1800);
    // P1 has no entry and still shows as whole "adet", while P2 gets one decimal and its own unit.
    // That splits the total in two: 120 + 100 = 220 adet, and 30,0 kg.
    const PartFormats formats{{u"P2"_s, CountFormat(1, u"kg"_s)}};
    const PartColors colors{{u"P1"_s, 255}, {u"P2"_s, std::nullopt}};
    const auto data = load(at(u"2025-03-12 15:40:00"_s), ChartPeriod::daily, formats, colors);
    ASSERT_TRUE(data);
    // The legend is asked for first, with the same day as both ends of the range, then the hourly
    // rows. The 15:40 of the request is dropped from both.
    EXPECT_EQ(calls(),
              (QStringList{u"GRAPH_PARTS [\"2025-03-12\",\"2025-03-12\",\"M1\"]"_s,
                           u"GRAPH_DAILY_NEW [\"2025-03-12\",\"M1\"]"_s}));
    EXPECT_EQ(data->start, at(u"2025-03-12 00:00:00"_s));
    EXPECT_EQ(data->labels.size(), 24);
    EXPECT_EQ(data->labels.first(), u"0"_s);
    EXPECT_EQ(data->labels.last(), u"23"_s);
    EXPECT_EQ(data->title, u"Pres 3"_s + kSep + u"12.03.2025 Çarşamba"_s + kSep + u"Toplam 220 adet · 30,0 kg"_s);
    ASSERT_EQ(data->parts.size(), 2);
    EXPECT_EQ(data->parts[0].partId, u"P1"_s);
    EXPECT_EQ(data->parts[0].partName, u"Flanş"_s);
    EXPECT_DOUBLE_EQ(data->parts[0].count, 220);
    // Colour 255 gives 255 in the first component, so the lowest byte comes first.
    EXPECT_EQ(data->parts[0].color, (RgbColor{255, 0, 0}));
    // P2 is in the colour map without a value, which leads to the fallback derived from its id.
    EXPECT_EQ(data->parts[1].color, fallbackPartColor(u"P2"_s));
    EXPECT_EQ(data->parts[1].format, CountFormat(1, u"kg"_s));
    // Cells are indexed by bucket, then by part. A daily value is the green share of the hour in
    // percent: 2304 of 3600 seconds is 64.
    EXPECT_DOUBLE_EQ(data->values[7][0], 64);
    EXPECT_DOUBLE_EQ(data->counts[7][0], 120);
    EXPECT_DOUBLE_EQ(data->avgSeconds[7][0], 28.5);
    EXPECT_DOUBLE_EQ(data->values[8][1], 50);
    // An hour without rows holds zero; the bucket is still there.
    EXPECT_DOUBLE_EQ(data->values[9][0], 0);
}

TEST_F(ProductionStandIn, MonthAndWeekRanges)
{
    hour(u"2024-02-29"_s, 10, u"P1"_s, 5, 30, 3600);
    hour(u"2024-12-29"_s, 10, u"P1"_s, 7, 30, 7200);
    hour(u"2024-12-30"_s, 10, u"P1"_s, 9, 30, 7200);

    const auto feb = load(at(u"2024-02-10 00:00:00"_s), ChartPeriod::monthly);
    ASSERT_TRUE(feb);
    EXPECT_EQ(feb->labels.size(), 29);
    EXPECT_EQ(feb->labels.last(), u"29"_s);
    // Monthly and weekly values are hours, not percent: 3600 green seconds give 1. Day 29 sits at
    // index 28.
    EXPECT_DOUBLE_EQ(feb->values[28][0], 1);
    EXPECT_EQ(feb->title, u"Pres 3"_s + kSep + u"ŞUBAT 2024"_s + kSep + u"Toplam 5 adet"_s);

    // A Sunday belongs to the week of the Monday six days before.
    admin.exec(u"DELETE FROM proc_calls"_s);
    const auto sunday = load(at(u"2024-12-29 18:00:00"_s), ChartPeriod::weekly);
    ASSERT_TRUE(sunday);
    EXPECT_EQ(sunday->start, at(u"2024-12-23 00:00:00"_s));
    // Entry 0 is the GRAPH_PARTS call. The range includes both ends, Monday to Sunday.
    EXPECT_EQ(calls().value(1), u"GRAPH_TWO_DATES_NEW [\"2024-12-23\",\"2024-12-29\",\"M1\"]"_s);
    EXPECT_EQ(sunday->labels.size(), 7);
    EXPECT_EQ(sunday->labels.first(), u"23.12\nPazartesi"_s);
    EXPECT_EQ(sunday->labels.last(), u"29.12\nPazar"_s);
    EXPECT_DOUBLE_EQ(sunday->values[6][0], 2);

    // The weekly title takes the Monday's calendar year, though the ISO week is the next year's first.
    const auto monday = load(at(u"2024-12-31 00:00:00"_s), ChartPeriod::weekly);
    ASSERT_TRUE(monday);
    // The week starts on Monday 30 December, so only the row with 9 counts; the 7 of 29 December
    // belongs to the week before.
    EXPECT_EQ(monday->title, u"Pres 3"_s + kSep + u"1. Hafta 2024"_s + kSep + u"Toplam 9 adet"_s);
}

// Procedures that return the fixture rows as text, in their order.
class ProductionRows : public ProductionBase {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        // A static function cannot use the fixture's admin member, so it opens its own connection.
        AdminConnection admin;
        // The number columns are text so that values such as "x" can be stored and handed back.
        // ORD keeps the insertion order, which the tests on repeated rows depend on.
        admin.exec(u"CREATE TABLE graph_parts_rows (ORD INT AUTO_INCREMENT PRIMARY KEY, PARTID VARCHAR(50) NULL,"
                   " PARTNAME VARCHAR(50) NULL, ADET2 VARCHAR(20) NULL, ORTALAMA_SURE VARCHAR(20) NULL)"_s);
        admin.exec(u"CREATE TABLE graph_bucket_rows (ORD INT AUTO_INCREMENT PRIMARY KEY, PARTID VARCHAR(50) NULL,"
                   " SAAT VARCHAR(20) NULL, TARIH VARCHAR(30) NULL, GUN VARCHAR(20) NULL, YUZDELIK VARCHAR(20) NULL,"
                   " ADET2 VARCHAR(20) NULL, ORTALAMA_SURE VARCHAR(20) NULL)"_s);
        // The arguments are only logged, never used to filter: every fixture row comes back
        // whatever the range or machine. Rows outside the range therefore reach the loader.
        admin.exec(u"CREATE OR REPLACE PROCEDURE GRAPH_PARTS(IN a DATE, IN b DATE, IN m VARCHAR(255)) BEGIN "
                   "INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('GRAPH_PARTS', JSON_ARRAY(a, b, m)); "
                   "SELECT PARTID, PARTNAME, ADET2, ORTALAMA_SURE FROM graph_parts_rows ORDER BY ORD; END"_s);
        admin.exec(u"CREATE OR REPLACE PROCEDURE GRAPH_DAILY_NEW(IN d DATE, IN m VARCHAR(255)) BEGIN "
                   "INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('GRAPH_DAILY_NEW', JSON_ARRAY(d, m)); "
                   "SELECT PARTID, SAAT, YUZDELIK, ADET2, ORTALAMA_SURE FROM graph_bucket_rows ORDER BY ORD; END"_s);
        // Serves both weekly and monthly charts, so it returns the full date and the day number
        // side by side.
        admin.exec(
            u"CREATE OR REPLACE PROCEDURE GRAPH_TWO_DATES_NEW(IN a DATE, IN b DATE, IN m VARCHAR(255)) BEGIN "
            "INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('GRAPH_TWO_DATES_NEW', JSON_ARRAY(a, b, m)); "
            "SELECT PARTID, TARIH, GUN, YUZDELIK, ADET2, ORTALAMA_SURE FROM graph_bucket_rows ORDER BY ORD; END"_s);
    }
    static void TearDownTestSuite() { resetDatabase(); }

    void SetUp() override
    {
        ProductionBase::SetUp();
        admin.exec(u"DELETE FROM graph_parts_rows"_s);
        admin.exec(u"DELETE FROM graph_bucket_rows"_s);
    }

    // A null pointer becomes SQL NULL, while "" stays an empty string; the tests need both.
    static QString lit(const char* v) { return v ? u"'"_s + QString::fromUtf8(v) + u"'"_s : u"NULL"_s; }

    void part(const char* id, const char* name, const char* adet2, const char* avg)
    {
        admin.exec(
            u"INSERT INTO graph_parts_rows (PARTID, PARTNAME, ADET2, ORTALAMA_SURE) VALUES (%1, %2, %3, %4)"_s.arg(
                lit(id), lit(name), lit(adet2), lit(avg)));
    }
    // SAAT, TARIH or GUN as the bucket; the others NULL.
    void bucket(const char* id, const char* saat, const char* tarih, const char* gun, const char* yuzdelik,
                const char* adet2, const char* avg)
    {
        // The multi-argument arg fills all markers in one pass, so a marker-like text inside a
        // value is not replaced again.
        admin.exec(u"INSERT INTO graph_bucket_rows (PARTID, SAAT, TARIH, GUN, YUZDELIK, ADET2, ORTALAMA_SURE) "
                   "VALUES (%1, %2, %3, %4, %5, %6, %7)"_s.arg(lit(id), lit(saat), lit(tarih), lit(gun), lit(yuzdelik),
                                                               lit(adet2), lit(avg)));
    }
};

TEST_F(ProductionRows, OddDailyRowsLandOnlyWhereTheyBelong)
{
    part("A", "Alfa", "10", "30");
    part("B", nullptr, "x", nullptr);
    bucket("A", "7", nullptr, nullptr, "40", "5", "31");
    bucket("A", "7", nullptr, nullptr, "45", "6", "29");       // the same cell again: the last wins
    bucket("Z", "8", nullptr, nullptr, "20", "100", "10");     // unknown part: totals only
    bucket("A", "24", nullptr, nullptr, "50", "7", "30");      // hour 24: totals only
    bucket("A", "-1", nullptr, nullptr, "50", "8", "30");      // negative hour: totals only
    bucket("B", "x", nullptr, nullptr, "abc", "2", nullptr);   // unreadable hour → hour 0, bad numbers → 0
    bucket(nullptr, "9", nullptr, nullptr, "10", "1000", "1"); // no part: neither totals nor cells
    bucket("B", "10.6", nullptr, nullptr, "12.5", "3", "40");  // a decimal hour is rounded
    const auto data = load(at(u"2025-03-12 00:00:00"_s), ChartPeriod::daily);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->parts[1].partName, QString());
    EXPECT_DOUBLE_EQ(data->parts[1].count, 0);
    EXPECT_DOUBLE_EQ(data->parts[1].avgSeconds, 0);
    EXPECT_DOUBLE_EQ(data->values[7][0], 45);
    EXPECT_DOUBLE_EQ(data->counts[7][0], 6);
    EXPECT_DOUBLE_EQ(data->avgSeconds[7][0], 29);
    EXPECT_DOUBLE_EQ(data->values[0][1], 0);
    EXPECT_DOUBLE_EQ(data->counts[0][1], 2);
    // Hour 10.6 rounds to 11.
    EXPECT_DOUBLE_EQ(data->values[11][1], 12.5);
    double cells = 0;
    for (const auto& row : data->counts)
        for (double v : row)
            cells += v;
    // Summing the whole grid catches a row that landed in a wrong cell. Only the later 6 of the
    // repeated cell and the 2 and 3 of part B remain.
    EXPECT_DOUBLE_EQ(cells, 6 + 2 + 3);
    // Totals are added per row, before any cell is chosen, so both rows of the repeated cell
    // count.
    EXPECT_EQ(data->totals.format(), u"131 adet"_s); // 5 + 6 + 100 + 7 + 8 + 2 + 3
    EXPECT_TRUE(data->title.endsWith(u"Toplam 131 adet"_s));
}

TEST_F(ProductionRows, RepeatedLegendIdTakesTheLaterPlace)
{
    part("A", "Alfa", "10", "30");
    part("A", "Alfa 2", "12", "31");
    bucket("A", "3", nullptr, nullptr, "40", "5", "31");
    const auto data = load(at(u"2025-03-12 00:00:00"_s), ChartPeriod::daily);
    ASSERT_TRUE(data);
    // Both legend entries are kept, but rows with that id go to the second column only.
    ASSERT_EQ(data->parts.size(), 2);
    EXPECT_DOUBLE_EQ(data->values[3][0], 0);
    EXPECT_DOUBLE_EQ(data->values[3][1], 40);
}

TEST_F(ProductionRows, NoBucketRowWithAPartGivesZeroTotals)
{
    part("A", "Alfa", "10", "30");
    bucket(nullptr, "3", nullptr, nullptr, "40", "5", "31");
    bucket("", "4", nullptr, nullptr, "40", "5", "31");
    const auto data = load(at(u"2025-03-12 00:00:00"_s), ChartPeriod::daily);
    ASSERT_TRUE(data);
    // NULL and an empty id both count as no part. The legend still has an entry, so a chart is
    // returned, and its title shows a zero total.
    EXPECT_TRUE(data->totals.isEmpty());
    EXPECT_TRUE(data->title.endsWith(kSep + u"Toplam 0 adet"_s));
}

TEST_F(ProductionRows, WeeklyAndMonthlyBuckets)
{
    part("A", "Alfa", "10", "30");
    bucket("A", nullptr, "2025-03-12", "12", "8.5", "4", "30");        // Wednesday → bucket 2
    bucket("A", nullptr, "2025-03-17 00:00:00", "17", "3", "9", "30"); // the next Monday → bucket 7: skipped
    bucket("Z", nullptr, "kötü", "x", "3", "1", "30");                 // unknown part: its date is never read
    // The week of Thursday 13 March starts on Monday the 10th; a row's bucket is its distance in
    // days from there.
    const auto week = load(at(u"2025-03-13 00:00:00"_s), ChartPeriod::weekly);
    ASSERT_TRUE(week);
    EXPECT_DOUBLE_EQ(week->values[2][0], 8.5);
    // The skipped row and the unknown part still count: 4 + 9 + 1.
    EXPECT_EQ(week->totals.format(), u"14 adet"_s);
    double sum = 0;
    for (const auto& row : week->values)
        for (double v : row)
            sum += v;
    EXPECT_DOUBLE_EQ(sum, 8.5);

    admin.exec(u"DELETE FROM graph_bucket_rows"_s);
    bucket("A", nullptr, "2024-02-29", "29", "6", "4", "30");
    bucket("A", nullptr, "2024-03-01", "30", "6", "4", "30"); // past February 2024: skipped
    bucket("A", nullptr, "2024-02-01", "x", "6", "4", "30");  // unreadable day → 0 → skipped
    const auto month = load(at(u"2024-02-05 00:00:00"_s), ChartPeriod::monthly);
    ASSERT_TRUE(month);
    EXPECT_EQ(month->labels.size(), 29);
    EXPECT_DOUBLE_EQ(month->values[28][0], 6);
    // The monthly bucket comes from GUN, not TARIH: the last row is dated the 1st but does not
    // land there. An unreadable day is skipped, unlike an unreadable hour, which falls into hour
    // 0.
    EXPECT_DOUBLE_EQ(month->values[0][0], 0);
    EXPECT_EQ(month->totals.format(), u"12 adet"_s);
}

TEST_F(ProductionRows, UnreadableWeeklyDateFailsTheWholeChart)
{
    part("A", "Alfa", "10", "30");
    bucket("A", nullptr, "2025-03-12", "12", "8.5", "4", "30");
    bucket("A", nullptr, "12.03.2025", "12", "8.5", "4", "30");
    // One unreadable date of a known part is enough, even after a good row; no partial chart is
    // returned.
    EXPECT_THROW(load(at(u"2025-03-13 00:00:00"_s), ChartPeriod::weekly), RowFormatError);
    // Changes only the row inserted last, so the same chart is tried again with a missing date in
    // place of a malformed one.
    admin.exec(u"UPDATE graph_bucket_rows SET TARIH = NULL ORDER BY ORD DESC LIMIT 1"_s);
    EXPECT_THROW(load(at(u"2025-03-13 00:00:00"_s), ChartPeriod::weekly), RowFormatError);
}

} // namespace
