/*
 * Checks how the stop notes of one day are tied to the red spans of that day's work segments,
 * without a database. The segments are laid end to end from midnight, and a note's times become
 * seconds of the day, cut to 0 to 86400. The red span that shares the most time with the note is
 * its match, and the segment bounds stored with the note then tell whether that span has changed
 * since. The last test covers the conversion between times and seconds on its own.
 */
#include "data/stop_note_match.h"
#include "test_values.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using S = WorkState;

const QDateTime kDay = at(u"2024-03-05 00:00:00"_s);

// gray 00:00-10:00, red 10:00-10:10 (span 1), green 10:10-10:15, red 10:15-10:25 (span 3), gray to 24:00.
const QList<WorkSegment> kSegments{
    {S::gray, 0, 600.0}, {S::red, 0, 10.0}, {S::green, 0, 5.0}, {S::red, 0, 10.0}, {S::gray, 0, 805.0}};

QDateTime sec(int s)
{
    return kDay.addSecs(s);
}

// The last two are the segment bounds stored with the note, in seconds of the day like the others;
// left out, they stay unset.
StopNote note(int a, int b, std::optional<int> segStart = std::nullopt, std::optional<int> segEnd = std::nullopt)
{
    StopNote n;
    n.id = 1;
    n.machineId = u"M1"_s;
    n.start = sec(a);
    n.end = sec(b);
    if (segStart)
        n.segmentStart = sec(*segStart);
    if (segEnd)
        n.segmentEnd = sec(*segEnd);
    return n;
}

} // namespace

TEST(StopNoteMatch, RedSpanOfLargestOverlap)
{
    struct Case {
        const char* name;
        StopNote note;
        std::optional<int> span; // index of the matched span
        bool changed;
    };
    // The red spans are 36000-36600 and 36900-37500. A note 36300-37200 shares 300 s with both and
    // takes the earlier; 36500-37400 shares 100 s and 500 s and takes the later. An overlap of 0
    // is no match. A stored bound may be 60 s off: start 35940 against 36000 passes, 36061 counts
    // as changed.
    const Case cases[] = {
        {"inside the first red span", note(36060, 36300), 1, false},
        {"tie between two red spans: the earlier", note(36300, 37200), 1, false},
        {"more of the second", note(36500, 37400), 3, false},
        {"touching a red span only", note(35000, 36000), std::nullopt, false},
        {"touching from behind", note(37500, 38000), std::nullopt, false},
        {"over green only", note(36600, 36900), std::nullopt, false},
        {"apart from every red span", note(50000, 51000, 50000, 51000), std::nullopt, false},
        {"stored bounds 60 s away: not changed", note(36060, 36300, 35940, 36660), 1, false},
        {"start 61 s away: changed", note(36060, 36300, 36061, 36600), 1, true},
        {"end 61 s away: changed", note(36060, 36300, 36000, 36539), 1, true},
        {"without SEG_END never changed", note(36060, 36300, 30000), 1, false},
        {"without SEG_START never changed", note(36060, 36300, std::nullopt, 40000), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<NoteMatch> got = matchStopNotes(kDay, {c.note}, kSegments);
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].start, kDay.secsTo(c.note.start));
        EXPECT_EQ(got[0].end, kDay.secsTo(c.note.end));
        EXPECT_EQ(got[0].span.has_value(), c.span.has_value());
        // Guards the reads of an empty optional; a mismatch has already been reported by the line
        // above.
        if (c.span && got[0].span) {
            // The index counts all segments, not just the red ones, which is why the red spans are
            // 1 and 3.
            EXPECT_EQ(got[0].span->index, *c.span);
            EXPECT_EQ(got[0].span->state, S::red);
        }
        EXPECT_EQ(got[0].changed, c.changed);
    }
}

TEST(StopNoteMatch, NotesKeepTheirOrderAndDayBounds)
{
    StopNote before = note(0, 1800);
    before.start = at(u"2024-03-04 23:00:00"_s);
    before.id = 7;
    StopNote after = note(86000, 86400);
    after.end = at(u"2024-03-06 01:00:00"_s);
    after.id = 8;
    // Passed with the later note first: the result follows the input and is not sorted by time.
    const QList<NoteMatch> got = matchStopNotes(kDay, {after, before}, kSegments);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].note.id, 8);
    EXPECT_EQ(got[0].start, 86000);
    EXPECT_EQ(got[0].end, 86400);
    EXPECT_EQ(got[1].note.id, 7);
    EXPECT_EQ(got[1].start, 0);
    EXPECT_EQ(got[1].end, 1800);

    // A note running into the next day is matched up to the day's end: the red span that closes the day.
    const QList<WorkSegment> redAtTheEnd{{S::gray, 0, 1380.0}, {S::red, 0, 60.0}};
    // The closing red span runs from 1380 * 60 = 82800 to 86400. The stored end is compared with
    // that span and not with the note's own end at 02:00, so nothing has changed.
    StopNote late = note(84600, 86400, 82800, 86400);
    late.end = at(u"2024-03-06 02:00:00"_s);
    const QList<NoteMatch> closing = matchStopNotes(kDay, {late}, redAtTheEnd);
    ASSERT_EQ(closing.size(), 1);
    EXPECT_EQ(closing[0].end, 86400);
    ASSERT_TRUE(closing[0].span);
    EXPECT_EQ(closing[0].span->index, 1);
    EXPECT_EQ(closing[0].span->end, 86400);
    EXPECT_FALSE(closing[0].changed);

    // No segments: no spans, nothing changed.
    const QList<NoteMatch> none = matchStopNotes(kDay, {note(36060, 36300, 0, 1)}, {});
    // The stored bounds 0 and 1 fit no span, yet without a match there is nothing to compare them
    // with.
    ASSERT_EQ(none.size(), 1);
    EXPECT_FALSE(none[0].span);
    EXPECT_FALSE(none[0].changed);
}

TEST(StopNoteMatch, SecondOfDayAndBack)
{
    EXPECT_EQ(secondOfDay(at(u"2024-03-05 10:00:00"_s).addMSecs(999), kDay), 36000); // truncated
    EXPECT_EQ(secondOfDay(at(u"2024-03-04 12:00:00"_s), kDay), 0);
    // Times outside the day are pulled to its nearer edge. The upper edge is 86400, not 86399, and
    // timeOfDay turns it into the next midnight.
    EXPECT_EQ(secondOfDay(at(u"2024-03-07 12:00:00"_s), kDay), 86400);
    EXPECT_EQ(timeOfDay(kDay, 0), kDay);
    // 3723 = 1 * 3600 + 2 * 60 + 3.
    EXPECT_EQ(timeOfDay(kDay, 3723), at(u"2024-03-05 01:02:03"_s));
    EXPECT_EQ(timeOfDay(kDay, 86400), at(u"2024-03-06 00:00:00"_s));
}
