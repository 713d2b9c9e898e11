-- Widens the mylog index ix_mylog_machine_time from (MACHINEID, TARIH, TIMEID)
-- to (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI), as db/schema.sql has it, so
-- that part runs and block bounds are read from the index alone.
--
-- For databases made from an earlier schema. Safe to run again: it changes
-- nothing when the index already has the five columns. On a large mylog the
-- rebuild takes a while and writes of the collecting service wait for it, so
-- run it outside production hours:
--
--   mariadb Talvoro < db/migrations/001_mylog_index_part_coeff.sql

USE Talvoro;

DELIMITER //
BEGIN NOT ATOMIC
  IF (SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX)
        FROM information_schema.STATISTICS
       WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'mylog'
         AND INDEX_NAME = 'ix_mylog_machine_time') <=> 'MACHINEID,TARIH,TIMEID,PARTID,KATSAYI' THEN
    SELECT 'ix_mylog_machine_time already widened' AS migration;
  ELSE
    ALTER TABLE mylog
      DROP INDEX IF EXISTS ix_mylog_machine_time,
      ADD INDEX ix_mylog_machine_time (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI);
    SELECT 'ix_mylog_machine_time widened' AS migration;
  END IF;
END//
DELIMITER ;
