// The one reading of shift times in the program, and its way back to text.
#include "core/shift.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

TEST(Shift, MinuteReadsEveryShiftText)
{
    const std::pair<QString, int> cases[] = {
        {u"07:30"_s, 450},
        {u"7:5"_s, 425},
        {u"8"_s, 480},
        {u"08:30:15"_s, 510},
        {u""_s, 0},
        {u"abc"_s, 0},
        {u"x:30"_s, 30},
        {u"22:30"_s, 1350},
        {u" 7"_s, 420},
        {u"25:00"_s, 1500},
        {u"24:00"_s, 1440},
        {u"7:3a"_s, 420},
        {u" 8 : 15 "_s, 495},
        {u"+6:00"_s, 360},
        // a signed hour is a whole number like any other: the personnel pages once read it as 0
        {u"-5:00"_s, -300},
        {u"99999999999999999999:00"_s, 0},
    };
    for (const auto& [text, minutes] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(minute(text), minutes);
    }
}

TEST(Shift, HhmmAndAcrossMidnight)
{
    const std::pair<int, QString> cases[] = {{0, u"00:00"_s}, {75, u"01:15"_s}, {1440, u"24:00"_s}, {450, u"07:30"_s}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(hhmm(minutes), text) << minutes;
    EXPECT_TRUE((Shift{u"Gece"_s, minute(u"22:00"_s), minute(u"06:00"_s)}).acrossMidnight());
    EXPECT_TRUE((Shift{u"Tam"_s, 360, 360}).acrossMidnight()); // a 24-hour shift
    EXPECT_FALSE((Shift{u"Sabah"_s, 480, 960}).acrossMidnight());
}
