-- Demo data for scripts/run-demo.sh (loaded after schema.sql into the Talvoro schema).
-- DEMO may open every page; KISITLI only a few pages and one machine type; SERVIS is the installation's
-- privileged account (INSTALL.INI serviceuser=SERVIS).

INSERT INTO machinetypes (MACHINE_TYPE) VALUES ('CNC'), ('PRES'), ('ENJEKSIYON');

INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE, LASTPART, LASTKATSAYI) VALUES
  ('M01', 'CNC-01 Torna', 'CNC', 1, NULL, 1.0000),
  ('M02', 'CNC-02 Freze', 'CNC', 1, NULL, 1.0000),
  ('M03', 'CNC-03 Dik İşlem', 'CNC', 1, NULL, 1.0000),
  ('M04', 'PRES-01 Eksantrik', 'PRES', 1, NULL, 1.0000),
  ('M05', 'PRES-02 Hidrolik', 'PRES', 1, NULL, 1.0000),
  ('M06', 'ENJ-01 Plastik', 'ENJEKSIYON', 1, NULL, 1.0000),
  ('M07', 'ENJ-02 Plastik', 'ENJEKSIYON', 0, NULL, 1.0000);

INSERT INTO users (USERNAME, TANIM, YETKIKODU, SHOW_PARTTEXT, SHOW_UNIT, UPDATE_INTERVAL) VALUES
  ('DEMO', 'Demo yöneticisi', 'YONETICI', 1, 1, 30000),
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

-- Live screens: screen name and its machines.
INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES
  ('DEMO', 'Talaşlı İmalat', 'M01'), ('DEMO', 'Talaşlı İmalat', 'M02'), ('DEMO', 'Talaşlı İmalat', 'M03'),
  ('DEMO', 'Pres Hattı', 'M04'), ('DEMO', 'Pres Hattı', 'M05'),
  ('DEMO', 'Enjeksiyon', 'M06'), ('DEMO', 'Enjeksiyon', 'M07'),
  ('SERVIS', 'Tüm Makinalar', 'M01'), ('SERVIS', 'Tüm Makinalar', 'M04'), ('SERVIS', 'Tüm Makinalar', 'M06'),
  ('KISITLI', 'CNC', 'M01'), ('KISITLI', 'CNC', 'M02'), ('KISITLI', 'CNC', 'M03');
