-- Adds to stopnotes the index ix_stopnotes_end (ENDTIME, STARTTIME), as
-- db/schema.sql has it. The notes of a day or of a report period are those
-- that start before its end and end after its start; by start alone a recent
-- day reads every older note, so the optimizer reads a recent one by end.
-- Without it the same notes come back, only slower.
--
-- For databases made from an earlier schema. Safe to run again: it changes
-- nothing when the index is already there. Adding it writes a new index of
-- the table beside its rows; the table stays readable and writable:
--
--   mariadb Talvoro < db/migrations/003_stopnotes_end_index.sql

USE Talvoro;

DELIMITER //
BEGIN NOT ATOMIC
  IF (SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX)
        FROM information_schema.STATISTICS
       WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'stopnotes'
         AND INDEX_NAME = 'ix_stopnotes_end') <=> 'ENDTIME,STARTTIME' THEN
    SELECT 'ix_stopnotes_end already there' AS migration;
  ELSE
    ALTER TABLE stopnotes
      DROP INDEX IF EXISTS ix_stopnotes_end,
      ADD INDEX ix_stopnotes_end (ENDTIME, STARTTIME);
    SELECT 'ix_stopnotes_end added' AS migration;
  END IF;
END//
DELIMITER ;
