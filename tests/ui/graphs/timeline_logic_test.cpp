/*
 * Checks the timeline's pure helpers on literal values: clock texts, axis ticks, zoom, lane sizes,
 * hover texts, note markers, summary tiles and the right to edit a note. No test needs a window or
 * a database, and none shares state with another. Two small builders supply notes matched to a
 * stretch and whole machine days. Many expected values sit on a rounding or clamping edge, so a
 * small change in the arithmetic shows up as a failure here.
 */
#include "ui/graphs/timeline_logic.h"
#include "test_values.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using S = WorkState;

// An empty reason is skipped, but for the text only a null one is: an empty, non-null text is
// still stored in the note.
NoteMatch match(int start, int end, std::optional<SegmentSpan> span, QString reason = {}, QString text = {})
{
    NoteMatch m;
    m.start = start;
    m.end = end;
    m.span = span;
    if (!reason.isEmpty())
        m.note.reason = reason;
    if (!text.isNull())
        m.note.note = text;
    return m;
}

// Lengths are in minutes and the gray rest fills the day to 1440, so work and wait together must
// not exceed 1440.
MachineTimeline timeline(const QString& name, double work, double wait)
{
    MachineTimeline t;
    t.machineText = name;
    t.segments = {{S::green, 0, work}, {S::red, 0, wait}, {S::gray, 0, 1440 - work - wait}};
    return t;
}

} // namespace

TEST(TimelineLogic, Texts)
{
    EXPECT_EQ(timelineHhmm(0), u"00:00"_s);
    EXPECT_EQ(timelineHhmm(86400), u"24:00"_s);
    // 3723 s is 1 h 2 min 3 s; the short form drops the seconds and does not round.
    EXPECT_EQ(timelineHhmm(3723), u"01:02"_s);
    EXPECT_EQ(timelineClockOfMinutes(0.375), u"00:00:23"_s); // 22.5 s: half away from zero
    // The end of the day is written in two ways: this function stops at 23:59:59, while
    // stopNoteClock gives 24:00 for the same moment.
    EXPECT_EQ(timelineClockOfMinutes(1440), u"23:59:59"_s);
    EXPECT_EQ(timelineClockOfMinutes(-1), u"00:00:00"_s);
    EXPECT_EQ(stopNoteClock(86400), u"24:00"_s);
    EXPECT_EQ(stopNoteClock(86400, true), u"24:00:00"_s);
    EXPECT_EQ(stopNoteClock(3723, true), u"01:02:03"_s);
    // Past the end of the day the clock is held at 24:00 instead of running on to 27:46.
    EXPECT_EQ(stopNoteClock(99999), u"24:00"_s);
    EXPECT_EQ(timelineHours(450), u"7,5"_s);
    EXPECT_EQ(timelineHours(0), u"0,0"_s);
    EXPECT_EQ(timelineHours(3), u"0,1"_s); // 0.05 h: half away from zero
}

TEST(TimelineLogic, Ticks)
{
    // 86400 / 7200 is 12 steps, and both ends get a tick, which makes 13.
    const QList<int> day = timelineTicks(0, 86400);
    ASSERT_EQ(day.size(), 13);
    EXPECT_EQ(day.front(), 0);
    EXPECT_EQ(day.back(), 86400);
    EXPECT_EQ(day[1], 7200);
    EXPECT_EQ(timelineTicks(36000, 36600),
              (QList<int>{36000, 36060, 36120, 36180, 36240, 36300, 36360, 36420, 36480, 36540, 36600}));
    struct Case {
        int start, end, step;
    };
    // In these cases the step is the smallest that cuts the window into at most 12 parts: 720 / 60
    // is exactly 12, and one second more moves on to 120. The last case shows that the width
    // counts, not where the window starts.
    const Case cases[] = {{0, 720, 60},     {0, 721, 120},    {0, 3600, 300},   {0, 7200, 600},  {0, 10800, 900},
                          {0, 21600, 1800}, {0, 43200, 3600}, {0, 43201, 7200}, {1000, 1720, 60}};
    for (const auto& c : cases)
        EXPECT_EQ(timelineTickStep(c.start, c.end), c.step) << c.start << ".." << c.end;
    // The first tick is the first multiple of the step inside the window.
    EXPECT_EQ(timelineTicks(1000, 1720).front(), 1020);
}

TEST(TimelineLogic, Zoom)
{
    const double w = 864; // 100 s a pixel over the whole day
    struct Case {
        const char* name;
        double a, b;
        int viewStart, viewEnd;
        std::pair<int, int> want;
    };
    // Pixels become seconds, then the start goes down and the end up to a whole minute: 361.3 is
    // 36130 s, so 36120. A window under 600 s is widened around its middle: 36000 to 36120 has its
    // middle at 36060, giving 35760 to 36360. If that passes an end of the day, the window is
    // shifted, not cut, so it keeps its 600 s.
    const Case cases[] = {
        {"whole minutes outward", 361.3, 370.2, 0, 86400, {36120, 37020}},
        {"a drag backwards is the same", 370.2, 361.3, 0, 86400, {36120, 37020}},
        {"2 minutes become the 10 around their middle", 360, 361.2, 0, 86400, {35760, 36360}},
        {"near the start the window begins at 00:00", 0.1, 0.5, 0, 86400, {0, 600}},
        {"near the end it ends at 24:00", 863, 864, 0, 86400, {85800, 86400}},
        {"inside a zoomed window", 0, 432, 36000, 37200, {36000, 36600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timelineZoom(c.a, c.b, w, c.viewStart, c.viewEnd), c.want);
    }
    EXPECT_EQ(timelineSecondAt(432, 864, 0, 86400), 43200);
    EXPECT_EQ(timelineSecondAt(1, 2, 0, 1), 1); // half a second rounds away from zero
}

TEST(TimelineLogic, LaneSizes)
{
    struct Case {
        int n;
        double h;
        double height;
    };
    // The scale is the height divided by the lanes (20 at most) and by 44, which is a full lane of
    // 34 plus its gap of 10. For 440 that is 0.5, so 17; for 100 it is about 0.11, which would
    // give under 4 and is raised to 14. No lanes must not divide by zero.
    const Case cases[] = {
        {1, 2000, 34}, // never above 34
        {20, 880, 34}, // 880 / 20 / 44 = 1
        {25, 880, 34}, // more than 20 keep the size of 20 and scroll
        {20, 440, 17}, // half
        {20, 100, 14}, // never below 14
        {0, 500, 34},
    };
    for (const auto& c : cases) {
        const LaneSize size = timelineLaneSize(c.n, c.h);
        EXPECT_NEAR(size.height, c.height, 1e-9) << c.n << " lanes in " << c.h;
        // The gap follows the final, clamped height: a lane of 14 has a gap of about 4.12.
        EXPECT_NEAR(size.gap, c.height * 10 / 34, 1e-9);
    }
}

TEST(TimelineLogic, HoverTexts)
{
    const WorkSegment red{S::red, 0, 12.5};
    // The second argument is the stretch's start in minutes of the day: 600 is 10:00, and 12.5
    // minutes later is 10:12:30.
    EXPECT_EQ(segmentHoverText(red, 600, false, false), u"Bekliyor\n10:00:00 - 10:12:30\n12,5 dakika"_s);
    EXPECT_EQ(segmentHoverText(red, 600, true, false),
              u"Bekliyor\n10:00:00 - 10:12:30\n12,5 dakika\nAçıklama eklemek için tıklayın"_s);
    EXPECT_EQ(segmentHoverText(red, 600, true, true),
              u"Bekliyor\n10:00:00 - 10:12:30\n12,5 dakika\nAçıklamalar için tıklayın"_s);
    // The third argument is true here too, yet a green stretch gets no line about clicking.
    EXPECT_EQ(segmentHoverText({S::green, 0, 60}, 0, true, false), u"Çalışıyor\n00:00:00 - 01:00:00\n60,0 dakika"_s);
    EXPECT_EQ(segmentHoverText({S::gray, 0, 60}, 1380, false, false), u"Kapalı\n23:00:00 - 24:00:00\n60,0 dakika"_s);
    // One line for each note: reason and text joined by a colon, or just the one that is there.
    EXPECT_EQ(markerHoverText({match(0, 1, std::nullopt, u"Arıza"_s, u"Motor"_s), match(0, 1, std::nullopt, u"Mola"_s),
                               match(0, 1, std::nullopt, {}, u"Yalnız metin"_s)}),
              u"Arıza: Motor\nMola\nYalnız metin"_s);
}

TEST(TimelineLogic, TheHoverOfAStopReadsTheTimesItsNoteDialogOpensWith)
{
    // A day whose stop starts at 00:45:01 and whose machine works again at 00:59:59, then at 01:00:00.
    for (const int resume : {3599, 3600}) {
        // 2701 / 60.0 has no exact binary value, so turning minutes back into seconds must round;
        // cutting off could lose a second. The two stops last 898 and 899 s.
        const QList<WorkSegment> day{{S::gray, 0, 2701 / 60.0},
                                     {S::red, 0, (resume - 2701) / 60.0},
                                     {S::green, 0, (kDaySeconds - resume) / 60.0}};
        const SegmentSpan span = segmentSpans(day).at(1);
        const QStringList hover = segmentHoverText(day[1], 2701 / 60.0, true, false).split(u'\n');
        // The dialog's fields: "Başlangıç" and "Bitiş" of a new note on the span.
        EXPECT_EQ(hover.at(1), stopNoteClock(span.start, true) + u" - "_s + stopNoteClock(span.end, true)) << resume;
    }
}

TEST(TimelineLogic, Markers)
{
    const SegmentSpan a{1, S::red, 1000, 2001};
    const SegmentSpan b{3, S::red, 5000, 6000};
    // The notes of span b are kept apart on purpose: the last one must still join the marker made
    // by the first.
    const QList<NoteMatch> matches{match(5100, 5200, b), match(7000, 7100, std::nullopt), match(1000, 1500, a),
                                   match(5300, 5400, b)};
    const QList<LaneMarker> got = laneMarkers(matches);
    ASSERT_EQ(got.size(), 3);
    // The marker sits at the middle of the span, (5000 + 6000) / 2, not at that of its notes.
    EXPECT_EQ(got[0].second, 5500); // span b first: its note came first
    EXPECT_EQ(got[0].matches.size(), 2);
    EXPECT_EQ(got[0].span, b);
    EXPECT_EQ(got[1].second, 1500); // (1000 + 2001) / 2, whole division
    EXPECT_EQ(got[1].matches.size(), 1);
    EXPECT_EQ(got[2].second, 7050); // unmatched: the middle of the note itself
    EXPECT_FALSE(got[2].span);
    EXPECT_EQ(notesOnSpan(matches, 3).size(), 2);
    EXPECT_TRUE(notesOnSpan(matches, 2).isEmpty());
    EXPECT_TRUE(laneMarkers({}).isEmpty());

    // 43200 s falls on pixel 432, less half the marker's width of 20. At the two ends the marker
    // is held inside the lane: 0 instead of -10, and 844 instead of 854.
    EXPECT_DOUBLE_EQ(markerLeft(43200, 864, 20), 422);
    EXPECT_DOUBLE_EQ(markerLeft(0, 864, 20), 0);
    EXPECT_DOUBLE_EQ(markerLeft(86400, 864, 20), 844);
}

TEST(TimelineLogic, Stats)
{
    // With no machines there is no share to work out and no busiest machine, so both tiles show a
    // dash while the hours show 0,0.
    const QList<TimelineTile> none = timelineStats({});
    ASSERT_EQ(none.size(), 4);
    EXPECT_EQ(none[0].value, u"0,0"_s);
    EXPECT_EQ(none[1].value, u"—"_s);
    EXPECT_EQ(none[1].suffix, u"0 makina"_s);
    EXPECT_EQ(none[3].value, u"—"_s);
    EXPECT_FALSE(none[3].suffix);

    const QList<TimelineTile> got =
        timelineStats({timeline(u"Pres 1"_s, 300, 100), timeline(u"Pres 2"_s, 450, 0), timeline(u"Pres 3"_s, 450, 50)});
    EXPECT_EQ(got[0].label, u"TOPLAM ÇALIŞMA"_s);
    EXPECT_EQ(got[0].value, u"20,0"_s);
    EXPECT_EQ(got[0].suffix, u"saat"_s);
    EXPECT_EQ(got[1].label, u"ORTALAMA DOLULUK"_s);
    // The share is taken over the summed minutes of work and waiting; gray time is left out.
    // Averaging the machines' own shares (75, 100 and 90 %) would give 88.
    EXPECT_EQ(got[1].value, u"%89"_s); // 1200 / 1350
    EXPECT_EQ(got[1].suffix, u"3 makina"_s);
    EXPECT_EQ(got[2].label, u"TOPLAM BEKLEME"_s);
    EXPECT_EQ(got[2].value, u"2,5"_s);
    EXPECT_EQ(got[3].label, u"EN ÇOK ÇALIŞAN"_s);
    EXPECT_EQ(got[3].value, u"Pres 2"_s); // the first of equals
    EXPECT_EQ(got[3].suffix, u"7,5 sa"_s);
}

TEST(TimelineLogic, WhoMayEditANote)
{
    struct Case {
        const char* name;
        QString author, user, rights;
        bool service, may;
    };
    // Any one of three grounds is enough: being the author, the rights code, or the service flag.
    // Each allowed case has just one of them, so it fails if that ground stops working.
    const Case cases[] = {
        {"the author", u"ali"_s, u"ali"_s, u""_s, false, true},
        {"another user", u"ali"_s, u"veli"_s, u"OPERATOR"_s, false, false},
        {"a manager's rights code", u"ali"_s, u"veli"_s, u"YONETICI"_s, false, true},
        {"a code containing it", u"ali"_s, u"veli"_s, u"BIRIM YONETICI"_s, false, true},
        {"lower case is not it", u"ali"_s, u"veli"_s, u"yonetici"_s, false, false},
        {"the privileged account", u"ali"_s, u"SERVIS"_s, u""_s, true, true},
        {"names are compared exactly", u"Ali"_s, u"ali"_s, u""_s, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canEditStopNote(c.author, c.user, c.rights, c.service), c.may) << c.name;
}
