#include "data/shifts.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
// A piece counts only when it is plain digits, as the database's fill reads it.
int pieceOf(const QString& piece)
{
    static const QRegularExpression digits(u"^[0-9]{1,4}$"_s);
    return digits.match(piece).hasMatch() ? piece.toInt() : 0;
}
} // namespace

int shiftMinuteOf(const QString& text)
{
    const QStringList parts = text.trimmed().split(u':');
    return pieceOf(parts.value(0)) * 60 + (parts.size() > 1 ? pieceOf(parts[1]) : 0);
}

Shift Shift::fromRow(const RowValues& row)
{
    return {row.str(u"VARDIYA_NAME"_s), shiftMinuteOf(row.str(u"VARDIYA_START"_s)),
            shiftMinuteOf(row.str(u"VARDIYA_END"_s))};
}

} // namespace talvoro
