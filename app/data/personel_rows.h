#pragma once

#include "core/shift_window.h"
#include "data/personel_repository.h"
#include "data/transaction_helpers.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What the files of PersonelRepository share about interval rows; not for other callers.
namespace talvoro {

// The ranges of new intervals as the conflict rule takes them.
QList<OpenRange> openRanges(const QList<TimeRange>& ranges);

// The copy of the matching intervals into the log and their delete, `user` as who deleted them.
QList<TxStatement> loggedDelete(const QString& condition, const QVariantMap& params, const QString& user);

// The first read of a transaction that writes intervals of the person: locks the person's row to the transaction's
// end, so that two such writes for one person queue here, and making them inactive (which locks the row first too)
// waits for the write and then ends it with the rest, or came first and is seen here. The person's name and AKTIF
// flag, none when the person is gone.
QCoro::Task<Rows> lockPerson(DbTransaction& tx, qint64 personelId);

// lockPerson for a write that assigns the person (a plan with its first intervals, a one-off interval): refuses a
// person another client deleted (RowGone) or made inactive.
QCoro::Task<void> requireActivePerson(DbTransaction& tx, qint64 personelId);

// The overlap test, after lockPerson in the same transaction: reads the person's intervals on the machine as last
// committed that end after the earliest range starts, and raises AssignmentConflict with the first that overlaps a
// range (leaving out `exceptId`).
QCoro::Task<void> requireNoOverlap(DbTransaction& tx, qint64 personelId, QString machineId, QList<OpenRange> ranges,
                                   std::optional<qint64> exceptId);

} // namespace talvoro
