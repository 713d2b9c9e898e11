#pragma once

#include "data/assign_log.h"
#include "data/assign_undo_writer.h"
#include "ui/page_context.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QToolButton;

namespace talvoro {

class DataGrid;
class GroupChips;
template <typename T>
class SelectorCard;

// The "Atama Geçmişi" tab: the operations of the part-assignment log of a period, newest first, what each
// changed, which were undone, and "Geri al". Links between operations are set over every user's operations of
// the period before the list is narrowed to the session user's, so an operation that someone else reversed is
// never offered again.
class AssignHistoryTab : public QWidget {
    Q_OBJECT
public:
    // machines: (MACHINEID, MACHINETEXT) in the page's order.
    AssignHistoryTab(PageContext context, QList<std::pair<QString, QString>> machines, QWidget* parent = nullptr);
    ~AssignHistoryTab() override;

    void setMachines(QList<std::pair<QString, QString>> machines);
    // Loads again (the refresh button, the page's reload counter).
    QCoro::Task<void> reload();

    int days() const { return m_days; }
    void setDays(int days);
    std::optional<QString> machineFilter() const { return m_machine; }
    void setMachineFilter(std::optional<QString> machineId);
    bool allUsers() const { return m_allUsers; }
    void setAllUsers(bool all);
    void clearFilter();

    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const AssignHistory& ops() const { return m_ops; }
    std::optional<QString> undoBlock(const AssignOp& op) const;
    QString rangeText(int row) const;
    QString describeText(int row) const;
    DataGrid* grid() const { return m_grid; }
    GroupChips* periodChips() const { return m_period; }
    QPushButton* ownChip() const { return m_own; }
    QToolButton* refreshButton() const { return m_refresh; }
    int loadsDone() const { return m_loadsDone; }
    std::shared_ptr<AssignUndoWriter> writer() const { return m_writer; }

    // Undoes the operation of a row, as its "Geri al" does.
    QCoro::Task<void> undoRow(int row);

Q_SIGNALS:
    // An undo was written: the page reloads its tabs.
    void changed();
    void loadFinished();
    void undoFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UiTask load();
    UiTask undoTask(int row);
    void rebuild();
    void onTap(int row);
    bool isManager() const;

    PageContext m_context;
    QList<std::pair<QString, QString>> m_machines;
    std::shared_ptr<AssignUndoWriter> m_writer;
    int m_days = 7;
    std::optional<QString> m_machine;
    bool m_allUsers;
    AssignHistory m_all;
    AssignHistory m_ops;
    std::optional<int> m_selected;
    QDateTime m_serverTime;
    bool m_truncated = false;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<int> m_releaseX; // where the mouse release that taps a row landed, until the tap reads it
    int m_loadsDone = 0;
    bool m_undoing = false; // an undo asks or writes

    GroupChips* m_period = nullptr;
    SelectorCard<QString>* m_machineCard = nullptr;
    QPushButton* m_own = nullptr;
    QToolButton* m_refresh = nullptr;
    DataGrid* m_grid = nullptr;
};

} // namespace talvoro
