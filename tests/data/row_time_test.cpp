/*
 * Checks how date texts from a database row become Qt values. Texts go either straight into
 * parseSqlDateTime, where failure is an empty optional, or into a row built with
 * RowValues::fromMap and read by column name through dateTimeOf and dateOf, where an unreadable
 * text is a thrown RowFormatError. The tests share no state.
 */
#include "data/row_time.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

TEST(RowTimeTest, DatabaseDateTextsReadAsLocalDateTimes)
{
    struct Case {
        QString text;
        std::optional<QDateTime> want;
    };
    // A missing time reads as midnight and missing seconds as zero, while the fraction .250000
    // becomes 250 ms. 24:00:00 is refused rather than rolled over into the next day.
    const std::vector<Case> cases{
        {u"2024-03-01"_s, QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {u"2024-03-01 10:05:07"_s, QDateTime(QDate(2024, 3, 1), QTime(10, 5, 7))},
        {u"2024-03-01 10:05:07.250000"_s, QDateTime(QDate(2024, 3, 1), QTime(10, 5, 7, 250))},
        {u"2024-03-01 10:05"_s, QDateTime(QDate(2024, 3, 1), QTime(10, 5))},
        {u"2024-02-30"_s, std::nullopt},
        {u"0000-00-00"_s, std::nullopt},
        {u"0000-00-00 00:00:00"_s, std::nullopt},
        {u"2024-03-01 24:00:00"_s, std::nullopt},
        {u"01.03.2024"_s, std::nullopt},
        {u""_s, std::nullopt},
        // The two forms the server sends are read without the full pattern; near misses of them still go
        // through it and read (or fail) as before.
        {u"2024-03-01T10:05:07"_s, QDateTime(QDate(2024, 3, 1), QTime(10, 5, 7))},
        {u" 2024-03-01 10:05:07"_s, QDateTime(QDate(2024, 3, 1), QTime(10, 5, 7))},
        {u"2024-13-01"_s, std::nullopt},
        {u"2024-03-01 10:60:00"_s, std::nullopt},
        {u"2024-03-01 10:05:0x"_s, std::nullopt},
        {u"2024-3-011"_s, std::nullopt},
        {u"2024/03/01"_s, std::nullopt},
        {u"٢٠٢٤-03-01"_s, std::nullopt}, // digits of another script are no digits here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseSqlDateTime(c.text), c.want);
    }
}

TEST(RowTimeTest, NullOrUnreadableColumnFailsWithAFormatError)
{
    // B is present but null and C holds text that is no date. A column the row lacks must fail in
    // the same way as these two.
    const RowValues row = RowValues::fromMap({{u"A"_s, u"2024-03-01"_s}, {u"B"_s, QVariant()}, {u"C"_s, u"dün"_s}});
    EXPECT_EQ(dateTimeOf(row, u"A"_s), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_THROW(dateTimeOf(row, u"B"_s), RowFormatError);
    EXPECT_THROW(dateTimeOf(row, u"C"_s), RowFormatError);
    EXPECT_THROW(dateTimeOf(row, u"MISSING"_s), RowFormatError);
}

TEST(RowTimeTest, DateOfReadsTheDayOfADateOrDateTimeColumn)
{
    // B lies one second before midnight at the end of a month, so a day shifted by rounding would
    // show as 1 April.
    const RowValues row = RowValues::fromMap({{u"A"_s, u"2024-03-01"_s},
                                              {u"B"_s, u"2024-03-31 23:59:59"_s},
                                              {u"C"_s, QVariant()},
                                              {u"D"_s, u"2024-02-30"_s},
                                              {u"E"_s, u"dün"_s}});
    EXPECT_EQ(dateOf(row, u"A"_s), QDate(2024, 3, 1));
    EXPECT_EQ(dateOf(row, u"B"_s), QDate(2024, 3, 31));
    // D has the shape of a date but names no real day; it must throw instead of giving an invalid
    // QDate.
    for (const QString& column : {u"C"_s, u"D"_s, u"E"_s, u"MISSING"_s}) {
        SCOPED_TRACE(column.toStdString());
        EXPECT_THROW(dateOf(row, column), RowFormatError);
    }
}

} // namespace
