#include "data/shifts.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

int shiftMinuteOf(const QString& text)
{
    const QStringList parts = text.trimmed().split(u':');
    const int hours = parts.value(0).trimmed().toInt();
    const int minutes = parts.size() > 1 ? parts[1].trimmed().toInt() : 0;
    return hours * 60 + minutes;
}

Shift Shift::fromRow(const RowValues& row)
{
    return {row.str(u"VARDIYA_NAME"_s), shiftMinuteOf(row.str(u"VARDIYA_START"_s)),
            shiftMinuteOf(row.str(u"VARDIYA_END"_s))};
}

} // namespace talvoro
