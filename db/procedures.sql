-- Stand-in bodies of the production database's stored procedures.
--
-- The real bodies live on the production server; these compute the same
-- results from the raw tables the collecting service fills (hellolog alive
-- records, mylog part records with cycle times) and from combinedlog, which
-- COMBINEDLOG keeps. Tests and the demo load this file after schema.sql with
-- the mariadb client; every object is created with CREATE OR REPLACE, so the
-- file can be loaded again into a running database.
--
-- Conventions shared by the bodies:
-- * Times are local wall-clock DATETIMEs; "now" is NOW(), so a session that
--   sets @@timestamp sees every procedure at that moment.
-- * A record counts IFNULL(KATSAYI, 1) pieces; its DURATION is the cycle
--   time in seconds, before dividing by the coefficient.
-- * Two alive records at most 60 seconds apart mean that the machine was
--   powered on in between.
-- * Parameters carry a p_ prefix: inside a routine a name equal to a column
--   would hide the column.

USE Talvoro;

-- Every stand-in writes one row here per call, so tests and the demo can see
-- what ran with which arguments. A fixture, not part of the production schema.
CREATE TABLE IF NOT EXISTS proc_calls (
  ID        BIGINT      NOT NULL AUTO_INCREMENT,
  PROC_NAME VARCHAR(64) NOT NULL,
  -- the arguments in call order as a JSON array
  ARGS      TEXT        NULL,
  CALLED_AT DATETIME(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6),
  PRIMARY KEY (ID),
  KEY ix_proc_calls_name (PROC_NAME, ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DELIMITER $$

-- ---------------------------------------------------------------------------
-- Shift helpers
-- ---------------------------------------------------------------------------

-- Minutes after midnight of a shift time text "H:MM": hours * 60 + minutes,
-- read the way the program reads shift times: each piece a signed whole
-- number with blanks around it allowed; an unreadable piece counts 0, a
-- missing minute part too, seconds are ignored ("07:30" 450, "7" 420, "" 0,
-- "06:00:00" 360, "-5:00" -300).
CREATE OR REPLACE FUNCTION shift_minutes(p_text VARCHAR(32)) RETURNS INT
  DETERMINISTIC NO SQL
BEGIN
  DECLARE v_text VARCHAR(32) DEFAULT TRIM(IFNULL(p_text, ''));
  DECLARE v_hours VARCHAR(32) DEFAULT SUBSTRING_INDEX(v_text, ':', 1);
  DECLARE v_minutes VARCHAR(32) DEFAULT IF(LOCATE(':', v_text) > 0,
                                           SUBSTRING_INDEX(SUBSTRING_INDEX(v_text, ':', 2), ':', -1), '');
  SET v_hours = TRIM(v_hours), v_minutes = TRIM(v_minutes);
  RETURN IF(v_hours REGEXP '^[-+]?[0-9]{1,6}$', CAST(v_hours AS INT), 0) * 60
       + IF(v_minutes REGEXP '^[-+]?[0-9]{1,6}$', CAST(v_minutes AS INT), 0);
END$$

-- Start of the shift that holds p_time, among the definitions valid on its
-- date; the latest start when several hold it. A definition whose end is at
-- or before its start runs over midnight (equal ends: a whole day). NULL when
-- no shift holds the time.
CREATE OR REPLACE FUNCTION shift_start_at(p_time DATETIME) RETURNS DATETIME
  READS SQL DATA
BEGIN
  DECLARE v_day DATETIME DEFAULT TIMESTAMP(DATE(p_time));
  DECLARE v_minute INT DEFAULT HOUR(p_time) * 60 + MINUTE(p_time);
  RETURN (
    SELECT MAX(CASE
                 WHEN S.M1 < S.M2 THEN
                   IF(v_minute >= S.M1 AND v_minute < S.M2, v_day + INTERVAL S.M1 MINUTE, NULL)
                 WHEN v_minute >= S.M1 THEN v_day + INTERVAL S.M1 MINUTE
                 WHEN v_minute < S.M2 THEN v_day - INTERVAL 1 DAY + INTERVAL S.M1 MINUTE
               END)
    FROM (SELECT shift_minutes(VARDIYA_START) AS M1, shift_minutes(VARDIYA_END) AS M2
          FROM vardiya
          WHERE BASLAMA_TARIHI <= DATE(p_time) AND (BITIS_TARIHI IS NULL OR BITIS_TARIHI >= DATE(p_time))) S);
END$$

-- ---------------------------------------------------------------------------
-- Live values
-- ---------------------------------------------------------------------------

-- Fills the temporary table live_rows (the columns of vclekran_vardiya) with
-- the live values of the machines of one user's screen (p_userid and
-- p_ekranid given, active machines only) or of one collecting server
-- (p_serverip given, every machine of it). Per machine:
-- * PARTID, KATSAYI: the active part and coefficient of machines; PARCA its
--   text (else the id), UNIT, COUNTDECIMALS, TARGETDURATION from parts.
-- * LASTHELLO_EPOCH: the last alive record up to now; LASTPARTDATE_EPOCH and
--   LASTDURATION: the last part record up to now; ZAMAN_EPOCH: now.
-- * The shift is the one holding now (midnight when none does). ADET2: the
--   pieces of the active part recorded since the shift began. YUZDELIK: the
--   cycle seconds of all records since the shift began (a cycle that started
--   before the shift counts from the shift start) against the seconds the
--   shift has run, in percent, at most 100.
-- * ORTALAMA: the mean cycle time of the machine's last 10 records whose
--   cycle is not shorter than ayarlar.DURATION_MIN.
-- Epochs are whole seconds.
CREATE OR REPLACE PROCEDURE live_rows_fill(IN p_userid VARCHAR(255), IN p_ekranid VARCHAR(255),
                                           IN p_serverip VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  DECLARE v_now DATETIME DEFAULT NOW();
  DECLARE v_shift DATETIME;
  DECLARE v_elapsed BIGINT;
  DECLARE v_min DECIMAL(10,3);
  DECLARE v_hello DATETIME;
  DECLARE v_last BIGINT;
  DECLARE v_at_day DATE;
  DECLARE v_at DATETIME;
  DECLARE v_last_duration DECIMAL(12,4);
  DECLARE v_last_epoch BIGINT;
  DECLARE v_avg DECIMAL(16,4);
  DECLARE v_count DECIMAL(16,4);
  DECLARE v_work DECIMAL(20,4);

  -- Every read is a plain SELECT (INTO), which takes the rows as they stand, without locks: read by a SET, a
  -- DEFAULT or an INSERT ... SELECT, they would be locked shared, and a refresh would wait for any writer that holds
  -- a machine's newest records (a re-coding, the collector), and every statement of its client behind it.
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
    -- Newest first along the machine and time key. That key goes on with PARTID and KATSAYI before the record
    -- id, so it gives no order by id: the time of the n-th newest record is found on the key alone, and the order
    -- by id is taken only among the records from that time on (the same-second ones and the newer).
    SELECT (SELECT H.TIMEID FROM hellolog H
            WHERE H.MACHINEID = m.MACHINEID AND H.TARIH <= DATE(v_now) + INTERVAL 1 DAY
              AND H.TIMEID <= v_now
            ORDER BY H.TARIH DESC, H.TIMEID DESC LIMIT 1)
      INTO v_hello;
    SELECT MAX(N.TARIH), MAX(N.TIMEID) INTO v_at_day, v_at
      FROM (SELECT L.TARIH, L.TIMEID FROM mylog L
            WHERE L.MACHINEID = m.MACHINEID AND L.TARIH <= DATE(v_now) + INTERVAL 1 DAY AND L.TIMEID <= v_now
            ORDER BY L.TARIH DESC, L.TIMEID DESC LIMIT 1) N;
    SELECT (SELECT L.INDEXALANI FROM mylog L
            WHERE L.MACHINEID = m.MACHINEID AND L.TARIH = v_at_day AND L.TIMEID = v_at
            ORDER BY L.INDEXALANI DESC LIMIT 1)
      INTO v_last;
    SELECT MAX(N.TARIH), MAX(N.TIMEID) INTO v_at_day, v_at
      FROM (SELECT L.TARIH, L.TIMEID FROM mylog L
            WHERE L.MACHINEID = m.MACHINEID AND L.TARIH <= DATE(v_now) + INTERVAL 1 DAY AND L.TIMEID <= v_now
              AND L.DURATION >= v_min
            ORDER BY L.TARIH DESC, L.TIMEID DESC LIMIT 9, 1) N;
    -- Fewer than ten such records: all of them count.
    SELECT (SELECT AVG(R.DURATION) FROM
              (SELECT L.DURATION FROM mylog L
               WHERE L.MACHINEID = m.MACHINEID AND L.TARIH <= DATE(v_now) + INTERVAL 1 DAY
                 AND L.TIMEID <= v_now AND L.DURATION >= v_min
                 AND (v_at_day IS NULL OR L.TARIH > v_at_day OR (L.TARIH = v_at_day AND L.TIMEID >= v_at))
               ORDER BY L.TARIH DESC, L.TIMEID DESC, L.INDEXALANI DESC LIMIT 10) R)
      INTO v_avg;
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
END$$

-- Live rows of the machines on one screen of a user, by machine name.
CREATE OR REPLACE PROCEDURE VCLEKRAN_VARDIYA(IN p_userid VARCHAR(255), IN p_ekranid VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('VCLEKRAN_VARDIYA', JSON_ARRAY(p_userid, p_ekranid));
  -- NULL would mean "no screen filter" to live_rows_fill; an unknown user
  -- simply has no machines.
  CALL live_rows_fill(IFNULL(p_userid, ''), IFNULL(p_ekranid, ''), NULL);
  SELECT MACHINEID, MACHINETEXT, PARTID, PARCA, YUZDELIK, ADET2, UNIT, COUNTDECIMALS, KATSAYI,
         LASTDURATION, TARGETDURATION, ORTALAMA, LASTHELLO_EPOCH, LASTPARTDATE_EPOCH, ZAMAN_EPOCH
  FROM live_rows
  ORDER BY MACHINETEXT, MACHINEID;
  DROP TEMPORARY TABLE live_rows;
END$$

-- Live rows of every machine of one collecting server, with exactly the
-- columns of vclekran_vardiya; the application upserts the row it needs.
-- Nothing is written here. DEBUG is accepted and has no effect.
CREATE OR REPLACE PROCEDURE VCLEKRAN_PREPARE_VARDIYA(IN p_serverip VARCHAR(255), IN p_debug BOOLEAN)
  MODIFIES SQL DATA
BEGIN
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('VCLEKRAN_PREPARE_VARDIYA', JSON_ARRAY(p_serverip, p_debug + 0));
  CALL live_rows_fill(NULL, NULL, IFNULL(p_serverip, ''));
  SELECT * FROM live_rows ORDER BY MACHINEID;
  DROP TEMPORARY TABLE live_rows;
END$$

-- ---------------------------------------------------------------------------
-- Hourly summaries
-- ---------------------------------------------------------------------------

-- Recomputes the combinedlog rows of one clock hour (p_tarih, p_saat) for
-- every machine: the old rows of that hour go, new ones are written from the
-- records whose TIMEID lies in the hour.
-- * One row per machine and part recorded in the hour: ADET records, ADET2
--   pieces, ORTALAMA_SURE the mean cycle time per record (so ADET *
--   ORTALAMA_SURE is the cycle time of the hour), YESIL_SN the cycle seconds.
-- * POWERON_SN: seconds of the hour between alive records at most 60 s apart;
--   KIRMIZI_SN: powered-on seconds not covered by cycles. Both belong to the
--   machine, so they are shared out over its part rows by their cycle
--   seconds (evenly when no row has any); a machine that was on without
--   records gets one row without part and ADET 0.
-- The old rows go and the new ones come in one transaction, so a reader sees the hour before or after, never
-- without it; recomputes of one hour take turns on a lock of that hour (two at once would each insert theirs), and
-- read committed takes no gap locks, so recomputes of other hours and the collector's inserts go on meanwhile.
-- Called inside a transaction of the caller, it works in that one (starting its own would commit the caller's).
-- The records are reached through each machine's days (the machine, day and time keys): no key starts with the
-- time, so a time range over the tables alone reads every record ever written, for every hour recomputed.
-- DEBUG is accepted and has no effect; nothing is returned.
CREATE OR REPLACE PROCEDURE COMBINEDLOG(IN p_tarih DATE, IN p_saat INT, IN p_debug BOOLEAN)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_from DATETIME;
  DECLARE v_to DATETIME;
  DECLARE v_lock VARCHAR(128) DEFAULT NULL;
  DECLARE v_own_transaction BOOLEAN DEFAULT @@in_transaction = 0;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    IF v_own_transaction THEN
      ROLLBACK;
    END IF;
    DO RELEASE_LOCK(v_lock);
    RESIGNAL;
  END;
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('COMBINEDLOG', JSON_ARRAY(p_tarih, p_saat + 0, p_debug + 0));
  IF p_tarih IS NULL OR p_saat IS NULL OR p_saat NOT BETWEEN 0 AND 23 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'COMBINEDLOG: tarih gerekli ve saat 0 ile 23 arasında olmalı.';
  END IF;
  SET v_from = TIMESTAMP(p_tarih) + INTERVAL p_saat HOUR;
  SET v_to = v_from + INTERVAL 1 HOUR;

  SET v_lock = CONCAT(DATABASE(), '.COMBINEDLOG ', p_tarih, ' ', p_saat);
  IF NOT IFNULL(GET_LOCK(v_lock, 60), 0) THEN
    SET v_lock = NULL;
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'COMBINEDLOG: bu saatin başka bir hesabı bitmedi.';
  END IF;
  IF v_own_transaction THEN
    SET TRANSACTION ISOLATION LEVEL READ COMMITTED;
    START TRANSACTION;
  END IF;

  DELETE FROM combinedlog WHERE TARIH = p_tarih AND SAAT = p_saat;

  INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE,
                           POWERON_SN, YESIL_SN, KIRMIZI_SN)
  WITH
    hello AS (
      SELECT H.MACHINEID, H.TIMEID,
             LAG(H.TIMEID) OVER (PARTITION BY H.MACHINEID ORDER BY H.TIMEID, H.INDEXALANI) AS PREV
      FROM (SELECT DISTINCT TARIH, MACHINEID FROM hellolog
            WHERE TARIH BETWEEN p_tarih - INTERVAL 1 DAY AND p_tarih + INTERVAL 1 DAY) D
      JOIN hellolog H ON H.MACHINEID = D.MACHINEID AND H.TARIH = D.TARIH
       AND H.TIMEID BETWEEN v_from - INTERVAL 60 SECOND AND v_to + INTERVAL 60 SECOND),
    power AS (
      SELECT MACHINEID,
             SUM(GREATEST(0, TIMESTAMPDIFF(SECOND, GREATEST(PREV, v_from), LEAST(TIMEID, v_to)))) AS POWERON
      FROM hello
      WHERE TIMESTAMPDIFF(SECOND, PREV, TIMEID) <= 60
      GROUP BY MACHINEID),
    parts AS (
      SELECT L.MACHINEID, L.PARTID, COUNT(*) AS ADET, SUM(IFNULL(L.KATSAYI, 1)) AS ADET2,
             SUM(GREATEST(IFNULL(L.DURATION, 0), 0)) AS SURE
      FROM (SELECT DISTINCT TARIH, MACHINEID FROM mylog
            WHERE TARIH BETWEEN p_tarih - INTERVAL 1 DAY AND p_tarih + INTERVAL 1 DAY) D
      JOIN mylog L ON L.MACHINEID = D.MACHINEID AND L.TARIH = D.TARIH
       AND L.TIMEID >= v_from AND L.TIMEID < v_to
      GROUP BY L.MACHINEID, L.PARTID),
    shared AS (
      SELECT P.MACHINEID, P.PARTID, P.ADET, P.ADET2, P.SURE,
             IFNULL(W.POWERON, 0) AS POWERON,
             GREATEST(0, IFNULL(W.POWERON, 0) - SUM(P.SURE) OVER m) AS KIRMIZI,
             IF(SUM(P.SURE) OVER m > 0, P.SURE / SUM(P.SURE) OVER m, 1 / COUNT(*) OVER m) AS PAY
      FROM parts P
      LEFT JOIN power W ON W.MACHINEID = P.MACHINEID
      WINDOW m AS (PARTITION BY P.MACHINEID))
  SELECT MACHINEID, p_tarih, p_saat, PARTID, ADET, ADET2, ROUND(SURE / ADET, 4),
         ROUND(POWERON * PAY), ROUND(SURE), ROUND(KIRMIZI * PAY)
  FROM shared
  UNION ALL
  SELECT W.MACHINEID, p_tarih, p_saat, NULL, 0, 0, NULL, W.POWERON, 0, W.POWERON
  FROM power W
  WHERE W.POWERON > 0 AND W.MACHINEID NOT IN (SELECT MACHINEID FROM parts);

  IF v_own_transaction THEN
    COMMIT;
  END IF;
  DO RELEASE_LOCK(v_lock);
END$$

-- ---------------------------------------------------------------------------
-- Production graphs (read the hourly summaries)
-- ---------------------------------------------------------------------------
-- Rows without a part, or without records, are left out. ORTALAMA_SURE is
-- the cycle time per piece: cycle seconds divided by the pieces.

-- The parts one machine made between two days (both included), most pieces
-- first: PARTID, PARTNAME (the part's text, else its id), ADET2,
-- ORTALAMA_SURE.
CREATE OR REPLACE PROCEDURE GRAPH_PARTS(IN p_startdate DATE, IN p_enddate DATE, IN p_machineid VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('GRAPH_PARTS', JSON_ARRAY(p_startdate, p_enddate, p_machineid));
  SELECT C.PARTID, IFNULL(MAX(P.PARTTEXT), C.PARTID) AS PARTNAME, SUM(C.ADET2) AS ADET2,
         ROUND(SUM(C.ADET * C.ORTALAMA_SURE) / NULLIF(SUM(C.ADET2), 0), 4) AS ORTALAMA_SURE
  FROM combinedlog C
  LEFT JOIN parts P ON P.PARTID = C.PARTID
  WHERE C.MACHINEID = p_machineid AND C.TARIH BETWEEN p_startdate AND p_enddate
    AND C.PARTID IS NOT NULL AND C.PARTID <> '' AND C.ADET > 0
  GROUP BY C.PARTID
  ORDER BY SUM(C.ADET2) DESC, C.PARTID;
END$$

-- One machine's day per part and hour: PARTID, SAAT (0-23), YUZDELIK (the
-- part's cycle seconds as a percentage of the hour, at most 100), ADET2,
-- ORTALAMA_SURE.
CREATE OR REPLACE PROCEDURE GRAPH_DAILY_NEW(IN p_tarih DATE, IN p_machineid VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('GRAPH_DAILY_NEW', JSON_ARRAY(p_tarih, p_machineid));
  SELECT C.PARTID, C.SAAT, ROUND(LEAST(100, SUM(C.YESIL_SN) / 36), 4) AS YUZDELIK, SUM(C.ADET2) AS ADET2,
         ROUND(SUM(C.ADET * C.ORTALAMA_SURE) / NULLIF(SUM(C.ADET2), 0), 4) AS ORTALAMA_SURE
  FROM combinedlog C
  WHERE C.MACHINEID = p_machineid AND C.TARIH = p_tarih
    AND C.PARTID IS NOT NULL AND C.PARTID <> '' AND C.ADET > 0
  GROUP BY C.SAAT, C.PARTID
  ORDER BY C.SAAT, C.PARTID;
END$$

-- One machine per part and day between two days (both included): PARTID,
-- TARIH, GUN (day of the month), YUZDELIK (the part's cycle hours that day,
-- at most 24), ADET2, ORTALAMA_SURE.
CREATE OR REPLACE PROCEDURE GRAPH_TWO_DATES_NEW(IN p_startdate DATE, IN p_enddate DATE,
                                                IN p_machineid VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('GRAPH_TWO_DATES_NEW', JSON_ARRAY(p_startdate, p_enddate, p_machineid));
  SELECT C.PARTID, C.TARIH, DAYOFMONTH(C.TARIH) AS GUN, ROUND(LEAST(24, SUM(C.YESIL_SN) / 3600), 4) AS YUZDELIK,
         SUM(C.ADET2) AS ADET2,
         ROUND(SUM(C.ADET * C.ORTALAMA_SURE) / NULLIF(SUM(C.ADET2), 0), 4) AS ORTALAMA_SURE
  FROM combinedlog C
  WHERE C.MACHINEID = p_machineid AND C.TARIH BETWEEN p_startdate AND p_enddate
    AND C.PARTID IS NOT NULL AND C.PARTID <> '' AND C.ADET > 0
  GROUP BY C.TARIH, C.PARTID
  ORDER BY C.TARIH, C.PARTID;
END$$

-- Pieces per machine, part and hour from day p_d1 on, for the progress of
-- work orders: MACHINEID, PARTID, TARIH, SAAT, ADET2. Hours without pieces
-- and records without a part are left out; an hour counts once COMBINEDLOG
-- has summarised it. Only hours an open order may use are returned: of its
-- part, on a machine it lists (any when it lists none), from the day of its
-- start. The whole day stays, as the program spreads a day's scrap over all
-- of that day's hours.
CREATE OR REPLACE PROCEDURE WORKORDER_HOURS(IN p_d1 DATE)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_from DATE;
  DECLARE v_to DATE;
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('WORKORDER_HOURS', JSON_ARRAY(p_d1));
  SELECT GREATEST(p_d1, (SELECT MIN(DATE(BASLANGIC)) FROM workorders WHERE STATUS = 'A')),
         (SELECT MAX(TARIH) FROM combinedlog)
    INTO v_from, v_to;
  -- Each open part's days are read through the part and day key, one day at a time: a range from each part's own
  -- first day is no constant, and the part key alone would read the part's whole history (so would a scan of it
  -- into a join buffer, which the optimizer takes on a small table). An hour is looked up among the few open parts
  -- and machines, not among all orders. A year holds far more hours than an in-memory grouping table: group on the
  -- sorted rows instead of a temporary table that spills to disk, and in the order the rows leave in. The days run
  -- up to the last summarised one, however far back the first open order began.
  SET STATEMENT max_recursive_iterations = 4000000 FOR
  WITH RECURSIVE
    days AS (
      SELECT v_from AS TARIH
      UNION ALL
      SELECT TARIH + INTERVAL 1 DAY FROM days WHERE TARIH < v_to),
    cover AS (
      SELECT W.PARTID, WM.MACHINEID, MIN(DATE(W.BASLANGIC)) AS D1
      FROM workorders W
      LEFT JOIN workorder_machines WM ON WM.WORKORDERID = W.ID
      WHERE W.STATUS = 'A'
      GROUP BY W.PARTID, WM.MACHINEID)
  SELECT STRAIGHT_JOIN SQL_BIG_RESULT C.MACHINEID, C.PARTID, C.TARIH, C.SAAT, SUM(C.ADET2) AS ADET2
  FROM (SELECT PARTID, MIN(D1) AS D1 FROM cover WHERE PARTID <> '' GROUP BY PARTID) O
  JOIN days D ON D.TARIH >= O.D1
  JOIN combinedlog C FORCE INDEX (ix_combinedlog_part) ON C.PARTID = O.PARTID AND C.TARIH = D.TARIH
  WHERE EXISTS (SELECT 1 FROM cover V
                WHERE V.PARTID = C.PARTID AND V.D1 <= C.TARIH
                  AND (V.MACHINEID IS NULL OR V.MACHINEID = C.MACHINEID))
  GROUP BY C.TARIH, C.SAAT, C.MACHINEID, C.PARTID
  HAVING SUM(C.ADET2) > 0
  ORDER BY C.TARIH, C.SAAT, C.MACHINEID, C.PARTID;
END$$

-- ---------------------------------------------------------------------------
-- Working timeline of one day (seconds of the day, 0 = midnight)
-- ---------------------------------------------------------------------------

-- The powered-on runs of the machines on day p_tarih: alive records of the
-- day at most p_maxgap seconds apart (60 when NULL) form one run. Only the
-- records that start or end a run are returned, per machine in time order:
-- MACHINEID, SEC, RUNSTART, RUNEND (1 or 0; a lone record has both).
-- p_machinetype and p_machineid filter when not NULL.
-- The machines asked for come first and each one's three days are read
-- through the machine and day key, so a type or a machine reads only its own
-- records (the same in WORKING_PARTS).
CREATE OR REPLACE PROCEDURE WORKING_HELLO_RUNS(IN p_tarih DATE, IN p_maxgap INT, IN p_machinetype VARCHAR(255),
                                               IN p_machineid VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  DECLARE v_gap INT DEFAULT IFNULL(p_maxgap, 60);
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('WORKING_HELLO_RUNS', JSON_ARRAY(p_tarih, p_maxgap + 0, p_machinetype, p_machineid));
  SELECT R.MACHINEID, R.SEC, R.RUNSTART, R.RUNEND
  FROM (
    -- STRAIGHT_JOIN keeps the days ahead of the records: on a long history the optimizer otherwise read
    -- each machine's whole key by MACHINEID alone.
    SELECT STRAIGHT_JOIN H.MACHINEID, H.TIMEID, H.INDEXALANI, TIMESTAMPDIFF(SECOND, p_tarih, H.TIMEID) AS SEC,
           IF(LAG(H.TIMEID) OVER w IS NULL
              OR TIMESTAMPDIFF(SECOND, LAG(H.TIMEID) OVER w, H.TIMEID) > v_gap, 1, 0) AS RUNSTART,
           IF(LEAD(H.TIMEID) OVER w IS NULL
              OR TIMESTAMPDIFF(SECOND, H.TIMEID, LEAD(H.TIMEID) OVER w) > v_gap, 1, 0) AS RUNEND
    FROM (SELECT p_tarih - INTERVAL 1 DAY AS TARIH UNION ALL SELECT p_tarih UNION ALL SELECT p_tarih + INTERVAL 1 DAY) D
    JOIN (SELECT M.MACHINEID FROM machines M WHERE M.MACHINETYPE = p_machinetype
          UNION SELECT p_machineid FROM DUAL WHERE p_machinetype IS NULL AND p_machineid IS NOT NULL
          UNION SELECT K.MACHINEID FROM hellolog K
                WHERE p_machinetype IS NULL AND p_machineid IS NULL
                  AND K.TARIH BETWEEN p_tarih - INTERVAL 1 DAY AND p_tarih + INTERVAL 1 DAY) K
    JOIN hellolog H ON H.MACHINEID = K.MACHINEID AND H.TARIH = D.TARIH
    LEFT JOIN machines M ON M.MACHINEID = H.MACHINEID
    WHERE H.TIMEID >= p_tarih AND H.TIMEID < p_tarih + INTERVAL 1 DAY
      AND (p_machinetype IS NULL OR M.MACHINETYPE = p_machinetype)
      AND (p_machineid IS NULL OR H.MACHINEID = p_machineid)
    WINDOW w AS (PARTITION BY H.MACHINEID ORDER BY H.TIMEID, H.INDEXALANI)) R
  WHERE R.RUNSTART = 1 OR R.RUNEND = 1
  ORDER BY R.MACHINEID, R.TIMEID, R.INDEXALANI;
END$$

-- The part records of day p_tarih, per machine in time order: MACHINEID,
-- STARTSEC (when the cycle began, not before midnight), TIMEIDSEC (when the
-- part was recorded), DURATION and ORTALAMA, the day's mean cycle time of
-- that machine and part over the cycles not shorter than
-- ayarlar.DURATION_MIN (over all of them when every cycle is shorter).
-- p_machinetype and p_machineid filter when not NULL.
CREATE OR REPLACE PROCEDURE WORKING_PARTS(IN p_tarih DATE, IN p_machinetype VARCHAR(255),
                                          IN p_machineid VARCHAR(255))
  MODIFIES SQL DATA
BEGIN
  DECLARE v_min DECIMAL(10,3) DEFAULT IFNULL((SELECT MIN(DURATION_MIN) FROM ayarlar), 0);
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('WORKING_PARTS', JSON_ARRAY(p_tarih, p_machinetype, p_machineid));
  -- Days ahead of the records, as in WORKING_HELLO_RUNS.
  SELECT STRAIGHT_JOIN L.MACHINEID,
         GREATEST(0, TIMESTAMPDIFF(SECOND, p_tarih, L.TIMEID) - ROUND(GREATEST(IFNULL(L.DURATION, 0), 0))) AS STARTSEC,
         TIMESTAMPDIFF(SECOND, p_tarih, L.TIMEID) AS TIMEIDSEC,
         L.DURATION,
         ROUND(IFNULL(AVG(IF(L.DURATION >= v_min, L.DURATION, NULL)) OVER w, AVG(L.DURATION) OVER w), 4) AS ORTALAMA
  FROM (SELECT p_tarih - INTERVAL 1 DAY AS TARIH UNION ALL SELECT p_tarih UNION ALL SELECT p_tarih + INTERVAL 1 DAY) D
  JOIN (SELECT M.MACHINEID FROM machines M WHERE M.MACHINETYPE = p_machinetype
        UNION SELECT p_machineid FROM DUAL WHERE p_machinetype IS NULL AND p_machineid IS NOT NULL
        UNION SELECT K.MACHINEID FROM mylog K
              WHERE p_machinetype IS NULL AND p_machineid IS NULL
                AND K.TARIH BETWEEN p_tarih - INTERVAL 1 DAY AND p_tarih + INTERVAL 1 DAY) K
  JOIN mylog L ON L.MACHINEID = K.MACHINEID AND L.TARIH = D.TARIH
  LEFT JOIN machines M ON M.MACHINEID = L.MACHINEID
  WHERE L.TIMEID >= p_tarih AND L.TIMEID < p_tarih + INTERVAL 1 DAY
    AND (p_machinetype IS NULL OR M.MACHINETYPE = p_machinetype)
    AND (p_machineid IS NULL OR L.MACHINEID = p_machineid)
  WINDOW w AS (PARTITION BY L.MACHINEID, L.PARTID)
  ORDER BY L.MACHINEID, L.TIMEID, L.INDEXALANI;
END$$

-- ---------------------------------------------------------------------------
-- Personnel shift plans
-- ---------------------------------------------------------------------------

-- Writes the personelmachines intervals of the shifts of every plan that
-- have ended since the plan's FILLED_UNTIL day (since its start when NULL)
-- and moves FILLED_UNTIL to the day of the last interval written. Per plan,
-- with now N, start S, end E (or none) and the weekend flag:
-- * A plan runs on while E is none or after N; then the intervals reach up
--   to N and only shifts that have ended by N are written. Otherwise they
--   reach up to E, and the last one may be cut short by E.
-- * Day by day from the day before S: on a weekday (or any day with the
--   weekend flag) the plan's shift, by its VARDIYA_NAME as defined on that
--   day, opens a window from the day's start minute to its end minute, on
--   the next day when the end is at or before the start. The interval is the
--   window cut to [S, N or E]; an empty cut writes nothing.
-- * A day belongs to the shift's first day, so a night shift that begins on
--   Friday counts as a weekday shift.
-- Rows are closed at once and carry the plan's user. Days up to
-- FILLED_UNTIL are never looked at again, so a day the user left out or
-- trimmed when the plan was made stays as it is. A named lock keeps two
-- calls from filling the same days at the same time.
CREATE OR REPLACE PROCEDURE PERSONEL_PLAN_FILL()
  MODIFIES SQL DATA
BEGIN
  DECLARE v_lock VARCHAR(128) DEFAULT CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL');
  DECLARE v_now DATETIME DEFAULT NOW();
  DECLARE v_runs_on BOOLEAN;
  DECLARE v_to DATETIME;
  DECLARE v_day DATE;
  DECLARE v_filled DATE;
  DECLARE v_shift INT;
  DECLARE v_s INT;
  DECLARE v_e INT;
  DECLARE v_window_start DATETIME;
  DECLARE v_window_end DATETIME;
  DECLARE v_a DATETIME;
  DECLARE v_b DATETIME;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    DO RELEASE_LOCK(v_lock);
    RESIGNAL;
  END;

  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('PERSONEL_PLAN_FILL', JSON_ARRAY());
  IF NOT IFNULL(GET_LOCK(v_lock, 30), 0) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'PERSONEL_PLAN_FILL: başka bir doldurma sürüyor.';
  END IF;

  FOR p IN (SELECT PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, ENDTIME,
                   FILLED_UNTIL, USERNAME
            FROM personel_plan
            WHERE ENDTIME IS NULL OR FILLED_UNTIL IS NULL OR FILLED_UNTIL < DATE(ENDTIME)
            ORDER BY PLANID)
  DO
    SET v_runs_on = p.ENDTIME IS NULL OR p.ENDTIME > v_now;
    SET v_to = IF(v_runs_on, v_now, p.ENDTIME);
    SET v_day = DATE(p.STARTTIME) - INTERVAL 1 DAY;
    IF p.FILLED_UNTIL IS NOT NULL AND p.FILLED_UNTIL >= v_day THEN
      SET v_day = p.FILLED_UNTIL + INTERVAL 1 DAY;
    END IF;
    SET v_filled = NULL;

    WHILE v_day <= DATE(v_to) DO
      IF p.HAFTASONU = 1 OR WEEKDAY(v_day) < 5 THEN
        SET v_shift = (SELECT V.ID FROM vardiya V
                       WHERE V.VARDIYA_NAME = p.VARDIYA_NAME AND V.BASLAMA_TARIHI <= v_day
                         AND IFNULL(V.BITIS_TARIHI, CURRENT_DATE) >= v_day
                       ORDER BY V.BASLAMA_TARIHI DESC, V.ID DESC LIMIT 1);
        IF v_shift IS NOT NULL THEN
          SELECT shift_minutes(V.VARDIYA_START), shift_minutes(V.VARDIYA_END) INTO v_s, v_e
            FROM vardiya V WHERE V.ID = v_shift;
          SET v_window_start = TIMESTAMP(v_day) + INTERVAL v_s MINUTE;
          SET v_window_end = TIMESTAMP(v_day) + INTERVAL IF(v_s >= v_e, 1, 0) DAY + INTERVAL v_e MINUTE;
          SET v_a = GREATEST(p.STARTTIME, v_window_start);
          SET v_b = LEAST(v_window_end, v_to);
          IF v_a < v_b AND (NOT v_runs_on OR v_window_end <= v_now) THEN
            INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY, PLANID)
            VALUES (p.PERSONELID, p.MACHINEID, v_a, v_b, p.USERNAME, p.USERNAME, p.PLANID);
            SET v_filled = v_day;
          END IF;
        END IF;
      END IF;
      SET v_day = v_day + INTERVAL 1 DAY;
    END WHILE;

    IF v_filled IS NOT NULL THEN
      UPDATE personel_plan SET FILLED_UNTIL = v_filled WHERE PLANID = p.PLANID;
    END IF;
  END FOR;

  DO RELEASE_LOCK(v_lock);
END$$

DELIMITER ;

-- ---------------------------------------------------------------------------
-- Reports (read the hourly summaries)
-- ---------------------------------------------------------------------------
-- The report procedures count whole summarised hours: an hour of combinedlog
-- belongs to a time window when the hour's start lies in it. A procedure that
-- finds nothing raises the marker "DATA BULUNMAMAKTADIR" (error 1644).

DELIMITER $$

-- A duration as hours:minutes:seconds, a leading minus for a negative one;
-- hours are not limited to a day ("-0:05:00", "30:00:00").
CREATE OR REPLACE FUNCTION report_hms(p_seconds BIGINT) RETURNS VARCHAR(32)
  DETERMINISTIC NO SQL
BEGIN
  DECLARE v_abs BIGINT DEFAULT ABS(IFNULL(p_seconds, 0));
  RETURN CONCAT(IF(p_seconds < 0, '-', ''), v_abs DIV 3600, ':', LPAD(v_abs DIV 60 MOD 60, 2, '0'), ':',
                LPAD(v_abs MOD 60, 2, '0'));
END$$

-- One row per machine, day and part for the days p_startdate to p_enddate,
-- each day's window running from p_starttime to p_endtime (on the next day
-- when the end is at or before the start; 00:00:00 to 24:00:00 is the whole
-- day). A machine that was on without pieces gets one row without part.
-- * ADET2 pieces, ORTALAMA the cycle seconds per piece, HEDEF the part's
--   target seconds per piece, YESIL the part's cycle time.
-- * POWERON and KIRMIZI belong to the machine's day: powered-on time, and
--   powered-on time less all its parts' cycle time (negative when the
--   cycles exceed it). They repeat on each part row of that machine and day.
-- * VERIM: target time of the pieces against their cycle time, in percent:
--   100 × HEDEF × ADET2 / cycle seconds, the row's HEDEF / ORTALAMA and the
--   OEE report's performance alike. A machine counted ×k makes k pieces in a
--   cycle of k targets, so a coefficient applied to past records changes the
--   pieces and this efficiency with them. "Verim değişmez" in the coefficient
--   dialogs speaks of the live card's efficiency (the shift's cycle time
--   against its elapsed time), which no coefficient moves.
CREATE OR REPLACE PROCEDURE REPORT_SHIFT(IN p_startdate DATE, IN p_enddate DATE, IN p_starttime VARCHAR(16),
                                         IN p_endtime VARCHAR(16))
  MODIFIES SQL DATA
BEGIN
  DECLARE v_s INT DEFAULT IFNULL(TIME_TO_SEC(p_starttime), 0);
  DECLARE v_e INT DEFAULT IFNULL(TIME_TO_SEC(p_endtime), 0);
  -- The last day asked: an end before the start asks for the start day alone.
  DECLARE v_last DATE DEFAULT GREATEST(p_startdate, IFNULL(p_enddate, p_startdate));
  INSERT INTO proc_calls (PROC_NAME, ARGS)
    VALUES ('REPORT_SHIFT', JSON_ARRAY(p_startdate, p_enddate, p_starttime, p_endtime));
  DROP TEMPORARY TABLE IF EXISTS report_shift_rows;
  CREATE TEMPORARY TABLE report_shift_rows (
    MACHINEID VARCHAR(32), MAKINA VARCHAR(100), MACHINETYPE VARCHAR(50), D DATE, PARTID VARCHAR(50),
    PARCA VARCHAR(255), ADET2 DECIMAL(16,4), ORTALAMA DECIMAL(12,2), HEDEF DECIMAL(12,4), PON BIGINT,
    YES BIGINT, MYES BIGINT);
  -- The summary is read once over constant bounds: a window ends at most two
  -- days after its day starts, so an hour can only belong to its own day or
  -- one of the two before it. Each (hour, candidate day) pair is kept when the
  -- hour starts inside that day's window.
  INSERT INTO report_shift_rows
  WITH
    hours AS (
      SELECT D, MACHINEID, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, YESIL_SN,
             PARTID IS NOT NULL AND PARTID <> '' AND ADET > 0 AS COUNTED
      FROM (SELECT C.MACHINEID, C.PARTID, C.ADET, C.ADET2, C.ORTALAMA_SURE, C.POWERON_SN, C.YESIL_SN,
                   C.TARIH - INTERVAL K.K DAY AS D, TIMESTAMP(C.TARIH) + INTERVAL C.SAAT HOUR AS T
            -- Through the day key even when the range is much of a short history: a scan would grow with it.
            FROM combinedlog C FORCE INDEX (ix_combinedlog_day)
                 STRAIGHT_JOIN (SELECT 0 AS K UNION ALL SELECT 1 UNION ALL SELECT 2) K
            WHERE C.TARIH BETWEEN p_startdate AND v_last + INTERVAL 2 DAY) H
      WHERE D BETWEEN p_startdate AND v_last
        AND T >= TIMESTAMP(D) + INTERVAL v_s SECOND
        AND T < TIMESTAMP(D) + INTERVAL IF(v_e <= v_s, 1, 0) DAY + INTERVAL v_e SECOND),
    -- One group per counted part and one for the rest of the machine's day.
    grouped AS (
      SELECT D, MACHINEID, IF(COUNTED, PARTID, NULL) AS PARTID, COUNTED, SUM(ADET2) AS ADET2,
             SUM(ADET * ORTALAMA_SURE) AS SURE, SUM(YESIL_SN) AS YES, SUM(POWERON_SN) AS PON
      FROM hours GROUP BY D, MACHINEID, COUNTED, IF(COUNTED, PARTID, NULL)),
    machine_day AS (
      SELECT G.*, SUM(PON) OVER w AS MPON, SUM(YES) OVER w AS MYES, SUM(COUNTED) OVER w AS PARTS
      FROM grouped G WINDOW w AS (PARTITION BY D, MACHINEID))
  SELECT M.MACHINEID, IFNULL(M.MACHINETEXT, M.MACHINEID), M.MACHINETYPE, X.D, X.PARTID,
         IF(X.PARTID IS NULL, NULL, IFNULL(P.PARTTEXT, X.PARTID)), IF(X.COUNTED, X.ADET2, NULL),
         IF(X.COUNTED AND X.ADET2 > 0, ROUND(X.SURE / X.ADET2, 2), NULL), P.TARGETDURATION, X.MPON,
         IF(X.COUNTED, X.YES, NULL), X.MYES
  FROM machine_day X
  JOIN machines M ON M.MACHINEID = X.MACHINEID
  LEFT JOIN parts P ON P.PARTID = X.PARTID
  WHERE X.COUNTED OR (X.PARTS = 0 AND X.MPON > 0);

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
END$$

-- Pieces per part and machine between two days (both included): PARCA (the
-- part's text, else its id), PARCA_KODU, then one column per machine that
-- made pieces, named "M_" and the machine id, in machine id order.
CREATE OR REPLACE PROCEDURE REPORT_CROSS_TABLE(IN p_startdate DATE, IN p_enddate DATE)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_columns TEXT;
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('REPORT_CROSS_TABLE', JSON_ARRAY(p_startdate, p_enddate));
  SET SESSION group_concat_max_len = 1048576;
  -- The range is read once, summed per part and machine; the columns and
  -- the rows both come from those sums (a column per machine tested on every
  -- hour of the range would cost machines × hours).
  DROP TEMPORARY TABLE IF EXISTS report_cross_sums;
  CREATE TEMPORARY TABLE report_cross_sums AS
    SELECT PARTID, MACHINEID, SUM(ADET2) AS ADET2 FROM combinedlog
    WHERE TARIH BETWEEN p_startdate AND p_enddate AND PARTID IS NOT NULL AND PARTID <> '' AND ADET2 > 0
    GROUP BY PARTID, MACHINEID;
  -- Machine ids reach the statement only as quoted literals and quoted names.
  SELECT GROUP_CONCAT(CONCAT('SUM(IF(C.MACHINEID = ', QUOTE(MACHINEID), ', C.ADET2, 0)) AS `M_',
                             REPLACE(MACHINEID, '`', '``'), '`') ORDER BY MACHINEID SEPARATOR ', ')
    INTO v_columns
    FROM (SELECT DISTINCT MACHINEID FROM report_cross_sums) X;
  IF v_columns IS NULL THEN
    DROP TEMPORARY TABLE report_cross_sums;
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'REPORT_CROSS_TABLE: DATA BULUNMAMAKTADIR';
  END IF;
  SET @report_cross_sql = CONCAT(
    'SELECT IFNULL(MAX(P.PARTTEXT), C.PARTID) AS PARCA, C.PARTID AS PARCA_KODU, ', v_columns,
    ' FROM report_cross_sums C LEFT JOIN parts P ON P.PARTID = C.PARTID',
    ' GROUP BY C.PARTID ORDER BY PARCA, C.PARTID');
  PREPARE report_cross FROM @report_cross_sql;
  EXECUTE report_cross;
  DEALLOCATE PREPARE report_cross;
  DROP TEMPORARY TABLE report_cross_sums;
END$$

-- Pieces per machine and clock hour from day p_d1 up to the day before p_d2,
-- for the machines listed in p_machineids (ids joined by ","): TARIH,
-- MACHINEID, SAAT (0-23), ADET2. Hours without pieces are left out.
CREATE OR REPLACE PROCEDURE PERSONEL_HOURS(IN p_d1 DATE, IN p_d2 DATE, IN p_machineids TEXT)
  MODIFIES SQL DATA
BEGIN
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES ('PERSONEL_HOURS', JSON_ARRAY(p_d1, p_d2, p_machineids));
  DROP TEMPORARY TABLE IF EXISTS personel_hours_rows;
  -- The listed ids as quoted literals give the machine index a range of days
  -- per machine (a comma never follows a lone escaping backslash in QUOTE's
  -- output); FIND_IN_SET keeps the list's own matching, where letter case
  -- does not count and trailing blanks do.
  SET @personel_hours_sql = CONCAT(
    'CREATE TEMPORARY TABLE personel_hours_rows AS',
    ' SELECT C.TARIH, C.MACHINEID, C.SAAT, SUM(C.ADET2) AS ADET2 FROM combinedlog C',
    ' WHERE C.MACHINEID IN (', REPLACE(QUOTE(IFNULL(p_machineids, '')), ',', ''','''), ')',
    ' AND C.TARIH >= ? AND C.TARIH < ? AND FIND_IN_SET(C.MACHINEID, ?) > 0',
    ' GROUP BY C.TARIH, C.MACHINEID, C.SAAT HAVING SUM(C.ADET2) > 0');
  PREPARE personel_hours FROM @personel_hours_sql;
  EXECUTE personel_hours USING p_d1, p_d2, IFNULL(p_machineids, '');
  DEALLOCATE PREPARE personel_hours;
  IF NOT EXISTS (SELECT 1 FROM personel_hours_rows) THEN
    DROP TEMPORARY TABLE personel_hours_rows;
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'PERSONEL_HOURS: DATA BULUNMAMAKTADIR';
  END IF;
  SELECT DATE_FORMAT(TARIH, '%Y-%m-%d') AS TARIH, MACHINEID, SAAT, ADET2
  FROM personel_hours_rows ORDER BY TARIH, MACHINEID, SAAT;
  DROP TEMPORARY TABLE personel_hours_rows;
END$$

DELIMITER ;

-- ===========================================================================
-- Maintenance (REPAIR_HELLO, COMBINED_MAINTENANCE)
-- ===========================================================================

-- How a stand-in of this block behaves in tests and demos; no row: at once and
-- without failure. A fixture, not part of the production schema.
CREATE TABLE IF NOT EXISTS proc_stub (
  PROC_NAME VARCHAR(64)  NOT NULL,
  -- sleeps this long before doing its work
  DELAY_MS  INT          NOT NULL DEFAULT 0,
  -- waits (at most 60 s) for the named lock HOLD_LOCK "#" n, n the number of
  -- this call among the recorded calls of the procedure (1 for the first), so
  -- a test that holds that lock decides when that call ends
  HOLD_LOCK VARCHAR(64)  NULL,
  -- raised as the call's error: on every call, or only on the call whose
  -- argument array equals FAIL_ARGS
  FAIL_TEXT VARCHAR(255) NULL,
  FAIL_ARGS TEXT         NULL,
  PRIMARY KEY (PROC_NAME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DELIMITER $$

-- Records the call, then delays, holds or fails it as proc_stub says.
CREATE OR REPLACE PROCEDURE proc_stub_enter(IN p_name VARCHAR(64), IN p_args TEXT)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_delay INT DEFAULT 0;
  DECLARE v_lock VARCHAR(64) DEFAULT NULL;
  DECLARE v_fail VARCHAR(255) DEFAULT NULL;
  DECLARE v_fail_args TEXT DEFAULT NULL;
  INSERT INTO proc_calls (PROC_NAME, ARGS) VALUES (p_name, p_args);
  SELECT DELAY_MS, HOLD_LOCK, FAIL_TEXT, FAIL_ARGS INTO v_delay, v_lock, v_fail, v_fail_args
    FROM (SELECT DELAY_MS, HOLD_LOCK, FAIL_TEXT, FAIL_ARGS FROM proc_stub WHERE PROC_NAME = p_name
          UNION ALL SELECT 0, NULL, NULL, NULL LIMIT 1) S;
  IF v_delay > 0 THEN
    DO SLEEP(v_delay / 1000);
  END IF;
  IF v_lock IS NOT NULL THEN
    SET v_lock = CONCAT(v_lock, '#', (SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = p_name));
    DO GET_LOCK(v_lock, 60);
    DO RELEASE_LOCK(v_lock);
  END IF;
  IF v_fail IS NOT NULL AND (v_fail_args IS NULL OR JSON_EQUALS(v_fail_args, p_args)) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_fail;
  END IF;
END$$

-- Completes the missing alive records of every day from p_basla to p_bitis:
-- a part record with no alive record of its machine in its own minute or the
-- minutes next to it gets one at its own time. p_mode is always 0 from the
-- program. The minutes are kept in a keyed table so each check is a lookup.
CREATE OR REPLACE PROCEDURE REPAIR_HELLO(IN p_basla DATE, IN p_bitis DATE, IN p_mode INT)
  MODIFIES SQL DATA
BEGIN
  CALL proc_stub_enter('REPAIR_HELLO', JSON_ARRAY(p_basla, p_bitis, p_mode + 0));
  DROP TEMPORARY TABLE IF EXISTS repair_hello_minutes;
  CREATE TEMPORARY TABLE repair_hello_minutes (
    MACHINEID VARCHAR(32) NOT NULL, M BIGINT NOT NULL, PRIMARY KEY (MACHINEID, M));
  INSERT IGNORE INTO repair_hello_minutes (MACHINEID, M)
    SELECT MACHINEID, FLOOR(UNIX_TIMESTAMP(TIMEID) / 60) FROM hellolog
    WHERE TARIH BETWEEN p_basla - INTERVAL 1 DAY AND p_bitis + INTERVAL 1 DAY;
  INSERT INTO hellolog (MACHINEID, TARIH, TIMEID)
  SELECT DISTINCT L.MACHINEID, L.TARIH, L.TIMEID
  FROM mylog L
  WHERE L.TARIH BETWEEN p_basla AND p_bitis
    AND NOT EXISTS (SELECT 1 FROM repair_hello_minutes H
                    WHERE H.MACHINEID = L.MACHINEID AND H.M = FLOOR(UNIX_TIMESTAMP(L.TIMEID) / 60))
    AND NOT EXISTS (SELECT 1 FROM repair_hello_minutes H
                    WHERE H.MACHINEID = L.MACHINEID AND H.M = FLOOR(UNIX_TIMESTAMP(L.TIMEID) / 60) - 1)
    AND NOT EXISTS (SELECT 1 FROM repair_hello_minutes H
                    WHERE H.MACHINEID = L.MACHINEID AND H.M = FLOOR(UNIX_TIMESTAMP(L.TIMEID) / 60) + 1);
  DROP TEMPORARY TABLE repair_hello_minutes;
END$$

-- Recomputes the hourly summaries of p_tarih: the hour p_saat, or every hour
-- of the day when p_saat is NULL.
CREATE OR REPLACE PROCEDURE COMBINED_MAINTENANCE(IN p_tarih DATE, IN p_saat INT)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_h INT DEFAULT 0;
  CALL proc_stub_enter('COMBINED_MAINTENANCE', JSON_ARRAY(p_tarih, p_saat + 0));
  IF p_saat IS NULL THEN
    WHILE v_h < 24 DO
      CALL COMBINEDLOG(p_tarih, v_h, FALSE);
      SET v_h = v_h + 1;
    END WHILE;
  ELSE
    CALL COMBINEDLOG(p_tarih, p_saat, FALSE);
  END IF;
END$$

DELIMITER ;
