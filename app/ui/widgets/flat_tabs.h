#pragma once

class QTabBar;

namespace talvoro {

// The program's tab bar: flat tabs with icons, the chosen one in the key colour with a line under it. It takes
// its colours again at every colour-set change.
void styleFlatTabBar(QTabBar* bar);

} // namespace talvoro
