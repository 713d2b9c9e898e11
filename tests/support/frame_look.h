#pragma once

#include <QStringList>

class QWidget;

namespace talvoro::test {

// The visible rounded frames under `root` (panels, cards, page frames) that are not whole as drawn: where a child
// paints over the frame's border or outside it (a corner squared off, the foot covered), or where the body at a
// corner is not the frame's own colour. Each is named with its title or first text, its size and the parts found.
QStringList framesOff(QWidget* root);

} // namespace talvoro::test
