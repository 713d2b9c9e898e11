#include "data/database.h"

#include "core/errors.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include <mysql.h>
#include <errmsg.h>
#include <ma_pvio.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <csignal>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// ---------------------------------------------------------------------------------------------
// Rows

RowValues::RowValues(std::shared_ptr<const ResultColumns> columns, std::vector<std::optional<QString>> values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

RowValues RowValues::fromMap(const QVariantMap& map)
{
    auto cols = std::make_shared<ResultColumns>();
    std::vector<std::optional<QString>> values;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        cols->index.insert(it.key(), int(cols->names.size()));
        cols->names.append(it.key());
        if (it.value().isNull())
            values.emplace_back(std::nullopt);
        else
            values.emplace_back(it.value().toString());
    }
    return RowValues(std::move(cols), std::move(values));
}

bool RowValues::has(const QString& column) const
{
    return m_columns && m_columns->index.contains(column);
}

std::optional<QString> RowValues::value(const QString& column) const
{
    if (!m_columns)
        return std::nullopt;
    const auto it = m_columns->index.constFind(column);
    if (it == m_columns->index.cend())
        return std::nullopt;
    return m_values[size_t(*it)];
}

bool RowValues::isNull(const QString& column) const
{
    return !value(column).has_value();
}

QString RowValues::str(const QString& column) const
{
    return value(column).value_or(QString());
}

qint64 RowValues::intOf(const QString& column) const
{
    return intOfText(value(column));
}

double RowValues::dbl(const QString& column) const
{
    return dblOfText(value(column));
}

const QStringList& RowValues::columns() const
{
    static const QStringList empty;
    return m_columns ? m_columns->names : empty;
}

QVariantMap RowValues::toMap() const
{
    QVariantMap map;
    if (!m_columns)
        return map;
    for (auto it = m_columns->index.cbegin(); it != m_columns->index.cend(); ++it) {
        const auto& v = m_values[size_t(it.value())];
        map.insert(it.key(), v ? QVariant(*v) : QVariant());
    }
    return map;
}

qint64 intOfText(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    const QString t = text->trimmed();
    bool ok = false;
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = dblOfText(t);
    if (d == 0.0 || !std::isfinite(d))
        return 0;
    // Halves away from zero.
    return qint64(d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5));
}

double dblOfText(const std::optional<QString>& text)
{
    if (!text)
        return 0.0;
    bool ok = false;
    // The C locale: a decimal comma does not read as a number.
    const double d = QLocale::c().toDouble(text->trimmed(), &ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

QString sqlDate(const QDate& date)
{
    return u"%1-%2-%3"_s
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString sqlDateTime(const QDateTime& dateTime)
{
    const QTime t = dateTime.time();
    return sqlDate(dateTime.date()) + u" %1:%2:%3"_s
                                          .arg(t.hour(), 2, 10, QLatin1Char('0'))
                                          .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                          .arg(t.second(), 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// Parameters

namespace {

QByteArray numberLiteral(double d)
{
    if (!std::isfinite(d))
        throw DbClientError(u"Sayı parametresi geçersiz (NaN veya sonsuz)."_s);
    // Shortest text that reads back as the same double, without an exponent, so that 1.1 stays an exact
    // DECIMAL literal on the server.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (res.ec != std::errc())
        throw DbClientError(u"Sayı parametresi yazılamadı."_s);
    return QByteArray(buf, int(res.ptr - buf));
}

QByteArray quoted(const QByteArray& utf8, const std::function<QByteArray(const QByteArray&)>& escape)
{
    return '\'' + escape(utf8) + '\'';
}

bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

} // namespace

QByteArray sqlLiteral(const QVariant& value, const std::function<QByteArray(const QByteArray&)>& escape)
{
    if (value.isNull() || !value.isValid())
        return QByteArrayLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return numberLiteral(value.toDouble());
    case QMetaType::QDate:
        return quoted(sqlDate(value.toDate()).toUtf8(), escape);
    case QMetaType::QDateTime:
        return quoted(sqlDateTime(value.toDateTime()).toUtf8(), escape);
    case QMetaType::QByteArray:
        // Raw bytes travel as a hex literal, never as text of the connection's character set.
        return "X'" + value.toByteArray().toHex() + '\'';
    default:
        return quoted(value.toString().toUtf8(), escape);
    }
}

QByteArray substituteParameters(const QString& statement, const QVariantMap& params,
                                const std::function<QByteArray(const QByteArray&)>& escape)
{
    if (params.isEmpty())
        return statement.toUtf8();
    QByteArray out;
    out.reserve(statement.size() + 64);
    QChar quote; // the quote character of the literal we are in, or null
    qsizetype plainFrom = 0;
    const qsizetype n = statement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = statement[i];
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                ++i; // escaped character inside a literal
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char(':') || i + 1 >= n || !isNameChar(statement[i + 1]))
            continue;
        qsizetype end = i + 1;
        while (end < n && isNameChar(statement[end]))
            ++end;
        const QString name = statement.mid(i + 1, end - i - 1);
        const auto it = params.constFind(name);
        if (it == params.cend())
            throw DbClientError(u"There is no parameter with name: "_s + name);
        out += statement.mid(plainFrom, i - plainFrom).toUtf8();
        out += sqlLiteral(*it, escape);
        plainFrom = end;
        i = end - 1;
    }
    out += statement.mid(plainFrom).toUtf8();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Connection and worker

namespace detail {

class DbConnection {
public:
    explicit DbConnection(MYSQL* m) : mysql(m)
    {
        fd.store(int(mysql_get_socket(m)));
    }
    ~DbConnection()
    {
        if (mysql)
            mysql_close(mysql);
    }
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Ends a blocked read or write on the socket at once.
    void shutdownSocket()
    {
        const int s = fd.load();
        if (s >= 0)
            ::shutdown(s, SHUT_RDWR);
    }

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

} // namespace detail

using detail::DbConnection;
using detail::DbJob;
using detail::DbShared;

namespace {

enum HoldAction { NoHold = 0, TakeHold = 1, ReleaseHold = 2 };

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
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        std::vector<std::optional<QString>> values;
        values.reserve(ncols);
        for (unsigned i = 0; i < ncols; ++i) {
            if (r[i])
                values.emplace_back(QString::fromUtf8(r[i], qsizetype(lengths[i])));
            else
                values.emplace_back(std::nullopt);
        }
        rows.append(RowValues(shared, std::move(values)));
    }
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

void workerLoop(std::shared_ptr<DbShared> shared)
{
    mysql_thread_init();
    for (;;) {
        std::shared_ptr<DbJob> job;
        std::shared_ptr<DbConnection> conn;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            if (shared->stopping)
                break;
            job = shared->queue.front();
            shared->queue.pop_front();
            conn = shared->current;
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
        shared->post(job);
    }
    mysql_thread_end();
}

// Awaits one job's completion on the UI thread. Awaiters hold plain pointers and stay trivially
// destructible: GCC 12 may destroy a co_await temporary twice. The caller's frame keeps the job alive.
struct JobAwaiter {
    DbJob* job;
    bool await_ready() const noexcept { return job->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { job->waiter = h; }
    void await_resume() const
    {
        if (job->error)
            std::rethrow_exception(job->error);
    }
};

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

struct OpenAwaiter {
    OpenState* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const noexcept {}
};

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
    if (code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_UNKNOWN_HOST
        || code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR || code == 2055)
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

    if (!mysql_real_connect(m, st.hostUtf8.constData(), st.user.constData(), st.pass.constData(),
                            st.db.isEmpty() ? nullptr : st.db.constData(), st.port, nullptr, CLIENT_MULTI_RESULTS)) {
        st.error = connectError(m);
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
    mysql_thread_end();
}

// Posts to the UI thread; the object guard is checked there.
template <typename F>
void postToUi(F&& f)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(f), Qt::QueuedConnection);
}

// Connects on a thread of its own and resumes the waiting open() on the UI thread.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// AppDatabase

AppDatabase::AppDatabase(AppSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_host(m_settings.serverip()),
      m_shared(std::make_shared<DbShared>())
{
    static std::once_flag libraryInit;
    std::call_once(libraryInit, [] { mysql_library_init(0, nullptr, nullptr); });

    QPointer<AppDatabase> self(this);
    m_shared->post = [self](std::shared_ptr<DbJob> job) {
        postToUi([self, job] {
            if (self)
                self->finished(job);
        });
    };
    // Writing to a socket the peer closed must fail with an error, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    m_worker = std::thread(workerLoop, m_shared);
}

AppDatabase::~AppDatabase()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->current.reset();
    }
    m_shared->wake.notify_all();
    // A statement still running is ended by closing its socket; the worker frees it.
    if (m_connection) {
        m_connection->forced.store(true);
        m_connection->shutdownSocket();
    }
    if (m_worker.joinable())
        m_worker.join();
}

void AppDatabase::setConnected(bool value)
{
    if (m_connected == value)
        return;
    m_connected = value;
    Q_EMIT connectedChanged(value);
}

std::shared_ptr<DbJob> AppDatabase::submit(const QString& statement, const QVariantMap& params, quint64 txn,
                                           int holdAction)
{
    auto job = std::make_shared<DbJob>();
    job->statement = statement;
    job->params = params;
    job->txn = txn;
    job->holdAction = holdAction;
    ++m_pending;
    dispatch(job);
    return job;
}

void AppDatabase::dispatch(const std::shared_ptr<DbJob>& job)
{
    if (m_holder != 0 && job->txn != m_holder) {
        m_parked.push_back(job);
        return;
    }
    if (job->holdAction == TakeHold)
        m_holder = job->txn;
    Q_EMIT statementStarted(job->statement);
    ++m_dispatched;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_back(job);
    }
    m_shared->wake.notify_one();
    if (job->holdAction == ReleaseHold)
        releaseHold(job->txn);
}

void AppDatabase::releaseHold(quint64 txn)
{
    if (m_holder != txn)
        return;
    m_holder = 0;
    while (!m_parked.empty() && m_holder == 0) {
        auto next = m_parked.front();
        m_parked.pop_front();
        dispatch(next);
    }
}

void AppDatabase::finished(const std::shared_ptr<DbJob>& job)
{
    if (job->kind == DbJob::Kind::Statement) {
        --m_pending;
        --m_dispatched;
        if (job->dropped && job->ranOn && job->ranOn == m_connection)
            setConnected(false);
        if (job->holdAction == TakeHold && job->error)
            releaseHold(job->txn);
    }
    job->done = true;
    if (auto h = std::exchange(job->waiter, {}))
        h.resume();
}

void AppDatabase::retire(std::shared_ptr<DbConnection> connection)
{
    if (!connection)
        return;
    auto job = std::make_shared<DbJob>();
    job->kind = DbJob::Kind::Close;
    job->closeTarget = std::move(connection);
    {
        std::lock_guard lock(m_shared->mutex);
        // Ahead of the queue: statements behind it will find no connection anyway.
        m_shared->queue.push_front(job);
    }
    m_shared->wake.notify_one();
}

QCoro::Task<void> AppDatabase::open()
{
    if (m_connected)
        co_return;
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
    if (!self) {
        st->connection.reset();
        co_return;
    }
    --m_opening;
    if (st->error) {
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
        std::lock_guard lock(m_shared->mutex);
        m_shared->current = m_connection;
    }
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
    co_return self && self->m_connected;
}

QCoro::Task<void> AppDatabase::close()
{
    auto connection = std::exchange(m_connection, nullptr);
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
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_front(job);
    }
    m_shared->wake.notify_one();
    co_await JobAwaiter{job.get()};
}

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
        if (self->m_connection == connection)
            self->forceClose();
    });
    timer.start(m_pingTimeoutMs);
}

QCoro::Task<void> AppDatabase::ping()
{
    if (!m_connection || !m_connected || m_pending != 0)
        co_return;
    QPointer<AppDatabase> self(this);
    auto connection = m_connection;
    auto job = submit(u"SELECT 1"_s, {}, 0, NoHold);
    QTimer timer;
    armPingTimer(timer, job, connection);
    try {
        co_await JobAwaiter{job.get()};
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << u"DB ping failed: "_s
                + (dynamic_cast<const Failure*>(&e) ? static_cast<const Failure&>(e).text()
                                                    : QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Rows> AppDatabase::query(const QString& statement, const QVariantMap& params)
{
    auto job = submit(statement, params, 0, NoHold);
    co_await JobAwaiter{job.get()};
    co_return std::move(job->rows);
}

QCoro::Task<ExecResult> AppDatabase::execute(const QString& statement, const QVariantMap& params)
{
    auto job = submit(statement, params, 0, NoHold);
    co_await JobAwaiter{job.get()};
    co_return job->exec;
}

QCoro::Task<DbTransaction> AppDatabase::transaction()
{
    const quint64 id = ++m_nextTxn;
    auto job = submit(u"START TRANSACTION"_s, {}, id, TakeHold);
    co_await JobAwaiter{job.get()};
    co_return DbTransaction(this, id);
}

// ---------------------------------------------------------------------------------------------
// DbTransaction

DbTransaction::DbTransaction(DbTransaction&& other) noexcept
    : m_db(std::move(other.m_db)), m_id(other.m_id), m_open(std::exchange(other.m_open, false))
{
}

DbTransaction& DbTransaction::operator=(DbTransaction&& other) noexcept
{
    if (this != &other) {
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
    co_await JobAwaiter{job.get()};
    co_return std::move(job->rows);
}

QCoro::Task<ExecResult> DbTransaction::execute(const QString& statement, const QVariantMap& params)
{
    if (!isOpen())
        throw DbClientError(u"Transaction is not open"_s);
    auto job = m_db->submit(statement, params, m_id, NoHold);
    co_await JobAwaiter{job.get()};
    co_return job->exec;
}

QCoro::Task<void> DbTransaction::commit()
{
    if (!isOpen())
        throw DbClientError(u"Transaction is not open"_s);
    m_open = false;
    auto job = m_db->submit(u"COMMIT"_s, {}, m_id, ReleaseHold);
    co_await JobAwaiter{job.get()};
}

QCoro::Task<void> DbTransaction::rollback()
{
    if (!isOpen())
        throw DbClientError(u"Transaction is not open"_s);
    m_open = false;
    auto job = m_db->submit(u"ROLLBACK"_s, {}, m_id, ReleaseHold);
    co_await JobAwaiter{job.get()};
}

} // namespace talvoro
