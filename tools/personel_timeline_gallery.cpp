// The personnel page's assignment tab and its assignment timeline on a database loaded with db/demo.sql, as PNG
// files: the tab with a machine chosen, the timeline by day and by week.
//   talvoro_personel_timeline_gallery OUT_DIR [light|dark] [MACHINEID]
// Needs the test database's env.sh; logs in as DEMO.
#include "data/session.h"
#include "db_test_support.h"
#include "gallery_shots.h"
#include "page_env.h"
#include "run_task.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/assignment_timeline.h"
#include "ui/personel/personel_page.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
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
    applyGalleryColours(dark);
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
    page->resize(1600, 900);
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
    shoot(page.get(), dir, u"personel-assign-tab"_s + suffix);
    spinUntil([&] { return !dialog->state().loading; });
    shoot(dialog, dir, u"personel-timeline-day"_s + suffix);
    dialog->previousButton()->click();
    spinUntil([&] { return !dialog->state().loading; });
    shoot(dialog, dir, u"personel-timeline-day-before"_s + suffix);
    dialog->viewSwitch()->buttons()[1]->click();
    spinUntil([&] { return !dialog->state().loading; });
    shoot(dialog, dir, u"personel-timeline-week"_s + suffix);
    dialog->resize(1000, 620);
    shoot(dialog, dir, u"personel-timeline-week-small"_s + suffix);
    dialog->reject();
    spinUntil([&] { return !dialog->isVisible(); });
    QTest::qWait(500);
    shoot(page.get(), dir, u"personel-assign-tab-after"_s + suffix);
    page.reset();
    settle(*db);
    run(db->close());
    return 0;
}
