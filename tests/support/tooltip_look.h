#pragma once

#include <QColor>
#include <QStringList>

#include <optional>

class QWidget;

namespace talvoro::test {

// How a tooltip looks as drawn: the fill beside its text (transparent where the tooltip paints none, which a
// screen without a compositor shows black) and the colour of its text.
struct TooltipLook {
    QColor fill;
    QColor text;
};

// The tooltip on screen now, if one is shown.
std::optional<TooltipLook> shownTooltipLook();

// A tooltip shown for `over` (as its own tooltip or a hover tooltip it shows itself would be), read and closed.
std::optional<TooltipLook> tooltipLookFor(QWidget* over);

// The visible widgets under `root` with a tooltip of their own whose tooltip is not on the program's tooltip fill (the
// page's background) or whose text reads on it below `leastContrast` (a label's own text colour may stay), each
// named with what it shows.
QStringList tooltipsOffLook(QWidget* root, double leastContrast = 4.5);

// The visible, enabled icon buttons under `root` (tool buttons that show only an icon, raised or not, and the rows'
// "İşlemler"; not the icons inside a field) whose look under the pointer is not the program's one, each named with
// its tooltip: a light tint of the primary colour over what lies behind them and nothing else, where the base style
// draws a raised panel with a dark frame, or a grey or a frame of the key colour shows under the pointer. A button that
// is not auto-raised has no panel of its own at rest either: its ground is what lies beside it.
QStringList iconButtonsOffLook(QWidget* root);

// Whether the button is drawn outlined, as the day rows' steps are: a thin frame of the set's border colour at its
// side and, inside it, the colour of what lies beside it (no panel of its own).
bool outlinedLook(QWidget* button);

} // namespace talvoro::test
