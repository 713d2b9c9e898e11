-- Adds the two indexes db/schema.sql has for reads that would otherwise grow
-- with the history: ix_partassignlog_user_part (USERNAME, PARTID, ID), from
-- which a user's recent parts are read one entry per part, and
-- ix_personelmachines_person_end (PERSONELID, MACHINEID, ENDTIME), through
-- which the overlap check of a saved personnel interval reads only the
-- intervals that end after it starts. Without them both return the same rows,
-- only slower as the history grows.
--
-- For databases made from an earlier schema. Safe to run again: it changes
-- nothing when the indexes are already there, and an index of either name
-- with other columns is replaced. Each table's index is built in its own
-- ALTER; on a large table run it outside production hours:
--
--   mariadb Talvoro < db/migrations/004_recent_parts_and_overlap_indexes.sql

USE Talvoro;

DELIMITER //
BEGIN NOT ATOMIC
  IF (SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS
       WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'partassignlog'
         AND INDEX_NAME = 'ix_partassignlog_user_part') <=> 'USERNAME,PARTID,ID' THEN
    SELECT 'partassignlog recent parts index already there' AS migration;
  ELSE
    ALTER TABLE partassignlog
      DROP INDEX IF EXISTS ix_partassignlog_user_part,
      ADD INDEX ix_partassignlog_user_part (USERNAME, PARTID, ID);
    SELECT 'partassignlog recent parts index added' AS migration;
  END IF;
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
