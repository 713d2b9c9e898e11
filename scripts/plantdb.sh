#!/usr/bin/env bash
# Grows the demo floor of a test server into a plant's database: more machines and a long consistent history.
#
#   plantdb.sh grow DIR [--machines N] [--days N] [--pool SIZE]
#
# DIR is a server started with `scripts/testdb.sh start DIR` and loaded with `scripts/testdb.sh load DIR db/demo.sql`.
# Defaults: 100 machines (the new ones numbered 30, 50, 70, ... stand idle: 95 active at 100) and 365 days
# of history, about 26 M part records and 12 M alive records (4.5 GB; ten minutes on 8 cores). The new machines
# belong to the demo's types and get its hour pattern over the whole span; the demo's machines get it before their
# own four weeks. Every summarised hour has its part and alive records behind it, the part changes follow the
# records' part codes, and the work orders, scrap, stop notes and personnel rows follow the worked shifts. DEMO gets
# screens of 20 for the new machines. The demo's collector and summary events pause while it grows (nothing else
# may write meanwhile) and run again afterwards, also after a failure. --pool raises the server's InnoDB buffer
# pool (default 2G, never lowered) and leaves it so. A database grown once is refused.
set -euo pipefail


die() { echo "plantdb: $*" >&2; exit 1; }
note() { echo "plantdb: $*" >&2; }

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"

[ $# -ge 2 ] || usage
[ "$1" = grow ] || usage
shift
DIR="$1"
shift
case "$DIR" in /*) ;; *) DIR="$PWD/$DIR" ;; esac
MACHINES=100
DAYS=365
POOL=2G
while [ $# -gt 0 ]; do
  case "$1" in
    --machines) [ $# -ge 2 ] || usage; MACHINES="$2"; shift 2 ;;
    --days) [ $# -ge 2 ] || usage; DAYS="$2"; shift 2 ;;
    --pool) [ $# -ge 2 ] || usage; POOL="$2"; shift 2 ;;
    *) usage ;;
  esac
done
[[ "$MACHINES" =~ ^[0-9]+$ ]] && [ "$MACHINES" -ge 21 ] && [ "$MACHINES" -le 999 ] \
  || die "--machines takes 21 to 999 (the demo has 21)"
[[ "$DAYS" =~ ^[0-9]+$ ]] && [ "$DAYS" -ge 28 ] && [ "$DAYS" -le 3660 ] || die "--days takes 28 to 3660"
[[ "$POOL" =~ ^[0-9]+[MG]$ ]] || die "--pool takes a size like 2G or 1536M"
case "$POOL" in
  *G) POOL_BYTES=$(( ${POOL%G} * 1024 * 1024 * 1024 )) ;;
  *M) POOL_BYTES=$(( ${POOL%M} * 1024 * 1024 )) ;;
esac

[ -f "$DIR/client.cnf" ] || die "no $DIR/client.cnf: start the server with: scripts/testdb.sh start $DIR"
sql() { mariadb --defaults-file="$DIR/client.cnf" --default-character-set=utf8mb4 -N -B Talvoro "$@"; }
sql -e 'SELECT 1' >/dev/null 2>&1 || die "the server of $DIR does not answer (scripts/testdb.sh start $DIR)"

[ "$(sql -e "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'Talvoro' AND TABLE_NAME = 'demo_floor'")" = 1 ] \
  && [ "$(sql -e "SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = 'Talvoro'
                  AND ROUTINE_NAME = 'demo_lay_out_hours'")" = 1 ] \
  || die "no demo floor of this tree in $DIR: load it with: scripts/testdb.sh load $DIR db/demo.sql"
[ "$(sql -e "SELECT COUNT(*) FROM machines WHERE MACHINEID = 'M22'")" = 0 ] || die "$DIR was grown already"
[ "$(sql -e "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'Talvoro' AND TABLE_NAME LIKE 'plant\\_%'")" = 0 ] \
  || die "tables left from a failed grow in $DIR: load the demo anew"

t0=$SECONDS
WORK="$DIR/plantdb.tmp"
rm -rf "$WORK"
mkdir -p "$WORK"

resume_events() {
  sql -e "ALTER EVENT demo_collector ENABLE; ALTER EVENT demo_summaries ENABLE;" \
    || note "could not enable the events demo_collector and demo_summaries again: ALTER EVENT ... ENABLE by hand"
}
sql -e "ALTER EVENT demo_collector DISABLE; ALTER EVENT demo_summaries DISABLE;"
trap resume_events EXIT
# A step that had begun before the pause ends on its own; it holds the floor until then.
for _ in $(seq 1 300); do
  [ "$(sql -e "SELECT IS_USED_LOCK('demo_floor') IS NULL")" = 1 ] && break
  sleep 0.2
done
[ "$(sql -e "SELECT IS_USED_LOCK('demo_floor') IS NULL")" = 1 ] || die "a step of the demo floor does not end"

if [ "$(sql -e "SELECT @@innodb_buffer_pool_size < $POOL_BYTES")" = 1 ]; then
  sql -e "SET GLOBAL innodb_buffer_pool_size = $POOL_BYTES"
fi

# The hours each machine worked, with part and cycle, as the demo lays out its four weeks: the demo's machines
# before their first day of history, the new ones up to the hour the demo's recent records begin.
note "laying out $MACHINES machines and $DAYS days"
sql <<EOF
SET SESSION max_recursive_iterations = 1000000;
SET @cut = DATE_FORMAT(IFNULL((SELECT MIN(TIMEID) FROM mylogdaily), NOW() - INTERVAL 8 HOUR), '%Y-%m-%d %H:00:00');
SET @first_day = IFNULL((SELECT MIN(TARIH) FROM combinedlog), DATE(@cut));

INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE, LASTPART, LASTKATSAYI)
WITH RECURSIVE k (K) AS (SELECT 22 UNION ALL SELECT K + 1 FROM k WHERE K < $MACHINES)
SELECT CONCAT('M', LPAD(K, GREATEST(2, LENGTH(K)), '0')),
       CONCAT(ELT(1 + K % 3, 'CNC-', 'PRES-', 'ENJ-'), LPAD(K, GREATEST(2, LENGTH(K)), '0'), ' ',
              ELT(1 + K % 3, ELT(1 + K % 4, 'Torna', 'Freze', 'Dik İşlem', 'Kayar Otomat'),
                  ELT(1 + K % 3, 'Eksantrik', 'Hidrolik', 'Servo'), ELT(1 + K % 2, 'Plastik', 'Dikey'))),
       ELT(1 + K % 3, 'CNC', 'PRES', 'ENJEKSIYON'), IF(K % 20 = 10, 0, 1),
       IF(K % 20 = 10, NULL, ELT(1 + K % 3, ELT(1 + K % 3, 'P-100', 'P-110', 'P-120'), ELT(1 + K % 2, 'P-200', 'P-210'),
                                  ELT(1 + K % 3, 'P-300', 'P-310', 'P-320'))),
       1.0000
FROM k;

-- The collector works the new machines too, and DEMO watches them twenty a screen.
INSERT INTO demo_floor (MACHINEID, MODE, CYCLE, NEXT_SWITCH)
SELECT M.MACHINEID, 'work', GREATEST(5, IFNULL(P.TARGETDURATION, 10) * IFNULL(M.LASTKATSAYI, 1)),
       NOW() + INTERVAL (20 + CAST(SUBSTRING(M.MACHINEID, 2) AS INT) * 17 % 120) SECOND
FROM machines M LEFT JOIN parts P ON P.PARTID = M.LASTPART
WHERE M.ACTIVE = 1 AND CAST(SUBSTRING(M.MACHINEID, 2) AS INT) >= 22;
INSERT INTO ekranlar (USERID, EKRANID, MACHINEID)
SELECT 'DEMO', CONCAT('Salon ', 1 + (CAST(SUBSTRING(MACHINEID, 2) AS INT) - 22) DIV 20), MACHINEID
FROM machines WHERE CAST(SUBSTRING(MACHINEID, 2) AS INT) >= 22;

CREATE TABLE plant_seq (I INT NOT NULL, PRIMARY KEY (I)) ENGINE=InnoDB;
INSERT INTO plant_seq (I) WITH RECURSIVE s (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM s WHERE I < 1000) SELECT I FROM s;

-- The demo's layout, copied into a table every session of the grow reads.
SET SESSION max_heap_table_size = 1073741824;
CALL demo_lay_out_hours(DATE(@cut), $DAYS, @cut, 22, @first_day);
CREATE TABLE plant_hours (PRIMARY KEY (T0, MACHINEID), KEY (MACHINEID, T0)) ENGINE=InnoDB SELECT * FROM demo_hours;
EOF
note "$(sql -e "SELECT CONCAT(COUNT(*), ' worked hours laid out') FROM plant_hours") ($((SECONDS - t0))s)"

# The secondary keys of a table as ADD clauses, read from the table as the schema made it.
add_keys() {
  sql -e "SHOW CREATE TABLE $1" | sed 's/\\n/\n/g' | sed -n 's/^ *\(\(UNIQUE \)\{0,1\}KEY .*[^,]\),\{0,1\}$/ADD \1/p' | paste -sd, -
}
drop_keys() {
  sql -e "SELECT GROUP_CONCAT(CONCAT('DROP KEY \`', INDEX_NAME, '\`')) FROM (SELECT DISTINCT INDEX_NAME
          FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = 'Talvoro' AND TABLE_NAME = '$1'
          AND INDEX_NAME <> 'PRIMARY') X"
}

# A record table grows as a copy without its secondary keys: the history in time order, then the demo's own
# records after it (record numbers still follow the time of each machine), then its keys in one sorted build, and
# the copy takes the table's place.
grow_records() {
  local table="$1" history="$2" cols="$3" keys drops
  keys="$(add_keys "$table")"
  drops="$(drop_keys "$table")"
  sql <<EOF
CREATE TABLE plant_$table LIKE $table;
$( [ -z "$drops" ] || echo "ALTER TABLE plant_$table $drops;" )
INSERT INTO plant_$table ($cols) $history;
INSERT INTO plant_$table ($cols) SELECT $cols FROM $table ORDER BY INDEXALANI;
EOF
  note "$table: $(sql -e "SELECT COUNT(*) FROM plant_$table") rows in, building its keys ($((SECONDS - t0))s)"
  [ -z "$keys" ] || sql -e "ALTER TABLE plant_$table $keys"
  sql -e "RENAME TABLE $table TO plant_old_$table, plant_$table TO $table; DROP TABLE plant_old_$table;"
  note "$table done ($((SECONDS - t0))s)"
}

# The part records: the hour's cycles back to back up to its end, each a little off the hour's cycle.
grow_records mylog "
SELECT STRAIGHT_JOIN H.MACHINEID, H.TARIH, H.T0 + INTERVAL (3600 - FLOOR((H.N - Q.I + 1) * H.CYCLE)) SECOND,
       H.PARTID, H.KATSAYI, ROUND(H.CYCLE * (0.96 + ((Q.I * 37 + H.K * 11) % 9) / 100), 2)
FROM plant_hours H FORCE INDEX (PRIMARY) JOIN plant_seq Q ON Q.I <= H.N
ORDER BY H.T0, H.MACHINEID" "MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION" >"$WORK/mylog.log" 2>&1 &
pid_mylog=$!
# Alive records every minute of a worked hour, its end included.
grow_records hellolog "
SELECT STRAIGHT_JOIN H.MACHINEID, DATE(H.T0 + INTERVAL (Q.I - 1) MINUTE), H.T0 + INTERVAL (Q.I - 1) MINUTE
FROM plant_hours H FORCE INDEX (PRIMARY) JOIN plant_seq Q ON Q.I <= 61
ORDER BY H.T0, H.MACHINEID" "MACHINEID, TARIH, TIMEID" >"$WORK/hellolog.log" 2>&1 &
pid_hellolog=$!

# Everything else reads the laid-out hours only.
sql >"$WORK/rest.log" 2>&1 <<'EOF' &
-- The summaries group some 25 M joined rows into 200 k hours: in memory, not in a table on disk.
SET SESSION tmp_table_size = 1073741824, max_heap_table_size = 1073741824;
-- The summaries as COMBINEDLOG makes them from the records above (the same figures, one part an hour).
INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, YESIL_SN, KIRMIZI_SN)
SELECT H.MACHINEID, H.TARIH, H.SAAT, H.PARTID, COUNT(*), SUM(H.KATSAYI),
       ROUND(SUM(ROUND(H.CYCLE * (0.96 + ((Q.I * 37 + H.K * 11) % 9) / 100), 2)) / COUNT(*), 4), 3600,
       ROUND(SUM(ROUND(H.CYCLE * (0.96 + ((Q.I * 37 + H.K * 11) % 9) / 100), 2))),
       ROUND(GREATEST(0, 3600 - SUM(ROUND(H.CYCLE * (0.96 + ((Q.I * 37 + H.K * 11) % 9) / 100), 2))))
FROM plant_hours H JOIN plant_seq Q ON Q.I <= H.N
GROUP BY H.MACHINEID, H.T0
ORDER BY H.T0, H.MACHINEID;

-- The part changes before the first hour of each day whose part differs from the machine's day before. A demo
-- machine's first change in its four weeks now has a day before it in the history.
INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, STARTTIME, ENDTIME,
                           ZAMANDAMGASI)
SELECT IF(D.MACHINETYPE = 'CNC' AND D.K % 2 = 1, 'KISITLI', 'DEMO'), D.MACHINEID, D.PREV, D.PARTID, NULL, NULL,
       '1970-01-01 00:00:00', '1970-01-01 00:00:00', D.FIRST_AT - INTERVAL (300 - D.K % 40 * 7) SECOND
FROM (SELECT H.MACHINEID, M.MACHINETYPE, H.K, H.PARTID, MIN(H.T0) AS FIRST_AT,
             LAG(H.PARTID) OVER (PARTITION BY H.MACHINEID ORDER BY MIN(H.T0)) AS PREV
      FROM plant_hours H JOIN machines M ON M.MACHINEID = H.MACHINEID
      GROUP BY H.MACHINEID, M.MACHINETYPE, H.K, H.TARIH, H.PARTID) D
WHERE D.PREV IS NULL OR D.PREV <> D.PARTID
ORDER BY D.FIRST_AT, D.MACHINEID;
CREATE TEMPORARY TABLE plant_joins AS
SELECT F.ID, (SELECT H.PARTID FROM plant_hours H WHERE H.MACHINEID = F.MACHINEID AND H.T0 < F.ZAMANDAMGASI
              ORDER BY H.T0 DESC LIMIT 1) AS PREV
FROM partassignlog F
WHERE F.OLDPARTID IS NULL
  AND F.ZAMANDAMGASI > (SELECT MIN(H.T0) FROM plant_hours H WHERE H.MACHINEID = F.MACHINEID)
  AND F.ID = (SELECT MIN(G.ID) FROM partassignlog G WHERE G.MACHINEID = F.MACHINEID AND G.OLDPARTID IS NULL);
DELETE F FROM partassignlog F JOIN plant_joins J ON J.ID = F.ID WHERE J.PREV <=> F.PARTID;
UPDATE partassignlog F JOIN plant_joins J ON J.ID = F.ID SET F.OLDPARTID = J.PREV WHERE J.PREV IS NOT NULL;

-- Stop notes on a third of the slow hours, as the demo writes them.
INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, NOTE, USERNAME)
SELECT H.MACHINEID, H.T0 + INTERVAL 10 MINUTE,
       H.T0 + INTERVAL (25 + CRC32(CONCAT(H.MACHINEID, '/', H.TARIH)) % 20) MINUTE,
       CASE WHEN H.SAAT IN (12, 20) THEN 'Mola'
            ELSE ELT(1 + CRC32(CONCAT(H.TARIH, '/', H.MACHINEID, '/', H.SAAT)) % 6, 'Ayar', 'Arıza',
                     'Malzeme bekleme', 'Kalıp değişimi', 'Ayar', NULL) END,
       NULL, 'DEMO'
FROM plant_hours H
WHERE H.SAAT IN (8, 12, 16, 20) AND CRC32(CONCAT(H.MACHINEID, '/', H.TARIH, '/', H.SAAT)) % 3 = 0
ORDER BY H.T0, H.MACHINEID;

-- Scrap of every worked shift, about 2 % of its parts.
INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, NOTE, USERNAME, CREATED_AT)
SELECT H.MACHINEID, H.PARTID, H.TARIH, CASE WHEN H.SAAT < 8 THEN 'Gece' WHEN H.SAAT < 16 THEN 'Sabah' ELSE 'Akşam' END,
       GREATEST(1, ROUND(SUM(H.N * H.KATSAYI) * 0.02)),
       ELT(1 + (CRC32(CONCAT(H.MACHINEID, H.TARIH)) % 4), 'Çapak', 'Ölçü dışı', 'Malzeme hatası', NULL),
       NULL, 'DEMO', MAX(H.T0) + INTERVAL 1 HOUR
FROM plant_hours H
GROUP BY H.MACHINEID, H.PARTID, H.TARIH, H.SAAT DIV 8
HAVING SUM(H.N * H.KATSAYI) > 50
ORDER BY MIN(H.T0), H.MACHINEID;

-- An operator for each machine, on it in every shift it worked.
INSERT INTO personel (PERSONELID, ADSOYAD, SICILNO, GOREV, MACHINETYPE, AKTIF, ACIKLAMA, USERNAME)
SELECT 100 + K, CONCAT(ELT(1 + K % 12, 'Ahmet', 'Ayten', 'Burak', 'Cemile', 'Deniz', 'Ercan', 'Filiz', 'Gökhan',
                                       'Hülya', 'Kemal', 'Leyla', 'Murat'), ' ',
                       ELT(1 + K DIV 12 % 9, 'Acar', 'Bulut', 'Çetin', 'Doğan', 'Güneş', 'Kılıç', 'Özkan', 'Polat',
                                             'Tekin')),
       CONCAT('2', LPAD(K, 3, '0')), 'Operatör', MACHINETYPE, 1, NULL, 'DEMO'
FROM (SELECT CAST(SUBSTRING(MACHINEID, 2) AS INT) AS K, MACHINETYPE FROM machines WHERE ACTIVE = 1) X;
INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, CREATED_AT, ENDED_BY)
SELECT 100 + H.K, H.MACHINEID, MIN(H.T0), MAX(H.T0) + INTERVAL 1 HOUR, 'DEMO', MIN(H.T0), 'DEMO'
FROM plant_hours H
GROUP BY H.MACHINEID, H.K, H.TARIH, H.SAAT DIV 8
ORDER BY MIN(H.T0), H.MACHINEID;

-- Orders of the year, one a working day or so, delivered or now and then cancelled; one order still open since
-- the first day.
SET @first = (SELECT MIN(T0) FROM plant_hours);
SET @span = GREATEST(1, TIMESTAMPDIFF(HOUR, @first, (SELECT MAX(T0) FROM plant_hours)) - 24 * 14);
SET @orders = GREATEST(0, 2999 - (SELECT COUNT(*) FROM workorders));
INSERT INTO workorders (ORDERNO, CUSTOMERID, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, KAPANIS, NOTE, USERNAME,
                        CREATED_AT)
SELECT CONCAT(YEAR(B), '-', 1000 + N), (SELECT MIN(ID) FROM customers) + N % 3,
       ELT(1 + N % 8, 'P-100', 'P-110', 'P-120', 'P-200', 'P-210', 'P-300', 'P-310', 'P-320'),
       500 * (1 + N % 20), B, DATE(B) + INTERVAL (7 + N % 14) DAY, IF(N % 25 = 0, 'I', 'T'),
       LEAST(B + INTERVAL (5 + N % 12) DAY, NOW()), IF(N % 25 = 0, 'Müşteri iptal etti', NULL), 'DEMO', B
FROM (SELECT I + 1000 * J AS N,
             @first + INTERVAL FLOOR((I + 1000 * J) * @span / GREATEST(1, @orders)) HOUR AS B
      FROM plant_seq JOIN (SELECT 0 AS J UNION ALL SELECT 1 UNION ALL SELECT 2) X) O
WHERE N <= @orders
ORDER BY B;
INSERT INTO workorders (ORDERNO, CUSTOMERID, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, NOTE, USERNAME, CREATED_AT)
SELECT CONCAT(YEAR(@first), '-0999'), MIN(ID), 'P-100', 2000000, @first, DATE(@first) + INTERVAL 400 DAY, 'A',
       'Yıllık çerçeve sipariş', 'DEMO', @first
FROM customers;
EOF
pid_rest=$!

failed=0
for job in "mylog:$pid_mylog" "hellolog:$pid_hellolog" "rest:$pid_rest"; do
  pid="${job#*:}"
  job="${job%%:*}"
  if ! wait "$pid"; then
    failed=1
    echo "plantdb: $job failed:" >&2
    tail -n 20 "$WORK/$job.log" >&2
  else
    cat "$WORK/$job.log" >&2
  fi
done
[ "$failed" = 0 ] || die "the grow failed; load the demo anew (scripts/testdb.sh load $DIR db/demo.sql)"

sql -e "DROP TABLE plant_hours, plant_seq; ANALYZE TABLE mylog, hellolog, combinedlog, partassignlog, stopnotes, scrap,
        personelmachines, workorders" >/dev/null
rm -rf "$WORK"

sql -t --column-names <<'EOF' >&2
SELECT (SELECT COUNT(*) FROM machines) AS machines, (SELECT COUNT(*) FROM machines WHERE ACTIVE = 1) AS active,
       (SELECT COUNT(*) FROM mylog) AS mylog, (SELECT COUNT(*) FROM hellolog) AS hellolog,
       (SELECT COUNT(*) FROM combinedlog) AS combinedlog, (SELECT COUNT(*) FROM partassignlog) AS partassignlog,
       (SELECT COUNT(*) FROM scrap) AS scrap, (SELECT COUNT(*) FROM personelmachines) AS personelmachines,
       (SELECT COUNT(*) FROM workorders) AS workorders, (SELECT MIN(TARIH) FROM combinedlog) AS since;
SELECT ROUND(SUM(DATA_LENGTH + INDEX_LENGTH) / POW(1024, 3), 2) AS GB FROM information_schema.TABLES
WHERE TABLE_SCHEMA = 'Talvoro';
EOF
note "grown in $((SECONDS - t0))s; the demo's events run again"
