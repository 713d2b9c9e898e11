// The assignment dialogs, the undo progress and the history tab on the test server, as PNG files.
//   talvoro_assign_dialogs_gallery OUT_DIR [light|dark]
// Needs the env.sh of a test database (scripts/testdb.sh start DIR, then load DIR): it writes machines GAL1 and GAL2,
// their records and operations, a user and parts of its own, so it refuses the demo's database.
#include "data/assign_repository.h"
#include "data/parts_repository.h"
#include "data/session.h"
#include "db_test_support.h"
#include "gallery_support.h"
#include "ui/assign/assign_dialog.h"
#include "ui/assign/assign_history_tab.h"
#include "ui/assign/assign_undo.h"
#include "ui/assign/coeff_range_dialog.h"
#include "ui/page_context.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <iostream>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Clears what an earlier run left and writes the machines, parts and records that the scenes in
// main count on. The part, hour, count and coefficient values are repeated there by hand, so a
// change here has to be carried over to the targets, the PartRun and the changeRange call.
void seed(AdminConnection& admin)
{
    // Rows go by the GAL prefix, so repeated runs start from the same records instead of adding a
    // second set. A machine with another code is left alone.
    for (const char* t : {"mylog", "mylogdaily", "partassignlog"})
        admin.exec(u"DELETE FROM %1 WHERE MACHINEID LIKE 'GAL%'"_s.arg(QString::fromLatin1(t)));
    admin.exec(u"DELETE FROM machines WHERE MACHINEID LIKE 'GAL%'"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, LASTPART, LASTKATSAYI) VALUES "
               "('GAL1', 'CNC Torna 1', 'CNC', 'P-100', 1), ('GAL2', 'Pres 4', 'CNC', 'P-220', 2)"_s);
    // IGNORE keeps a part that already exists as it is, so its stored text, colour and note win
    // over the ones here.
    admin.exec(
        u"INSERT IGNORE INTO parts (PARTID, PARTTEXT, COLOR, NOTE) VALUES ('P-100', 'Flanş 80 mm', 3381759, "
        "'Çapak kontrolü her 50 parçada.'), ('P-220', 'Mil Ø25', 16737792, NULL), ('P-310', 'Kapak', NULL, NULL), "
        "('P-412', 'Burç', 5635925, NULL)"_s);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    // One stretch of work: n records, 30 seconds apart, from the full hour on. The coefficient k
    // is text because it is pasted unquoted into the SQL as a number.
    struct Run {
        const char* machine;
        int hour;
        int n;
        const char* part;
        const char* k;
    };
    const Run runs[] = {{"GAL1", 1, 120, "P-220", "1"}, {"GAL1", 3, 200, "P-100", "2"}, {"GAL1", 5, 90, "P-412", "1.5"},
                        {"GAL1", 7, 150, "P-100", "1"}, {"GAL2", 2, 180, "P-220", "2"}, {"GAL2", 6, 60, "P-310", "1"}};
    // The same records go into both log tables. The five-string arg call fills %1 to %5 in one
    // pass, then the two single calls take %6 and %7, the lowest numbers left. The sequence table
    // includes both its ends, hence n - 1: 90 records use seq_0_to_89, which for hour 5 gives
    // 05:00:00 to 05:44:30.
    for (const Run& r : runs)
        for (const char* table : {"mylog", "mylogdaily"})
            admin.exec(u"INSERT INTO %1 (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT '%2', DATE(T), T, "
                       "'%3', %4, 30 FROM (SELECT TIMESTAMP('%5') + INTERVAL %6 HOUR + INTERVAL seq * 30 SECOND AS T "
                       "FROM seq_0_to_%7) S"_s
                           .arg(QString::fromLatin1(table), QString::fromLatin1(r.machine), QString::fromLatin1(r.part),
                                QString::fromLatin1(r.k), today)
                           .arg(r.hour)
                           .arg(r.n - 1));
}


} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"/tmp/assign-shots"_s;
    // Just the exact word dark selects the dark set; another word or a missing argument gives
    // light.
    const bool dark = argc > 2 && QString::fromLocal8Bit(argv[2]) == u"dark"_s;
    QDir().mkpath(dir);
    gallery::useColours(gallery::coloursNamed(dark ? u"dark"_s : u"light"_s));
    const QString suffix = dark ? u"-dark"_s : u"-light"_s;

    AdminConnection admin;
    // This has to stay ahead of seed, which deletes and inserts rows. The count comes back as
    // text, and whatever is not exactly "0" ends the program with code 1 before the database is
    // changed.
    if (admin.scalar(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                     "AND TABLE_NAME = 'demo_floor'"_s)
        != u"0"_s) {
        std::cerr << "talvoro_assign_dialogs_gallery: this is the demo's database; the gallery writes records of its "
                     "own and needs a test database of its own (scripts/testdb.sh start DIR, then load DIR)\n";
        return 1;
    }
    seed(admin);
    // The user stays in the database after a run, so it is added just the first time.
    if (admin.scalar(u"SELECT COUNT(*) FROM users WHERE USERNAME='GALERI'"_s) == u"0"_s)
        addLoginUser(admin, u"GALERI"_s, u"YONETICI"_s);
    // Declared before the database so that it is destroyed after it.
    TempFolder folder;
    std::unique_ptr<AppDatabase> db = openTestDatabase(folder);
    UserSession session(*db, u"2.0.0.1"_s);
    run(session.load(u"GALERI"_s));
    gallery::Services services(*db, session);
    const PageContext context = services.context();
    const QList<Part> parts = run(PartsRepository(*db).all());
    // Part and coefficient repeat what seed wrote into the machines rows: P-100 with 1 for GAL1
    // and P-220 with 2 for GAL2.
    const QList<AssignTarget> one{{u"GAL1"_s, u"CNC Torna 1"_s, u"P-100"_s, 1.0}};
    const QList<AssignTarget> two{one.first(), {u"GAL2"_s, u"Pres 4"_s, u"P-220"_s, 2.0}};

    {
        AssignDialog d(context, one, parts, false, std::nullopt);
        d.show();
        // Initialization and history arrive through the event loop, so it has to turn until both
        // are there; a picture taken sooner would show the dialog half filled.
        spinUntil([&d] { return d.initialized() && d.history().has_value(); });
        d.selectPart(u"P-310"_s);
        d.coeffField()->setText(u"2"_s);
        gallery::shoot(&d, dir, u"assign-active"_s + suffix);
    }
    {
        AssignDialog d(context, two, parts, true, std::nullopt);
        d.show();
        spinUntil([&d] { return d.initialized(); });
        // The preset is chosen before the wait because the preview belongs to a time range.
        d.selectPreset(AssignPreset::today);
        spinUntil([&d] { return d.preview().has_value(); });
        d.selectPart(u"P-100"_s);
        gallery::shoot(&d, dir, u"assign-range"_s + suffix);
    }
    {
        // Describes the seeded P-412 stretch of GAL1: 90 records have 89 gaps of 30 seconds, so
        // the last one is at 05:44:30. Start, end, count and the coefficient 1.5 must agree with
        // the third entry of runs.
        const QDateTime s(QDate::currentDate(), QTime(5, 0));
        AssignDialog d(context, one, parts, false, PartRun{u"P-412"_s, s, s.addSecs(89 * 30), 90, 1.5});
        d.show();
        spinUntil([&d] { return d.initialized(); });
        d.selectPart(u"P-220"_s);
        spinUntil([&d] { return d.preview().has_value(); });
        gallery::shoot(&d, dir, u"assign-segment"_s + suffix);
    }
    {
        CoeffRangeDialog d(context, u"GAL1"_s, u"CNC Torna 1"_s, parts);
        d.show();
        spinUntil([&d] { return d.initialized(); });
        d.selectPreset(AssignPreset::today);
        spinUntil([&d] { return d.blocks().has_value(); });
        d.selectPart(u"P-100"_s);
        d.coeffField()->setText(u"2"_s);
        gallery::shoot(&d, dir, u"coeff-range"_s + suffix);
    }
    {
        // An operation, its undo, and a later one.
        AssignRepository repo(*db);
        // The three operations are dated back from the server's clock by 600, 300 and 60 seconds,
        // which puts them in the order change, undo, later change.
        const QDateTime now = run(repo.serverNow());
        const QDateTime day(QDate::currentDate(), QTime(0, 0));
        // Covers the 200 records of GAL1 from 03:00:00 to 04:39:30 (199 gaps of 30 seconds) and
        // moves them from P-100 with coefficient 2 to P-310 with 1, the old values being those
        // seeded.
        run(repo.changeRange(u"GAL1"_s, day.addSecs(3 * 3600), day.addSecs(3 * 3600 + 199 * 30), u"P-100"_s, u"P-310"_s,
                             2.0, 1.0, now.addSecs(-600), u"GALERI"_s));
        // Read back because undo takes the stored entry and not the arguments of the change. The
        // list must hold at least one entry for h[0], and reading it before the GAL2 change, for
        // GAL1 alone, keeps that later operation out.
        AssignHistory h = run(repo.history(day, now.addSecs(86400), u"GAL1"_s));
        run(repo.undo(*h[0], now.addSecs(-300), u"GALERI"_s));
        run(repo.setActivePart(u"GAL2"_s, u"P-220"_s, u"P-412"_s, 2.0, 1.0, now.addSecs(-60), u"GALERI"_s));
        // Built after the three operations so that its first load finds them.
        AssignHistoryTab tab(context, {{u"GAL1"_s, u"CNC Torna 1"_s}, {u"GAL2"_s, u"Pres 4"_s}});
        tab.resize(1300, 520);
        tab.show();
        spinUntil([&tab] { return !tab.loading(); });
        gallery::shoot(&tab, dir, u"history"_s + suffix);
        // The tab is its parent, yet both live on the stack: declared later, the dialog is
        // destroyed first and leaves the tab's child list. In the other order the tab would delete
        // it a second time.
        UndoProgressDialog progress(&tab);
        progress.show();
        gallery::shoot(&progress, dir, u"undo-progress"_s + suffix);
        progress.setProgress(0.4);
        gallery::shoot(&progress, dir, u"undo-progress-hours"_s + suffix);
        progress.setBusy(false);
    }
    // Runs when the scenes' widgets are already gone through their own blocks, and ahead of
    // closing the database.
    settle(*db);
    run(db->close());
    return 0;
}
