#pragma once

#include "data/personel_repository.h"
#include "ui/page_context.h"
#include "ui/personel/personel_logic.h"
#include "ui/ui_task.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace talvoro {

class DataGrid;
struct GridCell;
class DateTimeInput;
class PersonelPanel;
class SegmentedChoice;
class Splitter;
struct PersonelGroup;
template <typename T>
class SelectorCard;

// What the page asks the history tab to show: one machine or one person; a new request has the next serial.
struct HistoryRequest {
    std::optional<QString> machineId;
    std::optional<qint64> personelId;
    qint64 serial = 0;
};

inline constexpr int kHistoryDebounceMs = 300;

// "Geçmiş": the assignment rows of a group, machine, person, period, user and source, page by page with their
// count and total time, the plans of the same filter above them; edits and deletes rows and plans.
class HistoryTab : public QWidget {
    Q_OBJECT
public:
    using Reload = std::function<UiTask()>;

    HistoryTab(PageContext context, QList<PersonelGroup> groups, Reload pageReload, QWidget* parent = nullptr);
    ~HistoryTab() override;

    // The page's lists after each load; a new open-plans list means the page reloaded and the rows follow.
    void setData(QList<Personel> persons, QList<PersonelPlan> openPlans);
    // A request whose serial differs from the last one applied becomes the filter and reloads at once.
    void setRequest(const std::optional<HistoryRequest>& request);

    // ---- filter changes (each reloads after the debounce) ----
    void setGroup(int index);
    void setMachine(std::optional<QString> machineId);
    void setPerson(std::optional<qint64> personelId);
    void setFrom(std::optional<QDateTime> value, bool valid);
    void setTo(std::optional<QDateTime> value, bool valid);
    void setRange(personel::RangePreset preset);
    void setUser(std::optional<QString> user);
    void setSource(AssignmentSource source);
    void resetFilters();
    // A header press: flips the direction of the current key or starts another; reloads at once.
    void sortBy(AssignmentSort sort);
    void togglePick(qint64 id);
    void pickAll(bool on);

    // Rows, totals and plans again (tests await it); nothing while a date does not read.
    QCoro::Task<void> reload();
    // The next page after the loaded rows.
    QCoro::Task<void> loadMore();
    QCoro::Task<void> edit(PersonelAssignment row);
    QCoro::Task<void> remove(PersonelAssignment row);
    QCoro::Task<void> removePicked();
    QCoro::Task<void> editPlan(PersonelPlan plan);
    QCoro::Task<void> endPlan(PersonelPlan plan);
    QCoro::Task<void> deletePlan(PersonelPlan plan);

    // ---- plans panel ----
    void setPlanStatus(std::optional<personel::PlanStatus> status);
    void setPlanSearch(const QString& text);
    void sortPlans(personel::PlanCol key);
    QList<PersonelPlan> visiblePlans() const;
    QString plansTitle() const;

    AssignmentFilter filter() const;
    const QList<PersonelAssignment>& rows() const { return m_rows; }
    const AssignmentTotals& totals() const { return m_totals; }
    const QList<PersonelPlan>& plans() const { return m_plans; }
    const QSet<qint64>& picked() const { return m_picked; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString>& errorText() const { return m_error; }
    quint64 generation() const { return m_sequence.current(); }
    AssignmentSort sort() const { return m_sort; }
    bool ascending() const { return m_ascending; }
    int group() const { return m_group; }
    const std::optional<QString>& machine() const { return m_machine; }
    const std::optional<qint64>& person() const { return m_person; }
    const std::optional<QDateTime>& from() const { return m_from; }
    const std::optional<QDateTime>& to() const { return m_to; }
    const QStringList& users() const { return m_users; }
    double filterWidth() const { return m_filterWidth; }
    double planHeight() const { return m_planHeight; }
    // Whether the plans panel's height was set by the user (read from the settings file or dragged).
    bool planHeightChosen() const { return m_planHeightChosen; }
    QTimer& debounceTimer() { return m_debounce; }
    DataGrid* grid() const { return m_grid; }
    DataGrid* planGrid() const { return m_planGrid; }
    QWidget* planPanel() const;
    QLabel* footerLabel() const { return m_footer; }
    QPushButton* deletePickedButton() const { return m_deletePicked; }
    DateTimeInput* fromField() const { return m_fromField; }
    DateTimeInput* toField() const { return m_toField; }
    Splitter* widthHandle() const { return m_widthHandle; }
    Splitter* heightHandle() const { return m_heightHandle; }

Q_SIGNALS:
    void reloadFinished();
    void moreFinished();
    void changeFinished();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    UiTask reloadBody();
    UiTask skippedBody();
    UiTask rowMenuBody(PersonelAssignment row, QPoint global);
    UiTask planMenuBody(PersonelPlan plan, bool ended, QPoint global);
    UiTask moreBody();
    UiTask loadUsersBody();
    UiTask editBody(PersonelAssignment row);
    UiTask removeBody(PersonelAssignment row);
    UiTask removePickedBody();
    UiTask editPlanBody(PersonelPlan plan);
    UiTask endPlanBody(PersonelPlan plan);
    UiTask deletePlanBody(PersonelPlan plan);
    void changed();
    void applyRequest(const HistoryRequest& request);
    QStringList groupMachines() const;
    void refreshFilters();
    void refreshGrid();
    void refreshPlans();
    void refreshSizes();
    QList<GridCell> cellsOf(int row) const;

    PageContext m_context;
    QList<PersonelGroup> m_groups;
    Reload m_pageReload;
    QList<Personel> m_persons;
    QList<PersonelPlan> m_openPlans;
    bool m_haveData = false;
    // The page reloaded while this tab was kept hidden: it searches again when it is shown.
    bool m_stale = false;
    std::optional<qint64> m_requestSerial;

    int m_group = 0;
    std::optional<QString> m_machine;
    std::optional<qint64> m_person;
    std::optional<QDateTime> m_from;
    std::optional<QDateTime> m_to;
    bool m_fromValid = true;
    bool m_toValid = true;
    std::optional<QString> m_user;
    AssignmentSource m_source = AssignmentSource::all;

    AssignmentSort m_sort = AssignmentSort::start;
    bool m_ascending = false;
    QList<PersonelAssignment> m_rows;
    AssignmentTotals m_totals;
    QList<PersonelPlan> m_plans;
    QSet<qint64> m_picked;
    bool m_loading = true;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    LoadSequence m_sequence;
    QTimer m_debounce;
    QStringList m_users;

    std::optional<personel::PlanStatus> m_planStatus;
    QString m_planSearch;
    personel::PlanCol m_planSort = personel::PlanCol::start;
    bool m_planAscending = false;

    double m_filterWidth = 300;
    double m_planHeight = 200;
    bool m_planHeightChosen = false;

    PersonelPanel* m_filterPanel = nullptr;
    SelectorCard<int>* m_groupCard = nullptr;
    SelectorCard<std::optional<QString>>* m_machineCard = nullptr;
    SelectorCard<std::optional<qint64>>* m_personCard = nullptr;
    DateTimeInput* m_fromField = nullptr;
    DateTimeInput* m_toField = nullptr;
    SelectorCard<std::optional<QString>>* m_userCard = nullptr;
    SegmentedChoice* m_sourceChoice = nullptr;
    Splitter* m_widthHandle = nullptr;
    PersonelPanel* m_plansPanel = nullptr;
    SegmentedChoice* m_planStatusChoice = nullptr;
    QLineEdit* m_planSearchField = nullptr;
    DataGrid* m_planGrid = nullptr;
    Splitter* m_heightHandle = nullptr;
    PersonelPanel* m_rowsPanel = nullptr;
    QPushButton* m_deletePicked = nullptr;
    QToolButton* m_refresh = nullptr;
    DataGrid* m_grid = nullptr;
    QLabel* m_footer = nullptr;
};

} // namespace talvoro
