#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace talvoro::test {

// Whether the icon, drawn at this size, has a fully opaque pixel of exactly this colour (the glyph's ink).
inline bool iconHasInk(const QIcon& icon, const QColor& ink, int size = 18)
{
    const QImage image = icon.pixmap(size).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255 && image.pixelColor(x, y).rgb() == ink.rgb())
                return true;
    return false;
}

} // namespace talvoro::test
