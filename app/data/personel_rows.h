#pragma once

#include "core/shift_window.h"
#include "data/personel_repository.h"
#include "data/transaction_helpers.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// What the files of PersonelRepository share about interval rows; not for other callers.
namespace talvoro {

// The ranges of new intervals as the conflict rule takes them.
QList<OpenRange> openRanges(const QList<TimeRange>& ranges);

// The copy of the matching intervals into the log and their delete, `user` as who deleted them.
QList<TxStatement> loggedDelete(const QString& condition, const QVariantMap& params, const QString& user);

// The first read of a transaction that assigns the person (a plan with its first intervals, a one-off interval):
// holds the person shared to its end, so that making them inactive, which locks the row first, waits for the
// assignment and then ends it with the rest, or came first and is seen here. Refuses a person another client
// deleted (RowGone) or made inactive.
QCoro::Task<void> requireActivePerson(DbTransaction& tx, qint64 personelId);

} // namespace talvoro
