#pragma once

#include "core/hour_list.h"
#include "data/database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

class PendingSummaries;

// The account of a part-assignment change made of several transactions (an assignment, a coefficient change, an
// undo), kept as each transaction ends: what committed, what may have (its COMMIT went out but the answer was lost
// with the connection), and the hours of both, whose summaries wait for a recompute. The notice after a failure
// and the recompute are both read from it, so neither claims more or less than what stands.
struct ChangeAccount {
    int groupsTotal = 0;     // record groups (runs of records, reversals) the change was to write
    int groupsDone = 0;      // of them committed
    quint64 recordsDone = 0; // mylog records those changed
    int activeDone = 0;      // machines whose active part or coefficient was written
    bool uncertain = false;  // the last transaction's COMMIT went out, its answer did not come back
    bool complete = false;   // every write of the change was made
    bool liveRowLeft = false; // the machine's live row (its card on the live page) was not rebuilt after the change
    QList<QDateTime> hours;  // of what committed or may have, ascending, each once

    bool wroteAny() const { return groupsDone > 0 || activeDone > 0; }
    // Whether the database may hold something of the change.
    bool mayHaveWritten() const { return wroteAny() || uncertain; }
};

// Commits `tx`, one transaction of such a change, and enters its `hours` in `account` (when given): after an
// answered COMMIT, and also when the COMMIT went out but its answer was lost with the connection (the account is
// then marked uncertain and the failure raised; recomputing an unchanged hour does no harm). The caller counts what
// the transaction wrote once this returns. A failure before the COMMIT enters nothing: the server rolls it back.
QCoro::Task<void> commitInto(DbTransaction& tx, ChangeAccount* account, QList<QDateTime> hours);

// What one transaction of such a change writes: entered in the account only as commitWritesInto commits it.
struct TxWrites {
    int groups = 0;         // record groups (a run re-coded, an operation reversed)
    quint64 records = 0;    // mylog records they changed
    int active = 0;         // machines whose active part or coefficient changed
    QList<QDateTime> hours; // whose summaries the writes change

    bool any() const { return groups > 0 || active > 0; }
};

// The commit of such a transaction, as inOneTransaction's hook (TxCommit<TxWrites>, bound to the account): commitInto
// with the hours of `writes`, and once the COMMIT is answered the groups, records and machines are counted. A
// transaction that wrote nothing enters nothing, not even a COMMIT whose answer was lost.
QCoro::Task<void> commitWritesInto(ChangeAccount* account, DbTransaction& tx, const TxWrites& writes);

enum class ChangeKind { assignment, coefficient, undo };

// How many hours of a change still wait for their summaries, and whether the waiting hours are kept where a close of
// the program does not lose them (PendingSummaries::allKept).
struct HoursLeft {
    qsizetype count = 0;
    bool kept = true;
};

// What the user reads after a change that did not get through, behind the failure's own text: how far it got,
// whether its last step may stand, and how many of its hours still wait for their summaries (`left`), and until
// when. Empty when the change wrote nothing and nothing of it waits.
QString changeNote(ChangeKind kind, const ChangeAccount& account, HoursLeft left);

// The whole text after a failed change: `failed` (the page's prefix and the failure's text) and the note; a change
// whose every write was made is told as stored instead, with what is left of it and why (`reason`).
QString changeFailureText(ChangeKind kind, const QString& failed, const QString& reason, const ChangeAccount& account,
                          HoursLeft left);

// A change's failure line, told again as the hours it left waiting are recomputed later (they may all be, after a
// change that was stored but for them).
class ChangeFailureLine {
public:
    // Keeps what `changeFailureText` is given and answers its text.
    QString set(ChangeKind kind, const QString& failed, const QString& reason, const ChangeAccount& account,
                HoursLeft left);
    // Works `message` out again from the hours the change still leaves (`leftNow`). A text there other than the one
    // told last (another failure, none) ends the line; hours under a recompute are out of the count until it ends.
    void refresh(std::optional<QString>& message, const PendingSummaries& pending, HoursLeft leftNow);
    // The change was stored and what it left waiting is done now.
    bool settled() const { return m_failure && m_failure->settled; }

private:
    struct Failure {
        ChangeKind kind;
        QString failed;
        QString reason;
        ChangeAccount account;
        qsizetype hoursLeft = 0; // when it stopped
        QString shown;
        bool settled = false;
    };
    std::optional<Failure> m_failure;
};

} // namespace talvoro
