#pragma once

#include "data/assign_repository.h"
#include "data/change_account.h"
#include "data/coeff_change.h"
#include "data/parts_repository.h"
#include "ui/app_dialog.h"
#include "ui/assign/assign_dialog_widgets.h"
#include "ui/assign/assign_preview.h"
#include "ui/assign/coeff_range_dialog_logic.h"
#include "ui/page_context.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace talvoro {

class RangeField;

// Applies a new coefficient to the past blocks of one part on one machine: the user picks a range, sees the
// blocks of parts in it, picks a part and types the coefficient. Hours whose recompute failed stay with the
// dialog and are recomputed by the next apply.
class CoeffRangeDialog : public AppDialog {
    Q_OBJECT
public:
    CoeffRangeDialog(PageContext context, QString machineId, QString machineText, QList<Part> parts,
                     QWidget* parent = nullptr);
    ~CoeffRangeDialog() override;

    bool initialized() const { return m_initialized; }
    bool applied() const { return m_applied; }
    AssignPreset preset() const { return m_preset; }
    std::optional<QDateTime> serverTime() const { return m_serverTime; }
    std::optional<QDateTime> start() const;
    std::optional<QDateTime> end() const;
    std::optional<QString> rangeError() const;
    std::optional<double> coeff() const;
    const std::optional<BlocksByPart>& blocks() const { return m_blocks; }
    std::optional<QString> selectedPart() const { return m_selected; }
    QList<PartBlock> selectedBlocks() const;
    bool allowed(const QList<PartBlock>& blocks) const;
    qint64 changeCount() const;
    bool canRun() const;
    QString summary() const;
    QString errorText() const { return m_error.value_or(QString()); }
    std::optional<double> progress() const { return m_progress; }
    qsizetype hoursLeft() const { return m_change->hoursLeft().count; }
    const RecomputeLines& recomputeLines() const { return m_recompute; }
    int loadsApplied() const { return m_loads; }

    void selectPreset(AssignPreset preset);
    void selectPart(const QString& partId);

    RangeField* startField() const { return m_startField; }
    RangeField* endField() const { return m_endField; }
    QLineEdit* coeffField() const { return m_coeffField; }
    QLabel* coeffError() const { return m_coeffError; }
    QPushButton* presetButton(AssignPreset preset) const;
    QList<QWidget*> partRows() const { return m_partRows; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* partsMessage() const { return m_message; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

    QCoro::Task<void> run();
    void showProgress(double share);

Q_SIGNALS:
    void initFinished();
    void loadFinished();
    void runFinished();

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void keepSummaryRoom();
    UiTask init();
    UiTask load(quint64 number);
    UiTask runTask();
    void build();
    void redraw();
    void rebuildParts();
    void applyPreset(AssignPreset preset);
    void onRangeEdited();
    void pick(RangeField* field);
    void scheduleLoad(bool immediately);
    QDateTime now() const;
    QDateTime minDate() const;

    PageContext m_context;
    QString m_machineId;
    QString m_machineText;
    QList<Part> m_parts;
    AssignPreset m_preset = AssignPreset::shift;
    std::optional<QDateTime> m_serverTime;
    std::optional<QDateTime> m_shiftStart;
    std::optional<BlocksByPart> m_blocks;
    std::optional<QString> m_selected;
    quint64 m_loadNumber = 0;
    quint64 m_timerNumber = 0;
    int m_loads = 0;
    bool m_running = false;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    ChangeFailureLine m_failure; // why the last apply stopped
    bool m_initialized = false;
    bool m_applied = false;
    bool m_closed = false;
    QString m_fittedState; // the state the dialog's height was last fitted to
    // Hours re-coded by an apply whose recompute failed; shared with a running apply.
    std::shared_ptr<CoeffChange> m_change; // shared with a running apply, which may outlive the dialog

    QTimer* m_timer = nullptr;
    QList<QPushButton*> m_presetButtons;
    RangeField* m_startField = nullptr;
    RangeField* m_endField = nullptr;
    QScrollArea* m_partsArea = nullptr;
    QWidget* m_partsInner = nullptr;
    QVBoxLayout* m_partsLayout = nullptr;
    QLabel* m_message = nullptr;
    QList<QWidget*> m_partRows;
    QLineEdit* m_coeffField = nullptr;
    QLabel* m_coeffError = nullptr;
    QLabel* m_summary = nullptr;
    RecomputeLines m_recompute;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
};

// Opens the dialog modally; true only after a successful apply. `wrote` (when given) tells whether the dialog wrote
// anything, also when the user left after a failure that wrote part of a change.
QCoro::Task<bool> showCoeffRangeDialog(QWidget* parent, PageContext context, QString machineId, QString machineText,
                                       QList<Part> parts, bool* wrote = nullptr);

} // namespace talvoro
