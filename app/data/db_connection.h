#pragma once

// The worker side of AppDatabase: the client connection, the jobs handed to the worker thread, the
// worker loop that runs them, and the blocking connect. Only database.cpp includes this.

#include "data/row_values.h"
#include "data/database.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

struct st_mysql;
using MYSQL = st_mysql;

namespace talvoro::detail {


class DbConnection {
public:
    explicit DbConnection(MYSQL* m);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Ends a blocked read or write on the socket at once.
    void shutdownSocket();

    MYSQL* mysql = nullptr;     // touched only by the thread that currently owns the connection
    std::atomic<int> fd{-1};
    std::atomic<bool> forced{false}; // closed by force or by close(): whatever runs on it has dropped
    std::atomic<bool> dead{false};   // known to be unusable
};

struct DbJob {
    enum class Kind { Statement, Close };
    Kind kind = Kind::Statement;
    QString statement;
    QVariantMap params;
    quint64 txn = 0;
    int holdAction = 0; // 1 takes the queue, 2 releases it
    std::shared_ptr<DbConnection> closeTarget;

    // Written by the worker, read on the UI thread after completion was posted.
    Rows rows;
    ExecResult exec;
    std::exception_ptr error;
    bool dropped = false;
    std::shared_ptr<DbConnection> ranOn;

    // UI thread only.
    bool done = false;
    std::coroutine_handle<> waiter;
};

struct DbShared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<DbJob>> queue;
    bool stopping = false;
    std::shared_ptr<DbConnection> current;
    std::function<void(std::shared_ptr<DbJob>)> post;
};

// What an open hands to its connecting thread and gets back.
struct OpenState {
    QString host;
    QByteArray hostUtf8, user, pass, db;
    unsigned port = 3306;
    unsigned connectTimeout = 15;
    std::shared_ptr<DbConnection> connection;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;
};

// Loads the client library once per process.
void initClientLibrary();
// The worker thread's body: runs queued jobs until stopping is set.
void workerLoop(std::shared_ptr<DbShared> shared);
// Connects on a thread of its own and resumes the waiting open() on the UI thread.
void startConnecting(const std::shared_ptr<OpenState>& state);

// Posts to the UI thread; the object guard is checked there.
template <typename F>
void postToUi(F&& f)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(f), Qt::QueuedConnection);
}

} // namespace talvoro::detail
