#include "ui/graphs/stat_tile.h"
#include "ui/widgets/painted_texts.h"

#include "spin_until.h"

#include <QApplication>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The row at the top of a host `width` wide, shown.
StatRow* showRow(QWidget& host, const QList<StatTile>& tiles, int width)
{
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new StatRow(tiles, &host);
    layout->addWidget(row);
    layout->addStretch(1);
    host.resize(width, 400);
    host.show();
    return row;
}

} // namespace

// The graphs page's five tiles at the width its right part gets in the smallest main window and in a wide one:
// every value is read whole (at the smallest value size), on one line when it fits, else on as few lines as
// hold them (the chart under them keeps its room).
TEST(StatRow, ValuesStayReadableAtTheSmallestWindow)
{
    const QList<StatTile> tiles = {
        {u"TOPLAM"_s, u"886"_s, u"adet"_s, u"inventory_2"_s, StatAccent::brand},
        {u"ORTALAMA VERİM"_s, u"%73"_s, std::nullopt, u"speed"_s, StatAccent::green},
        {u"ÇALIŞILAN SAAT"_s, u"10"_s, u"/ 24"_s, u"schedule"_s, StatAccent::amber},
        {u"ORTALAMA ÇEVRİM"_s, u"29,8"_s, u"sn"_s, u"timer"_s, StatAccent::violet},
        {u"EN VERİMLİ SAAT"_s, u"12:00"_s, std::nullopt, u"trending_up"_s, StatAccent::cyan},
    };
    const struct {
        int width;
        int lines;
    } cases[] = {{460, 2}, {1100, 1}, {300, 3}};
    for (const auto& c : cases) {
        QWidget host;
        StatRow* row = showRow(host, tiles, c.width);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QFont value = row->font();
        value.setBold(true);
        value.setPixelSize(15);
        // The room a tile's value needs: the tile's padding (14 each side), the icon square and its gap (52) and
        // the value at its smallest size. A suffix that does not fit is cut; the tile's tooltip holds it all.
        const auto need = [&](const StatTile& t) {
            return 28 + 52 + QFontMetrics(value).horizontalAdvance(t.value);
        };
        const auto readable = [&] {
            for (StatTileView* view : row->views())
                if (view->width() < need(view->tile()) || !row->rect().contains(view->geometry()))
                    return false;
            return true;
        };
        EXPECT_TRUE(spinUntil(readable)) << c.width;
        QSet<int> lines;
        for (StatTileView* view : row->views()) {
            EXPECT_GE(view->width(), need(view->tile())) << c.width << " " << view->tile().label.toStdString();
            EXPECT_TRUE(view->toolTip().contains(view->tile().value)) << c.width;
            lines << view->y();
        }
        EXPECT_EQ(lines.size(), c.lines) << c.width;
    }
}

// A long suffix beside a short value ("%74 çalışılan saatlerde") is read whole while the row has the room: the tiles
// with short texts give it theirs, instead of every tile taking an equal share.
TEST(StatRow, ALongSuffixTakesRoomFromShortTiles)
{
    const QList<StatTile> tiles = {
        {u"TOPLAM"_s, u"1.234"_s, u"adet"_s, u"inventory_2"_s, StatAccent::brand},
        {u"ORTALAMA VERİM"_s, u"%74"_s, u"çalışılan saatlerde"_s, u"speed"_s, StatAccent::green},
        {u"ÇALIŞILAN SAAT"_s, u"14"_s, u"/ 24"_s, u"schedule"_s, StatAccent::amber},
        {u"ORTALAMA SÜRE"_s, u"29,8"_s, u"sn"_s, u"timer"_s, StatAccent::violet},
        {u"EN VERİMLİ SAAT"_s, u"12:00"_s, std::nullopt, u"trending_up"_s, StatAccent::cyan},
    };
    for (const int width : {1100, 1400}) {
        QWidget host;
        StatRow* row = showRow(host, tiles, width);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QFont value = row->font();
        value.setBold(true);
        value.setPixelSize(15);
        QFont suffix = row->font();
        suffix.setPixelSize(12);
        // The tile's padding (14 each side), the icon square and its gap (52), the value at its least size and the
        // suffix after two spaces.
        const auto need = [&](const StatTile& t) {
            return 28 + 52 + QFontMetrics(value).horizontalAdvance(t.value)
                + (t.suffix ? QFontMetrics(suffix).horizontalAdvance(u"  "_s + *t.suffix) : 0);
        };
        const auto whole = [&] {
            for (StatTileView* view : row->views())
                if (view->width() < need(view->tile()))
                    return false;
            return true;
        };
        EXPECT_TRUE(spinUntil(whole)) << width;
        for (StatTileView* view : row->views())
            EXPECT_GE(view->width(), need(view->tile())) << width << " " << view->tile().label.toStdString();
    }
}

// A tile is cut only where its line does not fit: at every width about the one its value and suffix need, what it
// notes as painted agrees with what it needs. Fonts measure a text's glyphs in fractions while a width is whole, so
// an ellipsis must not come from the rounding alone.
TEST(StatTileView, ALineIsCutOnlyWhereItDoesNotFit)
{
    const QList<StatTile> tiles = {
        {u"EN ÇOK ÇALIŞAN"_s, u"CNC-07 Kayar Otomat"_s, u"6,8 sa"_s, u"trending_up"_s, StatAccent::cyan},
        {u"ORTALAMA SÜRE"_s, u"29,8"_s, u"sn"_s, u"timer"_s, StatAccent::violet},
        {u"EN VERİMLİ SAAT"_s, u"12:00"_s, std::nullopt, u"trending_up"_s, StatAccent::cyan},
    };
    for (const StatTile& tile : tiles) {
        StatTileView view(tile);
        view.resize(view.wantedWidth(15), 80);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const int wanted = view.wantedWidth(15);
        for (int width = wanted - 12; width <= wanted + 12; ++width) {
            view.resize(width, 80);
            view.repaint();
            QList<PaintedText> texts;
            for (const QWidget* child : view.findChildren<QWidget*>())
                texts << PaintedTexts::of(child);
            ASSERT_FALSE(texts.isEmpty()) << width;
            for (const PaintedText& t : texts)
                EXPECT_EQ(t.cut, t.need > t.room) << t.text.toStdString() << " at " << width << ": needs " << t.need
                                                  << ", has " << t.room;
        }
    }
}
