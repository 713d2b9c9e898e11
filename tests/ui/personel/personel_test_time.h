#pragma once

#include <QDateTime>

namespace talvoro::test {

// A local moment of the personnel suites; 14 December 2026 is a Monday.
inline QDateTime at(int day, int hour, int minute = 0, int month = 12, int year = 2026)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

} // namespace talvoro::test
