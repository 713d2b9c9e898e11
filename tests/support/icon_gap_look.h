#pragma once

#include <QStringList>

class QWidget;

namespace talvoro::test {

// The visible buttons under `root` that show an icon beside their text whose glyph, as drawn, stands closer to the
// text than `leastGap` pixels, each named with its text and the gap drawn. The icon's place is found by drawing the
// button once more with an opaque square of the icon's size in its stead, so a glyph that fills its square and one
// with a margin of its own are both judged by their ink.
QStringList iconsTouchingText(QWidget* root, int leastGap = 6);

} // namespace talvoro::test
