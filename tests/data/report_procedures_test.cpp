// DB: the report procedures against the bodies they replaced, kept here as they were. The former shift report read
// the whole summary for every day of its range and the former hours every machine's hours of the range; the present
// bodies read only the days and machines asked.
// Both are called on one small fixture that holds the edges (a shift over midnight, hours without part, days at
// the range's edges, several records of one hour, ids in odd letter case and with trailing blanks) and must give
// the same rows, column for column, or the same error.

#include "core/errors.h"
#include "data/database.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const char* const kFormerReportShift = R"sql(
CREATE OR REPLACE PROCEDURE REPORT_SHIFT_FORMER(IN p_startdate DATE, IN p_enddate DATE, IN p_starttime VARCHAR(16),
                                         IN p_endtime VARCHAR(16))
  MODIFIES SQL DATA
BEGIN
  DECLARE v_s INT DEFAULT IFNULL(TIME_TO_SEC(p_starttime), 0);
  DECLARE v_e INT DEFAULT IFNULL(TIME_TO_SEC(p_endtime), 0);
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('REPORT_SHIFT', JSON_ARRAY(p_startdate, p_enddate, p_starttime, p_endtime));
  SET SESSION max_recursive_iterations = 100000;
  DROP TEMPORARY TABLE IF EXISTS report_shift_rows;
  CREATE TEMPORARY TABLE report_shift_rows (
    MACHINEID VARCHAR(32), MAKINA VARCHAR(100), MACHINETYPE VARCHAR(50), D DATE, PARTID VARCHAR(50),
    PARCA VARCHAR(255), ADET2 DECIMAL(16,4), ORTALAMA DECIMAL(12,2), HEDEF DECIMAL(12,4), PON BIGINT,
    YES BIGINT, MYES BIGINT);
  INSERT INTO report_shift_rows
  WITH RECURSIVE
    days (D) AS (SELECT p_startdate UNION ALL SELECT D + INTERVAL 1 DAY FROM days WHERE D < p_enddate),
    win AS (
      SELECT D, TIMESTAMP(D) + INTERVAL v_s SECOND AS WS,
             TIMESTAMP(D) + INTERVAL IF(v_e <= v_s, 1, 0) DAY + INTERVAL v_e SECOND AS WE
      FROM days),
    hours AS (
      SELECT W.D, C.MACHINEID, C.PARTID, C.ADET, C.ADET2, C.ORTALAMA_SURE, C.POWERON_SN, C.YESIL_SN
      FROM win W
      JOIN combinedlog C ON C.TARIH BETWEEN W.D AND W.D + INTERVAL 2 DAY
       AND TIMESTAMP(C.TARIH) + INTERVAL C.SAAT HOUR >= W.WS AND TIMESTAMP(C.TARIH) + INTERVAL C.SAAT HOUR < W.WE),
    machine_day AS (
      SELECT D, MACHINEID, SUM(POWERON_SN) AS PON, SUM(YESIL_SN) AS YES FROM hours GROUP BY D, MACHINEID),
    part_day AS (
      SELECT D, MACHINEID, PARTID, SUM(ADET2) AS ADET2, SUM(ADET * ORTALAMA_SURE) AS SURE, SUM(YESIL_SN) AS YES
      FROM hours WHERE PARTID IS NOT NULL AND PARTID <> '' AND ADET > 0
      GROUP BY D, MACHINEID, PARTID)
  SELECT M.MACHINEID, IFNULL(M.MACHINETEXT, M.MACHINEID), M.MACHINETYPE, X.D, X.PARTID,
         IF(X.PARTID IS NULL, NULL, IFNULL(P.PARTTEXT, X.PARTID)), X.ADET2,
         IF(X.ADET2 > 0, ROUND(X.SURE / X.ADET2, 2), NULL), P.TARGETDURATION, Y.PON, X.YES, Y.YES
  FROM (SELECT D, MACHINEID, PARTID, ADET2, SURE, YES FROM part_day
        UNION ALL
        SELECT Y.D, Y.MACHINEID, NULL, NULL, NULL, NULL FROM machine_day Y
        WHERE Y.PON > 0 AND NOT EXISTS (SELECT 1 FROM part_day Q WHERE Q.D = Y.D AND Q.MACHINEID = Y.MACHINEID)) X
  JOIN machine_day Y ON Y.D = X.D AND Y.MACHINEID = X.MACHINEID
  JOIN machines M ON M.MACHINEID = X.MACHINEID
  LEFT JOIN parts P ON P.PARTID = X.PARTID;

  IF NOT EXISTS (SELECT 1 FROM report_shift_rows) THEN
    DROP TEMPORARY TABLE report_shift_rows;
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'REPORT_SHIFT: DATA BULUNMAMAKTADIR';
  END IF;
  SELECT MACHINEID, MAKINA, MACHINETYPE, DATE_FORMAT(D, '%Y-%m-%d') AS GUN,
         ELT(WEEKDAY(D) + 1, 'Pazartesi', 'Salı', 'Çarşamba', 'Perşembe', 'Cuma', 'Cumartesi', 'Pazar') AS GUNLER,
         PARTID, PARCA, ADET2, ORTALAMA, HEDEF, report_hms(PON) AS POWERON,
         IF(YES IS NULL, NULL, report_hms(YES)) AS YESIL, report_hms(PON - MYES) AS KIRMIZI,
         IF(HEDEF > 0 AND YES > 0, ROUND(HEDEF * ADET2 / YES * 100, 1), NULL) AS VERIM
  FROM report_shift_rows
  ORDER BY MAKINA, MACHINEID, D, PARCA IS NULL, PARCA, PARTID;
  DROP TEMPORARY TABLE report_shift_rows;
END
)sql";

const char* const kFormerCrossTable = R"sql(
CREATE OR REPLACE PROCEDURE REPORT_CROSS_TABLE_FORMER(IN p_startdate DATE, IN p_enddate DATE)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_columns TEXT;
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('REPORT_CROSS_TABLE', JSON_ARRAY(p_startdate, p_enddate));
  SET SESSION group_concat_max_len = 1048576;
  -- Machine ids reach the statement only as quoted literals and quoted names.
  SELECT GROUP_CONCAT(CONCAT('SUM(IF(C.MACHINEID = ', QUOTE(MACHINEID), ', C.ADET2, 0)) AS `M_',
                             REPLACE(MACHINEID, '`', '``'), '`') ORDER BY MACHINEID SEPARATOR ', ')
    INTO v_columns
    FROM (SELECT DISTINCT MACHINEID FROM combinedlog
          WHERE TARIH BETWEEN p_startdate AND p_enddate AND PARTID IS NOT NULL AND PARTID <> '' AND ADET2 > 0) X;
  IF v_columns IS NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'REPORT_CROSS_TABLE: DATA BULUNMAMAKTADIR';
  END IF;
  SET @report_cross_sql = CONCAT(
    'SELECT IFNULL(MAX(P.PARTTEXT), C.PARTID) AS PARCA, C.PARTID AS PARCA_KODU, ', v_columns,
    ' FROM combinedlog C LEFT JOIN parts P ON P.PARTID = C.PARTID',
    ' WHERE C.TARIH BETWEEN ? AND ? AND C.PARTID IS NOT NULL AND C.PARTID <> '''' AND C.ADET2 > 0',
    ' GROUP BY C.PARTID ORDER BY PARCA, C.PARTID');
  PREPARE report_cross FROM @report_cross_sql;
  EXECUTE report_cross USING p_startdate, p_enddate;
  DEALLOCATE PREPARE report_cross;
END
)sql";

const char* const kFormerPersonelHours = R"sql(
CREATE OR REPLACE PROCEDURE PERSONEL_HOURS_FORMER(IN p_d1 DATE, IN p_d2 DATE, IN p_machineids TEXT)
  MODIFIES SQL DATA
BEGIN
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('PERSONEL_HOURS', JSON_ARRAY(p_d1, p_d2, p_machineids));
  DROP TEMPORARY TABLE IF EXISTS personel_hours_rows;
  CREATE TEMPORARY TABLE personel_hours_rows AS
    SELECT C.TARIH, C.MACHINEID, C.SAAT, SUM(C.ADET2) AS ADET2
    FROM combinedlog C
    WHERE C.TARIH >= p_d1 AND C.TARIH < p_d2 AND FIND_IN_SET(C.MACHINEID, IFNULL(p_machineids, '')) > 0
    GROUP BY C.TARIH, C.MACHINEID, C.SAAT
    HAVING SUM(C.ADET2) > 0;
  IF NOT EXISTS (SELECT 1 FROM personel_hours_rows) THEN
    DROP TEMPORARY TABLE personel_hours_rows;
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'PERSONEL_HOURS: DATA BULUNMAMAKTADIR';
  END IF;
  SELECT DATE_FORMAT(TARIH, '%Y-%m-%d') AS TARIH, MACHINEID, SAAT, ADET2
  FROM personel_hours_rows ORDER BY TARIH, MACHINEID, SAAT;
  DROP TEMPORARY TABLE personel_hours_rows;
END
)sql";

// An answer as text: the column names, then each row's cells ("NULL" for none), or the error it raised.
using Answer = std::vector<std::vector<std::string>>;

// One cell the present answer must hold, so that the fixture is known to reach the edge the case is about.
struct Probe {
    QString key; // the row's first cells joined by "|"
    QString column;
    QString value; // "NULL" for none
};

struct Case {
    const char* name;
    QString args; // the argument list, the same for both bodies
    std::vector<Probe> probes;
};

class ReportProceduresTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        for (const char* body : {kFormerReportShift, kFormerCrossTable, kFormerPersonelHours})
            admin.exec(QString::fromUtf8(body));
        for (const char* t : {"proc_calls", "combinedlog", "machines", "parts"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE) VALUES "
                   "('M1', 'Torna 1', 'CNC'), ('M2', 'Pres 2', 'PRES'), ('M3', 'Pres 2', 'PRES'), "
                   "('M4', NULL, 'CNC')"_s);
        // P1 and P2 share their text; PX is known to no part.
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION) VALUES "
                   "('P1', 'Flanş', 30), ('P2', 'Flanş', NULL), ('P3', 'Mil', 20)"_s);
        // MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, YESIL_SN
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, "
                   "POWERON_SN, YESIL_SN) VALUES "
                   "('M1', '2026-03-01', 23, 'P1', 9, 9, 30, 3600, 3000), "  // the day before the range
                   "('M1', '2026-03-02', 0, 'P1', 5, 5, 30, 3600, 3000), "   // the range's first hour
                   "('M1', '2026-03-02', 8, 'P1', 10, 20, 28, 3600, 2800), " // counted twice per cycle
                   "('M1', '2026-03-02', 8, 'P3', 2, 2, 25, 0, 50), "        // a second part in that hour
                   "('M1', '2026-03-02', 9, NULL, 0, 0, NULL, 3600, 0), "    // on without part
                   "('M1', '2026-03-02', 23, 'P1', 3, 3, 40, 3600, 3600), "  // before midnight
                   "('M1', '2026-03-03', 1, 'P1', 4, 4, 35, 3600, 3500), "   // after midnight
                   "('M1', '2026-03-03', 5, 'PX', 1, 1, 50, 1800, 50), "     // a part unknown to parts
                   "('M1', '2026-03-03', 6, 'P1', 2, 2, NULL, 3600, 200), "  // no mean cycle time
                   "('M2', '2026-03-02', 13, 'P2', 2, 2, 12, 3600, 24), "
                   "('M2 ', '2026-03-02', 13, 'P2', 3, 3, 12, 600, 36), "  // the id with a trailing blank
                   "('M2', '2026-03-03', 10, NULL, 0, 0, NULL, 3600, 0), " // a day without any part
                   "('M2', '2026-03-03', 11, '', 0, 0, NULL, 1800, 0), "
                   "('M2', '2026-03-03', 12, 'P2', 0, 0, NULL, 600, 0), "   // a part without pieces
                   "('m3', '2026-03-04', 14, 'P2', 6, 6, 10, 3600, 7000), " // more cycle than power
                   "('M3', '2026-03-04', 15, 'P2', 1, 1, 10, 3600, 610), "
                   "('M3', '2026-03-05', 2, 'P3', 7, 7, 20, 3600, 140), " // the night after the last day
                   "('M3', '2026-03-06', 1, 'P3', 8, 8, 20, 3600, 160), " // two days after it
                   "('M4', '2026-03-03', 7, NULL, 0, 0, NULL, 0, 0), "    // off all day: no row
                   "('M4', '2026-03-04', 9, 'P3', 1, 1, 20, 3600, 20), "
                   "('M9', '2026-03-02', 10, 'P1', 4, 4, 30, 3600, 120), " // unknown to machines
                   "('', '2026-03-02', 11, 'P1', 1, 1, 30, 3600, 30)"_s);  // an empty id
    }

    void SetUp() override { db = openTestDatabase(folder); }
    void TearDown() override
    {
        if (db)
            run(db->close());
    }

    Answer answer(const QString& statement)
    {
        Answer out;
        try {
            const Rows rows = run(db->query(statement));
            if (rows.isEmpty())
                return {{"no rows"}};
            std::vector<std::string> head;
            for (const QString& c : rows.first().columns())
                head.push_back(c.toStdString());
            out.push_back(head);
            for (const RowValues& row : rows) {
                std::vector<std::string> line;
                for (const QString& c : row.columns())
                    line.push_back(row.value(c).value_or(u"NULL"_s).toStdString());
                out.push_back(line);
            }
        } catch (const DbServerError& e) {
            out = {{"error", std::to_string(e.code()), e.message().toStdString()}};
        }
        return out;
    }

    // Calls both bodies with the same arguments and checks the answers are equal and reach the case's edges.
    void expectSameAnswers(const QString& procedure, const std::vector<Case>& cases, int keyColumns)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Answer present = answer(u"CALL "_s + procedure + u"("_s + c.args + u")"_s);
            const Answer former = answer(u"CALL "_s + procedure + u"_FORMER("_s + c.args + u")"_s);
            EXPECT_EQ(present, former);
            for (const Probe& p : c.probes) {
                SCOPED_TRACE(p.key.toStdString() + " " + p.column.toStdString());
                EXPECT_EQ(cellOf(present, p.key, p.column, keyColumns), p.value.toStdString());
            }
        }
    }

    static std::string cellOf(const Answer& a, const QString& key, const QString& column, int keyColumns)
    {
        if (a.size() < 2)
            return "(no rows)";
        std::size_t col = 0;
        while (col < a[0].size() && a[0][col] != column.toStdString())
            ++col;
        if (col == a[0].size())
            return "(no column)";
        for (std::size_t r = 1; r < a.size(); ++r) {
            std::string k;
            for (int i = 0; i < keyColumns; ++i)
                k += (i ? "|" : "") + a[r][std::size_t(i)];
            if (k == key.toStdString())
                return a[r][col];
        }
        return "(no row)";
    }

    // Rows the server's handlers read for the program's session while the statement ran, with the index entries
    // an index condition turned away before the row was read: a count that does not depend on the machine's speed.
    qint64 readsOf(const QString& statement)
    {
        const QString sum = u"SELECT SUM(VARIABLE_VALUE) AS N FROM information_schema.SESSION_STATUS "
                            u"WHERE VARIABLE_NAME LIKE 'HANDLER\\_READ\\_%' "
                            u"OR VARIABLE_NAME = 'HANDLER_ICP_ATTEMPTS'"_s;
        const qint64 before = run(db->query(sum)).first().str(u"N"_s).toLongLong();
        try {
            run(db->query(statement));
        } catch (const DbServerError&) {
            // a range without data reads as much as one with it
        }
        return run(db->query(sum)).first().str(u"N"_s).toLongLong() - before;
    }

    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
};

// Keys: MACHINEID|MAKINA|MACHINETYPE|GUN|GUNLER|PARTID.
TEST_F(ReportProceduresTest, ShiftReportGivesTheRowsOfItsFormerBody)
{
    const std::vector<Case> cases{
        {"whole days",
         u"'2026-03-02', '2026-03-04', '00:00:00', '24:00:00'"_s,
         {// the range's first hour and both records of hour 8 count, the day before does not
          {u"M1|Torna 1|CNC|2026-03-02|Pazartesi|P1"_s, u"ADET2"_s, u"28.0000"_s},
          {u"M1|Torna 1|CNC|2026-03-02|Pazartesi|P3"_s, u"ADET2"_s, u"2.0000"_s},
          // the hour without part is powered-on time of the machine's day
          {u"M1|Torna 1|CNC|2026-03-02|Pazartesi|P1"_s, u"POWERON"_s, u"4:00:00"_s},
          {u"M2|Pres 2|PRES|2026-03-03|Salı|NULL"_s, u"POWERON"_s, u"1:40:00"_s},
          {u"M3|Pres 2|PRES|2026-03-04|Çarşamba|P2"_s, u"KIRMIZI"_s, u"-0:06:50"_s},
          {u"M1|Torna 1|CNC|2026-03-03|Salı|PX"_s, u"PARCA"_s, u"PX"_s},
          {u"M4|M4|CNC|2026-03-03|Salı|NULL"_s, u"POWERON"_s, u"(no row)"_s}}},
        {"day shift",
         u"'2026-03-02', '2026-03-04', '08:00:00', '16:00:00'"_s,
         {{u"M1|Torna 1|CNC|2026-03-02|Pazartesi|P1"_s, u"ADET2"_s, u"20.0000"_s},
          {u"M2|Pres 2|PRES|2026-03-02|Pazartesi|P2"_s, u"ADET2"_s, u"5.0000"_s}}},
        {"night over midnight",
         u"'2026-03-02', '2026-03-04', '22:00:00', '06:00:00'"_s,
         {// 23:00 of the day and 01:00 of the next, not 06:00
          {u"M1|Torna 1|CNC|2026-03-02|Pazartesi|P1"_s, u"ADET2"_s, u"7.0000"_s},
          {u"M1|Torna 1|CNC|2026-03-02|Pazartesi|PX"_s, u"ADET2"_s, u"1.0000"_s},
          // the last day's night runs into the day after the range
          {u"M3|Pres 2|PRES|2026-03-04|Çarşamba|P3"_s, u"ADET2"_s, u"7.0000"_s}}},
        {"a day from a start to the same time",
         u"'2026-03-02', '2026-03-03', '06:00:00', '06:00:00'"_s,
         {{u"M1|Torna 1|CNC|2026-03-02|Pazartesi|P1"_s, u"ADET2"_s, u"27.0000"_s}}},
        {"one day",
         u"'2026-03-03', '2026-03-03', '00:00:00', '24:00:00'"_s,
         {{u"M1|Torna 1|CNC|2026-03-03|Salı|P1"_s, u"ORTALAMA"_s, u"23.33"_s}}},
        {"an end before the start gives the start day",
         u"'2026-03-04', '2026-03-02', '00:00:00', '24:00:00'"_s,
         {{u"M4|M4|CNC|2026-03-04|Çarşamba|P3"_s, u"ADET2"_s, u"1.0000"_s}}},
        {"a window past the next day",
         u"'2026-03-04', '2026-03-04', '12:00:00', '50:00:00'"_s,
         {{u"M3|Pres 2|PRES|2026-03-04|Çarşamba|P3"_s, u"ADET2"_s, u"15.0000"_s}}},
        {"no data", u"'2026-04-01', '2026-04-02', '00:00:00', '24:00:00'"_s, {}},
    };
    expectSameAnswers(u"REPORT_SHIFT"_s, cases, 6);
}

// Key: PARCA|PARCA_KODU.
TEST_F(ReportProceduresTest, CrossTableGivesTheRowsOfItsFormerBody)
{
    const std::vector<Case> cases{
        {"three days",
         u"'2026-03-02', '2026-03-04'"_s,
         {{u"Flanş|P1"_s, u"M_M1"_s, u"34.0000"_s},
          {u"Flanş|P1"_s, u"M_M9"_s, u"4.0000"_s},
          {u"Flanş|P2"_s, u"M_M2"_s, u"5.0000"_s},
          {u"Flanş|P2"_s, u"M_m3"_s, u"7.0000"_s}, // named by the first id the range holds
          {u"PX|PX"_s, u"M_M1"_s, u"1.0000"_s}}},
        {"one day", u"'2026-03-03', '2026-03-03'"_s, {{u"Flanş|P1"_s, u"M_M1"_s, u"6.0000"_s}}},
        {"every day", u"'2026-03-01', '2026-03-06'"_s, {{u"Mil|P3"_s, u"M_m3"_s, u"15.0000"_s}}},
        {"no data", u"'2026-04-01', '2026-04-02'"_s, {}},
    };
    expectSameAnswers(u"REPORT_CROSS_TABLE"_s, cases, 2);
}

// Key: TARIH|MACHINEID|SAAT.
TEST_F(ReportProceduresTest, PersonelHoursGivesTheRowsOfItsFormerBody)
{
    const std::vector<Case> cases{
        {"two machines, the end day left out",
         u"'2026-03-02', '2026-03-04', 'M1,M2'"_s,
         {{u"2026-03-02|M1|8"_s, u"ADET2"_s, u"22.0000"_s},
          {u"2026-03-02|M2|13"_s, u"ADET2"_s, u"2.0000"_s},
          {u"2026-03-02|M1|9"_s, u"ADET2"_s, u"(no row)"_s}}},
        {"a machine listed twice",
         u"'2026-03-02', '2026-03-04', 'M1,M1,m1'"_s,
         {{u"2026-03-02|M1|8"_s, u"ADET2"_s, u"22.0000"_s}}},
        {"letter case", u"'2026-03-04', '2026-03-05', 'M3'"_s, {{u"2026-03-04|m3|14"_s, u"ADET2"_s, u"6.0000"_s}}},
        {"a trailing blank",
         u"'2026-03-02', '2026-03-03', 'M2 '"_s,
         {{u"2026-03-02|M2 |13"_s, u"ADET2"_s, u"3.0000"_s}}},
        {"a list ending in a comma",
         u"'2026-03-02', '2026-03-03', 'M9,'"_s,
         {{u"2026-03-02|M9|10"_s, u"ADET2"_s, u"4.0000"_s}, {u"2026-03-02||11"_s, u"ADET2"_s, u"1.0000"_s}}},
        {"an empty list", u"'2026-03-02', '2026-03-03', ''"_s, {}},
        {"no list", u"'2026-03-02', '2026-03-03', NULL"_s, {}},
        {"machines without pieces", u"'2026-03-03', '2026-03-04', 'M4,M8'"_s, {}},
    };
    expectSameAnswers(u"PERSONEL_HOURS"_s, cases, 3);
}

// The fixture's hours copied twenty weeks further back, or onto twenty more machines on the same days: a call reads
// at most half as much again, so its cost follows the range and the machines it asks for, not the history. The
// former bodies, read against the same growth, show that the fixture holds the fault.
TEST_F(ReportProceduresTest, ReportsReadOnlyTheRangeAndMachinesAsked)
{
    enum class Growth { olderHistory, otherMachines };
    struct ReadCase {
        const char* name;
        QString statement;
        Growth growth;
        bool bounded;
    };
    const std::vector<ReadCase> cases{
        {"shift over midnight", u"CALL REPORT_SHIFT('2026-03-02', '2026-03-04', '22:00:00', '06:00:00')"_s,
         Growth::olderHistory, true},
        {"one whole day", u"CALL REPORT_SHIFT('2026-03-03', '2026-03-03', '00:00:00', '24:00:00')"_s,
         Growth::olderHistory, true},
        {"cross table", u"CALL REPORT_CROSS_TABLE('2026-03-02', '2026-03-04')"_s, Growth::olderHistory, true},
        {"hours of one machine", u"CALL PERSONEL_HOURS('2026-03-02', '2026-03-04', 'M1')"_s, Growth::otherMachines,
         true},
        {"hours of one machine's range", u"CALL PERSONEL_HOURS('2026-03-02', '2026-03-04', 'M1')"_s,
         Growth::olderHistory, true},
        {"former shift body", u"CALL REPORT_SHIFT_FORMER('2026-03-02', '2026-03-04', '22:00:00', '06:00:00')"_s,
         Growth::olderHistory, false},
        {"former hours body", u"CALL PERSONEL_HOURS_FORMER('2026-03-02', '2026-03-04', 'M1')"_s, Growth::otherMachines,
         false},
    };
    AdminConnection admin;
    const QString copies = u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, "
                           u"POWERON_SN, YESIL_SN) "
                           u"WITH RECURSIVE K (K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM K WHERE K < 20) "
                           u"SELECT %1, C.SAAT, C.PARTID, C.ADET, C.ADET2, C.ORTALAMA_SURE, C.POWERON_SN, C.YESIL_SN "
                           u"FROM combinedlog C JOIN K"_s;
    const QString removeCopies = u"DELETE FROM combinedlog WHERE TARIH < '2026-02-28' OR MACHINEID LIKE 'Z%'"_s;
    // Fresh statistics before each count, so the plans are those of a table of that size.
    const QString analyze = u"ANALYZE TABLE combinedlog"_s;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(removeCopies);
        admin.exec(analyze);
        const qint64 small = readsOf(c.statement);
        admin.exec(copies.arg(c.growth == Growth::olderHistory ? u"C.MACHINEID, C.TARIH - INTERVAL 7 * K.K DAY"_s
                                                               : u"CONCAT('Z', K.K, C.MACHINEID), C.TARIH"_s));
        admin.exec(analyze);
        const qint64 grown = readsOf(c.statement);
        admin.exec(removeCopies);
        ASSERT_GT(small, 0);
        EXPECT_EQ(grown <= small * 3 / 2, c.bounded) << small << " rows read, then " << grown;
    }
}

} // namespace
