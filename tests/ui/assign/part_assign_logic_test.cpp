/*
 * Checks the plain calculations behind part assignment with fixed inputs: ages and labels, a
 * machine's state from its data row, runs of records cut into days and drawn as bars, and the
 * lookup of parts. Two small helpers turn text into times and runs, and the tests pass the current
 * time in as a value, so their results do not hang on the clock. The tests share no changing state
 * and can run in any order. The day tests and the bar tests meet in one unit: pieces are measured
 * in minutes from midnight, and the bar maps 1440 of them onto its width.
 */
#include "print_qt.h"
#include "ui/assign/part_assign_logic.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// A text that does not fit this pattern gives an invalid QDateTime and no error, so the literals
// must be written in exactly this form.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), u"yyyy-MM-dd HH:mm:ss"_s);
}

// Each run gets coefficient 1; a test that needs another one sets it afterwards.
PartRun run(const QString& part, const char* start, const char* end, qint64 count = 1)
{
    PartRun r;
    r.partId = part;
    r.start = at(start);
    r.end = at(end);
    r.rowCount = count;
    r.coeff = 1.0;
    return r;
}

TEST(AgoText, Table)
{
    const QDateTime now = at("2026-12-14 12:00:00");
    struct Case {
        std::optional<QDateTime> time;
        QString text;
    };
    // Ages are cut down to whole units, not rounded: 59 minutes 59 seconds is still 59 dk, and 49
    // hours are 2 days. The pairs around 60 seconds, one hour and one day fix where the unit
    // changes.
    const std::vector<Case> cases = {
        {std::nullopt, u"—"_s},
        {now.addSecs(30), u"az önce"_s}, // in the future
        {now.addDays(3), u"az önce"_s},  // far in the future
        {now.addSecs(-59), u"az önce"_s},
        {now.addSecs(-60), u"1 dk önce"_s},
        {now.addSecs(-(59 * 60 + 59)), u"59 dk önce"_s},
        {now.addSecs(-3600), u"1 sa önce"_s},
        {now.addSecs(-(23 * 3600 + 59 * 60)), u"23 sa önce"_s},
        {now.addSecs(-24 * 3600), u"1 gün önce"_s},
        {now.addSecs(-(49 * 3600)), u"2 gün önce"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(agoText(c.time, now), c.text) << (c.time ? c.time->toString() : u"none"_s).toStdString();
}

// One decimal is kept even for whole numbers, with a comma. Values are rounded, so 0.06 becomes
// 0,1, and a missing value gives an empty text.
TEST(OneDecimal, Table)
{
    EXPECT_EQ(oneDecimal(std::nullopt), u""_s);
    EXPECT_EQ(oneDecimal(12.54), u"12,5"_s);
    EXPECT_EQ(oneDecimal(12.0), u"12,0"_s);
    EXPECT_EQ(oneDecimal(0.06), u"0,1"_s);
}

TEST(LiveStates, FromEpochsWithCoefficient)
{
    const qint64 now = 1'800'000'000;
    // Numbers go in as text, and the row carries its own current time in ZAMAN_EPOCH, so the state
    // can be worked out without reading a clock.
    auto row = [&](const char* id, qint64 hello, qint64 part, const char* target, const char* k) {
        QVariantMap m{{u"MACHINEID"_s, QString::fromLatin1(id)},
                      {u"LASTHELLO_EPOCH"_s, QString::number(hello)},
                      {u"LASTPARTDATE_EPOCH"_s, QString::number(part)},
                      {u"ZAMAN_EPOCH"_s, QString::number(now)},
                      {u"ORTALAMA"_s, u"1000"_s},
                      {u"TARGETDURATION"_s, QString::fromLatin1(target)}};
        // A null pointer stores a null value under the key; the column stays present in the row.
        if (k)
            m.insert(u"KATSAYI"_s, QString::fromLatin1(k));
        else
            m.insert(u"KATSAYI"_s, QVariant());
        return RowValues::fromMap(m);
    };
    struct Case {
        RowValues row;
        MachineState state;
    };
    // Gray is expected after 61 seconds without a hello although the last part is only 5 seconds
    // old, so the missing hello outranks the part. For the others the wait is held against target
    // times coefficient: 35 is over 20 × 1 but within 20 × 2 = 40.
    const std::vector<Case> cases = {
        {row("gray", now - 61, now - 5, "20", "1"), MachineState::gray},
        {row("red", now, now - 35, "20", "1"), MachineState::red},
        // the same wait is within the target once the coefficient 2 doubles it
        {row("k2", now, now - 35, "20", "2"), MachineState::green},
        // coefficient 0, null or text count as 1
        {row("k0", now, now - 35, "20", "0"), MachineState::red},
        {row("knull", now, now - 35, "20", nullptr), MachineState::red},
        {row("kbad", now, now - 35, "20", "x"), MachineState::red},
        {row("green", now, now - 5, "20", "1"), MachineState::green},
    };
    Rows rows;
    for (const Case& c : cases) {
        EXPECT_EQ(liveStateOfRow(c.row), c.state) << c.row.str(u"MACHINEID"_s).toStdString();
        rows << c.row;
    }
    // Each case has its own machine id, so no two rows can fall together and the sizes must agree.
    EXPECT_EQ(liveStates(rows).size(), qsizetype(cases.size()));
}

TEST(SplitRunsByDay, MidnightsLengthsAndDays)
{
    const QDateTime from = at("2026-12-12 00:00:00");
    const QDateTime now = at("2026-12-14 10:00:00");
    // The position in this list matters: pieces refer back to their run by its index.
    const QList<PartRun> runs = {
        run(u"EARLY"_s, "2026-12-10 20:00:00", "2026-12-12 01:00:00"), // starts before the first day
        run(u"A"_s, "2026-12-12 23:30:00", "2026-12-13 00:30:00"),     // across one midnight
        run(u"Z"_s, "2026-12-13 08:00:00", "2026-12-13 08:00:00"),     // no length
        run(u"M"_s, "2026-12-13 22:00:00", "2026-12-14 00:00:00"),     // ends exactly at midnight
        run(u"LONG"_s, "2026-12-13 23:00:00", "2026-12-14 01:00:30"),
    };
    // The days come newest first, one for each date from 12 to 14 December.
    const QList<RunDay> days = splitRunsByDay(runs, from, now);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].day, at("2026-12-14 00:00:00"));
    EXPECT_EQ(days[2].day, at("2026-12-12 00:00:00"));

    struct Piece {
        QString part;
        double start;
        double end;
    };
    // Flattens a day into plain tuples, so that one comparison checks parts, order and minutes
    // together.
    auto pieces = [](const RunDay& d) {
        std::vector<std::tuple<QString, double, double>> out;
        for (const RunPiece& p : d.pieces)
            out.emplace_back(p.run.partId, p.startMinute, p.endMinute);
        return out;
    };
    using T = std::vector<std::tuple<QString, double, double>>;
    // EARLY is cut at the first day's midnight, which leaves its last hour, 0 to 60. A begins at
    // 23:30, minute 23 × 60 + 30 = 1410, and is cut at 1440.
    EXPECT_EQ(pieces(days[2]), (T{{u"EARLY"_s, 0, 60}, {u"A"_s, 1410, 1440}}));
    // The rest of A opens the next day. Z has no length but keeps its place at 8 × 60 = 480, so a
    // single record still shows up.
    EXPECT_EQ(pieces(days[1]), (T{{u"A"_s, 0, 30}, {u"Z"_s, 480, 480}, {u"M"_s, 1320, 1440}, {u"LONG"_s, 1380, 1440}}));
    // Minutes are fractional: 01:00:30 is 60.5.
    EXPECT_EQ(pieces(days[0]), (T{{u"LONG"_s, 0, 60.5}})); // M adds nothing after its midnight
    // The second piece of that day is Z, which stands at index 2 in runs.
    EXPECT_EQ(days[1].pieces[1].runIndex, 2);
}

// A day without runs is still listed, with no pieces. A first day later than now gives no days.
TEST(SplitRunsByDay, SameDayAndEmpty)
{
    const QDateTime t = at("2026-12-14 10:00:00");
    const QList<RunDay> one = splitRunsByDay({}, t.addSecs(-3600), t);
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].pieces.isEmpty());
    EXPECT_TRUE(splitRunsByDay({}, t.addDays(1), t).isEmpty());
}

TEST(PieceRect, Widths)
{
    struct Case {
        double start, end, width;
        QRectF rect;
    };
    // A position is minutes / 1440 × width, so 360 on a 720 wide bar lands at 180. Minute 1439
    // would start at 719.5, where a block 3 wide would stick out, hence 717.
    const std::vector<Case> cases = {
        {0, 1440, 720, QRectF(0, 0, 720, 18)},    // a whole day fills the bar
        {360, 720, 720, QRectF(180, 0, 180, 18)}, // 06:00-12:00
        {600, 600, 720, QRectF(300, 0, 3, 18)},   // no length: 3 wide at its minute
        {1440, 1440, 720, QRectF(717, 0, 3, 18)}, // at the end: moved left inside the bar
        {1439, 1440, 720, QRectF(717, 0, 3, 18)}, // narrower than 3 widened, ends at the right edge
        {100, 200, 2, QRectF(0, 0, 2, 18)},       // bar narrower than 3: the block is the bar
        {100, 200, 0, QRectF(0, 0, 0, 18)},       // no width: nothing divides by zero
        {1000, 1440, 1, QRectF(0, 0, 1, 18)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieceRect(c.start, c.end, c.width, 18), c.rect) << c.start << " " << c.end << " " << c.width;
}

// The label is centred on its hour and then held inside the axis. On 480, hour 12 lies at 240 and
// the label starts 8 before it, at 232; hour 24 would start at 472 but is held at 464, leaving
// room for 16.
TEST(HourLabelLeft, HeldInsideTheAxis)
{
    EXPECT_EQ(hourLabelLeft(0, 480), 0);
    EXPECT_EQ(hourLabelLeft(12, 480), 232);
    EXPECT_EQ(hourLabelLeft(24, 480), 464);
    EXPECT_EQ(hourLabelLeft(24, 10), 0); // narrower than a label: never a low bound above the high one
    EXPECT_EQ(hourLabelLeft(6, 0), 0);
}

// The weekday is the first three letters of its Turkish name, so Pazartesi and Pazar both read
// Paz, and Cuma and Cumartesi both read Cum. Only the date tells them apart.
TEST(DayLabel, TurkishWeekdays)
{
    EXPECT_EQ(dayLabel(QDate(2026, 12, 14)), u"14.12 Paz"_s); // Monday
    EXPECT_EQ(dayLabel(QDate(2026, 12, 20)), u"20.12 Paz"_s); // Sunday
    EXPECT_EQ(dayLabel(QDate(2026, 12, 18)), u"18.12 Cum"_s); // Friday
    EXPECT_EQ(dayLabel(QDate(2026, 12, 19)), u"19.12 Cum"_s); // Saturday
    EXPECT_EQ(dayLabel(QDate(2026, 1, 6)), u"06.01 Sal"_s);
}

TEST(HistoryDays, ByRightsCode)
{
    const QDateTime now = at("2026-12-14 10:30:00");
    struct Case {
        QString code;
        int days;
        QString note;
        QDateTime from;
    };
    // Today counts as one of the days: 3 days back from the 14th start on the 12th, and 30 start
    // on 15 November, always at midnight. A code that is not recognised gets today only.
    const std::vector<Case> cases = {
        {u"YONETICI"_s, 30, u"son 30 gün"_s, at("2026-11-15 00:00:00")},
        {u"BIRIM AMIRI"_s, 3, u"son 3 gün"_s, at("2026-12-12 00:00:00")},
        {u"yonetici"_s, 1, u"bugün"_s, at("2026-12-14 00:00:00")}, // compared exactly
        {u""_s, 1, u"bugün"_s, at("2026-12-14 00:00:00")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(historyDays(c.code), c.days) << c.code.toStdString();
        EXPECT_EQ(historyNote(c.code), c.note);
        EXPECT_EQ(historyFrom(c.code, now), c.from);
    }
}

// The search goes back from the last run for as long as the part stays the same, and the earliest
// run reached gives the start.
TEST(ActiveSince, Table)
{
    const QDateTime now = at("2026-12-14 10:00:00");
    const PartRun a1 = run(u"A"_s, "2026-12-13 06:00:00", "2026-12-13 07:00:00");
    const PartRun b = run(u"B"_s, "2026-12-13 08:00:00", "2026-12-13 09:00:00");
    const PartRun a2 = run(u"A"_s, "2026-12-14 06:00:00", "2026-12-14 07:00:00");
    PartRun a3 = run(u"A"_s, "2026-12-14 08:00:00", "2026-12-14 09:00:00");
    a3.coeff = 2.0; // coefficients and gaps do not split the walk

    EXPECT_FALSE(activeSince({}, u"A"_s));
    EXPECT_FALSE(activeSince({a1, b}, u"A"_s)); // the last run is another part (assigned after the last record)

    // Run b stops the walk, so the start at a2 is certain and atLeast stays false. It lies on the
    // same day as now, so the text shows the time alone.
    const auto trailing = activeSince({a1, b, a2, a3}, u"A"_s);
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->start, a2.start);
    EXPECT_FALSE(trailing->atLeast);
    EXPECT_EQ(activeSinceText(*trailing, now), u"06:00'den beri"_s);

    // Here the walk reaches the first run without meeting another part. The real start may be
    // earlier, so the text says "en az", and it adds the date because that day is not today.
    const auto whole = activeSince({a1, a2, a3}, u"A"_s);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->atLeast);
    EXPECT_EQ(activeSinceText(*whole, now), u"en az 13.12 06:00'den beri"_s);

    // An empty part id is matched like any other.
    const auto empty = activeSince({run(u""_s, "2026-12-14 08:00:00", "2026-12-14 09:00:00")}, u""_s);
    ASSERT_TRUE(empty);
}

// Stored text uses a decimal point, while the shown suffix uses a comma. The suffix is empty for 1
// and for a missing coefficient, but 0 is shown because it changes the count.
TEST(CoeffTexts, Table)
{
    EXPECT_EQ(coeffOfText(u"1.5"_s), 1.5);
    EXPECT_FALSE(coeffOfText(std::nullopt));
    EXPECT_FALSE(coeffOfText(u"abc"_s));
    EXPECT_EQ(coeffSuffix(1.0), u""_s);
    EXPECT_EQ(coeffSuffix(std::nullopt), u""_s);
    EXPECT_EQ(coeffSuffix(1.5), u" · ×1,5"_s);
    EXPECT_EQ(coeffSuffix(0), u" · ×0"_s);
}

TEST(FilterParts, IdOrTextCaseBlind)
{
    // The texts contain ş and İ, so they must be read as UTF-8; Latin-1 would garble them.
    auto part = [](const char* id, const char* text) {
        Part p;
        p.partId = QString::fromUtf8(id);
        p.text = QString::fromUtf8(text);
        return p;
    };
    const QList<Part> parts = {part("AB-100", "Flanş"), part("C-1", "Abkant sac"), part("D-2", "Mil"),
                               part("I-7", "İnce pim")};
    auto ids = [](const QList<Part>& list) {
        QStringList out;
        for (const Part& p : list)
            out << p.partId;
        return out;
    };
    EXPECT_EQ(ids(filterParts(parts, u"  ab "_s)), (QStringList{u"AB-100"_s, u"C-1"_s}));
    EXPECT_EQ(ids(filterParts(parts, u"   "_s)).size(), 4);
    // The dotted capital İ has to match a plain i, although Unicode's simple case folding keeps
    // the two apart.
    EXPECT_EQ(ids(filterParts(parts, u"ince"_s)), (QStringList{u"I-7"_s}));
    EXPECT_TRUE(filterParts(parts, u"zz"_s).isEmpty());
}

TEST(MachinesPerPart, InMachineOrderWithoutEmpty)
{
    auto m = [](const char* text, const char* part) {
        AssignMachine a;
        a.machineText = QString::fromLatin1(text);
        a.lastPart = QString::fromLatin1(part);
        return a;
    };
    // CNC 2 has no part and must not create an entry under the empty key. The names under A keep
    // the order of the machines.
    const auto map = machinesPerPart({m("CNC 1", "A"), m("CNC 2", ""), m("CNC 3", "A"), m("Pres", "B")});
    EXPECT_EQ(map.value(u"A"_s), (QStringList{u"CNC 1"_s, u"CNC 3"_s}));
    EXPECT_EQ(map.value(u"B"_s), (QStringList{u"Pres"_s}));
    EXPECT_FALSE(map.contains(u""_s));
}

// Equal to the target is not slower. A target of 0 or a missing value on either side gives nothing
// to compare, so the answer is false.
TEST(SlowerThanTarget, Table)
{
    EXPECT_TRUE(slowerThanTarget(21, 20));
    EXPECT_FALSE(slowerThanTarget(20, 20));
    EXPECT_FALSE(slowerThanTarget(50, 0));
    EXPECT_FALSE(slowerThanTarget(50, std::nullopt));
    EXPECT_FALSE(slowerThanTarget(std::nullopt, 20));
}

} // namespace
