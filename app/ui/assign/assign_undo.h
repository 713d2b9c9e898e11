#pragma once

#include "data/assign_log.h"
#include "data/assign_undo_writer.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QProgressBar;

namespace talvoro {

// The progress of an undo: cannot be closed while the reversal runs.
class UndoProgressDialog : public AppDialog {
    Q_OBJECT
public:
    explicit UndoProgressDialog(QWidget* parent);
    void setProgress(double share);
    QLabel* label() const { return m_label; }
    QProgressBar* bar() const { return m_bar; }

private:
    QLabel* m_label;
    QProgressBar* m_bar;
};

// Undoes the operations that can be undone: asks for confirmation with the number of records and the machines
// whose active part returns, writes the reversal and recomputes the touched hours under an uncloseable progress
// dialog. True when it was written and recomputed. The writer keeps hours whose recompute failed for its next
// call; a failure of the counts before the confirmation is raised to the caller. With `notice`, the closing
// notice is handed back there instead of being shown, for a caller that reloads first and must not let a failing
// reload hide why the undo stopped.
QCoro::Task<bool> undoAssignOps(QWidget* caller, PageContext context, std::shared_ptr<AssignUndoWriter> writer,
                                QList<AssignOp> ops, QString* notice = nullptr);

} // namespace talvoro
