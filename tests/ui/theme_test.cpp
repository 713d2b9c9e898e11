/*
 * Tests the colour sets, from the stored setting through to the style sheets and palettes built
 * from them. The fixture points the settings at a temporary folder and captures Qt's log, so tests
 * can write a settings file, load or select a set, then check the choice, the bytes on disk and
 * the failures logged. Choosing a set and applying a theme are separate steps: the first concerns
 * a process-wide singleton and the file, the second what widgets and colour lookups see. Both
 * outlive a single test, so they are reset around each one. The last tests need no fixture, as
 * they only compute contrast from colours passed in.
 */
#include "core/app_settings.h"
#include "core/log.h"
#include "test_env.h"
#include "ui/theme.h"
#include "ui/themed_style.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace talvoro;
using talvoro::test::TempFolder;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry the fixture
// with it.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log << message;
}

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppThemes::instance().resetForTesting();
        // Clearing the selection is not enough: a theme applied by an earlier test is state of its
        // own, and the colour lookup test expects to start with none.
        resetAppliedThemeForTesting();
        AppSettings::setSearchFoldersForTesting({folder.path()});
        // In Qt's rule syntax the last part is the message type, so this turns on debug messages
        // of the category "talvoro".
        QLoggingCategory::setFilterRules(QStringLiteral("talvoro.debug=true"));
        // Emptied before the handler goes in, so a test sees only messages logged after its set-up
        // and not those of the test before.
        g_log.clear();
        previous = qInstallMessageHandler(captureLog);
    }
    void TearDown() override
    {
        // Hands Qt back the handler that was active before; the resets that follow no longer reach
        // g_log.
        qInstallMessageHandler(previous);
        AppSettings::resetSearchFoldersForTesting();
        AppThemes::instance().resetForTesting();
    }
    void writeSettings(const QByteArray& bytes) { folder.write(QStringLiteral("SETTINGS.INI"), bytes); }
    // Compares only the start of each line, so the error detail after the prefix may vary.
    bool logged(const QString& prefix) const
    {
        for (const QString& line : g_log)
            if (line.startsWith(prefix))
                return true;
        return false;
    }

    TempFolder folder;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(ThemeTest, BuiltInSetsInMenuOrder)
{
    const QList<AppColors>& all = AppThemes::all();
    // Other tests pick sets by these positions, such as 6 for "acik" and 8 for "lavanta", so
    // moving or inserting a set means changing those indexes too.
    const char* ids[] = {"gece-mavisi", "grafit", "okyanus", "nord", "gun-batimi", "siyah", "acik", "kum", "lavanta"};
    // Has to stop the test on a mismatch, since the loop would otherwise index past the end of a
    // shorter list.
    ASSERT_EQ(all.size(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(all.at(i).id, QString::fromLatin1(ids[i]));
        // The dark sets come first: positions 0 to 5 are dark, 6 to 8 light.
        EXPECT_EQ(all.at(i).isDark(), i < 6);
        for (const QColor& c : {all.at(i).primary, all.at(i).surface, all.at(i).timelineOff})
            EXPECT_EQ(c.alpha(), 255);
    }
    EXPECT_EQ(AppThemes::defaultSet().id, QStringLiteral("gece-mavisi"));
    // Spot checks against the table's corners.
    EXPECT_EQ(all.at(0).primary.rgba(), 0xFF3B82F6u);
    EXPECT_EQ(all.at(4).label, QStringLiteral("Gün Batımı"));
    EXPECT_EQ(all.at(8).timelineOff.rgba(), 0xFFDAD4ECu);
    EXPECT_EQ(all.at(3).ok.rgba(), 0xFFA3BE8Cu);
}

TEST_F(ThemeTest, LoadMatchesTheIdExactlyAndFallsBack)
{
    struct Case {
        const char* name;
        // Empty means that no file exists at all, which is a different case from a file without
        // the key.
        std::optional<QByteArray> file;
        const char* expected;
    };
    const Case cases[] = {
        {"exact id", QByteArray("[Settings]\nTHEME=kum\n"), "kum"},
        {"key in any case", QByteArray("[settings]\ntheme = nord\n"), "nord"},
        {"case differs: first set", QByteArray("[Settings]\nTHEME=Kum\n"), "gece-mavisi"},
        {"unknown id: first set", QByteArray("[Settings]\nTHEME=mor\n"), "gece-mavisi"},
        {"no key", QByteArray("[Settings]\nserverip=x\n"), "gece-mavisi"},
        {"no file", std::nullopt, "gece-mavisi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The singleton keeps its selection between cases; without the reset, "kum" from the first
        // case could still be selected when a fallback case is checked.
        AppThemes::instance().resetForTesting();
        // Needed for the "no file" case, which would otherwise read the file left by the case
        // before it.
        QFile::remove(folder.file(QStringLiteral("SETTINGS.INI")));
        if (c.file)
            writeSettings(*c.file);
        AppThemes::load();
        EXPECT_EQ(AppThemes::instance().selected().id, QString::fromLatin1(c.expected));
    }
}

TEST_F(ThemeTest, UnreadableSettingKeepsTheDefaultAndLogs)
{
    AppThemes::select(AppThemes::all().at(2)); // no file: nothing stored
    AppThemes::instance().resetForTesting();
    // The THEME line is readable by itself, but the bytes FF FE never occur in valid UTF-8. One
    // bad line therefore voids the whole read, and "kum" must not be picked up.
    writeSettings(QByteArray("[Settings]\nTHEME=kum\n\xff\xfe\n"));
    AppThemes::load();
    EXPECT_EQ(AppThemes::instance().selected().id, QStringLiteral("gece-mavisi"));
    EXPECT_TRUE(logged(QStringLiteral("theme setting read failed: ")));
}

TEST_F(ThemeTest, SelectSwitchesAtOnceAndWritesThemeKeepingLineEnds)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // The first case also shows that a key spelt "Theme" is replaced in place by "THEME = ..." and
    // not added a second time.
    const Case cases[] = {
        {"CR LF kept", "[Settings]\r\nserverip=a\r\nTheme=grafit\r\n",
         "[Settings]\r\nserverip=a\r\nTHEME = lavanta\r\n"},
        {"LF kept, key added", "[Settings]\nserverip=a\n", "[Settings]\nserverip=a\nTHEME = lavanta\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.before);
        // A new spy for each case counts from zero. The second case selects the set that is
        // already selected and still expects one signal, so selecting notifies even without a
        // change.
        QSignalSpy spy(&AppThemes::instance(), &AppThemes::selectedChanged);
        AppThemes::select(AppThemes::all().at(8));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(AppThemes::instance().selected().id, QStringLiteral("lavanta"));
        EXPECT_EQ(folder.read(QStringLiteral("SETTINGS.INI")), c.after);
    }
}

TEST_F(ThemeTest, FailingWriteIsOnlyLoggedAndTheSetStays)
{
    // Not valid UTF-8: the write cannot read the file back, so it fails.
    writeSettings(QByteArray("[Settings]\nserverip=\xc3\x28\n"));
    AppThemes::select(AppThemes::all().at(7));
    EXPECT_EQ(AppThemes::instance().selected().id, QStringLiteral("kum"));
    EXPECT_TRUE(logged(QStringLiteral("theme setting write failed: ")));
    // A failed write must leave the file byte for byte as it was, neither truncated nor partly
    // rewritten.
    EXPECT_EQ(folder.read(QStringLiteral("SETTINGS.INI")), QByteArray("[Settings]\nserverip=\xc3\x28\n"));
}

TEST_F(ThemeTest, ColoursOfTheThemeInEffect)
{
    // No application theme yet: the default set.
    EXPECT_EQ(AppColors::of().id, QStringLiteral("gece-mavisi"));
    const AppTheme light = buildAppTheme(AppThemes::all().at(6));
    // Only the applied theme changes here; nothing is selected, so the lookup below must follow
    // the application's theme and not the stored choice.
    applyAppTheme(light);
    EXPECT_EQ(AppColors::of().id, QStringLiteral("acik"));
    EXPECT_EQ(light.palette.color(QPalette::Window), AppThemes::all().at(6).pageBackground);
    EXPECT_EQ(light.palette.color(QPalette::Base), AppThemes::all().at(6).surface);
    EXPECT_EQ(light.palette.color(QPalette::Text), AppThemes::all().at(6).text);
    EXPECT_NE(light.error, buildAppTheme(AppThemes::all().at(0)).error); // the scheme's error follows brightness
}

TEST_F(ThemeTest, ThemedStyleSheetsTakeTheColoursOfEveryNewSet)
{
    const AppColors dark = AppThemes::all().at(0);
    const AppColors light = AppThemes::all().at(6);
    // The number after the slash in a sheet is a percentage, so "@primary/12" has to match an
    // opacity of 0.12. The expected text is built from this colour to share its rounding.
    const QColor tint = AppColors::withOpacity(light.primary, 0.12);
    // Covers each outcome of a token: a plain role becomes #rrggbb, a role with a percentage
    // becomes rgba(), "@error" comes from the scheme's error colour, and an unknown name stays as
    // written.
    EXPECT_EQ(themedStyleSheet(QStringLiteral("a { color: @text; background: @primary/12; border: @error; x: @nope; }"),
                               light),
              QStringLiteral("a { color: #0f172a; background: rgba(%1,%2,%3,%4); border: %5; x: @nope; }")
                  .arg(tint.red())
                  .arg(tint.green())
                  .arg(tint.blue())
                  .arg(tint.alpha())
                  .arg(schemeErrorColor(light).name()));

    // Applied before the sheets are set, because the first expansion uses the theme in effect at
    // that moment, here with white text.
    applyAppTheme(buildAppTheme(dark));
    QWidget themed;
    QWidget ownSheet;
    setThemedStyleSheet(&themed, QStringLiteral("color: @text;"));
    setThemedStyleSheet(&ownSheet, QStringLiteral("color: @text;"));
    EXPECT_EQ(themed.styleSheet(), QStringLiteral("color: #ffffff;"));
    // Replaces the themed sheet behind the helper's back; the next theme must notice this and
    // leave the widget alone.
    ownSheet.setStyleSheet(QStringLiteral("color: red;"));

    applyAppTheme(buildAppTheme(light));
    EXPECT_EQ(themed.styleSheet(), QStringLiteral("color: #0f172a;")) << "follows the change";
    EXPECT_EQ(ownSheet.styleSheet(), QStringLiteral("color: red;")) << "a sheet set since is the widget's own";
}

// The colours a sheet derives from a role (the ink on a fill, the amber of a warning) follow the set too: a fill
// of every set carries an ink that reads on it.
TEST_F(ThemeTest, DerivedRolesReadOnTheirFillInEverySet)
{
    // Difference in HSL lightness from 0 to 1, a coarser measure than the contrast ratio used
    // further down. For the fill #3B82F6 the lightness is (246 + 59) / 2 / 255, about 0.60, so
    // white ink differs by 0.40 and passes the 0.3 limit.
    const auto contrast = [](const QColor& a, const QColor& b) {
        return std::abs(a.lightnessF() - b.lightnessF());
    };
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        // A sheet made of a single token expands to just a colour name, which QColor can parse.
        // This works for plain roles only, as QColor does not read the rgba() text of a tint.
        const QColor primary(themedStyleSheet(QStringLiteral("@primary"), set));
        const QColor onPrimary(themedStyleSheet(QStringLiteral("@onPrimary"), set));
        const QColor error(themedStyleSheet(QStringLiteral("@error"), set));
        const QColor onError(themedStyleSheet(QStringLiteral("@onError"), set));
        const QColor warning(themedStyleSheet(QStringLiteral("@warning"), set));
        // A role the sheet code does not know stays as "@name", which gives an invalid colour;
        // stopping here keeps the comparisons from running on it.
        ASSERT_TRUE(onPrimary.isValid() && onError.isValid() && warning.isValid());
        EXPECT_GT(contrast(primary, onPrimary), 0.3);
        EXPECT_GT(contrast(error, onError), 0.3);
        EXPECT_GT(contrast(warning, set.surface), 0.2) << "a warning reads on the surface";
    }
}

// The words and icons of a filled button read on its fill in every set (3:1, bold words): white where it does, the
// dark ink where white does not (the bright fills of the cyan, sky and orange sets), and the selected text of a field
// the same.
TEST_F(ThemeTest, FilledInkReadsOnItsFillInEverySet)
{
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        const struct {
            const char* fill;
            const char* ink;
        } pairs[] = {{"@primary", "@onPrimary"}, {"@error", "@onError"}};
        for (const auto& pair : pairs) {
            const QColor fill(themedStyleSheet(QString::fromLatin1(pair.fill), set));
            const QColor ink(themedStyleSheet(QString::fromLatin1(pair.ink), set));
            ASSERT_TRUE(fill.isValid() && ink.isValid()) << pair.ink;
            EXPECT_GE(contrastRatio(fill, ink), 3.0) << pair.ink << " " << ink.name().toStdString();
            // White wins wherever it reaches 3:1, even if dark ink would contrast more. On #3B82F6
            // white gives about 3.7 and black about 5.7, and white is still expected.
            if (contrastRatio(fill, QColor(Qt::white)) >= 3.0) {
                EXPECT_EQ(ink, QColor(Qt::white)) << pair.ink << ": white stays where it reads";
            }
        }
        const QPalette palette = buildAppTheme(set).palette;
        EXPECT_GE(contrastRatio(palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)), 3.0);
    }
}

// Contrast ratios of known pairs: the extremes, the grey that just misses normal text on white, in either order.
TEST(Contrast, RatiosOfKnownPairs)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so black and white
    // give 1.05 / 0.05 = 21 and equal colours give 1.
    const struct {
        QColor a;
        QColor b;
        double ratio;
    } cases[] = {
        {QColor(Qt::black), QColor(Qt::white), 21.0},
        {QColor(Qt::white), QColor(Qt::black), 21.0},
        {QColor(0x77, 0x77, 0x77), QColor(Qt::white), 4.48},
        {QColor(0x76, 0x76, 0x76), QColor(Qt::white), 4.54},
        {QColor(0x3B, 0x82, 0xF6), QColor(0x3B, 0x82, 0xF6), 1.0},
    };
    // The tolerance must stay well below 0.06, the gap between the two greys, which lie on either
    // side of the 4.5 limit.
    for (const auto& c : cases)
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01)
            << c.a.name().toStdString() << " " << c.b.name().toStdString();
}

// A coloured label on its tinted ground reads in every set: the colour stays where it reads, and otherwise goes only
// as far towards the text colour as it needs (its hue still shows: it differs from the text colour).
TEST(Contrast, ReadableInkReadsOnItsGroundInEverySet)
{
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        // The text colour is in the list as the end point of the blend: moving towards it cannot
        // change it, so it has to read on each ground by itself.
        for (const QColor& colour : {set.ok, set.danger, set.stateOff, set.primary, QColor(0xDC, 0x26, 0x26),
                                     QColor(0x16, 0xA3, 0x4A), set.text}) {
            // The opaque result of laying the colour at 12% over the surface, because contrast
            // depends on the colour finally seen. With a surface channel of 255 and a colour
            // channel of 220 it gives 224.4 + 26.4, about 251.
            const QColor tinted = QColor::fromRgbF(set.surface.redF() * 0.88f + colour.redF() * 0.12f,
                                                   set.surface.greenF() * 0.88f + colour.greenF() * 0.12f,
                                                   set.surface.blueF() * 0.88f + colour.blueF() * 0.12f);
            for (const QColor& ground : {set.surface, set.pageBackground, tinted}) {
                const QColor ink = readableInk(colour, ground, set);
                EXPECT_GE(contrastRatio(ink, ground), 4.5) << colour.name().toStdString();
                // Where the colour already reaches 4.5 it must come back unchanged; the other
                // branch rejects the shortcut of returning the plain text colour.
                if (contrastRatio(colour, ground) >= 4.5) {
                    EXPECT_EQ(ink, colour) << colour.name().toStdString();
                } else if (colour != set.text) {
                    EXPECT_NE(ink.rgb(), set.text.rgb()) << colour.name().toStdString();
                }
            }
        }
    }
}
