#pragma once

#include "data/stop_note_match.h"
#include "ui/graphs/timeline_logic.h"
#include "ui/page_context.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace talvoro {

class ElidedLabel;
class HoverPanel;
class StatRow;
class WorkingTimeline;

// The "Çalışma Grafiği" tab of the graphs page: the working timelines of every active machine of a type for one
// day, their summary tiles, and the stop notes opened from red stretches and note markers.
class TimelineTab : public QWidget {
    Q_OBJECT
public:
    explicit TimelineTab(PageContext context, QWidget* parent = nullptr);

    // Loads the type's timelines for the day, then the day's stop notes; a newer load drops an older one.
    // No type shows the no-data view.
    QCoro::Task<void> load(std::optional<QString> machineType, QDateTime day);
    // What a click on a red stretch or a marker does: the notes dialog, then fresh notes when one changed.
    QCoro::Task<void> openNotes(MachineTimeline timeline, std::optional<SegmentSpan> span, QList<NoteMatch> matches);

    bool loading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_error; }
    const std::optional<QString>& notesError() const { return m_notesError; }
    const std::optional<QList<MachineTimeline>>& timelines() const { return m_timelines; }
    const std::optional<QHash<QString, QList<StopNote>>>& notes() const { return m_notes; }
    QList<TimelineTile> stats() const;
    QString titleText() const;
    QString hintText() const;
    WorkingTimeline* timeline() const { return m_timeline; }
    // The content shown: 0 spinner, 1 error, 2 no data, 3 timelines.
    int contentIndex() const;

Q_SIGNALS:
    void loadFinished();
    void notesReloaded();

private:
    UiTask loadBody(std::optional<QString> machineType, QDateTime day);
    UiTask openNotesBody(MachineTimeline timeline, std::optional<SegmentSpan> span, QList<NoteMatch> matches);
    void redraw();

    PageContext m_context;
    LoadSequence m_loads;
    std::optional<QString> m_type;
    QDateTime m_day;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QList<MachineTimeline>> m_timelines;
    std::optional<QHash<QString, QList<StopNote>>> m_notes;
    std::optional<QString> m_notesError;

    StatRow* m_statRow = nullptr;
    HoverPanel* m_panel = nullptr;
    QWidget* m_titleRow = nullptr;
    ElidedLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_errorLabel = nullptr;
    WorkingTimeline* m_timeline = nullptr;
};

} // namespace talvoro
