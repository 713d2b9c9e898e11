#pragma once

#include "db_test_support.h"

#include <QString>
#include <QStringList>

namespace talvoro::test {

// Machine `machine` on 2024-03-05: hellos every 30 s from 08:00 to 16:00 and a 60-second part each minute from
// 10:00 to 11:00. Its timeline: gray, red 07:59:50-10:00, green to 11:00:00, red to 16:00:00, gray.
inline void seedWorkingDay(AdminConnection& admin, const QString& machine)
{
    using namespace Qt::Literals::StringLiterals;
    QStringList hellos;
    for (int n = 0; n <= 960; ++n)
        hellos.append(u"('%1', '2024-03-05', '2024-03-05 08:00:00' + INTERVAL %2 SECOND)"_s.arg(machine).arg(n * 30));
    admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES "_s + hellos.join(u", "_s));
    QStringList parts;
    for (int n = 1; n <= 60; ++n)
        parts.append(
            u"('%1', '2024-03-05', '2024-03-05 10:00:00' + INTERVAL %2 MINUTE, 'X', 1, 60)"_s.arg(machine).arg(n));
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "_s
               + parts.join(u", "_s));
}

} // namespace talvoro::test
