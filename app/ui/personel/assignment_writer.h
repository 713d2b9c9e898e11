#pragma once

#include "data/personel_repository.h"
#include "ui/personel/personel_dialogs.h"

#include <QList>
#include <QSet>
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

// What writing the pairs came to: the conflicts that were skipped (as the user reads them), the failure that
// stopped the rest, and how many pairs were written.
struct AssignOutcome {
    QStringList conflicts;
    std::optional<QString> failure;
    int written = 0;
};

// Writes the pairs one after another: rows of a past period when the result ends by now, else a plan with the
// confirmed rows. A pair that overlaps an assignment of the same person on the same machine is skipped and
// listed; any other failure stops the pairs after it, and those written before it stay. The close of the window
// waits for all of them.
QCoro::Task<AssignOutcome> writeAssignments(PersonelRepository repo, QList<AssignPair> pairs, AssignResult result,
                                            QString userName);

// What an assignment dialog's writes came to over its tries: whether one ran, the ids already written or skipped
// as conflicts (a later try does not write them again) and the conflicts.
struct AssignProgress {
    bool tried = false;
    QSet<QString> done;
    QStringList conflicts;
};

// The assignment dialog's writer: the pairs of the result's ids not yet done, under the user of the moment of the
// write; a failure fails the write with its notice, and the pairs written before it count as done.
PersonelAssignDialog::Writer assignmentWriter(PageContext context, std::function<AssignPair(const QString& id)> pairOf,
                                              std::shared_ptr<AssignProgress> progress);

// The dialog text that lists the skipped pairs.
QString conflictsMessage(const QStringList& conflicts);

} // namespace talvoro
