#include "core/shift.h"

#include "core/calendar.h"

#include <algorithm>

namespace talvoro {

namespace {
qint64 pieceOf(const QString& piece)
{
    bool ok = false;
    const qint64 value = piece.trimmed().toLongLong(&ok);
    // Bounded, so an absurd text never overflows; no real shift comes near these bounds.
    return ok ? std::clamp<qint64>(value, -1000000, 1000000) : 0;
}
} // namespace

int minute(const QString& text)
{
    const QStringList pieces = text.split(u':');
    return int(pieceOf(pieces.value(0)) * 60 + (pieces.size() > 1 ? pieceOf(pieces[1]) : 0));
}

QString hhmm(int minutes)
{
    const int hours = minutes / 60;
    int rest = minutes % 60;
    if (rest < 0)
        rest = -rest;
    return two(hours) + u':' + two(rest);
}

} // namespace talvoro
