#pragma once

#include "data/assign_run.h"
#include "ui/assign/assign_card.h"
#include "ui/assign/part_assign_logic.h"
#include "ui/page_context.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

class GroupChips;
class PartTimeline;
class Swatch;

// A machine's assignment action asks for AssignMode::active (its active part from now on) or AssignMode::range (a
// part over a past range); re-coding one run has a signal of its own.

// One machine tile: state dot, text, active part, part text, last cycle and the age of the last part.
class MachineTile : public QWidget {
    Q_OBJECT
public:
    // `wasSelected`: how the tile looked before this showing; a change of selection animates from it.
    MachineTile(AssignMachine machine, QColor partColour, std::optional<MachineState> state, QDateTime now,
                bool selected, bool wasSelected, QWidget* parent = nullptr);
    const AssignMachine& machine() const { return m_machine; }
    bool selected() const { return m_selected; }
    // How far the look has moved towards "selected" (0..1), and the animation that moves it (tests drive it).
    double selectedShare() const { return m_selectedShare; }
    QVariantAnimation* selectionAnimation() { return &m_selectionAnim; }
    // The lines as shown: active part, last cycle, age (tests).
    QString partLine() const;
    QString cycleLine() const;
    QString ageLine() const;
    bool cycleIsSlow() const;
    QString dotTooltip() const { return stateTooltip(m_state); }

Q_SIGNALS:
    void tapped(const QString& machineId);
    void menuRequested(const QString& machineId, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Over the dot its state; over a name, part or part-text line cut with an ellipsis, the whole line.
    bool event(QEvent* event) override;

private:
    // The name, part and part-text lines: where each is drawn, in which font.
    struct TextLine {
        QRect box;
        QFont font;
        QString text;
    };
    QList<TextLine> textLines() const;

    AssignMachine m_machine;
    QColor m_partColour;
    std::optional<MachineState> m_state;
    QDateTime m_now;
    bool m_selected;
    double m_selectedShare;
    QVariantAnimation m_selectionAnim;
};

// The panel of the selected machine: active part, the assignment actions and the part timeline of its last days.
class MachinePanel : public QWidget {
    Q_OBJECT
public:
    MachinePanel(PageContext context, AssignMachine machine, std::optional<MachineState> state,
                 QHash<QString, Part> partsById, QDateTime now, bool assignWired, bool coeffWired,
                 QWidget* parent = nullptr);

    const AssignMachine& machine() const { return m_machine; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_error; }
    const QList<PartRun>& runs() const { return m_runs; }
    const QList<RunDay>& days() const { return m_days; }
    int selectedRun() const { return m_selected; }
    QDateTime from() const { return m_from; }
    PartTimeline* timeline() const { return m_timeline; }
    QString activePartText() const;
    QString infoLine() const;
    QString selectionText() const;
    QString partLabel(const QString& partId) const;
    QString runTooltip(const PartRun& run) const;
    bool canChange(const PartRun& run) const;
    QPushButton* activeButton() const { return m_activeButton; }
    QPushButton* pastButton() const { return m_pastButton; }
    QPushButton* coeffButton() const { return m_coeffButton; }
    QPushButton* changeRunButton() const { return m_changeRun; }
    QWidget* timelineArea() const;
    // Tap and secondary tap on a run, as the timeline reports them.
    void tapRun(int runIndex);
    QCoro::Task<void> runMenu(int runIndex, QPoint globalPos);

Q_SIGNALS:
    void loadFinished();
    void changeActivePartRequested();
    void assignPastRequested();
    void coeffRangeRequested();
    void recodeRunRequested(const talvoro::PartRun& run);

private:
    UiTask load();
    UiTask showRunMenu(int runIndex, QPoint globalPos);
    void showTimeline();
    void showSelection();
    QColor colourOf(const QString& partId) const;

    PageContext m_context;
    AssignMachine m_machine;
    std::optional<MachineState> m_state;
    QHash<QString, Part> m_partsById;
    QDateTime m_now;
    QDateTime m_from;
    bool m_assignWired;
    QList<PartRun> m_runs;
    QList<RunDay> m_days;
    int m_selected = -1;
    bool m_loading = true;
    std::optional<QString> m_error;

    QLabel* m_info = nullptr;
    QPushButton* m_activeButton = nullptr;
    QPushButton* m_pastButton = nullptr;
    QPushButton* m_coeffButton = nullptr;
    QStackedWidget* m_area = nullptr;
    QLabel* m_areaText = nullptr;
    QWidget* m_timelineHolder = nullptr;
    PartTimeline* m_timeline = nullptr;
    QStackedWidget* m_selection = nullptr;
    Swatch* m_selectionSwatch = nullptr;
    QLabel* m_selectionTitle = nullptr;
    QLabel* m_selectionDetail = nullptr;
    QPushButton* m_changeRun = nullptr;
};

// The "Makinalar" tab: the machine tiles by group on the left, the selected machine's panel on the right.
// The assignment and coefficient dialogs live elsewhere: their entries here are enabled only while something
// is connected to the matching signal, which then receives the request.
class MachinesTab : public QWidget {
    Q_OBJECT
public:
    MachinesTab(PageContext context, AssignPageData* data, QWidget* parent = nullptr);

    // Shows the page's data again; the panel is made anew only for another machine or another reload.
    void showData();
    GroupChips* chips() const { return m_chips; }
    QList<MachineTile*> tiles() const { return m_tiles; }
    MachinePanel* panel() const { return m_panel; }
    QLabel* emptyGroupLabel() const { return m_emptyGroup; }
    QWidget* emptyPanel() const { return m_emptyPanel; }
    void selectMachine(const QString& machineId);
    QCoro::Task<void> tileMenu(const QString& machineId, QPoint globalPos);

Q_SIGNALS:
    void refreshRequested();
    void assignRequested(const QString& machineId, talvoro::AssignMode mode);
    void coeffRangeRequested(const QString& machineId);
    void recodeRunRequested(const QString& machineId, const talvoro::PartRun& run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UiTask showTileMenu(QString machineId, QPoint globalPos);
    bool assignWired() const;
    bool coeffWired() const;
    void placeTiles();

    PageContext m_context;
    AssignPageData* m_data;
    GroupChips* m_chips = nullptr;
    QStackedWidget* m_tileStack = nullptr;
    QLabel* m_emptyGroup = nullptr;
    QScrollArea* m_tileScroll = nullptr;
    QWidget* m_tileGrid = nullptr;
    QList<MachineTile*> m_tiles;
    QVBoxLayout* m_panelColumn = nullptr;
    QWidget* m_emptyPanel = nullptr;
    QPointer<MachinePanel> m_panel;
    QString m_panelKey;
    std::optional<QString> m_shownSelected; // the machine the tiles last showed as selected
};

} // namespace talvoro
