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

    MYSQL* mysql = nullptr; // touched only by the thread that currently owns the connection
    std::atomic<int> fd{-1};
    std::atomic<bool> forced{false}; // closed by force or by close(): whatever runs on it has dropped
    std::atomic<bool> dead{false};   // known to be unusable
    quint64 maxPacket = 0;           // the server's max_allowed_packet for this session (0: unknown)
};

struct DbJob {
    enum class Kind { Statement, Close, Dropped };
    Kind kind = Kind::Statement;
    QString statement;
    QVariantMap params;
    quint64 txn = 0;
    int holdAction = 0; // 1 takes the queue, 2 releases it
    bool write = false; // a change outside a transaction (a transaction counts as one from start to end)
    std::shared_ptr<DbConnection> closeTarget;

    // Written by the worker, read on the UI thread after completion was posted.
    Rows rows;
    ExecResult exec;
    std::exception_ptr error;
    bool dropped = false;
    std::shared_ptr<DbConnection> ranOn;

    // Hand-over of the result: a caller that waits briefly for it (Spinning) takes it without the event
    // loop when the worker finishes in time (Done); otherwise the worker posts it.
    enum Sync { Idle = 0, Spinning = 1, Done = 2, Posted = 3 };
    std::atomic<int> sync{Idle};

    // UI thread only.
    bool done = false;
    std::coroutine_handle<> waiter;
};

// How long the worker looks for a next statement before it sleeps.
inline constexpr int kWorkerSpinUs = 60;

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

struct DbShared {
    DbShared();
    ~DbShared();
    DbShared(const DbShared&) = delete;
    DbShared& operator=(const DbShared&) = delete;

    // Queues a job (at the front for closes) and wakes the worker if it sleeps.
    void push(std::shared_ptr<DbJob> job, bool front = false);
    void wakeWorker();
    // Hands a finished statement back: to the spinning caller, or posted to the UI thread.
    void finish(const std::shared_ptr<DbJob>& job);

    std::mutex mutex;
    std::deque<std::shared_ptr<DbJob>> queue;
    std::atomic<int> queued{0};
    std::atomic<bool> sleeping{false};
    int wakeFd = -1;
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
