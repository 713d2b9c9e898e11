#pragma once

#include "data/graphs_repository.h"
#include "data/personel_repository.h"
#include "ui/page_context.h"
#include "ui/personel/assignment_history.h"
#include "ui/widgets/page_frame.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace talvoro {

class AssignTab;
class HistoryTab;
class MomentWatch;
class PersonelListTab;

// A screen group of the user with the machines the page holds, or "Tümü" with all of them.
struct PersonelGroup {
    QString name;
    QList<GraphMachine> machines;
};

// The personnel page: reads once which machines the user may see and how the user's screens group them, keeps
// the persons and the open shift plans for its tabs and reloads them after every change a tab makes.
class PersonelPage : public PageFrame {
    Q_OBJECT
public:
    // The tabs in their order on the bar.
    static constexpr int kAssignTab = 0;
    static constexpr int kHistoryTab = 1;
    static constexpr int kListTab = 2;

    explicit PersonelPage(PageContext context, QWidget* parent = nullptr);

    bool loading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_error; }
    const QList<GraphMachine>& machines() const { return m_machines; }
    const QStringList& machineTypes() const { return m_types; }
    const QList<PersonelGroup>& groups() const { return m_groups; }
    const QList<Personel>& persons() const { return m_persons; }
    const QList<PersonelPlan>& openPlans() const { return m_openPlans; }
    QTabBar* tabBar() const { return m_tabBar; }
    int currentTab() const;
    // The view of the tab shown now (none before the first load ended).
    QWidget* currentTabView() const;
    // Switches to a tab; its view is made when it is first shown.
    void showTab(int index);
    PersonelListTab* listTab() const { return m_listTab; }
    // None until "Geçmiş" was first shown.
    HistoryTab* historyTab() const { return m_historyTab; }
    AssignTab* assignTab() const { return m_assignTab; }
    const std::optional<HistoryRequest>& historyRequest() const { return m_request; }
    // Asks the history tab for one machine's rows (the assignment tab switches to it itself).
    void showHistory(const QString& machineId);
    QLabel* errorLabel() const { return m_errorLabel; }

    // The first load (again after a failed one); tests await it.
    QCoro::Task<void> load();
    // Persons and open plans again; a failure goes to the caller.
    UiTask reload();

Q_SIGNALS:
    void loadFinished();
    void reloaded();

private:
    UiTask loadBody();
    UiTask refreshBody();
    // The tabs' change callback: a failed reload is told to the user and the lists stay.
    UiTask reloadAfterChange();
    void onActive(bool active);
    // Hands the persons and open plans to the tabs and watches the next start or end among the plans.
    void handOut();
    // A plan's start or end came while the page stays shown: the plans that ended leave, as on a page opened now.
    void followPlans();
    void showState();
    void buildTabs();
    void tabChanged(int index);
    void restyle();
    void makeHistoryTab();
    // A person chosen in the quick search opens "Geçmiş" for that person.
    void onTarget();

    PageContext m_context;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<GraphMachine> m_machines;
    QStringList m_types;
    QList<PersonelGroup> m_groups;
    QList<Personel> m_persons;
    QList<PersonelPlan> m_openPlans;
    MomentWatch* m_planMoment = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingView = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_tabs = nullptr;
    QWidget* m_tabStrip = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_tabStack = nullptr;
    PersonelListTab* m_listTab = nullptr;
    HistoryTab* m_historyTab = nullptr;
    AssignTab* m_assignTab = nullptr;
    std::optional<HistoryRequest> m_request;
    qint64 m_lastTarget = 0;
};

} // namespace talvoro
