#pragma once

#include "ui/page_context.h"
#include "ui/scrap/scrap_logic.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/page_frame.h"

#include <QDate>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace talvoro {

class DataGrid;
class MomentWatch;
class ScrapDialog;
class TitledPanel;

// One day and one machine: the day's production per part and shift beside the day's scrap records, which the
// user adds, changes and deletes.
class ScrapPage : public PageFrame {
    Q_OBJECT
public:
    explicit ScrapPage(PageContext context, QWidget* parent = nullptr);

    struct MachineItem {
        QString id;
        QString text;
    };

    // The day load, as a day change or an action starts it (tests await it).
    QCoro::Task<void> reload();
    // Runs the start-up reads again after they failed, then the day load.
    QCoro::Task<void> restart();
    void setDay(const QDate& day);
    void pickDay();
    void selectUnit(const QString& unit);
    void selectMachine(const QString& machineId);
    QCoro::Task<void> add();
    QCoro::Task<void> edit(int entryRow);
    QCoro::Task<void> remove(int entryRow);

    bool loading() const { return m_loading; }
    bool starting() const { return m_starting; }
    QDate day() const { return m_day; }
    std::optional<QString> errorText() const;
    const QStringList& units() const { return m_units; }
    std::optional<QString> selectedUnit() const { return m_unit; }
    const QList<MachineItem>& machines() const { return m_machines; }
    std::optional<QString> selectedMachine() const { return m_machine; }
    const QList<Shift>& shifts() const { return m_shifts; }
    const DayProduction& production() const { return m_production; }
    const QList<ScrapEntry>& entries() const { return m_entries; }
    // The scrap reasons the page offers its dialogs.
    const QStringList& reasons() const { return m_reasons; }
    QList<ScrapEntry> machineEntries() const;
    QString machineLineOf(const QString& machineId) const;

    DataGrid* productionGrid() const { return m_productionGrid; }
    DataGrid* recordsGrid() const { return m_recordsGrid; }
    QListWidget* machineList() const { return m_machineList; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* dayButton() const { return m_dayButton; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    SelectorCard<QString>* unitCard() const { return m_unitCard; }
    QLabel* paneText() const { return m_paneText; }
    TitledPanel* productionPanel() const { return m_productionPanel; }
    TitledPanel* recordsPanel() const { return m_recordsPanel; }

private:
    UiTask init();
    UiTask loadMachines();
    UiTask loadDay();
    UiTask addBody();
    UiTask editBody(ScrapEntry entry);
    UiTask removeBody(ScrapEntry entry);
    UiTask pickDayBody();
    // After a refused save the list may be stale there: the reasons are read again for the page and the dialog.
    void followRefusals(ScrapDialog* dialog);
    UiTask readReasons(QPointer<ScrapDialog> dialog);
    UiTask recordMenu(int row, QPoint windowPoint);
    std::function<CountFormat(const QString&)> formatLookup() const;
    CountFormat format(const QString& partId) const;
    QString machineText(const QString& machineId) const;
    void onActive(bool active);
    void refresh();
    void refreshMachines();
    void refreshRight();

    PageContext m_context;
    LoadSequence m_dayLoads;
    QStringList m_units;
    std::optional<QString> m_unit;
    QList<MachineItem> m_machines;
    std::optional<QString> m_machine;
    QDate m_day;
    QList<Shift> m_shifts;
    DayProduction m_production;
    QList<ScrapEntry> m_entries;
    QMap<QString, CountFormat> m_formats;
    QStringList m_reasons;
    bool m_loading = true;
    bool m_starting = true;
    std::optional<QString> m_startError;
    std::optional<QString> m_dayError;

    QToolButton* m_previous = nullptr;
    QPushButton* m_dayButton = nullptr;
    QToolButton* m_next = nullptr;
    MomentWatch* m_midnight = nullptr;
    SelectorCard<QString>* m_unitCard = nullptr;
    QListWidget* m_machineList = nullptr;
    QList<QLabel*> m_machineLines;
    QStackedWidget* m_right = nullptr;
    QLabel* m_paneText = nullptr;
    TitledPanel* m_productionPanel = nullptr;
    TitledPanel* m_recordsPanel = nullptr;
    DataGrid* m_productionGrid = nullptr;
    DataGrid* m_recordsGrid = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace talvoro
