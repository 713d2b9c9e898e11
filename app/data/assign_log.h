#pragma once

#include "data/database.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace talvoro {

// One partassignlog row as read back (its ID is not kept).
struct AssignLogRow {
    QString oldPartId;              // empty when OLDPARTID is null
    QString partId;                 // empty when PARTID is null
    std::optional<double> oldCoeff; // none exactly when OLDKATSAYI is null
    std::optional<double> coeff;    // none exactly when KATSAYI is null
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;

    static AssignLogRow fromRow(const RowValues& row);
    // A change of the machine's active part (STARTTIME in 1970), not a re-coding of records.
    bool isActivePart() const;
    // This (later) row turns `earlier` back.
    bool reverses(const AssignLogRow& earlier) const;
};

// One operation of the history: the journal rows of one (user, machine, stamp).
// The undo links point into the history that built them and stay valid as long as it lives.
struct AssignOp {
    QString userName;
    QString machineId;
    QString machineText;
    QDateTime stamp;
    QList<AssignLogRow> rows; // sorted by start
    AssignOp* undoneBy = nullptr;
    AssignOp* undoes = nullptr;

    QList<AssignLogRow> rangeRows() const;
    std::optional<AssignLogRow> activePartRow() const;
    bool canUndo() const;
    // Why an operation that is otherwise undoable is not offered for undo, or none.
    std::optional<QString> undoRefusal() const;
    bool isReversedBy(const AssignOp& later) const;
};

// Operations newest first; shared so that the links between them survive copies of the list.
using AssignHistory = std::vector<std::shared_ptr<AssignOp>>;

// Why an operation is not undone again: a later one, stamped `undoneAt`, reversed it.
QString undoneNotice(const QDateTime& undoneAt);

// Distinct wall-clock hours (core/hour_list.h), ascending, that the closed ranges touch.
QList<QDateTime> hoursOf(const QList<std::pair<QDateTime, QDateTime>>& ranges);

// Rows of the history statement (newest stamp first, then ID) grouped into linked operations.
AssignHistory groupAssignLog(const Rows& rows);
// Sets the undo links of operations given newest first.
void linkUndos(AssignHistory& ops);

} // namespace talvoro
