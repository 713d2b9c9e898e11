-- Talvoro database schema, first version.
--
-- Loaded with the mariadb client into the empty schemas Talvoro and
-- Talvoro_GUI (both utf8mb4 / utf8mb4_general_ci, created by the installer).
-- Tables the collecting service fills are marked as such; the application only
-- reads them, except for the part re-coding of mylog / mylogdaily.
--
-- Times are local wall-clock DATETIMEs (never TIMESTAMP): the application sends
-- them as texts, stores "1970-01-01 00:00:00" as a marker and applies no zone.
-- Coefficients and quantities are DECIMAL because the application compares them
-- with "=" when it re-codes records.

USE Talvoro;

-- ---------------------------------------------------------------------------
-- Users, rights and activity log
-- ---------------------------------------------------------------------------

-- One row per user; the SHOW_* flags and UPDATE_INTERVAL drive the live cards.
CREATE TABLE users (
  USERNAME            VARCHAR(50)  NOT NULL,
  TANIM               VARCHAR(100) NULL,
  YETKIKODU           VARCHAR(50)  NULL,
  SHOW_PARTID         TINYINT(1)   NOT NULL DEFAULT 0,
  SHOW_PARTTEXT       TINYINT(1)   NOT NULL DEFAULT 1,
  SHOW_TARGETDURATION TINYINT(1)   NOT NULL DEFAULT 0,
  SHOW_UNIT           TINYINT(1)   NOT NULL DEFAULT 1,
  SHOW_WORKORDER      TINYINT(1)   NOT NULL DEFAULT 0,
  -- live page refresh in milliseconds; 5000 or less falls back to 30 s
  UPDATE_INTERVAL     INT          NOT NULL DEFAULT 30000,
  ONLY_TV             TINYINT(1)   NOT NULL DEFAULT 0,
  PRIMARY KEY (USERNAME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Rights catalogue; written by the privileged account with ON DUPLICATE KEY.
CREATE TABLE tags (
  ID               INT          NOT NULL,
  FORMNAME         VARCHAR(100) NULL,
  FORMCAPTION      VARCHAR(100) NULL,
  COMPONENTNAME    VARCHAR(100) NULL,
  COMPONENTCAPTION VARCHAR(100) NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Blocked tags per user; TAGID -1 is the marker row every user keeps.
-- No foreign key: rows of a deleted user name are cleaned up by the app.
CREATE TABLE aclblocks (
  USERNAME VARCHAR(50) NOT NULL,
  TAGID    INT         NOT NULL,
  PRIMARY KEY (USERNAME, TAGID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Machine types (units) a user may see.
CREATE TABLE aclsections (
  USERNAME    VARCHAR(50) NOT NULL,
  MACHINETYPE VARCHAR(50) NOT NULL,
  PRIMARY KEY (USERNAME, MACHINETYPE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row at login and every 300 s; the database fills ID and CREATED_AT.
CREATE TABLE userlogs (
  ID         BIGINT      NOT NULL AUTO_INCREMENT,
  USERNAME   VARCHAR(50) NULL,
  APPVER     VARCHAR(40) NULL,
  FROMTIMER  TINYINT(1)  NOT NULL DEFAULT 0,
  CREATED_AT DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (ID),
  KEY ix_userlogs_user (USERNAME, CREATED_AT),
  KEY ix_userlogs_time (CREATED_AT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- General settings
-- ---------------------------------------------------------------------------

-- Exactly one row; the general settings form fails on zero or several rows.
CREATE TABLE ayarlar (
  ID                          TINYINT       NOT NULL DEFAULT 1,
  -- shortest part time that counts, read by the collector and the procedures
  DURATION_MIN                DECIMAL(10,3) NOT NULL DEFAULT 1.000,
  PARTID_LENGTH               INT           NOT NULL DEFAULT 7,
  -- timeline smoothing; 0 lets the application use its own defaults
  HISTORY_GRAPH_FILTER_SECOND INT           NOT NULL DEFAULT 0,
  HISTORY_GRAPH_FILTER_MINUTE INT           NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  CONSTRAINT ck_ayarlar_single CHECK (ID = 1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The one row must always exist.
INSERT INTO ayarlar (ID) VALUES (1);

-- ---------------------------------------------------------------------------
-- Machines, live screens and TV screens
-- ---------------------------------------------------------------------------

-- One row per machine. LASTPART/LASTKATSAYI are the active part and
-- coefficient (written by the app); LASTDURATION/LASTPARTDATE come from the
-- collecting service; SERVER_IP is the machine's collecting server.
CREATE TABLE machines (
  MACHINEID    VARCHAR(32)   NOT NULL,
  MACHINETEXT  VARCHAR(100)  NULL,
  MACHINETYPE  VARCHAR(50)   NULL,
  ACTIVE       TINYINT(1)    NOT NULL DEFAULT 1,
  LASTPART     VARCHAR(50)   NULL,
  LASTKATSAYI  DECIMAL(10,4) NULL DEFAULT 1.0000,
  -- last cycle in seconds, before dividing by the coefficient
  LASTDURATION DECIMAL(12,4) NULL,
  LASTPARTDATE DATETIME      NULL,
  SERVER_IP    VARCHAR(64)   NULL,
  PRIMARY KEY (MACHINEID),
  KEY ix_machines_type (MACHINETYPE, MACHINETEXT),
  KEY ix_machines_text (MACHINETEXT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Units offered in the rights tab beside the types found in machines.
CREATE TABLE machinetypes (
  MACHINE_TYPE VARCHAR(50) NOT NULL,
  PRIMARY KEY (MACHINE_TYPE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Users' live screens: a screen exists only while it has a machine row.
CREATE TABLE ekranlar (
  USERID    VARCHAR(50) NOT NULL,
  EKRANID   VARCHAR(50) NOT NULL,
  MACHINEID VARCHAR(32) NOT NULL,
  PRIMARY KEY (USERID, EKRANID, MACHINEID),
  KEY ix_ekranlar_machine (MACHINEID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- TV screens are created outside the application; it only edits them.
CREATE TABLE tvscreen (
  TVSCREENID          INT          NOT NULL AUTO_INCREMENT,
  TVSCREENTEXT        VARCHAR(100) NULL,
  TVSCREENACTIVE      TINYINT(1)   NOT NULL DEFAULT 1,
  -- milliseconds
  TVSCREENREFRESHRATE INT          NOT NULL DEFAULT 30000,
  TVSCREENSHOWPARTID  TINYINT(1)   NOT NULL DEFAULT 1,
  TVSCREENSHOWUNIT    TINYINT(1)   NOT NULL DEFAULT 1,
  PRIMARY KEY (TVSCREENID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE tvscreenmachines (
  TVSCREENID INT         NOT NULL,
  MACHINEID  VARCHAR(32) NOT NULL,
  PRIMARY KEY (TVSCREENID, MACHINEID),
  KEY ix_tvscreenmachines_machine (MACHINEID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Live table, one row per machine. The app upserts a machine's row from
-- VCLEKRAN_PREPARE_VARDIYA's result with the procedure's own column names,
-- so every column the procedure returns must exist here.
CREATE TABLE vclekran_vardiya (
  MACHINEID          VARCHAR(32)   NOT NULL,
  SERVER_IP          VARCHAR(64)   NULL,
  MACHINETEXT        VARCHAR(100)  NULL,
  PARTID             VARCHAR(50)   NULL,
  PARCA              VARCHAR(255)  NULL,
  YUZDELIK           DECIMAL(10,2) NULL,
  ADET2              DECIMAL(16,4) NULL,
  UNIT               VARCHAR(16)   NULL,
  COUNTDECIMALS      TINYINT       NULL,
  KATSAYI            DECIMAL(10,4) NULL,
  LASTDURATION       DECIMAL(12,4) NULL,
  TARGETDURATION     DECIMAL(12,4) NULL,
  ORTALAMA           DECIMAL(12,4) NULL,
  LASTHELLO_EPOCH    BIGINT        NULL,
  LASTPARTDATE_EPOCH BIGINT        NULL,
  ZAMAN_EPOCH        BIGINT        NULL,
  PRIMARY KEY (MACHINEID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Raw production data (written by the collecting service)
-- ---------------------------------------------------------------------------

-- Alive ("hello") records of the machines, one per report; REPAIR_HELLO
-- fills gaps and WORKING_HELLO_RUNS turns them into powered-on runs.
-- The text does not fix this table's columns; kept to machine and time.
CREATE TABLE hellolog (
  INDEXALANI BIGINT      NOT NULL AUTO_INCREMENT,
  MACHINEID  VARCHAR(32) NOT NULL,
  TARIH      DATE        NOT NULL,
  TIMEID     DATETIME    NOT NULL,
  PRIMARY KEY (INDEXALANI),
  KEY ix_hellolog_machine_time (MACHINEID, TARIH, TIMEID),
  KEY ix_hellolog_time (TARIH, MACHINEID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per produced part with its cycle time. PARTID/KATSAYI are
-- re-coded by part assignments; INDEXALANI orders records of equal time.
CREATE TABLE mylog (
  INDEXALANI BIGINT        NOT NULL AUTO_INCREMENT,
  MACHINEID  VARCHAR(32)   NOT NULL,
  TARIH      DATE          NOT NULL,
  TIMEID     DATETIME      NOT NULL,
  PARTID     VARCHAR(50)   NULL,
  KATSAYI    DECIMAL(10,4) NULL DEFAULT 1.0000,
  -- cycle time in seconds
  DURATION   DECIMAL(12,4) NULL,
  PRIMARY KEY (INDEXALANI),
  -- PARTID and KATSAYI make the part runs and block bounds of a machine
  -- read from the index alone (no row look-ups over days of records).
  KEY ix_mylog_machine_time (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI),
  KEY ix_mylog_time (TARIH, MACHINEID),
  KEY ix_mylog_part (PARTID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Second part-record table of the collector, re-coded together with mylog;
-- the statements give it mylog's record columns, so it keeps that shape.
CREATE TABLE mylogdaily (
  INDEXALANI BIGINT        NOT NULL AUTO_INCREMENT,
  MACHINEID  VARCHAR(32)   NOT NULL,
  TARIH      DATE          NOT NULL,
  TIMEID     DATETIME      NOT NULL,
  PARTID     VARCHAR(50)   NULL,
  KATSAYI    DECIMAL(10,4) NULL DEFAULT 1.0000,
  DURATION   DECIMAL(12,4) NULL,
  PRIMARY KEY (INDEXALANI),
  KEY ix_mylogdaily_machine_time (MACHINEID, TARIH, TIMEID),
  KEY ix_mylogdaily_time (TARIH, MACHINEID),
  KEY ix_mylogdaily_part (PARTID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Hourly summaries per machine and part, recomputed by COMBINEDLOG and
-- COMBINED_MAINTENANCE. ADET counts records, ADET2 weighs them by KATSAYI.
-- The *_SN columns are our choice for the report procedures (seconds of
-- the hour powered on, producing, waiting).
CREATE TABLE combinedlog (
  ID            BIGINT        NOT NULL AUTO_INCREMENT,
  MACHINEID     VARCHAR(32)   NOT NULL,
  TARIH         DATE          NOT NULL,
  SAAT          TINYINT       NOT NULL,
  PARTID        VARCHAR(50)   NULL,
  ADET          DECIMAL(16,4) NOT NULL DEFAULT 0,
  ADET2         DECIMAL(16,4) NOT NULL DEFAULT 0,
  ORTALAMA_SURE DECIMAL(12,4) NULL,
  POWERON_SN    INT           NOT NULL DEFAULT 0,
  YESIL_SN      INT           NOT NULL DEFAULT 0,
  KIRMIZI_SN    INT           NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_combinedlog_machine_hour (MACHINEID, TARIH, SAAT),
  KEY ix_combinedlog_day (TARIH, MACHINEID),
  KEY ix_combinedlog_part (PARTID, TARIH)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Parts, units and part assignment
-- ---------------------------------------------------------------------------

-- Lookup names compare like every other text (utf8mb4_general_ci: letter
-- case, trailing blanks and accents are ignored). A rename to a name that
-- compares equal is done in place by the application, not by insert and
-- delete. DECIMALS: decimals of quantities in this unit.
CREATE TABLE units (
  UNIT     VARCHAR(16) NOT NULL,
  DECIMALS TINYINT     NOT NULL DEFAULT 0,
  SIRA     INT         NOT NULL DEFAULT 0,
  PRIMARY KEY (UNIT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The part editor can only save with a unit from this list; "adet" is the
-- unit the application assumes wherever a part has none.
INSERT INTO units (UNIT, DECIMALS, SIRA) VALUES ('adet', 0, 10);

-- Part codes. UNIT is not a foreign key: a part may keep a unit that has
-- left the list. COLOR is 0x00BBGGRR, NULL for the automatic colour.
CREATE TABLE parts (
  INDEXALANI     INT           NOT NULL AUTO_INCREMENT,
  PARTID         VARCHAR(50)   NOT NULL,
  PARTTEXT       VARCHAR(255)  NULL,
  COLOR          INT           NULL,
  -- target cycle time in seconds
  TARGETDURATION DECIMAL(12,4) NULL,
  NOTE           VARCHAR(1000) NULL,
  COUNTDECIMALS  TINYINT       NOT NULL DEFAULT 0,
  UNIT           VARCHAR(16)   NOT NULL DEFAULT 'adet',
  PRIMARY KEY (INDEXALANI),
  UNIQUE KEY ux_parts_partid (PARTID),
  KEY ix_parts_unit (UNIT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Attachments keyed by part code. The application moves them along when a
-- part code is renamed and deletes them with their part, in one transaction.
CREATE TABLE partdetails (
  INDEXALANI INT         NOT NULL AUTO_INCREMENT,
  PARTID     VARCHAR(50) NOT NULL,
  PARTFILE   LONGBLOB    NULL,
  -- "PDF" or "IMAGE"
  FILETYPE   VARCHAR(10) NULL,
  PRIMARY KEY (INDEXALANI),
  KEY ix_partdetails_part (PARTID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Journal of part assignments; only inserted, never changed. Rows with
-- STARTTIME = ENDTIME = 1970-01-01 record a change of the active part.
-- An operation is (USERNAME, MACHINEID, ZAMANDAMGASI).
CREATE TABLE partassignlog (
  ID           BIGINT        NOT NULL AUTO_INCREMENT,
  USERNAME     VARCHAR(50)   NULL,
  MACHINEID    VARCHAR(32)   NULL,
  OLDPARTID    VARCHAR(50)   NULL,
  PARTID       VARCHAR(50)   NULL,
  OLDKATSAYI   DECIMAL(10,4) NULL,
  KATSAYI      DECIMAL(10,4) NULL,
  STARTTIME    DATETIME      NULL,
  ENDTIME      DATETIME      NULL,
  ZAMANDAMGASI DATETIME      NULL,
  PRIMARY KEY (ID),
  KEY ix_partassignlog_user (USERNAME, ZAMANDAMGASI),
  KEY ix_partassignlog_machine (MACHINEID, ZAMANDAMGASI),
  KEY ix_partassignlog_stamp (ZAMANDAMGASI)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Shifts and stop notes
-- ---------------------------------------------------------------------------

-- Shift definitions, maintained outside the application. Start and end are
-- "H:MM" texts; BITIS_TARIHI NULL means still valid.
CREATE TABLE vardiya (
  ID             INT         NOT NULL AUTO_INCREMENT,
  VARDIYA_NAME   VARCHAR(50) NULL,
  VARDIYA_START  VARCHAR(8)  NULL,
  VARDIYA_END    VARCHAR(8)  NULL,
  BASLAMA_TARIHI DATE        NOT NULL,
  BITIS_TARIHI   DATE        NULL,
  PRIMARY KEY (ID),
  KEY ix_vardiya_valid (BASLAMA_TARIHI, BITIS_TARIHI)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE stop_reasons (
  REASON VARCHAR(30) NOT NULL,
  SIRA   INT         NOT NULL DEFAULT 0,
  PRIMARY KEY (REASON)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Deleted notes stay with DELETED = 1. REASON may name a reason that has
-- since left the list, so it is no foreign key.
CREATE TABLE stopnotes (
  ID         BIGINT       NOT NULL AUTO_INCREMENT,
  MACHINEID  VARCHAR(32)  NOT NULL,
  STARTTIME  DATETIME     NOT NULL,
  ENDTIME    DATETIME     NOT NULL,
  SEG_START  DATETIME     NULL,
  SEG_END    DATETIME     NULL,
  REASON     VARCHAR(30)  NULL,
  NOTE       VARCHAR(500) NULL,
  USERNAME   VARCHAR(50)  NULL,
  CREATED_AT DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UPDATED_BY VARCHAR(50)  NULL,
  UPDATED_AT DATETIME     NULL,
  DELETED    TINYINT(1)   NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  -- A day's notes (start before its end, end after its start): the optimizer reads the side of the day that
  -- holds fewer notes, by start for an old day, by end for a recent one.
  KEY ix_stopnotes_time (STARTTIME, ENDTIME),
  KEY ix_stopnotes_end (ENDTIME, STARTTIME),
  KEY ix_stopnotes_machine (MACHINEID, STARTTIME),
  KEY ix_stopnotes_reason (REASON)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Work orders
-- ---------------------------------------------------------------------------

-- Customers are never deleted, only made passive. NAME is not unique: an
-- import may add two names that differ only in letter case.
CREATE TABLE customers (
  ID     INT          NOT NULL AUTO_INCREMENT,
  NAME   VARCHAR(100) NOT NULL,
  NOTE   VARCHAR(500) NULL,
  ACTIVE TINYINT(1)   NOT NULL DEFAULT 1,
  PRIMARY KEY (ID),
  KEY ix_customers_name (NAME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- STATUS: A open, T completed, I cancelled. ORDERNO is not unique; the
-- pages check numbers themselves. No foreign keys to parts or customers:
-- orders are listed with LEFT JOINs and survive a missing part.
CREATE TABLE workorders (
  ID         INT           NOT NULL AUTO_INCREMENT,
  ORDERNO    VARCHAR(50)   NOT NULL,
  CUSTOMERID INT           NULL,
  PARTID     VARCHAR(50)   NOT NULL,
  HEDEF      DECIMAL(16,4) NOT NULL DEFAULT 0,
  BASLANGIC  DATETIME      NOT NULL,
  TERMIN     DATE          NOT NULL,
  STATUS     CHAR(1)       NOT NULL DEFAULT 'A',
  KAPANIS    DATETIME      NULL,
  NOTE       VARCHAR(500)  NULL,
  USERNAME   VARCHAR(50)   NULL,
  CREATED_AT DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UPDATED_BY VARCHAR(50)   NULL,
  UPDATED_AT DATETIME      NULL,
  PRIMARY KEY (ID),
  KEY ix_workorders_orderno (ORDERNO),
  KEY ix_workorders_status (STATUS, TERMIN),
  KEY ix_workorders_part (PARTID),
  KEY ix_workorders_customer (CUSTOMERID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Machines an order is bound to; none means every machine. The app deletes
-- an order's rows together with the order; the cascading key also cleans up
-- after deletions made outside the app.
CREATE TABLE workorder_machines (
  WORKORDERID INT         NOT NULL,
  MACHINEID   VARCHAR(32) NOT NULL,
  PRIMARY KEY (WORKORDERID, MACHINEID),
  KEY ix_workorder_machines_machine (MACHINEID),
  CONSTRAINT fk_workorder_machines_order FOREIGN KEY (WORKORDERID)
    REFERENCES workorders (ID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The order as it was before each change (ACTION U) or deletion (ACTION D).
-- ID is the order's id, so the log has its own key.
CREATE TABLE workorders_log (
  LOGID      BIGINT        NOT NULL AUTO_INCREMENT,
  ACTION     CHAR(1)       NOT NULL,
  ID         INT           NOT NULL,
  ORDERNO    VARCHAR(50)   NULL,
  CUSTOMERID INT           NULL,
  PARTID     VARCHAR(50)   NULL,
  HEDEF      DECIMAL(16,4) NULL,
  BASLANGIC  DATETIME      NULL,
  TERMIN     DATE          NULL,
  STATUS     CHAR(1)       NULL,
  KAPANIS    DATETIME      NULL,
  NOTE       VARCHAR(500)  NULL,
  -- machine ids joined by ", "
  MACHINES   TEXT          NULL,
  USERNAME   VARCHAR(50)   NULL,
  CREATED_AT DATETIME      NULL,
  CHANGED_BY VARCHAR(50)   NULL,
  CHANGED_AT DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (LOGID),
  KEY ix_workorders_log_order (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Scrap
-- ---------------------------------------------------------------------------

CREATE TABLE scrap_reasons (
  REASON VARCHAR(30) NOT NULL,
  SIRA   INT         NOT NULL DEFAULT 0,
  PRIMARY KEY (REASON)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Scrap per machine, part, day and shift; ADET may carry decimals.
CREATE TABLE scrap (
  ID           BIGINT        NOT NULL AUTO_INCREMENT,
  MACHINEID    VARCHAR(32)   NOT NULL,
  PARTID       VARCHAR(50)   NULL,
  TARIH        DATE          NOT NULL,
  VARDIYA_NAME VARCHAR(50)   NULL,
  ADET         DECIMAL(16,4) NOT NULL DEFAULT 0,
  REASON       VARCHAR(30)   NULL,
  NOTE         VARCHAR(500)  NULL,
  USERNAME     VARCHAR(50)   NULL,
  CREATED_AT   DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UPDATED_BY   VARCHAR(50)   NULL,
  UPDATED_AT   DATETIME      NULL,
  PRIMARY KEY (ID),
  KEY ix_scrap_day (TARIH, MACHINEID, PARTID),
  KEY ix_scrap_part (PARTID, TARIH),
  KEY ix_scrap_reason (REASON)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Deleted scrap records, copied before the delete.
CREATE TABLE scrap_log (
  LOGID        BIGINT        NOT NULL AUTO_INCREMENT,
  ID           BIGINT        NOT NULL,
  MACHINEID    VARCHAR(32)   NULL,
  PARTID       VARCHAR(50)   NULL,
  TARIH        DATE          NULL,
  VARDIYA_NAME VARCHAR(50)   NULL,
  ADET         DECIMAL(16,4) NULL,
  REASON       VARCHAR(30)   NULL,
  NOTE         VARCHAR(500)  NULL,
  USERNAME     VARCHAR(50)   NULL,
  CREATED_AT   DATETIME      NULL,
  DELETED_BY   VARCHAR(50)   NULL,
  DELETED_AT   DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (LOGID),
  KEY ix_scrap_log_id (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Personnel
-- ---------------------------------------------------------------------------

-- SICILNO is unique: the person dialog relies on error 1062 for a taken
-- registry number. Several persons may have none (NULL).
CREATE TABLE personel (
  PERSONELID  INT          NOT NULL AUTO_INCREMENT,
  ADSOYAD     VARCHAR(100) NOT NULL,
  SICILNO     VARCHAR(30)  NULL,
  GOREV       VARCHAR(50)  NULL,
  MACHINETYPE VARCHAR(50)  NULL,
  -- never written on insert: a new person starts active
  AKTIF       TINYINT(1)   NOT NULL DEFAULT 1,
  ACIKLAMA    VARCHAR(500) NULL,
  USERNAME    VARCHAR(50)  NULL,
  CREATED_AT  DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UPDATED_BY  VARCHAR(50)  NULL,
  UPDATED_AT  DATETIME     NULL,
  PRIMARY KEY (PERSONELID),
  UNIQUE KEY ux_personel_sicilno (SICILNO),
  KEY ix_personel_name (ADSOYAD)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Recurring shift plans; PERSONEL_PLAN_FILL writes their intervals after
-- FILLED_UNTIL. ENDTIME NULL means without end.
CREATE TABLE personel_plan (
  PLANID       INT         NOT NULL AUTO_INCREMENT,
  PERSONELID   INT         NOT NULL,
  MACHINEID    VARCHAR(32) NOT NULL,
  VARDIYA_NAME VARCHAR(50) NULL,
  HAFTASONU    TINYINT(1)  NOT NULL DEFAULT 0,
  STARTTIME    DATETIME    NOT NULL,
  ENDTIME      DATETIME    NULL,
  FILLED_UNTIL DATE        NULL,
  USERNAME     VARCHAR(50) NULL,
  ENDED_BY     VARCHAR(50) NULL,
  CREATED_AT   DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (PLANID),
  KEY ix_personel_plan_person (PERSONELID, MACHINEID, STARTTIME),
  KEY ix_personel_plan_machine (MACHINEID, STARTTIME),
  KEY ix_personel_plan_end (ENDTIME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Intervals of a person on a machine; ENDTIME NULL while open, PLANID NULL
-- for a hand-made row. No foreign keys: the listings tolerate rows whose
-- person, machine or plan is gone.
CREATE TABLE personelmachines (
  ID         BIGINT      NOT NULL AUTO_INCREMENT,
  PERSONELID INT         NOT NULL,
  MACHINEID  VARCHAR(32) NOT NULL,
  STARTTIME  DATETIME    NOT NULL,
  ENDTIME    DATETIME    NULL,
  USERNAME   VARCHAR(50) NULL,
  CREATED_AT DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  ENDED_BY   VARCHAR(50) NULL,
  PLANID     INT         NULL,
  -- The length of an ended interval, kept in the index that the duration sort walks; hidden from SELECT *.
  DURATION_SECONDS BIGINT AS (TIMESTAMPDIFF(SECOND, STARTTIME, ENDTIME)) VIRTUAL INVISIBLE,
  PRIMARY KEY (ID),
  KEY ix_personelmachines_person (PERSONELID, MACHINEID, STARTTIME),
  KEY ix_personelmachines_machine (MACHINEID, STARTTIME, ID, PERSONELID),
  KEY ix_personelmachines_plan (PLANID, STARTTIME),
  KEY ix_personelmachines_start (STARTTIME),
  -- The history search walks these in its sort order and filters by machine and person without reading rows
  -- (db/migrations/002_personelmachines_search_indexes.sql adds them to existing databases).
  KEY ix_personelmachines_person_start (PERSONELID, STARTTIME, ID, MACHINEID),
  KEY ix_personelmachines_end (ENDTIME, STARTTIME, ID, MACHINEID, PERSONELID),
  KEY ix_personelmachines_duration (DURATION_SECONDS, STARTTIME, ID, MACHINEID, PERSONELID),
  KEY ix_personelmachines_user (USERNAME, STARTTIME, ID, MACHINEID, PERSONELID),
  -- The overlap check of a saved interval reads only the person's intervals on the machine that end after it
  -- starts or still run (db/migrations/004_personelmachines_overlap_index.sql adds it to existing databases).
  KEY ix_personelmachines_person_end (PERSONELID, MACHINEID, ENDTIME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Deleted intervals, copied before the delete (PLANID is not kept).
CREATE TABLE personelmachines_log (
  LOGID      BIGINT      NOT NULL AUTO_INCREMENT,
  ID         BIGINT      NOT NULL,
  PERSONELID INT         NULL,
  MACHINEID  VARCHAR(32) NULL,
  STARTTIME  DATETIME    NULL,
  ENDTIME    DATETIME    NULL,
  USERNAME   VARCHAR(50) NULL,
  CREATED_AT DATETIME    NULL,
  ENDED_BY   VARCHAR(50) NULL,
  DELETED_BY VARCHAR(50) NULL,
  DELETED_AT DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (LOGID),
  KEY ix_personelmachines_log_id (ID),
  KEY ix_personelmachines_log_person (PERSONELID, STARTTIME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Release store (schema Talvoro_GUI)
-- ---------------------------------------------------------------------------

-- One row per platform after a publish; the chunks of a new version are
-- written before its row.
CREATE TABLE Talvoro_GUI.app_releases (
  PLATFORM    VARCHAR(20)  NOT NULL,
  VERSION     VARCHAR(40)  NOT NULL,
  FILE_NAME   VARCHAR(255) NOT NULL,
  SIZE        BIGINT       NOT NULL,
  -- lower-case hex of the installer's SHA-256
  SHA256      CHAR(64)     NOT NULL,
  PARTS       INT          NOT NULL,
  NOTES       TEXT         NULL,
  MIN_VERSION VARCHAR(40)  NULL,
  CREATED_AT  DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (PLATFORM, VERSION),
  KEY ix_app_releases_created (PLATFORM, CREATED_AT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Installer bytes in parts of 4 MiB, numbered from 0. The server needs
-- max_allowed_packet of at least 16M for one part's INSERT.
CREATE TABLE Talvoro_GUI.app_release_chunks (
  PLATFORM VARCHAR(20) NOT NULL,
  VERSION  VARCHAR(40) NOT NULL,
  PART     INT         NOT NULL,
  DATA     LONGBLOB    NULL,
  PRIMARY KEY (PLATFORM, VERSION, PART)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
