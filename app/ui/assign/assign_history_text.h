#pragma once

#include "data/assign_log.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvoro {

// old → new, or "→ new" without an old label.
QString assignPair(const QString& oldLabel, const QString& newLabel);
// The "İşlem" text of an operation.
QString describeAssignOp(const AssignOp& op);
// Its tooltip: one line per journal row.
QString assignOpDetails(const AssignOp& op);
// The "Aralık" text.
QString assignOpRange(const AssignOp& op);

// Who may undo what, as the history tab decides it.
struct UndoRules {
    QString me;
    QString rightsCode;
    QDateTime serverTime;
    // The history came back at its row limit: its oldest operation may lack rows.
    bool truncated = false;
    const AssignOp* oldest = nullptr;
};
// Why the operation cannot be undone, or none.
std::optional<QString> assignUndoBlock(const AssignOp& op, const UndoRules& rules);

// The rows limit of the history statement.
inline constexpr int kHistoryRowLimit = 2000;
qsizetype historyRowCount(const AssignHistory& ops);

// The operations to show: links are set over the whole history of the period first (so an operation reversed
// by another user is marked), then only the session user's are kept unless all users are shown.
AssignHistory visibleAssignOps(const AssignHistory& all, bool allUsers, const QString& me);

} // namespace talvoro
