#pragma once

#include "data/graphs_repository.h"
#include "data/production_data.h"
#include "ui/graphs/machine_list_view.h"
#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/styled_controls.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QScrollArea;

namespace talvoro {

class HoverPanel;
class ProductionChart;
class StatRow;
class LiveSpinner;
class TimelineTab;
template <typename T>
class SelectorCard;

// The graphs page: machine types and machines on the left; on the right the tabs, the date, the summary tiles
// and the production chart of one machine for a day, a week or a month, or the working timelines of a type.
class GraphsPage : public PageFrame {
    Q_OBJECT
public:
    enum class Tab { daily, weekly, monthly, timeline };

    explicit GraphsPage(PageContext context, QWidget* parent = nullptr);
    ~GraphsPage() override;

    // A month step that keeps the day of the month where the new month has it (31 January + 1 → end of February).
    static QDate addMonths(const QDate& date, int months);
    // The date button's text for a tab and a day.
    static QString dateText(Tab tab, const QDate& day);

    // What the page shows.
    Tab tab() const { return m_tab; }
    QDate day() const { return m_day; }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QStringList& machineTypes() const { return m_types; }
    const QList<GraphMachine>& machines() const { return m_machines; }
    QList<GraphMachine> machinesOfType() const;
    std::optional<QString> selectedType() const { return m_type; }
    std::optional<GraphMachine> selectedMachine() const { return m_machine; }
    const std::optional<ProductionChartData>& chartData() const { return m_chart; }
    // Finished loads (results taken or failures shown), for tests that wait on them.
    int finishedLoads() const { return m_finished; }

    // What the user does.
    void selectTab(Tab tab);
    void step(int direction);
    void goToday();
    void pickDay(const QDate& day);
    void selectType(const QString& type);
    void selectMachine(const QString& machineId);
    void barTapped(int bucket, std::optional<QString> partId);
    void renameMachine(const QString& machineId);
    // The part dialog of a daily chart's slice; a failure on the way is only logged.
    QCoro::Task<void> openPart(const QString& partId);

    // Parts of the view.
    QLabel* titleLabel() const { return m_title; }
    QLabel* hintLabel() const { return m_hint; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QWidget* noDataView() const { return m_noData; }
    ProductionChart* chart() const { return m_chartView; }
    StatRow* statRow() const { return m_stats; }
    QPushButton* dateButton() const { return m_dateButton; }
    QToolButton* tabButton(Tab tab) const;
    MachineListView* machineList() const { return m_list; }
    // The panel of the chart tabs (and of the spinner and errors); the timeline tab stands beside it.
    HoverPanel* contentPanel() const { return m_panel; }
    // The "Çalışma Grafiği" tab, shown in place of the tiles and the panel.
    TimelineTab* timelineTab() const { return m_timelineTab; }

Q_SIGNALS:
    void loadFinished();

protected:
    void changeEvent(QEvent* event) override;

private:
    void init();
    void refresh();
    // Takes a machine handed over by the shell; true when it started the load of that machine.
    bool takeTarget();
    void reload();
    UiTask initBody();
    UiTask refreshBody();
    UiTask reloadBody(Tab tab, QDate day, std::optional<GraphMachine> machine);
    UiTask renameBody(GraphMachine machine);
    UiTask machineMenuBody(QString machineId, QPoint windowPoint);
    void applyMachines(const QList<GraphMachine>& machines, const PartLooks& looks);
    std::optional<GraphMachine> firstMachineOfType() const;
    void showMachineListError(const QString& friendly);
    void rebuildPanel();
    void rebuildToolbar();
    void rebuildContent();
    void restyle();
    void openDatePicker();
    UiTask openPartBody(QString partId);

    PageContext m_context;
    LoadSequence m_loads;

    // State.
    QStringList m_types;
    QList<GraphMachine> m_machines;
    PartLooks m_looks;
    std::optional<QString> m_type;
    std::optional<GraphMachine> m_machine;
    Tab m_tab = Tab::daily;
    QDate m_day;
    // The user moved to the day (a step, the picker, a tapped bar); otherwise it is today's and follows it.
    bool m_dayChosen = false;
    bool m_openingPart = false; // a tapped part is read or its dialog stands
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<ProductionChartData> m_chart;
    int m_finished = 0;

    // View.
    SelectorCard<QString>* m_typeCard = nullptr;
    QLabel* m_countLabel = nullptr;
    MachineListView* m_list = nullptr;
    QList<QToolButton*> m_tabButtons;
    QToolButton* m_prev = nullptr;
    QToolButton* m_next = nullptr;
    QPushButton* m_dateButton = nullptr;
    QPushButton* m_today = nullptr;
    StatRow* m_stats = nullptr;
    HoverPanel* m_panel = nullptr;
    QWidget* m_titleRow = nullptr;
    QLabel* m_titleIcon = nullptr;
    ElidedLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QStackedWidget* m_content = nullptr;
    LiveSpinner* m_spinner = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_noData = nullptr;
    ProductionChart* m_chartView = nullptr;
    TimelineTab* m_timelineTab = nullptr;
};

} // namespace talvoro
