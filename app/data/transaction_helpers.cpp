#include "data/transaction_helpers.h"

#include "core/errors.h"
#include "data/deadlock_retry.h"

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QCoro::Task<void> transactionOnce(AppDatabase& db, std::function<QCoro::Task<void>(DbTransaction&)> change)
{
    DbTransaction tx = co_await db.transaction();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> changing = change(tx);
        co_await changing;
        co_await tx.commit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await rollbackAndRethrow(tx, failure);
}

QCoro::Task<void> executeStatements(QList<TxStatement> statements, DbTransaction& tx)
{
    for (const TxStatement& statement : statements) {
        const ExecResult result = co_await tx.execute(statement.sql, statement.params);
        if (!statement.noRowError.isEmpty() && result.affectedRows == 0)
            throw RowGone(statement.noRowError);
    }
}

} // namespace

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
    return {u"SELECT %2 FROM %1 WHERE %2 = :KEY%3 FOR UPDATE"_s.arg(table, keyColumn, also),
            {{u"KEY"_s, key}},
            std::move(missing)};
}

QCoro::Task<void> inOneTransaction(AppDatabase& db, std::function<QCoro::Task<void>(DbTransaction&)> change)
{
    // A deadlock's victim wrote nothing: the whole transaction is made again from its first statement.
    return retryOnDeadlock(std::bind_front(transactionOnce, std::ref(db), std::move(change)));
}

QCoro::Task<void> executeInTransaction(AppDatabase& db, QList<TxStatement> statements)
{
    return inOneTransaction(db, std::bind_front(executeStatements, std::move(statements)));
}

QCoro::Task<void> executeTogether(AppDatabase& db, QList<TxStatement> statements)
{
    if (statements.size() > 1)
        co_await executeInTransaction(db, std::move(statements));
    else if (!statements.isEmpty())
        co_await db.execute(statements.first().sql, statements.first().params);
}

} // namespace talvoro
