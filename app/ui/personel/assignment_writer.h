#pragma once

#include "data/personel_repository.h"
#include "ui/personel/personel_assign_dialog.h"
#include "ui/ui_task.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace talvoro {

// One person on one machine, of the pairs an assignment dialog's result gives.
struct AssignPair {
    qint64 personelId = 0;
    QString machineId;
};

// A pair with how the user names it ("<person> → <machine>").
struct NamedPair {
    AssignPair pair;
    QString label;
};

// What writing the pairs came to: the conflicts that were skipped (as the user reads them), the failure that
// stopped the rest (one that may have stored its pair closes the dialog rather than offer the pair for a second
// write), and how many pairs were written.
struct AssignOutcome {
    QStringList conflicts;
    std::optional<WriteFailure> failure;
    int written = 0;
    // The plans stand but the fill after the last of them failed: what the user is told (unfilledText). A plan whose
    // fill ran clears it and sets `filled`.
    std::optional<QString> unfilled;
    bool filled = false;
};

// Writes the pairs one after another: rows of a past period when the result ends by now, else a plan with the
// confirmed rows. A pair that overlaps an assignment of the same person on the same machine is skipped and
// listed; any other failure stops the pairs after it, and those written before it stay. A plan whose fill alone
// failed counts as written. The close of the window waits for all of them.
QCoro::Task<AssignOutcome> writeAssignments(PersonelRepository repo, QList<AssignPair> pairs, AssignResult result,
                                            QString userName);

// A pair that a try of an assignment dialog wrote, with the choice it was written with.
struct WrittenPair {
    QString id;
    QString label;
    AssignResult choice;
};

// What an assignment dialog's writes came to over its tries. A pair written once is not written again; a pair
// skipped as a conflict is tried again with the next try's choice.
struct AssignProgress {
    bool tried = false;
    QList<WrittenPair> written;
    // The conflict of each id at its last try, and the ids of the last try's choice in order.
    QHash<QString, QString> conflictOf;
    QStringList ids;
    // The pairs an earlier try wrote that the last try's choice did not reach (another choice, or no longer
    // ticked), as the user reads them: they stay as they were written.
    QStringList kept;

    bool isWritten(const QString& id) const;
    // The conflicts of the last try's ids, in its order.
    QStringList conflicts() const;
};

// The assignment dialog's writer: the pairs of the result's ids not written yet, under the user of the moment of
// the write; a failure fails the write with its notice, and the pairs written before it count as written; one that may
// have stored its pair fails it as it came (failureMayStand). When the last fill failed, the page's message sink tells
// that the plans were stored.
PersonelAssignDialog::Writer assignmentWriter(PageContext context, std::function<NamedPair(const QString& id)> pairOf,
                                              std::shared_ptr<AssignProgress> progress);

// The dialog text that lists the skipped pairs.
QString conflictsMessage(const QStringList& conflicts);
// What the user is told once an assignment closed: the skipped pairs, then those an earlier try wrote with another
// choice; empty when there is neither.
QString assignNote(const QStringList& conflicts, const QStringList& kept);

} // namespace talvoro
