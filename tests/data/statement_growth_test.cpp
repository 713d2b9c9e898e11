// DB: every read the program sends costs the server rows by what it shows, not by how long the history is: each read
// shape of tests/data/statement_shapes.txt runs on the demo floor, and again after the floor's history has been copied
// twice further back (outside every range asked); the rows it reads, counted by the session's Handler_read counters
// (which do not depend on the machine's speed), may grow by half and ten rows at most.
#include "db_test_support.h"
#include "statement_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads that grow with the history today, by the start of their shape, each with why: the suite prints them with
// their counts but does not fail on them, and says so when one no longer grows. A mended statement leaves this list.
const std::map<QString, const char*> kKnownToGrow = {
    // Whether a part code is in use, asked as the part dialog opens: its statement counts the part's records and is
    // kept as other clients know it (0.6 s for 2 M records); the saves and deletions ask for one record instead.
    {u"SELECT COUNT(*) AS ADET FROM mylog WHERE PARTID="_s,
     "counts every record of the part to learn whether one exists"},
    // Statements kept as they stand, which no index bounds: a user's recent parts group by the part under the user,
    // and MariaDB's loose index scan takes only a group that leads an index; a UNION reads its tables whole.
    {u"SELECT PARTID FROM partassignlog WHERE USERNAME="_s,
     "the user's recent parts group every assignment the user ever made"},
    {u"SELECT USERNAME FROM personelmachines UNION SELECT USERNAME FROM personel_plan"_s,
     "the list of users who made assignments reads every interval ever made"},
};

// The tables that grow with time. Their rows are copied with every date moved back; where a row still runs (an open
// interval, plan or order), a copy of it would be no history but a second running row, so only ended rows are copied.
struct GrowingTable {
    const char* name;
    const char* copied;
};
const GrowingTable kGrowing[] = {
    {"mylog", "1"},
    {"mylogdaily", "1"},
    {"hellolog", "1"},
    {"combinedlog", "1"},
    {"partassignlog", "1"},
    {"scrap", "1"},
    {"scrap_log", "1"},
    {"stopnotes", "1"},
    {"personelmachines", "ENDTIME IS NOT NULL"},
    {"personelmachines_log", "1"},
    {"personel_plan", "ENDTIME IS NOT NULL"},
    {"workorders", "STATUS <> 'A'"},
    {"workorders_log", "1"},
    {"userlogs", "1"},
    {"proc_calls", "1"},
};

// How many copies of the history go further back: a read of the whole history then reads three times as much.
constexpr int kCopies = 2;

// A read may read this much more after the copies, and a few rows besides: a plan read afresh may take another index.
constexpr double kGrowth = 1.5;
constexpr qint64 kSlack = 10;

// The demo is loaded as at a fixed hour of the last Wednesday before today, so that the shifts and the weekend of
// its history fall alike in every run.
QString loadMoment()
{
    return AdminConnection().scalar(
        u"SELECT UNIX_TIMESTAMP(CURRENT_DATE - INTERVAL ((WEEKDAY(CURRENT_DATE) + 4) % 7 + 1) DAY "
        "+ INTERVAL '10:20:40' HOUR_SECOND)"_s);
}

class StatementGrowthTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        listed(); // a malformed list fails at once, not after the load
        moment = loadMoment();
        // Nothing writes while the rows are counted.
        loadStillDemo(moment);
    }

    static const std::map<QString, ShapeEntry>& listed()
    {
        static const std::map<QString, ShapeEntry> shapes =
            loadStatementShapes(sourcePath(u"tests/data/statement_shapes.txt"_s));
        return shapes;
    }

    // The rows the session's handlers have read so far.
    static qint64 handlerReads(AdminConnection& session)
    {
        qint64 sum = 0;
        for (const auto& row : session.rows(u"SHOW SESSION STATUS LIKE 'Handler_read%'"_s))
            sum += row[1].toLongLong();
        return sum;
    }

    // The rows each read of the list reads, on a session whose clock stands at the demo's load moment.
    std::map<QString, qint64> rowsRead(const std::map<QString, ShapeEntry>& shapes)
    {
        AdminConnection session;
        session.exec(u"SET timestamp = "_s + moment);
        // What a look at the counters reads itself, taken off every count.
        const qint64 first = handlerReads(session);
        const qint64 look = handlerReads(session) - first;
        std::map<QString, qint64> out;
        for (const auto& [shape, entry] : shapes) {
            if (!entry.read)
                continue;
            const qint64 before = handlerReads(session);
            try {
                session.exec(withArguments(entry));
            } catch (const std::exception& e) {
                ADD_FAILURE() << "line " << entry.line << ": " << e.what();
                continue;
            }
            out[shape] = handlerReads(session) - before - look;
        }
        return out;
    }

    // Copies every growing table's history kCopies times, each copy the span of the whole history further back.
    void copyHistoryBack()
    {
        AdminConnection admin;
        admin.exec(u"SET timestamp = "_s + moment);
        QStringList days;
        std::map<QString, QStringList> columns, dates;
        for (const GrowingTable& table : kGrowing) {
            const QString name = QString::fromUtf8(table.name);
            for (const auto& row : admin.rows(u"SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE "
                                              "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' AND EXTRA NOT LIKE "
                                              "'%auto_increment%' AND EXTRA NOT LIKE '%GENERATED%' "
                                              "ORDER BY ORDINAL_POSITION"_s.arg(name))) {
                columns[name] << row[0];
                if (row[1] == u"date"_s || row[1] == u"datetime"_s || row[1] == u"timestamp"_s)
                    dates[name] << row[0];
            }
            ASSERT_FALSE(dates[name].isEmpty()) << table.name << " has a date";
            for (const QString& column : std::as_const(dates[name]))
                days << u"(SELECT IFNULL(DATEDIFF(NOW(), MIN(`%1`)), 0) FROM `%2` WHERE `%1` >= '1971-01-01')"_s.arg(
                    column, name);
        }
        // A week more than the oldest row of any table: no copy reaches into a range the reads ask.
        const int span = admin.scalar(u"SELECT GREATEST(%1) + 7"_s.arg(days.join(u", "_s))).toInt();
        ASSERT_GT(span, 14);
        for (const GrowingTable& table : kGrowing) {
            const QString name = QString::fromUtf8(table.name);
            QStringList values;
            for (const QString& column : std::as_const(columns[name]))
                values << (dates[name].contains(column)
                               ? u"IF(`%1` >= '1971-01-01', `%1` - INTERVAL K.N * %2 DAY, `%1`)"_s.arg(column).arg(span)
                               : u"`%1`"_s.arg(column));
            QStringList copies;
            for (int k = 1; k <= kCopies; ++k)
                copies << u"SELECT %1 AS N"_s.arg(k);
            admin.exec(u"INSERT INTO `%1` (`%2`) SELECT %3 FROM `%1` JOIN (%4) K WHERE %5"_s.arg(
                name, columns[name].join(u"`, `"_s), values.join(u", "_s), copies.join(u" UNION ALL "_s),
                QString::fromUtf8(table.copied)));
        }
        analyze(admin);
    }

    // Fresh statistics, as a server keeps them for tables that changed: the plans are those of the data as it is.
    static void analyze(AdminConnection& admin)
    {
        QStringList names;
        for (const GrowingTable& table : kGrowing)
            names << QString::fromUtf8(table.name);
        admin.exec(u"ANALYZE TABLE "_s + names.join(u", "_s));
    }

    static QString moment;
};

QString StatementGrowthTest::moment;

} // namespace

TEST_F(StatementGrowthTest, EveryReadReadsAsManyRowsOverALongerHistory)
{
    const std::map<QString, ShapeEntry>& shapes = listed();
    {
        AdminConnection admin;
        analyze(admin);
    }
    const std::map<QString, qint64> demo = rowsRead(shapes);
    copyHistoryBack();
    const std::map<QString, qint64> longer = rowsRead(shapes);

    for (const auto& [shape, before] : demo) {
        if (!longer.count(shape))
            continue;
        const qint64 after = longer.at(shape);
        const bool grows = double(after) > kGrowth * double(before) + double(kSlack);
        const auto known = std::find_if(kKnownToGrow.begin(), kKnownToGrow.end(),
                                        [&](const auto& k) { return shape.startsWith(k.first); });
        if (known != kKnownToGrow.end()) {
            printf("%s (%s): %lld rows, %lld with the longer history: %s\n",
                   grows ? "known to grow" : "no longer grows, can leave the list of known ones", known->second,
                   static_cast<long long>(before), static_cast<long long>(after), qPrintable(shape));
            continue;
        }
        if (!grows)
            continue;
        ADD_FAILURE() << "reads " << before << " rows on the demo floor and " << after << " with its history "
                      << kCopies + 1 << " times as long (line " << shapes.at(shape).line
                      << " of tests/data/statement_shapes.txt):\n"
                      << shape.toStdString();
    }
}
