#pragma once

#include "core/hour_list.h"

#include <QDateTime>
#include <QString>

#include <ostream>

// Readable failure output for texts (found by argument-dependent lookup for QString).
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace talvoro::test {

// A local date-time from "yyyy-MM-dd HH:mm:ss".
inline QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The wall-clock hour of the summaries (core/hour_list.h) that "yyyy-MM-dd HH:mm:ss" falls in.
inline QDateTime wallAt(const QString& text)
{
    return wallHour(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), text.mid(11, 2).toInt());
}

} // namespace talvoro::test
