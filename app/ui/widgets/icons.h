#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

namespace talvoro {

// Glyphs of the bundled Material Icons font, by the icon's name; empty for an unknown name.
QString iconGlyph(const QString& name);

// The icon font at the given pixel size.
QFont iconFont(int pixelSize);

// The font scaled by a factor, whether its size is set in pixels (the application font) or in points.
QFont scaledFont(QFont font, double factor);

// The icon drawn in one colour, for buttons and actions.
QIcon materialIcon(const QString& name, const QColor& colour, int pixelSize = 20);

// Registers the bundled Roboto and Material Icons fonts and makes Roboto the application font.
void loadBundledFonts();

} // namespace talvoro
