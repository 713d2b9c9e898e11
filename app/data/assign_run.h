#pragma once

#include "data/assign_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace talvoro {

// One machine an assignment goes to, as the page knew it when it opened the dialog.
struct AssignTarget {
    QString machineId;
    QString machineText;
    QString activePartId; // empty: no active part
    double activeCoeff = 1.0;
};

enum class AssignMode { active, range, segment };

// What one press of the assignment dialog's run button writes.
struct AssignRequest {
    AssignMode mode = AssignMode::active;
    QList<AssignTarget> targets;
    QString partId;
    double coeff = 1.0;             // the typed one in active mode, 1 otherwise
    QDateTime start;                // range mode
    QDateTime end;                  // range mode
    std::optional<PartRun> segment; // segment mode
    bool alsoActive = false;        // range mode
    QString userName;
    QString rightsCode;
};

// The runs an assignment touches on one machine: the whole range, or only the segment's own part and
// coefficient within its bounds.
QList<PartRun> segmentRunsOf(const QList<PartRun>& runs, const PartRun& segment);

// Writes assignments. Every re-coded hour stays pending until it was recomputed: a failed recompute (or a write
// that failed after others) leaves the hours here, and the next run recomputes them together with its own.
class AssignRun {
public:
    explicit AssignRun(AppDatabase& db) : m_repo(db) {}

    // Re-reads the runs of one target for the request (the preview's are not reused when writing).
    QCoro::Task<QList<PartRun>> runsOf(AssignTarget target, AssignRequest request);
    // Writes the request under one new stamp and recomputes the touched hours; returns the stamp. `progress`
    // gets 0 before the first hour and the share done after each. Throws the first failure.
    QCoro::Task<QDateTime> run(AssignRequest request, std::function<void(double)> progress);

    const QList<QDateTime>& pendingHours() const { return m_pending; }

private:
    // The re-coding and active parts of the request; every run's hours join the pending ones before its write.
    QCoro::Task<void> write(AssignRequest request, QDateTime stamp);

    AssignRepository m_repo;
    QList<QDateTime> m_pending;
};

// Recomputes the hours with combine and drops each one recomputed from `pending`, also when a later hour fails.
QCoro::Task<void> combinePending(AssignRepository& repo, QList<QDateTime>* pending,
                                 std::function<void(double)> progress);

} // namespace talvoro
