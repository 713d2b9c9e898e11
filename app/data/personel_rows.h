#pragma once

#include "core/shift_window.h"
#include "data/personel_repository.h"
#include "data/transaction_helpers.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// What the files of PersonelRepository share about interval rows; not for other callers.
namespace talvoro {

// The ranges of new intervals as the conflict rule takes them.
QList<OpenRange> openRanges(const QList<TimeRange>& ranges);

// The copy of the matching intervals into the log and their delete, `user` as who deleted them.
QList<TxStatement> loggedDelete(const QString& condition, const QVariantMap& params, const QString& user);

} // namespace talvoro
