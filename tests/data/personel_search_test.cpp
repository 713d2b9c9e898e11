// DB: personnel searches run on the test server.
#include "personel_fixture.h"

using namespace talvoro;
using namespace talvoro::test;

namespace {

using PersonelSearchTest = PersonelFixture;

// Sets the machine ids and leaves the other fields at their defaults, so each test adds the one
// term it is about. With no ids the condition becomes 1 = 0, so a filter without machines matches
// nothing rather than everything.
AssignmentFilter machines(QStringList ids)
{
    AssignmentFilter f;
    f.machineIds = std::move(ids);
    return f;
}

// Keeps the order of the rows, so comparing its result with a list of ids checks the sort as well
// as which rows were found.
QList<qint64> idsOf(const QList<PersonelAssignment>& rows)
{
    QList<qint64> out;
    for (const PersonelAssignment& r : rows)
        out << r.id;
    return out;
}

} // namespace

// Needs no database: it compares the generated SQL text and the bound values literally. A change
// to spacing, term order or parameter names therefore breaks it even when the query would still
// find the same rows.
TEST(AssignmentWhere, TermsAndParametersPerFilter)
{
    AssignmentFilter full = machines({u"M1"_s, u"M2"_s});
    full.personelId = 7;
    full.from = at(1, 0);
    full.to = at(8, 0);
    full.userName = u"ahmet"_s;
    full.source = AssignmentSource::plan;
    AssignmentFilter manual = machines({u"M1"_s});
    manual.source = AssignmentSource::manual;

    struct Case {
        const char* name;
        AssignmentFilter filter;
        QString alias;
        QString text;
        QVariantMap params;
    };
    // Machine ids are bound one by one as :M0, :M1 and so on in list order, so a quote inside an
    // id stays data and the text keeps its shape. The alias decides the source term: on A it tests
    // PLANID for NULL, while on L, the plans, plan adds no term and manual becomes 1 = 0, because
    // no plan is a hand row.
    const std::vector<Case> cases{
        {"no machines", AssignmentFilter{}, u"A"_s, u"1 = 0"_s, {}},
        {"every term",
         full,
         u"A"_s,
         u"A.MACHINEID IN (:M0, :M1) AND A.PERSONELID = :PERSONELID AND (A.ENDTIME IS NULL OR A.ENDTIME > :FROM) "
         "AND A.STARTTIME < :TO AND A.USERNAME = :USERNAME AND A.PLANID IS NOT NULL"_s,
         {{u"M0"_s, u"M1"_s},
          {u"M1"_s, u"M2"_s},
          {u"PERSONELID"_s, qint64(7)},
          {u"FROM"_s, u"2026-12-01 00:00:00"_s},
          {u"TO"_s, u"2026-12-08 00:00:00"_s},
          {u"USERNAME"_s, u"ahmet"_s}}},
        {"every term on plans",
         full,
         u"L"_s,
         u"L.MACHINEID IN (:M0, :M1) AND L.PERSONELID = :PERSONELID AND (L.ENDTIME IS NULL OR L.ENDTIME > :FROM) "
         "AND L.STARTTIME < :TO AND L.USERNAME = :USERNAME"_s,
         {{u"M0"_s, u"M1"_s},
          {u"M1"_s, u"M2"_s},
          {u"PERSONELID"_s, qint64(7)},
          {u"FROM"_s, u"2026-12-01 00:00:00"_s},
          {u"TO"_s, u"2026-12-08 00:00:00"_s},
          {u"USERNAME"_s, u"ahmet"_s}}},
        {"hand rows", manual, u"A"_s, u"A.MACHINEID IN (:M0) AND A.PLANID IS NULL"_s, {{u"M0"_s, u"M1"_s}}},
        {"hand rows among plans", manual, u"L"_s, u"L.MACHINEID IN (:M0) AND 1 = 0"_s, {{u"M0"_s, u"M1"_s}}},
        {"machine id that looks like SQL",
         machines({u"x') OR 1=1 --"_s}),
         u"A"_s,
         u"A.MACHINEID IN (:M0)"_s,
         {{u"M0"_s, u"x') OR 1=1 --"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SqlCondition got = assignmentWhere(c.filter, c.alias);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.params, c.params);
    }
    // The tie-breaks on start and id follow the direction of the main key. Ending on the id makes
    // the order total, which paging relies on: with ties left open, a row could show up on two
    // pages or on none.
    EXPECT_EQ(assignmentOrder(AssignmentSort::duration, false),
              u"TIMESTAMPDIFF(SECOND, A.STARTTIME, IFNULL(A.ENDTIME, NOW())) DESC, A.STARTTIME DESC, A.ID DESC"_s);
    EXPECT_EQ(assignmentOrder(AssignmentSort::person, true), u"P.ADSOYAD ASC, A.STARTTIME ASC, A.ID ASC"_s);
}

TEST_F(PersonelSearchTest, SortByDurationMeasuresRunningRowsUpToNow)
{
    const qint64 twoHours = insertRow(7, u"M1"_s, at(10, 8), at(10, 10));
    const qint64 running = insertRow(7, u"M1"_s, at(14, 9), std::nullopt); // 3 h at 12:00
    const qint64 threeEarly = insertRow(8, u"M1"_s, at(10, 8), at(10, 11));
    const qint64 threeLateA = insertRow(8, u"M1"_s, at(11, 8), at(11, 11));
    const qint64 threeLateB = insertRow(7, u"M1"_s, at(11, 8), at(11, 11));
    // The open row's length depends on the server's NOW(), so the clock has to stand still before
    // the searches run. From 09:00 to 12:00 on the 14th gives exactly 3 h, level with three of the
    // ended rows.
    freezeServerClock(at(14, 12));
    PersonelRepository repo(*db);
    // Four rows tie at 3 h and fall back to the latest start: running (14th), then the two from
    // the 11th with the higher id first, then threeEarly (10th). The 2 h row comes last.
    EXPECT_EQ(idsOf(run(repo.searchAssignments(machines({u"M1"_s}), false, AssignmentSort::duration))),
              (QList<qint64>{running, threeLateB, threeLateA, threeEarly, twoHours}));
    // The running row sorts as if it ended now, on the 14th at 12:00, and so comes last.
    // threeLateA and threeLateB share both start and end, which leaves the ascending id to decide.
    EXPECT_EQ(idsOf(run(repo.searchAssignments(machines({u"M1"_s}), true, AssignmentSort::end))),
              (QList<qint64>{twoHours, threeEarly, threeLateA, threeLateB, running}));

    const AssignmentTotals totals = run(repo.assignmentTotals(machines({u"M1"_s})));
    EXPECT_EQ(totals.count, 5);
    // The running row counts with its 3 h up to now: 14 h in all, or 50400 seconds.
    EXPECT_EQ(totals.seconds, (2 + 3 + 3 + 3 + 3) * 3600.0);
}

TEST_F(PersonelSearchTest, PagesAndTotalsCountTheSameRows)
{
    // Creates 450 rows of half an hour each, starting one hour apart. No two starts are equal, so
    // the start sort alone fixes which row belongs on which page.
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) "
               "SELECT 7, 'M1', '2026-01-01 00:00:00' + INTERVAL seq HOUR, "
               "'2026-01-01 00:30:00' + INTERVAL seq HOUR, 'ahmet' FROM seq_0_to_449"_s);
    // Rows whose person or machine is gone are listed by no page, so the totals leave them out too.
    insertRow(99, u"M1"_s, at(1, 0), at(1, 1));
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME) "
               "VALUES (7, 'M1', '2026-12-01 00:00:00', '2026-12-01 01:00:00')"_s);
    admin.exec(u"UPDATE personelmachines SET MACHINEID = 'M9' WHERE STARTTIME = '2026-12-01 00:00:00'"_s);

    PersonelRepository repo(*db);
    // M9 has to be in the filter: its rows then pass the machine term, and it is the missing
    // machine row that keeps them out of pages and totals.
    AssignmentFilter filter = machines({u"M1"_s, u"M9"_s});
    // A negative offset has to behave like 0 and give the first page.
    const QList<PersonelAssignment> negative = run(repo.searchAssignments(filter, true, AssignmentSort::start, -5));
    const QList<PersonelAssignment> first = run(repo.searchAssignments(filter, true, AssignmentSort::start, 0));
    const QList<PersonelAssignment> second = run(repo.searchAssignments(filter, true, AssignmentSort::start, 200));
    const QList<PersonelAssignment> last = run(repo.searchAssignments(filter, true, AssignmentSort::start, 400));
    // The offset equals the number of listed rows, one past the last valid position, and must give
    // an empty page rather than an error.
    const QList<PersonelAssignment> beyond = run(repo.searchAssignments(filter, true, AssignmentSort::start, 450));
    EXPECT_EQ(idsOf(negative), idsOf(first));
    EXPECT_EQ(first.size(), 200);
    EXPECT_EQ(second.size(), 200);
    // Row 200, counted from 0, opens the second page. It starts 200 hours after midnight on 1
    // January, which is 9 January 08:00, so no row is skipped or repeated at the page border.
    EXPECT_EQ(second.first().start, QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(200 * 3600));
    EXPECT_EQ(last.size(), 50);
    EXPECT_TRUE(beyond.isEmpty());

    const AssignmentTotals totals = run(repo.assignmentTotals(filter));
    // 200 + 200 + 50 = 450. A total that counted the unlisted rows would promise the grid more
    // rows than its pages hold.
    EXPECT_EQ(totals.count, first.size() + second.size() + last.size());
    EXPECT_EQ(totals.seconds, 450 * 1800.0);

    // A filter without machines matches no row. A SUM over no rows is NULL in SQL, yet the caller
    // must get plain zeros.
    const AssignmentTotals none = run(repo.assignmentTotals(AssignmentFilter{}));
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.seconds, 0.0);
}

TEST_F(PersonelSearchTest, PeriodPersonUserAndSource)
{
    // For the period tested below, 11 December 00:00 to 12 December 00:00, plan 1 is open and
    // overlaps, plan 2 ends exactly at the period's end and overlaps, and plan 3 ended a day
    // before it begins.
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, ENDTIME, "
               "USERNAME) VALUES (1, 7, 'M1', 'Sabah', '2026-12-01 08:00:00', NULL, 'ahmet'), "
               "(2, 7, 'M1', 'Gece', '2026-12-09 08:00:00', '2026-12-12 00:00:00', 'mehmet'), "
               "(3, 8, 'M2', 'Gece', '2026-12-01 08:00:00', '2026-12-10 00:00:00', 'ahmet')"_s);
    // The four rows probe the borders. Both comparisons are strict, so a row ending exactly at
    // from and one starting exactly at to stay out, while an open row that began days earlier
    // counts as overlapping.
    const qint64 endsAtFrom = insertRow(7, u"M1"_s, at(10, 0), at(11, 0));
    const qint64 inside = insertRow(7, u"M1"_s, at(11, 8), at(11, 16), u"1"_s);
    const qint64 startsAtTo = insertRow(7, u"M1"_s, at(12, 0), at(12, 8));
    const qint64 runningSince = insertRow(8, u"M1"_s, at(5, 0), std::nullopt);
    admin.exec(u"UPDATE personelmachines SET USERNAME = NULL WHERE ID = %1"_s.arg(runningSince));
    // These two ids are kept just to name the border rows that must not be found; the macro
    // silences the warning about unused variables.
    Q_UNUSED(endsAtFrom);
    Q_UNUSED(startsAtTo);

    PersonelRepository repo(*db);
    AssignmentFilter period = machines({u"M1"_s, u"M2"_s});
    period.from = at(11, 0);
    period.to = at(12, 0);
    EXPECT_EQ(idsOf(run(repo.searchAssignments(period, true, AssignmentSort::start))),
              (QList<qint64>{runningSince, inside}));
    EXPECT_EQ(run(repo.assignmentTotals(period)).count, 2);

    AssignmentFilter byPlan = period;
    byPlan.source = AssignmentSource::plan;
    EXPECT_EQ(idsOf(run(repo.searchAssignments(byPlan, true, AssignmentSort::start))), QList<qint64>{inside});
    // The shift name is not stored with the assignment; it comes from plan 1 through the row's
    // plan id.
    const QList<PersonelAssignment> planned = run(repo.searchAssignments(byPlan, true, AssignmentSort::start));
    EXPECT_EQ(planned[0].shiftName, u"Sabah"_s);
    EXPECT_EQ(planned[0].planId, 1);

    // Copied from period and not from byPlan, so the plan restriction does not carry over. The row
    // of person 8 has no plan id and therefore counts as a hand row.
    AssignmentFilter byPerson = period;
    byPerson.personelId = 8;
    byPerson.source = AssignmentSource::manual;
    EXPECT_EQ(idsOf(run(repo.searchAssignments(byPerson, true, AssignmentSort::start))), QList<qint64>{runningSince});

    // Plans overlapping the period, newest start first; none for hand rows.
    QList<qint64> planIds;
    for (const PersonelPlan& p : run(repo.searchPlans(period)))
        planIds << p.id;
    EXPECT_EQ(planIds, (QList<qint64>{2, 1}));
    AssignmentFilter ahmet = period;
    ahmet.userName = u"ahmet"_s;
    // Of the two overlapping plans, plan 2 belongs to mehmet. Plan 3 is ahmet's but lies outside
    // the period, which leaves plan 1.
    EXPECT_EQ(run(repo.searchPlans(ahmet)).size(), 1);
    AssignmentFilter manualPlans = period;
    manualPlans.source = AssignmentSource::manual;
    EXPECT_TRUE(run(repo.searchPlans(manualPlans)).isEmpty());
    EXPECT_TRUE(run(repo.searchPlans(AssignmentFilter{})).isEmpty());

    // A NULL user is listed as an empty string, which sorts first. The call takes no filter, so
    // neither period nor machines narrow the list.
    EXPECT_EQ(run(repo.assignmentUsers()), (QStringList{u""_s, u"ahmet"_s, u"mehmet"_s}));
}

namespace {

// A row as text: every field the grid shows, so two listings compare as wholes.
QString digest(const PersonelAssignment& r)
{
    // The texts go into one arg call because it replaces its markers in a single pass; chained
    // calls would treat a %7 inside a name as a marker. An open end and a missing shift both
    // become "-", and a null string reads the same as an empty one.
    return u"%1|%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(r.id)
        .arg(r.personelId)
        .arg(r.name, r.machineId, r.machineText, stamp(r.start), r.end ? stamp(*r.end) : u"-"_s, r.userName,
             r.shiftName.value_or(u"-"_s));
}

} // namespace

// The search picks its page on personelmachines alone and joins afterwards, pages the name sorts by their
// groups and the start sort by the last row seen; every page must still hold exactly the rows that the plain
// joined, sorted listing holds at that offset.
TEST_F(PersonelSearchTest, PagesEqualThePlainSortedListingForEverySortAndFilter)
{
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT) VALUES ('M3', NULL), ('M4', 'pres 1')"_s);
    admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD) VALUES (9, 'ayşe yılmaz'), (10, 'Zeki Er')"_s);
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (1, 7, 'M1', 'Sabah', '2026-01-01 00:00:00', 'ahmet')"_s);
    // Names equal but for case, a machine without text, users NULL and empty, open rows, equal starts, and rows
    // of a vanished person (99) and machine (M9) that no listing shows.
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, PLANID) "
               "SELECT ELT(1 + seq % 5, 7, 8, 9, 10, 99), ELT(1 + seq % 5, 'M1', 'M2', 'M3', 'M4', 'M9'), "
               "'2026-11-01 00:00:00' + INTERVAL (seq DIV 3) * 37 MINUTE, "
               "IF(seq % 17 = 0, NULL, '2026-11-01 00:00:00' + INTERVAL (seq DIV 3) * 37 + 5 + seq % 23 MINUTE), "
               "ELT(1 + seq % 4, 'ahmet', NULL, '', 'Mehmet'), IF(seq % 3 = 0, 1, NULL) FROM seq_0_to_1199"_s);
    // Around the frozen now: rows ended exactly now (level with the running rows in the end sort, one with the
    // same start), one ending later, and ended rows as long as a running row (level in the duration sort).
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, PLANID) VALUES "
               "(7, 'M1', '2026-12-14 10:00:00', '2026-12-14 12:00:00', 'ahmet', NULL), "
               "(8, 'M2', '2026-12-14 10:00:00', NULL, 'ahmet', NULL), "
               "(8, 'M2', '2026-12-14 08:00:00', '2026-12-14 10:00:00', NULL, 1), "
               "(10, 'M4', '2026-12-13 09:00:00', '2026-12-20 00:00:00', 'Mehmet', NULL), "
               "(7, 'M2', '2026-12-14 11:00:00', '2026-12-14 12:00:00', '', NULL), "
               "(8, 'M2', '2026-12-10 00:00:00', '2026-12-10 02:00:00', 'ahmet', NULL)"_s);
    // The plain listing and the page searches are separate queries. With a moving clock, the
    // running rows could change places between them in the end and duration sorts.
    freezeServerClock(at(14, 12));

    AssignmentFilter all = machines({u"M1"_s, u"M2"_s, u"M3"_s, u"M4"_s, u"M9"_s});
    // The bulk rows that have an end are over by mid-November, so from 3 December on this filter
    // finds those still open (seq % 17 = 0) and without a plan, next to the hand rows around the
    // frozen now.
    AssignmentFilter narrow = all;
    narrow.from = at(3, 0);
    narrow.to = at(20, 0);
    narrow.source = AssignmentSource::manual;
    // Person 8 on M2 has 240 bulk rows (seq % 5 = 1), enough to need a second page of 200.
    AssignmentFilter one = machines({u"M2"_s});
    one.personelId = 8;

    PersonelRepository repo(*db);
    const std::vector<std::pair<const char*, AssignmentFilter>> filters{{"all", all}, {"narrow", narrow}, {"one", one}};
    const std::vector<AssignmentSort> sorts{AssignmentSort::start,   AssignmentSort::end,  AssignmentSort::person,
                                            AssignmentSort::machine, AssignmentSort::user, AssignmentSort::duration};
    for (const auto& [name, filter] : filters) {
        for (AssignmentSort sort : sorts) {
            for (bool ascending : {true, false}) {
                SCOPED_TRACE(
                    u"%1 sort %2 %3"_s.arg(QString::fromUtf8(name)).arg(int(sort)).arg(ascending).toStdString());
                // The expected listing uses the same condition and order builders as the
                // repository, so this test proves the paging and not the SQL terms;
                // AssignmentWhere pins those. The plain query has to name personelmachines A to
                // match the columns in these texts.
                const SqlCondition where = assignmentWhere(filter);
                const Rows plain = run(db->query(
                    u"SELECT A.ID, A.PERSONELID, P.ADSOYAD, A.MACHINEID, M.MACHINETEXT, A.STARTTIME, A.ENDTIME, "
                    "A.USERNAME, A.ENDED_BY, A.PLANID, L.VARDIYA_NAME FROM personelmachines A JOIN personel P ON "
                    "P.PERSONELID = A.PERSONELID JOIN machines M ON M.MACHINEID = A.MACHINEID LEFT JOIN "
                    "personel_plan L ON L.PLANID = A.PLANID WHERE "_s
                        + where.text + u" ORDER BY "_s + assignmentOrder(sort, ascending),
                    where.params));
                QStringList expected;
                for (const RowValues& r : plain)
                    expected << digest(PersonelAssignment::fromRow(r));

                // End and duration are the sorts whose keys depend on the server's now for open
                // rows. The reverse walk is checked for these two alone; for the other sorts
                // fromTheEnd stays empty.
                const bool clockSort = sort == AssignmentSort::end || sort == AssignmentSort::duration;
                QStringList byOffset;
                QStringList fromTheEnd;
                QStringList byLastRow;
                // Empty for the first page, then the last row of the page before. It is declared
                // outside the offset loop so that it survives from page to page.
                std::optional<PersonelAssignment> last;
                // The <= matters when the row count is a multiple of the page size: with 400 rows
                // it also asks for offset 400, which must add nothing. The wide filter has 960
                // bulk rows to page through, 1200 less the 240 whose person and machine are gone.
                for (int offset = 0; offset <= expected.size(); offset += kAssignmentPageSize) {
                    for (const PersonelAssignment& r : run(repo.searchAssignments(filter, ascending, sort, offset)))
                        byOffset << digest(r);
                    // End and duration pages in the back half walked from the other end, as deep pages of a
                    // large table are.
                    PersonelRepository::setReverseWalkFromForTesting(1);
                    for (const PersonelAssignment& r : clockSort
                             ? run(repo.searchAssignments(filter, ascending, sort, offset))
                             : QList<PersonelAssignment>{})
                        fromTheEnd << digest(r);
                    // The threshold is set on the class, not on repo, so it would stay at 1 for
                    // the searches that follow. At 200000 it lies far beyond the rows of this
                    // test.
                    PersonelRepository::setReverseWalkFromForTesting(200000);
                    const QList<PersonelAssignment> page =
                        run(repo.searchAssignments(filter, ascending, sort, offset, last));
                    for (const PersonelAssignment& r : page)
                        byLastRow << digest(r);
                    if (!page.isEmpty())
                        last = page.last();
                }
                // Without this check, a filter that matched nothing would pass the comparisons
                // below with empty lists.
                EXPECT_GT(expected.size(), 0);
                EXPECT_EQ(byOffset, expected);
                EXPECT_EQ(fromTheEnd, clockSort ? expected : QStringList{});
                EXPECT_EQ(byLastRow, expected);
                EXPECT_EQ(run(repo.assignmentTotals(filter)).count, expected.size());
            }
        }
    }

    // Only a vanished machine, or a person without a row of his own: no page for any sort.
    AssignmentFilter vanishedMachine = machines({u"M9"_s});
    // The bulk insert did create rows for person 99, so they satisfy the filter's terms and have
    // to be dropped for lack of a person and a machine to join.
    AssignmentFilter vanishedPerson = all;
    vanishedPerson.personelId = 99;
    for (const AssignmentFilter& filter : {vanishedMachine, vanishedPerson}) {
        for (AssignmentSort sort : sorts) {
            SCOPED_TRACE(int(sort));
            EXPECT_TRUE(run(repo.searchAssignments(filter, true, sort)).isEmpty());
        }
        EXPECT_EQ(run(repo.assignmentTotals(filter)).count, 0);
    }
}
