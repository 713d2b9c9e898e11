-- Demo data for scripts/run-demo.sh (loaded after schema.sql into the Talvoro schema).
-- DEMO may open every page; KISITLI only a few pages and one machine type; SERVIS is the installation's
-- privileged account (INSTALL.INI serviceuser=SERVIS).

-- The whole load sees one moment: its parts are laid out from "now", and a load that ran across the top of an hour
-- would otherwise leave one hour between them without its summary.
SET timestamp = UNIX_TIMESTAMP();

INSERT INTO machinetypes (MACHINE_TYPE) VALUES ('CNC'), ('PRES'), ('ENJEKSIYON');

INSERT INTO parts (PARTID, PARTTEXT, COLOR, TARGETDURATION, COUNTDECIMALS, UNIT) VALUES
  ('P-100', 'Flanş Ø80', 3381759, 30.0000, 0, 'adet'),
  ('P-110', 'Mil 25x300', 16744448, 42.0000, 0, 'adet'),
  ('P-120', 'Gövde Kapak', 5025616, 24.0000, 0, 'adet'),
  ('P-200', 'Braket Sol', 15277667, 12.0000, 0, 'adet'),
  ('P-210', 'Braket Sağ', 10233776, 12.0000, 0, 'adet'),
  ('P-300', 'Granül Kapak', 48340, 20.0000, 2, 'kg'),
  ('P-310', 'Kablo Kanalı', 16761095, 24.0000, 1, 'metre'),
  ('P-320', 'Tapa 20 mm', 7561558, 15.0000, 0, 'adet');

INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE, LASTPART, LASTKATSAYI) VALUES
  ('M01', 'CNC-01 Torna', 'CNC', 1, 'P-100', 1.0000),
  ('M02', 'CNC-02 Freze', 'CNC', 1, 'P-110', 1.0000),
  ('M03', 'CNC-03 Dik İşlem', 'CNC', 1, 'P-120', 1.0000),
  ('M04', 'PRES-01 Eksantrik', 'PRES', 1, 'P-200', 2.0000),
  ('M05', 'PRES-02 Hidrolik', 'PRES', 1, 'P-210', 1.0000),
  ('M06', 'ENJ-01 Plastik', 'ENJEKSIYON', 1, 'P-300', 1.0000),
  ('M07', 'ENJ-02 Plastik', 'ENJEKSIYON', 0, NULL, 1.0000),
  ('M08', 'CNC-04 Torna', 'CNC', 1, 'P-100', 1.0000),
  ('M09', 'CNC-05 Torna', 'CNC', 1, 'P-110', 1.0000),
  ('M10', 'CNC-06 Freze', 'CNC', 1, 'P-120', 1.0000),
  ('M11', 'CNC-07 Kayar Otomat', 'CNC', 1, 'P-100', 1.0000),
  ('M12', 'CNC-08 Dik İşlem', 'CNC', 1, 'P-110', 1.0000),
  ('M13', 'PRES-03 Servo', 'PRES', 1, 'P-200', 1.0000),
  ('M14', 'PRES-04 Eksantrik', 'PRES', 1, 'P-210', 2.0000),
  ('M15', 'PRES-05 Hidrolik', 'PRES', 1, 'P-200', 1.0000),
  ('M16', 'PRES-06 Kenet', 'PRES', 1, 'P-210', 1.0000),
  ('M17', 'ENJ-03 Plastik', 'ENJEKSIYON', 1, 'P-310', 1.0000),
  ('M18', 'ENJ-04 Plastik', 'ENJEKSIYON', 1, 'P-320', 4.0000),
  ('M19', 'ENJ-05 Çift Renk', 'ENJEKSIYON', 1, 'P-300', 1.0000),
  ('M20', 'ENJ-06 Dikey', 'ENJEKSIYON', 1, 'P-320', 2.0000),
  ('M21', 'ENJ-07 Plastik', 'ENJEKSIYON', 1, 'P-310', 1.0000);

INSERT INTO users (USERNAME, TANIM, YETKIKODU, SHOW_PARTTEXT, SHOW_UNIT, UPDATE_INTERVAL) VALUES
  ('DEMO', 'Demo yöneticisi', 'YONETICI', 1, 1, 6000),
  ('KISITLI', 'Hat sorumlusu', 'BIRIM AMIRI', 1, 1, 30000),
  ('SERVIS', 'Servis hesabı', 'YONETICI', 1, 1, 30000);

-- Blocked tags: the -1 marker for everyone; KISITLI may open only the live, part-assignment and scrap pages.
INSERT INTO aclblocks (USERNAME, TAGID) VALUES
  ('DEMO', -1),
  ('SERVIS', -1),
  ('KISITLI', -1),
  ('KISITLI', 1000), ('KISITLI', 1010), ('KISITLI', 1020), ('KISITLI', 1040),
  ('KISITLI', 1060), ('KISITLI', 1070), ('KISITLI', 1090);

INSERT INTO aclsections (USERNAME, MACHINETYPE) VALUES
  ('DEMO', 'CNC'), ('DEMO', 'PRES'), ('DEMO', 'ENJEKSIYON'),
  ('SERVIS', 'CNC'), ('SERVIS', 'PRES'), ('SERVIS', 'ENJEKSIYON'),
  ('KISITLI', 'CNC');

-- Live screens: screen name and its machines, at most 20 a screen. DEMO's first screen (by name) holds the working
-- floor, the machines in use.
INSERT INTO ekranlar (USERID, EKRANID, MACHINEID)
  SELECT 'DEMO', 'Atölye', MACHINEID FROM machines WHERE ACTIVE = 1;
INSERT INTO ekranlar (USERID, EKRANID, MACHINEID)
  SELECT 'DEMO', CASE MACHINETYPE WHEN 'CNC' THEN 'Talaşlı İmalat' WHEN 'PRES' THEN 'Pres Hattı' ELSE 'Enjeksiyon' END,
         MACHINEID FROM machines;
INSERT INTO ekranlar (USERID, EKRANID, MACHINEID)
  SELECT 'SERVIS', 'Tüm Makinalar', MACHINEID FROM machines WHERE ACTIVE = 1;
INSERT INTO ekranlar (USERID, EKRANID, MACHINEID)
  SELECT 'KISITLI', 'CNC', MACHINEID FROM machines WHERE MACHINETYPE = 'CNC';
INSERT INTO ekranlar (USERID, EKRANID, MACHINEID)
  SELECT 'KISITLI', 'Pres', MACHINEID FROM machines WHERE MACHINETYPE = 'PRES';

UPDATE users SET SHOW_PARTID = 1, SHOW_TARGETDURATION = 1, SHOW_WORKORDER = 1 WHERE USERNAME = 'DEMO';

-- Three shifts a day.
INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) VALUES
  ('Sabah', '08:00', '16:00', '2020-01-01', NULL),
  ('Akşam', '16:00', '24:00', '2020-01-01', NULL),
  ('Gece', '00:00', '08:00', '2020-01-01', NULL);

-- A few open work orders; one bound to two machines, one nearly due.
INSERT INTO workorders (ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, USERNAME) VALUES
  ('2026-101', 'P-100', 12000, NOW() - INTERVAL 6 HOUR, CURRENT_DATE + INTERVAL 12 DAY, 'A', 'DEMO'),
  ('2026-102', 'P-200', 9000, NOW() - INTERVAL 6 HOUR, CURRENT_DATE + INTERVAL 1 DAY, 'A', 'DEMO'),
  ('2026-103', 'P-300', 9000, NOW() - INTERVAL 6 HOUR, CURRENT_DATE + INTERVAL 20 DAY, 'A', 'DEMO'),
  ('2026-104', 'P-320', 9000, NOW() - INTERVAL 6 HOUR, CURRENT_DATE + INTERVAL 9 DAY, 'A', 'DEMO'),
  ('2026-105', 'P-110', 4000, NOW() - INTERVAL 6 HOUR, CURRENT_DATE - INTERVAL 1 DAY, 'A', 'DEMO');
INSERT INTO workorder_machines (WORKORDERID, MACHINEID)
  SELECT ID, 'M04' FROM workorders WHERE ORDERNO = '2026-102'
  UNION ALL SELECT ID, 'M13' FROM workorders WHERE ORDERNO = '2026-102';

-- ---------------------------------------------------------------------------
-- A simulated collecting service (demo only): each machine works, waits or is off for a while, then changes.
-- Working machines say hello and record a part every cycle; waiting ones only say hello; off ones are silent.
-- ---------------------------------------------------------------------------
CREATE TABLE demo_floor (
  MACHINEID   VARCHAR(32)  NOT NULL,
  MODE        VARCHAR(4)   NOT NULL,
  CYCLE       DECIMAL(8,2) NOT NULL,
  NEXT_SWITCH DATETIME     NOT NULL,
  PRIMARY KEY (MACHINEID)
) ENGINE=InnoDB;

INSERT INTO demo_floor (MACHINEID, MODE, CYCLE, NEXT_SWITCH)
  SELECT M.MACHINEID,
         CASE WHEN M.MACHINEID IN ('M05', 'M12', 'M19') THEN 'wait'
              WHEN M.MACHINEID IN ('M10', 'M16') THEN 'off' ELSE 'work' END,
         GREATEST(5, IFNULL(P.TARGETDURATION, 10) * IFNULL(M.LASTKATSAYI, 1) * (0.92 + (CAST(SUBSTRING(M.MACHINEID, 2) AS INT) % 5) * 0.05)),
         NOW() + INTERVAL (20 + CAST(SUBSTRING(M.MACHINEID, 2) AS INT) * 17 % 120) SECOND
  FROM machines M LEFT JOIN parts P ON P.PARTID = M.LASTPART
  WHERE M.ACTIVE = 1;

DELIMITER $$

-- The last eight hours of a floor that mostly worked, with a pause here and there.
CREATE PROCEDURE demo_history()
  MODIFIES SQL DATA
BEGIN
  DECLARE v_now DATETIME DEFAULT NOW();
  SET SESSION max_recursive_iterations = 100000;
  INSERT INTO hellolog (MACHINEID, TARIH, TIMEID)
    WITH RECURSIVE t (S) AS (SELECT 10 UNION ALL SELECT S + 10 FROM t WHERE S < 8 * 3600)
    SELECT F.MACHINEID, DATE(v_now - INTERVAL t.S SECOND), v_now - INTERVAL t.S SECOND
    FROM demo_floor F JOIN t
    WHERE NOT (F.MODE = 'off' AND t.S < 900)
    ORDER BY 3, 1;
  INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION)
    WITH RECURSIVE t (S) AS (SELECT 1 UNION ALL SELECT S + 1 FROM t WHERE S < 8 * 3600)
    SELECT F.MACHINEID, DATE(v_now - INTERVAL t.S SECOND), v_now - INTERVAL t.S SECOND, M.LASTPART, M.LASTKATSAYI,
           ROUND(F.CYCLE * (0.9 + RAND() * 0.25), 2)
    FROM demo_floor F JOIN machines M ON M.MACHINEID = F.MACHINEID JOIN t
    WHERE t.S % ROUND(F.CYCLE) = 0
      AND NOT (F.MODE <> 'work' AND t.S < 600)
      -- a pause of a quarter hour in every hour and a half, different for each machine
      AND MOD(t.S + CAST(SUBSTRING(F.MACHINEID, 2) AS INT) * 577, 5400) >= 900
    -- record numbers follow the time, as the collecting service writes them
    ORDER BY 3, 1;
  INSERT INTO mylogdaily (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION)
    SELECT MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION FROM mylog ORDER BY INDEXALANI;
END$$

-- One step of the collecting service. The steps of the collector and of the summaries take turns on the lock
-- demo_floor, so whoever holds it (a test that needs the floor still) knows no step is under way or starts. A step
-- of the collector that finds it held is left out (the next one catches up); one of the summaries waits for it (see
-- demo_combine).
-- Each machine's record goes in a transaction of its own that takes the machine's row first, as every writer of the
-- records does. A machine whose row another writer holds (a re-coding, for as long as it runs) is passed over, and
-- the floor is let go before the step waits for that row alone: the other machines get their records meanwhile, from
-- this step and from the steps after it, which leave the waiting to the step that waits already. Once the row is
-- free, the step takes its turn on the floor again and writes the machine's record, if it is still due.
CREATE PROCEDURE demo_tick()
  MODIFIES SQL DATA
this_step: BEGIN
  DECLARE v_now DATETIME DEFAULT NOW();
  DECLARE v_pass INT DEFAULT 1;
  DECLARE v_turn BOOLEAN;
  DECLARE v_waits VARCHAR(64) DEFAULT NULL;
  DECLARE v_found BOOLEAN;
  DECLARE v_part VARCHAR(50);
  DECLARE v_coeff DECIMAL(10,4);
  DECLARE v_newest DATETIME;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    ROLLBACK;
    DO RELEASE_LOCK('demo_floor');
    DO RELEASE_LOCK(v_waits);
    RESIGNAL;
  END;
  IF IFNULL(GET_LOCK('demo_floor', 0), 0) = 0 THEN
    LEAVE this_step;
  END IF;
  UPDATE demo_floor
     SET MODE = CASE WHEN RAND() < 0.70 THEN 'work' WHEN RAND() < 0.6 THEN 'wait' ELSE 'off' END,
         NEXT_SWITCH = v_now + INTERVAL (40 + FLOOR(RAND() * 120)) SECOND
   WHERE NEXT_SWITCH <= v_now;
  INSERT INTO hellolog (MACHINEID, TARIH, TIMEID)
    SELECT MACHINEID, DATE(v_now), v_now FROM demo_floor WHERE MODE <> 'off';
  DROP TEMPORARY TABLE IF EXISTS demo_new;
  DROP TEMPORARY TABLE IF EXISTS demo_left;
  -- The machines and their newest records are read as they stand, without locks (read committed): read shared, a
  -- step would hold a machine's records while it waits for the machine's row, which a re-coding holds while it waits
  -- for those records, and the two would meet in a deadlock.
  SET TRANSACTION ISOLATION LEVEL READ COMMITTED;
  START TRANSACTION;
  CREATE TEMPORARY TABLE demo_new AS
    SELECT F.MACHINEID, F.CYCLE, ROUND(F.CYCLE * (0.9 + RAND() * 0.25), 2) AS DURATION
    FROM demo_floor F JOIN machines M ON M.MACHINEID = F.MACHINEID
    WHERE F.MODE = 'work' AND M.ACTIVE = 1
      AND IFNULL((SELECT MAX(L.TIMEID) FROM mylog L
                  WHERE L.MACHINEID = F.MACHINEID AND L.TARIH >= DATE(v_now) - INTERVAL 1 DAY),
                 v_now - INTERVAL 1 DAY) <= v_now - INTERVAL F.CYCLE SECOND;
  COMMIT;
  CREATE TEMPORARY TABLE demo_left (MACHINEID VARCHAR(32) NOT NULL PRIMARY KEY);
  -- First every machine whose row is free, on the floor's turn; then, the floor let go, each machine passed over.
  WHILE v_pass <= 2 DO
    FOR n IN (SELECT MACHINEID, CYCLE, DURATION FROM demo_new
              WHERE v_pass = 1 OR MACHINEID IN (SELECT MACHINEID FROM demo_left) ORDER BY MACHINEID) DO
      SET v_turn = v_pass = 1;
      IF v_pass = 2 AND IFNULL(GET_LOCK(CONCAT('demo_wait.', n.MACHINEID), 0), 0) = 1 THEN
        SET v_waits = CONCAT('demo_wait.', n.MACHINEID);
        -- Waits for the row holding nothing else, then takes its turn as a step does.
        START TRANSACTION;
        SELECT COUNT(*) > 0 INTO v_found FROM machines WHERE MACHINEID = n.MACHINEID FOR UPDATE;
        COMMIT;
        SET v_turn = IS_USED_LOCK('demo_pause') IS NULL AND IFNULL(GET_LOCK('demo_floor', 30), 0) = 1;
        SET v_now = NOW();
      END IF;
      IF v_turn THEN
        SET v_found = FALSE;
        SET TRANSACTION ISOLATION LEVEL READ COMMITTED;
        START TRANSACTION;
        SELECT TRUE, LASTPART, LASTKATSAYI INTO v_found, v_part, v_coeff
          FROM machines WHERE MACHINEID = n.MACHINEID FOR UPDATE SKIP LOCKED;
        IF v_found THEN
          SET v_newest = (SELECT MAX(TIMEID) FROM mylog
                          WHERE MACHINEID = n.MACHINEID AND TARIH >= DATE(v_now) - INTERVAL 1 DAY);
          IF IFNULL(v_newest, v_now - INTERVAL 1 DAY) <= v_now - INTERVAL n.CYCLE SECOND THEN
            INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION)
              VALUES (n.MACHINEID, DATE(v_now), v_now, v_part, v_coeff, n.DURATION);
            INSERT INTO mylogdaily (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION)
              VALUES (n.MACHINEID, DATE(v_now), v_now, v_part, v_coeff, n.DURATION);
            UPDATE machines SET LASTDURATION = n.DURATION, LASTPARTDATE = v_now WHERE MACHINEID = n.MACHINEID;
          END IF;
        ELSEIF v_pass = 1 THEN
          INSERT INTO demo_left (MACHINEID) VALUES (n.MACHINEID);
        END IF;
        COMMIT;
        IF v_pass = 2 THEN
          DO RELEASE_LOCK('demo_floor');
        END IF;
      END IF;
      IF v_waits IS NOT NULL THEN
        DO RELEASE_LOCK(v_waits);
        SET v_waits = NULL;
      END IF;
    END FOR;
    IF v_pass = 1 THEN
      DO RELEASE_LOCK('demo_floor');
    END IF;
    SET v_pass = v_pass + 1;
  END WHILE;
  DROP TEMPORARY TABLE demo_left;
  DROP TEMPORARY TABLE demo_new;
END$$

-- Hourly summaries of the recent hours, so graphs and work-order progress have data; a step of its own on the
-- floor (see demo_tick). It runs every minute: the collector's step it meets at the top of each minute is waited
-- for, while a pause of the floor (the lock demo_pause, taken before demo_floor) leaves it out.
CREATE PROCEDURE demo_combine(IN p_hours INT)
  MODIFIES SQL DATA
this_step: BEGIN
  DECLARE v_i INT DEFAULT p_hours;
  DECLARE v_now DATETIME DEFAULT NOW();
  DECLARE v_at DATETIME;
  DECLARE v_keep BIGINT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN DO RELEASE_LOCK('demo_floor'); RESIGNAL; END;
  IF IS_USED_LOCK('demo_pause') IS NOT NULL OR IFNULL(GET_LOCK('demo_floor', 30), 0) = 0 THEN
    LEAVE this_step;
  END IF;
  WHILE v_i >= 0 DO
    -- One moment for all the hours: read anew, a step across the top of an hour would leave one out.
    SET v_at = v_now - INTERVAL v_i HOUR;
    CALL COMBINEDLOG(DATE(v_at), HOUR(v_at), FALSE);
    SET v_i = v_i - 1;
  END WHILE;
  -- Every procedure call leaves a row in proc_calls, each live refresh too: the newest rows are enough to see what
  -- ran, and the table stays small however long the demo runs.
  -- Ids may leave gaps (a bulk insert, a rollback): the bound is the ten-thousandth newest id itself.
  SELECT MAX(N.ID) INTO v_keep FROM (SELECT ID FROM proc_calls ORDER BY ID DESC LIMIT 9999, 1) N;
  DELETE FROM proc_calls WHERE ID < v_keep;
  DO RELEASE_LOCK('demo_floor');
END$$

-- The hours each active machine worked, with its part and cycle, as the history below lays them out, into the
-- session's temporary table demo_hours: the p_days days up to p_today, only hours before p_cut; a machine numbered
-- below p_first_new only on days before p_old_before (none: on every day). scripts/plantdb.sh grows the floor with it.
CREATE PROCEDURE demo_lay_out_hours(IN p_today DATE, IN p_days INT, IN p_cut DATETIME, IN p_first_new INT,
                                    IN p_old_before DATE)
  MODIFIES SQL DATA
BEGIN
  DROP TEMPORARY TABLE IF EXISTS demo_hours;
  CREATE TEMPORARY TABLE demo_hours (
    MACHINEID VARCHAR(32)   NOT NULL,
    K         INT           NOT NULL,
    TARIH     DATE          NOT NULL,
    SAAT      INT           NOT NULL,
    T0        DATETIME      NOT NULL,
    PARTID    VARCHAR(50)   NULL,
    KATSAYI   DECIMAL(10,4) NOT NULL,
    CYCLE     DECIMAL(12,4) NOT NULL,
    N         INT           NOT NULL,
    PRIMARY KEY (MACHINEID, T0)
  ) ENGINE=MEMORY;
  INSERT INTO demo_hours (MACHINEID, K, TARIH, SAAT, T0, PARTID, KATSAYI, CYCLE, N)
  WITH RECURSIVE
    days (D) AS (SELECT 0 UNION ALL SELECT D + 1 FROM days WHERE D < p_days - 1),
    hours (H) AS (SELECT 0 UNION ALL SELECT H + 1 FROM hours WHERE H < 23),
    slots AS (
      SELECT M.MACHINEID, M.MACHINETYPE, CAST(SUBSTRING(M.MACHINEID, 2) AS INT) AS K,
             IFNULL(M.LASTKATSAYI, 1) AS KATSAYI, p_today - INTERVAL days.D DAY AS TARIH, hours.H AS SAAT,
             TIMESTAMP(p_today - INTERVAL days.D DAY) + INTERVAL hours.H HOUR AS T0,
             (CRC32(CONCAT(M.MACHINEID, '/', days.D, '/', hours.H)) % 1000) / 1000 AS R,
             (CRC32(CONCAT(M.MACHINEID, '/', days.D)) % 1000) / 1000 AS RD
      FROM machines M JOIN days JOIN hours
      WHERE M.ACTIVE = 1
        AND TIMESTAMP(p_today - INTERVAL days.D DAY) + INTERVAL hours.H HOUR < p_cut
        AND (p_old_before IS NULL OR CAST(SUBSTRING(M.MACHINEID, 2) AS INT) >= p_first_new
             OR p_today - INTERVAL days.D DAY < p_old_before)),
    working AS (
      SELECT S.*,
             CASE S.MACHINETYPE
               WHEN 'CNC' THEN ELT(1 + (TO_DAYS(S.TARIH) + S.K) % 3, 'P-100', 'P-110', 'P-120')
               WHEN 'PRES' THEN ELT(1 + (TO_DAYS(S.TARIH) + S.K) % 2, 'P-200', 'P-210')
               ELSE ELT(1 + (TO_DAYS(S.TARIH) + S.K) % 3, 'P-300', 'P-310', 'P-320')
             END AS PARTID,
             ROUND((2450 + S.R * 950) * IF(S.SAAT IN (8, 12, 16, 20), 0.55, 1)) AS GREEN
      FROM slots S
      WHERE DAYOFWEEK(S.TARIH) <> 1
        AND S.RD >= 0.06
        AND IF(DAYOFWEEK(S.TARIH) = 7, S.K % 3 = 0 AND S.SAAT BETWEEN 8 AND 15,
               S.SAAT BETWEEN IF((S.K + WEEK(S.TARIH, 3)) % 2 = 0, 8, 16) AND IF((S.K + WEEK(S.TARIH, 3)) % 2 = 0, 15, 23))),
    made AS (
      SELECT W.*, GREATEST(5, IFNULL(P.TARGETDURATION, 10) * W.KATSAYI * (0.95 + W.R * 0.2)) AS CYCLE
      FROM working W LEFT JOIN parts P ON P.PARTID = W.PARTID)
  SELECT MACHINEID, K, TARIH, SAAT, T0, PARTID, KATSAYI, ROUND(CYCLE, 4), FLOOR(GREEN / ROUND(CYCLE, 4))
  FROM made;
END$$

DELIMITER ;

CALL demo_history();

-- ---------------------------------------------------------------------------
-- Four weeks of floor history before the recent eight hours, for the weekly and monthly charts, the timelines,
-- the reports and the assignment history. Every summarised hour has its records behind it: the hours each machine
-- worked, with its part and cycle, are chosen first; each gets its part records and an alive record every minute;
-- the hourly summaries are then computed from those records as COMBINEDLOG computes them, so a maintenance run, a
-- re-coding or an undo over the past recomputes the same figures. On weekdays each machine runs one shift (the
-- morning or the evening one, swapped every week), every third machine also Saturday mornings, Sundays stand still;
-- now and then a machine stands for a day; the part changes from day to day; the first hour of a shift and the
-- break hour run slower (the machine starts late in the hour).
-- ---------------------------------------------------------------------------
SET SESSION max_recursive_iterations = 100000;
CALL demo_lay_out_hours(CURRENT_DATE, 28, DATE_FORMAT(NOW() - INTERVAL 8 HOUR, '%Y-%m-%d %H:00:00'), 0, NULL);

CREATE TEMPORARY TABLE demo_seq (I INT NOT NULL, PRIMARY KEY (I)) ENGINE=MEMORY;
INSERT INTO demo_seq (I) WITH RECURSIVE s (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM s WHERE I < 1000) SELECT I FROM s;

-- The part records: the hour's cycles back to back up to its end, each a little off the hour's cycle; record numbers
-- follow the time.
INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION)
SELECT H.MACHINEID, H.TARIH, H.T0 + INTERVAL (3600 - FLOOR((H.N - Q.I + 1) * H.CYCLE)) SECOND, H.PARTID, H.KATSAYI,
       ROUND(H.CYCLE * (0.96 + ((Q.I * 37 + H.K * 11) % 9) / 100), 2)
FROM demo_hours H JOIN demo_seq Q ON Q.I <= H.N
ORDER BY 3, 1;
-- Alive records every minute of a worked hour, its end included.
INSERT INTO hellolog (MACHINEID, TARIH, TIMEID)
SELECT H.MACHINEID, DATE(H.T0 + INTERVAL (Q.I - 1) MINUTE), H.T0 + INTERVAL (Q.I - 1) MINUTE
FROM demo_hours H JOIN demo_seq Q ON Q.I <= 61
ORDER BY 3, 1;
-- The summaries of those hours, as COMBINEDLOG makes them from the records (one part an hour, on all the hour).
INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, YESIL_SN, KIRMIZI_SN)
SELECT H.MACHINEID, H.TARIH, H.SAAT, L.PARTID, COUNT(*), SUM(IFNULL(L.KATSAYI, 1)),
       ROUND(SUM(GREATEST(IFNULL(L.DURATION, 0), 0)) / COUNT(*), 4), 3600, ROUND(SUM(GREATEST(IFNULL(L.DURATION, 0), 0))),
       ROUND(GREATEST(0, 3600 - SUM(GREATEST(IFNULL(L.DURATION, 0), 0))))
FROM demo_hours H
JOIN mylog L ON L.MACHINEID = H.MACHINEID AND L.TARIH = H.TARIH AND L.TIMEID >= H.T0 AND L.TIMEID < H.T0 + INTERVAL 1 HOUR
GROUP BY H.MACHINEID, H.TARIH, H.SAAT, L.PARTID;

-- The summaries of the recent hours, once the history is in: the first of them begins with the alive record the
-- history ends its last worked hour with, as a recomputation over the past sees it.
CALL demo_combine(8);
DELETE FROM proc_calls;
-- The floor moves on from here; a step of its own would leave out the summaries above while it holds the floor.
CREATE EVENT demo_collector ON SCHEDULE EVERY 5 SECOND DO CALL demo_tick();
CREATE EVENT demo_summaries ON SCHEDULE EVERY 1 MINUTE DO CALL demo_combine(1);

-- The part changes as the supervisors made them: a change of the active part before the first hour of each day whose
-- part differs from the machine's day before (the very first one too), and the change to today's part before the
-- recent hours. Each change has its own stamp.
INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, STARTTIME, ENDTIME,
                           ZAMANDAMGASI)
SELECT IF(D.MACHINETYPE = 'CNC' AND D.K % 2 = 1, 'KISITLI', 'DEMO'), D.MACHINEID, D.PREV, D.PARTID, NULL, NULL,
       '1970-01-01 00:00:00', '1970-01-01 00:00:00', D.FIRST_AT - INTERVAL (300 - D.K * 7) SECOND
FROM (SELECT H.MACHINEID, M.MACHINETYPE, H.K, H.PARTID, MIN(H.T0) AS FIRST_AT,
             LAG(H.PARTID) OVER (PARTITION BY H.MACHINEID ORDER BY MIN(H.T0)) AS PREV
      FROM demo_hours H JOIN machines M ON M.MACHINEID = H.MACHINEID
      GROUP BY H.MACHINEID, M.MACHINETYPE, H.K, H.TARIH, H.PARTID) D
WHERE D.PREV IS NULL OR D.PREV <> D.PARTID
UNION ALL
SELECT 'DEMO', M.MACHINEID, L.PARTID, M.LASTPART, NULL, NULL, '1970-01-01 00:00:00', '1970-01-01 00:00:00',
       NOW() - INTERVAL 8 HOUR - INTERVAL (300 - CAST(SUBSTRING(M.MACHINEID, 2) AS INT) * 7) SECOND
FROM machines M
JOIN (SELECT MACHINEID, PARTID, ROW_NUMBER() OVER (PARTITION BY MACHINEID ORDER BY T0 DESC) AS NR
      FROM demo_hours) L ON L.MACHINEID = M.MACHINEID AND L.NR = 1
WHERE NOT (L.PARTID <=> M.LASTPART);

DROP TEMPORARY TABLE demo_seq;
DROP TEMPORARY TABLE demo_hours;

-- ---------------------------------------------------------------------------
-- Work orders, scrap and maintenance: customers, closed orders, scrap reasons and records.
-- ---------------------------------------------------------------------------
INSERT INTO customers (NAME, NOTE, ACTIVE) VALUES
  ('Anadolu Otomotiv', 'Aylık sipariş', 1),
  ('Ege Makina', NULL, 1),
  ('Marmara Beyaz Eşya', 'Numune onaylı', 1),
  ('Eski Tedarik A.Ş.', 'Çalışma durdu', 0);
UPDATE workorders SET CUSTOMERID = (SELECT ID FROM customers WHERE NAME = 'Anadolu Otomotiv')
  WHERE ORDERNO IN ('2026-101', '2026-105');
UPDATE workorders SET CUSTOMERID = (SELECT ID FROM customers WHERE NAME = 'Ege Makina') WHERE ORDERNO = '2026-102';
INSERT INTO workorders (ORDERNO, CUSTOMERID, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, KAPANIS, NOTE, USERNAME)
  SELECT '2026-090', ID, 'P-110', 2500, NOW() - INTERVAL 20 DAY, CURRENT_DATE - INTERVAL 8 DAY, 'T',
         NOW() - INTERVAL 9 DAY, 'Teslim edildi', 'DEMO' FROM customers WHERE NAME = 'Marmara Beyaz Eşya'
  UNION ALL
  SELECT '2026-091', ID, 'P-210', 1200, NOW() - INTERVAL 15 DAY, CURRENT_DATE - INTERVAL 5 DAY, 'I',
         NOW() - INTERVAL 10 DAY, 'Müşteri iptal etti', 'DEMO' FROM customers WHERE NAME = 'Eski Tedarik A.Ş.';

INSERT INTO scrap_reasons (REASON, SIRA) VALUES
  ('Çapak', 1), ('Ölçü dışı', 2), ('Malzeme hatası', 3), ('Ayar parçası', 4);

-- Scrap of the last days on a few machines, in the shifts their parts ran.
INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, NOTE, USERNAME)
  SELECT C.MACHINEID, C.PARTID, C.TARIH,
         CASE WHEN C.SAAT < 8 THEN 'Gece' WHEN C.SAAT < 16 THEN 'Sabah' ELSE 'Akşam' END,
         GREATEST(1, ROUND(SUM(C.ADET2) * 0.02)),
         ELT(1 + (CRC32(CONCAT(C.MACHINEID, C.TARIH)) % 4), 'Çapak', 'Ölçü dışı', 'Malzeme hatası', NULL),
         IF(C.MACHINEID = 'M01', 'Vardiya sonu kontrolü', NULL), 'DEMO'
  FROM combinedlog C
  WHERE C.MACHINEID IN ('M01', 'M02', 'M04', 'M07') AND C.PARTID IS NOT NULL AND C.ADET2 > 0
    AND C.TARIH BETWEEN CURRENT_DATE - INTERVAL 3 DAY AND CURRENT_DATE - INTERVAL 1 DAY
  GROUP BY C.MACHINEID, C.PARTID, C.TARIH, CASE WHEN C.SAAT < 8 THEN 'Gece' WHEN C.SAAT < 16 THEN 'Sabah' ELSE 'Akşam' END
  HAVING SUM(C.ADET2) > 50;

-- The maintenance stand-ins take a moment per call, so the demo shows the progress.
INSERT INTO proc_stub (PROC_NAME, DELAY_MS) VALUES ('COMBINED_MAINTENANCE', 400), ('REPAIR_HELLO', 800);

-- ---------------------------------------------------------------------------
-- Personnel: persons (one setter "AYARCI", one inactive), shift plans that run, one that starts tomorrow and
-- one that ended, hand-made rows of the last days, and the plans' rows of the last two weeks written by the fill.
-- ---------------------------------------------------------------------------
INSERT INTO personel (PERSONELID, ADSOYAD, SICILNO, GOREV, MACHINETYPE, AKTIF, ACIKLAMA, USERNAME) VALUES
  (1, 'Ayşe Yılmaz', '1001', 'Operatör', 'CNC', 1, NULL, 'DEMO'),
  (2, 'Mehmet Demir', '1002', 'Operatör', 'CNC', 1, NULL, 'DEMO'),
  (3, 'Fatma Kaya', '1003', 'Kalite kontrol', 'CNC', 1, NULL, 'DEMO'),
  (4, 'Ali Şahin', '1004', 'AYARCI', 'PRES', 1, 'Kalıp değişimlerinde', 'DEMO'),
  (5, 'Zeynep Çelik', '1005', 'Operatör', 'PRES', 1, NULL, 'DEMO'),
  (6, 'Hasan Öztürk', '1006', 'Bakım teknisyeni', NULL, 1, NULL, 'DEMO'),
  (7, 'Elif Arslan', '1007', 'Operatör', 'ENJEKSIYON', 1, NULL, 'DEMO'),
  (8, 'Mustafa Aydın', '1008', 'Ayarcı', 'ENJEKSIYON', 1, NULL, 'DEMO'),
  (9, 'Emine Koç', '1009', 'Operatör', 'ENJEKSIYON', 1, NULL, 'DEMO'),
  (10, 'İsmail Işık', '1010', 'Operatör', 'CNC', 1, NULL, 'DEMO'),
  (11, 'Hüseyin Yıldız', '1011', 'Operatör', 'PRES', 0, 'Ayrıldı', 'DEMO'),
  (12, 'Gülsüm Erdem', NULL, NULL, NULL, 1, NULL, 'DEMO');

INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, ENDTIME, USERNAME) VALUES
  (1, 'M01', 'Sabah', 0, CURRENT_DATE - INTERVAL 14 DAY + INTERVAL 8 HOUR, NULL, 'DEMO'),
  (2, 'M01', 'Akşam', 0, CURRENT_DATE - INTERVAL 14 DAY + INTERVAL 16 HOUR, NULL, 'DEMO'),
  (10, 'M02', 'Sabah', 0, CURRENT_DATE - INTERVAL 10 DAY + INTERVAL 8 HOUR, NULL, 'DEMO'),
  (3, 'M03', 'Sabah', 1, CURRENT_DATE - INTERVAL 7 DAY + INTERVAL 8 HOUR,
   CURRENT_DATE + INTERVAL 7 DAY + INTERVAL 8 HOUR, 'KISITLI'),
  (5, 'M04', 'Sabah', 0, CURRENT_DATE - INTERVAL 14 DAY + INTERVAL 8 HOUR, NULL, 'DEMO'),
  (4, 'M04', 'Sabah', 0, CURRENT_DATE + INTERVAL 1 DAY + INTERVAL 8 HOUR, NULL, 'DEMO'),
  (7, 'M06', 'Sabah', 1, CURRENT_DATE - INTERVAL 12 DAY + INTERVAL 8 HOUR, NULL, 'DEMO'),
  (9, 'M06', 'Gece', 0, CURRENT_DATE - INTERVAL 12 DAY, NULL, 'DEMO'),
  (8, 'M17', 'Akşam', 0, CURRENT_DATE - INTERVAL 9 DAY + INTERVAL 16 HOUR, NULL, 'DEMO'),
  (11, 'M05', 'Sabah', 0, CURRENT_DATE - INTERVAL 30 DAY + INTERVAL 8 HOUR,
   CURRENT_DATE - INTERVAL 16 DAY + INTERVAL 16 HOUR, 'DEMO');

-- Hand-made rows: the maintenance man and the setter where they were needed, and one row still open.
INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY) VALUES
  (6, 'M01', CURRENT_DATE - INTERVAL 3 DAY + INTERVAL 9 HOUR, CURRENT_DATE - INTERVAL 3 DAY + INTERVAL 11 HOUR,
   'DEMO', 'DEMO'),
  (6, 'M13', CURRENT_DATE - INTERVAL 2 DAY + INTERVAL 13 HOUR, CURRENT_DATE - INTERVAL 2 DAY + INTERVAL 15 HOUR + INTERVAL 30 MINUTE,
   'KISITLI', 'KISITLI'),
  (4, 'M01', CURRENT_DATE - INTERVAL 1 DAY + INTERVAL 10 HOUR, CURRENT_DATE - INTERVAL 1 DAY + INTERVAL 12 HOUR,
   'DEMO', 'DEMO'),
  (12, 'M08', CURRENT_DATE - INTERVAL 5 DAY + INTERVAL 8 HOUR, CURRENT_DATE - INTERVAL 5 DAY + INTERVAL 16 HOUR,
   'DEMO', 'DEMO'),
  (12, 'M08', NOW() - INTERVAL 2 HOUR, NULL, 'DEMO', NULL);

CALL PERSONEL_PLAN_FILL();

-- Settings and administration: TV screens, lookup entries in use, a published release.
-- ---------------------------------------------------------------------------
INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENACTIVE, TVSCREENREFRESHRATE, TVSCREENSHOWPARTID,
                      TVSCREENSHOWUNIT) VALUES
  (1, 'Talaşlı İmalat Holü', 1, 15000, 1, 1),
  (2, 'Pres Hattı', 1, 30000, 1, 0),
  (3, 'Enjeksiyon Girişi', 0, 60000, 0, 1);
INSERT INTO tvscreenmachines (TVSCREENID, MACHINEID) VALUES
  (1, 'M01'), (1, 'M02'), (1, 'M03'), (1, 'M08'), (1, 'M09'), (1, 'M10'), (1, 'M11'),
  (2, 'M04'), (2, 'M05'), (2, 'M13'), (2, 'M14'), (2, 'M15'), (2, 'M16'),
  (3, 'M06'), (3, 'M07'), (3, 'M17');

-- Other blocks may bring entries of their own: the lists only gain what they lack.
INSERT IGNORE INTO stop_reasons (REASON, SIRA) VALUES
  ('Arıza', 10), ('Ayar', 20), ('Malzeme bekleme', 30), ('Mola', 40), ('Kalıp değişimi', 50);
INSERT IGNORE INTO scrap_reasons (REASON, SIRA) VALUES
  ('Ölçü dışı', 10), ('Çapak', 20), ('Yüzey hatası', 30), ('Ayar firesi', 40);
INSERT IGNORE INTO units (UNIT, DECIMALS, SIRA) VALUES ('kg', 2, 20), ('metre', 1, 30);
INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, NOTE, USERNAME) VALUES
  ('M02', CURRENT_DATE - INTERVAL 1 DAY + INTERVAL 10 HOUR, CURRENT_DATE - INTERVAL 1 DAY + INTERVAL 11 HOUR,
   'Arıza', 'Mil rulmanı değişti', 'DEMO'),
  ('M05', CURRENT_DATE - INTERVAL 2 DAY + INTERVAL 14 HOUR, CURRENT_DATE - INTERVAL 2 DAY + INTERVAL 14 HOUR
   + INTERVAL 40 MINUTE, 'Kalıp değişimi', NULL, 'DEMO'),
  ('M13', CURRENT_DATE - INTERVAL 2 DAY + INTERVAL 9 HOUR, CURRENT_DATE - INTERVAL 2 DAY + INTERVAL 9 HOUR
   + INTERVAL 20 MINUTE, 'Malzeme bekleme', 'Sac gelmedi', 'DEMO');
-- Notes on a third of the slow hours of the history (shift starts and breaks), so the stop-reasons report explains
-- part of the stops; now and then a note without a reason.
INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, NOTE, USERNAME)
  SELECT C.MACHINEID, TIMESTAMP(C.TARIH) + INTERVAL C.SAAT HOUR + INTERVAL 10 MINUTE,
         TIMESTAMP(C.TARIH) + INTERVAL C.SAAT HOUR + INTERVAL (25 + CRC32(CONCAT(C.MACHINEID, '/', C.TARIH)) % 20) MINUTE,
         CASE WHEN C.SAAT IN (12, 20) THEN 'Mola'
              ELSE ELT(1 + CRC32(CONCAT(C.TARIH, '/', C.MACHINEID, '/', C.SAAT)) % 6, 'Ayar', 'Arıza',
                       'Malzeme bekleme', 'Kalıp değişimi', 'Ayar', NULL) END,
         NULL, 'DEMO'
  FROM combinedlog C
  WHERE C.SAAT IN (8, 12, 16, 20) AND CRC32(CONCAT(C.MACHINEID, '/', C.TARIH, '/', C.SAAT)) % 3 = 0;
INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME) VALUES
  ('M01', 'P-100', CURRENT_DATE - INTERVAL 1 DAY, 'Sabah', 4, 'Ölçü dışı', 'DEMO'),
  ('M04', 'P-200', CURRENT_DATE - INTERVAL 1 DAY, 'Akşam', 12, 'Çapak', 'DEMO');

-- The release in force: the program's own version, so no client is offered an update. Its one part holds a
-- stand-in installer whose size and digest match the row.
INSERT INTO Talvoro_GUI.app_release_chunks (PLATFORM, VERSION, PART, DATA) VALUES
  ('windows', '2.0.30+31', 0, REPEAT('TALVORO-DEMO-INSTALLER ', 4096));
INSERT INTO Talvoro_GUI.app_releases (PLATFORM, VERSION, FILE_NAME, SIZE, SHA256, PARTS, NOTES, MIN_VERSION)
SELECT 'windows', VERSION, 'talvoro-setup-2.0.30.exe', LENGTH(DATA), SHA2(DATA, 256), 1,
       'Ayarlar ve yönetim sayfası.', '2.0.28'
FROM Talvoro_GUI.app_release_chunks WHERE PLATFORM = 'windows' AND VERSION = '2.0.30+31';
