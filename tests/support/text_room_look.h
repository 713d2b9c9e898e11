#pragma once

#include <QStringList>

class QWidget;

namespace talvoro::test {

// The texts under `root` cut short while their place has room for them whole: a grid cell whose column is too
// narrow while the other columns leave enough beside their own widest texts and labels, a field's placeholder cut
// while its line (a row or a wrapping line) leaves enough free beside it, and a text a widget paints itself (tiles,
// cards, names; those it notes through PaintedTexts) cut while the widgets beside it leave that room unused. Each is
// named with the text and the room it lacks and had. Paints `root` once to read what is painted now.
QStringList textCutWithRoom(QWidget* root);

} // namespace talvoro::test
