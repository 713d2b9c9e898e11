#pragma once

#include <QString>

#include <optional>

namespace talvoro {

// An opaque 8-bit RGB colour. Core stays free of QtGui; views turn it into a QColor(r, g, b).
struct RgbColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const RgbColor&) const = default;
};

// Stored part colours are 0x00BBGGRR; bits above 23 carry nothing.
RgbColor colorFromTColor(qint64 stored);
qint64 tColorFromColor(const RgbColor& color);
// The same colour for the same part id on every page and computer (hue from a 31-bit text hash).
RgbColor fallbackPartColor(const QString& partId);
// The stored colour when there is one (0 is black), else the automatic one.
RgbColor partColor(std::optional<qint64> stored, const QString& partId);

} // namespace talvoro
