#pragma once

#include "ui/assign/part_assign_logic.h"
#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"

#include <QPointer>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace talvoro {

class AssignHistoryTab;
class MachinesTab;
class PartCodesTab;
struct PartRun;

// The part-assignment page: machines with their active parts and part history, the part codes, and the history
// of assignment operations. Its tabs share the page's data; one reload refreshes all of them.
class PartAssignPage : public PageFrame {
    Q_OBJECT
public:
    explicit PartAssignPage(PageContext context, QWidget* parent = nullptr);

    bool loading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_error; }
    const AssignPageData& data() const { return m_data; }
    MachinesTab* machinesTab() const { return m_machinesTab; }
    PartCodesTab* partCodesTab() const { return m_partsTab; }
    QTabBar* tabBar() const { return m_tabBar; }
    QWidget* historyTab() const { return m_historyTab; }
    int currentTab() const;
    // Puts the history tab's content in place of the current one (the page takes it over).
    void setHistoryTab(QWidget* tab);

    // Reloads parts, machines and live states; the reload counter grows. Never throws.
    QCoro::Task<void> refresh();
    // The live states of the first screen group's machines.
    QCoro::Task<void> loadStates();

Q_SIGNALS:
    void loadFinished();
    void refreshed();
    void statesLoaded();

private:
    UiTask load();
    UiTask loadParts();
    UiTask loadMachines();
    UiTask refreshBody();
    UiTask loadStatesBody();
    UiTask openAssign(QString machineId, bool range, std::optional<PartRun> segment);
    UiTask openCoeffRange(QString machineId);
    // The history tab follows the page's machines and reloads with every reload of the page.
    void reloadHistory();
    void onTarget();
    void onActiveChanged(bool active);
    void showState();
    void showData();

    PageContext m_context;
    AssignPageData m_data;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_wasActive = false;
    qint64 m_lastTargetSeq = 0;
    LoadSequence m_refreshes;

    QStackedWidget* m_stack = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_tabs = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_tabStack = nullptr;
    MachinesTab* m_machinesTab = nullptr;
    PartCodesTab* m_partsTab = nullptr;
    QPointer<QWidget> m_historyTab;
    AssignHistoryTab* m_history = nullptr;
};

} // namespace talvoro
