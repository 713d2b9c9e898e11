// DB: scripts/plantdb.sh grows the demo floor into a plant's database that holds together as the demo does: every
// summarised hour has its part and alive records behind it, the part changes follow the records' part codes, the
// new machines belong to the demo's types and screens, and the demo's events run again afterwards.
#include "db_test_support.h"
#include "print_qt.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Result of one script run. The exit code starts at -1, so a value that no run has filled cannot
// be taken for a success.
struct ScriptRun {
    int exitCode = -1;
    QString output;
};

// Runs a script of the source tree through bash and waits for it. A non-zero exit code comes back
// to the caller and is not thrown, since one test expects a refusal; an exception means that the
// script did not start, crashed or ran too long.
ScriptRun script(const QString& path, const QStringList& args, const QString& input = {})
{
    QProcess p;
    // Error text joins the normal output in one stream, so it appears in the exceptions and can be
    // searched by the test of the refused run.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The redirection has to be set before start(). Unlike path, input is used as given, so the
    // caller resolves it with sourcePath().
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    p.start(u"bash"_s, QStringList{sourcePath(path)} + args);
    // The limit is five minutes. waitForFinished() is false for a script that did not start as
    // well as for a timeout, and the exit status adds the crash. A script still running is killed
    // when p is destroyed by the throw.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error(path.toStdString() + " did not end: " + p.readAll().toStdString());
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// The hours the grow laid out end before the demo's recent records, which began eight hours before the load; its
// days count back from the day those began.
QString settledBound;
// Both texts are set once in SetUpTestSuite and pasted into the queries. A load as at 14:00:40 on
// 5 March gives the bound 05:00:40 and the day 5 March; one as at 03:00:40 gives the day 4 March.
QString cutDay;

// All tests share one grown database, because growing it is slow work to repeat. What the setup
// learns is static, as no test object exists yet at that time; the admin connection is opened anew
// for each test.
class PlantDbTest : public ::testing::Test {
protected:
    // The order matters: the load, the demo under a fixed session clock, the grow, then the
    // reading of the events' state, and last the switching off of the events.
    static void SetUpTestSuite()
    {
        const auto& info = TestDbInfo::get();
        // Loaded as at 40 s past the top of the last hour but one, whenever the suite runs.
        const QString moment = AdminConnection().scalar(
            u"SELECT UNIX_TIMESTAMP(DATE_FORMAT(NOW() - INTERVAL 1 HOUR, '%Y-%m-%d %H:00:40'))"_s);
        // Stops the setup at the first failed step with the script's output in the message, so
        // that no test reads a half-built plant.
        const auto must = [](const ScriptRun& r) {
            if (r.exitCode != 0)
                throw std::runtime_error("setting up the plant failed: " + r.output.toStdString());
        };
        must(script(u"scripts/testdb.sh"_s, {u"load"_s, info.dir}));
        // SET timestamp fixes NOW() for the session that reads demo.sql, so the demo's relative
        // times count from the chosen moment.
        must(script(u"scripts/testdb.sh"_s,
                    {u"sql"_s, info.dir, u"Talvoro"_s, u"--init-command=SET timestamp = %1"_s.arg(moment)},
                    sourcePath(u"db/demo.sql"_s)));
        // M30 is the new machine that stands idle.
        grow = script(u"scripts/plantdb.sh"_s, {u"grow"_s, info.dir, u"--machines"_s, u"31"_s, u"--days"_s, u"35"_s});
        must(grow);
        AdminConnection admin;
        // Has to be read before the two ALTER EVENT statements below; afterwards it would show the
        // state set here and not the one the grow left.
        eventsAfterGrow = admin.scalar(u"SELECT GROUP_CONCAT(STATUS ORDER BY EVENT_NAME) FROM information_schema.EVENTS "
                                       "WHERE EVENT_SCHEMA = 'Talvoro'"_s);
        // The floor stands still while the checks read it.
        admin.exec(u"ALTER EVENT demo_collector DISABLE"_s);
        admin.exec(u"ALTER EVENT demo_summaries DISABLE"_s);
        // Nine hours and not eight: with a load as at 14:00:40 the demo's records begin at
        // 06:00:40, and the bound 05:00:40 still lets in the hour from 05:00, which ends before
        // them, but not the hour from 06:00.
        settledBound = admin.scalar(u"SELECT FROM_UNIXTIME(%1) - INTERVAL 9 HOUR"_s.arg(moment));
        cutDay = admin.scalar(u"SELECT DATE(FROM_UNIXTIME(%1) - INTERVAL 8 HOUR)"_s.arg(moment));
    }

    // SQL condition that a summary row of the given alias begins before settledBound. Summaries of
    // later hours are left out of the checks that use it.
    static QString settled(const QString& alias)
    {
        return u"TIMESTAMP(%1.TARIH) + INTERVAL %1.SAAT HOUR < '%2'"_s.arg(alias, settledBound);
    }

    static inline ScriptRun grow;
    static inline QString eventsAfterGrow;
    AdminConnection admin;
};

} // namespace

TEST_F(PlantDbTest, TheGrownHistoryHoldsTogether)
{
    // Names the alias C, so a query that takes this expression must call combinedlog C.
    const QString hourStart = u"TIMESTAMP(C.TARIH) + INTERVAL C.SAAT HOUR"_s;
    // Each query counts the rows that break one rule, so 0 is the expected answer. The operator
    // <=> also compares NULLs: a machine's first part change has no predecessor and must have
    // OLDPARTID NULL. An hour needs 61 alive records because BETWEEN takes in both ends, minutes 0
    // to 60. B.ID > A.ID looks at each pair of personnel rows once, and an open row counts as
    // lasting until now.
    const std::vector<std::pair<const char*, QString>> faults{
        {"summaries whose count differs from their part records",
         u"SELECT COUNT(*) FROM combinedlog C WHERE C.PARTID IS NOT NULL AND C.ADET <> (SELECT COUNT(*) FROM mylog L "
         "WHERE L.MACHINEID = C.MACHINEID AND L.TARIH = C.TARIH AND L.TIMEID >= %1 AND L.TIMEID < %1 + INTERVAL 1 HOUR "
         "AND L.PARTID = C.PARTID) AND %2"_s.arg(hourStart, settled(u"C"_s))},
        {"part records of an hour without its summary",
         u"SELECT COUNT(*) FROM mylog L WHERE L.TIMEID < '%1' AND NOT EXISTS (SELECT 1 FROM combinedlog C WHERE "
         "C.MACHINEID = L.MACHINEID AND C.TARIH = L.TARIH AND C.SAAT = HOUR(L.TIMEID) AND C.PARTID = L.PARTID)"_s.arg(
             settledBound)},
        {"summarised hours without an alive record every minute",
         u"SELECT COUNT(*) FROM combinedlog C WHERE %2 AND (SELECT COUNT(*) FROM hellolog H WHERE H.MACHINEID = "
         "C.MACHINEID AND H.TARIH = C.TARIH AND H.TIMEID BETWEEN %1 AND %1 + INTERVAL 1 HOUR) < 61"_s.arg(
             hourStart, settled(u"C"_s))},
        {"summaries of a part other than the last change before them",
         u"SELECT COUNT(*) FROM combinedlog C WHERE C.PARTID IS NOT NULL AND %2 AND NOT C.PARTID <=> (SELECT A.PARTID "
         "FROM partassignlog A WHERE A.MACHINEID = C.MACHINEID AND A.ZAMANDAMGASI < %1 ORDER BY A.ZAMANDAMGASI DESC "
         "LIMIT 1)"_s.arg(hourStart, settled(u"C"_s))},
        {"part changes that do not start from the part before them",
         u"SELECT COUNT(*) FROM partassignlog A WHERE NOT A.OLDPARTID <=> (SELECT B.PARTID FROM partassignlog B WHERE "
         "B.MACHINEID = A.MACHINEID AND B.ZAMANDAMGASI < A.ZAMANDAMGASI ORDER BY B.ZAMANDAMGASI DESC LIMIT 1)"_s},
        {"part changes that change nothing", u"SELECT COUNT(*) FROM partassignlog WHERE OLDPARTID <=> PARTID"_s},
        {"records of unknown machines",
         u"SELECT COUNT(*) FROM mylog L LEFT JOIN machines M ON M.MACHINEID = L.MACHINEID WHERE M.MACHINEID IS NULL"_s},
        {"machines of unknown types",
         u"SELECT COUNT(*) FROM machines M LEFT JOIN machinetypes T ON T.MACHINE_TYPE = M.MACHINETYPE "
         "WHERE T.MACHINE_TYPE IS NULL"_s},
        {"records of a machine that stands idle",
         u"SELECT COUNT(*) FROM mylog L JOIN machines M ON M.MACHINEID = L.MACHINEID WHERE M.ACTIVE = 0"_s},
        {"overlapping rows of one person",
         u"SELECT COUNT(*) FROM personelmachines A JOIN personelmachines B ON B.PERSONELID = A.PERSONELID "
         "AND B.ID > A.ID AND B.STARTTIME < IFNULL(A.ENDTIME, NOW()) AND A.STARTTIME < IFNULL(B.ENDTIME, NOW())"_s},
        {"scrap of a shift its machine did not work",
         u"SELECT COUNT(*) FROM scrap S WHERE CAST(SUBSTRING(S.MACHINEID, 2) AS INT) > 21 AND NOT EXISTS (SELECT 1 FROM combinedlog C WHERE C.MACHINEID = S.MACHINEID "
         "AND C.TARIH = S.TARIH AND C.PARTID = S.PARTID)"_s},
        {"screens of more than 20 machines",
         u"SELECT COUNT(*) FROM (SELECT 1 FROM ekranlar GROUP BY USERID, EKRANID HAVING COUNT(*) > 20) X"_s},
        {"rows after the load", u"SELECT (SELECT COUNT(*) FROM partassignlog WHERE ZAMANDAMGASI > NOW()) + "
                                "(SELECT COUNT(*) FROM workorders WHERE BASLANGIC > NOW() OR KAPANIS > NOW())"_s},
    };
    // EXPECT lets the loop go on, so one run reports every broken rule by its label.
    for (const auto& [fault, sql] : faults)
        EXPECT_EQ(admin.scalar(sql), u"0"_s) << fault;
}

TEST_F(PlantDbTest, TheFloorHasTheMachinesAndTheDaysAsked)
{
    // Every check compares one scalar as text; a true condition reads as 1. Of the new machines
    // M22 to M31 only M30 has no history, which leaves 9.
    const std::vector<std::pair<const char*, std::pair<QString, QString>>> sizes{
        {"machines", {u"SELECT COUNT(*) FROM machines"_s, u"31"_s}},
        {"active machines (the demo's M07 and the new M30 stand)",
         {u"SELECT GROUP_CONCAT(MACHINEID ORDER BY MACHINEID) FROM machines WHERE ACTIVE = 0"_s, u"M07,M30"_s}},
        {"new machines with a history",
         {u"SELECT COUNT(DISTINCT MACHINEID) FROM combinedlog WHERE MACHINEID > 'M21'"_s, u"9"_s}},
        // The first of the 35 days may be a Sunday, when nothing runs.
        {"days of history", {u"SELECT DATEDIFF('%1', MIN(TARIH)) BETWEEN 33 AND 34 FROM combinedlog"_s.arg(cutDay), u"1"_s}},
        {"a demo machine's history before the demo's four weeks",
         {u"SELECT DATEDIFF('%1', MIN(TARIH)) > 28 FROM combinedlog WHERE MACHINEID = 'M01'"_s.arg(cutDay), u"1"_s}},
        {"one order open since the first day",
         {u"SELECT COUNT(*) FROM workorders WHERE STATUS = 'A' AND BASLANGIC = (SELECT MIN(TIMESTAMP(TARIH) + INTERVAL "
          "SAAT HOUR) FROM combinedlog)"_s,
          u"1"_s}},
        {"orders in all", {u"SELECT COUNT(*) FROM workorders"_s, u"3000"_s}},
        {"the demo's events", {u"SELECT '%1'"_s.arg(eventsAfterGrow), u"ENABLED,ENABLED"_s}},
    };
    for (const auto& [what, check] : sizes)
        EXPECT_EQ(admin.scalar(check.first), check.second) << what;
    EXPECT_TRUE(grow.output.contains(u"the demo's events run again"_s)) << grow.output.toStdString();
}

// Relies on the events being off since the setup: with nothing else writing, equal checksums mean
// that the refused run left the three tables as they were.
TEST_F(PlantDbTest, AGrownDatabaseIsNotGrownTwice)
{
    const auto before = admin.rows(u"CHECKSUM TABLE mylog, combinedlog, machines"_s);
    const ScriptRun again =
        script(u"scripts/plantdb.sh"_s, {u"grow"_s, TestDbInfo::get().dir, u"--machines"_s, u"31"_s});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.output.contains(u"was grown already"_s)) << again.output.toStdString();
    EXPECT_EQ(admin.rows(u"CHECKSUM TABLE mylog, combinedlog, machines"_s), before);
    // A successful grow leaves the events enabled; a refused one must not switch them on.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM information_schema.EVENTS WHERE EVENT_SCHEMA = 'Talvoro' "
                           "AND STATUS <> 'DISABLED'"_s),
              u"0"_s);
}
