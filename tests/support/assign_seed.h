#pragma once

#include "db_test_support.h"

#include <QString>
#include <QStringList>

namespace talvoro::test {

using namespace Qt::Literals::StringLiterals;

// n part records of a machine every 10 s from `from` ("yyyy-MM-dd HH:mm:ss") in mylog and mylogdaily;
// "NULL" stands for a NULL part or coefficient.
inline void seedPartRecords(AdminConnection& admin, const QString& machine, const QString& from, int n,
                            const QString& part, const QString& coeff)
{
    const QString p = part == u"NULL"_s ? part : u"'"_s + part + u"'"_s;
    for (const char* table : {"mylog", "mylogdaily"})
        admin.exec(u"INSERT INTO %1 (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) WITH RECURSIVE "
                   "s (I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM s WHERE I < %2) SELECT '%3', DATE(T), "
                   "T, %4, %5, 10 FROM (SELECT TIMESTAMP('%6') + INTERVAL I * 10 SECOND AS T FROM s) X"_s
                       .arg(QString::fromLatin1(table))
                       .arg(n - 1)
                       .arg(machine, p, coeff, from));
}

// Parts A and C, machine M1 ('Torna') on A ×1, and six records of A from 2026-03-10 09:00: one run in hour 9 for a
// change to C.
inline void seedOneRunOfA(AdminConnection& admin)
{
    admin.exec(u"INSERT IGNORE INTO parts (PARTID, PARTTEXT) VALUES ('A', 'Flanş'), ('C', 'Kapak')"_s);
    admin.exec(u"REPLACE INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, LASTPART, LASTKATSAYI, SERVER_IP) "
               "VALUES ('M1', 'Torna', 'CNC', 'A', 1, '')"_s);
    seedPartRecords(admin, u"M1"_s, u"2026-03-10 09:00:00"_s, 6, u"A"_s, u"1"_s);
}

// Empties the records, the journal and the recompute calls, for the next case of a table.
inline void clearAssignTables(AdminConnection& admin)
{
    for (const char* table : {"mylog", "mylogdaily", "partassignlog", "proc_calls"})
        admin.exec(u"DELETE FROM %1"_s.arg(QString::fromLatin1(table)));
}

// "part x coefficient:count" per distinct part and coefficient of a machine's records, by first time.
inline QString partRecords(AdminConnection& admin, const QString& table, const QString& machine)
{
    QStringList out;
    for (const auto& r :
         admin.rows(u"SELECT CONCAT(IFNULL(PARTID,'-'), 'x', IFNULL(TRIM(TRAILING '.' FROM TRIM(TRAILING '0' "
                    "FROM KATSAYI)),'-')), COUNT(*) FROM %1 WHERE MACHINEID='%2' GROUP BY 1 ORDER BY MIN(TIMEID)"_s.arg(
                        table, machine)))
        out << r[0] + u':' + r[1];
    return out.join(u' ');
}

// The hours COMBINEDLOG was called for, "date hour", in call order.
inline QStringList combinedHours(AdminConnection& admin)
{
    QStringList out;
    for (const auto& r :
         admin.rows(u"SELECT CONCAT(JSON_VALUE(ARGS,'$[0]'), ' ', JSON_VALUE(ARGS,'$[1]')) FROM proc_calls WHERE "
                    "PROC_NAME='COMBINEDLOG' ORDER BY ID"_s))
        out << r[0];
    return out;
}

// Takes the lock that COMBINEDLOG takes for an hour ("yyyy-MM-dd", 0 to 23) of the admin connection's database, as
// another recompute of that hour would: a recompute of the hour waits for it. True when taken.
inline bool holdHourLock(AdminConnection& admin, const QString& day, int hour)
{
    return admin.scalar(u"SELECT GET_LOCK(CONCAT(DATABASE(), '.COMBINEDLOG %1 %2'), 0)"_s.arg(day).arg(hour)) == u"1"_s;
}

inline void releaseHourLock(AdminConnection& admin, const QString& day, int hour)
{
    admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.COMBINEDLOG %1 %2'))"_s.arg(day).arg(hour));
}

// How many sessions other than the admin's wait for a user lock (a recompute held at its hour's lock).
inline int sessionsWaitingForALock(AdminConnection& admin)
{
    return admin
        .scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' AND ID <> "
                "CONNECTION_ID()"_s)
        .toInt();
}

} // namespace talvoro::test
