/*
 * Runs writes so that a caller can tell a refused change from one whose outcome is unknown. A list
 * of statements becomes one coroutine over a DbTransaction, which inOneTransaction opens, commits
 * and, after a deadlock, runs again. Commits and lone writes both pass their failures through
 * unansweredWrite, so a lost answer looks the same on either path.
 */
#include "data/transaction_helpers.h"

#include "core/errors.h"

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// A change that gives nothing back, as one that gives a value.
QCoro::Task<bool> returningDone(std::function<QCoro::Task<void>(DbTransaction&)> change, DbTransaction& tx)
{
    // `change` is a by-value parameter, so it lives in this coroutine's frame and a lambda's
    // captures outlast the task it returned.
    QCoro::Task<void> changing = change(tx);
    co_await changing;
    co_return true;
}

} // namespace

QCoro::Task<void> executeStatements(QList<TxStatement> statements, DbTransaction& tx)
{
    for (const TxStatement& statement : statements) {
        const ExecResult result = co_await tx.execute(statement.sql, statement.params);
        // Throwing here leaves the later statements unsent; without a noRowError, zero rows counts
        // as success.
        if (!statement.noRowError.isEmpty() && result.affectedRows == 0)
            throw RowGone(statement.noRowError);
    }
}

std::exception_ptr unansweredWrite(std::exception_ptr failure)
{
    // Rethrown only to learn its type. A DbStateError with any other message falls through to the
    // last return unchanged.
    try {
        std::rethrow_exception(failure);
    } catch (const CommitUncertain&) {
        // Already marked uncertain, so it is not wrapped a second time.
        return failure;
    } catch (const DbStateError& e) {
        // The connection's own words for a statement that was in flight as it dropped.
        if (e.message() == kConnectionLost)
            return std::make_exception_ptr(CommitUncertain(failure));
    } catch (...) {
    }
    return failure;
}

QCoro::Task<void> commitTelling(DbTransaction& tx)
{
    std::exception_ptr failure;
    try {
        co_await tx.commit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(unansweredWrite(failure));
}

QCoro::Task<void> rollbackAndRethrow(DbTransaction& tx, std::exception_ptr failure)
{
    if (tx.isOpen()) {
        try {
            co_await tx.rollback();
        } catch (const DbStateError&) {
            // The connection is gone: the server ends the transaction with the session, and the failure that cut
            // it is the one to tell.
        }
    }
    std::rethrow_exception(failure);
}

TxStatement lockRow(QStringView table, QStringView keyColumn, const QVariant& key, QString missing, QStringView alive)
{
    const QString also = alive.isEmpty() ? QString() : u" AND "_s + alive.toString();
    // Table t, column ID and alive "GONE = 0" give "SELECT ID FROM t WHERE ID = :KEY AND GONE = 0
    // FOR UPDATE". `alive` joins by a bare AND, so a condition with OR must bring its own
    // parentheses.
    return {u"SELECT %2 FROM %1 WHERE %2 = :KEY%3 FOR UPDATE"_s.arg(table, keyColumn, also),
            {{u"KEY"_s, key}},
            std::move(missing)};
}

QCoro::Task<void> inOneTransaction(AppDatabase& db, std::function<QCoro::Task<void>(DbTransaction&)> change)
{
    // The bool result type selects the template overload; passing `change` on unwrapped would call
    // this function again.
    const std::function<QCoro::Task<bool>(DbTransaction&)> changing = std::bind_front(returningDone, std::move(change));
    co_await inOneTransaction(db, changing);
}

QCoro::Task<void> executeInTransaction(AppDatabase& db, QList<TxStatement> statements)
{
    // Each try gets its own copy of the bound list, so a rerun starts with all statements.
    return inOneTransaction(db, std::bind_front(executeStatements, std::move(statements)));
}

QCoro::Task<ExecResult> executeAlone(AppDatabase& db, QString sql, QVariantMap params)
{
    std::exception_ptr failure;
    ExecResult result;
    try {
        result = co_await db.execute(sql, params);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(unansweredWrite(failure));
    co_return result;
}

QCoro::Task<void> executeTogether(AppDatabase& db, QList<TxStatement> statements)
{
    if (statements.size() > 1) {
        co_await executeInTransaction(db, std::move(statements));
        co_return;
    }
    // An empty list sends nothing, and first() below needs an element.
    if (statements.isEmpty())
        co_return;
    co_await executeAlone(db, statements.first().sql, statements.first().params);
}

} // namespace talvoro
