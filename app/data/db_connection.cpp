#include "data/db_connection.h"

#include "core/errors.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>
#include <ma_pvio.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::detail {

DbConnection::DbConnection(MYSQL* m) : mysql(m)
{
    fd.store(int(mysql_get_socket(m)));
}

DbConnection::~DbConnection()
{
    if (mysql)
        mysql_close(mysql);
}

void DbConnection::shutdownSocket()
{
    const int s = fd.load();
    if (s >= 0)
        ::shutdown(s, SHUT_RDWR);
}

namespace {

bool isClientCode(unsigned code)
{
    return (code >= 2000 && code < 3000) || (code >= 5000 && code < 6000);
}

// True when the socket has reached end of file or failed.
bool socketClosed(int fd)
{
    if (fd < 0)
        return true;
    pollfd p{fd, short(POLLIN | POLLRDHUP), 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP))
        return true;
    char byte;
    const ssize_t r = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return r == 0;
}

bool connectionDropped(DbConnection& c, unsigned code)
{
    if (c.forced.load())
        return true;
    if (!c.mysql || !c.mysql->net.pvio)
        return true;
    switch (code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SSL_CONNECTION_ERROR:
    case 2055: // lost connection at a system call
    case 1927: // connection was killed
        return true;
    default:
        break;
    }
    return socketClosed(c.fd.load());
}

std::exception_ptr statementError(MYSQL* m)
{
    const unsigned code = mysql_errno(m);
    const QString message = QString::fromUtf8(mysql_error(m));
    if (isClientCode(code))
        return std::make_exception_ptr(DbClientError(message, int(code)));
    return std::make_exception_ptr(DbServerError(int(code), QString::fromLatin1(mysql_sqlstate(m)), message));
}

QByteArray escapeWith(MYSQL* m, const QByteArray& utf8)
{
    QByteArray out;
    out.resize(utf8.size() * 2 + 1);
    const unsigned long len =
        mysql_real_escape_string(m, out.data(), utf8.constData(), static_cast<unsigned long>(utf8.size()));
    out.truncate(qsizetype(len));
    return out;
}

Rows readResult(MYSQL_RES* res)
{
    Rows rows;
    const unsigned ncols = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    auto cols = std::make_shared<ResultColumns>();
    for (unsigned i = 0; i < ncols; ++i) {
        const QString name = QString::fromUtf8(fields[i].name, int(fields[i].name_length));
        cols->names.append(name);
        cols->index.insert(name, int(i)); // a later column with the same label wins
    }
    std::shared_ptr<const ResultColumns> shared = cols;
    rows.reserve(qsizetype(mysql_num_rows(res)));
    while (MYSQL_ROW r = mysql_fetch_row(res))
        rows.append(RowValues(shared, r, mysql_fetch_lengths(res)));
    return rows;
}

void runStatement(DbJob& job, DbConnection& conn)
{
    MYSQL* m = conn.mysql;
    QByteArray sql;
    try {
        sql = substituteParameters(job.statement, job.params,
                                   [m](const QByteArray& utf8) { return escapeWith(m, utf8); });
    } catch (...) {
        job.error = std::current_exception();
        return;
    }
    // The server answers a larger statement with error 1153 and closes the connection, and the client then
    // reports only the lost connection: refuse it here with the server's reason, and keep the connection.
    if (conn.maxPacket > 0 && quint64(sql.size()) + 1 > conn.maxPacket) {
        job.error = std::make_exception_ptr(DbServerError(ER_NET_PACKET_TOO_LARGE, u"08S01"_s,
                                                          u"Got a packet bigger than 'max_allowed_packet' bytes"_s));
        return;
    }
    if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        job.error = statementError(m);
        job.dropped = connectionDropped(conn, mysql_errno(m));
        return;
    }
    bool haveRows = false;
    // Every result of a CALL is drained, or the next statement fails with "commands out of sync".
    for (;;) {
        MYSQL_RES* res = mysql_store_result(m);
        if (res) {
            if (!haveRows) {
                job.rows = readResult(res);
                haveRows = true;
            }
            mysql_free_result(res);
        } else if (mysql_field_count(m) == 0) {
            if (!haveRows) {
                job.exec.affectedRows = mysql_affected_rows(m);
                job.exec.insertId = mysql_insert_id(m);
            }
        } else {
            job.error = statementError(m);
            job.dropped = connectionDropped(conn, mysql_errno(m));
            return;
        }
        const int next = mysql_next_result(m);
        if (next == -1)
            break;
        if (next > 0) {
            job.error = statementError(m);
            job.dropped = connectionDropped(conn, mysql_errno(m));
            return;
        }
    }
    if (haveRows)
        job.exec.affectedRows = quint64(job.rows.size());
}

} // namespace

namespace {

// Takes the next job, or none when the queue is empty.
std::shared_ptr<DbJob> takeJob(DbShared& shared, std::shared_ptr<DbConnection>& conn, bool& stopping)
{
    std::lock_guard lock(shared.mutex);
    stopping = shared.stopping;
    if (stopping || shared.queue.empty())
        return nullptr;
    auto job = shared.queue.front();
    shared.queue.pop_front();
    shared.queued.fetch_sub(1);
    conn = shared.current;
    return job;
}

// The installed connection while it stands, so its socket can be watched between statements.
std::shared_ptr<DbConnection> watchedConnection(DbShared& shared)
{
    std::lock_guard lock(shared.mutex);
    auto c = shared.current;
    if (!c || !c->mysql || c->dead.load() || c->forced.load() || c->fd.load() < 0)
        return nullptr;
    return c;
}

// Sleeps until a job is queued or, between statements, the installed connection's socket closes.
// Nothing is read: an idle connection gets no data from the server except on its way out.
void sleepUntilWork(DbShared& shared)
{
    // A caller that awaits one statement after another queues the next within microseconds:
    // catching it here saves the wake-up of a sleeping thread.
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(kWorkerSpinUs);
    while (shared.queued.load() == 0 && std::chrono::steady_clock::now() < spinUntil)
        cpuRelax();
    if (shared.queued.load() != 0)
        return;
    auto conn = watchedConnection(shared);
    shared.sleeping.store(true);
    {
        std::lock_guard lock(shared.mutex);
        if (shared.stopping || !shared.queue.empty()) {
            shared.sleeping.store(false);
            return;
        }
    }
    pollfd fds[2] = {{shared.wakeFd, POLLIN, 0}, {conn ? conn->fd.load() : -1, POLLRDHUP, 0}};
    int rc;
    do {
        rc = ::poll(fds, conn ? 2 : 1, -1);
    } while (rc < 0 && errno == EINTR);
    shared.sleeping.store(false);
    if (fds[0].revents & POLLIN) {
        quint64 count;
        [[maybe_unused]] const auto r = ::read(shared.wakeFd, &count, sizeof count);
    }
    if (conn && (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) && !conn->forced.load()
        && !conn->dead.exchange(true)) {
        // Dropped while idle: the UI learns it now, not at the next statement or ping.
        auto note = std::make_shared<DbJob>();
        note->kind = DbJob::Kind::Dropped;
        note->ranOn = std::move(conn);
        shared.post(note);
    }
}

} // namespace

void DbShared::push(std::shared_ptr<DbJob> job, bool front)
{
    {
        std::lock_guard lock(mutex);
        if (front)
            queue.push_front(std::move(job));
        else
            queue.push_back(std::move(job));
        queued.fetch_add(1);
    }
    if (sleeping.load())
        wakeWorker();
}

void DbShared::wakeWorker()
{
    const quint64 one = 1;
    [[maybe_unused]] const auto r = ::write(wakeFd, &one, sizeof one);
}

DbShared::DbShared() : wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

DbShared::~DbShared()
{
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void workerLoop(std::shared_ptr<DbShared> shared)
{
    mysql_thread_init();
    for (;;) {
        std::shared_ptr<DbConnection> conn;
        bool stopping = false;
        std::shared_ptr<DbJob> job = takeJob(*shared, conn, stopping);
        if (stopping)
            break;
        if (!job) {
            sleepUntilWork(*shared);
            continue;
        }
        if (job->kind == DbJob::Kind::Close) {
            // Quit and free on this thread, the only one that touches an installed connection.
            auto target = std::move(job->closeTarget);
            if (target && target->mysql) {
                if (target->dead.load())
                    target->shutdownSocket();
                mysql_close(target->mysql);
                target->mysql = nullptr;
                target->fd.store(-1);
            }
            target.reset();
            shared->post(job);
            continue;
        }
        job->ranOn = conn;
        if (!conn || conn->dead.load() || conn->forced.load() || !conn->mysql) {
            job->error = std::make_exception_ptr(DbStateError(kNoConnection));
        } else {
            runStatement(*job, *conn);
            if (job->dropped) {
                // The client may already have closed the socket; its number can then belong to the next
                // connection, which a later shutdown of this one must not hit.
                conn->fd.store(int(mysql_get_socket(conn->mysql)));
                conn->dead.store(true);
                job->error = std::make_exception_ptr(DbStateError(kConnectionLost));
            }
        }
        conn.reset();
        shared->finish(job);
    }
    mysql_thread_end();
}

void DbShared::finish(const std::shared_ptr<DbJob>& job)
{
    // A caller spinning for this result takes it itself; a dropped connection always goes through the event
    // loop, so its listeners are never told inside the caller's statement.
    if (!job->dropped) {
        const int before = job->sync.exchange(DbJob::Done);
        if (before == DbJob::Spinning)
            return;
    } else {
        job->sync.store(DbJob::Posted);
    }
    post(job);
}

namespace {

std::exception_ptr connectError(MYSQL* m)
{
    const unsigned code = mysql_errno(m);
    const QString message = QString::fromUtf8(mysql_error(m));
    const QString lower = message.toLower();
    if (code == CR_SSL_CONNECTION_ERROR || lower.contains(QLatin1String("ssl")) || lower.contains(QLatin1String("tls")))
        return std::make_exception_ptr(DbTransportError(DbTransportError::Kind::Tls, message, int(code)));
    if (lower.contains(QLatin1String("timed out")) || lower.contains(QLatin1String("timeout"))
        || lower.contains(QLatin1String("errno: 110")) || lower.contains(QLatin1String("system error: 110")))
        return std::make_exception_ptr(DbTransportError(DbTransportError::Kind::Timeout, message, int(code)));
    if (code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_UNKNOWN_HOST || code == CR_SERVER_LOST
        || code == CR_SERVER_GONE_ERROR || code == 2055)
        return std::make_exception_ptr(DbTransportError(DbTransportError::Kind::Socket, message, int(code)));
    if (isClientCode(code))
        return std::make_exception_ptr(DbClientError(message, int(code)));
    return std::make_exception_ptr(DbServerError(int(code), QString::fromLatin1(mysql_sqlstate(m)), message));
}

void setSocketOptions(int fd)
{
    if (fd < 0)
        return;
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A dead peer ends in the normal drop path instead of a read that never returns.
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    int idle = 30, interval = 10, count = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

using Clock = std::chrono::steady_clock;

// Drives the non-blocking connect: the TCP connect has its own limit, then greeting, TLS and login
// together must finish within the handshake limit.
bool handshake(MYSQL* m, OpenState& st)
{
    const auto limit = std::chrono::seconds(st.connectTimeout);
    auto deadline = Clock::now() + limit;
    bool handshakeStarted = false;
    bool timedOut = false;
    MYSQL* ret = nullptr;
    int status =
        mysql_real_connect_start(&ret, m, st.hostUtf8.constData(), st.user.constData(), st.pass.constData(),
                                 st.db.isEmpty() ? nullptr : st.db.constData(), st.port, nullptr, CLIENT_MULTI_RESULTS);
    while (status != 0) {
        // The first wait for data is the greeting: the TCP connect is done.
        if (!handshakeStarted && (status & MYSQL_WAIT_READ)) {
            handshakeStarted = true;
            deadline = Clock::now() + limit;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            status = mysql_real_connect_cont(&ret, m, MYSQL_WAIT_TIMEOUT);
            continue;
        }
        const auto deadlineLeft = left;
        if (status & MYSQL_WAIT_TIMEOUT)
            left = std::min<long long>(left, mysql_get_timeout_value_ms(m));
        pollfd p{int(mysql_get_socket(m)), 0, 0};
        if (status & MYSQL_WAIT_READ)
            p.events |= POLLIN;
        if (status & MYSQL_WAIT_WRITE)
            p.events |= POLLOUT;
        if (status & MYSQL_WAIT_EXCEPT)
            p.events |= POLLPRI;
        int rc;
        do {
            rc = ::poll(&p, 1, int(left));
        } while (rc < 0 && errno == EINTR);
        int happened = 0;
        if (rc == 0) {
            happened = MYSQL_WAIT_TIMEOUT;
            // Poll counts whole milliseconds and may return a hair before the deadline: it was ours.
            if (left == deadlineLeft)
                timedOut = true;
        } else {
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                happened |= MYSQL_WAIT_READ;
            if (p.revents & (POLLOUT | POLLHUP | POLLERR))
                happened |= MYSQL_WAIT_WRITE;
            if (p.revents & POLLPRI)
                happened |= MYSQL_WAIT_EXCEPT;
        }
        status = mysql_real_connect_cont(&ret, m, happened);
    }
    if (ret)
        return true;
    if (timedOut || Clock::now() >= deadline)
        st.error =
            std::make_exception_ptr(DbTransportError(DbTransportError::Kind::Timeout,
                                                     u"Connection timed out after %1 s (%2)"_s.arg(st.connectTimeout)
                                                         .arg(handshakeStarted ? u"handshake"_s : u"connect"_s),
                                                     int(mysql_errno(m))));
    else
        st.error = connectError(m);
    return false;
}

// Runs on a thread of its own: TCP, TLS, login and character set.
void connectBlocking(OpenState& st)
{
    mysql_thread_init();
    MYSQL* m = mysql_init(nullptr);
    if (!m) {
        st.error = std::make_exception_ptr(DbClientError(u"MySQL client could not be initialised"_s));
        mysql_thread_end();
        return;
    }
    unsigned protocol = MYSQL_PROTOCOL_TCP; // "localhost" would otherwise mean the Unix socket
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &st.connectTimeout);
    // The handshake is bounded too; these limits are lifted once the connection stands.
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &st.connectTimeout);
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &st.connectTimeout);
    my_bool yes = 1;
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &yes);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &yes);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    my_bool no = 0;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &no);
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no);

    // Non-blocking, so that one deadline bounds the whole handshake: a peer that trickles its greeting
    // would otherwise restart the per-read limit with every byte.
    mysql_optionsv(m, MYSQL_OPT_NONBLOCK, 0);
    if (!handshake(m, st)) {
        mysql_close(m);
        mysql_thread_end();
        return;
    }
    static const char kNames[] = "SET NAMES utf8mb4 COLLATE utf8mb4_general_ci";
    if (mysql_real_query(m, kNames, sizeof kNames - 1) != 0) {
        st.error = connectError(m);
        mysql_close(m);
        mysql_thread_end();
        return;
    }
    static const char kPacket[] = "SELECT @@max_allowed_packet";
    quint64 maxPacket = 0;
    if (mysql_real_query(m, kPacket, sizeof kPacket - 1) != 0) {
        st.error = connectError(m);
        mysql_close(m);
        mysql_thread_end();
        return;
    }
    if (MYSQL_RES* res = mysql_store_result(m)) {
        if (MYSQL_ROW row = mysql_fetch_row(res); row && row[0])
            maxPacket = QByteArray(row[0]).toULongLong();
        mysql_free_result(res);
    }
    // Statements have no time limit of their own: lift the handshake's.
    unsigned none = 0;
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &none);
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &none);
    if (m->net.pvio && m->net.pvio->methods && m->net.pvio->methods->set_timeout) {
        m->net.pvio->methods->set_timeout(m->net.pvio, PVIO_READ_TIMEOUT, 0);
        m->net.pvio->methods->set_timeout(m->net.pvio, PVIO_WRITE_TIMEOUT, 0);
    }
    setSocketOptions(int(mysql_get_socket(m)));
    st.connection = std::make_shared<DbConnection>(m);
    st.connection->maxPacket = maxPacket;
    mysql_thread_end();
}

} // namespace

void initClientLibrary()
{
    static std::once_flag libraryInit;
    std::call_once(libraryInit, [] { mysql_library_init(0, nullptr, nullptr); });
}

// (Kept out of the coroutine: GCC 12 mishandles lambdas that capture coroutine locals.)
void startConnecting(const std::shared_ptr<OpenState>& state)
{
    std::thread([state] {
        connectBlocking(*state);
        postToUi([state] {
            state->done = true;
            if (auto h = std::exchange(state->waiter, {}))
                h.resume();
        });
    }).detach();
}


} // namespace talvoro::detail
