/*
 * Checks textCutWithRoom against small windows, each built to leave a cut text either with spare
 * room on its line or without. A table pairs a builder and a window width with the start of the
 * expected entry; one loop builds, shows and measures every case.
 */
#include "print_qt.h"
#include "text_room_look.h"
#include "ui/graphs/stat_tile.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/wrap_layout.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLong = u"CNC-07 Kayar Otomat Torna Merkezi ve Yükleyici"_s;

// The Ignored policy keeps the text's length out of the layout's reckoning, so a row divides its
// width by stretch factors alone and a long text can end up cut.
ElidedLabel* label(const QString& text)
{
    auto* l = new ElidedLabel(text);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

QLineEdit* search(int width)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(u"İş emri, iş kodu ya da müşteri ara"_s);
    edit->setFixedWidth(width);
    return edit;
}

} // namespace

// Texts a widget paints itself are listed where they are cut while their line leaves the room they lack: beside
// a short text of the same row, a stretch, or the free end of a wrapping line; not where the line is full. The tiles
// of a row share it by their texts, so a long suffix is not listed.
TEST(TextRoomLook, APaintedTextOrPlaceholderCutWhileItsLineHasRoomIsListed)
{
    // The builder fills a bare host, whose layout takes ownership of the widgets; they go when the
    // host leaves scope at the end of the round.
    struct Case {
        const char* name;
        std::function<void(QWidget& host)> build;
        int width;
        QString listed; // the start of the one entry listed, or empty for none
    };
    const Case cases[] = {
        {"a long name beside a short one of an equal share",
         [](QWidget& host) {
             // Equal stretches give each label about half of the 500 px, so the short name holds
             // room the long one lacks.
             auto* row = new QHBoxLayout(&host);
             row->addWidget(label(kLong), 1);
             row->addWidget(label(u"Ali"_s), 1);
         },
         500, u"painted \""_s + kLong},
        {"two long names, each with its share",
         [](QWidget& host) {
             auto* row = new QHBoxLayout(&host);
             row->addWidget(label(kLong), 1);
             row->addWidget(label(kLong), 1);
         },
         500, QString()},
        {"a long name beside a stretch",
         [](QWidget& host) {
             // The cut name is itself fixed at 120 px and is still listed: the stretch beside it
             // holds the rest of the 600.
             auto* row = new QHBoxLayout(&host);
             auto* name = label(kLong);
             name->setFixedWidth(120);
             row->addWidget(name);
             row->addStretch(1);
         },
         600, u"painted \""_s + kLong},
        {"a search on a wrapping line with room at its end",
         [](QWidget& host) {
             auto* wrap = new WrapLayout(&host, 8);
             wrap->addWidget(new QPushButton(u"Yeni"_s));
             wrap->addWidget(search(120));
         },
         700, u"placeholder \"İş emri"_s},
        {"a search that ends a full wrapping line",
         [](QWidget& host) {
             // The button and the field take 560 + 120 = 680 of the 700 px, so at most 20 are left
             // at the line's end.
             auto* wrap = new WrapLayout(&host, 8);
             auto* wide = new QPushButton(u"Yeni"_s);
             wide->setFixedWidth(560);
             wrap->addWidget(wide);
             wrap->addWidget(search(120));
         },
         700, QString()},
        {"a search beside a short name held at a fixed width",
         [](QWidget& host) {
             // The short name leaves much of its 300 px blank, but a neighbour's fixed width is
             // not counted as room to give.
             auto* row = new QHBoxLayout(&host);
             auto* name = label(u"Ali"_s);
             name->setFixedWidth(300);
             row->addWidget(name);
             row->addWidget(search(120));
         },
         440, QString()},
        {"the tiles of a row with a long suffix",
         [](QWidget& host) {
             auto* column = new QVBoxLayout(&host);
             column->addWidget(new StatRow({
                 {u"TOPLAM"_s, u"1.234"_s, u"adet"_s, u"inventory_2"_s, StatAccent::brand},
                 {u"ORTALAMA VERİM"_s, u"%74"_s, u"çalışılan saatlerde"_s, u"speed"_s, StatAccent::green},
                 {u"ÇALIŞILAN SAAT"_s, u"14"_s, u"/ 24"_s, u"schedule"_s, StatAccent::amber},
                 {u"ORTALAMA SÜRE"_s, u"29,8"_s, u"sn"_s, u"timer"_s, StatAccent::violet},
                 {u"EN VERİMLİ SAAT"_s, u"12:00"_s, std::nullopt, u"trending_up"_s, StatAccent::cyan},
             }));
             column->addStretch(1);
         },
         1100, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        c.build(host);
        host.resize(c.width, 200);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Pending layout and paint events are handled first, so the measure reads settled
        // geometry.
        QCoreApplication::processEvents();
        const QStringList found = textCutWithRoom(&host);
        if (c.listed.isEmpty()) {
            EXPECT_EQ(found, QStringList());
        } else {
            // Exactly one entry is required before first() is read; an assert here also ends the
            // remaining cases.
            ASSERT_EQ(found.size(), 1) << found.join(u"; "_s).toStdString();
            EXPECT_TRUE(found.first().startsWith(c.listed)) << found.first().toStdString();
        }
    }
}
