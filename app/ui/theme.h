#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

class QWidget;

namespace talvoro {

// One colour set of the application; every view reads its colours from the set in effect.
struct AppColors {
    enum class Brightness { Dark, Light };

    QString id;
    QString label;
    Brightness brightness = Brightness::Dark;
    QColor primary;
    QColor accent;
    QColor sidebarBackground;
    QColor sidebarHover;
    QColor sidebarMuted;
    QColor sidebarText;
    QColor pageBackground;
    QColor surface;
    QColor border;
    QColor mutedText;
    QColor secondaryText;
    QColor gridLine;
    QColor text;
    QColor overlay;
    QColor ok;
    QColor danger;
    QColor stateOff;
    QColor timelineOff;

    bool isDark() const { return brightness == Brightness::Dark; }

    // The set of the application theme in effect, or the default set when no theme was applied.
    static AppColors of(const QWidget* widget = nullptr);
    // The colour at the given opacity (0..1).
    static QColor withOpacity(const QColor& colour, double opacity);
    // The set half way between two sets (for the animated switch); id, label and brightness follow `to`.
    static AppColors blend(const AppColors& from, const AppColors& to, double t);
};

bool operator==(const AppColors& a, const AppColors& b);

// The toolkit theme made from a colour set.
struct AppTheme {
    AppColors colors;
    QPalette palette;
    QColor error;       // error colour of the generated scheme (inline error texts, danger menu entries)
    QString styleSheet; // application-wide style of the standard widgets
};

AppTheme buildAppTheme(const AppColors& colors);

// The error colour of the scheme that buildAppTheme generates for the set.
QColor schemeErrorColor(const AppColors& colors);

// The amber of warning texts in the set: the bright one on a dark set, a darker one on a light set, where the bright
// one does not read.
QColor warningColor(const AppColors& colors);

// The WCAG contrast ratio of two opaque colours (1 to 21); normal text reads from 4.5.
double contrastRatio(const QColor& a, const QColor& b);
// The ink of the words and icons on a filled control: white where it reads on the fill (3:1, as the bold words of a
// button need), else a near-black, which reads on every fill white does not.
QColor inkOnFill(const QColor& fill);
// The ink of a coloured label (a state, a file kind) on its ground: the colour itself where it reads (4.5:1), else
// the colour taken towards the set's text colour just as far as it needs to read, so its hue still shows.
QColor readableInk(const QColor& colour, const QColor& ground, const AppColors& colors);

// Puts a theme into effect for the whole application (palette, style, AppColors::of).
void applyAppTheme(const AppTheme& theme);
void resetAppliedThemeForTesting();

// The built-in sets and the selected one, kept under THEME in the settings file.
class AppThemes : public QObject {
    Q_OBJECT
public:
    static const QList<AppColors>& all();
    static const AppColors& defaultSet() { return all().front(); }

    // The process-wide notifier of the selected set.
    static AppThemes& instance();
    const AppColors& selected() const { return m_selected; }

    // Reads THEME: exact identifier, else the first set; no value leaves the selection. Failures are logged.
    static void load();
    // Switches at once, then remembers the choice; a failing write is only logged.
    static void select(const AppColors& colors);

    void resetForTesting();

Q_SIGNALS:
    void selectedChanged(const talvoro::AppColors& colors);
    // A theme was put into effect (once per change of set, after Qt restyled every widget): views that keep
    // derived styles refresh, and may rebuild their widgets here.
    void applied();

private:
    AppThemes() = default;
    void setSelected(const AppColors& colors);
    AppColors m_selected = defaultSet();
};

} // namespace talvoro
