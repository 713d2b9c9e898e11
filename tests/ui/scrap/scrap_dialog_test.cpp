/*
 * Drives the scrap dialog on its own, with production, shifts and reasons handed to the
 * constructor. The tests type an amount and choose a part, shift or reason, then read back the
 * labels and the save button, and after a save the values in result(). Without a chosen shift the
 * amount is split over the shifts that produced; with one it goes there whole. A ScrapEntry as
 * last argument makes it an edit, std::nullopt a new record.
 */
#include "test_values.h"
#include "ui/scrap/scrap_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The dialog asks this for a part's unit and decimals: KG takes two decimals, any other part none,
// so an amount on P1 splits into whole pieces.
CountFormat formatOf(const QString& partId)
{
    return partId == u"KG"_s ? CountFormat(2, u"kg"_s) : CountFormat(0, u"adet"_s);
}

// Start and end are minutes after midnight; Gece runs from 1320 to 360, so from 22:00 to 06:00 of
// the next day.
const QList<Shift> kShifts{{u"A"_s, 360, 840}, {u"B"_s, 840, 1320}, {u"Gece"_s, 1320, 360}};

} // namespace

TEST(ScrapDialog, NewRecordSplitsAndWarns)
{
    const QList<PartDay> parts{{u"P1"_s, u"Flanş"_s, {{u"A"_s, 300}, {u"B"_s, 200}, {u"Gece"_s, 100}}},
                               {u"KG"_s, {}, {{u"B"_s, 0}}}};
    ScrapDialog d(parts, kShifts, {u"Çapak"_s, u"Ölçü"_s, u"Çapak"_s}, formatOf, std::nullopt);
    EXPECT_EQ(d.windowTitle(), u"Fire ekle"_s);
    EXPECT_FALSE(d.saveButton()->isEnabled()); // empty: no text, no save
    EXPECT_TRUE(d.errorLabel()->isHidden());

    // For 10 the exact shares 5, 3.33 and 1.67 are cut to 5, 3 and 1, and the missing piece goes
    // to A, the biggest producer. 700 is above the day's 600 yet can be saved: the warning does
    // not block.
    const struct {
        QString text;
        QString toWrite; // empty: hidden
        bool over;
        QString error; // empty: hidden
        bool save;
    } cases[] = {
        {u"10"_s, u"Yazılacak: A 6  •  B 3  •  Gece 1"_s, false, {}, true},
        {u"0,3"_s, {}, false, u"Bu iş kodunda üretim olan vardiya yok; vardiya seçin."_s, false},
        {u"1.234,5"_s, {}, false, u"Adet sıfırdan büyük bir sayı olmalı."_s, false},
        {u"700"_s, u"Yazılacak: A 351  •  B 233  •  Gece 116"_s, true, {}, true},
    };
    // One dialog takes the rows in turn, so what the row before left must be cleared too: 0,3
    // hides the split of 10, and 700 the error of 1.234,5.
    for (const auto& c : cases) {
        d.amountEdit()->setText(c.text);
        // The dialog is not shown in this test, so isVisible() would be false for every label;
        // isVisibleTo(&d) tells whether the label would show along with it.
        EXPECT_EQ(d.toWriteLabel()->isVisibleTo(&d), !c.toWrite.isEmpty()) << c.text.toStdString();
        if (!c.toWrite.isEmpty()) {
            EXPECT_EQ(d.toWriteLabel()->text(), c.toWrite);
        }
        EXPECT_EQ(d.overLabel()->isVisibleTo(&d), c.over) << c.text.toStdString();
        EXPECT_EQ(d.errorLabel()->isVisibleTo(&d), !c.error.isEmpty()) << c.text.toStdString();
        if (!c.error.isEmpty()) {
            EXPECT_EQ(d.errorLabel()->text(), c.error);
        }
        EXPECT_EQ(d.saveButton()->isEnabled(), c.save) << c.text.toStdString();
    }
    // Holds only as long as 700 stays the last row, since the label is read after the loop.
    EXPECT_EQ(d.overLabel()->text(), u"Fire, günün üretiminden (600 adet) fazla."_s);

    // A chosen shift takes the amount as typed; a part without production then saves too.
    d.amountEdit()->setText(u"0,3"_s);
    d.chooseShift(u"B"_s);
    EXPECT_TRUE(d.saveButton()->isEnabled());
    d.choosePart(u"KG"_s);
    EXPECT_EQ(d.unitLabel()->text(), u"kg"_s);
    d.chooseShift(std::nullopt);
    EXPECT_FALSE(d.saveButton()->isEnabled());
    d.chooseShift(u"Gece"_s);
    d.chooseReason(u"Ölçü"_s);
    d.noteEdit()->setText(u"   "_s);
    d.saveButton()->click();
    ASSERT_TRUE(d.result());
    EXPECT_EQ(d.result()->partId, u"KG"_s);
    EXPECT_EQ(d.result()->byShift, (ShiftQuantities{{u"Gece"_s, 0.3}}));
    EXPECT_EQ(d.result()->reason, u"Ölçü"_s);
    EXPECT_EQ(d.result()->note, std::nullopt); // blanks are no note
}

// While the amount is typed and the part or the shift chosen, the dialog keeps its height and its buttons stay under
// the pointer: the split, the warning and the errors show whole in room kept from the opening.
TEST(ScrapDialog, TypingAndChoosingMoveNeitherTheDialogNorItsButtons)
{
    const QList<PartDay> parts{{u"P1"_s, u"Flanş"_s, {{u"A"_s, 300}, {u"B"_s, 200}, {u"Gece"_s, 100}}},
                               {u"KG"_s, {}, {{u"B"_s, 0}}}};
    ScrapDialog d(parts, kShifts, {u"Çapak"_s}, formatOf, std::nullopt);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    // Taken once the first layout has settled; the positions are relative to the dialog, so a
    // window manager that moves it does not matter.
    const int height = d.height();
    const QPoint save = d.saveButton()->mapTo(&d, QPoint());
    const QPoint cancel = d.cancelButton()->mapTo(&d, QPoint());
    const struct {
        const char* name;
        QString part;
        std::optional<QString> shift;
        QString typed;
    } steps[] = {
        {"split over three shifts", u"P1"_s, std::nullopt, u"10"_s},
        {"more than the day made", u"P1"_s, std::nullopt, u"700"_s},
        {"a long split", u"P1"_s, std::nullopt, u"99999"_s},
        {"a wrong amount", u"P1"_s, std::nullopt, u"1.234,5"_s},
        {"no production to split over, and more than the day made", u"KG"_s, std::nullopt, u"0,3"_s},
        {"one shift, more than the day made", u"KG"_s, u"Gece"_s, u"12345,67"_s},
        {"nothing", u"P1"_s, u"A"_s, QString()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        d.choosePart(step.part);
        d.chooseShift(step.shift);
        // The first key replaces the selected text, and for the empty step Backspace alone clears
        // the field.
        d.amountEdit()->selectAll();
        if (step.typed.isEmpty())
            QTest::keyClick(d.amountEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(d.amountEdit(), step.typed);
        // Layout requests are posted events and handling one can post another, so a single pass
        // could measure a layout still in motion.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(d.amountEdit()->text(), step.typed);
        EXPECT_EQ(d.height(), height);
        EXPECT_EQ(d.saveButton()->mapTo(&d, QPoint()), save);
        EXPECT_EQ(d.cancelButton()->mapTo(&d, QPoint()), cancel);
        for (QLabel* line : {d.toWriteLabel(), d.overLabel(), d.errorLabel()})
            if (line->isVisible()) {
                EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
            }
    }
}

TEST(ScrapDialog, EditKeepsPartShiftAndRemovedReason)
{
    ScrapEntry entry;
    entry.id = 5;
    entry.machineId = u"M1"_s;
    entry.partId = u"KG"_s;
    entry.shiftName = u"Eski"_s; // no longer defined on the day
    entry.quantity = 2.5;
    entry.reason = u"Kaldırılmış"_s;
    entry.note = u"not"_s;
    // The shift list is empty and the reason list lacks Kaldırılmış, yet saving must keep both
    // values of the entry.
    ScrapDialog d({{u"KG"_s, {}, {{u"Eski"_s, 1}}}}, {}, {u"Çapak"_s}, formatOf, entry);
    EXPECT_EQ(d.windowTitle(), u"Fireyi düzenle"_s);
    EXPECT_EQ(d.amountEdit()->text(), u"2,50"_s);
    EXPECT_EQ(d.noteEdit()->text(), u"not"_s);
    EXPECT_FALSE(d.partCard()->isEnabled());
    EXPECT_FALSE(d.shiftCard()->isEnabled());
    EXPECT_EQ(d.reasonCard()->value(), u"Kaldırılmış"_s);
    // 900 against a production of 1 would bring up the warning on a new record.
    d.amountEdit()->setText(u"900"_s);
    EXPECT_TRUE(d.overLabel()->isHidden()); // no warning for a change
    EXPECT_TRUE(d.toWriteLabel()->isHidden());
    d.saveButton()->click();
    ASSERT_TRUE(d.result());
    EXPECT_EQ(d.result()->byShift, (ShiftQuantities{{u"Eski"_s, 900}}));
    EXPECT_EQ(d.result()->reason, u"Kaldırılmış"_s);
    EXPECT_EQ(d.result()->note, u"not"_s);
}
