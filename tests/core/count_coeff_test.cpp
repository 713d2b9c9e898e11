/*
 * Checks how counts, their units and piece coefficients are read from rows, added up and turned
 * into Turkish text with a decimal comma. A row gives a format of unit and decimals, the totals
 * collect amounts by unit under such formats, and the printed text follows from both. Coefficients
 * go the other way as well: typed text is parsed, rounded to four decimals and refused when it is
 * not positive or does not fit its column. Rounding works on the exact binary value of the double,
 * which is why several expected texts look off by one digit.
 */
#include "core/count_coeff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// A result row as the data layer gives it: column → text or null.
struct FakeRow {
    std::map<QString, std::optional<QString>> values;
    std::optional<QString> value(const QString& column) const
    {
        // A column that is absent and a column that holds null both come back as nullopt, so the
        // code under test cannot tell them apart.
        const auto it = values.find(column);
        return it == values.end() ? std::nullopt : it->second;
    }
};

TEST(CountFormatTest, OfRowCleansUnitAndClampsDecimals)
{
    struct Case {
        std::optional<QString> unit, decimals;
        QString wantUnit;
        int wantDecimals;
    };
    // The unit is trimmed, and a blank or null one becomes "adet". Decimals are held within 0 to
    // 4, so 7 gives 4 and -1 gives 0. Text that is no whole number gives 0, even "2.0".
    const std::vector<Case> cases{
        {u"kg"_s, u"2"_s, u"kg"_s, 2},
        {u"  kg "_s, u"1"_s, u"kg"_s, 1},
        {u"   "_s, u"7"_s, u"adet"_s, 4},
        {std::nullopt, u"-1"_s, u"adet"_s, 0},
        {u"adet"_s, std::nullopt, u"adet"_s, 0},
        {u"adet"_s, u"2.0"_s, u"adet"_s, 0},
        {u"adet"_s, u"iki"_s, u"adet"_s, 0},
        {u"adet"_s, u""_s, u"adet"_s, 0},
        {u"m"_s, u"4"_s, u"m"_s, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.unit.value_or(u"<null>"_s) + u" / "_s + c.decimals.value_or(u"<null>"_s)).toStdString());
        FakeRow row;
        row.values[u"UNIT"_s] = c.unit;
        // A null here leaves the column out of the row, while a null unit above is stored under
        // its key, so both kinds of absence are tried.
        if (c.decimals)
            row.values[u"COUNTDECIMALS"_s] = c.decimals;
        const CountFormat f = CountFormat::ofRow(row);
        EXPECT_EQ(f.unit(), c.wantUnit);
        EXPECT_EQ(f.decimals(), c.wantDecimals);
    }
    EXPECT_EQ(CountFormat(), CountFormat(0, u"adet"_s));
}

TEST(CountFormatTest, FormatRoundsExactHalvesAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        QString want;
    };
    // Halves that a double holds exactly show the rule: 0.125 to two decimals is 0,13, where
    // rounding to even would give 0,12. Whole parts are printed without a thousands separator.
    const std::vector<Case> cases{
        {12.5, 2, u"12,50"_s},
        {2.5, 0, u"3"_s},
        {0.5, 0, u"1"_s},
        {-0.5, 0, u"-1"_s},
        {-2.5, 0, u"-3"_s},
        {0.125, 2, u"0,13"_s},
        {-0.125, 2, u"-0,13"_s},
        {1.5, 0, u"2"_s},
        {1.005, 2, u"1,00"_s}, // really 1.00499999…: no half, so it rounds down
        {0.0001, 4, u"0,0001"_s},
        {0.00005, 4, u"0,0001"_s}, // 0.0000500000000000000024 is just above the half
        {1234567.0, 0, u"1234567"_s},
        {-3.0, 1, u"-3,0"_s},
        {0.0, 3, u"0,000"_s},
        {99.995, 2, u"100,00"_s}, // 99.99500000000000454… is above the half
        {2.675, 2, u"2,67"_s},    // 2.67499999… is below it
        {-0.04, 1, u"0,0"_s},     // rounds to zero: no minus sign
        {-0.4, 0, u"0"_s},
        {-0.0, 2, u"0,00"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.value, 'g', 17).toStdString() + " / " + std::to_string(c.decimals));
        EXPECT_EQ(CountFormat(c.decimals, u"adet"_s).format(c.value), c.want);
    }
}

TEST(CountFormatTest, WithUnitAndTurkishUnitLabel)
{
    EXPECT_EQ(CountFormat(0, u"adet"_s).withUnit(12), u"12 adet"_s);
    EXPECT_EQ(CountFormat(1, u"kg"_s).withUnit(3.25), u"3,3 kg"_s);
    EXPECT_EQ(CountFormat(0, u"adet"_s).unitLabel(), u"ADET"_s);
    EXPECT_EQ(CountFormat(0, u"kilo"_s).unitLabel(), u"KİLO"_s);
    EXPECT_EQ(CountFormat(0, u"ılık"_s).unitLabel(), u"ILIK"_s);
}

TEST(UnitTotalsTest, SameUnitAddsAndKeepsLargestDecimals)
{
    UnitTotals t;
    EXPECT_TRUE(t.isEmpty());
    // With nothing added the text is empty, not a zero, as there is no unit to print it with.
    EXPECT_EQ(t.format(), QString());
    EXPECT_FALSE(t.singleUnit());
    t.add(CountFormat(0, u"adet"_s), 10);
    t.add(CountFormat(2, u"adet"_s), 2.25);
    ASSERT_TRUE(t.single());
    // The sum is 10 + 2.25 = 12.25 and the decimals are the larger of 0 and 2, so the fraction
    // brought in by the second amount is not rounded away.
    EXPECT_DOUBLE_EQ(t.single()->first, 12.25);
    EXPECT_EQ(t.single()->second, 2);
    EXPECT_EQ(t.singleUnit(), u"adet"_s);
    EXPECT_EQ(t.format(), u"12,25 adet"_s);
    EXPECT_EQ(t.formatCompact(), u"12,25"_s);
    EXPECT_EQ(t.toString(), u"12,25 adet"_s);
}

TEST(UnitTotalsTest, UnitsAreNeverAddedTogether)
{
    UnitTotals t;
    t.add(CountFormat(0, u"adet"_s), 120);
    t.add(CountFormat(1, u"kg"_s), 3.5);
    // Adding zero to a unit already present changes neither its sum nor its place: units stay in
    // the order they were first added.
    t.add(CountFormat(0, u"adet"_s), 0);
    EXPECT_EQ(t.units(), (QStringList{u"adet"_s, u"kg"_s}));
    EXPECT_FALSE(t.single());
    EXPECT_FALSE(t.singleUnit());
    EXPECT_EQ(t.format(), u"120 adet \u00B7 3,5 kg"_s);
    // The compact form drops the unit name only when there is a single unit; with two, the numbers
    // would mean nothing without their names.
    EXPECT_EQ(t.formatCompact(), u"120 adet \u00B7 3,5 kg"_s);
    // Units differing only in letter case are different units.
    t.add(CountFormat(0, u"Adet"_s), 1);
    EXPECT_EQ(t.units().size(), 3);
}

TEST(UnitTotalsTest, DivisorAppliesToEveryUnit)
{
    UnitTotals t;
    t.add(CountFormat(0, u"adet"_s), 120);
    EXPECT_EQ(t.format(8), u"15 adet"_s);
    EXPECT_EQ(t.formatCompact(8), u"15"_s);
    t.add(CountFormat(1, u"kg"_s), 4);
    // 120 / 8 is 15 and 4 / 8 is 0,5. The adet part is still 15 after two earlier divided prints,
    // so the divisor acts on the text and leaves the stored sums as they were.
    EXPECT_EQ(t.format(8), u"15 adet \u00B7 0,5 kg"_s);
}

TEST(UnitTotalsTest, MinusKeepsOrderAndLeavesOperandsAlone)
{
    UnitTotals a, b;
    a.add(CountFormat(0, u"adet"_s), 100);
    b.add(CountFormat(0, u"adet"_s), 30);
    b.add(CountFormat(2, u"kg"_s), 2);
    // kg exists only in b, so it counts from zero: 0 - 2 = -2. It comes after a's own units and
    // takes its two decimals from b.
    const UnitTotals d = a.minus(b);
    EXPECT_EQ(d.units(), (QStringList{u"adet"_s, u"kg"_s}));
    EXPECT_DOUBLE_EQ(d.sum(u"adet"_s), 70);
    EXPECT_DOUBLE_EQ(d.sum(u"kg"_s), -2);
    EXPECT_EQ(d.decimals(u"kg"_s), 2);
    EXPECT_EQ(d.format(), u"70 adet \u00B7 -2,00 kg"_s);
    EXPECT_DOUBLE_EQ(a.sum(u"adet"_s), 100);
    EXPECT_EQ(a.units().size(), 1);
    EXPECT_EQ(b.units().size(), 2);
}

TEST(CoefficientTest, FormatCoeff)
{
    struct Case {
        double k;
        QString want;
    };
    // At most four decimals are printed and trailing zeros after the comma are dropped, but the
    // zeros of 10 and 100 must stay.
    const std::vector<Case> cases{
        {1, u"1"_s},         {1.5, u"1,5"_s},   {0.25, u"0,25"_s},
        {10, u"10"_s},       {100, u"100"_s},   {0.0001, u"0,0001"_s},
        {2.125, u"2,125"_s}, {0.00004, u"0"_s}, {1.23456, u"1,2346"_s},
        {2.00005, u"2"_s}, // 2.00004999…: below the half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.k, 'g', 17).toStdString());
        EXPECT_EQ(formatCoeff(c.k), c.want);
    }
}

TEST(CoefficientTest, WithCoeff)
{
    // An empty name stays empty even with a coefficient, so no lone multiplication sign is shown.
    EXPECT_EQ(withCoeff(u""_s, 2.0), u""_s);
    EXPECT_EQ(withCoeff(u"X"_s, 1.0), u"X"_s);
    EXPECT_EQ(withCoeff(u"X"_s, std::nullopt), u"X"_s);
    EXPECT_EQ(withCoeff(u"X"_s, 1.25), u"X \u00D71,25"_s);
    EXPECT_EQ(withCoeff(u"P"_s, 1.5), u"P \u00D71,5"_s);
    // Only exactly 1 is left out, even when it prints as 1.
    EXPECT_EQ(withCoeff(u"P"_s, 1.00001), u"P \u00D71"_s);
}

TEST(CoefficientTest, ParseCoeff)
{
    struct Case {
        QString text;
        std::optional<double> want;
    };
    // Comma and point both work as the decimal mark, but a thousands separator is refused.
    // Rounding comes before the check for a positive value: 0,00005 becomes 0.0001 and is taken,
    // 0,00004 becomes 0 and is refused.
    const std::vector<Case> cases{
        {u"1,5"_s, 1.5},
        {u" 2 "_s, 2.0},
        {u"1.5"_s, 1.5},
        {u"1,23456"_s, 1.2346},
        {u"0,00005"_s, 0.0001},
        {u"1e-1"_s, 0.1},
        {u"0,00004"_s, std::nullopt},
        {u"-1"_s, std::nullopt},
        {u"0"_s, std::nullopt},
        {u"1.000,5"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"inf"_s, std::nullopt},
        {u"Infinity"_s, std::nullopt},
        {u"nan"_s, std::nullopt},
        {u"1e400"_s, std::nullopt},
        // The columns hold DECIMAL(10,4): what does not fit is refused, also what only rounds past it.
        {u"1e308"_s, std::nullopt},
        {u"1,7976931348623157e308"_s, std::nullopt},
        {u"1000000"_s, std::nullopt},
        {u"999999,99996"_s, std::nullopt},
        {u"999999,9999"_s, 999999.9999},
        {u"999999,99994"_s, 999999.9999},
        {u"1,5 x"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto got = parseCoeff(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.want);
        }
    }
}

TEST(CoefficientTest, TooLargeForTheColumnsIsToldApart)
{
    for (const char* text : {"1e308", "1000000", "999999,99996"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(coeffTooLarge(QString::fromUtf8(text)));
    }
    // These are either in range or wrong for another reason. A huge negative number, zero and
    // plain words are refused by the parser too, but the message about the upper limit would not
    // fit them.
    for (const char* text : {"999999,9999", "2", "0", "-1e308", "abc", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(coeffTooLarge(QString::fromUtf8(text)));
    }
    EXPECT_EQ(coeffTooLargeText(), u"Katsayı en fazla 999999,9999 olabilir."_s);
}

TEST(CoefficientTest, FormatAndParseRoundTrip)
{
    // Each value has at most four decimals, so printing loses nothing and the parser must return
    // the same number.
    for (const double k : {1.0, 1.5, 0.25, 2.125, 0.0001, 12.3456, 1000.0}) {
        SCOPED_TRACE(k);
        const auto back = parseCoeff(formatCoeff(k));
        ASSERT_TRUE(back);
        EXPECT_DOUBLE_EQ(*back, k);
    }
}

} // namespace
