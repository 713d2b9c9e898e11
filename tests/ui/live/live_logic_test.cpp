/*
 * Checks the calculations behind the live page on hand-made values, with no database or page
 * object involved. The applyRow tests start from one standard row map, change a few keys, turn it
 * into RowValues and compare the filled MachineCardData with a table. Orders are built as
 * OrderView objects and are either looked up with orderOf or passed through applyRow into the
 * card's order line. The remaining tests feed plain numbers to the grid, scale and interval
 * functions, count card states, and measure the contrast of the badge colours in every theme.
 */
#include "print_qt.h"
#include "ui/colour_mix.h"
#include "ui/live/live_logic.h"
#include "ui/live/live_screen_page.h"
#include "ui/live/machine_card.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

using namespace talvoro;

namespace {

// A fixed time in epoch seconds, so that the ages in the rows are exact on every run. The expected
// states follow from the epochs inside the row, not from the wall clock that the table test also
// hands to applyRow.
const qint64 kNow = 1'800'000'000;

// A complete row with every value as text; a test replaces only the keys it is about. Unchanged,
// it is red: the last part came 35 s before ZAMAN_EPOCH, which is too long for a target of 20 s.
QVariantMap baseRow(const QString& machine)
{
    return {{QStringLiteral("MACHINEID"), machine},
            {QStringLiteral("MACHINETEXT"), QStringLiteral("Torna ") + machine},
            {QStringLiteral("PARTID"), QStringLiteral("P-10")},
            {QStringLiteral("PARCA"), QStringLiteral("Flanş")},
            {QStringLiteral("YUZDELIK"), QStringLiteral("84.5")},
            {QStringLiteral("ADET2"), QStringLiteral("120")},
            {QStringLiteral("UNIT"), QStringLiteral("adet")},
            {QStringLiteral("COUNTDECIMALS"), QStringLiteral("0")},
            {QStringLiteral("KATSAYI"), QStringLiteral("1")},
            {QStringLiteral("LASTDURATION"), QStringLiteral("30")},
            {QStringLiteral("TARGETDURATION"), QStringLiteral("20")},
            {QStringLiteral("ORTALAMA"), QStringLiteral("1000")},
            {QStringLiteral("LASTHELLO_EPOCH"), QString::number(kNow)},
            {QStringLiteral("LASTPARTDATE_EPOCH"), QString::number(kNow - 35)},
            {QStringLiteral("ZAMAN_EPOCH"), QString::number(kNow)}};
}

// One line of the applyRow table: the keys to change in the base row, the display flags, and the
// card expected afterwards. With withRow false the changes have no effect, because applyRow then
// gets no row at all.
struct ApplyCase {
    const char* what;
    QVariantMap changes;
    LiveDisplayFlags flags;
    bool withRow = true;
    int efficiency;
    double count;
    double lastDuration;
    double targetDuration;
    MachineState state;
    QString partInfo;
};

LiveDisplayFlags flags(bool partId, bool partText, bool target, bool unit = true)
{
    LiveDisplayFlags f;
    f.showPartId = partId;
    f.showPartText = partText;
    f.showTargetDuration = target;
    f.showUnit = unit;
    return f;
}

// A hidden target gives targetDuration 0 on the card, yet the state stays red, so the display
// flags must not leak into the state decision. An efficiency of 84.5 becomes 84 and 85.5 becomes
// 86: halves go to the even neighbour.
TEST(ApplyRow, Table)
{
    const QString old = QStringLiteral("eski parça");
    const std::vector<ApplyCase> cases = {
        // s = 35 > T(20) = 30: red by the target.
        {"plain row, target shown",
         {},
         flags(true, true, true),
         true,
         84,
         120,
         30,
         20,
         MachineState::red,
         QStringLiteral("P-10 · Flanş")},
        {"84.5 rounds to 84, 85.5 to 86",
         {{QStringLiteral("YUZDELIK"), QStringLiteral("85.5")}},
         flags(false, true, false),
         true,
         86,
         120,
         30,
         0,
         MachineState::red,
         QStringLiteral("Flanş")},
        // k = 2: last duration halves; the decision uses target 40 (T = 52) so 35 s is fine.
        {"KATSAYI 2 halves the last duration, doubles the decision's target",
         {{QStringLiteral("KATSAYI"), QStringLiteral("2")}},
         flags(true, false, true),
         true,
         84,
         120,
         15,
         20,
         MachineState::green,
         QStringLiteral("P-10")},
        {"KATSAYI 0 counts as 1",
         {{QStringLiteral("KATSAYI"), QStringLiteral("0")}},
         flags(false, false, false),
         true,
         84,
         120,
         30,
         0,
         MachineState::red,
         QString()},
        {"PARTID null gives the text alone",
         {{QStringLiteral("PARTID"), QVariant()}},
         flags(true, true, false),
         true,
         84,
         120,
         30,
         0,
         MachineState::red,
         QStringLiteral("Flanş")},
        {"hello too old: off",
         {{QStringLiteral("LASTHELLO_EPOCH"), QString::number(kNow - 61)}},
         flags(false, true, false),
         true,
         84,
         120,
         30,
         0,
         MachineState::gray,
         QStringLiteral("Flanş")},
        {"missing row: red, zeros, old texts", {}, flags(true, true, true), false, 0, 0, 0, 0, MachineState::red, old},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap map = baseRow(QStringLiteral("M1"));
        // Inserting under a key that exists replaces its value, so a null PARTID stays in the map
        // as a null instead of vanishing.
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            map.insert(it.key(), it.value());
        const RowValues row = RowValues::fromMap(map);
        MachineCardData card;
        card.machineId = QStringLiteral("M1");
        card.machineText = QStringLiteral("eski ad");
        card.partInfo = old;
        card.countFormat = CountFormat(2, QStringLiteral("kg"));
        // A null row pointer means that the result held nothing for this machine. The card still
        // counts as loaded then.
        applyRow(card, c.withRow ? &row : nullptr, c.flags, {}, QDateTime::currentDateTime());
        EXPECT_TRUE(card.loaded);
        EXPECT_EQ(card.efficiency, c.efficiency);
        EXPECT_DOUBLE_EQ(card.count, c.count);
        EXPECT_DOUBLE_EQ(card.lastDuration, c.lastDuration);
        EXPECT_DOUBLE_EQ(card.targetDuration, c.targetDuration);
        EXPECT_EQ(machineStateName(card.state), machineStateName(c.state));
        EXPECT_EQ(card.partInfo, c.partInfo);
        EXPECT_EQ(card.machineText, c.withRow ? QStringLiteral("Torna M1") : QStringLiteral("eski ad"));
        // Without a row the old texts stay but the count format does not: the kg format set above
        // falls back to the default one.
        EXPECT_EQ(card.countFormat, c.withRow ? CountFormat(0, QStringLiteral("adet")) : CountFormat());
        EXPECT_EQ(card.showUnit, c.flags.showUnit);
    }
}

// Both rows name M1, with counts 120 and 7; rows are applied in order, so 7 remains. M2 has no row
// in a result that is not empty, which makes it loaded and red.
TEST(ApplyResult, LaterRowOfTheSameMachineWins)
{
    QVariantMap first = baseRow(QStringLiteral("M1"));
    QVariantMap second = first;
    second.insert(QStringLiteral("ADET2"), QStringLiteral("7"));
    const Rows rows{RowValues::fromMap(first), RowValues::fromMap(second)};
    QList<MachineCardData> cards(2);
    cards[0].machineId = QStringLiteral("M1");
    cards[1].machineId = QStringLiteral("M2");
    applyResult(cards, rows, {}, {}, QDateTime::currentDateTime());
    EXPECT_DOUBLE_EQ(cards[0].count, 7);
    EXPECT_TRUE(cards[1].loaded);
    EXPECT_EQ(machineStateName(cards[1].state), machineStateName(MachineState::red));
}

// Builds an order with a fixed due date. An empty machine list leaves the order open to any
// machine, and without production the progress stays empty instead of holding a zero entry.
OrderView order(const QString& no, const QString& part, double target, double produced, const QDateTime& start,
                QStringList machines = {}, OrderRisk risk = OrderRisk::None)
{
    OrderView v;
    v.order.orderNo = no;
    v.order.partId = part;
    v.order.target = target;
    v.order.start = start;
    v.order.due = QDate(2025, 3, 14);
    v.order.machineIds = machines;
    OrderProgress progress;
    if (produced > 0)
        progress.add(QStringLiteral("M1"), QDate(2025, 3, 1), produced, false);
    v.progress = progress;
    v.risk = risk;
    return v;
}

TEST(OrderOf, Choice)
{
    const QDateTime now(QDate(2025, 3, 3), QTime(10, 45));
    const QDateTime early(QDate(2025, 3, 1), QTime(6, 0));
    struct Case {
        const char* what;
        QList<OrderView> orders;
        QString part;
        QString expected; // order number, empty for none
    };
    // An order qualifies by part, by machine and by a start that is not later than now; among
    // those, the first incomplete one wins. Producing 60 of 50 counts as complete just as 100 of
    // 100 does, and if all are complete the first is taken.
    const std::vector<Case> cases = {
        {"first complete, second open: the open one",
         {order("A", "P-10", 100, 100, early), order("B", "P-10", 100, 20, early)},
         "P-10",
         "B"},
        {"both complete: the first",
         {order("A", "P-10", 100, 100, early), order("B", "P-10", 50, 60, early)},
         "P-10",
         "A"},
        {"start 10:30 covers from 10:00",
         {order("A", "P-10", 100, 0, QDateTime(now.date(), QTime(10, 30)))},
         "P-10",
         "A"},
        {"start 11:00 does not cover 10:45",
         {order("A", "P-10", 100, 0, QDateTime(now.date(), QTime(11, 0)))},
         "P-10",
         ""},
        {"bound to other machines only", {order("A", "P-10", 100, 0, early, {QStringLiteral("M9")})}, "P-10", ""},
        {"bound to this machine", {order("A", "P-10", 100, 0, early, {QStringLiteral("M1")})}, "P-10", "A"},
        {"other part", {order("A", "P-11", 100, 0, early)}, "P-10", ""},
        {"no part", {order("A", "P-10", 100, 0, early)}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OrderView* v = orderOf(c.orders, QStringLiteral("M1"), c.part, now);
        // A null result turns into a null QString, which Qt compares as equal to the empty text
        // used in the table.
        EXPECT_EQ(v ? v->order.orderNo : QString(), c.expected);
    }
}

TEST(ApplyRow, OrderLineAndRisk)
{
    const QDateTime now(QDate(2025, 3, 3), QTime(10, 45));
    const QList<OrderView> orders{
        order("2024-117", "P-10", 200, 90, QDateTime(QDate(2025, 3, 1), QTime(6, 0)), {}, OrderRisk::Late)};
    const RowValues row = RowValues::fromMap(baseRow(QStringLiteral("M1")));
    MachineCardData card;
    card.machineId = QStringLiteral("M1");
    LiveDisplayFlags f;
    f.showWorkOrder = true;
    applyRow(card, &row, f, orders, now);
    // 90 of 200 produced gives the 45 in the line; the date is the fixed due date from order().
    EXPECT_EQ(card.orderLine, QStringLiteral("2024-117 · %45 · Termin 14.03.2025"));
    EXPECT_TRUE(card.late);
    EXPECT_FALSE(card.near);
    // The same card is used again on purpose: switching the flag off must clear the line and the
    // late mark left by the previous call, not merely skip filling them.
    f.showWorkOrder = false;
    applyRow(card, &row, f, orders, now);
    EXPECT_TRUE(card.orderLine.isEmpty());
    EXPECT_FALSE(card.late);
}

TEST(Grid, SizeByCount)
{
    // Each pair of lines checks both ends of a step. A column is added before a row (5 cards need
    // 3 x 2, 7 need 3 x 3), and growth stops at 5 x 4, so 40 cards get the same grid as 20.
    const std::vector<std::pair<int, GridSize>> cases = {
        {0, {2, 2}},  {4, {2, 2}},  {5, {3, 2}},  {6, {3, 2}},  {7, {3, 3}},  {9, {3, 3}},  {10, {4, 3}},
        {12, {4, 3}}, {13, {4, 4}}, {16, {4, 4}}, {17, {5, 4}}, {20, {5, 4}}, {40, {5, 4}},
    };
    for (const auto& [n, size] : cases) {
        SCOPED_TRACE(n);
        const GridSize g = gridSizeFor(n);
        EXPECT_EQ(g.columns, size.columns);
        EXPECT_EQ(g.rows, size.rows);
    }
}

// Cells are numbered row by row: in a 5 x 4 grid index 19 is column 4, row 3, hence x 800 and y
// 600. Index 20 would open row 4, whose top is 800, the height of the area.
TEST(Grid, CellsFillTheAreaAndTheTwentyFirstLiesBelow)
{
    const QSize area(1000, 800);
    const GridSize g = gridSizeFor(21);
    EXPECT_EQ(gridCell(0, g, area), QRect(0, 0, 200, 200));
    EXPECT_EQ(gridCell(19, g, area), QRect(800, 600, 200, 200));
    EXPECT_GE(gridCell(20, g, area).top(), area.height()) << "the 21st card is outside the visible area";
    // Uneven sizes: neighbours meet exactly.
    const QSize odd(1001, 799);
    const GridSize three = gridSizeFor(7);
    // QRect::right() is the last pixel inside the cell, so the next cell must start one further
    // on. 1001 does not divide by 3, and rounding may leave neither a gap nor an overlap.
    EXPECT_EQ(gridCell(0, three, odd).right() + 1, gridCell(1, three, odd).left());
    EXPECT_EQ(gridCell(2, three, odd).right() + 1, odd.width());
}

// 300 x 230 is the size of scale 1. Half that width would give 0.5 and is held at 0.55; 1000 x
// 1000 would give more than 3 and is held at 2.4. A ratio of exactly 1.15 (345 to 300) is not yet
// wide.
TEST(CardScale, LimitsAndLayout)
{
    EXPECT_DOUBLE_EQ(cardScale(300, 230), 1.0);
    EXPECT_DOUBLE_EQ(cardScale(150, 230), 0.55);
    EXPECT_DOUBLE_EQ(cardScale(1000, 1000), 2.4);
    EXPECT_FALSE(isWideCard(345, 300));
    EXPECT_TRUE(isWideCard(346, 300));
    EXPECT_EQ(formatOneDecimal(14.76), QStringLiteral("14,8"));
    EXPECT_EQ(formatOneDecimal(7), QStringLiteral("7,0"));
}

TEST(Interval, FromUsersRow)
{
    // Values below 5000 are not raised to 5000 but replaced by 30000, the same result as for null
    // or text that is no number.
    const std::vector<std::pair<QVariant, int>> cases = {
        {QStringLiteral("5001"), 5001},
        {QStringLiteral("5000"), 5000},
        {QStringLiteral("4999"), 30000},
        {QStringLiteral("0"), 30000},
        {QVariant(), 30000},
        {QStringLiteral("abc"), 30000},
        {QStringLiteral("60000"), 60000},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.toString().toStdString());
        EXPECT_EQ(refreshIntervalOf(RowValues::fromMap({{QStringLiteral("UPDATE_INTERVAL"), value}})), expected);
    }
}

TEST(StateCounts, OnlyLoadedCardsCount)
{
    QList<MachineCardData> cards(6);
    const MachineState states[] = {MachineState::green, MachineState::green, MachineState::green,
                                   MachineState::green, MachineState::red,   MachineState::gray};
    for (int i = 0; i < 6; ++i)
        cards[i].state = states[i];
    // The states are already set here, but no card is loaded, so all the counters must stay at
    // zero.
    StateCounts before = countStates(cards);
    EXPECT_EQ(before.green + before.red + before.gray, 0);
    for (MachineCardData& c : cards)
        c.loaded = true;
    const StateCounts after = countStates(cards);
    EXPECT_EQ(after.green, 4);
    EXPECT_EQ(after.red, 1);
    EXPECT_EQ(after.gray, 1);
}

} // namespace

// The summary badges of the live page ("16 Çalışıyor", "2 Bekliyor", "2 Kapalı") read on their pill over the page in
// every set; a state colour that reads there is used as it is.
TEST(LiveSummaryBadge, LabelsReadOnTheirPillInEverySet)
{
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        for (const MachineState state : {MachineState::green, MachineState::red, MachineState::gray}) {
            const QColor colour = machineStateColor(state, set);
            const QColor pill = mixColours(set.pageBackground, colour, 0.12);
            const QColor ink = summaryBadgeInk(state, set);
            EXPECT_GE(contrastRatio(ink, pill), 4.5) << int(state);
            // The state colour must be kept wherever it already reaches 4.5 on the pill. Where it
            // does not, the ink may differ, and only the contrast check above binds it.
            if (contrastRatio(colour, pill) >= 4.5) {
                EXPECT_EQ(ink, colour) << int(state);
            }
        }
    }
}
