/*
 * Converts part colours between packed integers and RGB channels, and derives a colour from the
 * part id when none is stored. The derived one hashes the id to a hue and converts it from HSL
 * with fixed saturation and lightness.
 */
#include "core/part_color.h"

#include <cmath>

namespace talvoro {

RgbColor colorFromTColor(qint64 stored)
{
    return RgbColor{int(stored & 0xFF), int((stored >> 8) & 0xFF), int((stored >> 16) & 0xFF)};
}

qint64 tColorFromColor(const RgbColor& color)
{
    return qint64(color.red & 0xFF) | (qint64(color.green & 0xFF) << 8) | (qint64(color.blue & 0xFF) << 16);
}

RgbColor fallbackPartColor(const QString& partId)
{
    qint64 h = 0;
    // The mask after each step keeps h within 31 bits, so the product cannot overflow and h % 360
    // is not negative.
    for (const QChar c : partId)
        h = (h * 31 + c.unicode()) & 0x7FFFFFFF;
    const double hue = double(h % 360);
    const double s = 0.55, l = 0.62;
    const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
    const double secondary = chroma * (1.0 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1.0));
    // Lifts all three channels to reach the lightness l; they end up between 105 and 211.
    const double match = l - chroma / 2.0;
    double r = 0, g = 0, b = 0;
    if (hue < 60) {
        r = chroma, g = secondary;
    } else if (hue < 120) {
        r = secondary, g = chroma;
    } else if (hue < 180) {
        g = chroma, b = secondary;
    } else if (hue < 240) {
        g = secondary, b = chroma;
    } else if (hue < 300) {
        r = secondary, b = chroma;
    } else {
        r = chroma, b = secondary;
    }
    const auto channel = [match](double v) {
        return int(std::round((v + match) * 255.0));
    };
    return RgbColor{channel(r), channel(g), channel(b)};
}

RgbColor partColor(std::optional<qint64> stored, const QString& partId)
{
    return stored ? colorFromTColor(*stored) : fallbackPartColor(partId);
}

} // namespace talvoro
