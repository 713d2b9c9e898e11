/*
 * Checks the calculations and texts behind the scrap page and dialog as plain function calls,
 * without widgets or a database. One test adds shift rows into a day's production and sets scrap
 * against it, one picks the shift definitions valid on a date, and one takes typed amounts through
 * parsePositiveDecimal, scrapByShift and scrapDialogError, each fed with the result of the one
 * before.
 */
#include "ui/scrap/scrap_logic.h"
#include "test_values.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sets only what scrapOf and scrapSum are tested on; the other fields keep their defaults.
ScrapEntry entry(QString machine, QString part, double quantity)
{
    ScrapEntry e;
    e.machineId = std::move(machine);
    e.partId = std::move(part);
    e.quantity = quantity;
    return e;
}

} // namespace

TEST(ScrapLogic, ProductionSumsAndPercent)
{
    DayProduction day;
    addShiftRows(day, u"A"_s, {{u"M1"_s, u"P2"_s, u"İki"_s, 1.4}, {u"M1"_s, u"P1"_s, u"Bir"_s, 10}});
    addShiftRows(day, u"B"_s, {{u"M1"_s, u"P1"_s, u"ignored"_s, 30}, {u"M2"_s, u"P1"_s, {}, 0}});
    addShiftRows(day, u"A"_s, {{u"M1"_s, u"P1"_s, {}, 5}}); // a second definition named A adds into A
    const MachineProduction& m1 = day[u"M1"_s];
    // P2 came in first, so the keys are in part order, not in order of arrival. The first text
    // given for P1 stays, whatever later rows carry.
    ASSERT_EQ(m1.keys(), (QStringList{u"P1"_s, u"P2"_s}));
    EXPECT_EQ(m1[u"P1"_s].partText, u"Bir"_s);
    EXPECT_EQ(m1[u"P1"_s].byShift, (ShiftQuantities{{u"A"_s, 15}, {u"B"_s, 30}}));
    EXPECT_DOUBLE_EQ(m1[u"P1"_s].total(), 45);
    EXPECT_DOUBLE_EQ(m1[u"P1"_s].onShift(u"C"_s), 0);

    const QList<ScrapEntry> entries{entry(u"M1"_s, u"P1"_s, 3), entry(u"M2"_s, u"P1"_s, 1),
                                    entry(u"M1"_s, u"P9"_s, 2.6)}; // P9: scrap without production
    EXPECT_EQ(scrapOf(entries, u"M1"_s).size(), 2);
    EXPECT_DOUBLE_EQ(scrapSum(entries, u"M1"_s), 5.6);
    EXPECT_DOUBLE_EQ(scrapSum(entries, u"M1"_s, u"P1"_s), 3);
    // Different units add into one whole number: 45 + 1.4 reads 46.
    EXPECT_EQ(machineLine(m1, scrapSum(entries, u"M1"_s), false), u"Üretim 46  •  Fire 6"_s);
    EXPECT_EQ(machineLine(day[u"M2"_s], 0, false), u"Üretim 0"_s);
    EXPECT_EQ(machineLine(m1, 5, true), u"…"_s);
    EXPECT_EQ(machineLine({}, 0, false), u"Üretim 0"_s);

    // 5 of 40 is 12.5 %. A zero on either side gives a dash, and 50 of 40 is not capped at 100.
    const struct {
        double scrap, total;
        QString text;
    } percents[] = {{5, 40, u"%12,5"_s}, {1, 3, u"%33,3"_s}, {5, 0, u"—"_s}, {0, 40, u"—"_s}, {50, 40, u"%125,0"_s}};
    for (const auto& p : percents)
        EXPECT_EQ(scrapPercentText(p.scrap, p.total), p.text);
    EXPECT_EQ(scrapCellText(0, CountFormat(0, u"adet"_s)), u"—"_s);
    EXPECT_EQ(scrapCellText(2.5, CountFormat(2, u"kg"_s)), u"2,50"_s);
    EXPECT_EQ(scrapDayText(QDate(2026, 12, 14)), u"14.12.2026 Pazartesi"_s);
    EXPECT_EQ(shiftSpanText({u"Gece"_s, 22 * 60, 6 * 60}), u"22:00 – 06:00"_s);
}

TEST(ScrapLogic, ShiftsValidOnTheDay)
{
    // Each definition has its first and last day, both included; std::nullopt leaves the end open.
    // A changes its hours between 30 June and 1 July, so just one of its two rows may match on
    // either day.
    const QList<DatedShift> defs{{QDate(2026, 1, 1), {u"A"_s, 360, 840}, QDate(2026, 6, 30)},
                                 {QDate(2026, 7, 1), {u"A"_s, 420, 900}, std::nullopt},
                                 {QDate(2026, 1, 1), {u"Gece"_s, 1320, 360}, std::nullopt}};
    const QList<Shift> june = shiftsOfDay(defs, QDate(2026, 6, 30));
    ASSERT_EQ(june.size(), 2);
    EXPECT_EQ(june[0].startMinute, 360);
    EXPECT_EQ(shiftsOfDay(defs, QDate(2026, 7, 1))[0].startMinute, 420);
    EXPECT_TRUE(shiftsOfDay(defs, QDate(2025, 12, 31)).isEmpty());
}

TEST(ScrapLogic, DialogSplitAndErrors)
{
    const PartDay part{u"P1"_s, u"Bir"_s, {{u"A"_s, 300}, {u"B"_s, 200}, {u"C"_s, 100}}};
    const PartDay even{u"P2"_s, {}, {{u"A"_s, 50}, {u"B"_s, 50}}};
    const PartDay idle{u"P3"_s, {}, {{u"A"_s, 0}, {u"B"_s, 0}}};
    // Without a shift the amount is rounded to the decimals, the shares are cut down and the rest
    // goes to the biggest producer: 1.234 gives 0.617, 0.411 and 0.205, and the missing 0.001
    // makes A 0.618. At no decimals 0.3 rounds to 0, which leaves nothing to write; a share of 0
    // is left out, as for B and C in the 0,5 row.
    const struct {
        PartDay part;
        int decimals;
        QString text;
        std::optional<QString> shift;
        ShiftQuantities byShift;
        std::optional<QString> error;
    } cases[] = {
        {part, 0, u"10"_s, {}, {{u"A"_s, 6}, {u"B"_s, 3}, {u"C"_s, 1}}, {}},
        {part, 0, u"0,3"_s, {}, {}, u"Bu iş kodunda üretim olan vardiya yok; vardiya seçin."_s},
        {part, 0, u"0,3"_s, u"B"_s, {{u"B"_s, 0.3}}, {}}, // a chosen shift takes it as typed
        {part, 0, u"0,5"_s, {}, {{u"A"_s, 1}}, {}},       // half away from zero
        {part, 3, u"1,234"_s, {}, {{u"A"_s, 0.618}, {u"B"_s, 0.411}, {u"C"_s, 0.205}}, {}}, // a comma is decimal
        {even, 0, u"1"_s, {}, {{u"A"_s, 1}}, {}},                                           // the earlier of equals
        {idle, 0, u"5"_s, {}, {}, u"Bu iş kodunda üretim olan vardiya yok; vardiya seçin."_s},
        {idle, 0, u"5"_s, u"Z"_s, {{u"Z"_s, 5}}, {}},
        {part, 0, u"1.234,5"_s, {}, {}, u"Adet sıfırdan büyük bir sayı olmalı."_s},
        {part, 0, u"0"_s, {}, {}, u"Adet sıfırdan büyük bir sayı olmalı."_s},
        {part, 0, u"  "_s, {}, {}, {}}, // empty: no text, no save
        {part, 0, u"12.5"_s, u"A"_s, {{u"A"_s, 12.5}}, {}},
        {part, 0, u"12,5"_s, u"A"_s, {{u"A"_s, 12.5}}, {}},
    };
    for (const auto& c : cases) {
        const std::optional<double> amount = parsePositiveDecimal(c.text);
        const ShiftQuantities byShift = scrapByShift(c.part, c.decimals, amount, c.shift);
        // Fatal on a mismatch, because the loop below indexes both lists by one count.
        ASSERT_EQ(byShift.size(), c.byShift.size()) << c.text.toStdString();
        for (qsizetype i = 0; i < byShift.size(); ++i) {
            EXPECT_EQ(byShift[i].first, c.byShift[i].first);
            EXPECT_NEAR(byShift[i].second, c.byShift[i].second, 1e-9) << c.text.toStdString();
        }
        // The text goes in beside the amount because blank and wrong input both end in no shares;
        // the text tells the blanks, which get no message, from the rest.
        EXPECT_EQ(scrapDialogError(c.text, amount, byShift), c.error) << c.text.toStdString();
    }
    EXPECT_EQ(scrapToWrite({{u"A"_s, 6}, {u"B"_s, 3}, {u"C"_s, 1}}, 0), u"Yazılacak: A 6  •  B 3  •  C 1"_s);
    EXPECT_EQ(scrapToWrite({{u"Gece"_s, 1.5}}, 2), u"Yazılacak: Gece 1,50"_s);
    EXPECT_EQ(overProductionText(120, CountFormat(0, u"adet"_s)), u"Fire, günün üretiminden (120 adet) fazla."_s);
}
