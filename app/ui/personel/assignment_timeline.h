#pragma once

#include "core/shift.h"
#include "data/part_runs.h"
#include "data/parts_repository.h"
#include "data/personel_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"
#include "ui/personel/personel_logic.h"
#include "ui/theme.h"
#include "ui/ui_task.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

class SegmentedChoice;

// Shows one machine's persons, idle stretches, working states and part runs over a day or a week and completes
// when the dialog closes. `duties` maps a person id to the person's duty ("" for none); `start` chooses the day.
QCoro::Task<void> showAssignmentTimeline(PageContext context, QHash<qint64, QString> duties, QDateTime start,
                                         QString machineId, QString machineText, QWidget* parent);

// What the timeline dialog holds between loads.
struct TimelineDialogState {
    QDate day;
    bool week = false;
    QList<Shift> shifts;
    QList<PersonelAssignment> assignments;
    QList<personel::WorkPiece> work;
    QList<PartRun> runs;
    std::optional<QHash<QString, Part>> parts; // loaded once for the dialog's life
    bool loading = true;
    std::optional<QString> error;

    personel::TimelinePeriod period() const { return personel::timelinePeriod(day, week, shifts); }
    bool empty() const { return assignments.isEmpty() && work.isEmpty() && runs.isEmpty(); }
};

// One bar of a lane; a label is drawn inside only where it fits.
struct TimelineBar {
    QDateTime start;
    QDateTime end;
    QColor colour;
    QString tooltip;
    QString label;
};

enum class TimelineLaneKind { gap, person, work, part };

struct TimelineLane {
    TimelineLaneKind kind = TimelineLaneKind::gap;
    QString title;
    QString subtitle; // a person's duty
    QList<TimelineBar> bars;
};

// The lanes of the chart at `now`, top to bottom: the idle lane, one lane per person, the work lane, the part lane.
QList<TimelineLane> timelineLanes(const TimelineDialogState& state, const QHash<qint64, QString>& duties,
                                  const QDateTime& now, const AppColors& colors);
// The colour of idle stretches.
QColor timelineGapColor(const AppColors& colors);

class TimelineGantt;

// The labels of the time axis above the lanes: hours and shift names by day, weekdays by week.
class TimelineAxis : public QWidget {
    Q_OBJECT
public:
    explicit TimelineAxis(TimelineGantt* gantt);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimelineGantt* m_gantt;
};

// One lane: its label column and its bars over the shift tints; the bar under the pointer gives its tooltip.
class TimelineLaneView : public QWidget {
    Q_OBJECT
public:
    TimelineLaneView(TimelineGantt* gantt, TimelineLane lane, QWidget* parent);
    const TimelineLane& lane() const { return m_lane; }
    void setLane(TimelineLane lane);
    // The bar at a point of this widget, if any.
    std::optional<qsizetype> barAt(QPointF point) const;
    // Where a bar is drawn, in this widget.
    QRectF barRect(qsizetype index) const;
    bool showsLabel(qsizetype index) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TimelineGantt* m_gantt;
    TimelineLane m_lane;
    QList<std::pair<qint64, qint64>> m_offsets; // each bar in seconds from the period's start
};

// Rounded swatches with their labels in one row, in the colours of the set in effect.
class TimelineLegend : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString label;
        QColor colour;
    };
    // The entries in the colours of a set; asked again at every change of set.
    using Entries = std::function<QList<Entry>(const AppColors&)>;
    TimelineLegend(Entries entries, QWidget* parent = nullptr);
    const QList<Entry>& entries() const { return m_entries; }

private:
    void recolour();

    Entries m_make;
    QList<Entry> m_entries;
};

// The chart: axis, idle lane, the persons' lanes (scrolling), the machine's working states and its part runs,
// all on one time scale across the width left of the 200-wide label column.
class TimelineGantt : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 200;
    static constexpr int kLaneHeight = 36;

    explicit TimelineGantt(QWidget* parent = nullptr);

    void setContent(const personel::TimelinePeriod& period, bool week, QList<personel::ShiftSpan> spans,
                    QList<TimelineLane> lanes);

    const personel::TimelinePeriod& period() const { return m_period; }
    bool week() const { return m_week; }
    const QList<personel::ShiftSpan>& spans() const { return m_spans; }
    // Seconds from the period's start: of a moment, of the period's end, of each shift span.
    qint64 offset(const QDateTime& t) const { return m_period.from.secsTo(t); }
    qint64 length() const { return m_length; }
    const QList<std::pair<qint64, qint64>>& spanOffsets() const { return m_spanOffsets; }
    // Width of the chart area, shared by every lane.
    double chartWidth() const;
    // What every lane draws behind its bars across the chart area: the shift tints and the bottom line. Kept until
    // the content, the width, the pixel ratio or the colours change.
    const QImage& laneBackground(double pixelRatio, const AppColors& colors) const;
    TimelineAxis* axis() const { return m_axis; }
    TimelineLaneView* gapLane() const { return m_gap; }
    QList<TimelineLaneView*> personLanes() const { return m_persons; }
    TimelineLaneView* workLane() const { return m_work; }
    TimelineLaneView* partLane() const { return m_part; }
    TimelineLegend* stateLegend() const { return m_stateLegend; }

private:
    personel::TimelinePeriod m_period;
    bool m_week = false;
    QList<personel::ShiftSpan> m_spans;
    qint64 m_length = 0;
    QList<std::pair<qint64, qint64>> m_spanOffsets;
    mutable QImage m_background;
    mutable double m_backgroundWidth = 0;
    mutable QColor m_backgroundGrid;
    mutable QColor m_backgroundOverlay;
    TimelineAxis* m_axis = nullptr;
    TimelineLaneView* m_gap = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_personRows = nullptr;
    QList<TimelineLaneView*> m_persons;
    TimelineLegend* m_stateLegend = nullptr;
    TimelineLaneView* m_work = nullptr;
    TimelineLaneView* m_part = nullptr;
};

// "<machine>  •  Personel zaman çizelgesi": reads only; steps by day or week and loads again after each step.
class TimelineDialog : public AppDialog {
    Q_OBJECT
public:
    TimelineDialog(PageContext context, QString machineId, QString machineText, QHash<qint64, QString> duties,
                   QDateTime start, QWidget* parent);

    const TimelineDialogState& state() const { return m_state; }
    // "Önceki" (-1) and "Sonraki" (+1).
    void move(int step);
    void setWeek(bool week);

    QLabel* titleLabel() const { return m_title; }
    QLabel* periodLabel() const { return m_period; }
    SegmentedChoice* viewSwitch() const { return m_switch; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* closeButton() const { return m_close; }
    TimelineLegend* dutyLegend() const { return m_dutyLegend; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* emptyLabel() const { return m_empty; }
    QProgressBar* progress() const { return m_progress; }
    TimelineGantt* gantt() const { return m_gantt; }
    // The body shown now: the progress, the error, the empty text or the chart.
    QWidget* body() const;

Q_SIGNALS:
    // A load ended, stored or failed.
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UiTask load();
    void startLoad();
    void refresh();
    void redrawChart();

    PageContext m_context;
    QString m_machineId;
    QHash<qint64, QString> m_duties;
    TimelineDialogState m_state;
    // The moment the first load shows; taken by that load.
    std::optional<QDateTime> m_start;

    QLabel* m_title = nullptr;
    SegmentedChoice* m_switch = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_period = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_close = nullptr;
    TimelineLegend* m_dutyLegend = nullptr;
    QStackedWidget* m_body = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_empty = nullptr;
    TimelineGantt* m_gantt = nullptr;
};

} // namespace talvoro
