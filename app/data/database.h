#pragma once

#include "core/app_settings.h"
#include "data/row_values.h"
#include "data/sql_params.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QTimer;

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace talvoro {

// What a change did: rows affected and the id an AUTO_INCREMENT insert produced.
struct ExecResult {
    quint64 affectedRows = 0;
    quint64 insertId = 0;
};

// Why the server address or port of the settings cannot be used, as the sentence the user reads; none when
// they can. (The client library would silently cut a port above 65535 and an address at a NUL.)
std::optional<QString> connectionTargetProblem(const QString& host, int port);
// Whether the server address is an IP address or a host name; anything else is never handed to the client
// library, which would read it as connection options.
bool isServerAddress(const QString& host);
// The server address as messages show it: long ones are cut short.
QString hostForMessage(const QString& host);

namespace detail {
struct DbJob;
struct JobAwaiter;
struct DbShared;
class DbConnection;
} // namespace detail

class AppDatabase;

// Holds a close of the window back for a user's change made of several statements: counted among the changes
// under way (pendingWrites) from its making until it is destroyed or released, so the close waits for the change
// as a whole and not only for the statement it is at. Taken by the change's coroutine before its first statement.
class WriteHold {
public:
    WriteHold() = default;
    WriteHold(WriteHold&& other) noexcept : m_db(std::move(other.m_db)) { other.m_db.clear(); }
    WriteHold& operator=(WriteHold&& other) noexcept;
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;
    ~WriteHold() { release(); }

    void release();

private:
    friend class AppDatabase;
    explicit WriteHold(AppDatabase* db) : m_db(db) {}

    QPointer<AppDatabase> m_db;
};

// A transaction that holds the statement queue from START TRANSACTION to COMMIT or ROLLBACK:
// statements of other callers wait until it ends. Dropped without commit it rolls back.
class DbTransaction {
public:
    DbTransaction() = default;
    DbTransaction(DbTransaction&& other) noexcept;
    DbTransaction& operator=(DbTransaction&& other) noexcept;
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    ~DbTransaction();

    QCoro::Task<Rows> query(const QString& statement, const QVariantMap& params = {});
    QCoro::Task<ExecResult> execute(const QString& statement, const QVariantMap& params = {});
    QCoro::Task<void> commit();
    QCoro::Task<void> rollback();
    bool isOpen() const { return m_db && m_open; }

private:
    friend class AppDatabase;
    DbTransaction(AppDatabase* db, quint64 id) : m_db(db), m_id(id), m_open(true) {}
    void abandon();

    QPointer<AppDatabase> m_db;
    quint64 m_id = 0;
    bool m_open = false;
};

// The one database connection of the program with its serial statement queue.
// All statements run strictly one after another, in call order, on a worker thread that owns the socket.
class AppDatabase : public QObject {
    Q_OBJECT
public:
    explicit AppDatabase(AppSettings settings, QObject* parent = nullptr);
    ~AppDatabase() override;

    const AppSettings& settings() const { return m_settings; }
    QString host() const { return m_host; }
    void setHost(const QString& host) { m_host = host; }
    bool connected() const { return m_connected; }
    int generation() const { return m_generation; }
    int pending() const { return m_pending; }
    // Changes under way: statements sent through execute, transactions not yet ended and write holds.
    int pendingWrites() const { return m_pendingWrites; }
    // Statements finished so far (either way): whether the connection moves on.
    quint64 finishedStatements() const { return m_finishedStatements; }
    // Opens under way (their connect runs on a thread of its own).
    int opening() const { return m_opening; }

    QCoro::Task<void> open();
    QCoro::Task<bool> tryOpen();
    QCoro::Task<void> close();
    QCoro::Task<void> ping();

    QCoro::Task<Rows> query(const QString& statement, const QVariantMap& params = {});
    QCoro::Task<ExecResult> execute(const QString& statement, const QVariantMap& params = {});
    QCoro::Task<DbTransaction> transaction();
    // Holds the close for a change of several statements until the hold ends (see WriteHold).
    WriteHold holdWrites();

    // Closes the current connection's socket at once; the running statement fails as dropped.
    void forceClose();

    // Time limits; tests shorten them.
    void setPingTimeoutMs(int ms) { m_pingTimeoutMs = ms; }
    void setConnectTimeoutSeconds(int s) { m_connectTimeoutSeconds = s; }

Q_SIGNALS:
    void connectedChanged(bool connected);
    // The last change under way has ended (committed, failed or rolled back).
    void writesSettled();
    // A statement was handed to the connection (for tests and diagnostics; never carries parameter values).
    void statementStarted(const QString& statement);

private:
    friend class DbTransaction;
    friend class WriteHold;
    friend struct detail::JobAwaiter;

    std::shared_ptr<detail::DbJob> submit(const QString& statement, const QVariantMap& params, quint64 txn,
                                          int holdAction, bool write = false);
    void settleWrite();
    void dispatch(const std::shared_ptr<detail::DbJob>& job);
    void finished(detail::DbJob& job, bool fromEventLoop);
    // Waits briefly for the lone statement in flight; true when it finished and was taken here.
    bool takeSoonFinished(detail::DbJob* job);
    void setConnected(bool value);
    void releaseHold(quint64 txn);
    void retire(std::shared_ptr<detail::DbConnection> connection);
    void armPingTimer(QTimer& timer, std::shared_ptr<detail::DbJob> job,
                      std::shared_ptr<detail::DbConnection> connection);

    AppSettings m_settings;
    QString m_host;
    bool m_connected = false;
    int m_generation = 0;
    int m_pending = 0;
    int m_pendingWrites = 0;
    quint64 m_finishedStatements = 0;
    int m_dispatched = 0; // statements handed to the worker and not finished
    int m_opening = 0;
    std::shared_ptr<detail::DbConnection> m_connection;
    std::shared_ptr<detail::DbShared> m_shared;
    quint64 m_holder = 0; // transaction holding the queue, 0 when none
    quint64 m_nextTxn = 0;
    std::deque<std::shared_ptr<detail::DbJob>> m_parked;
    int m_pingTimeoutMs = 10000;
    int m_connectTimeoutSeconds = 15;
    std::optional<std::chrono::steady_clock::time_point> m_callerTookSince; // results taken without the event loop
    std::thread m_worker;
};

} // namespace talvoro
