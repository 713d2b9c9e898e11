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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseSqlDateTime(c.text), c.want);
    }
}

TEST(RowTimeTest, NullOrUnreadableColumnFailsWithAFormatError)
{
    const RowValues row = RowValues::fromMap({{u"A"_s, u"2024-03-01"_s}, {u"B"_s, QVariant()}, {u"C"_s, u"dün"_s}});
    EXPECT_EQ(dateTimeOf(row, u"A"_s), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_THROW(dateTimeOf(row, u"B"_s), RowFormatError);
    EXPECT_THROW(dateTimeOf(row, u"C"_s), RowFormatError);
    EXPECT_THROW(dateTimeOf(row, u"MISSING"_s), RowFormatError);
}

} // namespace
