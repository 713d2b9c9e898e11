#pragma once

#include <QString>

namespace talvoro::test {

// The plain window-function form of the part runs (one row per run, by start), kept to check the faster
// statement of AssignRepository::runs against and to time it. Parameters: MACHINEID, D1, D2, T1, T2, GAP.
inline QString windowRunsStatement()
{
    return QString::fromUtf16(
        u"SELECT PARTID, KATSAYI, MIN(TIMEID) AS S, MAX(TIMEID) AS E, COUNT(*) AS N FROM (SELECT PARTID, KATSAYI, "
        "TIMEID, SUM(YENI) OVER (ORDER BY TIMEID, INDEXALANI) AS GRUP FROM (SELECT PARTID, KATSAYI, TIMEID, "
        "INDEXALANI, IF(PARTID <=> LAG(PARTID) OVER W AND KATSAYI = LAG(KATSAYI) OVER W AND "
        "TIMESTAMPDIFF(SECOND, LAG(TIMEID) OVER W, TIMEID) <= :GAP, 0, 1) AS YENI FROM mylog WHERE "
        "MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID BETWEEN :T1 AND :T2 WINDOW W AS (ORDER BY "
        "TIMEID, INDEXALANI)) A) B GROUP BY GRUP, PARTID, KATSAYI ORDER BY S");
}

} // namespace talvoro::test
