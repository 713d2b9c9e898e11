// DB: shift plans and their intervals on the test server.
#include "data/report_repository.h"
#include "data/sql_params.h"
#include "data/transaction_helpers.h"
#include "core/friendly_error.h"
#include "cut_session.h"
#include "personel_fixture.h"
#include "spin_until.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>

using namespace talvoro;
using namespace talvoro::test;

namespace {

using PersonelPlansTest = PersonelFixture;

PersonelPlan planOf(qint64 id)
{
    PersonelPlan p;
    p.id = id;
    return p;
}

QString connectionIdOf(AppDatabase& db)
{
    return run(db.query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
}

// Another client on its own connection, its clock frozen at 14.12 12:00 as the tests freeze the server's.
std::unique_ptr<AppDatabase> openOtherClient(TempFolder& folder)
{
    std::unique_ptr<AppDatabase> other = openTestDatabase(folder);
    run(other->execute(u"SET timestamp = UNIX_TIMESTAMP('2026-12-14 12:00:00')"_s));
    return other;
}

// Another client beside the program, as openOtherClient opens it. When it goes, it lets go of the hold that the tests
// stop a statement with (a trigger personel_test_hold waiting for the user lock talvoro_hold) and closes.
struct OtherClient {
    explicit OtherClient(AdminConnection& admin)
        : admin(admin), db(openOtherClient(folder)), repo(*db), id(connectionIdOf(*db))
    {}
    ~OtherClient()
    {
        admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS personel_test_hold"_s);
        settle(*db);
        run(db->close());
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    AdminConnection& admin;
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    PersonelRepository repo;
    QString id;
};

// The connection's statement stops in a trigger that waits for a user lock.
bool waitsInUserLock(AdminConnection& admin, const QString& connectionId)
{
    return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' AND ID = "_s
                        + connectionId)
        == u"1"_s;
}

} // namespace

TEST_F(PersonelPlansTest, CreateWithoutIntervalsWritesOnlyThePlan)
{
    // An open interval of the same person and machine does not stop a plan without intervals.
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, USERNAME) "
               "VALUES (7, 'M1', '2026-12-10 08:00:00', 'ahmet')"_s);
    PersonelRepository repo(*db);
    statements.clear();
    run(repo.createPlan(at(14, 8), std::nullopt, std::nullopt, u"M1"_s, 7, {}, u"Sabah"_s, false, u"ahmet"_s));
    // The plan goes in behind its person, locked in the same transaction, and the overlap test read after it.
    ASSERT_EQ(statements.size(), 6) << statements.join(u"\n"_s).toStdString();
    EXPECT_EQ(statements[0], u"START TRANSACTION"_s);
    EXPECT_TRUE(statements[1].startsWith(u"SELECT ADSOYAD, AKTIF FROM personel"_s));
    EXPECT_TRUE(statements[1].endsWith(u"FOR UPDATE"_s));
    EXPECT_TRUE(statements[2].contains(u"FROM personelmachines WHERE PERSONELID"_s));
    EXPECT_TRUE(statements[2].endsWith(u"LOCK IN SHARE MODE"_s));
    EXPECT_TRUE(statements[3].startsWith(u"INSERT INTO personel_plan"_s));
    EXPECT_EQ(statements[4], u"COMMIT"_s);
    EXPECT_EQ(statements[5], u"CALL PERSONEL_PLAN_FILL()"_s);
    EXPECT_EQ(admin.rows(u"SELECT PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, IFNULL(ENDTIME, '-'), "
                         "IFNULL(FILLED_UNTIL, '-'), USERNAME FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{
                  {u"7"_s, u"M1"_s, u"Sabah"_s, u"0"_s, u"2026-12-14 08:00:00"_s, u"-"_s, u"-"_s, u"ahmet"_s}}));
}

TEST_F(PersonelPlansTest, CreateWritesThePreviewedIntervalsWithThePlanId)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (40, 7, 'M1', 'Eski', '2026-01-01 00:00:00', 'ahmet')"_s);
    PersonelRepository repo(*db);
    run(repo.createPlan(at(10, 8), at(20, 0), QDate(2026, 12, 11), u"M1"_s, 7,
                        {{at(10, 8), at(10, 16)}, {at(11, 8), at(11, 16)}}, u"Sabah"_s, true, u"ahmet"_s));
    const QString planId = admin.scalar(u"SELECT MAX(PLANID) FROM personel_plan"_s);
    EXPECT_NE(planId, u"40"_s);
    EXPECT_EQ(admin.rows(u"SELECT HAFTASONU, ENDTIME, FILLED_UNTIL FROM personel_plan WHERE PLANID = "_s + planId),
              (std::vector<std::vector<QString>>{{u"1"_s, u"2026-12-20 00:00:00"_s, u"2026-12-11"_s}}));
    EXPECT_EQ(
        admin.rows(u"SELECT STARTTIME, ENDTIME, ENDED_BY, PLANID FROM personelmachines ORDER BY STARTTIME"_s),
        (std::vector<std::vector<QString>>{{u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"ahmet"_s, planId},
                                           {u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"ahmet"_s, planId}}));
    EXPECT_EQ(fillCalls(), 1);

    // An overlapping interval stops the next plan before anything is written.
    EXPECT_THROW(run(repo.createPlan(at(11, 12), std::nullopt, std::nullopt, u"M1"_s, 7, {{at(11, 12), at(11, 20)}},
                                     u"Akşam"_s, false, u"ahmet"_s)),
                 AssignmentConflict);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"2"_s);
}

TEST_F(PersonelPlansTest, IntervalsTakeThePlanIdOfTheirOwnInsert)
{
    // Another caller writes a plan with the same person, machine, start and user right behind ours:
    // the intervals must still carry our plan's id, never the newer one's.
    PersonelRepository repo(*db);
    bool sent = false;
    std::optional<QCoro::Task<ExecResult>> other;
    const auto hook = QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
        if (sent || !sql.startsWith(u"INSERT INTO personel_plan"_s))
            return;
        sent = true;
        other.emplace(db->execute(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, "
                                  "USERNAME) VALUES (7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s));
    });
    run(repo.createPlan(at(10, 8), at(20, 0), QDate(2026, 12, 10), u"M1"_s, 7, {{at(10, 8), at(10, 16)}}, u"Sabah"_s,
                        false, u"ahmet"_s));
    QObject::disconnect(hook);
    ASSERT_TRUE(other.has_value());
    run(std::move(*other));
    const QString ours = admin.scalar(u"SELECT PLANID FROM personel_plan WHERE ENDTIME IS NOT NULL"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"2"_s);
    EXPECT_EQ(admin.rows(u"SELECT PLANID FROM personelmachines"_s), (std::vector<std::vector<QString>>{{ours}}));
}

TEST_F(PersonelPlansTest, EndCutsTheRunningIntervalAndRemovesLaterOnes)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
    insertRow(7, u"M1"_s, at(10, 8), at(10, 16), u"5"_s);
    const qint64 cut = insertRow(7, u"M1"_s, at(11, 8), at(11, 16), u"5"_s);
    const qint64 later = insertRow(7, u"M1"_s, at(12, 8), at(12, 16), u"5"_s);
    const qint64 atEnd = insertRow(7, u"M1"_s, at(11, 12), at(11, 13), u"5"_s);
    insertRow(7, u"M1"_s, at(12, 8), at(12, 16)); // a hand row stays
    PersonelRepository repo(*db);
    PersonelPlan plan = planOf(5);
    run(repo.endPlan(plan, at(11, 12), u"mehmet"_s));

    EXPECT_EQ(admin.rows(u"SELECT ENDTIME, ENDED_BY FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-11 12:00:00"_s, u"mehmet"_s}}));
    EXPECT_EQ(
        admin.rows(u"SELECT STARTTIME, ENDTIME, IFNULL(PLANID, '-') FROM personelmachines ORDER BY STARTTIME, ID"_s),
        (std::vector<std::vector<QString>>{{u"2026-12-10 08:00:00"_s, u"2026-12-10 16:00:00"_s, u"5"_s},
                                           {u"2026-12-11 08:00:00"_s, u"2026-12-11 12:00:00"_s, u"5"_s},
                                           {u"2026-12-12 08:00:00"_s, u"2026-12-12 16:00:00"_s, u"-"_s}}));
    EXPECT_EQ(admin.rows(u"SELECT ID, DELETED_BY FROM personelmachines_log ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{{QString::number(later), u"mehmet"_s},
                                                 {QString::number(atEnd), u"mehmet"_s}}));
    EXPECT_NE(cut, later);
    EXPECT_EQ(statements.last(), u"CALL PERSONEL_PLAN_FILL()"_s);
}

TEST_F(PersonelPlansTest, APlanThatHasEndedByTheServersClockIsNotEndedAgain)
{
    // The page read it while it ran; by the time "Bitir" is pressed its end has passed.
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, ENDTIME, USERNAME) "
               "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', '2026-12-14 07:00:00', 'ahmet')"_s);
    insertRow(7, u"M1"_s, at(13, 8), at(13, 16), u"5"_s);
    freezeServerClock(at(14, 9));
    PersonelRepository repo(*db);
    statements.clear();
    try {
        run(repo.endPlan(planOf(5), at(14, 9), u"mehmet"_s));
        ADD_FAILURE() << "an ended plan was ended again";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"Bu çalışma 14.12.2026 07:00 tarihinde bitmiş."_s);
    }
    EXPECT_EQ(admin.rows(u"SELECT ENDTIME, IFNULL(ENDED_BY, '-') FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-14 07:00:00"_s, u"-"_s}}));
    EXPECT_EQ(fillCalls(), 0);

    // One that ends later today may still be ended now.
    admin.exec(u"UPDATE personel_plan SET ENDTIME = '2026-12-14 15:00:00'"_s);
    PersonelPlan laterToday = planOf(5);
    laterToday.end = at(14, 15);
    run(repo.endPlan(laterToday, at(14, 9), u"mehmet"_s));
    EXPECT_EQ(admin.scalar(u"SELECT ENDTIME FROM personel_plan"_s), u"2026-12-14 09:00:00"_s);
}

TEST_F(PersonelPlansTest, DeleteLogsEveryIntervalThenRemovesThePlan)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet'), "
               "(6, 8, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
    insertRow(7, u"M1"_s, at(10, 8), at(10, 16), u"5"_s);
    insertRow(7, u"M1"_s, at(11, 8), at(11, 16), u"5"_s);
    insertRow(8, u"M1"_s, at(11, 8), at(11, 16), u"6"_s);
    PersonelRepository repo(*db);

    const PlanRowsInfo before = run(repo.planRows(5));
    EXPECT_EQ(before.count, 2);
    EXPECT_EQ(before.firstStart, at(10, 8));
    EXPECT_EQ(before.lastStart, at(11, 8));

    statements.clear();
    run(repo.deletePlan(planOf(5), u"zeynep"_s));
    ASSERT_EQ(statements.size(), 7);
    EXPECT_TRUE(statements[0].contains(u"GET_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'), 30)"_s));
    EXPECT_EQ(statements[1], u"START TRANSACTION"_s);
    EXPECT_TRUE(statements[2].startsWith(u"INSERT INTO personelmachines_log"_s));
    EXPECT_EQ(statements[3], u"DELETE FROM personelmachines WHERE PLANID =:ID"_s);
    EXPECT_EQ(statements[4], u"DELETE FROM personel_plan WHERE PLANID =:ID"_s);
    EXPECT_EQ(statements[5], u"COMMIT"_s);
    EXPECT_TRUE(statements[6].contains(u"RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines_log WHERE DELETED_BY = 'zeynep'"_s), u"2"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PLANID) FROM personelmachines"_s), u"6"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PLANID) FROM personel_plan"_s), u"6"_s);

    const PlanRowsInfo after = run(repo.planRows(5));
    EXPECT_EQ(after.count, 0);
    EXPECT_EQ(after.firstStart, std::nullopt);
}

TEST_F(PersonelPlansTest, OpenPlansAndShiftChange)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, "
               "ENDTIME, USERNAME) VALUES "
               "(1, 7, 'M1', 'Sabah', 1, '2026-12-01 08:00:00', NULL, 'ahmet'), "
               "(2, 8, 'M2', 'Gece', 0, '2026-12-01 08:00:00', '2026-12-20 00:00:00', 'ahmet'), "
               "(3, 8, 'M1', 'Gece', 0, '2026-12-01 08:00:00', '2026-12-14 12:00:00', 'ahmet'), "
               "(4, 99, 'M1', 'Gece', 0, '2026-12-01 08:00:00', NULL, 'ahmet')"_s);
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    QList<PersonelPlan> open = run(repo.openPlans());
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].name, u"Ali Demir"_s);
    EXPECT_EQ(open[0].end, at(20, 0));
    EXPECT_EQ(open[1].id, 1);
    EXPECT_TRUE(open[1].weekends);
    EXPECT_EQ(open[1].end, std::nullopt);
    EXPECT_EQ(open[1].machineText, u"Pres 1"_s);

    run(repo.updatePlan(open[1], u"Akşam"_s, false));
    EXPECT_EQ(admin.rows(u"SELECT VARDIYA_NAME, HAFTASONU FROM personel_plan WHERE PLANID = 1"_s),
              (std::vector<std::vector<QString>>{{u"Akşam"_s, u"0"_s}}));
}

namespace {

struct PlanCase {
    const char* name;
    QString shift;
    QDateTime start;
    std::optional<QDateTime> end;
    bool weekends;
};

// 2026-12-14 is a Monday; the cases span a weekend, night shifts and a 24-hour shift.
std::vector<PlanCase> planCases()
{
    return {
        {"day shift from mid-shift, weekends off", u"Sabah"_s, at(9, 10), std::nullopt, false},
        {"night shift from Friday midnight, weekends off", u"Gece"_s, at(11, 0), std::nullopt, false},
        {"night shift, weekends on", u"Gece"_s, at(10, 23), std::nullopt, true},
        {"24-hour shift, weekends on", u"Tam"_s, at(12, 12), std::nullopt, true},
        {"afternoon shift ending in the future", u"Öğle"_s, at(8, 14), at(20, 0), false},
        {"plan that has ended, last shift cut short", u"Sabah"_s, at(1, 8), at(10, 12), false},
        {"plan ending inside a night shift", u"Gece"_s, at(7, 20), at(12, 2), false},
    };
}

QStringList textOf(const QList<TimeRange>& ranges)
{
    QStringList out;
    for (const TimeRange& r : ranges)
        out << stamp(r.start) + u" - "_s + stamp(r.end);
    return out;
}

QList<TimeRange> rangesOf(const QList<PreviewRow>& rows)
{
    QList<TimeRange> out;
    for (const PreviewRow& r : rows)
        out.append({r.start, r.end});
    return out;
}

class PlanFillTest : public PersonelFixture {
protected:
    void SetUp() override
    {
        PersonelFixture::SetUp();
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
                   "('Sabah', '8:00', '16:00', '2020-01-01'), ('Öğle', '14:00', '22:00', '2020-01-01'), "
                   "('Gece', '22:00', '6:00', '2020-01-01'), ('Tam', '7:00', '7:00', '2020-01-01')"_s);
        for (int i = 0; i < int(planCases().size()); ++i)
            admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT) VALUES ('C%1', 'Hat %1')"_s.arg(i));
        // The shift definitions as the program reads them.
        for (const RowValues& r : run(db->query(u"SELECT * FROM vardiya"_s)))
            shifts.insert(r.str(u"VARDIYA_NAME"_s), shiftOfRow(r));
        statements.clear();
    }

    QList<TimeRange> written(qint64 planId)
    {
        QList<TimeRange> out;
        for (const auto& r : admin.rows(u"SELECT STARTTIME, ENDTIME FROM personelmachines WHERE PLANID = %1 "
                                        "ORDER BY STARTTIME"_s.arg(planId)))
            out.append({QDateTime::fromString(r[0], u"yyyy-MM-dd HH:mm:ss"_s),
                        QDateTime::fromString(r[1], u"yyyy-MM-dd HH:mm:ss"_s)});
        return out;
    }

    QHash<QString, Shift> shifts;
};

} // namespace

TEST_F(PlanFillTest, FillWritesWhatThePreviewShows)
{
    const std::vector<PlanCase> cases = planCases();
    for (int i = 0; i < int(cases.size()); ++i) {
        const PlanCase& c = cases[i];
        admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, "
                   "ENDTIME, USERNAME) VALUES (%1, 7, 'C%2', '%3', %4, '%5', %6, 'ahmet')"_s.arg(100 + i)
                       .arg(i)
                       .arg(c.shift)
                       .arg(c.weekends ? 1 : 0)
                       .arg(stamp(c.start), c.end ? u"'%1'"_s.arg(stamp(*c.end)) : u"NULL"_s));
    }
    const QDateTime now = at(14, 12);
    freezeServerClock(now);
    PersonelRepository repo(*db);
    run(repo.fillPlans());

    for (int i = 0; i < int(cases.size()); ++i) {
        const PlanCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const QList<PreviewRow> preview = assignmentPreview(c.start, c.end, shifts.value(c.shift), now, c.weekends);
        ASSERT_FALSE(preview.isEmpty());
        EXPECT_EQ(textOf(written(100 + i)), textOf(rangesOf(preview)));
        EXPECT_EQ(admin.scalar(u"SELECT FILLED_UNTIL FROM personel_plan WHERE PLANID = %1"_s.arg(100 + i)),
                  preview.last().day.toString(Qt::ISODate));
    }
}

TEST_F(PlanFillTest, PlanMadeFromThePreviewIsContinuedByTheFill)
{
    // As the personnel page does it: the preview's rows are written with the plan, the rest by the fill later.
    const QDateTime created = at(14, 12);
    const QDateTime later = at(17, 7);
    PersonelRepository repo(*db);
    freezeServerClock(created);
    const std::vector<PlanCase> cases = planCases();
    QList<int> made;
    for (int i = 0; i < int(cases.size()); ++i) {
        const PlanCase& c = cases[i];
        if (c.end && *c.end <= created)
            continue; // the page writes an ended span with assign, not as a plan
        const QList<PreviewRow> preview = assignmentPreview(c.start, c.end, shifts.value(c.shift), created, c.weekends);
        const std::optional<QDate> filled = preview.isEmpty() ? std::nullopt : std::optional(preview.last().day);
        run(repo.createPlan(c.start, c.end, filled, u"C%1"_s.arg(i), 7, rangesOf(preview), c.shift, c.weekends,
                            u"ahmet"_s));
        made << i;
    }
    freezeServerClock(later);
    run(repo.fillPlans());

    const Rows plans = run(db->query(u"SELECT PLANID, MACHINEID FROM personel_plan ORDER BY PLANID"_s));
    ASSERT_EQ(plans.size(), made.size());
    for (qsizetype k = 0; k < made.size(); ++k) {
        const PlanCase& c = cases[made[k]];
        SCOPED_TRACE(c.name);
        const QList<PreviewRow> preview = assignmentPreview(c.start, c.end, shifts.value(c.shift), later, c.weekends);
        EXPECT_EQ(textOf(written(plans[k].intOf(u"PLANID"_s))), textOf(rangesOf(preview)));
    }
}

// A change of several statements whose last write fails leaves every table as it was: no logged copies of rows
// that are still there, no inactive person with a running plan, no ended plan with its later intervals, no half
// of an assignment that a retry would then meet as a conflict.
TEST_F(PersonelPlansTest, AChangeWhoseLastWriteFailsLeavesEveryTableAsItWas)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
    const qint64 first = insertRow(7, u"M1"_s, at(10, 8), at(10, 16), u"5"_s);
    const qint64 second = insertRow(7, u"M1"_s, at(11, 8), at(11, 16), u"5"_s);
    insertRow(7, u"M1"_s, at(12, 8), at(12, 16), u"5"_s);
    insertRow(7, u"M2"_s, at(11, 8), std::nullopt); // running by hand
    freezeServerClock(at(11, 12));
    const auto tables = [&] {
        QStringList out;
        for (const QString& sql :
             {u"SELECT PERSONELID, AKTIF, IFNULL(UPDATED_BY, '-') FROM personel ORDER BY PERSONELID"_s,
              u"SELECT ID, MACHINEID, STARTTIME, IFNULL(ENDTIME, '-'), IFNULL(ENDED_BY, '-') FROM personelmachines "
              "ORDER BY ID"_s,
              u"SELECT PLANID, IFNULL(ENDTIME, '-'), IFNULL(ENDED_BY, '-') FROM personel_plan ORDER BY PLANID"_s,
              u"SELECT ID FROM personelmachines_log ORDER BY ID"_s})
            for (const std::vector<QString>& row : admin.rows(sql))
                out << QStringList(row.begin(), row.end()).join(u' ');
        return out;
    };
    const auto dropTrigger = qScopeGuard([&] { admin.exec(u"DROP TRIGGER IF EXISTS personel_test_fail"_s); });
    PersonelRepository repo(*db);
    using Change = std::function<QCoro::Task<void>()>;
    struct Case {
        const char* name;
        QString failing; // the trigger's event, table and condition
        Change change;
    };
    const Case cases[] = {
        {"deleting rows", u"DELETE ON personelmachines FOR EACH ROW IF TRUE"_s,
         [&] {
             return repo.deleteMany({first, second}, u"mehmet"_s);
         }},
        {"ending a plan", u"UPDATE ON personelmachines FOR EACH ROW IF TRUE"_s,
         [&] {
             return repo.endPlan(planOf(5), at(11, 12), u"mehmet"_s);
         }},
        {"deleting a plan", u"DELETE ON personel_plan FOR EACH ROW IF TRUE"_s,
         [&] {
             return repo.deletePlan(planOf(5), u"mehmet"_s);
         }},
        {"making a person inactive", u"UPDATE ON personel_plan FOR EACH ROW IF TRUE"_s,
         [&] {
             return repo.setActive(7, false, u"mehmet"_s);
         }},
        {"assigning two days", u"INSERT ON personelmachines FOR EACH ROW IF NEW.STARTTIME >= '2026-12-15'"_s,
         [&] {
             return repo.assign(u"M1"_s, 8, {{at(14, 8), at(14, 16)}, {at(15, 8), at(15, 16)}}, u"mehmet"_s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = tables();
        admin.exec(u"CREATE TRIGGER personel_test_fail BEFORE %1 THEN "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s.arg(c.failing));
        EXPECT_THROW(run(c.change()), std::exception);
        admin.exec(u"DROP TRIGGER IF EXISTS personel_test_fail"_s);
        EXPECT_EQ(tables(), before);
    }
}

// Another client deleted the row or plan between this client's list and its change.
TEST_F(PersonelPlansTest, AChangeOfARowAnotherClientDeletedFailsAndWritesNothing)
{
    freezeServerClock(at(11, 12));
    PersonelRepository repo(*db);
    using Change = std::function<QCoro::Task<void>(const PersonelAssignment&)>;
    struct Case {
        const char* name;
        const char* otherClient;
        Change change;
        QString message;
    };
    const QString rowGone = u"Kayıt bulunamadı; silinmiş olabilir."_s;
    const QString planGone = u"Çalışma bulunamadı; silinmiş olabilir."_s;
    const Case cases[] = {
        {"new times of an assignment row", "DELETE FROM personelmachines",
         [&](const PersonelAssignment& listed) { return repo.update(listed, at(10, 7), at(10, 15), u"mehmet"_s); },
         rowGone},
        {"another shift for a plan", "DELETE FROM personel_plan",
         [&](const PersonelAssignment&) { return repo.updatePlan(planOf(5), u"Akşam"_s, true); }, planGone},
        {"ending a plan", "DELETE FROM personel_plan",
         [&](const PersonelAssignment&) { return repo.endPlan(planOf(5), at(11, 12), u"mehmet"_s); }, planGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM personel_plan"_s);
        admin.exec(u"DELETE FROM personelmachines"_s);
        admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
                   "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
        insertRow(7, u"M1"_s, at(10, 8), at(10, 16), u"5"_s);
        const QList<PersonelAssignment> listed = run(repo.machineHistory(u"M1"_s));
        ASSERT_EQ(listed.size(), 1);
        admin.exec(QString::fromUtf8(c.otherClient));
        const auto tables = [&] {
            return admin.rows(u"SELECT 'plan', PLANID, VARDIYA_NAME, IFNULL(ENDTIME, '-') FROM personel_plan UNION ALL "
                              "SELECT 'row', ID, STARTTIME, IFNULL(ENDTIME, '-') FROM personelmachines"_s);
        };
        const auto before = tables();
        try {
            run(c.change(listed[0]));
            ADD_FAILURE() << "told as written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(tables(), before);
    }
}

namespace {

// The fill fails as it does when its lock gives up on a fill that runs on; `PersonelFixture` empties proc_calls.
void failTheFill(AdminConnection& admin)
{
    admin.exec(u"CREATE TRIGGER personel_test_fill BEFORE INSERT ON proc_calls FOR EACH ROW "
               "IF NEW.PROC_NAME = 'PERSONEL_PLAN_FILL' THEN SIGNAL SQLSTATE '45000' "
               "SET MESSAGE_TEXT = 'PERSONEL_PLAN_FILL: başka bir doldurma sürüyor.'; END IF"_s);
}

} // namespace

// Once a change has committed, a failure of the fill after it does not make it a failed change: the caller must
// not write it again (a second plan with every shift twice) nor tell the user that nothing was stored.
TEST_F(PersonelPlansTest, AChangeCommittedBeforeItsFillFailedIsToldAsStored)
{
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    const auto dropTrigger = qScopeGuard([&] { admin.exec(u"DROP TRIGGER IF EXISTS personel_test_fill"_s); });
    using Change = std::function<QCoro::Task<void>()>;
    PersonelPlan listed = planOf(5);
    const struct {
        const char* name;
        Change change;
        QString stored; // the plan after the change
    } cases[] = {
        {"a plan without intervals",
         [&] {
             return repo.createPlan(at(15, 8), std::nullopt, std::nullopt, u"M2"_s, 7, {}, u"Sabah"_s, false,
                                    u"mehmet"_s);
         },
         u"M1 - | M2 -"_s},
        {"a plan with intervals",
         [&] {
             return repo.createPlan(at(10, 8), std::nullopt, QDate(2026, 12, 10), u"M2"_s, 8, {{at(10, 8), at(10, 16)}},
                                    u"Sabah"_s, false, u"mehmet"_s);
         },
         u"M1 - | M2 -"_s},
        {"ending a plan", [&] { return repo.endPlan(listed, at(18, 16), u"mehmet"_s); }, u"M1 2026-12-18 16:00:00"_s},
        {"making its person inactive", [&] { return repo.setActive(7, false, u"mehmet"_s); },
         u"M1 2026-12-14 12:00:00"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DROP TRIGGER IF EXISTS personel_test_fill"_s);
        admin.exec(u"DELETE FROM personelmachines"_s);
        admin.exec(u"DELETE FROM personel_plan"_s);
        admin.exec(u"UPDATE personel SET AKTIF = 1"_s);
        admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
                   "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
        failTheFill(admin);
        try {
            run(c.change());
            ADD_FAILURE() << "the fill's failure went untold";
        } catch (const PlanFillFailed& e) {
            EXPECT_EQ(friendlyErrorText(e.cause()), u"Başka bir plan doldurma sürüyordu."_s);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "told as a failed change: " << e.what();
        }
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(CONCAT(MACHINEID, ' ', IFNULL(ENDTIME, '-')) ORDER BY MACHINEID "
                               "SEPARATOR ' | ') FROM personel_plan"_s),
                  c.stored);
    }
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 7"_s), u"0"_s);
}

// The procedure's own refusal, with its lock held by another session past its wait (shortened here from 30 s to
// one): the plan stands and the reason says that another fill was under way; any other failure of the fill keeps
// the general reason.
TEST_F(PersonelPlansTest, AFillThatFindsAnotherFillRunningSaysSo)
{
    freezeServerClock(at(14, 12));
    const QString created = admin.rows(u"SHOW CREATE PROCEDURE PERSONEL_PLAN_FILL"_s).at(0).at(2);
    const QString createdHere = QString(created).replace(u"CREATE "_s, u"CREATE OR REPLACE "_s);
    ASSERT_TRUE(createdHere.startsWith(u"CREATE OR REPLACE "_s)) << created.toStdString();
    const auto restore = qScopeGuard([&] {
        admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s);
        admin.exec(createdHere);
    });
    ASSERT_TRUE(created.contains(u"GET_LOCK(v_lock, 30)"_s));
    admin.exec(QString(createdHere).replace(u"GET_LOCK(v_lock, 30)"_s, u"GET_LOCK(v_lock, 1)"_s));
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'), 0)"_s), u"1"_s);
    PersonelRepository repo(*db);
    try {
        run(repo.createPlan(at(10, 8), std::nullopt, QDate(2026, 12, 10), u"M1"_s, 7, {{at(10, 8), at(10, 16)}},
                            u"Sabah"_s, false, u"mehmet"_s));
        ADD_FAILURE() << "the fill's refusal went untold";
    } catch (const PlanFillFailed& e) {
        EXPECT_EQ(friendlyErrorText(e.cause()), u"Başka bir plan doldurma sürüyordu."_s);
    }
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE PLANID IS NOT NULL"_s), u"1"_s);

    // Another signal of the procedure is no such refusal.
    admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s);
    admin.exec(u"CREATE TRIGGER personel_test_fill BEFORE INSERT ON proc_calls FOR EACH ROW "
               "IF NEW.PROC_NAME = 'PERSONEL_PLAN_FILL' THEN SIGNAL SQLSTATE '45000' "
               "SET MESSAGE_TEXT = 'PERSONEL_PLAN_FILL: vardiya yok.'; END IF"_s);
    const auto dropTrigger = qScopeGuard([&] { admin.exec(u"DROP TRIGGER IF EXISTS personel_test_fill"_s); });
    try {
        run(repo.endPlan(run(repo.openPlans()).first(), at(12, 16), u"mehmet"_s));
        ADD_FAILURE() << "the fill's failure went untold";
    } catch (const PlanFillFailed& e) {
        EXPECT_EQ(friendlyErrorText(e.cause()), u"Beklenmeyen bir hata oluştu."_s);
    }
}

// The same when the connection is cut while the fill runs: the plan's own transaction had committed before it.
TEST_F(PersonelPlansTest, APlanWhoseFillIsCutOffStands)
{
    ProxiedConnection cut(u"2026-12-14 12:00:00"_s);
    PersonelRepository repo(cut.db);
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_cut', 0)"_s), u"1"_s);
    const auto dropTrigger = qScopeGuard([&] {
        admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS personel_test_fill"_s);
    });
    admin.exec(u"CREATE TRIGGER personel_test_fill BEFORE INSERT ON proc_calls FOR EACH ROW "
               "IF NEW.PROC_NAME = 'PERSONEL_PLAN_FILL' THEN DO GET_LOCK('talvoro_cut', 60); END IF"_s);
    QCoro::Task<void> creating = repo.createPlan(at(10, 8), std::nullopt, QDate(2026, 12, 10), u"M1"_s, 7,
                                                 {{at(10, 8), at(10, 16)}}, u"Sabah"_s, false, u"mehmet"_s);
    ASSERT_TRUE(cut.waitForUserLock(admin));
    cut.proxy.cut();
    EXPECT_THROW(run(std::move(creating)), PlanFillFailed);
    admin.exec(u"DO RELEASE_LOCK('talvoro_cut')"_s);
    ASSERT_TRUE(cut.waitForSessionEnd(admin));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE PLANID IS NOT NULL"_s), u"1"_s);
}

// Two clients list the same running plan. The first ends it on Friday; the second, from its stale list, would move
// that end to the month's end: refused with the stored end, and the first client's end stands.
TEST_F(PersonelPlansTest, AnEndFromAStaleListDoesNotReplaceAnotherClientsEnd)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    const QList<PersonelPlan> ours = run(repo.openPlans());
    ASSERT_EQ(ours.size(), 1);

    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openOtherClient(otherFolder);
    PersonelRepository other(*otherDb);
    const QList<PersonelPlan> theirs = run(other.openPlans());
    ASSERT_EQ(theirs.size(), 1);
    run(other.endPlan(theirs[0], at(18, 16), u"ayse"_s));

    try {
        run(repo.endPlan(ours[0], at(31, 16), u"mehmet"_s));
        ADD_FAILURE() << "the other client's end was replaced";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"Bu çalışmanın bitişi bu arada değiştirilmiş; kayıtlı bitiş: 18.12.2026 16:00."_s);
    }
    EXPECT_EQ(admin.rows(u"SELECT ENDTIME, ENDED_BY FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-18 16:00:00"_s, u"ayse"_s}}));

    // Listed anew, it may be ended again.
    run(repo.endPlan(run(repo.openPlans()).first(), at(17, 16), u"mehmet"_s));
    EXPECT_EQ(admin.scalar(u"SELECT ENDTIME FROM personel_plan"_s), u"2026-12-17 16:00:00"_s);
    run(otherDb->close());
}

// A fill that read the plans before a delete or an end writes the plan's shifts after it had read them: the change
// waits for the fill's lock, so those shifts are deleted or cut with the rest instead of staying behind.
TEST_F(PersonelPlansTest, DeletingOrEndingAPlanWaitsForAFillUnderWay)
{
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    using Change = std::function<QCoro::Task<void>()>;
    const struct {
        const char* name;
        Change change;
        QString rowsAfter; // the plan's rows
    } cases[] = {
        {"deleting", [&] { return repo.deletePlan(planOf(5), u"mehmet"_s); }, u"-"_s},
        {"ending", [&] { return repo.endPlan(planOf(5), at(11, 12), u"mehmet"_s); },
         u"2026-12-10 16:00:00,2026-12-11 12:00:00"_s},
    };
    const QString held = u"SELECT GET_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'), 0)"_s;
    const auto releaseLater =
        qScopeGuard([&] { admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM personelmachines"_s);
        admin.exec(u"DELETE FROM personel_plan"_s);
        admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
                   "VALUES (5, 7, 'M1', 'Sabah', '2026-12-10 08:00:00', 'ahmet')"_s);
        insertRow(7, u"M1"_s, at(10, 8), at(10, 16), u"5"_s);
        // The fill has read the plan and holds its lock.
        ASSERT_EQ(admin.scalar(held), u"1"_s);
        QCoro::Task<void> changing = c.change();
        ASSERT_TRUE(spinUntil([&] {
            return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' "
                                "AND INFO LIKE '%PERSONEL_PLAN_FILL%'"_s)
                == u"1"_s;
        })) << "the change waits for the fill";
        EXPECT_EQ(admin.scalar(u"SELECT IFNULL(ENDTIME, '-') FROM personel_plan"_s), u"-"_s);
        // Then it writes the shifts it read the plan for, and ends.
        insertRow(7, u"M1"_s, at(11, 8), at(11, 16), u"5"_s);
        insertRow(7, u"M1"_s, at(12, 8), at(12, 16), u"5"_s);
        admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s);
        run(std::move(changing));
        EXPECT_EQ(admin.scalar(u"SELECT IFNULL(GROUP_CONCAT(ENDTIME ORDER BY STARTTIME), '-') FROM personelmachines "
                               "WHERE PLANID = 5"_s),
                  c.rowsAfter);
        EXPECT_EQ(admin.scalar(u"SELECT IS_FREE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s), u"1"_s);
    }
}

// Another client makes the person inactive, or deletes them, before this client's assignment of them writes: a plan,
// a plan with its first intervals and a one-off interval are all refused, and nothing is written.
TEST_F(PersonelPlansTest, AnAssignmentOfAPersonAnotherClientMadeInactiveOrDeletedIsRefused)
{
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openOtherClient(otherFolder);
    PersonelRepository other(*otherDb);
    using Write = std::function<QCoro::Task<void>()>;
    const struct {
        const char* name;
        Write write;
    } writes[] = {
        {"a plan",
         [&] {
             return repo.createPlan(at(15, 8), std::nullopt, std::nullopt, u"M1"_s, 7, {}, u"Sabah"_s, false,
                                    u"mehmet"_s);
         }},
        {"a plan with its first intervals",
         [&] {
             return repo.createPlan(at(13, 8), std::nullopt, QDate(2026, 12, 13), u"M1"_s, 7, {{at(13, 8), at(13, 16)}},
                                    u"Sabah"_s, false, u"mehmet"_s);
         }},
        {"a one-off interval",
         [&] {
             return repo.assign(u"M1"_s, 7, {{at(13, 8), at(13, 16)}}, u"mehmet"_s);
         }},
    };
    const struct {
        const char* name;
        std::function<void()> otherClient;
        QString refusal;
        bool gone;
    } others[] = {
        {"made inactive", [&] { run(other.setActive(7, false, u"ayse"_s)); },
         u"Ayşe Yılmaz pasif yapılmış; pasif personele atama yapılamaz."_s, false},
        {"deleted", [&] { admin.exec(u"DELETE FROM personel WHERE PERSONELID = 7"_s); },
         u"Personel bulunamadı; silinmiş olabilir."_s, true},
    };
    for (const auto& o : others) {
        for (const auto& w : writes) {
            SCOPED_TRACE(std::string(o.name) + ", " + w.name);
            admin.exec(u"DELETE FROM personelmachines"_s);
            admin.exec(u"DELETE FROM personel_plan"_s);
            admin.exec(u"DELETE FROM personel WHERE PERSONELID = 7"_s);
            admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, SICILNO) VALUES (7, 'Ayşe Yılmaz', '100')"_s);
            o.otherClient();
            try {
                run(w.write());
                ADD_FAILURE() << "assigned";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message(), o.refusal);
                EXPECT_EQ(dynamic_cast<const RowGone*>(&e) != nullptr, o.gone);
            }
            EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"0"_s);
            EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines"_s), u"0"_s);
        }
    }
    // Making a person inactive whom another client deleted is refused too, rather than told as done.
    try {
        run(other.setActive(7, false, u"ayse"_s));
        ADD_FAILURE() << "told as done";
    } catch (const RowGone& e) {
        EXPECT_EQ(e.message(), u"Personel bulunamadı; silinmiş olabilir."_s);
    }
    settle(*otherDb);
    run(otherDb->close());
}

// This client's plan holds its person when another client makes them inactive: the inactivation waits for the plan
// and then ends it with the person's other plans, instead of passing before it and leaving a plan without end for a
// person who is no longer active.
TEST_F(PersonelPlansTest, AnInactivationWaitsForAPlanOfItsPersonUnderWayAndEndsIt)
{
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    TempFolder otherFolder;
    const std::unique_ptr<AppDatabase> otherDb = openOtherClient(otherFolder);
    PersonelRepository other(*otherDb);
    const QString theirs = connectionIdOf(*otherDb);
    const QString mine = connectionIdOf(*db);

    // The plan's transaction has read its person and stops at its insert.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_plan', 0)"_s), u"1"_s);
    const auto cleanUp = qScopeGuard([&] {
        admin.exec(u"DO RELEASE_LOCK('talvoro_plan')"_s);
        admin.exec(u"DROP TRIGGER IF EXISTS personel_test_hold"_s);
    });
    admin.exec(u"CREATE TRIGGER personel_test_hold BEFORE INSERT ON personel_plan FOR EACH ROW "
               "BEGIN DO GET_LOCK('talvoro_plan', 60); DO RELEASE_LOCK('talvoro_plan'); END"_s);
    QCoro::Task<void> creating = repo.createPlan(at(13, 8), std::nullopt, QDate(2026, 12, 13), u"M1"_s, 7,
                                                 {{at(13, 8), at(13, 16)}}, u"Sabah"_s, false, u"mehmet"_s);
    ASSERT_TRUE(spinUntil([&] { return waitsInUserLock(admin, mine); }));
    QCoro::Task<void> deactivating = other.setActive(7, false, u"ayse"_s);
    EXPECT_TRUE(spinUntil([&] { return deactivating.isReady() || waitsForRowLock(admin, theirs); }));
    EXPECT_FALSE(deactivating.isReady()) << "the inactivation passed the plan under way";

    admin.exec(u"DO RELEASE_LOCK('talvoro_plan')"_s);
    run(std::move(creating));
    run(std::move(deactivating));
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 7"_s), u"0"_s);
    EXPECT_EQ(admin.rows(u"SELECT IFNULL(ENDTIME, '-'), IFNULL(ENDED_BY, '-') FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-14 12:00:00"_s, u"ayse"_s}}));
    settle(*otherDb);
    run(otherDb->close());
}

// Two clients put the same person on the same machine at overlapping times; the later write waits for the earlier
// one and is refused with its row, whichever comes first:
// - the other client's write holds its transaction (its row written) as this client's write comes: this one is
//   refused, instead of passing a test that could not see that row yet and writing beside it;
// - this client's write has passed its overlap test and not written yet as the other client's comes: the other one
//   is refused. A test made in a transaction of its own before the write would let the other write in between, and
//   both rows would stand.
// The same write on another machine passes.
TEST_F(PersonelPlansTest, AnOverlapWrittenMeanwhileByAnotherClientIsRefused)
{
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    OtherClient client(admin);
    PersonelRepository& other = client.repo;
    const QString& theirs = client.id;
    const QString mine = connectionIdOf(*db);
    // This client's row on each machine, for the edit: 13.12 18:00-20:00, moved into 10:00-12:00.
    const auto storedRow = [&](const QString& machine) {
        for (const PersonelAssignment& a : run(repo.machineHistory(machine)))
            if (a.userName == u"mehmet"_s)
                return a;
        ADD_FAILURE() << "no row of this client on " << machine.toStdString();
        return PersonelAssignment{};
    };
    using Write = std::function<QCoro::Task<void>(QString)>;
    const struct {
        const char* name;
        Write write;
    } writes[] = {
        {"a one-off interval",
         [&](QString machine) {
             return repo.assign(machine, 7, {{at(13, 10), at(13, 12)}}, u"mehmet"_s);
         }},
        {"a plan with its first intervals",
         [&](QString machine) {
             return repo.createPlan(at(13, 10), std::nullopt, QDate(2026, 12, 13), machine, 7,
                                    {{at(13, 10), at(13, 12)}}, u"Sabah"_s, false, u"mehmet"_s);
         }},
        {"an edit",
         [&](QString machine) {
             return repo.update(storedRow(machine), at(13, 10), at(13, 12), u"mehmet"_s);
         }},
    };
    const auto theirWrite = [&] {
        return other.assign(u"M1"_s, 7, {{at(13, 8), at(13, 16)}}, u"ayse"_s);
    };
    const auto rowsOnM1 = [&] {
        return admin.rows(u"SELECT STARTTIME, ENDTIME, USERNAME FROM personelmachines WHERE MACHINEID = 'M1' "
                          "ORDER BY STARTTIME"_s);
    };
    for (const auto& w : writes) {
        for (const bool theirsFirst : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (theirsFirst ? ", theirs first" : ", this one first"));
            admin.exec(u"DELETE FROM personelmachines"_s);
            admin.exec(u"DELETE FROM personel_plan"_s);
            admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY) "
                       "VALUES (7, 'M1', '2026-12-13 18:00:00', '2026-12-13 20:00:00', 'mehmet', 'mehmet'), "
                       "(7, 'M2', '2026-12-13 18:00:00', '2026-12-13 20:00:00', 'mehmet', 'mehmet')"_s);
            const PersonelAssignment before = storedRow(u"M1"_s);
            std::optional<QCoro::Task<void>> first;
            std::optional<QCoro::Task<void>> second;
            if (theirsFirst) {
                // The other client's rows stop in their transaction, after their insert.
                ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
                admin.exec(u"CREATE TRIGGER personel_test_hold AFTER INSERT ON personelmachines FOR EACH ROW BEGIN "
                           "IF NEW.USERNAME = 'ayse' THEN DO GET_LOCK('talvoro_hold', 60); DO "
                           "RELEASE_LOCK('talvoro_hold'); END IF; END"_s);
                first.emplace(theirWrite());
                ASSERT_TRUE(spinUntil([&] { return waitsInUserLock(admin, theirs); }));
                second.emplace(w.write(u"M1"_s));
                EXPECT_TRUE(spinUntil([&] { return second->isReady() || waitsForRowLock(admin, mine); }));
                EXPECT_FALSE(second->isReady()) << "the second write passed the first under way";
                admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
            } else {
                // The other client's write comes right after this one's overlap test has been answered, before
                // anything else of this one is sent; this one goes on once the other has written or waits.
                bool tested = false;
                const QMetaObject::Connection hook =
                    QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
                        if (!tested) {
                            tested = sql.contains(u"FROM personelmachines WHERE PERSONELID"_s)
                                && sql.endsWith(u"LOCK IN SHARE MODE"_s);
                            return;
                        }
                        if (second)
                            return;
                        second.emplace(theirWrite());
                        EXPECT_TRUE(spinUntil([&] { return second->isReady() || waitsForRowLock(admin, theirs); }));
                    });
                first.emplace(w.write(u"M1"_s));
                EXPECT_TRUE(spinUntil([&] { return first->isReady(); }));
                QObject::disconnect(hook);
                ASSERT_TRUE(second.has_value());
            }
            run(std::move(*first));
            const QString firstUser = theirsFirst ? u"ayse"_s : u"mehmet"_s;
            const QString firstId = admin.scalar(
                u"SELECT ID FROM personelmachines WHERE USERNAME = '%1' AND MACHINEID = 'M1' AND "
                "STARTTIME = '%2'"_s.arg(firstUser, theirsFirst ? u"2026-12-13 08:00:00"_s : u"2026-12-13 10:00:00"_s));
            try {
                run(std::move(*second));
                ADD_FAILURE() << "no conflict";
            } catch (const AssignmentConflict& e) {
                EXPECT_EQ(QString::number(e.existing().id), firstId);
                EXPECT_EQ(e.existing().name, u"Ayşe Yılmaz"_s);
                EXPECT_EQ(e.existing().machineText, u"Pres 1"_s);
                EXPECT_EQ(e.existing().userName, firstUser);
            }
            admin.exec(u"DROP TRIGGER IF EXISTS personel_test_hold"_s); // once no transaction that fired it is open
            // Nothing of the refused write: the first's rows, and this client's own row as the first left it.
            if (theirsFirst) {
                EXPECT_EQ(rowsOnM1(),
                          (std::vector<std::vector<QString>>{
                              {u"2026-12-13 08:00:00"_s, u"2026-12-13 16:00:00"_s, u"ayse"_s},
                              {sqlDateTime(before.start), sqlDateTime(*before.end), u"mehmet"_s}}));
                EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"0"_s);
            } else {
                EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE MACHINEID = 'M1' AND USERNAME = "
                                       "'ayse'"_s),
                          u"0"_s);
                EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE MACHINEID = 'M1' AND STARTTIME = "
                                       "'2026-12-13 10:00:00' AND ENDTIME = '2026-12-13 12:00:00'"_s),
                          u"1"_s);
            }
        }

        // The same person at the same time on another machine is no overlap.
        run(w.write(u"M2"_s));
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE MACHINEID = 'M2' AND STARTTIME = "
                               "'2026-12-13 10:00:00' AND ENDTIME = '2026-12-13 12:00:00'"_s),
                  u"1"_s);
    }
}

// Another writer (a collecting service of its own, say) holds the person's intervals and then asks for the person's
// row: the server rolls the program's lighter transaction back as the deadlock's victim. The assignment is made again
// from its first statement, waits for the other writer and stands once.
TEST_F(PersonelPlansTest, AnAssignmentChosenAsADeadlocksVictimIsMadeAgainAndStandsOnce)
{
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    const QString mine = connectionIdOf(*db);
    admin.exec(u"DELETE FROM personelmachines"_s);
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY) "
               "VALUES (7, 'M1', '2026-12-13 18:00:00', '2026-12-13 20:00:00', 'mehmet', 'mehmet')"_s);
    const int before = deadlocksSoFar(admin);

    AdminConnection foreign;
    startHeavierTransaction(foreign, u"2026-12-13"_s);
    foreign.exec(u"SELECT ID FROM personelmachines WHERE PERSONELID = 7 AND MACHINEID = 'M1' FOR UPDATE"_s);
    QCoro::Task<void> writing = repo.assign(u"M1"_s, 7, {{at(13, 10), at(13, 12)}}, u"ayse"_s);
    ASSERT_TRUE(spinUntil([&] { return waitsForRowLock(admin, mine); })); // at the overlap test, behind the person
    foreign.exec(u"SELECT PERSONELID FROM personel WHERE PERSONELID = 7 FOR UPDATE"_s); // the deadlock
    EXPECT_EQ(deadlocksSoFar(admin), before + 1);
    // The second try waits at the person's row, which the other writer now holds.
    ASSERT_TRUE(spinUntil([&] { return writing.isReady() || waitsForRowLock(admin, mine); }));
    EXPECT_FALSE(writing.isReady());
    foreign.exec(u"ROLLBACK"_s);
    run(std::move(writing));
    EXPECT_EQ(
        admin.scalar(u"SELECT GROUP_CONCAT(CONCAT(MACHINEID, ' ', STARTTIME, ' ', ENDTIME)) FROM personelmachines "
                     "WHERE USERNAME = 'ayse'"_s),
        u"M1 2026-12-13 10:00:00 2026-12-13 12:00:00"_s);
}

// A second copy of the program makes the person of a running plan inactive ("Pasif yap"), or gives the person a new
// plan with first intervals on the same machine, while this copy ends the plan ("Çalışmayı bitir"): the other writer
// holds the plan's intervals and then asks for what the end holds, and the server rolls the end back as the
// deadlock's victim. The end is made again while it keeps the fill's lock (taken and let go once), waits for the
// other writer and stands once.
TEST_F(PersonelPlansTest, APlanEndChosenAsADeadlocksVictimIsMadeAgainAndStandsOnce)
{
    freezeServerClock(at(14, 12));
    struct Case {
        const char* name;
        QStringList before;   // the other writer's statements before the end starts
        QString waitsAt;      // the end's statement that they hold
        QString deadlock;     // the other writer's statement that closes the circle
        QStringList waitsAgainAt; // the second try's statements that the other writer's locks may hold, by the
                                  // index the server picks for it
        QString finish;
        QString otherPlans; // the plans besides the ended one afterwards
    };
    const Case cases[] = {
        {"Pasif yap",
         {u"SELECT PERSONELID FROM personel WHERE PERSONELID = 7 FOR UPDATE"_s,
          u"UPDATE personel SET AKTIF = 0, UPDATED_BY = 'ayse', UPDATED_AT = NOW() WHERE PERSONELID = 7"_s,
          // By the person's index, as the server reads it where many persons have open intervals.
          u"UPDATE personelmachines FORCE INDEX (ix_personelmachines_person) SET ENDTIME = GREATEST('2026-12-14 "
          "12:00:00', STARTTIME), ENDED_BY = 'ayse' WHERE PERSONELID = 7 AND ENDTIME IS NULL"_s},
         u"INSERT INTO personelmachines_log"_s,
         u"UPDATE personel_plan SET ENDTIME = GREATEST('2026-12-14 12:00:00', STARTTIME), ENDED_BY = 'ayse' WHERE "
         "PERSONELID = 7 AND (ENDTIME IS NULL OR ENDTIME > '2026-12-14 12:00:00')"_s,
         {u"SELECT ENDTIME"_s},
         u"ROLLBACK"_s,
         u"-"_s},
        {"a new plan with first intervals",
         {u"SELECT ADSOYAD, AKTIF FROM personel WHERE PERSONELID = 7 FOR UPDATE"_s,
          u"SELECT ID FROM personelmachines WHERE PERSONELID = 7 AND MACHINEID = 'M1' ORDER BY STARTTIME LOCK IN "
          "SHARE MODE"_s,
          u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) VALUES "
          "(9, 7, 'M1', 'Akşam', '2026-12-14 16:00:00', 'ayse')"_s},
         u"DELETE FROM personelmachines"_s,
         u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY, PLANID) "
         "VALUES (7, 'M1', '2026-12-14 16:00:00', '2026-12-14 23:00:00', 'ayse', 'ayse', 9)"_s,
         // The copy to the log waits at the other writer's new interval where its scan reaches it; else the
         // deletion waits at the intervals the other writer has read.
         {u"INSERT INTO personelmachines_log"_s, u"DELETE FROM personelmachines"_s},
         u"COMMIT"_s,
         u"9"_s},
    };
    PersonelRepository repo(*db);
    const QString mine = connectionIdOf(*db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM personelmachines"_s);
        admin.exec(u"DELETE FROM personelmachines_log"_s);
        admin.exec(u"DELETE FROM personel_plan"_s);
        admin.exec(u"DELETE FROM hellolog"_s);
        admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, FILLED_UNTIL, "
                   "USERNAME) VALUES (5, 7, 'M1', 'Sabah', '2026-12-13 08:00:00', '2026-12-16', 'ahmet')"_s);
        for (int day = 13; day <= 16; ++day)
            insertRow(7, u"M1"_s, at(day, 8), at(day, 16), u"5"_s);
        const int deadlocksBefore = deadlocksSoFar(admin);
        statements.clear();

        AdminConnection foreign;
        startHeavierTransaction(foreign, u"2026-12-14"_s);
        for (const QString& statement : c.before)
            foreign.exec(statement);
        QCoro::Task<void> ending = repo.endPlan(planOf(5), at(15, 0), u"mehmet"_s);
        ASSERT_TRUE(spinUntil([&] { return runsStatement(admin, mine, c.waitsAt) && waitsForRowLock(admin, mine); }));
        foreign.exec(c.deadlock);
        EXPECT_EQ(deadlocksSoFar(admin), deadlocksBefore + 1);
        EXPECT_TRUE(spinUntil([&] {
            return ending.isReady()
                || (std::ranges::any_of(c.waitsAgainAt, [&](const QString& at) { return runsStatement(admin, mine, at); })
                    && waitsForRowLock(admin, mine));
        }));
        EXPECT_FALSE(ending.isReady()) << "not made again";
        foreign.exec(c.finish);
        try {
            run(std::move(ending));
        } catch (const std::exception& e) {
            ADD_FAILURE() << friendlyError(e).toStdString();
        }

        EXPECT_EQ(statements.count(u"START TRANSACTION"_s), 2) << statements.join(u'\n').toStdString();
        EXPECT_EQ(statements.filter(u"GET_LOCK("_s).size(), 1);
        EXPECT_EQ(statements.filter(u"RELEASE_LOCK("_s).size(), 1);
        EXPECT_EQ(admin.scalar(u"SELECT IS_FREE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s), u"1"_s);
        EXPECT_EQ(admin.rows(u"SELECT ENDTIME, ENDED_BY FROM personel_plan WHERE PLANID = 5"_s),
                  (std::vector<std::vector<QString>>{{u"2026-12-15 00:00:00"_s, u"mehmet"_s}}));
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(DAY(STARTTIME) ORDER BY STARTTIME) FROM personelmachines WHERE "
                               "PLANID = 5"_s),
                  u"13,14"_s);
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(DAY(STARTTIME) ORDER BY STARTTIME) FROM personelmachines_log"_s),
                  u"15,16"_s);
        EXPECT_EQ(admin.scalar(u"SELECT IFNULL(GROUP_CONCAT(PLANID), '-') FROM personel_plan WHERE PLANID <> 5"_s),
                  c.otherPlans);
        EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 7"_s), u"1"_s);
    }
    admin.exec(u"DELETE FROM hellolog"_s);
}

// "Geçmiş" → "Düzenle" of a person another client has made inactive: an end after now would give them time again and
// is refused, also when the inactivation is under way as the edit comes (the edit waits at the person's row and then
// finds them inactive). A correction of the past stays allowed.
TEST_F(PersonelPlansTest, AnEditGivesAPersonAnotherClientMadeInactiveNoTimeAfterNow)
{
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    OtherClient client(admin);
    PersonelRepository& other = client.repo;
    const QString& theirs = client.id;
    const QString mine = connectionIdOf(*db);
    struct Case {
        const char* name;
        bool underWay; // the inactivation holds the person's row as the edit comes
        QDateTime end;
        std::optional<QString> refusal;
    };
    const QString refusal = u"Ayşe Yılmaz pasif yapılmış; pasif personele şu andan sonrası için atama yapılamaz."_s;
    const Case cases[] = {
        {"made inactive before, the end moved to tonight", false, at(14, 20), refusal},
        {"made inactive meanwhile, the end moved to tonight", true, at(14, 20), refusal},
        {"made inactive before, the end moved to now", false, at(14, 12), std::nullopt},
        {"made inactive meanwhile, a correction of the past", true, at(13, 15), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM personelmachines"_s);
        admin.exec(u"UPDATE personel SET AKTIF = 1 WHERE PERSONELID = 7"_s);
        const qint64 id = insertRow(7, u"M1"_s, at(13, 8), at(13, 16));
        const QList<PersonelAssignment> listed = run(repo.machineHistory(u"M1"_s));
        ASSERT_EQ(listed.size(), 1);
        std::optional<QCoro::Task<void>> deactivating;
        if (c.underWay) {
            // The inactivation stops in its transaction right after its change of the person's row.
            ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
            admin.exec(u"CREATE TRIGGER personel_test_hold AFTER UPDATE ON personel FOR EACH ROW BEGIN DO "
                       "GET_LOCK('talvoro_hold', 60); DO RELEASE_LOCK('talvoro_hold'); END"_s);
            deactivating.emplace(other.setActive(7, false, u"ayse"_s));
            ASSERT_TRUE(spinUntil([&] { return waitsInUserLock(admin, theirs); }));
        } else {
            run(other.setActive(7, false, u"ayse"_s));
        }
        QCoro::Task<void> editing = repo.update(listed.first(), at(13, 8), c.end, u"mehmet"_s);
        if (deactivating) {
            EXPECT_TRUE(spinUntil([&] { return editing.isReady() || waitsForRowLock(admin, mine); }));
            EXPECT_FALSE(editing.isReady()) << "the edit passed the inactivation under way";
            admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
            run(std::move(*deactivating));
        }
        std::optional<QString> refused;
        try {
            run(std::move(editing));
        } catch (const AppError& e) {
            refused = e.message();
        }
        admin.exec(u"DROP TRIGGER IF EXISTS personel_test_hold"_s); // once no transaction that fired it is open
        EXPECT_EQ(refused, c.refusal);
        EXPECT_EQ(admin.scalar(u"SELECT ENDTIME FROM personelmachines WHERE ID = %1"_s.arg(id)),
                  sqlDateTime(c.refusal ? at(13, 16) : c.end));
    }
}
