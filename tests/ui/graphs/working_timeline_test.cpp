#include "ui/graphs/stat_tile.h"
#include "ui/graphs/working_timeline.h"
#include "test_values.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using S = WorkState;

const QDateTime kDay = at(u"2024-03-05 00:00:00"_s);

// gray to 10:00, red 10:00-11:00 (segment 1), green to 12:00, red 12:00-14:00 (segment 3), gray to 24:00.
MachineTimeline machine(const QString& id)
{
    MachineTimeline t;
    t.machineId = id;
    t.machineText = u"Makina "_s + id;
    t.segments = {{S::gray, 0, 600}, {S::red, 0, 60}, {S::green, 0, 60}, {S::red, 0, 120}, {S::gray, 0, 600}};
    return t;
}

StopNote note(qint64 id, const QString& machine, int from, int to, const QString& reason)
{
    StopNote n;
    n.id = id;
    n.machineId = machine;
    n.start = kDay.addSecs(from);
    n.end = kDay.addSecs(to);
    n.reason = reason;
    n.userName = u"ali"_s;
    return n;
}

struct Opened {
    QString machineId;
    std::optional<SegmentSpan> span;
    QList<NoteMatch> matches;
};

class WorkingTimelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(1000, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void fill(bool withNotes = true)
    {
        QHash<QString, QList<StopNote>> notes;
        // Two notes on M1's second red span, one that no longer matches a stop.
        notes[u"M1"_s] = {note(1, u"M1"_s, 43300, 43500, u"Arıza"_s), note(2, u"M1"_s, 43600, 44000, u"Mola"_s),
                          note(3, u"M1"_s, 70000, 71000, u"Ayar"_s)};
        view.setData({machine(u"M1"_s), machine(u"M2"_s)}, kDay, withNotes ? std::optional(notes) : std::nullopt,
                     withNotes ? OpenNotesHandler([this](const MachineTimeline& t, const std::optional<SegmentSpan>& s,
                                                         const QList<NoteMatch>& m) {
                         opened.append(Opened{t.machineId, s, m});
                     })
                               : OpenNotesHandler());
        QCoreApplication::processEvents();
    }

    // A point of lane `lane` at `second` of the day (whole-day view).
    QPoint at(int lane, int second)
    {
        TimelineLanes* lanes = view.lanes();
        const QRectF bar = lanes->barRect(lane);
        const double x = bar.left() + (second - view.viewStart()) * bar.width() / (view.viewEnd() - view.viewStart());
        return QPointF(x, bar.center().y()).toPoint();
    }

    void drag(QWidget* w, QPoint from, QPoint to)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }

    WorkingTimeline view;
    QList<Opened> opened;
};

} // namespace

TEST_F(WorkingTimelineTest, DragZoomsAndWholeDayReturns)
{
    fill();
    EXPECT_EQ(view.barWidth(), 1000 - 312);
    EXPECT_EQ(view.zoomText(), u"Yakınlaştırmak için sürükleyin"_s);
    EXPECT_FALSE(view.wholeDayButton()->isVisible());

    // A drag from 06:00 to 18:00 over the lanes.
    drag(view.lanes(), at(0, 6 * 3600), at(1, 18 * 3600));
    EXPECT_FALSE(view.selection());
    EXPECT_EQ(view.viewStart(), 6 * 3600);
    EXPECT_EQ(view.viewEnd(), 18 * 3600);
    EXPECT_EQ(view.zoomText(), u"06:00 - 18:00"_s);
    EXPECT_TRUE(view.wholeDayButton()->isVisible());

    // A drag shorter than 6 pixels does not zoom; one starting in the name column selects nothing.
    drag(view.lanes(), at(0, 10 * 3600), at(0, 10 * 3600) + QPoint(5, 0));
    EXPECT_EQ(view.viewStart(), 6 * 3600);
    drag(view.lanes(), QPoint(40, at(0, 0).y()), at(0, 12 * 3600));
    EXPECT_EQ(view.viewStart(), 6 * 3600);
    EXPECT_EQ(view.viewEnd(), 18 * 3600);

    // The same day keeps the zoom, another day shows the whole day again.
    fill();
    EXPECT_EQ(view.viewStart(), 6 * 3600);
    QTest::mouseClick(view.wholeDayButton(), Qt::LeftButton);
    EXPECT_EQ(view.viewStart(), 0);
    EXPECT_EQ(view.viewEnd(), 86400);
    view.zoomTo(100, 200);
    view.setData({machine(u"M1"_s)}, kDay.addDays(1), std::nullopt, {});
    EXPECT_EQ(view.viewStart(), 0);
    EXPECT_EQ(view.viewEnd(), 86400);
}

TEST_F(WorkingTimelineTest, DragSelectionShowsWhileMoving)
{
    fill();
    const QPoint from = at(0, 3600);
    QTest::mousePress(view.lanes(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view.lanes(), at(0, 7200));
    ASSERT_TRUE(view.selection());
    EXPECT_NEAR(view.selection()->first, from.x() - WorkingTimeline::kLeft, 1);
    EXPECT_NEAR(view.selection()->second, at(0, 7200).x() - WorkingTimeline::kLeft, 1);
    // Beyond the bars the selection stops at their edge.
    QTest::mouseMove(view.lanes(), QPoint(990, from.y()));
    EXPECT_EQ(view.selection()->second, view.barWidth());
    QTest::mouseRelease(view.lanes(), Qt::LeftButton, {}, QPoint(990, from.y()));
    EXPECT_FALSE(view.selection());
    EXPECT_EQ(view.viewEnd(), 86400);
}

TEST_F(WorkingTimelineTest, RedStretchesAndMarkersOpenTheirNotes)
{
    fill();
    // The first red span of M2 has no notes: the click brings the span and no notes.
    QTest::mouseClick(view.lanes(), Qt::LeftButton, {}, at(1, 36000 + 1800));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].machineId, u"M2"_s);
    ASSERT_TRUE(opened[0].span);
    EXPECT_EQ(opened[0].span->index, 1);
    EXPECT_EQ(opened[0].span->start, 36000);
    EXPECT_EQ(opened[0].span->end, 39600);
    EXPECT_TRUE(opened[0].matches.isEmpty());

    // Green and gray take no clicks.
    QTest::mouseClick(view.lanes(), Qt::LeftButton, {}, at(0, 41000));
    QTest::mouseClick(view.lanes(), Qt::LeftButton, {}, at(0, 1000));
    EXPECT_EQ(opened.size(), 1);

    // M1's second red span (12:00-14:00) has two notes: its stretch and its marker open both.
    QTest::mouseClick(view.lanes(), Qt::LeftButton, {}, at(0, 43300));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].span->index, 3);
    EXPECT_EQ(opened[1].matches.size(), 2);
    const TimelineLanes::Lane& lane = view.lanes()->lane(0);
    ASSERT_EQ(lane.markers.size(), 2);
    EXPECT_EQ(lane.markers[0].matches.size(), 2);
    EXPECT_FALSE(lane.markers[1].span);
    QTest::mouseClick(view.lanes(), Qt::LeftButton, {}, view.lanes()->markerRect(0, 0).center().toPoint());
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].matches.size(), 2);
    // The amber marker of the note that matches no stop opens it without a span.
    QTest::mouseClick(view.lanes(), Qt::LeftButton, {}, view.lanes()->markerRect(0, 1).center().toPoint());
    ASSERT_EQ(opened.size(), 4);
    EXPECT_FALSE(opened[3].span);
    ASSERT_EQ(opened[3].matches.size(), 1);
    EXPECT_EQ(opened[3].matches[0].note.id, 3);
}

TEST_F(WorkingTimelineTest, WithoutNotesNothingIsClickable)
{
    fill(false);
    EXPECT_FALSE(view.clickable());
    QTest::mouseClick(view.lanes(), Qt::LeftButton, {}, at(0, 36000 + 1800));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(view.lanes()->lane(0).markers.isEmpty());
    EXPECT_EQ(view.lanes()->hoverTextAt(at(0, 36000 + 1800)), u"Bekliyor\n10:00:00 - 11:00:00\n60,0 dakika"_s);
}

TEST_F(WorkingTimelineTest, HoverTexts)
{
    fill();
    TimelineLanes* lanes = view.lanes();
    EXPECT_EQ(lanes->hoverTextAt(at(1, 36000 + 1800)),
              u"Bekliyor\n10:00:00 - 11:00:00\n60,0 dakika\nAçıklama eklemek için tıklayın"_s);
    EXPECT_EQ(lanes->hoverTextAt(at(0, 43300)),
              u"Bekliyor\n12:00:00 - 14:00:00\n120,0 dakika\nAçıklamalar için tıklayın"_s);
    EXPECT_EQ(lanes->hoverTextAt(at(0, 40000)), u"Çalışıyor\n11:00:00 - 12:00:00\n60,0 dakika"_s);
    EXPECT_EQ(lanes->hoverTextAt(lanes->markerRect(0, 0).center()), u"Arıza\nMola"_s);

    // The real tooltip follows the pointer after a short delay.
    QTest::mouseMove(lanes, at(1, 36000 + 1800));
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), u"Bekliyor\n10:00:00 - 11:00:00\n60,0 dakika\nAçıklama eklemek için tıklayın"_s);
    EXPECT_EQ(lanes->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(lanes, at(1, 1000));
    EXPECT_EQ(lanes->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WorkingTimelineTest, ManyMachinesScroll)
{
    QList<MachineTimeline> many;
    for (int i = 0; i < 25; ++i)
        many.append(machine(QString::number(i)));
    view.resize(1000, 700);
    view.setData(many, kDay, std::nullopt, {});
    QCoreApplication::processEvents();
    const double h = view.scrollArea()->viewport()->height();
    const LaneSize size = view.lanes()->laneSize();
    EXPECT_NEAR(size.height, timelineLaneSize(20, h).height, 1e-9);
    EXPECT_GT(view.scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST(WorkingTimelineNames, LongNamesTakeTwoLinesWhereTheLaneIsHighEnough)
{
    // Where the lines break depends on the font: the cases check what holds with any font.
    struct Case {
        const char* name;
        QString text;
        double fontSize, laneHeight;
        qsizetype lines;
    };
    // A lane with room for two lines of its text size: twice the line height of that size.
    const auto roomFor = [](double size) {
        QFont f = QApplication::font();
        f.setWeight(QFont::DemiBold);
        f.setPixelSize(int(size));
        return 2 * QFontMetricsF(f).height();
    };
    const QList<Case> cases{
        {"fits on one line", u"C-1"_s, 14, 34, 1},
        {"two lines where the lane is high", u"CNC-03 Dik İşleme Merkezi Yedek Hat"_s, 14, roomFor(14), 2},
        {"two lines in a lane a little lower", u"CNC-03 Dik İşleme Merkezi Yedek Hat"_s, 14, roomFor(13), 2},
        {"a low lane keeps one cut line", u"CNC-03 Dik İşleme Merkezi Yedek Hat"_s, 9, 14, 1},
        {"one long word stays one cut line", u"PRES-01-EKSANTRIK-HIDROLIK-KENET-HATTI"_s, 14, 34, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LaneName laid = laneName(c.text, c.fontSize, c.laneHeight);
        const QStringList& lines = laid.lines;
        ASSERT_EQ(lines.size(), c.lines) << lines.join(u'|').toStdString();
        QFont f = QApplication::font();
        f.setWeight(QFont::DemiBold);
        f.setPixelSize(int(laid.fontSize));
        // As large as the lane allows: the lane's own size where two lines of it fit, never below 12 pixels.
        EXPECT_LE(laid.fontSize, c.fontSize);
        EXPECT_LE(lines.size() * QFontMetricsF(f).height(), std::max(c.laneHeight, QFontMetricsF(f).height()));
        if (lines.size() == 2) {
            EXPECT_GE(laid.fontSize, 12.0);
            if (roomFor(c.fontSize) <= c.laneHeight) {
                EXPECT_EQ(laid.fontSize, c.fontSize);
            }
        }
        for (const QString& line : lines)
            EXPECT_LE(QFontMetricsF(f).horizontalAdvance(line), 110.5) << line.toStdString();
        if (lines.size() == 1 && lines.first() != c.text) {
            EXPECT_TRUE(lines.first().endsWith(u'…'));
            EXPECT_TRUE(c.text.startsWith(lines.first().chopped(1)));
        }
        if (lines.size() == 2) {
            // The first line holds whole words; the second the rest, cut only where it does not fit.
            EXPECT_TRUE(c.text.startsWith(lines[0] + u' ')) << lines[0].toStdString();
            const QString rest = c.text.mid(lines[0].size() + 1);
            EXPECT_TRUE(lines[1] == rest || (lines[1].endsWith(u'…') && rest.startsWith(lines[1].chopped(1))))
                << lines[1].toStdString();
        }
    }
}

TEST_F(WorkingTimelineTest, TheNameColumnShowsTheWholeNameOnHover)
{
    MachineTimeline t = machine(u"M1"_s);
    t.machineText = u"CNC-03 Dik İşleme Merkezi"_s;
    view.setData({t}, kDay, std::nullopt, {});
    QCoreApplication::processEvents();
    TimelineLanes* lanes = view.lanes();
    const QPoint name(20, int(lanes->barRect(0).center().y()));
    EXPECT_EQ(lanes->hoverTextAt(name), u"CNC-03 Dik İşleme Merkezi"_s);
    QTest::mouseMove(lanes, name);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), u"CNC-03 Dik İşleme Merkezi"_s);
}

TEST(StatTileValue, ALongValueIsSetSmallerBeforeItIsCut)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const auto widthAt = [&](const QString& text, int size) {
        QFont f = font;
        f.setPixelSize(size);
        return QFontMetrics(f).horizontalAdvance(text);
    };
    const QString name = u"CNC-03 Dik İşleme Merkezi"_s;
    const int suffix = 40;
    // Room for it at 17 pixels but not at 21: set at a size where it fits whole.
    const int room = widthAt(name, 17) + suffix;
    ASSERT_GT(widthAt(name, 21) + suffix, room);
    const int size = statValuePixelSize(name, font, suffix, room);
    EXPECT_GE(size, 17);
    EXPECT_LT(size, 21);
    EXPECT_LE(widthAt(name, size) + suffix, room);
    EXPECT_EQ(statValuePixelSize(u"%84"_s, font, suffix, 200), 21); // short values keep the large size
    EXPECT_EQ(statValuePixelSize(name, font, suffix, 60), 15);    // never below 15: then it is cut
}
