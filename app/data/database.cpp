/*
 * Runs SQL for the UI thread on one worker thread and one connection, and hands results back to
 * coroutines. A statement becomes a DbJob in submit, goes through dispatch to the worker's queue,
 * and comes back through finished, which updates the counters and resumes the waiting coroutine.
 * While a transaction is open, statements from elsewhere are parked so that they cannot slip into
 * it; its COMMIT or ROLLBACK lets them go on. Connections are swapped under the shared mutex, and
 * a generation number discards an open that a close has overtaken. Pending changes are counted so
 * that writesSettled tells when none is left.
 */
#include "data/database.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/db_connection.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <thread>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

using detail::DbConnection;
using detail::DbJob;
using detail::DbShared;
using detail::initClientLibrary;
using detail::OpenState;
using detail::postToUi;
using detail::startConnecting;
using detail::workerLoop;

// Awaits one job's completion on the UI thread. Awaiters hold plain pointers and stay trivially
// destructible: GCC 12 may destroy a co_await temporary twice. The caller's frame keeps the job alive.
struct detail::JobAwaiter {
    AppDatabase* db;
    DbJob* job;
    bool await_ready() const { return job->done || (db && db->takeSoonFinished(job)); }
    void await_suspend(std::coroutine_handle<> h) noexcept { job->waiter = h; }
    void await_resume() const
    {
        // A failure met on the worker is raised here, in the awaiting coroutine, so callers catch
        // it around their co_await.
        if (job->error)
            std::rethrow_exception(job->error);
    }
};

using detail::JobAwaiter;

namespace {

// What a job does to the transaction hold when it is dispatched: START TRANSACTION takes it,
// COMMIT and ROLLBACK release it, and the rest leave it as it is.
enum HoldAction { NoHold = 0, TakeHold = 1, ReleaseHold = 2 };

// How long a caller waits for a statement the worker is about to finish, and how long such waits
// may keep the event loop from running in a row.
constexpr auto kCallerSpin = std::chrono::microseconds(150);
constexpr auto kLoopStarvation = std::chrono::milliseconds(4);

// Raises nothing itself: open() reads the error from the state after it has checked that the
// database object still exists and that no close came in between.
struct OpenAwaiter {
    OpenState* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const noexcept {}
};

} // namespace

// Gives the text for the user, or nothing when port and host pass: ports 1 and 65535 pass, 0 and
// 65536 do not. An empty host passes here too; open() refuses it through isServerAddress.
std::optional<QString> connectionTargetProblem(const QString& host, int port)
{
    if (port < 1 || port > 65535)
        return u"SETTINGS.INI içindeki dbport geçersiz (%1): 1 ile 65535 arasında bir sayı olmalı."_s.arg(port);
    if (host.contains(QChar(0)))
        return u"Sunucu adresi geçersiz: adreste NUL karakteri var."_s;
    return std::nullopt;
}

bool isServerAddress(const QString& host)
{
    // The client library reads a host holding ';' or '=' as a list of its own options (TLS ones too), so only
    // a plain address or host name ever reaches it.
    if (host.isEmpty())
        return false;
    // Numeric addresses are accepted first, since an IPv6 one such as ::1 holds colons and would
    // fail the label rules below.
    QHostAddress address;
    if (address.setAddress(host))
        return true;
    constexpr qsizetype kNameLength = 253;
    constexpr qsizetype kLabelLength = 63;
    QString name = host;
    // One closing dot marks a fully qualified name and is not counted in its length. "db.local."
    // passes, while "db.local.." keeps a dot after the chop and fails on its empty last label.
    if (name.endsWith(u'.'))
        name.chop(1);
    if (name.isEmpty() || name.size() > kNameLength)
        return false;
    for (const QStringView label : QStringView(name).split(u'.')) {
        if (label.isEmpty() || label.size() > kLabelLength || label.front() == u'-' || label.back() == u'-')
            return false;
        for (const QChar c : label) {
            // Compared by ASCII range rather than QChar::isLetter, which would let letters of
            // other scripts through.
            const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
            if (!letterOrDigit && c != u'-' && c != u'_')
                return false;
        }
    }
    return true;
}

// Keeps a long host from filling a message: 60 characters are shown whole, 61 or more become the
// first 60 and an ellipsis.
QString hostForMessage(const QString& host)
{
    constexpr qsizetype kShown = 60;
    if (host.size() <= kShown)
        return host;
    return host.left(kShown) + QChar(0x2026);
}

// ---------------------------------------------------------------------------------------------
// AppDatabase

AppDatabase::AppDatabase(AppSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_host(m_settings.serverip()),
      m_shared(std::make_shared<DbShared>())
{
    initClientLibrary();

    QPointer<AppDatabase> self(this);
    // Called with a finished job, this moves the rest to the UI thread. The QPointer is looked at
    // only there, so a job that arrives after the object is gone is dropped.
    m_shared->post = [self](std::shared_ptr<DbJob> job) {
        postToUi([self, job] {
            // A statement its caller already took (see takeSoonFinished) is not finished twice.
            if (self && !job->done)
                self->finished(*job, true);
        });
    };
    // Writing to a socket the peer closed must fail with an error, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    // Started last, because the worker uses the shared state and its post hook set up above.
    m_worker = std::thread(workerLoop, m_shared);
}

// Ends the worker before the members go: the stop flag is set under the mutex, the worker is woken
// in case it sleeps, and a blocked read is cut by the socket shutdown. Without that cut, the join
// would last as long as the running statement.
AppDatabase::~AppDatabase()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->current.reset();
    }
    m_shared->wakeWorker();
    // A statement still running is ended by closing its socket; the worker frees it.
    if (m_connection) {
        m_connection->forced.store(true);
        m_connection->shutdownSocket();
    }
    if (m_worker.joinable())
        m_worker.join();
}

// Signals only a real change, so the several paths that report the same lost connection give one
// connectedChanged.
void AppDatabase::setConnected(bool value)
{
    if (m_connected == value)
        return;
    m_connected = value;
    Q_EMIT connectedChanged(value);
}

// Queues a statement and returns its job without waiting. `txn` is 0 outside a transaction.
// m_pending counts parked jobs too, whereas m_dispatched counts only those given to the worker.
std::shared_ptr<DbJob> AppDatabase::submit(const QString& statement, const QVariantMap& params, quint64 txn,
                                           int holdAction, bool write)
{
    auto job = std::make_shared<DbJob>();
    job->statement = statement;
    job->params = params;
    job->txn = txn;
    job->holdAction = holdAction;
    job->write = write;
    ++m_pending;
    if (write)
        ++m_pendingWrites;
    dispatch(job);
    return job;
}

void AppDatabase::dispatch(const std::shared_ptr<DbJob>& job)
{
    // While a transaction holds the connection, only its own statements pass. A caller that keeps
    // a transaction open and awaits AppDatabase::query would wait for its own COMMIT, so
    // statements within it must go through the DbTransaction.
    if (m_holder != 0 && job->txn != m_holder) {
        m_parked.push_back(job);
        return;
    }
    if (job->holdAction == TakeHold)
        m_holder = job->txn;
    Q_EMIT statementStarted(job->statement);
    ++m_dispatched;
    m_shared->push(job);
    // The hold ends as soon as COMMIT or ROLLBACK is queued, not when it is answered: the parked
    // statements are queued behind it and so run after it.
    if (job->holdAction == ReleaseHold)
        releaseHold(job->txn);
}

void AppDatabase::releaseHold(quint64 txn)
{
    if (m_holder != txn)
        return;
    m_holder = 0;
    // Stops when a parked START TRANSACTION takes the hold. With a query, a START and another
    // query parked, the first two are dispatched and the last stays for that transaction's end.
    while (!m_parked.empty() && m_holder == 0) {
        auto next = m_parked.front();
        m_parked.pop_front();
        dispatch(next);
    }
}

// Closes a job's books on the UI thread, whether it came through the event loop or was taken by
// its caller. Counters, hold and signals come before the resume, so the resumed coroutine sees the
// new state and may submit again at once.
void AppDatabase::finished(DbJob& job, bool fromEventLoop)
{
    if (fromEventLoop)
        m_callerTookSince.reset();
    if (job.kind == DbJob::Kind::Statement) {
        --m_pending;
        ++m_finishedStatements;
        --m_dispatched;
        // Only a drop of the current connection counts. A late failure from one that was closed or
        // replaced must not mark its successor as disconnected; the null check keeps two empty
        // pointers from matching after close().
        if (job.dropped && job.ranOn && job.ranOn == m_connection)
            setConnected(false);
        // A START that failed gives its caller no DbTransaction, so no ROLLBACK would come to free
        // the hold; the parked statements are let go here.
        if (job.holdAction == TakeHold && job.error)
            releaseHold(job.txn);
        // A change ends with its statement; a transaction with its end, or with a start that failed.
        if (job.write || job.holdAction == ReleaseHold || (job.holdAction == TakeHold && job.error))
            settleWrite();
    } else if (job.kind == DbJob::Kind::Dropped) {
        // The socket closed while no statement ran.
        if (job.ranOn && job.ranOn == m_connection)
            setConnected(false);
    }
    job.done = true;
    // The handle is cleared before the resume, so a job resumes its waiter at most once.
    if (auto h = std::exchange(job.waiter, {}))
        h.resume();
}

// Each call ends one count taken by a write, a transaction or a WriteHold. Only the step from 1 to
// 0 signals, so two transactions run under one hold give a single writesSettled, after the hold is
// released.
void AppDatabase::settleWrite()
{
    if (m_pendingWrites > 0 && --m_pendingWrites == 0)
        Q_EMIT writesSettled();
}

// Spares a fast statement the trip through the event loop. True means the job was finished here
// and its caller goes on without suspending; false leaves it to be posted.
bool AppDatabase::takeSoonFinished(DbJob* job)
{
    // Only the lone statement in flight: anything else waits its turn through the event loop anyway.
    if (job->kind != DbJob::Kind::Statement || m_dispatched != 1 || !m_parked.empty())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (m_callerTookSince && now - *m_callerTookSince > kLoopStarvation)
        return false; // let the event loop run
    int state = DbJob::Idle;
    // The atomic state settles who finishes the job. If the worker was already done, the exchange
    // fails and leaves Done in `state`; otherwise the caller spins until the worker changes the
    // state or the time is up.
    if (job->sync.compare_exchange_strong(state, DbJob::Spinning)) {
        const auto until = now + kCallerSpin;
        while (job->sync.load() == DbJob::Spinning && std::chrono::steady_clock::now() < until)
            detail::cpuRelax();
        state = DbJob::Spinning;
        // Withdraws the claim after the wait. When this exchange fails, the worker finished at the
        // last moment, `state` now reads Done, and the result is taken below after all.
        if (job->sync.compare_exchange_strong(state, DbJob::Idle))
            return false; // not in time: the worker posts it
    }
    if (state != DbJob::Done)
        return false;
    // Marks the start of a run of such takes. Only a job finished through the event loop clears
    // it, so after 4 ms in a row the next caller has to suspend.
    if (!m_callerTookSince)
        m_callerTookSince = now;
    finished(*job, false);
    return true;
}

// Hands a connection no longer used to the worker to be closed, without waiting for it. Null is
// ignored.
void AppDatabase::retire(std::shared_ptr<DbConnection> connection)
{
    if (!connection)
        return;
    auto job = std::make_shared<DbJob>();
    job->kind = DbJob::Kind::Close;
    job->closeTarget = std::move(connection);
    // Ahead of the queue: statements behind it will find no connection anyway.
    m_shared->push(job, true);
}

QCoro::Task<void> AppDatabase::open()
{
    if (m_connected)
        co_return;
    if (const std::optional<QString> problem = connectionTargetProblem(m_host, m_settings.dbport()))
        throw AppError(*problem);
    if (!isServerAddress(m_host))
        throw DbTransportError(DbTransportError::Kind::Socket,
                               u"not a host name or address: "_s + hostForMessage(m_host));
    // Remembered before the wait: close() raises m_generation, and a difference afterwards shows
    // that this attempt was overtaken.
    const int generation = m_generation;
    auto st = std::make_shared<OpenState>();
    st->host = m_host;
    st->hostUtf8 = m_host.toUtf8();
    st->user = m_settings.dbuser().toUtf8();
    st->pass = m_settings.dbpass().toUtf8();
    st->db = m_settings.dbname().toUtf8();
    st->port = unsigned(m_settings.dbport());
    st->connectTimeout = unsigned(m_connectTimeoutSeconds);

    QPointer<AppDatabase> self(this);
    ++m_opening;
    startConnecting(st);
    co_await OpenAwaiter{st.get()};
    // The object may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self) {
        st->connection.reset();
        co_return;
    }
    --m_opening;
    if (st->error) {
        // After a close in between, the failure no longer concerns anyone and the call ends
        // quietly, still unconnected.
        if (generation == m_generation)
            std::rethrow_exception(st->error);
        co_return;
    }
    if (generation != m_generation) {
        // A close came in between: this connection is never installed.
        retire(std::move(st->connection));
        co_return;
    }
    auto previous = std::exchange(m_connection, st->connection);
    {
        // The worker thread reads `current` as well, hence the mutex; m_connection itself belongs
        // to the UI thread.
        std::lock_guard lock(m_shared->mutex);
        m_shared->current = m_connection;
    }
    // The worker watches the new connection's socket from its next sleep on.
    m_shared->wakeWorker();
    // A connection left by forceClose or by a drop is still held in m_connection until now, and is
    // closed once its successor is in place.
    if (previous) {
        previous->forced.store(true);
        retire(std::move(previous));
    }
    setConnected(true);
}

QCoro::Task<bool> AppDatabase::tryOpen()
{
    QPointer<AppDatabase> self(this);
    try {
        co_await open();
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << u"DB connect failed: "_s
                + (dynamic_cast<const Failure*>(&e) ? static_cast<const Failure&>(e).text()
                                                    : QString::fromUtf8(e.what()));
        if (self)
            self->setConnected(false);
    }
    // Read from the state rather than from the lack of an exception, because open() also returns
    // without one when a close overtook it.
    co_return self && self->m_connected;
}

QCoro::Task<void> AppDatabase::close()
{
    auto connection = std::exchange(m_connection, nullptr);
    // Raised even when there is no connection, so that an open still under way is discarded when
    // it returns.
    ++m_generation;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->current.reset();
    }
    setConnected(false);
    if (!connection)
        co_return;
    auto job = std::make_shared<DbJob>();
    job->kind = DbJob::Kind::Close;
    connection->forced.store(true);
    // A statement running on it fails as dropped: its blocked read ends when the socket shuts down.
    // An idle connection is closed politely (quit command) by the worker.
    if (m_dispatched > 0)
        connection->shutdownSocket();
    job->closeTarget = std::move(connection);
    m_shared->push(job, true);
    // Returns once the worker has dealt with the close job.
    co_await JobAwaiter{this, job.get()};
}

// Cuts the connection at once without waiting for the worker. Unlike close(), it keeps
// m_connection for the next open to retire and leaves the generation alone, so an open under way
// may still succeed.
void AppDatabase::forceClose()
{
    if (!m_connection)
        return;
    m_connection->forced.store(true);
    m_connection->dead.store(true);
    m_connection->shutdownSocket();
    setConnected(false);
}

void AppDatabase::armPingTimer(QTimer& timer, std::shared_ptr<detail::DbJob> job,
                               std::shared_ptr<detail::DbConnection> connection)
{
    timer.setSingleShot(true);
    QPointer<AppDatabase> self(this);
    QObject::connect(&timer, &QTimer::timeout, this, [self, job, connection] {
        if (!self || job->done)
            return;
        qCDebug(lcTalvoro).noquote() << u"DB ping timed out, dropping the connection"_s;
        // Drops only the connection that was pinged; one opened since then is left alone.
        if (self->m_connection == connection)
            self->forceClose();
    });
    timer.start(m_pingTimeoutMs);
}

QCoro::Task<void> AppDatabase::ping()
{
    // Pings only an idle connection: with statements pending, their own outcome shows whether it
    // lives, and a ping queued behind a long one could time out and cut it.
    if (!m_connection || !m_connected || m_pending != 0)
        co_return;
    QPointer<AppDatabase> self(this);
    auto connection = m_connection;
    auto job = submit(u"SELECT 1"_s, {}, 0, NoHold);
    QTimer timer;
    armPingTimer(timer, job, connection);
    try {
        co_await JobAwaiter{this, job.get()};
    } catch (const std::exception& e) {
        // Only logged: the lost connection has already been reported through connectedChanged by
        // finished or forceClose.
        qCDebug(lcTalvoro).noquote() << u"DB ping failed: "_s
                + (dynamic_cast<const Failure*>(&e) ? static_cast<const Failure&>(e).text()
                                                    : QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Rows> AppDatabase::query(const QString& statement, const QVariantMap& params)
{
    auto job = submit(statement, params, 0, NoHold);
    co_await JobAwaiter{this, job.get()};
    co_return std::move(job->rows);
}

QCoro::Task<ExecResult> AppDatabase::execute(const QString& statement, const QVariantMap& params)
{
    // Counted as a pending write until it finishes, failed or not, so writesSettled waits for it.
    auto job = submit(statement, params, 0, NoHold, true);
    co_await JobAwaiter{this, job.get()};
    co_return job->exec;
}

WriteHold AppDatabase::holdWrites()
{
    ++m_pendingWrites;
    return WriteHold(this);
}

QCoro::Task<DbTransaction> AppDatabase::transaction()
{
    const quint64 id = ++m_nextTxn;
    // Counted once for the whole transaction, so its statements are not marked as writes
    // themselves. The count ends with COMMIT, ROLLBACK or a failed START.
    ++m_pendingWrites; // until the transaction ends
    auto job = submit(u"START TRANSACTION"_s, {}, id, TakeHold);
    co_await JobAwaiter{this, job.get()};
    co_return DbTransaction(this, id);
}

// ---------------------------------------------------------------------------------------------
// WriteHold

WriteHold& WriteHold::operator=(WriteHold&& other) noexcept
{
    if (this != &other) {
        // Gives up the hold this object had before taking over the other's; the source is cleared
        // so that the count is not ended twice.
        release();
        m_db = std::move(other.m_db);
        other.m_db.clear();
    }
    return *this;
}

void WriteHold::release()
{
    // The pointer is cleared before settling, so a second release does nothing, even one made from
    // a slot of writesSettled.
    AppDatabase* db = m_db.data();
    m_db.clear();
    if (db)
        db->settleWrite();
}

// ---------------------------------------------------------------------------------------------
// DbTransaction

DbTransaction::DbTransaction(DbTransaction&& other) noexcept
    : m_db(std::move(other.m_db)), m_id(other.m_id), m_open(std::exchange(other.m_open, false))
{}

DbTransaction& DbTransaction::operator=(DbTransaction&& other) noexcept
{
    if (this != &other) {
        // A transaction still open in the target is rolled back before it is overwritten;
        // otherwise its hold would never end and the parked statements would wait for good.
        abandon();
        m_db = std::move(other.m_db);
        m_id = other.m_id;
        m_open = std::exchange(other.m_open, false);
    }
    return *this;
}

DbTransaction::~DbTransaction()
{
    abandon();
}

// Sends a ROLLBACK that nobody awaits, as a destructor cannot wait. The hold passes on right away,
// and the pending write ends when the statement finishes.
void DbTransaction::abandon()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_db)
        m_db->submit(u"ROLLBACK"_s, {}, m_id, ReleaseHold);
}

QCoro::Task<Rows> DbTransaction::query(const QString& statement, const QVariantMap& params)
{
    if (!isOpen())
        throw DbClientError(u"Transaction is not open"_s);
    auto job = m_db->submit(statement, params, m_id, NoHold);
    co_await JobAwaiter{m_db.data(), job.get()};
    co_return std::move(job->rows);
}

QCoro::Task<ExecResult> DbTransaction::execute(const QString& statement, const QVariantMap& params)
{
    if (!isOpen())
        throw DbClientError(u"Transaction is not open"_s);
    auto job = m_db->submit(statement, params, m_id, NoHold);
    co_await JobAwaiter{m_db.data(), job.get()};
    co_return job->exec;
}

QCoro::Task<void> DbTransaction::commit()
{
    if (!isOpen())
        throw DbClientError(u"Transaction is not open"_s);
    // Closed before the COMMIT goes out: if it fails or its answer is lost, the destructor must
    // not send a ROLLBACK for a transaction that has already given up the hold.
    m_open = false;
    auto job = m_db->submit(u"COMMIT"_s, {}, m_id, ReleaseHold);
    co_await JobAwaiter{m_db.data(), job.get()};
}

QCoro::Task<void> DbTransaction::rollback()
{
    if (!isOpen())
        throw DbClientError(u"Transaction is not open"_s);
    m_open = false;
    auto job = m_db->submit(u"ROLLBACK"_s, {}, m_id, ReleaseHold);
    co_await JobAwaiter{m_db.data(), job.get()};
}

} // namespace talvoro
