/*
 * Exercises the conversions between Qt values and the texts exchanged with the database. In one
 * direction, rows built by RowValues::fromMap are read back as numbers, texts and null flags,
 * partly compared with the free functions intOfText and dblOfText. In the other, dates are
 * formatted and named parameters are written into a statement by substituteParameters. bindList
 * prepares that last step: it adds values to the parameter map and returns the placeholder names
 * the statement has to contain.
 */
#include "data/database.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

TEST(RowValues, ReadHelpers)
{
    struct Case {
        QVariant value;
        qint64 whole;
        double real;
    };
    // Whole reads round halves away from zero: 12.5 gives 13 and -2.5 gives -3. Text that is no
    // plain number reads as 0 without failing. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so the whole read must keep it without passing through a double, while the real read
    // ends in 992.
    const Case cases[] = {
        {QStringLiteral("12"), 12, 12.0},
        {QStringLiteral("12.5"), 13, 12.5},
        {QStringLiteral("-2.5"), -3, -2.5},
        {QStringLiteral("2.4999"), 2, 2.4999},
        {QStringLiteral("3,5"), 0, 0.0}, // a decimal comma is not a number here
        {QStringLiteral("abc"), 0, 0.0},
        {QStringLiteral("1,000"), 0, 0.0}, // group separators are not a plain number either
        {QStringLiteral("12,345"), 0, 0.0},
        {QStringLiteral("1,234.5"), 0, 0.0},
        {QStringLiteral("1e3"), 1000, 1000.0},
        {QStringLiteral(""), 0, 0.0},
        {QStringLiteral("1.0000"), 1, 1.0},
        {QStringLiteral("9007199254740993"), 9007199254740993LL, 9007199254740992.0},
        {QVariant(), 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        const RowValues row = RowValues::fromMap({{QStringLiteral("V"), c.value}});
        EXPECT_EQ(row.intOf(QStringLiteral("V")), c.whole);
        EXPECT_DOUBLE_EQ(row.dbl(QStringLiteral("V")), c.real);
        // Null, empty and unreadable values all read as 0, so isNull is what tells a null from the
        // other two.
        EXPECT_EQ(row.isNull(QStringLiteral("V")), c.value.isNull());
    }
    // A column the row does not have reads like a null one, without an exception.
    const RowValues row = RowValues::fromMap({});
    EXPECT_TRUE(row.isNull(QStringLiteral("MISSING")));
    EXPECT_EQ(row.str(QStringLiteral("MISSING")), QString());
    EXPECT_EQ(row.intOf(QStringLiteral("MISSING")), 0);
}

// A row reads plain numbers straight from its bytes; every text must read exactly as the text path reads it.
TEST(RowValues, NumbersFromBytesMatchTheTextPath)
{
    // The texts sit at the borders of number reading: signs, blanks, a bare point, more digits
    // than a qint64 or a double can hold, overflow as in 1e400, and texts that only begin like a
    // number, such as 12a.
    const char* const texts[] = {"0",
                                 "-0",
                                 "+5",
                                 " 7 ",
                                 "007",
                                 "1.",
                                 ".5",
                                 "-",
                                 "-.5",
                                 "0.1",
                                 "-12.345",
                                 "123456789012345678",
                                 "-123456789012345678",
                                 "1234567890123456789",
                                 "99999999999999999999.5",
                                 "2.5",
                                 "-0.5",
                                 "1e400",
                                 "inf",
                                 "nan",
                                 "12a",
                                 "1.2.3",
                                 "100.0000",
                                 "0.30000000000000004",
                                 "1.7976931348623157e308"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        const RowValues row = RowValues::fromMap({{QStringLiteral("V"), text}});
        EXPECT_EQ(row.intOf(QStringLiteral("V")), intOfText(text));
        const double fromRow = row.dbl(QStringLiteral("V"));
        const double fromText = dblOfText(text);
        // NaN is unequal to itself, so for "nan" this passes only if neither path returns NaN.
        EXPECT_EQ(fromRow, fromText);
        // -0.0 compares equal to 0.0, so the sign of a zero has to be checked on its own.
        EXPECT_EQ(std::signbit(fromRow), std::signbit(fromText));
    }
}

// The cells of a row share one block: each keeps its own bytes, nulls and empty texts stay apart.
TEST(RowValues, CellsKeepTheirBytes)
{
    // A has letters that take two bytes in UTF-8 and D contains a tab, so a length counted in
    // characters or a split at tabs would damage a cell. B and C both have no bytes, yet only B is
    // null.
    const QVariantMap map{{QStringLiteral("A"), QStringLiteral("İş emri ç")},
                          {QStringLiteral("B"), QVariant()},
                          {QStringLiteral("C"), QStringLiteral("")},
                          {QStringLiteral("D"), QStringLiteral("M01\tM02")},
                          {QStringLiteral("E"), QVariant()}};
    const RowValues row = RowValues::fromMap(map);
    EXPECT_EQ(row.str(QStringLiteral("A")), QStringLiteral("İş emri ç"));
    EXPECT_TRUE(row.isNull(QStringLiteral("B")));
    EXPECT_FALSE(row.isNull(QStringLiteral("C")));
    // An empty QString equals a null one, so this shows that the optional is filled, not which
    // kind of empty text it holds.
    EXPECT_EQ(row.value(QStringLiteral("C")), std::optional<QString>(QString()));
    EXPECT_EQ(row.str(QStringLiteral("D")), QStringLiteral("M01\tM02"));
    EXPECT_TRUE(row.isNull(QStringLiteral("E")));
    // The round trip has to give nulls back as empty QVariants and not as empty texts, or the maps
    // would differ.
    EXPECT_EQ(row.toMap(), map);
    const RowValues copy = row;
    EXPECT_EQ(copy.str(QStringLiteral("A")), QStringLiteral("İş emri ç"));
    EXPECT_EQ(copy.columns(), row.columns());
}

TEST(SqlDates, ZeroPaddedAndSecondsDropped)
{
    EXPECT_EQ(sqlDate(QDate(2026, 3, 7)), QStringLiteral("2026-03-07"));
    EXPECT_EQ(sqlDate(QDate(987, 12, 31)), QStringLiteral("0987-12-31"));
    // Milliseconds are cut off, not rounded: 08:05:09.999 stays at second 09.
    EXPECT_EQ(sqlDateTime(QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9, 999))), QStringLiteral("2026-03-07 08:05:09"));
    EXPECT_EQ(sqlDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))), QStringLiteral("2026-12-31 23:59:59"));
}

TEST(Parameters, SubstitutionFindsPlaceholdersOnlyOutsideLiterals)
{
    // The escaping is passed in as a function, so no connection is needed here. It only doubles
    // backslashes and single quotes; the quotes around a text value come from
    // substituteParameters.
    const auto escape = [](const QByteArray& b) {
        QByteArray out = b;
        out.replace('\\', "\\\\").replace('\'', "''");
        return out;
    };
    struct Case {
        const char* statement;
        const char* expected;
    };
    // The value of A itself contains ":B". It must stay as it is, which a separate replacing pass
    // for each parameter would break by putting 5 inside the text.
    const QVariantMap params{{QStringLiteral("A"), QStringLiteral("x:B'y")}, {QStringLiteral("B"), 5}};
    // Both \' and '' are quotes inside a literal; taking either for its end would expose the :A
    // that follows. The colon of := starts no placeholder, and in :B:B the second colon ends the
    // first name.
    const Case cases[] = {
        {"SELECT :A, :B", "SELECT 'x:B''y', 5"},
        {"SELECT ':A', \":B\", `:A`", "SELECT ':A', \":B\", `:A`"},
        {"SELECT 'it\\'s :A', :B", "SELECT 'it\\'s :A', 5"},
        {"SELECT 'a''b :A', :B", "SELECT 'a''b :A', 5"},
        {"SET @x := :B", "SET @x := 5"},
        {"SELECT :B:B", "SELECT 55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(substituteParameters(QString::fromUtf8(c.statement), params, escape), QByteArray(c.expected));
    }
    // A placeholder without a parameter stays in the statement unchanged.
    EXPECT_EQ(substituteParameters(QStringLiteral("SELECT ':A' :C"), {}, escape), QByteArray("SELECT ':A' :C"));
}

TEST(Parameters, InListsBindEveryValueUnderAWholeName)
{
    // Eleven values: ":M1" must not swallow the start of ":M10" when the statement is filled in.
    QStringList ids;
    for (int i = 0; i < 11; ++i)
        ids << u"K%1"_s.arg(i);
    QVariantMap params{{u"DAY"_s, u"2026-12-15"_s}};
    // bindList adds the values to params and returns only the names, so both must reach the same
    // statement.
    const QString names = bindList(ids, u"M"_s, params);
    EXPECT_TRUE(names.startsWith(u":M0, :M1, :M2"_s));
    EXPECT_TRUE(names.endsWith(u":M9, :M10"_s));
    EXPECT_EQ(params.size(), 12); // the caller's own parameter kept
    const auto plain = [](const QByteArray& b) { return b; };
    // If :M1 were matched inside :M10, the list would end in 'K1'0.
    EXPECT_EQ(substituteParameters(u"IN ("_s + names + u")"_s, params, plain),
              QByteArray("IN ('K0', 'K1', 'K2', 'K3', 'K4', 'K5', 'K6', 'K7', 'K8', 'K9', 'K10')"));
    // Two lists in one statement under two prefixes.
    const QString people = bindList(QStringList{u"7"_s}, u"P"_s, params);
    // Numbering starts at 0 again, so only the different prefix keeps the entries of the first
    // list from being overwritten.
    EXPECT_EQ(people, u":P0"_s);
    EXPECT_EQ(params.value(u"P0"_s), QVariant(u"7"_s));
    EXPECT_EQ(params.value(u"M10"_s), QVariant(u"K10"_s));
    // Put between the brackets of an IN, this empty text would leave IN (), which standard SQL
    // does not accept.
    EXPECT_TRUE(bindList(QStringList{}, u"E"_s, params).isEmpty());
}

} // namespace
