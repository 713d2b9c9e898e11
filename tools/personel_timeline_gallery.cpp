// The personnel page on a database loaded with db/demo.sql, as PNG files: the assignment tab with a machine chosen,
// its timeline by day and by week, the history tab with its plans and the list tab at 1920x1080 and 1600x900
// (logical 1280x720 at 1.5 and 1.25 are these sizes at scale 1), and the page's dialogs: "Personel ata", its
// preview, the plan edit, the plan end and the row edit.
//   talvoro_personel_timeline_gallery OUT_DIR [light|dark] [MACHINEID]
// Needs the test database's env.sh; logs in as DEMO.
#include "data/session.h"
#include "db_test_support.h"
#include "gallery_support.h"
#include "page_env.h"
#include "run_task.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/assignment_timeline.h"
#include "core/shift_window.h"
#include "data/report_repository.h"
#include "shown_dialog.h"
#include "ui/personel/assignment_history.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/personel/personel_list_tab.h"
#include "ui/personel/personel_page.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <iostream>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"/tmp/personel-shots"_s;
    const bool dark = argc > 2 && QString::fromLocal8Bit(argv[2]) == u"dark"_s;
    const QString machine = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QDir().mkpath(dir);
    gallery::useColours(gallery::coloursNamed(dark ? u"dark"_s : u"light"_s));
    const QString suffix = dark ? u"-dark"_s : u"-light"_s;

    TempFolder folder;
    std::unique_ptr<AppDatabase> db = openTestDatabase(folder);
    UserSession session(*db, u"2.0.0.1"_s);
    if (run(session.load(u"DEMO"_s))) {
        std::cerr << "no DEMO user: load db/demo.sql\n";
        return 1;
    }
    PageEnv env(*db, session);
    auto page = std::make_unique<PersonelPage>(env.context());
    page->resize(gallery::pageSize({1600, 900}));
    page->show();
    spinUntil([&] { return !page->loading(); });
    AssignTab* tab = page->assignTab();
    if (!tab || tab->cards().isEmpty()) {
        std::cerr << "no machines\n";
        return 1;
    }
    // The chosen machine, else the first card with persons on it.
    AssignMachineCard* card = tab->cards().first();
    for (AssignMachineCard* c : tab->cards())
        if (machine.isEmpty() ? !c->chips().isEmpty() : c->machine().id == machine) {
            card = c;
            break;
        }
    const GraphMachine chosen = card->machine(); // the cards are made anew on every reload
    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() / 2));
    TimelineDialog* dialog = nullptr;
    spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TimelineDialog*>(w); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    });
    if (!dialog) {
        std::cerr << "the timeline did not open\n";
        return 1;
    }
    gallery::shoot(page.get(), dir, u"personel-assign-tab"_s + suffix);
    spinUntil([&] { return !dialog->state().loading; });
    gallery::shoot(dialog, dir, u"personel-timeline-day"_s + suffix);
    dialog->previousButton()->click();
    spinUntil([&] { return !dialog->state().loading; });
    gallery::shoot(dialog, dir, u"personel-timeline-day-before"_s + suffix);
    dialog->viewSwitch()->buttons()[1]->click();
    spinUntil([&] { return !dialog->state().loading; });
    gallery::shoot(dialog, dir, u"personel-timeline-week"_s + suffix);
    dialog->resize(1000, 620);
    gallery::shoot(dialog, dir, u"personel-timeline-week-small"_s + suffix);
    dialog->reject();
    spinUntil([&] { return !dialog->isVisible(); });
    QTest::qWait(500);
    gallery::shoot(page.get(), dir, u"personel-assign-tab-after"_s + suffix);

    // "Personel ata" on the chosen machine, the real way, then its preview over it.
    QCoro::Task<void> assigning = tab->assignToMachine(chosen);
    if (auto* assign = shownDialog<PersonelAssignDialog>()) {
        spinUntil([&] { return !assign->form().loading; });
        gallery::shoot(assign, dir, u"personel-assign-dialog"_s + suffix);
        const QList<AssignChoiceRow*> rows = assign->findChildren<AssignChoiceRow*>();
        if (rows.size() > 1) {
            QTest::mouseClick(rows[0], Qt::LeftButton, {}, rows[0]->titleRect().center());
            QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(rows[1]->width() - 8, rows[1]->height() / 2));
        }
        gallery::shoot(assign, dir, u"personel-assign-dialog-ticked"_s + suffix);
        // Three days back: the preview then lists the shifts that have ended since.
        assign->startField()->editor()->selectAll();
        QTest::keyClicks(assign->startField()->editor(),
                         assign->form().start.addDays(-3).toString(u"dd.MM.yyyy 08:00"_s));
        QCoro::Task<void> previewing = assign->confirm();
        if (PreviewDialog* preview = assign->preview()) {
            gallery::shoot(preview, dir, u"personel-preview-dialog"_s + suffix);
            preview->reject();
        }
        run(std::move(previewing));
        assign->reject();
    }
    run(std::move(assigning));

    ReportRepository reports(*db);
    const ShiftLoader loader = [reports](QDate day) mutable {
        return reports.shifts(day);
    };
    if (!page->openPlans().isEmpty()) {
        const PersonelPlan plan = page->openPlans().first();
        PlanEditDialog planEdit(env.context(), plan, loader, page.get());
        planEdit.show();
        spinUntil([&] { return !planEdit.loading(); });
        gallery::shoot(&planEdit, dir, u"personel-plan-edit-dialog"_s + suffix);
        EndPlanDialog end(plan, page.get());
        end.show();
        gallery::shoot(&end, dir, u"personel-end-plan-dialog"_s + suffix);
    }

    // The other tabs at the two screen sizes.
    for (const QSize size : {QSize(1920, 1080), QSize(1600, 900)}) {
        const QString at = u"-%1x%2"_s.arg(size.width()).arg(size.height());
        page->resize(size);
        page->showTab(PersonelPage::kHistoryTab);
        if (HistoryTab* history = page->historyTab())
            spinUntil([&] { return history->generation() > 0 && !history->loading(); });
        gallery::shoot(page.get(), dir, u"personel-history-tab"_s + at + suffix);
        page->showTab(PersonelPage::kListTab);
        gallery::shoot(page.get(), dir, u"personel-list-tab"_s + at + suffix);
        page->showTab(PersonelPage::kAssignTab);
        gallery::shoot(page.get(), dir, u"personel-assign-tab"_s + at + suffix);
    }
    page.reset();
    settle(*db);
    run(db->close());
    return 0;
}
