// The order dialog on the screen it opens on: the suite runs on the offscreen platform's own small screen and once
// each on a 1600 × 900 and a full-HD screen (tests/ui/CMakeLists.txt).
#include "spin_until.h"
#include "ui/theme.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/styled_controls.h"
#include "ui/workorders/order_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A floor of twenty machines of three types, as the demo's.
QList<MachineEntry> floorMachines()
{
    QList<MachineEntry> machines;
    for (int i = 1; i <= 20; ++i) {
        const QString type = i <= 8 ? u"CNC"_s : i <= 14 ? u"Pres"_s : u"Enjeksiyon"_s;
        machines.append({u"M%1"_s.arg(i, 2, 10, QLatin1Char('0')), type + u" %1"_s.arg(i), type});
    }
    return machines;
}

WorkOrder orderOnTwoMachines()
{
    WorkOrder order;
    order.id = 7;
    order.orderNo = u"2026-101"_s;
    order.partId = u"P-100"_s;
    order.target = 500;
    order.start = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
    order.due = QDate(2026, 12, 20);
    order.machineIds = {u"M01"_s, u"M09"_s};
    return order;
}

// The program's own look while it lives: its fields are taller than the plain style's.
class AppLook {
public:
    AppLook() { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); }
    ~AppLook()
    {
        qApp->setStyleSheet(QString());
        resetAppliedThemeForTesting();
    }
    AppLook(const AppLook&) = delete;
    AppLook& operator=(const AppLook&) = delete;
};

} // namespace

// The machine list takes up to its 220 px: shown when the user unticks "Bütün makinalar" on a new order, or at once
// for an order of some machines. Where the screen has room the dialog shows the whole form; where it has not, the
// list gives way first, down to a few rows, so that the form does not scroll beside the list's own scroll bar with
// "Not" below the fold; only then does the form scroll, its buttons on the screen.
TEST(OrderDialogTest, TheMachineListTakesItsRoomOnTheScreen)
{
    const AppLook look;
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "an order of two machines" : "a new order");
        OrderDialog dialog(editing ? std::optional(orderOnTwoMachines()) : std::nullopt, {}, {}, floorMachines(), {});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (!editing) {
            ASSERT_FALSE(dialog.machineBox()->isVisible());
            dialog.allMachinesBox()->setChecked(false);
        }
        QWidget* list = dialog.machineBox();
        QScrollArea* form = dialog.formScroll();
        const int room = dialogRoomHeight(&dialog).value_or(0);
        const auto formWhole = [&] { return form->verticalScrollBar()->maximum() == 0; };
        // Settled once the list shows at its height, whole or given way as far as it goes.
        ASSERT_TRUE(spinUntil(
            [&] {
                return list->isVisible()
                    && (list->height() == 220 || list->height() == OrderDialog::kLeastMachineList || formWhole());
            },
            5000))
            << "the list is " << list->height() << " px high";
        const QScreen* screen = dialog.screen();
        SCOPED_TRACE(
            QString(u"screen %1 × %2"_s).arg(screen->size().width()).arg(screen->size().height()).toStdString());
        EXPECT_LE(dialog.height(), room);
        EXPECT_GE(list->height(), OrderDialog::kLeastMachineList);
        if (list->height() < 220) {
            EXPECT_EQ(dialog.height(), room) << "the list gives way only where the screen is short";
        }
        if (!formWhole()) {
            EXPECT_EQ(dialog.height(), room) << "the form scrolls while the screen has room";
            EXPECT_EQ(list->height(), OrderDialog::kLeastMachineList) << "the form scrolls before the list gave way";
        }
        if (screen->size().height() >= 900) {
            EXPECT_TRUE(formWhole()) << "the whole form shows";
        }
        EXPECT_TRUE(
            dialog.rect().contains(QRect(dialog.saveButton()->mapTo(&dialog, QPoint()), dialog.saveButton()->size())));
        if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
            dialog.grab().save(out
                               + u"/order_dialog_%1_%2x%3.png"_s.arg(editing ? u"edit"_s : u"new"_s)
                                     .arg(screen->size().width())
                                     .arg(screen->size().height()));
    }
}

// Filling in the form is not a new state of the dialog: unticking "Bütün makinalar" shows the list in the room kept
// for it, and a field made wrong or right again tells or takes back its problem on a line kept for it. Neither the
// dialog nor "Kaydet" moves, nor does "Not" below the list.
TEST(OrderDialogTest, FillingInTheFormMovesNothing)
{
    struct Step {
        const char* name;
        std::function<void(OrderDialog&)> act;
    };
    const auto untick = [](bool all) { return [all](OrderDialog& d) { d.allMachinesBox()->setChecked(all); }; };
    const auto target = [](const char* text) {
        return [text](OrderDialog& d) { d.targetEdit()->setText(QString::fromUtf8(text)); };
    };
    const auto start = [](const char* text) {
        return [text](OrderDialog& d) {
            d.startInput()->editor()->selectAll();
            QTest::keyClicks(d.startInput()->editor(), QString::fromUtf8(text));
        };
    };
    const std::vector<Step> steps = {
        {"unticked", untick(false)},
        {"ticked again", untick(true)},
        {"a wrong target", target("abc")},
        {"a right target", target("250")},
        {"unticked once more", untick(false)},
        {"no target", target("")},
        {"a start typed wrong", start("abc")},
        {"a start typed right", start("01.12.2026 08:00")},
        {"a part with its text chosen", [](OrderDialog& d) { d.choosePart(u"P-100"_s); }},
        {"a code of no part typed", [](OrderDialog& d) { d.choosePart(u"P-999"_s); }},
    };
    const AppLook look;
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "an order of two machines" : "a new order");
        std::optional<WorkOrder> order;
        if (editing) {
            order = orderOnTwoMachines();
            order->machineIds.clear();
            order->partId = u"P-999"_s; // no longer among the parts: no hint line at the opening
        }
        Part part;
        part.partId = u"P-100"_s;
        part.text = u"Flanş 40 mm"_s;
        OrderDialog dialog(order, {part}, {}, floorMachines(), {});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const auto top = [&](const QWidget* w) { return w->mapTo(&dialog, QPoint()).y(); };
        const auto place = [&] {
            return u"%1x%2, Kaydet at %3, Not at %4"_s.arg(dialog.width())
                .arg(dialog.height())
                .arg(top(dialog.saveButton()))
                .arg(top(dialog.noteEdit()))
                .toStdString();
        };
        // Settled: the deferred fits of the opening have run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const std::string opened = place();
        if (dialog.screen()->size().height() >= 900) {
            EXPECT_EQ(dialog.formScroll()->verticalScrollBar()->maximum(), 0) << "the whole form shows from the opening";
        }
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.act(dialog);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(place(), opened);
        }
        EXPECT_TRUE(dialog.machineBox()->isVisible()) << "the list shows once unticked";
    }
}

// An order of machines far down the list: the list opens on the first of them, with those after it, instead of at its
// top where none of the order's machines shows.
TEST(OrderDialogTest, TheMachineListOpensOnTheOrdersFirstMachine)
{
    WorkOrder order = orderOnTwoMachines();
    order.machineIds = {u"M19"_s, u"M17"_s};
    OrderDialog dialog(order, {}, {}, floorMachines(), {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = qobject_cast<QScrollArea*>(dialog.machineBox());
    ASSERT_NE(list, nullptr);
    // At its height, or as far as it gives way on a low screen.
    ASSERT_TRUE(spinUntil([&] {
        return list->isVisible()
            && (list->height() == 220 || list->height() == OrderDialog::kLeastMachineList
                || dialog.formScroll()->verticalScrollBar()->maximum() == 0);
    }));
    QCoreApplication::processEvents();
    const auto inView = [&](const QString& id) {
        const QCheckBox* check = dialog.machineCheck(id);
        return list->viewport()->rect().contains(QRect(check->mapTo(list->viewport(), QPoint()), check->size()));
    };
    EXPECT_TRUE(inView(u"M17"_s));
    EXPECT_TRUE(inView(u"M19"_s));
    EXPECT_FALSE(inView(u"M01"_s));
}
