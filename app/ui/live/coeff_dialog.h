#pragma once

#include "data/change_account.h"
#include "data/coeff_change.h"
#include "data/part_runs.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace talvoro {

// Changes a machine's production coefficient: shows the active part and block, takes the new value, applies
// it back over the block as far as the user's rights allow, recomputes the touched hours. While the change is written
// the dialog is busy and does not close; should it go with its parent, the change still runs to its end.
class CoeffDialog : public AppDialog {
    Q_OBJECT
public:
    CoeffDialog(PageContext context, QString machineId, QString machineText, QWidget* parent = nullptr);

    std::optional<double> coeff() const;
    qint64 changeCount() const;
    bool canRun() const;
    std::optional<double> applied() const { return m_applied; }
    bool loaded() const { return m_active.has_value(); }

    QLineEdit* field() const { return m_field; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString explanation() const;
    QString errorText() const { return m_error.value_or(QString()); }

    QCoro::Task<void> run();
    void showProgress(double share);
    const std::optional<double>& progress() const { return m_progress; }
    const CoeffChange& change() const { return *m_change; }

Q_SIGNALS:
    void loadFinished();
    void runFinished();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    UiTask load();
    UiTask apply();
    void redraw();
    void keepExplanationRoom();
    static QString explanationFor(std::optional<double> k, bool tooLarge, qint64 changed);

    PageContext m_context;
    QString m_machineId;
    QString m_machineText;
    std::shared_ptr<CoeffChange> m_change; // shared with a running apply, which may outlive the dialog
    std::optional<ActivePart> m_active;
    QString m_partText;
    std::optional<QDateTime> m_earliest;
    std::optional<QList<PartRun>> m_runs;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    ChangeFailureLine m_failure; // why the last apply stopped
    std::optional<double> m_applied;

    QWidget* m_spinner = nullptr;
    QLabel* m_noPart = nullptr;
    QWidget* m_form = nullptr;
    QLabel* m_activeValue = nullptr;
    QLabel* m_blockValue = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_fieldError = nullptr;
    QLabel* m_explain = nullptr;
    QLabel* m_daysNote = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_barText = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
};

// Opens the dialog modally; the applied coefficient, or none when the user left with "Vazgeç".
QCoro::Task<std::optional<double>> showCoeffDialog(QWidget* parent, PageContext context, QString machineId,
                                                   QString machineText);

} // namespace talvoro
