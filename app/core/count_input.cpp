/*
 * Reads a typed quantity written with a comma or a point, and looks up a part's count format with
 * a default for unknown parts.
 */
#include "core/count_input.h"

#include <QLocale>

#include <cmath>

namespace talvoro {

std::optional<double> parsePositiveDecimal(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value) || !(value > 0.0))
        return std::nullopt;
    return value;
}

CountFormat countFormatOf(const QMap<QString, CountFormat>& formats, const QString& partId)
{
    const auto found = formats.constFind(partId);
    return found != formats.constEnd() ? *found : CountFormat(0, QStringLiteral("adet"));
}

} // namespace talvoro
