#include "core/count_coeff.h"

#include <algorithm>

namespace talvoro {

CountFormat CountFormat::ofValues(const std::optional<QString>& unit, const std::optional<QString>& decimals)
{
    QString u = unit.value_or(QString()).trimmed();
    if (u.isEmpty())
        u = QStringLiteral("adet");
    bool ok = false;
    // Only a whole number counts: "2.0" or letters give 0.
    int d = decimals.value_or(QString()).trimmed().toInt(&ok);
    if (!ok)
        d = 0;
    return CountFormat(std::clamp(d, 0, 4), u);
}

} // namespace talvoro
