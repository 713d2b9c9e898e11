/*
 * Tests of the personnel dialogs: ending a plan, editing an assignment or a plan, previewing the
 * rows to write, and assigning machines or people. Each test builds the dialogs directly and feeds
 * them key events, clicks or setters. It then compares label texts, button states and the values
 * the dialog hands back. The fixture pins the clock at noon of 14.12.2026, so defaults and checks
 * that depend on the current time come out the same on every run. Small coroutines stand in for
 * the shift loader and the save, one kind succeeding or failing at once, so no database is needed.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "page_env.h"
#include "run_task.h"
#include "spin_until.h"
#include "ui/personel/personel_assign_dialog.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/widgets/date_time_input.h"
#include "personel_test_time.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Types over the whole text, one key event per character.
void type(DateTimeInput* input, const QString& text)
{
    // The selection makes the first key replace the old text; without it the characters would be
    // added to what the field already holds.
    input->editor()->selectAll();
    for (const QChar ch : text) {
        // The key code stays unknown because the line edit inserts the event's text. sendEvent
        // delivers synchronously, so the dialog has already reacted to the last character when
        // this helper returns.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(input->editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(input->editor(), &release);
    }
}

class PersonelDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads the member at each call, so a test moves the clock simply by assigning
        // to `now`. It captures the fixture, which is why TearDown has to take it out before the
        // fixture is destroyed.
        Clock::setForTesting([this] { return now; });
    }
    void TearDown() override { Clock::resetForTesting(); }

    QDateTime now = at(14, 12);
};

// Shift bounds are minutes since midnight: 480 is 08:00 and 960 is 16:00, while 1320 is 22:00 and
// 360 is 06:00. An end smaller than its start means the shift runs past midnight. Nothing here
// suspends, so a dialog has its shifts as soon as its constructor returns.
QCoro::Task<QList<Shift>> twoShifts(QDate)
{
    co_return QList<Shift>{{u"Sabah"_s, 480, 960}, {u"Gece"_s, 1320, 360}};
}

QCoro::Task<QList<Shift>> failing(QDate)
{
    throw AppError(u"yok"_s);
    // Never reached, but the keyword makes this function a coroutine. The exception then travels
    // in the task and surfaces where it is awaited, instead of escaping from the call itself.
    co_return QList<Shift>{};
}

// A save refused with a reason that takes two lines of the dialog.
QCoro::Task<void> refused(QDateTime, QDateTime)
{
    throw WriteRefused(u"Aynı personel aynı makinada bu aralıkta zaten atanmış: 14.12.2026 08:00 – 14.12.2026 16:00"_s);
    // Unreachable as well, and needed for the same reason: it turns the refusal into a failed task
    // rather than a throw from the call.
    co_return;
}

// Sets no end, so the plan counts as still running. Weekends are on, which lets a test see them
// being switched off.
PersonelPlan plan(QDateTime start)
{
    PersonelPlan p;
    p.name = u"Ayşe Kaya"_s;
    p.machineText = u"Torna 1"_s;
    p.shiftName = u"Sabah"_s;
    p.weekends = true;
    p.start = std::move(start);
    return p;
}

} // namespace

TEST_F(PersonelDialogsTest, EndDialogRefusesAnEndNotAfterThePlanStart)
{
    // A plan that starts in the future opens with the error and a disabled "Bitir".
    EndPlanDialog future(plan(at(15, 8)), nullptr);
    // The clock stands at 14.12 12:00, while this plan only starts on 15.12 at 08:00.
    EXPECT_EQ(future.lineLabel()->text(), u"Bitiş, başlangıçtan sonra olmalı."_s);
    EXPECT_FALSE(future.okButton()->isEnabled());
    type(future.endField(), u"15.12 09:00"_s);
    EXPECT_TRUE(future.okButton()->isEnabled());
    EXPECT_EQ(future.lineLabel()->text(),
              u"Bitişe kadar olan vardiyalar yazılır; bitişten sonraki kayıtlar silinir."_s);
    EXPECT_EQ(future.end(), at(15, 9));

    // Exactly the start is refused, a minute later accepted; an unreadable text keeps the last end.
    EndPlanDialog running(plan(at(14, 8)), nullptr);
    EXPECT_TRUE(running.okButton()->isEnabled());
    // A time without a date keeps the field's day: 08:00 means 14.12 08:00, exactly the plan's
    // start.
    type(running.endField(), u"08:00"_s);
    EXPECT_FALSE(running.okButton()->isEnabled());
    type(running.endField(), u"08:01"_s);
    EXPECT_TRUE(running.okButton()->isEnabled());
    type(running.endField(), u"25:61"_s);
    EXPECT_FALSE(running.okButton()->isEnabled());
    // 08:01 was the last readable end, so it survives the unreadable 25:61 even though the button
    // is off.
    EXPECT_EQ(running.end(), at(14, 8, 1));

    // "Şimdi" gives the moment of the last drawing.
    now = at(14, 13, 30);
    // Typing after the clock has moved makes the dialog draw again, and that is when the quick
    // pick takes up 13:30.
    type(running.endField(), u"09:00"_s);
    const QList<QPushButton*> picks = running.endField()->quickPickButtons();
    // An assertion that stops the test, because first() on an empty list is undefined.
    ASSERT_EQ(picks.size(), 1);
    picks.first()->click();
    EXPECT_EQ(running.end(), at(14, 13, 30));
}

TEST_F(PersonelDialogsTest, EditDialogInsistsOnAnEndAfterTheStart)
{
    PersonelAssignment row;
    row.name = u"Ayşe Kaya"_s;
    row.machineText = u"Torna 1"_s;
    row.start = at(14, 8);
    EditAssignmentDialog dialog(row, nullptr);
    // The row was given a start but no end, so the dialog asks for one before anything is typed.
    EXPECT_EQ(dialog.problemLabel()->text(), u"Bitiş girilmeli."_s);
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    type(dialog.endField(), u"07:00"_s);
    EXPECT_EQ(dialog.problemLabel()->text(), u"Bitiş, başlangıçtan sonra olmalı."_s);
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    type(dialog.startField(), u"25:61"_s); // unreadable: the line goes, "Kaydet" stays off
    EXPECT_TRUE(dialog.problemLabel()->isHidden());
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    // Moving the start to 06:30 makes the earlier 07:00 end valid without touching it, so the
    // range becomes 06:30 to 07:00.
    type(dialog.startField(), u"06:30"_s);
    EXPECT_TRUE(dialog.problemLabel()->isHidden());
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    EXPECT_EQ(dialog.range(), std::make_pair(at(14, 6, 30), at(14, 7)));
}

// While the user types, the dialog keeps its height and "Kaydet" its place whether a refusal shows or not: the room
// of a two-line refusal is kept. A save's refusal is about the input as it was: it goes once the input changes.
TEST_F(PersonelDialogsTest, EditDialogKeepsItsPlaceWhileTypingAndDropsAnOldRefusal)
{
    PersonelAssignment row;
    row.name = u"Ayşe Kaya"_s;
    row.machineText = u"Torna 1"_s;
    row.start = at(14, 8);
    row.end = at(14, 16);
    EditAssignmentDialog dialog(row, nullptr);
    // The writer pairs the save coroutine with a failure heading. The check after the click shows
    // that a WriteRefused text appears in the label without that heading in front.
    dialog.setWriter({refused, u"Kayıt düzenlenemedi"_s});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Measured only once the window is exposed, when the layout has settled; these two values are
    // the reference for every later check.
    const int height = dialog.height();
    const QPoint save = dialog.saveButton()->mapTo(&dialog, QPoint());
    const auto inPlace = [&] {
        return dialog.height() == height && dialog.saveButton()->mapTo(&dialog, QPoint()) == save;
    };
    type(dialog.endField(), u"07:00"_s);
    EXPECT_EQ(dialog.problemLabel()->text(), u"Bitiş, başlangıçtan sonra olmalı."_s);
    // Layout changes are posted as events, so they must be processed before positions are
    // compared; otherwise a jump could go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(inPlace());
    type(dialog.endField(), u"17:00"_s);
    EXPECT_TRUE(dialog.problemLabel()->isHidden());
    QCoreApplication::processEvents();
    EXPECT_TRUE(inPlace());

    dialog.saveButton()->click();
    // Both conditions matter: the failure has been recorded and the dialog has left its busy
    // state.
    ASSERT_TRUE(spinUntil([&] { return dialog.writeFailed().has_value() && !dialog.busy(); }));
    EXPECT_TRUE(dialog.problemLabel()->isVisible());
    EXPECT_TRUE(dialog.problemLabel()->text().startsWith(u"Aynı personel aynı makinada"_s));
    // heightForWidth gives the height the wrapped text needs at the label's present width, so a
    // smaller label would cut the refusal.
    EXPECT_GE(dialog.problemLabel()->height(), dialog.problemLabel()->heightForWidth(dialog.problemLabel()->width()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inPlace()) << "a two-line refusal takes the room kept for it";
    // 17:30 is as valid as 17:00 was, so the label disappears because the input changed, not
    // because an error was mended.
    type(dialog.endField(), u"17:30"_s);
    EXPECT_TRUE(dialog.problemLabel()->isHidden()) << "the refusal was about the input before";
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
}

TEST_F(PersonelDialogsTest, PreviewCountsTicksFaultyLinesAndKeepsTheNightShiftsDate)
{
    // Three night shifts of eight hours, each listed under the date it starts on, which gives the
    // 24:00 in the footer.
    const QList<PreviewRow> rows{{QDate(2026, 12, 9), at(9, 22), at(10, 6)},
                                 {QDate(2026, 12, 10), at(10, 22), at(11, 6)},
                                 {QDate(2026, 12, 11), at(11, 22), at(12, 6)}};
    PreviewDialog dialog(u"Ayşe Kaya  •  Makina ata"_s, rows, false, u"Gece"_s, nullptr);
    EXPECT_EQ(dialog.windowTitle(), u"Ayşe Kaya  •  Makina ata  •  Önizleme"_s);
    EXPECT_EQ(dialog.footerLabel()->text(), u"3 gün  •  toplam 24:00"_s);
    EXPECT_EQ(dialog.endField(0)->text(), u"06:00"_s);
    // The end 06:00 belongs to the day after the line's date, and the label marks that.
    EXPECT_EQ(dialog.nextDayLabel(0)->text(), u"+1"_s);
    EXPECT_TRUE(dialog.confirmButton()->isEnabled());

    // 05:00 stays on the next day.
    dialog.endField(0)->setText(u"05:00"_s);
    EXPECT_EQ(dialog.lines()[0].end, at(10, 5));
    EXPECT_EQ(dialog.durationLabel(0)->text(), u"7:00"_s);

    // An unreadable time: "hatalı", counted as a day but not in the total, and no confirmation while ticked.
    dialog.startField(1)->setText(u"25:61"_s);
    EXPECT_EQ(dialog.durationLabel(1)->text(), u"hatalı"_s);
    // 7:00 from the shortened first line plus 8:00 from the third makes 15:00; the faulty line
    // adds nothing.
    EXPECT_EQ(dialog.footerLabel()->text(), u"3 gün  •  toplam 15:00  •  1 satırda saat hatalı"_s);
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());
    dialog.includeBox(1)->setChecked(false);
    EXPECT_EQ(dialog.footerLabel()->text(), u"2 gün  •  toplam 15:00"_s);
    EXPECT_TRUE(dialog.confirmButton()->isEnabled());
    // The unticked middle line is left out, and the first carries its edited end. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(dialog.result(), (QList<TimeRange>{{at(9, 22), at(10, 5)}, {at(11, 22), at(12, 6)}}));

    dialog.includeBox(0)->setChecked(false);
    dialog.includeBox(2)->setChecked(false);
    EXPECT_FALSE(dialog.confirmButton()->isEnabled()); // a finished assignment needs a line

    // A continuing assignment with no ended shift may still be confirmed, with nothing.
    PreviewDialog empty(u"Pres 1  •  Personel ata"_s, {}, true, u"Sabah"_s, nullptr);
    ASSERT_NE(empty.emptyLabel(), nullptr);
    EXPECT_EQ(empty.emptyLabel()->text(), u"Henüz biten vardiya yok; kayıtlar vardiya bittikçe yazılır."_s);
    EXPECT_EQ(empty.footerLabel()->text(), u"0 gün  •  toplam 0:00"_s);
    EXPECT_TRUE(empty.confirmButton()->isEnabled());
    EXPECT_TRUE(empty.result().isEmpty());
}

TEST_F(PersonelDialogsTest, PlanEditKeepsAPlansOwnShiftNameAndRefusesToSaveAfterAFailedLoad)
{
    // The context holds pointers to the services and the flag, so both are declared before it and
    // outlive it and the dialogs.
    ShellServices services;
    ActiveFlag active(true);
    PageContext context(&services, &active);
    PersonelPlan p = plan(at(1, 8));
    p.shiftName = u"Eski"_s;
    PlanEditDialog dialog(context, p, twoShifts, nullptr);
    ASSERT_FALSE(dialog.loading());
    // The loaded shifts come first with their minutes written as times. The plan's own name, which
    // the loader does not know, is appended with empty hours so that it can stay chosen.
    EXPECT_EQ(dialog.choices(),
              (QList<personel::ShiftChoice>{
                  {u"Sabah"_s, u"08:00 – 16:00"_s}, {u"Gece"_s, u"22:00 – 06:00"_s}, {u"Eski"_s, u""_s}}));
    EXPECT_TRUE(dialog.saveButton()->isEnabled()); // saving without a change is allowed
    EXPECT_EQ(dialog.shiftName(), u"Eski"_s);
    dialog.chooseShift(u"Gece"_s);
    dialog.weekendsBox()->setChecked(false);
    EXPECT_EQ(dialog.shiftName(), u"Gece"_s);
    EXPECT_FALSE(dialog.weekends());

    PlanEditDialog broken(context, p, failing, nullptr);
    ASSERT_FALSE(broken.loading());
    // The loader's message "yok" follows the dialog's own prefix, and saving stays blocked
    // although the plan already has a shift name.
    EXPECT_EQ(broken.loadError(), u"Vardiyalar yüklenemedi: yok"_s);
    EXPECT_EQ(broken.errorLabel()->text(), u"Vardiyalar yüklenemedi: yok"_s);
    EXPECT_FALSE(broken.saveButton()->isEnabled());
}

TEST_F(PersonelDialogsTest, AssignDialogPicksTheShiftChecksTheFormAndReturnsThePreviewedRows)
{
    ShellServices services;
    ActiveFlag active(true);
    PageContext context(&services, &active);
    const QList<AssignChoice> choices{
        {u"M1"_s, u"Torna 1"_s, u"CNC"_s}, {u"M2"_s, u"Pres 2"_s, u"PRES"_s}, {u"M3"_s, u"Pres 3"_s, u"PRES"_s}};
    PersonelAssignDialog dialog(context, u"Ayşe Kaya  •  Makina ata"_s, choices, u"Atanabilecek makina yok."_s,
                                twoShifts, nullptr);
    ASSERT_FALSE(dialog.form().loading);
    // At 12:00 the 08:00 to 16:00 shift is running and the night shift is not, so the former is
    // preselected.
    EXPECT_EQ(dialog.form().shift->name, u"Sabah"_s);
    EXPECT_EQ(dialog.assignButton()->text(), u"Ata"_s);
    EXPECT_FALSE(dialog.assignButton()->isEnabled());
    // "Şimdi", then the running shift's start and the day before.
    const QList<QPushButton*> picks = dialog.startField()->quickPickButtons();
    ASSERT_EQ(picks.size(), 3);
    EXPECT_EQ(picks[1]->text(), u"Vardiya başı"_s);

    // A tick hidden by the search stays selected and counts.
    dialog.setTicked(u"M3"_s, true);
    dialog.setSearch(u"torna"_s);
    EXPECT_FALSE(dialog.isListed(u"M3"_s));
    dialog.setTicked(u"M1"_s, true);
    EXPECT_EQ(dialog.assignButton()->text(), u"Ata (2)"_s);
    EXPECT_EQ(dialog.summaryLabel()->text(),
              u"Bitiş yok: çalışma devam ediyor olarak açılır; her günün vardiyası bitince kayıt yazılır."_s);
    EXPECT_TRUE(dialog.assignButton()->isEnabled());

    // 11:00 lies before the start the form opened with.
    type(dialog.endField(), u"14.12 11:00"_s);
    EXPECT_EQ(dialog.problemLabel()->text(), u"Bitiş, başlangıçtan sonra olmalı."_s);
    EXPECT_FALSE(dialog.assignButton()->isEnabled());

    type(dialog.startField(), u"10.12 09:00"_s);
    type(dialog.endField(), u"11.12 16:00"_s);
    EXPECT_TRUE(dialog.problemLabel()->isHidden());
    EXPECT_EQ(dialog.summaryLabel()->text(), u"2 kayıt: 10.12.2026 09:00 – 11.12.2026 16:00"_s);
    ASSERT_TRUE(dialog.assignButton()->isEnabled());

    // The task is kept because confirm() pauses while its preview is open. Clicking the preview's
    // button lets it go on, and run() then drives it to its end; only after that is the result
    // read.
    QCoro::Task<void> confirming = dialog.confirm();
    ASSERT_NE(dialog.preview(), nullptr);
    // The first day counts from the typed 09:00 to the shift's end at 16:00, seven hours, and the
    // second is a whole shift of eight: 15:00 together.
    EXPECT_EQ(dialog.preview()->footerLabel()->text(), u"2 gün  •  toplam 15:00"_s);
    dialog.preview()->confirmButton()->click();
    run(std::move(confirming));
    ASSERT_TRUE(dialog.result().has_value());
    const AssignResult& r = *dialog.result();
    // The ids come in the order they were ticked, M3 before M1, not in the order of the list.
    EXPECT_EQ(r.ids, (QStringList{u"M3"_s, u"M1"_s}));
    EXPECT_EQ(r.rows, (QList<TimeRange>{{at(10, 9), at(10, 16)}, {at(11, 8), at(11, 16)}}));
    EXPECT_EQ(r.filledUntil, std::nullopt);
    EXPECT_EQ(r.shift.name, u"Sabah"_s);
    EXPECT_EQ(dialog.result()->end, at(11, 16));
}

TEST_F(PersonelDialogsTest, AssignDialogTicksALineWhereverItIsPressed)
{
    ShellServices services;
    ActiveFlag active(true);
    PageContext context(&services, &active);
    const QList<AssignChoice> choices{{u"4"_s, u"Deniz Ak"_s, u"AYARCI • 1004"_s}, {u"5"_s, u"Ece Su"_s, {}}};
    PersonelAssignDialog dialog(context, u"Torna 1  •  Personel ata"_s, choices, u"Atanabilecek aktif personel yok."_s,
                                twoShifts, nullptr);
    // Shown first, since the clicks below aim at points computed from the rows' laid-out size.
    dialog.show();
    ASSERT_FALSE(dialog.form().loading);
    AssignChoiceRow* first = dialog.choiceRow(u"4"_s);
    AssignChoiceRow* second = dialog.choiceRow(u"5"_s);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A line without a second line keeps the rhythm of the others.
    EXPECT_EQ(first->height(), second->height());

    // On the name, on the far right of a line, and with Space: each press toggles the line and the button follows.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->titleRect().center());
    EXPECT_TRUE(first->ticked());
    EXPECT_EQ(dialog.selectedIds(), QStringList{u"4"_s});
    EXPECT_EQ(dialog.assignButton()->text(), u"Ata (1)"_s);
    EXPECT_TRUE(dialog.assignButton()->isEnabled());
    // Four pixels from the right edge, well away from the name, to prove that the whole line
    // reacts.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() - 4, second->height() / 2));
    EXPECT_EQ(dialog.selectedIds(), (QStringList{u"4"_s, u"5"_s}));
    QTest::mouseClick(first, Qt::LeftButton, {}, first->titleRect().center());
    EXPECT_FALSE(first->ticked());
    EXPECT_EQ(dialog.assignButton()->text(), u"Ata (1)"_s);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    // Ticking "4" again puts it behind "5": unticking gave up its earlier place.
    EXPECT_EQ(dialog.selectedIds(), (QStringList{u"5"_s, u"4"_s}));
    EXPECT_EQ(dialog.assignButton()->text(), u"Ata (2)"_s);
}

TEST_F(PersonelDialogsTest, EveryDialogOfThePageShowsItsTitleInItself)
{
    ShellServices services;
    ActiveFlag active(true);
    PageContext context(&services, &active);
    PreviewDialog preview(u"Torna 1  •  Personel ata"_s, {}, true, u"Sabah"_s, nullptr);
    PlanEditDialog planEdit(context, plan(at(1, 8)), twoShifts, nullptr);
    EndPlanDialog end(plan(at(1, 8)), nullptr);
    PersonelAssignment row;
    row.start = at(1, 8);
    row.end = at(1, 16);
    EditAssignmentDialog edit(row, nullptr);
    // The list's type is spelled out because the four pointers have different types and none could
    // be deduced from them.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&preview, &planEdit, &end, &edit}) {
        dialog->show();
        bool drawn = false;
        // Searches the dialog's visible labels for one whose text equals the window title, so a
        // title set only on the window frame does not pass.
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            drawn = drawn || (label->isVisible() && label->text() == dialog->windowTitle());
        EXPECT_TRUE(drawn) << dialog->windowTitle().toStdString();
    }
    EXPECT_EQ(preview.windowTitle(), u"Torna 1  •  Personel ata  •  Önizleme"_s);
}
