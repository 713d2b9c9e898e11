#pragma once

#include "core/errors.h"
#include "data/database.h"
#include "data/deadlock_retry.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <utility>

namespace talvoro {

// Ends a failed transaction: sends ROLLBACK and waits for it, then raises `failure` again. When the ROLLBACK fails
// as well, its error is the one raised, unless the connection is gone (the server then rolls back on its own and
// `failure` is raised). A transaction that is no longer open (its COMMIT failed) is left alone. Writers do not call
// it: they run their transaction through inOneTransaction, which does.
QCoro::Task<void> rollbackAndRethrow(DbTransaction& tx, std::exception_ptr failure);

// The row a change stands on is gone (another client deleted it since it was read): the caller's list is stale
// there, and the text says so to the user.
class RowGone : public AppError {
public:
    using AppError::AppError;
};

// One statement of a transaction. When `noRowError` is set, a statement that affects no row fails the transaction
// with a RowGone of that text.
struct TxStatement {
    TxStatement(QString sql, QVariantMap params, QString noRowError = {})
        : sql(std::move(sql)), params(std::move(params)), noRowError(std::move(noRowError))
    {}
    QString sql;
    QVariantMap params;
    QString noRowError;
};

// A statement that locks the row whose `keyColumn` holds `key` until the transaction ends, and fails the
// transaction with `missing` when there is none: a change after it cannot pass for saved on a row another client
// deleted meanwhile. `alive`, when given, is what the row must also meet to count (a soft-deleted row is gone).
// Table, column and condition are the caller's own texts, never outside input.
TxStatement lockRow(QStringView table, QStringView keyColumn, const QVariant& key, QString missing,
                    QStringView alive = {});

// How a transaction of inOneTransaction ends once its change has run, given what the change returned: a plain COMMIT
// when none is given. A change made of several transactions commits each into its account instead
// (commitWritesInto, data/change_account.h), so that the account counts only what committed; such a commit tells a
// COMMIT whose answer was lost through its account, and its failure is raised as it came.
template <typename T>
using TxCommit = std::function<QCoro::Task<void>(DbTransaction&, const T&)>;

// `failure` of a statement that went out as the last step of a write (a COMMIT, a lone write): a CommitUncertain
// carrying it when the connection dropped before the answer came (the server may have stored the write), else
// `failure` itself. A statement that never went out (no connection) or that the server refused surely failed.
std::exception_ptr unansweredWrite(std::exception_ptr failure);

// Commits `tx`; a COMMIT whose answer was lost with the connection raises CommitUncertain (unansweredWrite).
QCoro::Task<void> commitTelling(DbTransaction& tx);

namespace tx_detail {

// One try of inOneTransaction.
template <typename T>
QCoro::Task<T> transactionOnce(AppDatabase& db, std::function<QCoro::Task<T>(DbTransaction&)> change,
                               TxCommit<T> commit)
{
    DbTransaction tx = co_await db.transaction();
    T result{};
    std::exception_ptr failure;
    try {
        QCoro::Task<T> changing = change(tx);
        result = co_await changing;
        if (commit) {
            QCoro::Task<void> committing = commit(tx, result);
            co_await committing;
        } else {
            co_await commitTelling(tx);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await rollbackAndRethrow(tx, failure);
    co_return result;
}

} // namespace tx_detail

// Runs `change` in one transaction that holds the statement queue and commits it (through `commit` when given); any
// failure rolls all of it back and is raised again. A transaction the server chose as a deadlock's victim is run again
// from its first statement (retryOnDeadlock), so `change` reads everything it decides on inside the transaction. A
// plain COMMIT whose answer was lost with the connection is raised as CommitUncertain and never made again. Every
// write of one transaction goes through here; none writes its START TRANSACTION, COMMIT and ROLLBACK out itself.
template <typename T>
QCoro::Task<T> inOneTransaction(AppDatabase& db, std::function<QCoro::Task<T>(DbTransaction&)> change,
                                TxCommit<T> commit = {})
{
    return retryOnDeadlock(
        std::bind_front(tx_detail::transactionOnce<T>, std::ref(db), std::move(change), std::move(commit)));
}

// The same for a change that gives nothing back.
QCoro::Task<void> inOneTransaction(AppDatabase& db, std::function<QCoro::Task<void>(DbTransaction&)> change);

// Executes the statements in order inside `tx`; one with a noRowError that changes no row raises RowGone with it.
QCoro::Task<void> executeStatements(QList<TxStatement> statements, DbTransaction& tx);

// Runs the statements in one transaction that holds the statement queue; any failure rolls all of them back. A
// deadlock's victim is run again from the first statement (retryOnDeadlock).
QCoro::Task<void> executeInTransaction(AppDatabase& db, QList<TxStatement> statements);

// A write of one statement outside a transaction; its answer lost with the connection is raised as CommitUncertain,
// as a COMMIT's is (unansweredWrite).
QCoro::Task<ExecResult> executeAlone(AppDatabase& db, QString sql, QVariantMap params = {});

// Rows that belong together: a lone statement as it is, several in one transaction. A lone write whose answer was
// lost with the connection is raised as CommitUncertain, as a COMMIT's is.
QCoro::Task<void> executeTogether(AppDatabase& db, QList<TxStatement> statements);

} // namespace talvoro
