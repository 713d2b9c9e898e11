-- Adds to personelmachines what the assignment history search walks, as
-- db/schema.sql has it: the hidden column DURATION_SECONDS (the length of an
-- ended interval), the indexes ix_personelmachines_person_start,
-- ix_personelmachines_end, ix_personelmachines_duration and
-- ix_personelmachines_user, and ix_personelmachines_machine widened from
-- (MACHINEID, STARTTIME) to (MACHINEID, STARTTIME, ID, PERSONELID). Without
-- them the search returns the same rows, only slower.
--
-- For databases made from an earlier schema. Safe to run again: it changes
-- nothing when the column and the indexes are already there. The table is
-- rebuilt in one ALTER; on a large table run it outside production hours:
--
--   mariadb Talvoro < db/migrations/002_personelmachines_search_indexes.sql

USE Talvoro;

DELIMITER //
BEGIN NOT ATOMIC
  IF (SELECT COUNT(*) FROM information_schema.COLUMNS
       WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'personelmachines'
         AND COLUMN_NAME = 'DURATION_SECONDS') = 0 THEN
    ALTER TABLE personelmachines
      ADD COLUMN DURATION_SECONDS BIGINT AS (TIMESTAMPDIFF(SECOND, STARTTIME, ENDTIME)) VIRTUAL INVISIBLE
      AFTER PLANID;
  END IF;
  IF (SELECT GROUP_CONCAT(I ORDER BY I SEPARATOR ' ') FROM (
        SELECT CONCAT(INDEX_NAME, '(', GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX), ')') AS I
          FROM information_schema.STATISTICS
         WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'personelmachines'
           AND INDEX_NAME IN ('ix_personelmachines_machine', 'ix_personelmachines_person_start',
                              'ix_personelmachines_end', 'ix_personelmachines_duration', 'ix_personelmachines_user')
         GROUP BY INDEX_NAME) X)
     <=> CONCAT('ix_personelmachines_duration(DURATION_SECONDS,STARTTIME,ID,MACHINEID,PERSONELID) ',
                'ix_personelmachines_end(ENDTIME,STARTTIME,ID,MACHINEID,PERSONELID) ',
                'ix_personelmachines_machine(MACHINEID,STARTTIME,ID,PERSONELID) ',
                'ix_personelmachines_person_start(PERSONELID,STARTTIME,ID,MACHINEID) ',
                'ix_personelmachines_user(USERNAME,STARTTIME,ID,MACHINEID,PERSONELID)') THEN
    SELECT 'personelmachines search indexes already there' AS migration;
  ELSE
    ALTER TABLE personelmachines
      DROP INDEX IF EXISTS ix_personelmachines_machine,
      DROP INDEX IF EXISTS ix_personelmachines_person_start,
      DROP INDEX IF EXISTS ix_personelmachines_end,
      DROP INDEX IF EXISTS ix_personelmachines_duration,
      DROP INDEX IF EXISTS ix_personelmachines_user,
      ADD INDEX ix_personelmachines_machine (MACHINEID, STARTTIME, ID, PERSONELID),
      ADD INDEX ix_personelmachines_person_start (PERSONELID, STARTTIME, ID, MACHINEID),
      ADD INDEX ix_personelmachines_end (ENDTIME, STARTTIME, ID, MACHINEID, PERSONELID),
      ADD INDEX ix_personelmachines_duration (DURATION_SECONDS, STARTTIME, ID, MACHINEID, PERSONELID),
      ADD INDEX ix_personelmachines_user (USERNAME, STARTTIME, ID, MACHINEID, PERSONELID);
    SELECT 'personelmachines search indexes added' AS migration;
  END IF;
END//
DELIMITER ;
