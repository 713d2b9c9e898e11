#pragma once

#include "data/graphs_repository.h"
#include "data/personel_repository.h"
#include "ui/page_context.h"
#include "ui/personel/assign_machine_card.h"
#include "ui/personel/assignment_writer.h"
#include "ui/ui_task.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

class GroupChips;
class PersonelPanel;
struct PersonelGroup;

// "Eşleştirme": the machines of a screen group as cards, the active persons with their machines and the
// recent rows of the chosen machine; assigns through the assignment dialog and asks the page to reload after
// every change.
class AssignTab : public QWidget {
    Q_OBJECT
public:
    using Reload = std::function<UiTask()>;
    using ShowHistory = std::function<void(const QString& machineId)>;

    AssignTab(PageContext context, QList<GraphMachine> machines, QList<PersonelGroup> groups, Reload reload,
              ShowHistory showHistory, QWidget* parent = nullptr);

    // The page's lists after each load; the chosen machine's rows are read again.
    void setData(QList<Personel> persons, QList<PersonelPlan> openPlans);
    // Forgets the group, the chosen machine, its rows and the search (the tab was left).
    void reset();

    void setGroup(int index);
    void setSearch(const QString& text);
    void select(const GraphMachine& machine);
    // Selects the machine and opens its timeline once its rows have been read (a card's double tap).
    void selectAndOpenTimeline(const GraphMachine& machine);
    // "Zaman çizelgesi": the selected machine's assignment timeline; nothing without a selected machine.
    QCoro::Task<void> openTimeline();

    QCoro::Task<void> assignPerson(Personel person);
    QCoro::Task<void> assignToMachine(GraphMachine machine);
    QCoro::Task<void> editRow(PersonelAssignment row);
    QCoro::Task<void> deleteRow(PersonelAssignment row);
    QCoro::Task<void> endPlan(PersonelPlan plan);
    QCoro::Task<void> deletePlan(PersonelPlan plan);

    const std::optional<GraphMachine>& selected() const { return m_selected; }
    const QList<PersonelAssignment>& history() const { return m_history; }
    QList<AssignMachineCard*> cards() const { return m_cards; }
    QToolButton* timelineButton() const { return m_timelineButton; }
    // The persons shown with the text under each name.
    QList<std::pair<Personel, QString>> shownPersons() const;
    QString historyTitle() const;
    QList<PersonelPlan> openOf(const QString& machineId) const;

Q_SIGNALS:
    void historyLoaded();
    void changeFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    UiTask historyBody(QString machineId);
    UiTask timelineBody();
    UiTask historyThenTimelineBody(QString machineId);
    void setSelected(const GraphMachine& machine);
    UiTask assignPersonBody(Personel person);
    UiTask assignToMachineBody(GraphMachine machine);
    // After the assignment dialog wrote: the page reads again, and the skipped pairs and those an earlier try
    // wrote with another choice are listed while the tab is shown.
    UiTask afterAssign(QStringList conflicts, QStringList kept);
    UiTask editRowBody(PersonelAssignment row);
    UiTask deleteRowBody(PersonelAssignment row);
    UiTask endPlanBody(PersonelPlan plan);
    UiTask deletePlanBody(PersonelPlan plan);
    UiTask planMenuBody(PersonelPlan plan, QPoint global);
    UiTask rowMenuBody(PersonelAssignment row, QPoint global);
    QList<GraphMachine> groupMachines() const;
    void rebuildCards();
    void rebuildPersons();
    void rebuildHistory();
    void placeCards();

    PageContext m_context;
    QList<GraphMachine> m_machines;
    QList<PersonelGroup> m_groups;
    Reload m_pageReload;
    ShowHistory m_showHistory;
    QList<Personel> m_persons;
    QList<PersonelPlan> m_openPlans;
    int m_group = 0;
    std::optional<GraphMachine> m_selected;
    QList<PersonelAssignment> m_history;
    QString m_search;

    GroupChips* m_chips = nullptr;
    QScrollArea* m_cardScroll = nullptr;
    QWidget* m_cardHost = nullptr;
    QGridLayout* m_cardGrid = nullptr;
    QLabel* m_noMachines = nullptr;
    QList<AssignMachineCard*> m_cards;
    QLineEdit* m_searchField = nullptr;
    QVBoxLayout* m_personRows = nullptr;
    PersonelPanel* m_historyPanel = nullptr;
    QToolButton* m_allButton = nullptr;
    QToolButton* m_timelineButton = nullptr;
    QVBoxLayout* m_historyRows = nullptr;
};

} // namespace talvoro
