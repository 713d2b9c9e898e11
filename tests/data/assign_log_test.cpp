/*
 * Checks the journal and date logic that needs no database: hours touched by time ranges, grouping
 * of journal rows into operations with their undo links, shift starts, the earliest changeable
 * date by rights code, and the building of the live-row statement. Journal rows are made by logRow
 * and handed, newest first, to groupAssignLog, whose result already carries the undo links that
 * the chain cases inspect. Most tests walk a table of cases and compare plain values, with the
 * case name put into the trace so that a failure points to its row.
 */
#include "data/assign_log.h"
#include "data/assign_repository.h"
#include "data/part_runs.h"
#include "test_env.h"
#include "test_values.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// One journal row as the history statement returns it; "" stands for NULL.
RowValues logRow(int id, const QString& user, const QString& machine, const QString& stamp, const QString& oldPart,
                 const QString& part, const QString& oldCoeff, const QString& coeff, const QString& start,
                 const QString& end)
{
    // Applied to parts and coefficients but not to user, machine or times, so a journal row with
    // an empty but non-NULL part code can't be built with this helper.
    const auto n = [](const QString& v) {
        return v.isEmpty() ? QVariant() : QVariant(v);
    };
    // The machine name is NULL in every row made here, which is why the grouping test expects the
    // machine id as the display text.
    return RowValues::fromMap({{u"ID"_s, id},
                               {u"USERNAME"_s, user},
                               {u"MACHINEID"_s, machine},
                               {u"MACHINETEXT"_s, QVariant()},
                               {u"ZAMANDAMGASI"_s, stamp},
                               {u"OLDPARTID"_s, n(oldPart)},
                               {u"PARTID"_s, n(part)},
                               {u"OLDKATSAYI"_s, n(oldCoeff)},
                               {u"KATSAYI"_s, n(coeff)},
                               {u"STARTTIME"_s, start},
                               {u"ENDTIME"_s, end}});
}

// As both start and end of a row, this value marks a change of the active part. Any other pair is
// a range of records.
const QString kEpoch = u"1970-01-01 00:00:00"_s;
const QString kR1 = u"2024-03-05 10:00:00"_s;
const QString kR2 = u"2024-03-05 11:00:00"_s;

TEST(HoursOf, Ranges)
{
    struct Case {
        const char* name;
        QList<std::pair<QDateTime, QDateTime>> ranges;
        QList<QDateTime> hours;
    };
    // A range includes its end: 10:59:59 to 11:00:00 lasts one second but yields 10:00 and 11:00.
    // The result is sorted and free of duplicates even when the ranges are not: the overlapping
    // case lists the later range first and still expects 08:00 to 11:00, once each.
    const Case cases[] = {
        {"inside one hour",
         {{at(u"2024-03-05 10:15:00"_s), at(u"2024-03-05 10:15:00"_s)}},
         {wallAt(u"2024-03-05 10:00:00"_s)}},
        {"ends on the hour",
         {{at(u"2024-03-05 10:59:59"_s), at(u"2024-03-05 11:00:00"_s)}},
         {wallAt(u"2024-03-05 10:00:00"_s), wallAt(u"2024-03-05 11:00:00"_s)}},
        {"over midnight",
         {{at(u"2024-03-05 23:30:00"_s), at(u"2024-03-06 00:10:00"_s)}},
         {wallAt(u"2024-03-05 23:00:00"_s), wallAt(u"2024-03-06 00:00:00"_s)}},
        {"overlapping ranges once each",
         {{at(u"2024-03-05 10:10:00"_s), at(u"2024-03-05 11:10:00"_s)},
          {at(u"2024-03-05 08:00:00"_s), at(u"2024-03-05 10:20:00"_s)}},
         {wallAt(u"2024-03-05 08:00:00"_s), wallAt(u"2024-03-05 09:00:00"_s), wallAt(u"2024-03-05 10:00:00"_s),
          wallAt(u"2024-03-05 11:00:00"_s)}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hoursOf(c.ranges), c.hours);
    }
}

// The summaries are keyed by the server's wall clock: where the local clock has summer time, a range over the hour
// it skips in spring touches that hour too, and one over the hour it repeats in autumn touches it once.
TEST(HoursOf, SummerTimeNeitherLosesNorDoublesAnHour)
{
    // Set before any time is built, because the times in the loop have to be made under the Berlin
    // rules for the skipped and the repeated hour to exist.
    const LocalZone berlin("Europe/Berlin");
    struct Case {
        const char* name;
        QString day;
    };
    const Case cases[] = {{"spring", u"2026-03-29"_s}, {"autumn", u"2026-10-25"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same wall times span 40 minutes in spring and 2 hours 40 minutes in autumn, yet both
        // must give 01:00, 02:00 and 03:00. Stepping by elapsed hours would miss 02:00 in the
        // first case or list it twice in the second.
        const QList<QDateTime> hours = hoursOf({{at(c.day + u" 01:30:00"_s), at(c.day + u" 03:10:00"_s)}});
        EXPECT_EQ(hours,
                  (QList<QDateTime>{wallAt(c.day + u" 01:00:00"_s), wallAt(c.day + u" 02:00:00"_s),
                                    wallAt(c.day + u" 03:00:00"_s)}));
    }
}

TEST(GroupAssignLog, OperationsAndRowOrder)
{
    const QString s1 = u"2024-03-05 12:00:01"_s, s0 = u"2024-03-05 12:00:00"_s;
    // Row 8 belongs to M1 but stands after the M2 row, so grouping can't rely on rows being
    // adjacent. The M1 rows are also out of order (11:00, active part, 10:00), which lets the
    // checks below prove that they are sorted within the operation.
    const Rows rows{
        // One user action on two machines: two operations with the same stamp.
        logRow(5, u"ali"_s, u"M1"_s, s1, u"X"_s, u"Y"_s, u""_s, u""_s, kR2, kR2),
        logRow(6, u"ali"_s, u"M1"_s, s1, u"X"_s, u"Y"_s, u"1.0000"_s, u"1.5000"_s, kEpoch, kEpoch),
        logRow(7, u"ali"_s, u"M2"_s, s1, u"X"_s, u"Y"_s, u""_s, u""_s, kR1, kR1),
        logRow(8, u"ali"_s, u"M1"_s, s1, u"X"_s, u"Y"_s, u""_s, u""_s, kR1, kR1),
        // A first assignment: nothing to go back to.
        logRow(1, u"veli"_s, u"M1"_s, s0, u""_s, u"X"_s, u""_s, u""_s, kR1, kR1),
    };
    const AssignHistory ops = groupAssignLog(rows);
    // An ASSERT rather than an EXPECT, since the indexing below would run past the end if fewer
    // operations came back.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0]->machineId, u"M1"_s);
    EXPECT_EQ(ops[0]->machineText, u"M1"_s); // no machine name: the id
    EXPECT_EQ(ops[0]->stamp, at(s1));
    ASSERT_EQ(ops[0]->rows.size(), 3);
    EXPECT_TRUE(ops[0]->rows[0].isActivePart()); // active-part row first
    EXPECT_EQ(ops[0]->rows[1].start, at(kR1));
    EXPECT_EQ(ops[0]->rows[2].start, at(kR2));
    EXPECT_EQ(ops[0]->rangeRows().size(), 2);
    ASSERT_TRUE(ops[0]->activePartRow());
    EXPECT_EQ(ops[0]->activePartRow()->coeff, 1.5);
    EXPECT_EQ(ops[0]->rows[1].coeff, std::nullopt); // NULL is none, not 0
    EXPECT_EQ(ops[1]->machineId, u"M2"_s);
    EXPECT_EQ(ops[1]->stamp, ops[0]->stamp);
    // The first operation knows its old part X and can go back to it. The last one has NULL as old
    // part, so there is no state to restore.
    EXPECT_TRUE(ops[0]->canUndo());
    EXPECT_FALSE(ops[2]->canUndo());
}

TEST(LinkUndos, ChainsOfReversals)
{
    // The three vectors run parallel to the operations, not to the rows. In these cases the two
    // are the same, because the rows of a case have different stamps and so become separate
    // operations.
    struct Case {
        const char* name;
        Rows rows; // newest first
        // per operation (newest first): index of the one it undoes / that undid it, -1 for none; canUndo
        std::vector<int> undoes, undoneBy;
        std::vector<bool> canUndo;
    };
    const QString a = u"2024-03-05 12:00:00"_s, b = u"2024-03-05 12:00:01"_s, c = u"2024-03-05 12:00:02"_s;
    // In the first case index 0 is C, 1 is B and 2 is A. C undoes B and B undoes A, but since B is
    // itself undone, A counts as in force again: its undoneBy is empty and it can be undone once
    // more, while B can't. The links of B to A remain, so the history can still tell what B was.
    const Case cases[] = {
        {"A, its undo B, the redo C",
         {logRow(3, u"u"_s, u"M1"_s, c, u"X"_s, u"Y"_s, u"1.0000"_s, u"1.5000"_s, kR1, kR2),
          logRow(2, u"u"_s, u"M1"_s, b, u"Y"_s, u"X"_s, u"1.5000"_s, u"1.0000"_s, kR1, kR2),
          logRow(1, u"u"_s, u"M1"_s, a, u"X"_s, u"Y"_s, u"1.0000"_s, u"1.5000"_s, kR1, kR2)},
         {1, 2, -1},
         {-1, 0, -1},
         {true, false, true}},
        {"active-part change reversed with swapped coefficients, times apart",
         {logRow(2, u"u"_s, u"M1"_s, b, u"Y"_s, u"X"_s, u"1.5000"_s, u"1.0000"_s, kEpoch, kEpoch),
          logRow(1, u"u"_s, u"M1"_s, a, u"X"_s, u"Y"_s, u"1.0000"_s, u"1.5000"_s, kEpoch, kEpoch)},
         {1, -1},
         {-1, 0},
         {true, false}},
        {"another user undoes",
         {logRow(2, u"v"_s, u"M1"_s, b, u"Y"_s, u"X"_s, u""_s, u""_s, kR1, kR2),
          logRow(1, u"u"_s, u"M1"_s, a, u"X"_s, u"Y"_s, u""_s, u""_s, kR1, kR2)},
         {1, -1},
         {-1, 0},
         {true, false}},
        {"coefficients must be swapped exactly",
         {logRow(2, u"u"_s, u"M1"_s, b, u"Y"_s, u"X"_s, u"1.5000"_s, u""_s, kR1, kR2),
          logRow(1, u"u"_s, u"M1"_s, a, u"X"_s, u"Y"_s, u"1.0000"_s, u"1.5000"_s, kR1, kR2)},
         {-1, -1},
         {-1, -1},
         {true, true}},
        {"a coefficient set on records without one has nothing to go back to",
         {logRow(1, u"u"_s, u"M1"_s, a, u"X"_s, u"X"_s, u""_s, u"1.5000"_s, kR1, kR2)},
         {-1},
         {-1},
         {false}},
        {"a different range is no reversal",
         {logRow(2, u"u"_s, u"M1"_s, b, u"Y"_s, u"X"_s, u""_s, u""_s, kR1, kR1),
          logRow(1, u"u"_s, u"M1"_s, a, u"X"_s, u"Y"_s, u""_s, u""_s, kR1, kR2)},
         {-1, -1},
         {-1, -1},
         {true, true}},
        {"another machine is no reversal",
         {logRow(2, u"u"_s, u"M2"_s, b, u"Y"_s, u"X"_s, u""_s, u""_s, kR1, kR2),
          logRow(1, u"u"_s, u"M1"_s, a, u"X"_s, u"Y"_s, u""_s, u""_s, kR1, kR2)},
         {-1, -1},
         {-1, -1},
         {true, true}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        const AssignHistory ops = groupAssignLog(cs.rows);
        ASSERT_EQ(ops.size(), cs.undoes.size());
        // The links are plain pointers to other operations of the same history, so they are turned
        // into positions to be compared with the table. A null link matches no element and gives
        // -1.
        const auto indexOf = [&ops](const AssignOp* op) {
            for (size_t i = 0; i < ops.size(); ++i)
                if (ops[i].get() == op)
                    return int(i);
            return -1;
        };
        for (size_t i = 0; i < ops.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(indexOf(ops[i]->undoes), cs.undoes[i]);
            EXPECT_EQ(indexOf(ops[i]->undoneBy), cs.undoneBy[i]);
            EXPECT_EQ(ops[i]->canUndo(), cs.canUndo[i]);
        }
    }
}

TEST(ShiftStart, ContainingShift)
{
    // Shift bounds are minutes since midnight. A start of 1320 with an end of 360 means that the
    // shift runs over midnight.
    const QList<Shift> night{{u"Gece"_s, 22 * 60, 6 * 60}};
    const QList<Shift> day{{u"Sabah"_s, 6 * 60, 14 * 60}, {u"Akşam"_s, 14 * 60, 22 * 60}};
    struct Case {
        const char* name;
        QList<Shift> shifts;
        QString time;
        std::optional<QDateTime> start;
    };
    // 02:00 is minute 120, before the night shift's end at 360, so its start lies on the previous
    // day. A shift includes its start but not its end: 14:00 belongs to the one that begins then.
    // Equal start and end cover the whole day, so 05:00 falls in the shift begun at 06:00 the day
    // before.
    const Case cases[] = {
        {"night shift after midnight", night, u"2024-03-05 02:00:00"_s, at(u"2024-03-04 22:00:00"_s)},
        {"night shift before midnight", night, u"2024-03-05 23:00:00"_s, at(u"2024-03-05 22:00:00"_s)},
        {"on a shift change", day, u"2024-03-05 14:00:00"_s, at(u"2024-03-05 14:00:00"_s)},
        {"no shift", day, u"2024-03-05 23:00:00"_s, std::nullopt},
        {"whole-day shift", {{u"Tam"_s, 6 * 60, 6 * 60}}, u"2024-03-05 05:00:00"_s, at(u"2024-03-04 06:00:00"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shiftStart(at(c.time), c.shifts), c.start);
    }
}

TEST(AssignMinDate, ByRightsCode)
{
    struct Case {
        QString code;
        int days;
        QString minDate;
    };
    const QDateTime now = at(u"2024-03-05 15:20:00"_s);
    // The code is matched exactly: lower case or a trailing blank falls back to one day. The
    // result is cut to midnight, so the 15:20 of now is lost. 365 days back from 2024-03-05 is
    // 2023-03-06, not 03-05, because 29 February 2024 lies between.
    const Case cases[] = {
        {u"YONETICI"_s, 365, u"2023-03-06 00:00:00"_s},  {u"BIRIM AMIRI"_s, 3, u"2024-03-02 00:00:00"_s},
        {u"birim amiri"_s, 1, u"2024-03-04 00:00:00"_s}, {u"YONETICI "_s, 1, u"2024-03-04 00:00:00"_s},
        {u"OPERATOR"_s, 1, u"2024-03-04 00:00:00"_s},    {u""_s, 1, u"2024-03-04 00:00:00"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(assignDaysBack(c.code), c.days);
        EXPECT_EQ(assignMinDate(c.code, now), at(c.minDate));
    }
}

TEST(LiveRowUpsert, OnlyPlainColumnNamesEnterTheStatement)
{
    // The last name has 65 characters, one more than MySQL and MariaDB allow for an identifier, so
    // it must be dropped although its letters are plain.
    const RowValues row = RowValues::fromMap({{u"MACHINEID"_s, u"M1"_s},
                                              {u"PARTID"_s, u"P'1"_s},
                                              {u"KATSAYI"_s, QVariant()},
                                              {u"A B"_s, u"x"_s},
                                              {u"X`) VALUES (1); DROP TABLE machines; --"_s, u"y"_s},
                                              {QString(65, u'C'), u"z"_s}});
    // Placeholders are numbered by the column's position in the whole row, counting the dropped
    // ones: "A B" is 0 and the long name 1, so KATSAYI starts at 2. MACHINEID is inserted but left
    // out of the update list.
    const auto upsert = liveRowUpsert(row);
    ASSERT_TRUE(upsert);
    const QString& sql = upsert->first;
    // fromMap orders the columns by name: "A B", "CCC…", KATSAYI, MACHINEID, PARTID, "X`…".
    EXPECT_EQ(sql,
              u"INSERT INTO vclekran_vardiya (`KATSAYI`, `MACHINEID`, `PARTID`) VALUES (:V2X, :V3X, :V4X) "
              "ON DUPLICATE KEY UPDATE `KATSAYI`=VALUES(`KATSAYI`), `PARTID`=VALUES(`PARTID`)"_s);
    EXPECT_FALSE(sql.contains(u"DROP"_s));
    EXPECT_FALSE(sql.contains(u"A B"_s));
    EXPECT_FALSE(sql.contains(u"P'1"_s));
    EXPECT_EQ(upsert->second.size(), 3);
    EXPECT_TRUE(upsert->second.values().contains(QVariant(u"P'1"_s)));

    // With no usable column left there is nothing to insert, and the result is empty instead of a
    // broken statement.
    EXPECT_FALSE(liveRowUpsert(RowValues::fromMap({{u"A-B"_s, 1}})));
}

} // namespace
