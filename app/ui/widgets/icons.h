#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QTabBar;

namespace talvoro {

// Glyphs of the bundled Material Icons font, by the icon's name; empty for an unknown name.
QString iconGlyph(const QString& name);

// The icon font at the given pixel size.
QFont iconFont(int pixelSize);

// The font scaled by a factor, whether its size is set in pixels (the application font) or in points.
QFont scaledFont(QFont font, double factor);

// The icon drawn in one colour, for buttons and actions.
QIcon materialIcon(const QString& name, const QColor& colour, int pixelSize = 20);

// A glyph to show beside a button's text. The styles set the text 4 px after the icon's square, which a glyph that
// fills its square seems to touch: the icon gets a clear band at its right, and the button's icon size widens by it
// (its height stays). A button that drops its text again takes a square icon size back (setIconBesideTextShown).
inline constexpr int kBesideTextBand = 4;
void setIconBesideText(QAbstractButton* button, const QIcon& glyph);
void setIconBesideTextShown(QAbstractButton* button, bool textShown);
// Whether the button shows a text beside its icon (a push button with a text, a tool button that puts it beside).
bool showsTextBesideIcon(const QAbstractButton* button);

// The icon drawn in a colour role of the set in effect ("@primary", "@onPrimary", "@danger/60"; see
// setThemedStyleSheet), and drawn again in it each time a set is put into effect, unless the button or label got
// another icon or picture meanwhile.
void setThemedIcon(QAbstractButton* button, const QString& name, const QString& role, int pixelSize = 20);
void setThemedIcon(QAction* action, const QString& name, const QString& role, int pixelSize = 20);
void setThemedPixmap(QLabel* label, const QString& name, const QString& role, int pixelSize = 20);
// The same for the tab at `index` (the program's tab bars keep their tabs where they were added).
void setThemedTabIcon(QTabBar* bar, int index, const QString& name, const QString& role, int pixelSize = 18);
// The magnifier at the start of a search field, in the muted text colour of the set in effect.
QAction* addSearchIcon(QLineEdit* field, int pixelSize = 18);

// Registers the bundled Roboto and Material Icons fonts and makes Roboto the application font.
void loadBundledFonts();

} // namespace talvoro
