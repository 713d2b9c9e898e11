#pragma once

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

} // namespace talvoro::test
