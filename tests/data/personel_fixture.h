/*
 * Builds December 2026 times, writes them as SQL text and seeds the tables through the admin
 * connection, so that a test can put rows in place without the repository and count fills
 * afterwards.
 */
#pragma once

// Shared set-up of the personnel suites: two machines and two persons.

#include "core/errors.h"
#include "data/personel_repository.h"
#include "db_fixture.h"
#include "print_qt.h"

#include <gtest/gtest.h>

namespace talvoro::test {

using namespace Qt::Literals::StringLiterals;

// Only day and time vary: at(14, 8) is 2026-12-14 08:00.
inline QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

inline QString stamp(const QDateTime& t)
{
    return t.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// An end of std::nullopt makes an interval that is still open.
inline PersonelAssignment row(qint64 id, QDateTime start, std::optional<QDateTime> end)
{
    PersonelAssignment a;
    a.id = id;
    a.start = std::move(start);
    a.end = std::move(end);
    return a;
}

class PersonelFixture : public DbFixture {
protected:
    PersonelFixture()
        : DbFixture({u"personelmachines"_s, u"personelmachines_log"_s, u"personel_plan"_s, u"personel"_s, u"machines"_s,
                     u"vardiya"_s, u"proc_calls"_s})
    {}

    void SetUp() override
    {
        DbFixture::SetUp();
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT) VALUES ('M1', 'Pres 1'), ('M2', 'Pres 2')"_s);
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, SICILNO) VALUES (7, 'Ayşe Yılmaz', '100'), "
                   "(8, 'Ali Demir', NULL)"_s);
    }

    // `plan` goes into the SQL unquoted: "5" ties the row to plan 5, the default NULL makes it a
    // hand row.
    qint64 insertRow(qint64 person, const QString& machine, const QDateTime& start, const std::optional<QDateTime>& end,
                     const QString& plan = u"NULL"_s)
    {
        // %4 has no quotes in the text because an open end must be the keyword NULL; a real end
        // brings its own.
        admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, PLANID) "
                   "VALUES (%1, '%2', '%3', %4, 'ahmet', %5)"_s.arg(person)
                       .arg(machine, stamp(start), end ? u"'%1'"_s.arg(stamp(*end)) : u"NULL"_s, plan));
        // The highest ID is the new row's only while IDs ascend and nobody else inserts in
        // between.
        return admin.scalar(u"SELECT MAX(ID) FROM personelmachines"_s).toLongLong();
    }

    int fillCalls()
    {
        return admin.scalar(u"SELECT COUNT(*) FROM proc_calls WHERE PROC_NAME = 'PERSONEL_PLAN_FILL'"_s).toInt();
    }
};


} // namespace talvoro::test
