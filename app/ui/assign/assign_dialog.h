#pragma once

#include "data/assign_run.h"
#include "data/change_account.h"
#include "data/parts_repository.h"
#include "ui/app_dialog.h"
#include "ui/assign/assign_dialog_widgets.h"
#include "ui/assign/assign_preview.h"
#include "ui/page_context.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace talvoro {

class RangeField;

// Assigns one part to machines: from now on (active mode), over a past range (range mode) or for one run of a
// machine (segment mode). Shows what will change before it writes, writes under one stamp and recomputes the
// touched hours. While it writes it is busy and cannot be closed; should it go with its parent, the write runs
// to its end.
class AssignDialog : public AppDialog {
    Q_OBJECT
public:
    AssignDialog(PageContext context, QList<AssignTarget> targets, QList<Part> parts, bool range,
                 std::optional<PartRun> segment, QWidget* parent = nullptr);
    ~AssignDialog() override;

    AssignMode mode() const;
    bool initialized() const { return m_initialized; }
    std::optional<QDateTime> serverTime() const { return m_serverTime; }
    std::optional<QDateTime> shiftStartTime() const { return m_shiftStart; }
    AssignPreset preset() const { return m_preset; }
    std::optional<QDateTime> start() const;
    std::optional<QDateTime> end() const;
    std::optional<QString> rangeError() const;
    std::optional<double> coeff() const;
    bool alsoActive() const { return m_alsoActive; }
    const std::optional<QHash<QString, QList<PartRun>>>& preview() const { return m_preview; }
    int previewLoadsApplied() const { return m_previewLoads; }
    const std::optional<QList<PartRun>>& history() const { return m_history; }
    std::optional<QString> historyError() const { return m_historyError; }
    QStringList recentParts() const { return m_recent; }
    std::optional<Part> chosenPart() const { return m_part; }
    QString errorText() const { return m_error.value_or(QString()); }
    std::optional<QDateTime> stamp() const { return m_stamp; }
    std::optional<double> progress() const { return m_progress; }
    const AssignRun& writer() const { return *m_writer; }

    AssignPreviewInput previewInput() const;
    bool canRun() const;
    QString actionLabel() const;
    PreviewText previewText() const;
    bool canEditNote() const;
    bool noteChanged() const;

    void selectPart(const QString& partId);
    void selectPreset(AssignPreset preset);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* partList() const { return m_list; }
    RangeField* startField() const { return m_startField; }
    RangeField* endField() const { return m_endField; }
    QLineEdit* coeffField() const { return m_coeffField; }
    QLabel* coeffError() const { return m_coeffError; }
    QPlainTextEdit* noteField() const { return m_note; }
    QPushButton* saveNoteButton() const { return m_saveNote; }
    QCheckBox* alsoActiveBox() const { return m_alsoBox; }
    QPushButton* presetButton(AssignPreset preset) const;
    QList<QPushButton*> recentChips() const { return m_recentChips; }
    QLabel* previewLabel() const { return m_previewText; }
    QFrame* previewFrame() const { return m_previewBox; }
    QWidget* historyPanel() const { return m_historyPanel; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* cancelButton() const { return m_cancel; }
    const RecomputeLines& recomputeLines() const { return m_recompute; }

    QCoro::Task<void> run();
    QCoro::Task<void> saveNote();
    void showProgress(double share);

Q_SIGNALS:
    void initFinished();
    void previewFinished();
    void historyFinished();
    void noteFinished();
    void runFinished();

protected:
    void done(int result) override;

private:
    UiTask init();
    UiTask loadPreview(quint64 number);
    UiTask loadHistory(QDateTime serverTime);
    // After a run that may have stored some of its change.
    void readAgain();
    UiTask noteTask();
    UiTask runTask();
    void build();
    void rebuildPartList();
    void rebuildRecent();
    void rebuildHistory();
    void redraw();
    void fitToScreen();
    void applyPreset(AssignPreset preset);
    void updateAlsoActive();
    void onRangeEdited();
    void pick(RangeField* field);
    void schedulePreview(bool immediately);
    QDateTime now() const;
    std::optional<QDateTime> parse(const QString& text) const;
    AssignRequest request() const;
    bool showHistory() const;

    // The most characters of a note (its column's size).
    static constexpr int kNoteLimit = 500;

    PageContext m_context;
    QList<AssignTarget> m_targets;
    QList<Part> m_parts;
    std::optional<PartRun> m_segment;
    std::shared_ptr<AssignRun> m_writer; // shared with a running write, which may outlive the dialog

    std::optional<Part> m_part;
    QStringList m_recent;
    AssignPreset m_preset;
    std::optional<QDateTime> m_serverTime;
    std::optional<QDateTime> m_shiftStart;
    bool m_alsoActive = false;
    std::optional<QHash<QString, QList<PartRun>>> m_preview;
    quint64 m_previewNumber = 0;
    quint64 m_timerNumber = 0;
    // The preview read again after a run: its failure leaves the run's line in place.
    quint64 m_rereadNumber = 0;
    int m_previewLoads = 0;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    ChangeFailureLine m_runFailure; // why the last run stopped
    std::optional<QList<PartRun>> m_history;
    std::optional<QString> m_historyError;
    std::optional<QDateTime> m_stamp;
    bool m_initialized = false;
    bool m_closed = false;
    QString m_fittedState; // the whole state the dialog's height was last fitted to

    QTimer* m_previewTimer = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_recentRow = nullptr;
    QList<QPushButton*> m_recentChips;
    QListWidget* m_list = nullptr;
    QLabel* m_noMatch = nullptr;
    QWidget* m_presetRow = nullptr;
    QList<QPushButton*> m_presetButtons;
    QWidget* m_rangeRow = nullptr;
    RangeField* m_startField = nullptr;
    RangeField* m_endField = nullptr;
    QWidget* m_coeffRow = nullptr;
    QLineEdit* m_coeffField = nullptr;
    QLabel* m_coeffError = nullptr;
    QFrame* m_previewBox = nullptr;
    QLabel* m_previewIcon = nullptr;
    QLabel* m_previewText = nullptr;
    QWidget* m_alsoRow = nullptr;
    QCheckBox* m_alsoBox = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_noteCount = nullptr;
    QPushButton* m_saveNote = nullptr;
    RecomputeLines m_recompute;
    QWidget* m_historyPanel = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QVBoxLayout* m_historyBox = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_run = nullptr;
};

// Opens the dialog modally; the stamp of the operation when it ran to its end, none when the user left. `wrote`
// (when given) tells whether the dialog wrote anything, also when the user left after a failure that wrote part of
// a change.
QCoro::Task<std::optional<QDateTime>> showAssignDialog(QWidget* parent, PageContext context,
                                                       QList<AssignTarget> targets, QList<Part> parts, bool range,
                                                       std::optional<PartRun> segment = std::nullopt,
                                                       bool* wrote = nullptr);

} // namespace talvoro
