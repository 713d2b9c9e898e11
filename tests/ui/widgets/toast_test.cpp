#include "ui/theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/toast.h"

#include <QFontMetricsF>
#include <QWidget>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSaved = u"Dosya kaydedildi ama açılamadı: "_s;

// The start of a line up to its first blank or path separator, taken with it: what a line could take of the next.
QString firstPiece(const QString& line)
{
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == u' ' || line[i] == u'/' || line[i] == u'\\')
            return line.left(i + 1);
    return line;
}

} // namespace

// The notice is as wide as its text up to 560 px, or the window less 40; it wraps only beyond that, and then each
// line is full: it breaks a long path where the line ends, at a separator, or inside a name longer than a line.
TEST(Toast, TakesTheWidthItMayBeforeItWrapsAndFillsEachLine)
{
    loadBundledFonts();
    struct Case {
        const char* name;
        int window;
        QString text;
        int width; // 0: narrower than the most it may take
        qsizetype lines;
    };
    const Case cases[] = {
        {"a short notice", 1400, u"Kaydedildi."_s, 0, 1},
        {"a path that fits on one line", 1400, kSaved + u"/tmp/rapor.xlsx"_s, 0, 1},
        {"a path with folders", 1400,
         kSaved + u"/home/operator/Belgeler/Raporlar/Mart/Makina_Genel_Raporu_Haftalik_16_03_2026.xlsx"_s, 560, 2},
        // The layout joins a backslash with what follows: left to itself, it would not break the path at all.
        {"a Windows path", 1400,
         kSaved + u"C:\\Users\\operator\\Belgeler\\Raporlar\\Mart\\Makina_Genel_Raporu_Haftalik_16_03_2026.xlsx"_s, 560,
         2},
        {"a narrow window", 420,
         kSaved + u"/home/operator/Belgeler/Raporlar/Mart/Makina_Genel_Raporu_Haftalik_16_03_2026.xlsx"_s, 380, 3},
        {"a name longer than a line", 420,
         kSaved + u"/tmp/Makina_Genel_Raporu_Haftalik_16_03_2026_ve_Aylik_Ozet_Raporu_Mart_2026.xlsx"_s, 380, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(c.window, 860);
        auto* toast = new Toast(&window);
        window.show();
        toast->showText(c.text);
        ASSERT_TRUE(toast->isVisible());
        EXPECT_EQ(toast->text(), c.text);

        const QMargins frame(toast->contentsRect().left(), toast->contentsRect().top(),
                             toast->width() - toast->contentsRect().right() - 1,
                             toast->height() - toast->contentsRect().bottom() - 1);
        const int room = toast->contentsRect().width();
        const QFontMetricsF metrics(toast->font());
        if (c.width > 0) {
            EXPECT_EQ(toast->width(), c.width);
        } else {
            EXPECT_LT(toast->width(), std::min(560, c.window - 40));
        }
        const QStringList lines = toast->lines();
        if (c.lines > 0) {
            EXPECT_EQ(lines.size(), c.lines) << lines.join(u" | "_s).toStdString();
        }
        // Nothing is lost, nothing runs past the edge, and a line ends only where the next piece does not fit.
        EXPECT_EQ(lines.join(QString()), c.text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].toStdString());
            EXPECT_LE(metrics.horizontalAdvance(lines[i].trimmed()), room);
            if (i + 1 < lines.size()) {
                EXPECT_GT(metrics.horizontalAdvance(lines[i].trimmed() + firstPiece(lines[i + 1])), room);
            }
        }
        // Every line shows: the box is as high as its lines, and stands inside the window.
        EXPECT_EQ(toast->height(), toast->heightForWidth(toast->width()));
        EXPECT_GE(toast->height(), int(lines.size() * metrics.lineSpacing()) + frame.top() + frame.bottom() - 1);
        EXPECT_GE(toast->x(), 20);
        EXPECT_LE(toast->geometry().right(), c.window - 20);
    }
}

// Shown clear of a window over its parent (a dialog): at the foot where that is free of it, else just above it; where
// neither has room, nothing is shown and the caller is told.
TEST(Toast, ShowsClearOfAWindowOverItsParentOrSaysItCannot)
{
    loadBundledFonts();
    enum class Where { foot, above, none };
    struct Case {
        const char* name;
        QRect avoid;
        Where where;
    };
    const Case cases[] = {
        {"the foot free", QRect(300, 100, 800, 500), Where::foot},
        {"over the foot", QRect(300, 300, 800, 600), Where::above},
        {"over the foot, little room above", QRect(300, 40, 800, 800), Where::none},
        {"as high as the window", QRect(300, 10, 800, 880), Where::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(1400, 900);
        auto* toast = new Toast(&window);
        window.show();
        const bool shown = toast->showTextClearOf(u"Bekleyen 1 saatlik özet yeniden hesaplandı."_s, c.avoid);
        EXPECT_EQ(shown, c.where != Where::none);
        EXPECT_EQ(toast->isVisible(), shown);
        if (!shown)
            continue;
        const QRect at = toast->geometry();
        EXPECT_FALSE(at.intersects(c.avoid));
        EXPECT_TRUE(window.rect().contains(at));
        EXPECT_EQ(at.bottom() < c.avoid.top(), c.where == Where::above);
        EXPECT_EQ(at.bottom() == window.height() - 29, c.where == Where::foot) << at.bottom();
    }
}
