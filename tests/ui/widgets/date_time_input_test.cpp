/*
 * Drives the date and time field through its editor, its actions, its picker dialogs and setValue,
 * then checks what it reports and what it shows. The clock is fixed for each test, so relative
 * words and short dates resolve to known days. A spy on the changed signal records the reports,
 * and reports() turns them into pairs of value and validity. Typing, clearing and picking are
 * expected to report, while a value handed in by the owner may change the text but must stay
 * silent.
 */
#include "ui/widgets/date_time_input.h"

#include "core/clock.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace talvoro;

namespace {

// The day after a leap day, so "dün" has to cross a month end and gives 29 February 2024.
const QDateTime kNow(QDate(2024, 3, 1), QTime(10, 0));

class DateTimeInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the test body builds a field, so parsing and the pickers see the fixed time
        // from the start.
        Clock::setForTesting([] { return kNow; });
    }
    // The clock override is shared by the whole process; without the reset it would leak into
    // later tests.
    void TearDown() override { Clock::resetForTesting(); }
};

struct Report {
    std::optional<QDateTime> value;
    bool valid;
};

// Reads argument 0 as the value and argument 1 as the validity flag, so it fits only a spy on
// changed. The result is in emission order, and calling last() on it needs at least one recorded
// report.
QList<Report> reports(const QSignalSpy& spy)
{
    QList<Report> out;
    for (const QList<QVariant>& args : spy)
        out.append({args.at(0).value<std::optional<QDateTime>>(), args.at(1).toBool()});
    return out;
}

// Types over the whole text, one key event per character (Turkish letters included, which QTest's key
// clicks do not take).
void type(DateTimeInput& input, const QString& text)
{
    // With everything selected, the first character replaces the old text and the following ones
    // are added after it.
    input.editor()->selectAll();
    // An empty text has no character to send, so one Backspace deletes the selection instead.
    if (text.isEmpty()) {
        QTest::keyClick(input.editor(), Qt::Key_Backspace);
        return;
    }
    // Each character is an edit of its own, so half-typed texts can be reported on the way;
    // callers read the last report or clear the spy afterwards.
    for (const QChar ch : text) {
        // The line edit inserts the text carried by the event, so the key code can stay unknown.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(input.editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(input.editor(), &release);
    }
}

} // namespace

TEST_F(DateTimeInputTest, TypedTextsAreParsedOnEveryEditAndNeverRewritten)
{
    struct Case {
        QString typed;
        std::optional<QDateTime> value;
    };
    const std::optional<QDateTime> none;
    // A time alone means today, and a date without a year takes the current one: "24.11 07:30"
    // gives 24 November 2024. The hour may have one digit but the minute needs two, so "7:5"
    // fails. The day word may start with a capital but not be all capitals, a day word without a
    // time is not enough, and 30 February is refused as no real date.
    const Case cases[] = {
        {u"07:30"_s, QDateTime(QDate(2024, 3, 1), QTime(7, 30))},
        {u"7:30:15"_s, QDateTime(QDate(2024, 3, 1), QTime(7, 30, 15))},
        {u"dün 17:30"_s, QDateTime(QDate(2024, 2, 29), QTime(17, 30))},
        {u"Dün 17:30"_s, QDateTime(QDate(2024, 2, 29), QTime(17, 30))},
        {u"bugün   08:00"_s, QDateTime(QDate(2024, 3, 1), QTime(8, 0))},
        {u"yarın 23:59"_s, QDateTime(QDate(2024, 3, 2), QTime(23, 59))},
        {u"24.11 07:30"_s, QDateTime(QDate(2024, 11, 24), QTime(7, 30))},
        {u"24.11.2023 07:30:05"_s, QDateTime(QDate(2023, 11, 24), QTime(7, 30, 5))},
        {u"7:5"_s, none},
        {u"bugün"_s, none},
        {u"30.02 10:00"_s, none},
        {u"YARIN 08:00"_s, none},
        {u"dün 24.11 07:30"_s, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        DateTimeInput input(u"Başlangıç"_s, std::nullopt);
        QSignalSpy spy(&input, &DateTimeInput::changed);
        input.show();
        type(input, c.typed);
        // Guards last() below, which must not be called on an empty list.
        ASSERT_FALSE(spy.isEmpty());
        const Report last = reports(spy).last();
        EXPECT_EQ(last.value, c.value);
        // None of these texts is blank, so a missing value always goes with an invalid report
        // here.
        EXPECT_EQ(last.valid, c.value.has_value());
        EXPECT_EQ(input.text(), c.typed); // never rewritten while typing
        if (c.value)
            EXPECT_EQ(input.errorText(), std::nullopt);
        else
            EXPECT_EQ(input.errorText(), std::optional<QString>(u"Örnek: 07:30, dün 17:30, 24.11 07:30"_s));
    }
}

TEST_F(DateTimeInputTest, EmptyFieldDependsOnAllowEmptyAndTheClearButtonFollowsIt)
{
    struct Case {
        bool allowEmpty;
        bool valid;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {false, false, u"Tarih ve saat girilmeli."_s},
        {true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowEmpty);
        // Starts with a value, so that emptying the field is a real edit and the clear button has
        // a text to act on.
        DateTimeInput input(u"Bitiş"_s, QDateTime(QDate(2024, 2, 20), QTime(6, 0)), c.allowEmpty,
                            u"Yok (devam ediyor)"_s);
        input.show();
        EXPECT_EQ(input.text(), u"20.02.2024 06:00"_s);
        EXPECT_EQ(input.clearAction()->isVisible(), c.allowEmpty);
        QSignalSpy spy(&input, &DateTimeInput::changed);
        type(input, QString());
        // Backspace over the full selection is a single edit, hence exactly one report.
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(reports(spy).last().value, std::nullopt);
        EXPECT_EQ(reports(spy).last().valid, c.valid);
        EXPECT_EQ(input.errorText(), c.error);
        EXPECT_FALSE(input.clearAction()->isVisible()); // empty text: never a clear button
        EXPECT_EQ(input.editor()->placeholderText(), u"Yok (devam ediyor)"_s);
        // Three blanks count as empty for validity, yet the text is not empty, so the clear button
        // comes back where empty is allowed.
        type(input, u"   "_s);
        EXPECT_EQ(reports(spy).last().valid, c.valid);
        EXPECT_EQ(input.clearAction()->isVisible(), c.allowEmpty); // blanks are text
    }
}

TEST_F(DateTimeInputTest, ClearReportsNoneAndEmptiesTheText)
{
    DateTimeInput input(u"Bitiş"_s, std::nullopt, true);
    input.show();
    // The minute has one digit, so the field holds an error that clearing has to remove along with
    // the text.
    type(input, u"dün 7:3"_s);
    ASSERT_TRUE(input.errorText());
    // Created after the typing, so it counts only the report made by the clear action.
    QSignalSpy spy(&input, &DateTimeInput::changed);
    ASSERT_TRUE(input.clearAction()->isVisible());
    input.clearAction()->trigger();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(reports(spy).last().value, std::nullopt);
    EXPECT_TRUE(reports(spy).last().valid);
    EXPECT_EQ(input.text(), QString());
    EXPECT_EQ(input.errorText(), std::nullopt);
    EXPECT_FALSE(input.clearAction()->isVisible());
}

TEST_F(DateTimeInputTest, OwnerRebuildKeepsTheWordingOfTheSameTimeAndReplacesAnother)
{
    DateTimeInput input(u"Başlangıç"_s, std::nullopt);
    input.show();
    // An owner that takes every valid report as its value.
    QObject::connect(&input, &DateTimeInput::changed, &input, [&input](std::optional<QDateTime> v, bool valid) {
        // Runs inside the field's own signal, while the text is still being typed. The value
        // handed back is the one the text already means, so the words must stay; otherwise "dün
        // 17:30" would turn into "29.02.2024 17:30" under the user's hands.
        if (valid)
            input.setValue(v);
    });
    type(input, u"dün 17:30"_s);
    EXPECT_EQ(input.text(), u"dün 17:30"_s);
    EXPECT_EQ(input.value(), QDateTime(QDate(2024, 2, 29), QTime(17, 30)));

    QSignalSpy spy(&input, &DateTimeInput::changed);
    // The same time from the owner: the typed words stay.
    input.setValue(QDateTime(QDate(2024, 2, 29), QTime(17, 30)));
    EXPECT_EQ(input.text(), u"dün 17:30"_s);
    // Another time: the display form replaces the text, silently.
    input.setValue(QDateTime(QDate(2024, 2, 28), QTime(6, 15, 40)));
    // The display form has no seconds, so 06:15:40 is shown as 06:15.
    EXPECT_EQ(input.text(), u"28.02.2024 06:15"_s);
    EXPECT_TRUE(spy.isEmpty());

    // An invalid text stays when the owner hands back the same value, and goes when it hands a new one.
    type(input, u"28.02 6:1"_s);
    ASSERT_TRUE(input.errorText());
    // Drops the reports of the typing, so that the final check covers only the setValue calls
    // below.
    spy.clear();
    input.setValue(QDateTime(QDate(2024, 2, 28), QTime(6, 15, 40)));
    EXPECT_EQ(input.text(), u"28.02 6:1"_s);
    EXPECT_TRUE(input.errorText());
    input.setValue(std::nullopt); // the text means nothing either: it stays
    EXPECT_EQ(input.text(), u"28.02 6:1"_s);
    // A time that differs from the value held replaces even an invalid text and takes its error
    // away.
    input.setValue(QDateTime(QDate(2024, 3, 4), QTime(22, 0)));
    EXPECT_EQ(input.text(), u"04.03.2024 22:00"_s);
    EXPECT_EQ(input.errorText(), std::nullopt);
    // The text now stands for a real time, so having no value differs from it and empties the
    // field, unlike the same call above.
    input.setValue(std::nullopt);
    EXPECT_EQ(input.text(), QString());
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(DateTimeInputTest, PickersSetTheDateThenTheTimeAndCancelChangesNothing)
{
    QWidget window;
    auto* input = new DateTimeInput(u"Başlangıç"_s, QDateTime(QDate(2024, 2, 10), QTime(14, 25, 33)), false,
                                    std::nullopt, {}, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(input, &DateTimeInput::changed);

    // Date cancelled.
    input->calendarAction()->trigger();
    // The cast gives null both when no picker is open and when it is of the other kind, so the
    // assertion after it covers both cases.
    auto* dates = qobject_cast<DatePickerDialog*>(input->openPicker());
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->calendar()->selectedDate(), QDate(2024, 2, 10));
    EXPECT_EQ(dates->calendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(dates->calendar()->maximumDate(), QDate(2025, 12, 31));
    EXPECT_EQ(dates->calendar()->locale().language(), QLocale::Turkish);
    dates->reject();
    // Keeps the event loop running until the picker is gone, since it need not vanish within
    // reject().
    QTRY_VERIFY(!input->openPicker());
    EXPECT_TRUE(spy.isEmpty());

    // Date chosen, time cancelled.
    input->openPickers();
    dates = qobject_cast<DatePickerDialog*>(input->openPicker());
    ASSERT_TRUE(dates);
    dates->calendar()->setSelectedDate(QDate(2024, 2, 12));
    dates->accept();
    // Read without running the event loop, so the time picker has to be open by the time accept()
    // returns.
    auto* times = qobject_cast<TimePickerDialog*>(input->openPicker());
    ASSERT_TRUE(times);
    // The starting value 14:25:33 reaches the time picker without its seconds.
    EXPECT_EQ(times->timeEdit()->time(), QTime(14, 25));
    EXPECT_EQ(times->timeEdit()->displayFormat(), u"HH:mm"_s);
    times->reject();
    QTRY_VERIFY(!input->openPicker());
    // The date alone is never reported: cancelling the time also drops the chosen 12 February.
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(input->text(), u"10.02.2024 14:25"_s);

    // Both chosen: the date at that hour and minute, seconds 0. The typed text is the starting point.
    type(*input, u"dün 06:45"_s);
    spy.clear();
    input->openPickers();
    dates = qobject_cast<DatePickerDialog*>(input->openPicker());
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->calendar()->selectedDate(), QDate(2024, 2, 29));
    dates->calendar()->setSelectedDate(QDate(2024, 1, 5));
    dates->accept();
    times = qobject_cast<TimePickerDialog*>(input->openPicker());
    ASSERT_TRUE(times);
    EXPECT_EQ(times->timeEdit()->time(), QTime(6, 45));
    times->timeEdit()->setTime(QTime(21, 5));
    times->accept();
    // Both dialogs together make one report, sent only once the time is accepted.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(reports(spy).last().value, QDateTime(QDate(2024, 1, 5), QTime(21, 5, 0)));
    EXPECT_TRUE(reports(spy).last().valid);
    EXPECT_EQ(input->text(), u"05.01.2024 21:05"_s);
}

TEST_F(DateTimeInputTest, PickerStartsAtNowWithoutValueAndInsideItsRange)
{
    DateTimeInput empty(u"Bitiş"_s, std::nullopt, true);
    empty.show();
    empty.openPickers();
    auto* dates = qobject_cast<DatePickerDialog*>(empty.openPicker());
    ASSERT_TRUE(dates);
    // With no value to start from, the calendar opens on the day of the fixed clock.
    EXPECT_EQ(dates->calendar()->selectedDate(), QDate(2024, 3, 1));
    dates->reject();

    DateTimeInput old(u"Bitiş"_s, QDateTime(QDate(2015, 6, 1), QTime(8, 0)));
    old.show();
    old.openPickers();
    dates = qobject_cast<DatePickerDialog*>(old.openPicker());
    ASSERT_TRUE(dates);
    // A value from 2015 lies before the earliest day on offer, so the selection moves up to that
    // day.
    EXPECT_EQ(dates->calendar()->selectedDate(), QDate(2020, 1, 1));
    dates->reject();
}

TEST_F(DateTimeInputTest, FieldGoneBeforeTheDateIsChosenOpensNoTimePicker)
{
    // Allocated on the heap, so the test can delete the window itself while a picker may still
    // exist.
    auto* window = new QWidget;
    auto* input = new DateTimeInput(u"Başlangıç"_s, std::nullopt, false, std::nullopt, {}, window);
    window->show();
    input->openPickers();
    QPointer<QDialog> dates = input->openPicker();
    ASSERT_TRUE(dates);
    // Hiding makes the field go away for the user while the object stays alive, so it can still be
    // asked for its picker afterwards.
    input->hide();
    QSignalSpy spy(input, &DateTimeInput::changed);
    dates->accept();
    EXPECT_FALSE(qobject_cast<TimePickerDialog*>(input->openPicker()));
    EXPECT_TRUE(spy.isEmpty());
    delete window; // takes any picker with it
}

TEST_F(DateTimeInputTest, QuickPicksSetTheirValue)
{
    const QDateTime shift(QDate(2024, 3, 1), QTime(7, 30, 20));
    DateTimeInput input(u"Başlangıç"_s, std::nullopt, false, std::nullopt,
                        {{u"Şimdi"_s, kNow}, {u"Vardiya başı"_s, shift}});
    input.resize(120, 200);
    input.show();
    ASSERT_EQ(input.quickPickButtons().size(), 2);
    EXPECT_EQ(input.quickPickButtons().at(1)->text(), u"Vardiya başı"_s);
    QSignalSpy spy(&input, &DateTimeInput::changed);
    // Puts an invalid text in first, so the pick has to replace the text and clear the error too.
    type(input, u"x"_s);
    QTest::mouseClick(input.quickPickButtons().at(1), Qt::LeftButton);
    // The report carries the full 07:30:20, although the text shows only hour and minute.
    EXPECT_EQ(reports(spy).last().value, shift);
    EXPECT_TRUE(reports(spy).last().valid);
    EXPECT_EQ(input.text(), u"01.03.2024 07:30"_s); // the display form shows no seconds
    EXPECT_EQ(input.errorText(), std::nullopt);

    DateTimeInput plain(u"Başlangıç"_s, std::nullopt);
    EXPECT_TRUE(plain.quickPickButtons().isEmpty());
}
