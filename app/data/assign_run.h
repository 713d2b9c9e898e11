#pragma once

#include "data/assign_repository.h"
#include "data/change_account.h"
#include "data/pending_summaries.h"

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

// Writes assignments. What each of its transactions committed goes into its account as it commits; the hours of
// what committed are recomputed at the end, also after a failure, and those whose recompute cannot run now (a cut
// connection) wait in the connection's PendingSummaries.
class AssignRun {
public:
    explicit AssignRun(AppDatabase& db) : m_repo(db) {}

    // Re-reads the runs of one target for the request (the preview's are not reused when writing).
    QCoro::Task<QList<PartRun>> runsOf(AssignTarget target, AssignRequest request);
    // Writes the request under one new stamp and recomputes the touched hours (only those: others that wait are
    // the background's), with those its last try left waiting; returns the stamp. `progress` gets 0 before the first
    // hour and the share done after each. Throws the first failure; account() and hoursLeft() then tell how far it
    // got.
    QCoro::Task<QDateTime> run(AssignRequest request, std::function<void(double)> progress);

    // What the last run wrote.
    const ChangeAccount& account() const { return m_account; }
    // How many of the last run's hours still wait for their summaries.
    HoursLeft hoursLeft() const;
    // The hours of any change that still wait (recomputed in the background).
    PendingSummaries& pending() const;

private:
    QCoro::Task<void> write(AssignRequest request, QDateTime stamp);

    AssignRepository m_repo;
    ChangeAccount m_account;
};

} // namespace talvoro
