/*
 * Checks how a day of 86400 seconds is turned into coloured work segments from runs and work
 * records. Hand-worked days pin the edges, the limits and the direction in which short segments
 * are absorbed. naiveBuild repeats the same steps second by second, and random days must give the
 * same list from it and from buildWorkTimeline. The last test covers segmentSpans, which turns
 * segment lengths into start and end seconds.
 */
#include "core/work_timeline.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <vector>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

using S = WorkState;

struct Seg {
    WorkState state;
    double seconds; // expected length, read from `minutes`
};

// Compares state and minutes but not the `seconds` field. The size check ends this helper on a
// mismatch, so the loop never indexes past `got`; the calling test goes on.
void expectSegments(const QList<WorkSegment>& got, const std::vector<Seg>& want)
{
    ASSERT_EQ(got.size(), qsizetype(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[qsizetype(i)].state, want[i].state);
        EXPECT_NEAR(got[qsizetype(i)].minutes, want[i].seconds / 60.0, 1e-9);
    }
}

double totalMinutes(const QList<WorkSegment>& list)
{
    double sum = 0;
    for (const auto& s : list)
        sum += s.minutes;
    return sum;
}

// The passes exactly as written, removing one segment at a time; the program's linear passes must agree.
template <typename T>
void naiveFilter(QList<WorkSegment>& list, T WorkSegment::*len, T limit)
{
    qsizetype i = 0;
    while (i < list.size()) {
        // The limit is strict, so a segment exactly as long as the limit stays. The last one left
        // is kept however short it is, as it has no neighbour to take its length.
        if (list[i].*len < limit && list.size() > 1) {
            // The length goes to the segment before, or for the first one to the segment after,
            // and the receiver keeps its state. `i` does not advance after the removal, so the
            // segment that moves into this place is tested next, with any length it has just
            // gained.
            list[i > 0 ? i - 1 : i + 1].*len += list[i].*len;
            list.removeAt(i);
        } else {
            ++i;
        }
    }
}

template <typename T>
void naiveMerge(QList<WorkSegment>& list, T WorkSegment::*len)
{
    qsizetype i = 0;
    // The size is signed, so an empty list gives -1 and the loop does not start.
    while (i < list.size() - 1) {
        if (list[i].state == list[i + 1].state) {
            list[i].*len += list[i + 1].*len;
            list.removeAt(i + 1);
        } else {
            ++i;
        }
    }
}

// The order matters: runs first, records over them, then the short stops, the filter in seconds
// and the filter in minutes. A merge follows each of these last three, because changing or
// removing a segment can leave equal neighbours.
QList<WorkSegment> naiveBuild(int minMinutes, int minSeconds, const QList<HelloRun>& runs,
                              const QList<WorkRecord>& records)
{
    std::vector<S> grid(86400, S::gray);
    auto clamp = [](qint64 s) {
        return int(std::clamp<qint64>(s, 0, 86399));
    };
    auto fill = [&](qint64 a, qint64 b, S s) {
        // Both ends are painted, so a..b covers b - a + 1 seconds. A span wholly outside the day
        // still paints the first or last second, because both its ends are clamped to it.
        for (int i = clamp(a); i <= clamp(b); ++i)
            grid[size_t(i)] = s;
    };
    // The lead-in comes from the first run even if that run is skipped below. Without runs it
    // paints second 0 red; that single second turns green as a short stop and is then absorbed by
    // its neighbour if the filter finds it too short.
    const qint64 f = runs.isEmpty() ? 0 : runs.front().start;
    fill(std::max<qint64>(f - 10, 0), f, S::red);
    for (const auto& r : runs)
        if (r.start < r.end)
            fill(r.start, r.end, S::red);
    for (const auto& r : records) {
        // Comparisons with NaN are false, so an unknown duration or average leaves the record
        // green. A later record paints over an earlier one.
        S s = S::green;
        if (r.duration > 3 * r.average)
            s = r.duration > 8 * r.average ? S::red : S::yellow;
        fill(r.start, r.end, s);
    }
    QList<WorkSegment> list;
    for (S s : grid) {
        if (!list.isEmpty() && list.back().state == s)
            ++list.back().seconds;
        else
            list.append({s, 1, 0});
    }
    // This runs before the merge, so each stretch is judged alone: yellow 200 s beside red 200 s
    // both turn green, though together they last 400 s. Gray stretches are treated alike.
    for (auto& seg : list)
        if (seg.state != S::green && seg.seconds < 300)
            seg.state = S::green;
    naiveMerge(list, &WorkSegment::seconds);
    naiveFilter(list, &WorkSegment::seconds, minSeconds > 15 ? minSeconds : 300);
    naiveMerge(list, &WorkSegment::seconds);
    // Minutes are 0 until here. The passes after this one move only minutes, so `seconds` no
    // longer follows the length of a segment that absorbs another.
    for (auto& seg : list)
        seg.minutes = seg.seconds / 60.0;
    naiveFilter(list, &WorkSegment::minutes, double(minMinutes > 0 ? minMinutes : 5));
    naiveMerge(list, &WorkSegment::minutes);
    return list;
}

WorkRecord rec(qint64 start, qint64 end, double duration = 10, double average = 10)
{
    return WorkRecord{start, end, duration, average};
}

} // namespace

TEST(WorkTimeline, Labels)
{
    EXPECT_EQ(workStateLabel(S::gray), u"Kapalı"_s);
    EXPECT_EQ(workStateLabel(S::green), u"Çalışıyor"_s);
    EXPECT_EQ(workStateLabel(S::red), u"Bekliyor"_s);
    EXPECT_EQ(workStateLabel(S::yellow), u"Yavaş çalışıyor"_s);
}

TEST(WorkTimeline, RunsAndLeadIn)
{
    struct Case {
        const char* name;
        QList<HelloRun> runs;
        QList<WorkRecord> records;
        std::vector<Seg> want;
    };
    // In the worked example the lead-in starts at 28790 and the run ends at 57600, both included:
    // 28811 red seconds, with 28799 left after them.
    const Case cases[] = {
        {"empty day", {}, {}, {{S::gray, 86400}}},
        {"worked example: 08:00-16:00, lead-in 10 s",
         {{28800, 57600}},
         {},
         {{S::gray, 28790}, {S::red, 28811}, {S::gray, 28799}}},
        {"lead-in stops at midnight", {{5, 1000}}, {}, {{S::red, 1001}, {S::gray, 85399}}},
        {"a skipped first run still leads in",
         {{1000, 900}, {1000, 5000}},
         {},
         {{S::gray, 990}, {S::red, 4011}, {S::gray, 81399}}},
        {"a run ending where it starts paints nothing but its lead-in", {{40000, 40000}}, {}, {{S::gray, 86400}}},
        {"runs outside the day are clamped",
         {{-5000, 600}, {86000, 999999}},
         {},
         {{S::red, 601}, {S::gray, 85399}, {S::red, 400}}},
        {"records overwrite runs, clamped at midnight",
         {{0, 10000}},
         {rec(-500, 3999)},
         {{S::green, 4000}, {S::red, 6001}, {S::gray, 76399}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSegments(buildWorkTimeline(0, 0, c.runs, c.records), c.want);
    }
}

TEST(WorkTimeline, RecordPaceBoundaries)
{
    const double nan = std::nan("");
    struct Case {
        double duration, average;
        WorkState state;
    };
    // Yellow begins above 3 times the average and red above 8 times, so 30 and 80 against 10 still
    // belong to the lower state. An average of 0 makes a positive duration red.
    const Case cases[] = {
        {30, 10, S::green}, {30.001, 10, S::yellow}, {80, 10, S::yellow}, {80.001, 10, S::red},
        {0, 0, S::green},   {1, 0, S::red},          {nan, 10, S::green}, {30, nan, S::green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " / " << c.average);
        expectSegments(buildWorkTimeline(0, 0, {}, {rec(1000, 2000, c.duration, c.average)}),
                       {{S::gray, 1000}, {c.state, 1001}, {S::gray, 84399}});
    }
}

TEST(WorkTimeline, FilterSettings)
{
    // red 0..4999, a 100-second green gap, red 5100..9999, gray after.
    const QList<HelloRun> runs{{0, 9999}};
    const QList<WorkRecord> records{rec(5000, 5099)};
    const std::vector<Seg> kept{{S::red, 5000}, {S::green, 100}, {S::red, 4900}, {S::gray, 76400}};
    const std::vector<Seg> absorbed{{S::red, 10000}, {S::gray, 76400}};
    struct Case {
        int minMinutes, minSeconds;
        const std::vector<Seg>& want;
    };
    // The gap lasts 100 s, or 1.67 minutes: limits of 100 s and 1 minute keep it, 101 s or 2
    // minutes absorb it. The red before it then has 5100 s and merges with the 4900 s after it
    // into 10000.
    const Case cases[] = {
        {1, 15, absorbed}, // 15 s and below mean 300
        {1, 16, kept},     // 16 s means 16
        {1, 0, absorbed},   {1, -4, absorbed}, {1, 100, kept},
        {1, 101, absorbed}, {0, 16, absorbed}, // 0 minutes mean 5
        {-3, 16, absorbed}, {2, 16, absorbed}, {1, 16, kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minMinutes << " min, " << c.minSeconds << " s");
        expectSegments(buildWorkTimeline(c.minMinutes, c.minSeconds, runs, records), c.want);
    }
}

TEST(WorkTimeline, ShortStopsAndAbsorbDirection)
{
    // Green 1000..10999 and 11400..20000 inside a run 0..30000, with a red gap of `gap` seconds between.
    auto day = [](int gap) {
        return QList<WorkRecord>{rec(1000, 10999), rec(11000 + gap, 20000)};
    };
    const QList<HelloRun> runs{{0, 30000}};
    // 200 s: green in the short-stop pass, merged away.
    expectSegments(buildWorkTimeline(0, 0, runs, day(200)),
                   {{S::red, 1000}, {S::green, 10000 + 200 + 8801}, {S::red, 10000}, {S::gray, 56399}});
    // 400 s: survives the defaults...
    expectSegments(
        buildWorkTimeline(0, 0, runs, day(400)),
        {{S::red, 1000}, {S::green, 10000}, {S::red, 400}, {S::green, 8601}, {S::red, 10000}, {S::gray, 56399}});
    // ...but 10 minutes hand it to the green stretch before it.
    expectSegments(buildWorkTimeline(10, 0, runs, day(400)),
                   {{S::red, 1000}, {S::green, 19001}, {S::red, 10000}, {S::gray, 56399}});

    // A short first segment goes forward and takes the next one's state.
    expectSegments(buildWorkTimeline(10, 16, {}, {rec(0, 399, 35, 10)}), {{S::gray, 86400}});
    // A short segment in the day goes back: yellow 1000..1399 joins the gray before it.
    expectSegments(buildWorkTimeline(10, 16, {{1400, 5000}}, {rec(1000, 1399, 35, 10)}),
                   {{S::gray, 1400}, {S::red, 3601}, {S::gray, 81399}});
    // A single remaining segment is never absorbed, whatever the limit.
    expectSegments(buildWorkTimeline(2000, 16, {{1400, 5000}}, {rec(1000, 1399, 35, 10)}), {{S::gray, 86400}});
}

TEST(WorkTimeline, MinutesOf)
{
    MachineTimeline t;
    // The second record takes 5 times its average and is yellow. Both records lie inside the run,
    // so their seconds are taken from its 28811 red ones.
    t.segments = buildWorkTimeline(0, 0, {{28800, 57600}}, {rec(30000, 40000), rec(45000, 46000, 50, 10)});
    EXPECT_NEAR(t.minutesOf({S::green, S::yellow}), (10001 + 1001) / 60.0, 1e-9);
    EXPECT_NEAR(t.minutesOf({S::red}), (28811 - 10001 - 1001) / 60.0, 1e-9);
    EXPECT_EQ(t.minutesOf({}), 0.0);
}

// Random days against the passes as written: same segments, the day covered, no equal neighbours.
TEST(WorkTimeline, InvariantsAndLiteralPassesAgree)
{
    // The fixed seed gives the same days in each run, so a failing round can be repeated.
    QRandomGenerator rng(20240305);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        QList<HelloRun> runs;
        QList<WorkRecord> records;
        const int nRuns = int(rng.bounded(6));
        for (int i = 0; i < nRuns; ++i) {
            const qint64 a = qint64(rng.bounded(90000)) - 2000;
            // The length runs from -1000 to 18999, so some runs end before they start and must be
            // skipped.
            runs.append({a, a + qint64(rng.bounded(20000)) - 1000});
        }
        const int nRecords = int(rng.bounded(round % 3 == 0 ? 3000 : 200));
        for (int i = 0; i < nRecords; ++i) {
            const qint64 a = qint64(rng.bounded(88000)) - 1000;
            records.append(rec(a, a + qint64(rng.bounded(round % 2 ? 40 : 900)), rng.bounded(100.0), 10));
        }
        // Both limits also fall to zero and below, where the defaults apply.
        const int minMinutes = int(rng.bounded(12)) - 2;
        const int minSeconds = int(rng.bounded(400)) - 20;
        const QList<WorkSegment> got = buildWorkTimeline(minMinutes, minSeconds, runs, records);
        const QList<WorkSegment> want = naiveBuild(minMinutes, minSeconds, runs, records);
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got, want);
        EXPECT_NEAR(totalMinutes(got), 1440.0, 1e-6);
        for (qsizetype i = 1; i < got.size(); ++i)
            EXPECT_NE(got[i - 1].state, got[i].state);
    }
}

TEST(WorkTimeline, AlternatingSecondsCollapse)
{
    // The worst case: every second its own record, alternating normal and stopped pace.
    QList<WorkRecord> records;
    for (int s = 0; s < 86400; ++s)
        records.append(rec(s, s, s % 2 ? 100 : 10, 10));
    // Each odd second is red for 1 s, below 300, so it turns green and the whole day merges into
    // one segment.
    expectSegments(buildWorkTimeline(0, 0, {}, records), {{S::green, 86400}});
}

TEST(WorkTimeline, SegmentSpans)
{
    // Spans come from the minutes, as `seconds` is 0 here. Each end is the start of the next span,
    // unlike the inclusive ends of runs. The lengths add up to 86401.24 s, so the last end is cut
    // to 86400.
    const QList<WorkSegment> segments{{S::gray, 0, 479.8333333333333},
                                      {S::red, 0, 0.004}, // 0.24 s: rounds away, keeps its index
                                      {S::red, 0, 480.1833333333333},
                                      {S::gray, 0, 480.0}};
    const QList<SegmentSpan> want{
        {0, S::gray, 0, 28790}, {1, S::red, 28790, 28790}, {2, S::red, 28790, 57601}, {3, S::gray, 57601, 86400}};
    EXPECT_EQ(segmentSpans(segments), want);
    EXPECT_TRUE(segmentSpans({}).isEmpty());
    // A list longer than the day is cut at 24:00.
    const QList<SegmentSpan> over = segmentSpans({{S::red, 0, 1500.0}});
    EXPECT_EQ(over.front().end, 86400);
}
