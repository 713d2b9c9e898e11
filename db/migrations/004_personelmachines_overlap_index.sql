-- Adds to personelmachines the index db/schema.sql has for the overlap check
-- of a saved interval: ix_personelmachines_person_end (PERSONELID,
-- MACHINEID, ENDTIME), through which the check reads only the person's
-- intervals on the machine that end after the new one starts or still run.
-- Without it the check gives the same answer, only slower as the history
-- grows.
--
-- For databases made from an earlier schema. Safe to run again: it changes
-- nothing when the index is already there, and an index of that name with
-- other columns is replaced. On a large table run it outside production
-- hours:
--
--   mariadb Talvoro < db/migrations/004_personelmachines_overlap_index.sql

USE Talvoro;

DELIMITER //
BEGIN NOT ATOMIC
  IF (SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS
       WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'personelmachines'
         AND INDEX_NAME = 'ix_personelmachines_person_end') <=> 'PERSONELID,MACHINEID,ENDTIME' THEN
    SELECT 'personelmachines overlap index already there' AS migration;
  ELSE
    ALTER TABLE personelmachines
      DROP INDEX IF EXISTS ix_personelmachines_person_end,
      ADD INDEX ix_personelmachines_person_end (PERSONELID, MACHINEID, ENDTIME);
    SELECT 'personelmachines overlap index added' AS migration;
  END IF;
END//
DELIMITER ;
