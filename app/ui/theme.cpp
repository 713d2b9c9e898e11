/*
 * Holds the built-in colour sets and turns the chosen one into a palette, an application style
 * sheet and per-widget sheets. Selecting and applying are separate steps: AppThemes records and
 * stores the choice and emits selectedChanged, while applyAppTheme puts a built theme into effect
 * and emits applied. The applied set is kept in one process-wide value that AppColors::of reads,
 * so painting code follows what is applied, not what is selected. Widget sheets name colour roles
 * with an @ sign; the unresolved text stays on the widget as a property so it can be resolved
 * again for the next theme.
 */
#include "ui/theme.h"
#include "ui/colour_mix.h"
#include "ui/house_style.h"
#include "ui/themed_style.h"

#include "core/app_settings.h"
#include "core/friendly_error.h"
#include "core/log.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace talvoro {
namespace {

using B = AppColors::Brightness;

// Takes 0xAARRGGBB and keeps the alpha byte: 0xFF3B82F6 becomes red 59, green 130, blue 246, fully
// opaque.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

struct Row {
    const char* id;
    const char* label;
    B brightness;
    // Values are matched to colours by position alone. A row with too few values still compiles,
    // and the missing ones become 0, a fully transparent black.
    quint32 c[18];
};

// Column order: primary, accent, sidebarBackground, sidebarHover, sidebarMuted, sidebarText, pageBackground,
// surface, border, mutedText, secondaryText, gridLine, text, overlay, ok, danger, stateOff, timelineOff.
const Row kRows[] = {
    {"gece-mavisi",
     "Gece Mavisi",
     B::Dark,
     {0xFF3B82F6, 0xFF6366F1, 0xFF141C2D, 0xFF243049, 0xFF94A3B8, 0xFFFFFFFF, 0xFF1A2335, 0xFF232E44, 0xFF35445F,
      0xFF9AAAC4, 0xFFC3CCDB, 0xFF2D3A54, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF22C55E, 0xFFEF4444, 0xFF64748B, 0xFF2B3750}},
    {"grafit",
     "Grafit",
     B::Dark,
     {0xFF8B5CF6, 0xFFD946EF, 0xFF111113, 0xFF27272A, 0xFFA1A1AA, 0xFFFFFFFF, 0xFF18181B, 0xFF232326, 0xFF3A3A40,
      0xFFA1A1AA, 0xFFD4D4D8, 0xFF2E2E33, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF22C55E, 0xFFEF4444, 0xFF71717A, 0xFF34343A}},
    {"okyanus",
     "Okyanus",
     B::Dark,
     {0xFF06B6D4, 0xFF3B82F6, 0xFF0B1A20, 0xFF16303A, 0xFF8FB3BF, 0xFFFFFFFF, 0xFF0F222A, 0xFF15303A, 0xFF23495A,
      0xFF8DB0BD, 0xFFC4DCE3, 0xFF1D3D4A, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF22C55E, 0xFFEF4444, 0xFF5F7D88, 0xFF1E3E4A}},
    {"nord",
     "Nord",
     B::Dark,
     {0xFF81A1C1, 0xFFB48EAD, 0xFF272C36, 0xFF3B4252, 0xFF9AA5B8, 0xFFECEFF4, 0xFF2E3440, 0xFF3B4252, 0xFF4C566A,
      0xFFA3AEC2, 0xFFD8DEE9, 0xFF434C5E, 0xFFECEFF4, 0xFFECEFF4, 0xFFA3BE8C, 0xFFBF616A, 0xFF7B88A1, 0xFF434C5E}},
    {"gun-batimi",
     "Gün Batımı",
     B::Dark,
     {0xFFF97316, 0xFFF43F5E, 0xFF1A1311, 0xFF2E2320, 0xFFB3A29B, 0xFFFFFFFF, 0xFF1F1715, 0xFF2A201D, 0xFF44342F,
      0xFFB09E97, 0xFFDCCFC9, 0xFF362A26, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF22C55E, 0xFFEF4444, 0xFF7C6B65, 0xFF3A2D29}},
    {"siyah",
     "Siyah",
     B::Dark,
     {0xFF0EA5E9, 0xFF6366F1, 0xFF0A0A0B, 0xFF1A1A1C, 0xFF9CA3AF, 0xFFFFFFFF, 0xFF000000, 0xFF0F0F10, 0xFF262628,
      0xFF9CA3AF, 0xFFD1D5DB, 0xFF1C1C1E, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF22C55E, 0xFFEF4444, 0xFF6B7280, 0xFF1F1F22}},
    {"acik",
     "Açık",
     B::Light,
     {0xFF2563EB, 0xFF6366F1, 0xFFFFFFFF, 0xFFF1F5F9, 0xFF64748B, 0xFF0F172A, 0xFFEEF2F7, 0xFFFFFFFF, 0xFFDDE3EC,
      0xFF64748B, 0xFF334155, 0xFFE8EDF3, 0xFF0F172A, 0xFF0F172A, 0xFF16A34A, 0xFFDC2626, 0xFF94A3B8, 0xFFD5DCE6}},
    {"kum",
     "Kum",
     B::Light,
     {0xFFB45309, 0xFFEA580C, 0xFFFFFDF8, 0xFFF3EDE3, 0xFF8A7A69, 0xFF2B2118, 0xFFF4EFE6, 0xFFFFFDF8, 0xFFE4DACB,
      0xFF857563, 0xFF4A3F35, 0xFFEEE6D9, 0xFF2B2118, 0xFF2B2118, 0xFF15803D, 0xFFDC2626, 0xFFA8A29E, 0xFFDED4C4}},
    {"lavanta",
     "Lavanta",
     B::Light,
     {0xFF7C3AED, 0xFFDB2777, 0xFFFFFFFF, 0xFFF3F0FB, 0xFF6B6585, 0xFF1E1B3A, 0xFFF1EEF9, 0xFFFFFFFF, 0xFFE1DBF1,
      0xFF6B6585, 0xFF3B3656, 0xFFECE8F6, 0xFF1E1B3A, 0xFF1E1B3A, 0xFF16A34A, 0xFFDC2626, 0xFFA1A1B5, 0xFFDAD4EC}},
};

QList<AppColors> buildAll()
{
    QList<AppColors> sets;
    for (const Row& r : kRows) {
        AppColors c;
        c.id = QString::fromUtf8(r.id);
        // The labels hold non-ASCII letters such as those in "Gün Batımı", so the bytes have to be
        // read as UTF-8.
        c.label = QString::fromUtf8(r.label);
        c.brightness = r.brightness;
        // This order must equal the column order of kRows. Swapping two entries compiles but
        // exchanges those two colours in every set.
        QColor* fields[] = {&c.primary,        &c.accent,        &c.sidebarBackground,
                            &c.sidebarHover,   &c.sidebarMuted,  &c.sidebarText,
                            &c.pageBackground, &c.surface,       &c.border,
                            &c.mutedText,      &c.secondaryText, &c.gridLine,
                            &c.text,           &c.overlay,       &c.ok,
                            &c.danger,         &c.stateOff,      &c.timelineOff};
        // The bound has to match both the length of Row::c and the number of pointers above, so a
        // new colour column changes all three together.
        for (int i = 0; i < 18; ++i)
            *fields[i] = argb(r.c[i]);
        sets.append(c);
    }
    return sets;
}

QString css(const QColor& c)
{
    // The #rrggbb form has no room for alpha, so it serves opaque colours only; others are written
    // as rgba with alpha on the 0 to 255 scale.
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The colour roles a themed style sheet may name.
const QColor* roleColour(const AppColors& c, QStringView name)
{
    // Maps a role name to a member of AppColors, so one table serves any set. A colour missing
    // here cannot be named in a themed sheet, even if the set has it.
    const struct {
        const char* name;
        QColor AppColors::*field;
    } roles[] = {
        {"primary", &AppColors::primary},
        {"accent", &AppColors::accent},
        {"sidebarBackground", &AppColors::sidebarBackground},
        {"sidebarHover", &AppColors::sidebarHover},
        {"sidebarMuted", &AppColors::sidebarMuted},
        {"sidebarText", &AppColors::sidebarText},
        {"pageBackground", &AppColors::pageBackground},
        {"surface", &AppColors::surface},
        {"border", &AppColors::border},
        {"mutedText", &AppColors::mutedText},
        {"secondaryText", &AppColors::secondaryText},
        {"gridLine", &AppColors::gridLine},
        {"text", &AppColors::text},
        {"overlay", &AppColors::overlay},
        {"ok", &AppColors::ok},
        {"danger", &AppColors::danger},
        {"stateOff", &AppColors::stateOff},
        {"timelineOff", &AppColors::timelineOff},
    };
    // The comparison is exact and case-sensitive. An unknown name gives null, and the returned
    // pointer is valid only as long as the set passed in.
    for (const auto& role : roles)
        if (name == QLatin1StringView(role.name))
            return &(c.*role.field);
    return nullptr;
}

// Colours a themed sheet may name that the set derives from its roles: the scheme's error colour, the ink on the
// key and error fills, and the amber of a warning (darker on a light set, where the bright one does not read).
std::optional<QColor> derivedColour(const AppColors& c, QStringView name)
{
    // Returned by value because these colours are computed on request and have no field in the set
    // to point to.
    if (name == u"error")
        return schemeErrorColor(c);
    if (name == u"onPrimary")
        return inkOnFill(c.primary);
    if (name == u"onError")
        return inkOnFill(schemeErrorColor(c));
    if (name == u"warning")
        return warningColor(c);
    return std::nullopt;
}

// Properties of a widget with a themed sheet: the sheet as written, and the text last set from it.
constexpr char kThemedSheet[] = "talvoroThemedSheet";
// Comparing this text with the widget's current sheet shows whether someone has replaced the sheet
// since; restyleThemedWidgets then leaves the widget alone.
constexpr char kThemedSheetSet[] = "talvoroThemedSheetSet";

// The set of the theme in effect; none until a theme is applied.
std::optional<AppColors>& appliedColors()
{
    static std::optional<AppColors> applied;
    return applied;
}

} // namespace

// Compares id, label and brightness as well as the colours, so two sets that look the same under
// different ids are not equal. A new colour has to be added here, or sets differing only in it
// would compare equal.
bool operator==(const AppColors& a, const AppColors& b)
{
    return a.id == b.id && a.label == b.label && a.brightness == b.brightness && a.primary == b.primary
        && a.accent == b.accent && a.sidebarBackground == b.sidebarBackground && a.sidebarHover == b.sidebarHover
        && a.sidebarMuted == b.sidebarMuted && a.sidebarText == b.sidebarText && a.pageBackground == b.pageBackground
        && a.surface == b.surface && a.border == b.border && a.mutedText == b.mutedText
        && a.secondaryText == b.secondaryText && a.gridLine == b.gridLine && a.text == b.text && a.overlay == b.overlay
        && a.ok == b.ok && a.danger == b.danger && a.stateOff == b.stateOff && a.timelineOff == b.timelineOff;
}

QColor AppColors::withOpacity(const QColor& colour, double opacity)
{
    QColor c = colour;
    // Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with
    // opacity 0.4 ends at 0.2.
    c.setAlphaF(float(colour.alphaF() * opacity));
    return c;
}

// Linear mix of each channel, alpha included: t = 0 gives a, t = 1 gives b, and black to white at
// 0.25 gives 0.25 in red, green and blue. t is not clamped here, so callers keep it between 0 and
// 1.
QColor mixColours(const QColor& a, const QColor& b, double t)
{
    const auto lerp = [t](double x, double y) {
        return x + (y - x) * t;
    };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

AppColors AppColors::blend(const AppColors& from, const AppColors& to, double t)
{
    // Starting from the target means id, label and brightness are the target's at once, even at t
    // = 0; only the colours move gradually. A colour left out of the list below would jump to its
    // final value instead of fading.
    AppColors c = to;
    c.primary = mixColours(from.primary, to.primary, t);
    c.accent = mixColours(from.accent, to.accent, t);
    c.sidebarBackground = mixColours(from.sidebarBackground, to.sidebarBackground, t);
    c.sidebarHover = mixColours(from.sidebarHover, to.sidebarHover, t);
    c.sidebarMuted = mixColours(from.sidebarMuted, to.sidebarMuted, t);
    c.sidebarText = mixColours(from.sidebarText, to.sidebarText, t);
    c.pageBackground = mixColours(from.pageBackground, to.pageBackground, t);
    c.surface = mixColours(from.surface, to.surface, t);
    c.border = mixColours(from.border, to.border, t);
    c.mutedText = mixColours(from.mutedText, to.mutedText, t);
    c.secondaryText = mixColours(from.secondaryText, to.secondaryText, t);
    c.gridLine = mixColours(from.gridLine, to.gridLine, t);
    c.text = mixColours(from.text, to.text, t);
    c.overlay = mixColours(from.overlay, to.overlay, t);
    c.ok = mixColours(from.ok, to.ok, t);
    c.danger = mixColours(from.danger, to.danger, t);
    c.stateOff = mixColours(from.stateOff, to.stateOff, t);
    c.timelineOff = mixColours(from.timelineOff, to.timelineOff, t);
    return c;
}

// The widget is ignored: one set holds for the whole application. Until a theme has been applied,
// the default set is returned, so callers get usable colours during start-up.
AppColors AppColors::of(const QWidget*)
{
    const std::optional<AppColors>& applied = appliedColors();
    return applied ? *applied : AppThemes::defaultSet();
}

// Picked by brightness alone, so all dark sets share one error colour and all light sets another.
// It is separate from the set's own danger colour.
QColor schemeErrorColor(const AppColors& colors)
{
    return colors.isDark() ? argb(0xFFFFB4AB) : argb(0xFFBA1A1A);
}

QColor warningColor(const AppColors& colors)
{
    return colors.isDark() ? argb(0xFFF59E0B) : argb(0xFFB45309);
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The order of the arguments does not matter. Alpha is not considered, so a translucent
// colour is measured as if it were opaque.
double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB transfer curve, because luminance has to be summed from linear light,
        // not from the stored channel values.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkOnFill(const QColor& fill)
{
    const QColor white(Qt::white);
    // White wins whenever it reaches 3.0, even if the dark ink would contrast more. The primary
    // 0xFF3B82F6 gives about 3.7 against white and keeps white ink; 0xFF81A1C1 gives about 2.7 and
    // gets the dark one.
    return contrastRatio(white, fill) >= 3.0 ? white : QColor(0x11, 0x18, 0x27);
}

// Moves a colour towards the set's text colour only as far as needed to read on the ground. A
// colour that already reaches 4.5 comes back unchanged. If no step reaches it, the result is the
// text colour itself, whatever its contrast.
QColor readableInk(const QColor& colour, const QColor& ground, const AppColors& colors)
{
    constexpr double kReads = 4.5;
    QColor ink = colour;
    // Each step mixes from the original colour, not from the previous result, so the share of text
    // colour grows evenly by 5 percent: step 3 is 15 percent and step 20 is all text.
    for (int step = 1; step <= 20 && contrastRatio(ink, ground) < kReads; ++step)
        ink = mixColours(colour, colors.text, step / 20.0);
    return ink;
}

// Only builds the theme from the colours; nothing on screen changes until applyAppTheme gets the
// result. The palette and the style sheet draw on the same set, so a colour changed in one usually
// has a counterpart in the other.
AppTheme buildAppTheme(const AppColors& colors)
{
    AppTheme theme;
    theme.colors = colors;
    // The error role of the generated scheme: the standard tone for the brightness.
    theme.error = schemeErrorColor(colors);

    QPalette p;
    const QColor disabledText = AppColors::withOpacity(colors.text, 0.38);
    p.setColor(QPalette::Window, colors.pageBackground);
    p.setColor(QPalette::WindowText, colors.text);
    p.setColor(QPalette::Base, colors.surface);
    p.setColor(QPalette::AlternateBase, colors.gridLine);
    p.setColor(QPalette::Text, colors.text);
    p.setColor(QPalette::Button, colors.surface);
    p.setColor(QPalette::ButtonText, colors.text);
    p.setColor(QPalette::BrightText, colors.danger);
    p.setColor(QPalette::Highlight, colors.primary);
    // Computed from the fill, not taken from the text role, because the text colour of a set need
    // not read on its primary colour.
    p.setColor(QPalette::HighlightedText, inkOnFill(colors.primary));
    p.setColor(QPalette::ToolTipBase, colors.pageBackground);
    p.setColor(QPalette::ToolTipText, colors.text);
    p.setColor(QPalette::PlaceholderText, colors.mutedText);
    p.setColor(QPalette::Link, colors.primary);
    p.setColor(QPalette::Mid, colors.border);
    p.setColor(QPalette::Midlight, colors.gridLine);
    p.setColor(QPalette::Dark, colors.border);
    p.setColor(QPalette::Light, colors.surface);
    p.setColor(QPalette::Shadow, AppColors::withOpacity(QColor(Qt::black), 0.4));
    // These have to follow the calls above: setColor without a group writes all groups, so an
    // earlier Disabled entry would be overwritten with the full-strength text colour.
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    theme.palette = p;

    const QString text = css(colors.text);
    const QString surface = css(colors.surface);
    const QString border = css(colors.border);
    const QString primary = css(colors.primary);
    const QString muted = css(colors.mutedText);
    // Each arg call binds to its own literal before the parts are joined, so the %n numbers start
    // again in each part. Adding a placeholder affects only the argument list of that part.
    theme.styleSheet = QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                      " padding: 4px 8px; }\n")
                           .arg(css(colors.pageBackground), text, border)
        + QStringLiteral(
              "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px 0; }\n"
              "QMenu::item { padding: 8px 16px; } QMenu::item:selected { background: %4; }\n")
              .arg(surface, text, border, css(AppColors::withOpacity(colors.primary, 0.12)))
        + QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
                         "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }\n"
                         "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
                         "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px; }\n"
                         "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                         "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
              .arg(border)
        + QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                         " padding: 7px 16px; font-weight: 500; }\n"
                         "QPushButton:hover { border-color: %4; }\n"
                         "QPushButton:disabled { color: %5; }\n"
                         "QPushButton[flat=\"true\"] { background: transparent; border: none; color: %4; }\n"
                         "QPushButton[flat=\"true\"]:hover { background: %6; }\n")
              .arg(surface, text, border, primary, muted, css(AppColors::withOpacity(colors.primary, 0.12)))
        + QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit,"
                         " QTimeEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                         " padding: 5px 8px; selection-background-color: %4; }\n"
                         "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: %4; }\n")
              .arg(surface, text, border, primary)
        + QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }\n"
                         "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
              .arg(css(AppColors::withOpacity(colors.primary, 0.22)), primary);
    return theme;
}

void applyAppTheme(const AppTheme& theme)
{
    // Recorded first, because setting the palette and the style sheet below can make widgets ask
    // AppColors::of for colours, and they should get the new set.
    appliedColors() = theme.colors;
    // Without a QApplication there are no widgets to style; the set is still recorded and the
    // signal still sent.
    if (auto* app = qobject_cast<QApplication*>(qApp)) {
        installHouseStyle();
        QApplication::setPalette(theme.palette);
        app->setStyleSheet(theme.styleSheet);
        restyleThemedWidgets(theme.colors);
    }
    // Sent last, so listeners find the palette, the application sheet and the themed widget sheets
    // already updated.
    Q_EMIT AppThemes::instance().applied();
}

// Replaces each @name, or @name/percent, with a colour. With the first set, "@text" becomes
// "#ffffff", and "@primary/12" becomes the primary colour at 12 percent of its own alpha, in rgba
// form. The whole run of letters after the @ has to be a known name, so "@textual" is not read as
// "@text".
QString themedStyleSheet(const QString& sheet, const AppColors& colors)
{
    static const QRegularExpression role(QStringLiteral("@([A-Za-z]+)(?:/([0-9]{1,3}))?"));
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = role.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<QColor> derived = derivedColour(colors, m.capturedView(1));
        // Points either into the local optional or into the set, so it must not be kept beyond
        // this pass of the loop.
        const QColor* colour = derived ? &*derived : roleColour(colors, m.capturedView(1));
        // last is not moved for an unknown name, so the text is copied unchanged along with the
        // next piece or the tail.
        if (!colour)
            continue;
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        if (m.capturedLength(2) > 0)
            out += css(AppColors::withOpacity(*colour, m.capturedView(2).toInt() / 100.0));
        else
            out += css(*colour);
        last = m.capturedEnd();
    }
    // Copies what follows the last replaced name; a sheet that names no colours comes back whole.
    out += QStringView(sheet).mid(last);
    return out;
}

void restyleThemedWidgets(const AppColors& colors)
{
    // The widgets are collected first and held by guarded pointers, because setting a sheet can
    // run code that destroys other widgets in the list. Those entries turn null and are skipped.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* w : QApplication::allWidgets())
        if (w->property(kThemedSheet).isValid())
            widgets.append(w);
    for (const QPointer<QWidget>& w : std::as_const(widgets)) {
        // A sheet set since by other means is the widget's own now.
        if (!w || w->styleSheet() != w->property(kThemedSheetSet).toString())
            continue;
        const QString sheet = themedStyleSheet(w->property(kThemedSheet).toString(), colors);
        // The property has to hold exactly the text given to the widget. If the two differed, the
        // next theme change would take the sheet for a foreign one and stop updating it.
        w->setProperty(kThemedSheetSet, sheet);
        w->setStyleSheet(sheet);
    }
}

// Resolves the sheet for the current colours and signs the widget up for later theme changes. The
// sheet is stored with its role names, since resolved text could not be turned back for another
// set. A later plain setStyleSheet with different text ends the updates; calling this again
// resumes them.
void setThemedStyleSheet(QWidget* widget, const QString& sheet)
{
    const QString text = themedStyleSheet(sheet, AppColors::of(widget));
    widget->setProperty(kThemedSheet, sheet);
    widget->setProperty(kThemedSheetSet, text);
    widget->setStyleSheet(text);
}

// Folds repeated requests into one call on the next pass of the event loop. While one is pending
// for this owner and key, further calls are dropped together with their functions, so the first
// function is the one that runs. The key pointer is kept until then and must stay valid, as a
// string literal does.
void runDeferredOnce(QObject* owner, const char* key, std::function<void()> fn)
{
    if (owner->property(key).toBool())
        return;
    owner->setProperty(key, true);
    // With the owner as context, the call is dropped if the owner is destroyed first, so the
    // captured pointer is not used after its end.
    QTimer::singleShot(0, owner, [owner, key, fn = std::move(fn)] {
        // Cleared before fn runs, so that fn can itself ask for another deferred call. Setting an
        // invalid QVariant removes the dynamic property.
        owner->setProperty(key, QVariant());
        fn();
    });
}

void resetAppliedThemeForTesting()
{
    // Makes AppColors::of fall back to the default set; the palette and the sheets already on
    // widgets stay as they are.
    appliedColors().reset();
}

// Built on first use and constant from then on, so references and indexes into the list stay
// valid. The order is that of kRows.
const QList<AppColors>& AppThemes::all()
{
    static const QList<AppColors> sets = buildAll();
    return sets;
}

AppThemes& AppThemes::instance()
{
    // Allocated once and never deleted, so the object can still be used while other statics are
    // being destroyed at exit.
    static AppThemes* themes = new AppThemes;
    return *themes;
}

// Stores before it signals, so a listener that reads the selection sees the new set. The signal is
// sent even when the same set is chosen again.
void AppThemes::setSelected(const AppColors& colors)
{
    m_selected = colors;
    Q_EMIT selectedChanged(m_selected);
}

// Changes the selection without a signal and without touching the stored setting.
void AppThemes::resetForTesting()
{
    m_selected = defaultSet();
}

// Restores the stored choice by id. With no stored value the selection stays as it is and no
// signal is sent; an id that matches no set selects the default one. A failed read is only logged,
// so it does not keep the program from starting.
void AppThemes::load()
{
    try {
        const std::optional<QString> value = AppSettings::readValue(QStringLiteral("THEME"));
        if (!value)
            return;
        for (const AppColors& c : all()) {
            if (c.id == *value) {
                instance().setSelected(c);
                return;
            }
        }
        instance().setSelected(defaultSet());
    } catch (...) {
        qCDebug(lcTalvoro).noquote() << "theme setting read failed: " + failureText(std::current_exception());
    }
}

void AppThemes::select(const AppColors& colors)
{
    // Comes before the write, so the choice holds for this run even when storing it fails; the
    // failure is logged and not passed to the caller.
    instance().setSelected(colors);
    try {
        AppSettings::writeValue(QStringLiteral("THEME"), colors.id);
    } catch (...) {
        qCDebug(lcTalvoro).noquote() << "theme setting write failed: " + failureText(std::current_exception());
    }
}

} // namespace talvoro
