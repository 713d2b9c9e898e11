// DB: procedures whose reads were narrowed to what they show give the rows their earlier bodies gave, ties and edges
// included, and read no more when older history or other machines' and parts' records grow.
#include "core/clock.h"
#include "data/database.h"
#include "data/workorder_progress.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The bodies as they were before their reads were narrowed, comments left out.
const char* const kEarlierLiveRowsFill = R"sql(CREATE OR REPLACE PROCEDURE live_rows_fill(IN p_userid VARCHAR(255), IN p_ekranid VARCHAR(255),
                                           IN p_serverip VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  DECLARE v_now DATETIME DEFAULT NOW();
  DECLARE v_shift DATETIME;
  DECLARE v_elapsed BIGINT;
  DECLARE v_min DECIMAL(10,3);
  DECLARE v_hello DATETIME;
  DECLARE v_last BIGINT;
  DECLARE v_last_duration DECIMAL(12,4);
  DECLARE v_last_epoch BIGINT;
  DECLARE v_avg DECIMAL(16,4);
  DECLARE v_count DECIMAL(16,4);
  DECLARE v_work DECIMAL(20,4);

  SELECT IFNULL(shift_start_at(v_now), TIMESTAMP(DATE(v_now))) INTO v_shift;
  SELECT TIMESTAMPDIFF(SECOND, v_shift, v_now), IFNULL((SELECT MIN(DURATION_MIN) FROM ayarlar), 0)
    INTO v_elapsed, v_min;

  DROP TEMPORARY TABLE IF EXISTS live_rows;
  CREATE TEMPORARY TABLE live_rows LIKE vclekran_vardiya;

  FOR m IN (SELECT M.MACHINEID, M.SERVER_IP, IFNULL(M.MACHINETEXT, M.MACHINEID) AS MACHINETEXT,
                   M.LASTPART, IFNULL(P.PARTTEXT, M.LASTPART) AS PARCA, P.UNIT, P.COUNTDECIMALS,
                   M.LASTKATSAYI, P.TARGETDURATION
            FROM machines M
            LEFT JOIN parts P ON P.PARTID = M.LASTPART
            WHERE (p_serverip IS NULL OR M.SERVER_IP = p_serverip)
              AND (p_userid IS NULL OR (M.ACTIVE = 1 AND M.MACHINEID IN
                     (SELECT E.MACHINEID FROM ekranlar E WHERE E.USERID = p_userid AND E.EKRANID = p_ekranid))))
  DO
    SELECT (SELECT H.TIMEID FROM hellolog H
            WHERE H.MACHINEID = m.MACHINEID AND H.TARIH <= DATE(v_now) + INTERVAL 1 DAY
              AND H.TIMEID <= v_now
            ORDER BY H.TARIH DESC, H.TIMEID DESC LIMIT 1),
           (SELECT L.INDEXALANI FROM mylog L
            WHERE L.MACHINEID = m.MACHINEID AND L.TARIH <= DATE(v_now) + INTERVAL 1 DAY
              AND L.TIMEID <= v_now
            ORDER BY L.TARIH DESC, L.TIMEID DESC, L.INDEXALANI DESC LIMIT 1),
           (SELECT AVG(R.DURATION) FROM
              (SELECT L.DURATION FROM mylog L
               WHERE L.MACHINEID = m.MACHINEID AND L.TARIH <= DATE(v_now) + INTERVAL 1 DAY
                 AND L.TIMEID <= v_now AND L.DURATION >= v_min
               ORDER BY L.TARIH DESC, L.TIMEID DESC, L.INDEXALANI DESC LIMIT 10) R)
      INTO v_hello, v_last, v_avg;
    SELECT (SELECT L.DURATION FROM mylog L WHERE L.INDEXALANI = v_last),
           (SELECT UNIX_TIMESTAMP(L.TIMEID) FROM mylog L WHERE L.INDEXALANI = v_last)
      INTO v_last_duration, v_last_epoch;
    SELECT IFNULL(SUM(IF(L.PARTID <=> m.LASTPART, IFNULL(L.KATSAYI, 1), 0)), 0),
           IFNULL(SUM(LEAST(GREATEST(IFNULL(L.DURATION, 0), 0), TIMESTAMPDIFF(SECOND, v_shift, L.TIMEID))), 0)
      INTO v_count, v_work
      FROM mylog L
     WHERE L.MACHINEID = m.MACHINEID
       AND L.TARIH BETWEEN DATE(v_shift) - INTERVAL 1 DAY AND DATE(v_now) + INTERVAL 1 DAY
       AND L.TIMEID >= v_shift AND L.TIMEID <= v_now;

    INSERT INTO live_rows (MACHINEID, SERVER_IP, MACHINETEXT, PARTID, PARCA, YUZDELIK, ADET2, UNIT,
                           COUNTDECIMALS, KATSAYI, LASTDURATION, TARGETDURATION, ORTALAMA,
                           LASTHELLO_EPOCH, LASTPARTDATE_EPOCH, ZAMAN_EPOCH)
    VALUES (m.MACHINEID, m.SERVER_IP, m.MACHINETEXT, m.LASTPART, m.PARCA,
            IF(v_elapsed > 0, ROUND(LEAST(100, v_work * 100 / v_elapsed), 2), 0),
            v_count, m.UNIT, m.COUNTDECIMALS, m.LASTKATSAYI, v_last_duration,
            m.TARGETDURATION, v_avg,
            UNIX_TIMESTAMP(v_hello), v_last_epoch, UNIX_TIMESTAMP(v_now));
  END FOR;
END)sql";

const char* const kEarlierWorkorderHours = R"sql(CREATE OR REPLACE PROCEDURE WORKORDER_HOURS(IN p_d1 DATE)
  MODIFIES SQL DATA
BEGIN
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('WORKORDER_HOURS', JSON_ARRAY(p_d1));
  SELECT SQL_BIG_RESULT C.MACHINEID, C.PARTID, C.TARIH, C.SAAT, SUM(C.ADET2) AS ADET2
  FROM combinedlog C
  WHERE C.TARIH >= p_d1 AND C.PARTID IS NOT NULL AND C.PARTID <> ''
  GROUP BY C.TARIH, C.SAAT, C.MACHINEID, C.PARTID
  HAVING SUM(C.ADET2) > 0
  ORDER BY C.TARIH, C.SAAT, C.MACHINEID, C.PARTID;
END)sql";

const char* const kEarlierWorkingHelloRuns = R"sql(CREATE OR REPLACE PROCEDURE WORKING_HELLO_RUNS(IN p_tarih DATE, IN p_maxgap INT, IN p_machinetype VARCHAR(255),
                                               IN p_machineid VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  DECLARE v_gap INT DEFAULT IFNULL(p_maxgap, 60);
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('WORKING_HELLO_RUNS', JSON_ARRAY(p_tarih, p_maxgap + 0, p_machinetype, p_machineid));
  SELECT R.MACHINEID, R.SEC, R.RUNSTART, R.RUNEND
  FROM (
    SELECT H.MACHINEID, H.TIMEID, H.INDEXALANI, TIMESTAMPDIFF(SECOND, p_tarih, H.TIMEID) AS SEC,
           IF(LAG(H.TIMEID) OVER w IS NULL
              OR TIMESTAMPDIFF(SECOND, LAG(H.TIMEID) OVER w, H.TIMEID) > v_gap, 1, 0) AS RUNSTART,
           IF(LEAD(H.TIMEID) OVER w IS NULL
              OR TIMESTAMPDIFF(SECOND, H.TIMEID, LEAD(H.TIMEID) OVER w) > v_gap, 1, 0) AS RUNEND
    FROM hellolog H
    LEFT JOIN machines M ON M.MACHINEID = H.MACHINEID
    WHERE H.TARIH BETWEEN p_tarih - INTERVAL 1 DAY AND p_tarih + INTERVAL 1 DAY
      AND H.TIMEID >= p_tarih AND H.TIMEID < p_tarih + INTERVAL 1 DAY
      AND (p_machinetype IS NULL OR M.MACHINETYPE = p_machinetype)
      AND (p_machineid IS NULL OR H.MACHINEID = p_machineid)
    WINDOW w AS (PARTITION BY H.MACHINEID ORDER BY H.TIMEID, H.INDEXALANI)) R
  WHERE R.RUNSTART = 1 OR R.RUNEND = 1
  ORDER BY R.MACHINEID, R.TIMEID, R.INDEXALANI;
END)sql";

const char* const kEarlierWorkingParts = R"sql(CREATE OR REPLACE PROCEDURE WORKING_PARTS(IN p_tarih DATE, IN p_machinetype VARCHAR(255),
                                          IN p_machineid VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  DECLARE v_min DECIMAL(10,3) DEFAULT IFNULL((SELECT MIN(DURATION_MIN) FROM ayarlar), 0);
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('WORKING_PARTS', JSON_ARRAY(p_tarih, p_machinetype, p_machineid));
  SELECT L.MACHINEID,
         GREATEST(0, TIMESTAMPDIFF(SECOND, p_tarih, L.TIMEID) - ROUND(GREATEST(IFNULL(L.DURATION, 0), 0))) AS STARTSEC,
         TIMESTAMPDIFF(SECOND, p_tarih, L.TIMEID) AS TIMEIDSEC,
         L.DURATION,
         ROUND(IFNULL(AVG(IF(L.DURATION >= v_min, L.DURATION, NULL)) OVER w, AVG(L.DURATION) OVER w), 4) AS ORTALAMA
  FROM mylog L
  LEFT JOIN machines M ON M.MACHINEID = L.MACHINEID
  WHERE L.TARIH BETWEEN p_tarih - INTERVAL 1 DAY AND p_tarih + INTERVAL 1 DAY
    AND L.TIMEID >= p_tarih AND L.TIMEID < p_tarih + INTERVAL 1 DAY
    AND (p_machinetype IS NULL OR M.MACHINETYPE = p_machinetype)
    AND (p_machineid IS NULL OR L.MACHINEID = p_machineid)
  WINDOW w AS (PARTITION BY L.MACHINEID, L.PARTID)
  ORDER BY L.MACHINEID, L.TIMEID, L.INDEXALANI;
END)sql";

using Table = std::vector<std::vector<std::string>>;

// N from 1 to 30, to copy rows that many weeks further back.
const QString kWeeksBack = u"(SELECT A.D + 10 * B.D + 1 AS N FROM (SELECT 0 AS D UNION ALL SELECT 1 UNION ALL SELECT 2 "
                           "UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL "
                           "SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9) A, (SELECT 0 AS D UNION ALL SELECT 1 "
                           "UNION ALL SELECT 2) B)"_s;

Table table(const Rows& rows)
{
    Table out;
    for (const RowValues& row : rows) {
        std::vector<std::string> line;
        for (const QString& c : row.columns())
            line.push_back(row.value(c).value_or(u"NULL"_s).toStdString());
        out.push_back(line);
    }
    return out;
}

// Puts the earlier body of a procedure in place while it lives, then the current one back.
class EarlierBody {
public:
    EarlierBody(AdminConnection& admin, const QString& name, const char* earlier) : m_admin(admin), m_name(name)
    {
        m_current = m_admin.rows(u"SHOW CREATE PROCEDURE "_s + name).at(0).at(2);
        m_admin.exec(QString::fromUtf8(earlier));
    }
    ~EarlierBody()
    {
        m_admin.exec(u"DROP PROCEDURE "_s + m_name);
        m_admin.exec(m_current);
    }
    EarlierBody(const EarlierBody&) = delete;
    EarlierBody& operator=(const EarlierBody&) = delete;

private:
    AdminConnection& m_admin;
    QString m_name;
    QString m_current;
};

class RewrittenProceduresTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        for (const char* t : {"proc_calls", "hellolog", "mylog", "combinedlog", "machines", "parts", "ekranlar",
                              "vardiya", "workorder_machines", "workorders", "scrap", "stopnotes"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        db = openTestDatabase(folder);
    }
    void TearDown() override
    {
        Clock::resetForTesting();
        if (db)
            run(db->close());
    }

    Rows call(const QString& statement, const QVariantMap& params = {}) { return run(db->query(statement, params)); }

    // The server's clock of the program's session stands still at this local time.
    void freezeClock(const QString& localTime)
    {
        run(db->execute(u"SET timestamp = UNIX_TIMESTAMP(:T)"_s, {{u"T"_s, localTime}}));
    }

    qint64 handlerReads()
    {
        return call(u"SELECT SUM(VARIABLE_VALUE) AS N FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME LIKE "
                    "'HANDLER_READ%'"_s)
            .first()
            .intOf(u"N"_s);
    }

    // The rows the session's handlers read for one statement, the reading of the counters taken off.
    qint64 readsOf(const QString& statement, const QVariantMap& params = {})
    {
        const qint64 a = handlerReads();
        const qint64 b = handlerReads();
        call(statement, params);
        const qint64 c = handlerReads();
        return c - b - (b - a);
    }

    // The rows of a call with the current body and with the earlier one.
    std::pair<Table, Table> bothBodies(const QString& name, const char* earlier, const QString& statement,
                                       const QVariantMap& params = {})
    {
        const Table now = table(call(statement, params));
        EarlierBody before(admin, name, earlier);
        return {now, table(call(statement, params))};
    }

    AdminConnection admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
};

// ---------------------------------------------------------------------------
// Live values
// ---------------------------------------------------------------------------

// Screen E1 of "ali" at 01:00 on 6 March, in the night shift 22:00-06:00 that began the day before.
// M1: the newest second holds three records; the tenth newest record not shorter than 20 s lies in a second of three;
// two records of the night carry the shift's day, one of them with a later time than a record of the next day;
// a short cycle among them and one record after now. M2 has three long cycles and two short ones, its last second
// two records; M3 has nothing; M4 only short cycles.
void seedLiveFloor(AdminConnection& admin)
{
    for (const QString& s : {
             u"UPDATE ayarlar SET DURATION_MIN = 20"_s,
             u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
             "('Sabah', '06:00', '14:00', '2024-01-01'), ('Akşam', '14:00', '22:00', '2024-01-01'), "
             "('Gece', '22:00', '06:00', '2024-01-01')"_s,
             u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION) VALUES ('P-1', 'Flanş', 30)"_s,
             u"INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE, LASTPART, LASTKATSAYI, SERVER_IP) VALUES "
             "('M1', 'Pres 1', 1, 'P-1', 1, '10.0.0.5'), ('M2', 'Pres 2', 1, 'P-1', 2, '10.0.0.5'), "
             "('M3', 'Pres 3', 1, NULL, 1, '10.0.0.5'), ('M4', 'Pres 4', 1, 'P-1', 1, '10.0.0.5')"_s,
             u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('ali', 'E1', 'M1'), ('ali', 'E1', 'M2'), "
             "('ali', 'E1', 'M3'), ('ali', 'E1', 'M4')"_s,
             u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('M1', '2024-03-06', '2024-03-06 00:59:50'), "
             "('M1', '2024-03-06', '2024-03-06 00:59:50'), ('M1', '2024-03-06', '2024-03-06 01:00:30'), "
             "('M2', '2024-03-05', '2024-03-05 23:10:00')"_s,
             u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
             "('M1', '2024-03-04', '2024-03-04 10:00:00', 'P-1', 1, 25), "
             "('M1', '2024-03-04', '2024-03-04 10:01:00', 'P-1', 1, 26), "
             "('M1', '2024-03-05', '2024-03-05 22:10:00', 'P-1', 1, 40), "
             "('M1', '2024-03-05', '2024-03-05 23:00:00', 'P-1', 1, 41), "
             "('M1', '2024-03-05', '2024-03-05 23:00:00', 'P-1', 1, 42), "
             "('M1', '2024-03-05', '2024-03-05 23:00:00', 'P-0', 1, 43), "
             "('M1', '2024-03-05', '2024-03-05 23:30:00', 'P-1', 1, 10), "
             "('M1', '2024-03-05', '2024-03-06 00:30:00', 'P-1', 2, 50), "
             "('M1', '2024-03-06', '2024-03-06 00:20:00', 'P-1', 1, 51), "
             "('M1', '2024-03-06', '2024-03-06 00:40:00', 'P-1', 1, 60), "
             "('M1', '2024-03-06', '2024-03-06 00:45:00', 'P-1', 1, 61), "
             "('M1', '2024-03-06', '2024-03-06 00:50:00', 'P-1', 1, 62), "
             "('M1', '2024-03-06', '2024-03-06 00:55:00', 'P-1', 1, 63), "
             "('M1', '2024-03-06', '2024-03-06 00:59:00', 'P-1', 1, 72), "
             "('M1', '2024-03-06', '2024-03-06 00:59:00', 'P-1', 1, 70), "
             "('M1', '2024-03-06', '2024-03-06 00:59:00', 'P-1', 1, 71), "
             "('M1', '2024-03-06', '2024-03-06 01:05:00', 'P-1', 1, 99), "
             "('M2', '2024-03-05', '2024-03-05 21:00:00', 'P-1', 2, 30), "
             "('M2', '2024-03-05', '2024-03-05 22:30:00', 'P-1', 2, 5), "
             "('M2', '2024-03-05', '2024-03-05 23:00:00', 'P-1', 2, 34), "
             "('M2', '2024-03-06', '2024-03-06 00:10:00', 'P-1', 2, 8), "
             "('M2', '2024-03-06', '2024-03-06 00:10:00', 'P-1', 2, 36), "
             "('M4', '2024-03-06', '2024-03-06 00:15:00', 'P-1', 1, 5), "
             "('M4', '2024-03-06', '2024-03-06 00:16:00', 'P-1', 1, 6)"_s,
         })
        admin.exec(s);
}

TEST_F(RewrittenProceduresTest, LiveRowsAreThoseOfTheFullNewestFirstSort)
{
    seedLiveFloor(admin);
    freezeClock(u"2024-03-06 01:00:00"_s);
    // The fixture holds its edges: the shift began the day before, the newest second of M1 holds three records, its
    // tenth newest long cycle is one of three in its second, and a record of the shift's day is later than one of the
    // next day.
    EXPECT_EQ(call(u"SELECT shift_start_at(NOW()) AS S"_s).first().str(u"S"_s), u"2024-03-05 22:00:00"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID = 'M1' AND TIMEID = '2024-03-06 00:59:00'"_s),
              u"3"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID = 'M1' AND DURATION >= 20 AND TIMEID <= "
                           "'2024-03-06 01:00:00' AND (TARIH, TIMEID) > ('2024-03-05', '2024-03-05 23:00:00')"_s),
              u"9"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM mylog A JOIN mylog B ON A.MACHINEID = B.MACHINEID AND A.TARIH < "
                           "B.TARIH AND A.TIMEID > B.TIMEID"_s),
              u"1"_s);

    const auto [screenNow, screenBefore] = bothBodies(u"live_rows_fill"_s, kEarlierLiveRowsFill,
                                                      u"CALL VCLEKRAN_VARDIYA(:U, :E)"_s,
                                                      {{u"U"_s, u"ali"_s}, {u"E"_s, u"E1"_s}});
    EXPECT_EQ(screenNow, screenBefore);
    ASSERT_EQ(screenNow.size(), 4u);
    // M1: the newest record of its newest second by id (71 s); the mean of 71, 70, 72, 63, 62, 61, 60, 51, 50 and
    // the newest of the three at 23:00 (43 s).
    EXPECT_EQ(screenNow[0][9], "71.0000");
    EXPECT_EQ(screenNow[0][11], "60.3000");
    EXPECT_EQ(screenNow[1][11], "33.3333"); // M2: three long cycles
    EXPECT_EQ(screenNow[2][11], "NULL");    // M3: nothing
    EXPECT_EQ(screenNow[3][11], "NULL");    // M4: only short cycles
    EXPECT_EQ(screenNow[3][9], "6.0000");

    const auto [serverNow, serverBefore] = bothBodies(u"live_rows_fill"_s, kEarlierLiveRowsFill,
                                                      u"CALL VCLEKRAN_PREPARE_VARDIYA(:IP, 0)"_s,
                                                      {{u"IP"_s, u"10.0.0.5"_s}});
    EXPECT_EQ(serverNow, serverBefore);
    EXPECT_EQ(serverNow.size(), 4u);
}

// A machine's older records are not read again on every refresh.
TEST_F(RewrittenProceduresTest, LiveRefreshReadsNoMoreForOlderHistory)
{
    seedLiveFloor(admin);
    freezeClock(u"2024-03-06 01:00:00"_s);
    const QString refresh = u"CALL VCLEKRAN_VARDIYA('ali', 'E1')"_s;
    const Table before = table(call(refresh));
    const qint64 reads = readsOf(refresh);
    // M1's records again, a week apart, thirty times further back.
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT L.MACHINEID, "
               "L.TARIH - INTERVAL 7 * K.N DAY, L.TIMEID - INTERVAL 7 * K.N DAY, L.PARTID, L.KATSAYI, L.DURATION "
               "FROM mylog L JOIN "_s
               + kWeeksBack + u" K WHERE L.MACHINEID = 'M1'"_s);
    EXPECT_EQ(table(call(refresh)), before);
    EXPECT_LE(readsOf(refresh), reads * 3 / 2) << "was " << reads;
}

// ---------------------------------------------------------------------------
// Work-order hours
// ---------------------------------------------------------------------------

// Open orders of P: 1 from 2 March 10:30 on every machine, 2 from 1 March 08:00 on M1 only; R (open) on M2 only from
// 4 March; Q has only a completed order. Hours: before every start day, on a start day before the start hour (with
// scrap that day, which the day's hours share), on a machine no order lists, of parts without an open order, two rows
// of one hour, pieces 0, no part, an empty part, a part id in other letters.
void seedOrderFloor(AdminConnection& admin)
{
    for (const QString& s : {
             u"INSERT INTO workorders (ID, ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS) VALUES "
             "(1, 'IE-1', 'P', 20, '2024-03-02 10:30:00', '2024-03-20', 'A'), "
             "(2, 'IE-2', 'P', 15, '2024-03-01 08:00:00', '2024-03-15', 'A'), "
             "(3, 'IE-3', 'Q', 5, '2024-02-01 00:00:00', '2024-02-10', 'T'), "
             "(4, 'IE-4', 'R', 5, '2024-03-04 00:00:00', '2024-03-12', 'A')"_s,
             u"INSERT INTO workorder_machines VALUES (2, 'M1'), (4, 'M2')"_s,
             u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2) VALUES "
             "('M1', '2024-02-29', 10, 'P', 3, 3), "
             "('M1', '2024-03-01', 7, 'P', 4, 4), ('M1', '2024-03-01', 9, 'P', 6, 6), "
             "('M2', '2024-03-01', 9, 'P', 5, 5), "
             "('M2', '2024-03-02', 9, 'P', 4, 4), ('M2', '2024-03-02', 11, 'P', 8, 8), "
             "('M1', '2024-03-02', 11, 'P', 2, 2), ('M1', '2024-03-02', 11, 'P', 1, 3), "
             "('M3', '2024-03-05', 12, 'P', 0, 0), "
             "('M1', '2024-03-05', 13, NULL, 1, 1), ('M1', '2024-03-05', 14, '', 1, 1), "
             "('M1', '2024-03-05', 10, 'Q', 7, 7), "
             "('M1', '2024-03-05', 10, 'R', 2, 2), ('M2', '2024-03-05', 10, 'R', 6, 6), "
             "('M1', '2024-03-06', 9, 'p', 9, 9), ('M2', '2024-03-08', 15, 'P', 10, 10)"_s,
             u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, ADET) VALUES ('M1', 'P', '2024-03-01', 2), "
             "('M2', 'P', '2024-03-02', 3), ('M1', 'Q', '2024-03-05', 1)"_s,
         })
        admin.exec(s);
}

// What the pages show of the open orders' progress, one text per order.
std::vector<std::string> progressOf(const QList<OrderView>& views)
{
    std::vector<std::string> out;
    for (const OrderView& v : views) {
        QString line = u"%1 produced %2 recent %3 finish %4 risk %5:"_s.arg(*v.order.id)
                           .arg(v.produced())
                           .arg(v.progress ? v.progress->recent() : -1)
                           .arg(v.finish ? v.finish->toString(Qt::ISODate) : u"-"_s)
                           .arg(int(v.risk));
        if (v.progress)
            for (const OrderProgress::MachineDays& m : v.progress->perMachineDay())
                for (const OrderProgress::DayQuantity& d : m.days)
                    line += u" %1 %2 %3"_s.arg(m.machineId, d.day.toString(Qt::ISODate)).arg(d.quantity);
        out.push_back(line.toStdString());
    }
    return out;
}

TEST_F(RewrittenProceduresTest, WorkOrderProgressIsTheSameFromTheOpenOrdersHours)
{
    seedOrderFloor(admin);
    Clock::setForTesting([] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); });
    WorkOrderRepository orders(*db);
    const QString hours = u"CALL WORKORDER_HOURS('2024-03-01')"_s;

    const std::vector<std::string> progressNow = progressOf(run(loadOrderViews(orders)));
    const Table hoursNow = table(call(hours));
    std::vector<std::string> progressBefore;
    Table hoursBefore;
    {
        EarlierBody before(admin, u"WORKORDER_HOURS"_s, kEarlierWorkorderHours);
        progressBefore = progressOf(run(loadOrderViews(orders)));
        hoursBefore = table(call(hours));
    }
    EXPECT_EQ(progressNow, progressBefore);
    // Order 2 took M1's 6 of 1 March at 80 % (scrap 2 of the day's 10) and M1's 5 of 2 March; order 1 took M2's 8
    // of 2 March at 75 % (scrap 3 of 12) and M2's 10 of 8 March; order 4 took M2's 6 of R.
    ASSERT_EQ(progressNow.size(), 3u);
    EXPECT_EQ(progressNow[0], "4 produced 6 recent 6 finish - risk 0: M2 2024-03-05 6");

    // Only the hours an open order may use: its part's, on a machine it lists, from its start day.
    const Table expected{{"M1", "P", "2024-03-01", "7", "4.0000"},  {"M1", "P", "2024-03-01", "9", "6.0000"},
                         {"M2", "P", "2024-03-02", "9", "4.0000"},  {"M1", "P", "2024-03-02", "11", "5.0000"},
                         {"M2", "P", "2024-03-02", "11", "8.0000"}, {"M2", "R", "2024-03-05", "10", "6.0000"},
                         {"M1", "p", "2024-03-06", "9", "9.0000"},  {"M2", "P", "2024-03-08", "15", "10.0000"}};
    EXPECT_EQ(hoursNow, expected);
    EXPECT_EQ(hoursBefore.size(), 11u);
}

// Hours of other parts, and of days before the open orders' starts, are not read.
TEST_F(RewrittenProceduresTest, WorkOrderHoursReadNoMoreForOtherPartsAndEarlierDays)
{
    seedOrderFloor(admin);
    const QString hours = u"CALL WORKORDER_HOURS('2024-03-01')"_s;
    const Table before = table(call(hours));
    const qint64 reads = readsOf(hours);
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2) SELECT C.MACHINEID, C.TARIH, "
               "C.SAAT, CONCAT('Z', K.N), C.ADET, C.ADET2 FROM combinedlog C JOIN "_s
               + kWeeksBack + u" K WHERE C.PARTID IS NOT NULL AND C.PARTID <> ''"_s);
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2) SELECT C.MACHINEID, C.TARIH "
               "- INTERVAL 7 * K.N DAY, C.SAAT, C.PARTID, C.ADET, C.ADET2 FROM combinedlog C JOIN "_s
               + kWeeksBack + u" K WHERE C.PARTID = 'P'"_s);
    EXPECT_EQ(table(call(hours)), before);
    EXPECT_LE(readsOf(hours), reads * 3 / 2) << "was " << reads;
}

// ---------------------------------------------------------------------------
// Working timeline
// ---------------------------------------------------------------------------

// Day 5 March. M1 (Pres) and M2 (CNC); X1 has records but no machine row. Records of the day filed under the day
// before and after, two records in one second (alive and part), a record without a part, records of the days around.
void seedTimelineFloor(AdminConnection& admin)
{
    for (const QString& s : {
             u"UPDATE ayarlar SET DURATION_MIN = 10"_s,
             u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE) VALUES ('M1', 'Pres 1', 'Pres'), "
             "('M2', 'Torna 1', 'CNC'), ('M3', 'Pres 2', 'Pres')"_s,
             u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('M1', '2024-03-04', '2024-03-04 23:59:50'), "
             "('M1', '2024-03-05', '2024-03-05 08:00:00'), ('M1', '2024-03-05', '2024-03-05 08:00:30'), "
             "('M1', '2024-03-05', '2024-03-05 08:00:30'), ('M1', '2024-03-05', '2024-03-05 08:01:31'), "
             "('M1', '2024-03-04', '2024-03-05 00:00:10'), ('M1', '2024-03-06', '2024-03-05 23:59:55'), "
             "('M1', '2024-03-06', '2024-03-06 00:00:05'), "
             "('M2', '2024-03-05', '2024-03-05 10:00:00'), ('M2', '2024-03-05', '2024-03-05 10:00:10'), "
             "('X1', '2024-03-05', '2024-03-05 11:00:00')"_s,
             u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "
             "('M1', '2024-03-04', '2024-03-04 23:59:59', 'P-1', 1, 40), "
             "('M1', '2024-03-04', '2024-03-05 00:00:10', 'P-1', 1, 30), "
             "('M1', '2024-03-05', '2024-03-05 08:00:40', 'P-1', 1, 40), "
             "('M1', '2024-03-05', '2024-03-05 08:00:40', 'P-1', 1, 5), "
             "('M1', '2024-03-05', '2024-03-05 09:30:00', NULL, NULL, NULL), "
             "('M1', '2024-03-06', '2024-03-05 23:59:00', 'P-2', 1, 100), "
             "('M2', '2024-03-05', '2024-03-05 10:00:00', 'P-1', 1, 12.5), "
             "('X1', '2024-03-05', '2024-03-05 11:00:00', 'P-9', 1, 4)"_s,
         })
        admin.exec(s);
}

TEST_F(RewrittenProceduresTest, WorkingTimelineRowsAreThoseFilteredAfterTheWholeDay)
{
    seedTimelineFloor(admin);
    struct Case {
        const char* name;
        QVariant type;
        QVariant machine;
        size_t runs; // rows the runs give, so that no case passes empty by chance
    };
    const std::vector<Case> cases{
        {"a type", u"Pres"_s, QVariant(), 5},
        {"another type", u"CNC"_s, QVariant(), 2},
        {"a type without machines", u"Dökum"_s, QVariant(), 0},
        {"a machine", QVariant(), u"M1"_s, 5},
        {"a machine without a machine row", QVariant(), u"X1"_s, 1},
        {"a machine in other letters", QVariant(), u"m2"_s, 2},
        {"every machine", QVariant(), QVariant(), 8},
        {"a type and its machine", u"Pres"_s, u"M1"_s, 5},
        {"a type and a machine of another", u"Pres"_s, u"M2"_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap runs{{u"D"_s, QDate(2024, 3, 5)}, {u"T"_s, c.type}, {u"M"_s, c.machine}, {u"G"_s, 60}};
        const auto [runsNow, runsBefore] = bothBodies(u"WORKING_HELLO_RUNS"_s, kEarlierWorkingHelloRuns,
                                                      u"CALL WORKING_HELLO_RUNS(:D, :G, :T, :M)"_s, runs);
        EXPECT_EQ(runsNow, runsBefore);
        EXPECT_EQ(runsNow.size(), c.runs);
        const auto [partsNow, partsBefore] = bothBodies(u"WORKING_PARTS"_s, kEarlierWorkingParts,
                                                        u"CALL WORKING_PARTS(:D, :T, :M)"_s, runs);
        EXPECT_EQ(partsNow, partsBefore);
    }
}

// Records of machines of other types on the same days are not read.
TEST_F(RewrittenProceduresTest, WorkingTimelineOfATypeReadsNoMoreForOtherTypes)
{
    seedTimelineFloor(admin);
    const QString runs = u"CALL WORKING_HELLO_RUNS('2024-03-05', 60, 'Pres', NULL)"_s;
    const QString parts = u"CALL WORKING_PARTS('2024-03-05', 'Pres', NULL)"_s;
    const Table runsBefore = table(call(runs));
    const Table partsBefore = table(call(parts));
    const qint64 runReads = readsOf(runs);
    const qint64 partReads = readsOf(parts);
    // Thirty CNC machines with M1's records.
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETYPE) SELECT CONCAT('C', N), 'CNC' FROM "_s + kWeeksBack
               + u" K"_s);
    admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT CONCAT('C', K.N), H.TARIH, H.TIMEID FROM "
               "hellolog H JOIN "_s
               + kWeeksBack + u" K WHERE H.MACHINEID = 'M1'"_s);
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT CONCAT('C', K.N), "
               "L.TARIH, L.TIMEID, L.PARTID, L.KATSAYI, L.DURATION FROM mylog L JOIN "_s
               + kWeeksBack + u" K WHERE L.MACHINEID = 'M1'"_s);
    EXPECT_EQ(table(call(runs)), runsBefore);
    EXPECT_EQ(table(call(parts)), partsBefore);
    EXPECT_LE(readsOf(runs), runReads * 3 / 2) << "was " << runReads;
    EXPECT_LE(readsOf(parts), partReads * 3 / 2) << "was " << partReads;
}

// ---------------------------------------------------------------------------
// Stop notes
// ---------------------------------------------------------------------------

// The notes of a recent day are read by their end: older notes are not read again.
TEST_F(RewrittenProceduresTest, StopNotesOfARecentDayReadNoMoreForOlderNotes)
{
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON) VALUES "
               "('M1', '2024-03-04 23:50:00', '2024-03-05 00:10:00', 'Arıza'), "
               "('M1', '2024-03-05 10:00:00', '2024-03-05 10:20:00', 'Ayar'), "
               "('M2', '2024-03-05 23:30:00', '2024-03-06 01:00:00', NULL), "
               "('M2', '2024-03-03 10:00:00', '2024-03-03 11:00:00', 'Arıza')"_s);
    const QString day = u"SELECT * FROM stopnotes WHERE DELETED = 0 AND STARTTIME < :DAYEND AND ENDTIME > :DAYSTART "
                        "ORDER BY STARTTIME"_s;
    const QVariantMap p{{u"DAYSTART"_s, u"2024-03-05 00:00:00"_s}, {u"DAYEND"_s, u"2024-03-06 00:00:00"_s}};
    EXPECT_EQ(call(day, p).size(), 3);
    // A thousand older notes, one an hour.
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON) SELECT 'M1', TIMESTAMP('2024-03-03') - "
               "INTERVAL A.D + 10 * B.D + 100 * C.D HOUR, TIMESTAMP('2024-03-03') - INTERVAL A.D + 10 * B.D + 100 * "
               "C.D HOUR + INTERVAL 20 MINUTE, 'Arıza' FROM "
               "(SELECT 0 AS D UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL "
               "SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9) A, "
               "(SELECT 0 AS D UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL "
               "SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9) B, "
               "(SELECT 0 AS D UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL "
               "SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9) C"_s);
    admin.rows(u"ANALYZE TABLE stopnotes"_s);
    EXPECT_EQ(call(day, p).size(), 3);
    EXPECT_LE(readsOf(day, p), 20);
}

} // namespace
