#pragma once

#include "data/personel_repository.h"
#include "ui/personel/personel_dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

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
// listed; any other failure stops the pairs after it, and those written before it stay.
QCoro::Task<AssignOutcome> writeAssignments(PersonelRepository repo, QList<AssignPair> pairs, AssignResult result,
                                            QString userName);

// The dialog text that lists the skipped pairs.
QString conflictsMessage(const QStringList& conflicts);

} // namespace talvoro
