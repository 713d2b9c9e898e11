/*
 * Checks how a machine's state is decided from the age of its last sign of life and of its last
 * part, and how coefficients and state names are read. A sign of life more than 60 seconds away
 * from now, in either direction, makes the machine gray whatever else is known. After that the
 * part's age must stay within a limit drawn from the target, if there is one, and within another
 * drawn from the average; passing either makes it red. Now is an argument, so the table can sit
 * exactly on each boundary.
 */
#include "core/machine_state.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace talvoro;

namespace {

const char* nameOf(MachineState s)
{
    // Static, so the returned pointer stays valid after the call. The words are indexed by the
    // enum's number and must keep its order.
    static const QByteArray names[] = {"green", "red", "gray"};
    return names[int(s)].constData();
}

// The three times are in whole seconds on one scale. A target of zero or below means that there is
// none.
struct StateCase {
    const char* what;
    qint64 hello;
    qint64 lastPart;
    qint64 now;
    double average;
    double target;
    MachineState expected;
};

const qint64 kNow = 1'700'000'000;

// T, the limit from the target, is 2 times the target up to 10, 1.5 times up to 20, 1.3 times up
// to 30, plus 10 seconds up to 60 and 1.1 times above. A, from the average, is doubled up to 10,
// plus 20 up to 60 and 1.1 times above. The limits do not rise steadily: target 60 allows 70
// seconds, 61 only 67.1.
TEST(DecideState, TierBoundaries)
{
    // The rounded target picks the tier, but the unrounded one is multiplied: 10.4 gives 20.8.
    // With 10.5 the tier is that of 10 and T is 21; rounding up to 11 would give 15.75 and turn
    // that row red. In the last row the hello is 0 seconds old and the target is skipped, but A is
    // -1.1, which an age of 0 already exceeds.
    const std::vector<StateCase> cases = {
        {"hello 60 s old is alive", kNow - 60, kNow, kNow, 10, 0, MachineState::green},
        {"hello 61 s old is off", kNow - 61, kNow, kNow, 10, 0, MachineState::gray},
        {"hello 61 s in the future is off", kNow + 61, kNow, kNow, 10, 0, MachineState::gray},
        {"hello 0 is decades away", 0, kNow, kNow, 10, 0, MachineState::gray},
        {"avg 10, part 60 s ago", kNow, kNow - 60, kNow, 10, 0, MachineState::red},
        {"avg 10, part 20 s ago (A = 20)", kNow, kNow - 20, kNow, 10, 0, MachineState::green},
        {"avg 10, part 21 s ago", kNow, kNow - 21, kNow, 10, 0, MachineState::red},
        {"target 20 avg 30, 30 s: within T = 30, A = 50", kNow, kNow - 30, kNow, 30, 20, MachineState::green},
        {"target 20 avg 30, 31 s: target check", kNow, kNow - 31, kNow, 30, 20, MachineState::red},
        {"target 20 avg 30, 100 s", kNow, kNow - 100, kNow, 30, 20, MachineState::red},
        // Target tiers, average kept out of the way (A = 1100).
        {"target 10: T 20 at 20", kNow, kNow - 20, kNow, 1000, 10, MachineState::green},
        {"target 10: T 20 at 21", kNow, kNow - 21, kNow, 1000, 10, MachineState::red},
        {"target 10.4 rounds to 10: T 20.8 at 20", kNow, kNow - 20, kNow, 1000, 10.4, MachineState::green},
        {"target 10.4: T 20.8 at 21", kNow, kNow - 21, kNow, 1000, 10.4, MachineState::red},
        {"target 10.5 rounds to 10: T 21 at 21", kNow, kNow - 21, kNow, 1000, 10.5, MachineState::green},
        {"target 11: T 16.5 at 16", kNow, kNow - 16, kNow, 1000, 11, MachineState::green},
        {"target 11: T 16.5 at 17", kNow, kNow - 17, kNow, 1000, 11, MachineState::red},
        {"target 20: T 30 at 30", kNow, kNow - 30, kNow, 1000, 20, MachineState::green},
        {"target 20: T 30 at 31", kNow, kNow - 31, kNow, 1000, 20, MachineState::red},
        {"target 21: T 27.3 at 27", kNow, kNow - 27, kNow, 1000, 21, MachineState::green},
        {"target 21: T 27.3 at 28", kNow, kNow - 28, kNow, 1000, 21, MachineState::red},
        {"target 30: T 39 at 39", kNow, kNow - 39, kNow, 1000, 30, MachineState::green},
        {"target 30: T 39 at 40", kNow, kNow - 40, kNow, 1000, 30, MachineState::red},
        {"target 31: T 41 at 41", kNow, kNow - 41, kNow, 1000, 31, MachineState::green},
        {"target 31: T 41 at 42", kNow, kNow - 42, kNow, 1000, 31, MachineState::red},
        {"target 60: T 70 at 70", kNow, kNow - 70, kNow, 1000, 60, MachineState::green},
        {"target 60: T 70 at 71", kNow, kNow - 71, kNow, 1000, 60, MachineState::red},
        {"target 61: T 67.1 at 67", kNow, kNow - 67, kNow, 1000, 61, MachineState::green},
        {"target 61: T 67.1 at 68", kNow, kNow - 68, kNow, 1000, 61, MachineState::red},
        {"target 100: T 110 at 110", kNow, kNow - 110, kNow, 1000, 100, MachineState::green},
        {"target 100: T 110 at 111", kNow, kNow - 111, kNow, 1000, 100, MachineState::red},
        // Average tiers, no target.
        {"avg 11: A 31 at 31", kNow, kNow - 31, kNow, 11, 0, MachineState::green},
        {"avg 11: A 31 at 32", kNow, kNow - 32, kNow, 11, 0, MachineState::red},
        {"avg 60: A 80 at 80", kNow, kNow - 80, kNow, 60, 0, MachineState::green},
        {"avg 60: A 80 at 81", kNow, kNow - 81, kNow, 60, 0, MachineState::red},
        {"avg 61: A 67.1 at 67", kNow, kNow - 67, kNow, 61, 0, MachineState::green},
        {"avg 61: A 67.1 at 68", kNow, kNow - 68, kNow, 61, 0, MachineState::red},
        {"avg 0, part now", kNow, kNow, kNow, 0, 0, MachineState::green},
        {"avg 0, part 1 s ago", kNow, kNow - 1, kNow, 0, 0, MachineState::red},
        {"avg -1: A -1.1, part now", kNow, kNow, kNow, -1, 0, MachineState::red},
        {"within target but over average", kNow, kNow - 25, kNow, 2, 20, MachineState::red},
        {"part 100 s in the future, avg 100", kNow, kNow + 100, kNow, 100, 0, MachineState::green},
        {"negative target skips the target check", kNow, kNow - 15, kNow, 10, -5, MachineState::green},
        {"all -1 (no row)", -1, -1, -1, -1, -1, MachineState::red},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as words so that a failure prints the colours. STREQ is needed because
        // EXPECT_EQ would compare the pointers.
        EXPECT_STREQ(nameOf(decideState(c.hello, c.lastPart, c.now, c.average, c.target)), nameOf(c.expected));
    }
}

TEST(RoundHalfEven, Table)
{
    // Exact halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, on the negative side
    // too. For -0.5 the sign of the zero does not matter, as -0.0 equals 0.
    const std::vector<std::pair<double, double>> cases = {
        {0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},    {10.5, 10},  {11.5, 12}, {84.5, 84}, {85.5, 86},
        {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {7, 7},     {-3.2, -3}, {-3.7, -4},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(roundHalfEven(in), out);
    }
}

struct MapRow {
    QMap<QString, std::optional<QString>> values;
    // The default makes a missing column look like a null one.
    std::optional<QString> value(const QString& c) const { return values.value(c, std::nullopt); }
};

TEST(ActiveCoeff, Table)
{
    // Whatever is not a positive number falls back to 1, so that a bad setting leaves counts
    // unscaled. Only a point is taken as the decimal mark: "1,5" gives 1. Qt reads "nan" as a
    // number, so checking that the text parsed is not enough.
    const std::vector<std::pair<std::optional<QString>, double>> cases = {
        {QStringLiteral("2.5"), 2.5}, {QStringLiteral(" 2 "), 2.0}, {QStringLiteral("0"), 1.0},
        {QStringLiteral("-1"), 1.0},  {QStringLiteral("abc"), 1.0}, {QString(), 1.0},
        {std::nullopt, 1.0},          {QStringLiteral("1,5"), 1.0}, {QStringLiteral("0.5000"), 0.5},
        {QStringLiteral("nan"), 1.0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or(QStringLiteral("<null>")).toStdString());
        MapRow row;
        row.values.insert(QStringLiteral("KATSAYI"), text);
        EXPECT_DOUBLE_EQ(activeCoeff(row), expected);
    }
    EXPECT_DOUBLE_EQ(activeCoeff(MapRow{}), 1.0) << "missing column";
}

TEST(MachineStateText, LabelsAndNames)
{
    EXPECT_EQ(machineStateLabel(MachineState::green), QStringLiteral("Çalışıyor"));
    EXPECT_EQ(machineStateLabel(MachineState::red), QStringLiteral("Bekliyor"));
    EXPECT_EQ(machineStateLabel(MachineState::gray), QStringLiteral("Kapalı"));
    // Unlike the label shown to users, this name carries the type as a prefix.
    EXPECT_EQ(machineStateName(MachineState::red), QStringLiteral("MachineState.red"));
}

} // namespace
