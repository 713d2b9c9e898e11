#pragma once

#include "data/stop_note_match.h"
#include "ui/graphs/timeline_logic.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QScrollArea;
class QToolButton;

namespace talvoro {

struct AppColors;
class PaintedTexts;

// The timeline's texts: a size in pixels (rounded) and a weight.
QFont timelineFont(double size, QFont::Weight weight = QFont::Normal);

// The colour a state is drawn in.
QColor workStateColor(WorkState state, const AppColors& colors);

// The name of a lane in its 110-pixel column at the lane's text size: one line when it fits, else two lines where
// the lane is high enough for them, at the lane's text size or as little below it as they need (not under 12
// pixels), each cut with an ellipsis where it still does not fit; with the size its lines are set in.
struct LaneName {
    QStringList lines;
    double fontSize = 0;
};
LaneName laneName(const QString& text, double fontSize, double laneHeight);

// Paints a round note marker: a count, or one note's icon (exclamation mark when it matches no stop).
void paintNoteMarker(QPainter& painter, const QRectF& rect, int count, bool unmatched, const AppColors& colors);

// Called with the lane's timeline, the clicked red span (none for a note that matches no stop) and its notes.
using OpenNotesHandler =
    std::function<void(const MachineTimeline&, const std::optional<SegmentSpan>&, const QList<NoteMatch>&)>;

class TimelineLanes;

// One lane per machine across the 24 hours of a day, with a time axis, drag-to-zoom, hover texts, note markers
// and a legend. Clicks on red stretches and markers only go to the handler; the host opens the notes.
class WorkingTimeline : public QWidget {
    Q_OBJECT
public:
    // Columns left of the bars (name 110 + 16) and right of them (16 + the 170 right panel).
    static constexpr int kLeft = 126;
    static constexpr int kRight = 186;
    static constexpr int kRightPanel = 170;

    explicit WorkingTimeline(QWidget* parent = nullptr);
    ~WorkingTimeline() override;

    // `notes` is none when they failed to load: then nothing can be clicked and no marker shows. A new day
    // returns to the whole day; the same day keeps the zoom.
    void setData(QList<MachineTimeline> timelines, QDateTime day, std::optional<QHash<QString, QList<StopNote>>> notes,
                 OpenNotesHandler onOpenNotes);

    static QList<TimelineTile> stats(const QList<MachineTimeline>& timelines) { return timelineStats(timelines); }

    int viewStart() const { return m_viewStart; }
    int viewEnd() const { return m_viewEnd; }
    double barWidth() const;
    const std::optional<std::pair<double, double>>& selection() const { return m_selection; }
    const QDateTime& day() const { return m_day; }
    bool hasNotes() const { return m_notes.has_value(); }
    bool clickable() const { return bool(m_onOpenNotes) && m_notes.has_value(); }
    const QList<MachineTimeline>& timelines() const { return m_timelines; }
    TimelineLanes* lanes() const { return m_lanes; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QToolButton* wholeDayButton() const { return m_wholeDay; }
    QWidget* header() const { return m_header; }
    QWidget* legend() const { return m_legend; }
    // The right column of the header: the zoom hint or the visible range.
    QString zoomText() const;

    void zoomTo(double a, double b);
    void showWholeDay();

    // The drag gesture, x from this view's left edge.
    void dragStart(double x);
    void dragUpdate(double x);
    void dragEnd();
    void dragCancel();

    // Presses from every part of the view: a short press is a tap, a longer move a zoom drag.
    void pointerPressed(QPoint pos);
    void pointerMoved(QPoint pos);
    void pointerReleased(QPoint pos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TimelineLanes;
    void relayout();
    int secondAt(double x) const;
    void openNotes(int lane, const std::optional<SegmentSpan>& span, const QList<NoteMatch>& matches);

    QList<MachineTimeline> m_timelines;
    QDateTime m_day;
    std::optional<QHash<QString, QList<StopNote>>> m_notes;
    OpenNotesHandler m_onOpenNotes;
    int m_viewStart = 0;
    int m_viewEnd = kDaySeconds;
    std::optional<std::pair<double, double>> m_selection;
    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;

    QWidget* m_header = nullptr;
    QToolButton* m_wholeDay = nullptr;
    QScrollArea* m_scroll = nullptr;
    TimelineLanes* m_lanes = nullptr;
    QWidget* m_legend = nullptr;
    QWidget* m_band = nullptr;
};

// The lanes inside the scrolling list. Each lane's spans, note matches and markers are worked out when the
// lane is first drawn.
class TimelineLanes : public QWidget {
    Q_OBJECT
public:
    explicit TimelineLanes(WorkingTimeline* view);

    struct Lane {
        bool built = false;
        double worked = 0;
        QList<double> starts;   // minutes before each segment
        QList<int> cellSeconds; // each segment's rounded length; 0 draws no cell
        QList<SegmentSpan> spans;
        QList<NoteMatch> matches;
        QList<int> noted; // span indexes with notes
        QList<LaneMarker> markers;
    };

    // What lies under a point of this widget.
    struct Hit {
        int lane = -1;
        int segment = -1; // a cell
        int marker = -1;  // a marker (drawn over the cells)
    };

    void reset(int count);
    LaneSize laneSize() const { return m_size; }
    void setLaneSize(LaneSize size);
    double rowTop(int lane) const;
    QRectF barRect(int lane) const;
    QRectF markerRect(int lane, int marker);
    QRectF cellRect(int lane, int segment);
    const Lane& lane(int index);
    Hit hitAt(QPointF pos);
    QString hoverTextAt(QPointF pos);
    bool clickableAt(QPointF pos);
    // Runs what a tap at `pos` does; false when nothing takes it.
    bool tapAt(QPointF pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void build(int index);
    void paintLane(QPainter& p, int index, const AppColors& colors, PaintedTexts& names);
    double stripWidth() const;
    double stripOffset() const;
    void showHover();

    WorkingTimeline* m_view;
    QList<Lane> m_lanes;
    LaneSize m_size;
    QTimer m_hoverTimer;
    QString m_hoverText;
    QPoint m_hoverGlobal;
    std::optional<std::pair<int, int>> m_hoverKey; // lane and segment (or −1 − marker)
};

} // namespace talvoro
