#pragma once

#include <QStringList>

class QWidget;

namespace talvoro::test {

// The texts under `root` cut short while their place has room for them whole: a grid cell whose column is too
// narrow while the other columns leave enough beside their own widest texts and labels, and a field's placeholder
// cut while its row leaves enough free beside it. Each is named with the text and the room it lacks and had.
QStringList textCutWithRoom(QWidget* root);

} // namespace talvoro::test
