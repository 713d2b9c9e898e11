// DB: a change made of several statements holds the close of the window from its first statement to its end, not
// only while one of its statements runs.
#include "data/acl_repository.h"
#include "data/assign_run.h"
#include "data/assign_undo_writer.h"
#include "core/shift_window.h"
#include "data/coeff_change.h"
#include "data/personel_repository.h"
#include "data/update_repository.h"
#include "assign_seed.h"
#include "db_fixture.h"
#include "run_task.h"
#include "write_hold_probe.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a table of database changes one by one and checks, for each, that the hold on closing the
// window covers the whole change and is gone afterwards. Each entry names its change, the SQL that
// prepares its rows and, for the undo, a step that goes through the program first. The test
// rebuilds the fixture, runs those preparations, sets the probe on the connection and only then
// starts the change. The change functions use fixed ids and times that must match the rows seeded
// by the fixture and by their own entry.
QDateTime at(const QString& text)
{
    // Text in another format gives an invalid QDateTime rather than an error, so a mistyped
    // literal goes on silently into the change.
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
}

const QDateTime kNow = at(u"2026-03-10 12:30:00"_s);

// --- the changes, each over the connection alone ---

QCoro::Task<void> publishRelease(AppDatabase& db)
{
    UpdateRepository repo(db);
    // One byte more than kPartBytes, so the content cannot fit in a single part.
    co_await repo.publish(u"2.0.7"_s, u"a.exe"_s, QByteArray(UpdateRepository::kPartBytes + 1, 'x'), std::nullopt,
                          std::nullopt);
}

QCoro::Task<void> makeInactive(AppDatabase& db)
{
    PersonelRepository repo(db);
    co_await repo.setActive(1, false, u"ALI"_s);
}

QCoro::Task<void> assignRows(AppDatabase& db)
{
    PersonelRepository repo(db);
    QList<TimeRange> ranges;
    ranges.append(TimeRange{at(u"2026-03-09 08:00:00"_s), at(u"2026-03-09 16:00:00"_s)});
    ranges.append(TimeRange{at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 12:00:00"_s)});
    co_await repo.assign(u"M1"_s, 1, ranges, u"ALI"_s);
}

QCoro::Task<void> editRow(AppDatabase& db)
{
    PersonelRepository repo(db);
    PersonelAssignment row;
    // Id, person, machine and start repeat the row inserted by the "assignment edit" entry. The
    // update moves it an hour earlier, from 08:00-16:00 to 07:00-15:00.
    row.id = 5;
    row.personelId = 1;
    row.machineId = u"M1"_s;
    row.start = at(u"2026-03-09 08:00:00"_s);
    co_await repo.update(row, at(u"2026-03-09 07:00:00"_s), at(u"2026-03-09 15:00:00"_s), u"ALI"_s);
}

QCoro::Task<void> makePlan(AppDatabase& db)
{
    PersonelRepository repo(db);
    QList<TimeRange> intervals;
    intervals.append(TimeRange{at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 12:00:00"_s)});
    co_await repo.createPlan(at(u"2026-03-10 08:00:00"_s), std::nullopt, QDate(2026, 3, 10), u"M1"_s, 1, intervals,
                             u"Sabah"_s, false, u"ALI"_s);
}

QCoro::Task<void> endPlan(AppDatabase& db)
{
    PersonelRepository repo(db);
    PersonelPlan plan;
    // The plan inserted by the "plan end" entry, which has no end time there; kNow becomes its
    // end.
    plan.id = 7;
    plan.personelId = 1;
    plan.machineId = u"M1"_s;
    co_await repo.endPlan(plan, kNow, u"ALI"_s);
}

QCoro::Task<void> addUser(AppDatabase& db)
{
    AclRepository repo(db);
    const AclUser user{u"YENI"_s, u"Yeni Kullanıcı"_s, u"OPERATOR"_s};
    co_await repo.addUser(user);
}

QCoro::Task<void> copyUser(AppDatabase& db)
{
    AclRepository repo(db);
    const AclUser user{u"KOPYA"_s, u"Kopya"_s, u"OPERATOR"_s};
    // ALI is the source: the fixture's SetUp creates this login and gives it a row in ekranlar.
    co_await repo.copyUser(u"ALI"_s, user, true);
}

QCoro::Task<void> assignPart(AppDatabase& db)
{
    AssignRequest r;
    r.mode = AssignMode::range;
    r.targets = {{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}};
    // Differs from the part A that SetUp seeds on M1; the entry's own setup inserts C into parts.
    r.partId = u"C"_s;
    r.start = at(u"2026-03-10 08:00:00"_s);
    r.end = at(u"2026-03-10 10:00:00"_s);
    r.alsoActive = true;
    r.userName = u"ALI"_s;
    r.rightsCode = u"YONETICI"_s;
    AssignRun writer(db);
    co_await writer.run(r, {});
}

// The operation to undo, as the history read it before the change.
QList<AssignOp>& opsToUndo()
{
    // Kept in a static because the table holds plain function pointers that take only the
    // database, so assignForUndo has no other way to hand its result to undoAssignment. It also
    // outlives both coroutines.
    static QList<AssignOp> ops;
    return ops;
}

QCoro::Task<void> undoAssignment(AppDatabase& db)
{
    AssignUndoWriter writer(db);
    co_await writer.undo(opsToUndo(), u"ALI"_s, {});
}

QCoro::Task<void> changeCoefficient(AppDatabase& db)
{
    CoeffChange change(db);
    // M1 starts with part A and coefficient 1, so 2.0 is a real change of value.
    co_await change.apply(u"M1"_s, u"A"_s, u"YONETICI"_s, 2.0, u"ALI"_s, {});
}

struct HeldChange {
    const char* name;
    QStringList setup; // statements of the admin connection
    QCoro::Task<void> (*change)(AppDatabase&);
    // What the change is a change of: the undo reads its operation first, through the program.
    QCoro::Task<void> (*before)(AppDatabase&) = nullptr;
};

QCoro::Task<void> assignForUndo(AppDatabase& db)
{
    AssignRepository repo(db);
    co_await repo.changeRange(u"M1"_s, at(u"2026-03-10 08:00:00"_s), at(u"2026-03-10 08:01:30"_s), u"A"_s, u"C"_s, 1.0,
                              1.0, at(u"2026-03-10 11:00:00"_s), u"ALI"_s);
    // The whole of 10 March, which takes in both the changed range at 08:00 and the 11:00 passed
    // to changeRange.
    const AssignHistory history = co_await repo.history(at(u"2026-03-10 00:00:00"_s), at(u"2026-03-11 00:00:00"_s));
    // The static list outlives a run, so old operations are dropped first; the new ones are copied
    // by value and do not depend on the local history.
    opsToUndo().clear();
    for (const auto& op : history)
        opsToUndo().append(*op);
}

const QString kPerson = u"INSERT INTO personel (PERSONELID, ADSOYAD, AKTIF) VALUES (1, 'Ayşe Kaya', 1)"_s;

const std::vector<HeldChange> kChanges = {
    {"publish", {}, publishRelease},
    {"person inactive",
     {kPerson,
      u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
      "VALUES (7, 1, 'M1', 'Sabah', '2026-03-01 08:00:00', 'U')"_s},
     makeInactive},
    {"assignment rows", {kPerson}, assignRows},
    {"assignment edit",
     {kPerson,
      u"INSERT INTO personelmachines (ID, PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "
      "(5, 1, 'M1', '2026-03-09 08:00:00', '2026-03-09 16:00:00', 'U')"_s},
     editRow},
    {"plan", {kPerson}, makePlan},
    {"plan end",
     {kPerson,
      u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
      "VALUES (7, 1, 'M1', 'Sabah', '2026-03-01 08:00:00', 'U')"_s},
     endPlan},
    {"new user", {}, addUser},
    {"copied user", {}, copyUser},
    {"part assignment", {u"INSERT INTO parts (PARTID) VALUES ('C')"_s}, assignPart},
    {"undo", {}, undoAssignment, assignForUndo},
    {"coefficient", {}, changeCoefficient},
};

class WriteHoldTest : public DbFixture {
protected:
    WriteHoldTest()
        : DbFixture({u"personelmachines_log"_s, u"personelmachines"_s, u"personel_plan"_s, u"personel"_s,
                     u"aclblocks"_s, u"aclsections"_s, u"ekranlar"_s, u"users"_s, u"mylog"_s, u"mylogdaily"_s,
                     u"partassignlog"_s, u"machines"_s, u"parts"_s, u"proc_calls"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        // The release tables are in the Talvoro_GUI schema and not among the tables named in the
        // constructor, so they are emptied here.
        admin.exec(u"DELETE FROM Talvoro_GUI.app_releases"_s);
        admin.exec(u"DELETE FROM Talvoro_GUI.app_release_chunks"_s);
        freezeServerClock(kNow);
        addLoginUser(admin, u"ALI"_s);
        admin.exec(u"INSERT INTO ekranlar VALUES ('ALI', 'Hat 1', 'M1')"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, LASTPART, LASTKATSAYI) VALUES ('M1', 'Torna', 'A', "
                   "1)"_s);
        seedPartRecords(admin, u"M1"_s, u"2026-03-10 08:00:00"_s, 30, u"A"_s, u"1"_s);
    }
};

} // namespace

TEST_F(WriteHoldTest, ChangeOfSeveralStatementsHoldsTheCloseToItsEnd)
{
    for (const HeldChange& c : kChanges) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already called SetUp before the body and calls TearDown after it. Tearing
        // down first keeps the calls paired: 11 entries give 12 of each, and every change starts
        // from fresh rows.
        TearDown();
        SetUp();
        for (const QString& statement : c.setup)
            admin.exec(statement);
        if (c.before)
            run(c.before(*db));
        // Created after the preparations, so the writes of assignForUndo stay out of its trace,
        // and destroyed at the end of the pass, before the next TearDown.
        WriteHoldProbe probe(*db);
        run(c.change(*db));
        EXPECT_TRUE(probe.heldThroughout()) << probe.trace().toStdString();
        // The other half of the rule: a hold that is never released would last throughout the
        // change too, but leave a pending write behind.
        EXPECT_EQ(db->pendingWrites(), 0);
    }
}
