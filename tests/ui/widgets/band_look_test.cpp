/*
 * Puts emptyBandAboveButtons through a table of dialogs that differ in what stands between a title
 * line and a row of two buttons. Each case supplies a function that fills the dialog's column; the
 * loop builds a fresh dialog around it, shows it, gives it its height and lets the layouts settle
 * before measuring. The check reads real geometry, so it has to come after the window is exposed
 * and the resize has gone through. A case passes when the returned list is non-empty exactly where
 * its flag says so.
 */
#include "band_look.h"
#include "print_qt.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QWidget* line(const QString& text)
{
    auto* label = new QLabel(text);
    // A fixed height makes the sums in the cases independent of the font. The label has no parent
    // yet; the layout it is added to gives it one.
    label->setFixedHeight(20);
    return label;
}

// A form of three lines in a frameless scroll area, as the dialogs lay theirs out.
QScrollArea* scrolledForm(int lines)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    // With lines of 20 and gaps of 8, a form needs lines * 20 + (lines - 1) * 8 pixels: 76 for
    // three lines, 832 for thirty.
    column->setSpacing(8);
    for (int i = 0; i < lines; ++i)
        column->addWidget(line(u"Satır %1"_s.arg(i + 1)));
    // Takes whatever height the view gives beyond the lines, so that the surplus gathers under the
    // last line instead of spreading between them.
    column->addStretch();
    scroll->setWidget(form);
    return scroll;
}

} // namespace

// A dialog's band above its buttons is listed when it is higher than its layouts lay out: judged by what a scroll
// area's content shows, not by its view, and never by room kept for a line or a framed list's own box.
TEST(BandLook, ABandAboveTheButtonsIsListedOnlyWhereNoLayoutMakesIt)
{
    struct Case {
        const char* name;
        // Fills the dialog's column above its buttons.
        std::function<void(QVBoxLayout* column)> fill;
        // The least height for the dialog; 0 leaves it at its minimum size hint.
        int height;
        bool listed;
    };
    const Case cases[] = {
        {"a scrolled form whose view is kept taller than it",
         [](QVBoxLayout* column) {
             QScrollArea* form = scrolledForm(3);
             // The form needs 76 pixels, so about 224 of the 300 stay empty under its last line.
             form->setMinimumHeight(300);
             column->addWidget(form, 1);
         },
         0, true},
        {"a scrolled form as high as its lines",
         [](QVBoxLayout* column) {
             QScrollArea* form = scrolledForm(3);
             form->setFixedHeight(3 * 20 + 2 * 8);
             column->addWidget(form, 1);
         },
         0, false},
        {"a scrolled form longer than its view",
         [](QVBoxLayout* column) {
             QScrollArea* form = scrolledForm(30);
             // The form needs 832 pixels, so the view of 200 is filled to its lower edge.
             form->setFixedHeight(200);
             column->addWidget(form, 1);
         },
         0, false},
        {"lines over a stretch in a dialog taller than they need",
         [](QVBoxLayout* column) {
             column->addWidget(line(u"Bir"_s));
             column->addWidget(line(u"İki"_s));
             column->addStretch(1);
         },
         300, true},
        {"lines in a plain widget stretched taller than they need",
         [](QVBoxLayout* column) {
             auto* box = new QWidget;
             auto* rows = new QVBoxLayout(box);
             rows->addWidget(line(u"Bir"_s));
             rows->addStretch(1);
             // The box takes the dialog's surplus height, and the stretch inside it moves that
             // surplus below its line.
             column->addWidget(box, 1);
         },
         300, true},
        {"a framed list taller than its one row",
         [](QVBoxLayout* column) {
             auto* list = new QListWidget;
             list->addItem(u"Bir"_s);
             list->setFixedHeight(240);
             column->addWidget(list);
         },
         0, false},
        {"a line hidden with its room kept",
         [](QVBoxLayout* column) {
             column->addWidget(line(u"Bir"_s));
             QWidget* error = line(u"Geçersiz"_s);
             QSizePolicy policy = error->sizePolicy();
             policy.setRetainSizeWhenHidden(true);
             error->setSizePolicy(policy);
             column->addWidget(error);
             // An explicit hide outlasts the dialog's show, and the retained size keeps the line's
             // 20 pixels in the layout.
             error->hide();
         },
         0, false},
        {"a room of two lines kept by a least height around an empty line",
         [](QVBoxLayout* column) {
             column->addWidget(line(u"Bir"_s));
             auto* room = new QWidget;
             auto* rows = new QVBoxLayout(room);
             rows->setContentsMargins(0, 0, 0, 0);
             rows->addWidget(new QLabel);
             rows->addStretch(1);
             room->setMinimumHeight(40);
             column->addWidget(room);
         },
         0, false},
        {"fixed spacing before the buttons",
         [](QVBoxLayout* column) {
             column->addWidget(line(u"Bir"_s));
             column->addSpacing(24);
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        auto* outer = new QVBoxLayout(&dialog);
        outer->setContentsMargins(24, 20, 24, 16);
        outer->setSpacing(12);
        outer->addWidget(line(u"Başlık"_s));
        c.fill(outer);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(u"Vazgeç"_s);
        auto* ok = new QPushButton(u"Kaydet"_s);
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        outer->addLayout(buttons);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.resize(400, std::max(c.height, dialog.minimumSizeHint().height()));
        // Lays the outer column out at the new size at once; the event pass after it delivers what
        // nested widgets still have pending.
        outer->activate();
        QCoreApplication::processEvents();
        const QStringList found = emptyBandAboveButtons(&dialog, {cancel, ok});
        EXPECT_EQ(!found.isEmpty(), c.listed) << found.join(u"; "_s).toStdString();
    }
}
