/*
 * Keeps watch over the database connection with a ping timer, an activity timer and a one-shot
 * reconnect timer. A reported drop schedules an attempt; a failed attempt schedules the next while
 * the view is visible. A successful one first reloads the user if the server was changed, then
 * registers the tags and, if that worked, checks for updates. A non-null m_reconnectTimer means
 * that an attempt is pending, and m_reconnectAttempt tells a running attempt whether a later one
 * has overtaken it.
 */
#include "ui/shell/connection_watch.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "data/acl_repository.h"
#include "data/database.h"
#include "data/session.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/update_check.h"

#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// The timings and the current page are held by reference, so both must outlive this object; the
// page is read at the moment of a server change.
ConnectionWatch::ConnectionWatch(AppDatabase& db, UserSession& session, UpdateCheck& updates, QWidget* view,
                                 MessageSink* messages, QString aboutText, const ShellTimings& timings,
                                 const std::optional<AppPage>& currentPage, QObject* parent)
    : QObject(parent), m_db(db), m_session(session), m_updates(updates), m_view(view), m_messages(messages),
      m_aboutText(std::move(aboutText)), m_timings(timings), m_currentPage(currentPage), m_lastPing(Clock::now())
{}

ConnectionWatch::~ConnectionWatch()
{
    // Nothing may fire into a half-destroyed shell.
    for (QTimer* timer : {m_reconnectTimer, m_pingTimer, m_activityTimer})
        if (timer)
            timer->stop();
}

// Call once: a second call would replace the pointers and leave the first timers running beside
// the new ones.
void ConnectionWatch::start()
{
    m_activityTimer = new QTimer(this);
    m_activityTimer->setInterval(m_timings.activityMs);
    connect(m_activityTimer, &QTimer::timeout, this, [this] { logFromTimer(); });
    m_activityTimer->start();
    m_pingTimer = new QTimer(this);
    m_pingTimer->setInterval(m_timings.pingMs);
    connect(m_pingTimer, &QTimer::timeout, this, &ConnectionWatch::pingTick);
    m_pingTimer->start();
    runUi(this, nullptr, u"tag registration failed"_s, registerTags());
}

UiTask ConnectionWatch::registerTags()
{
    co_await Acl::updateTags(m_db, m_session.userName(), m_aboutText, Acl::mainTags());
}

namespace {
// Not awaited: the ping drops the connection itself when it times out, which reaches connectionChanged.
QCoro::Task<void> pingDatabase(AppDatabase& db)
{
    // No caller awaits this task, so a failure has to end here, in the log.
    try {
        co_await db.ping();
    } catch (...) {
        qCDebug(lcTalvoro).noquote() << u"ping failed: "_s + failureText(std::current_exception());
    }
}
} // namespace

void ConnectionWatch::pingTick()
{
    // Marks when the ping is sent, not when it is answered, so the countdown restarts even if the
    // ping fails.
    m_lastPing = Clock::now();
    Q_EMIT lastPingChanged();
    pingDatabase(m_db);
}

QCoro::Task<void> ConnectionWatch::logFromTimer()
{
    return runUi(this, nullptr, u"userlogs insert failed"_s, logBody());
}

UiTask ConnectionWatch::logBody()
{
    if (!m_db.connected())
        co_return;
    co_await m_session.logUser(true);
}

void ConnectionWatch::connectionChanged()
{
    // While an attempt runs the timer is already null, so a drop reported then schedules a fresh
    // attempt.
    if (!m_db.connected() && !m_reconnectTimer)
        scheduleReconnect(m_timings.firstRetryMs);
}

void ConnectionWatch::scheduleReconnect(int ms)
{
    if (m_reconnectTimer)
        m_reconnectTimer->deleteLater();
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    QTimer* timer = m_reconnectTimer;
    connect(timer, &QTimer::timeout, this, [this, timer] {
        // A replaced timer lives on until deleteLater takes effect and may still fire; the
        // comparison makes it do nothing.
        if (m_reconnectTimer == timer)
            reconnect();
    });
    timer->start(ms);
}

QCoro::Task<void> ConnectionWatch::reconnect()
{
    return runUi(this, m_messages, QString(), reconnectBody());
}

UiTask ConnectionWatch::reconnectBody()
{
    // Clears the pending mark before the attempt, whether the timer fired or reconnect() was
    // called directly.
    if (m_reconnectTimer) {
        m_reconnectTimer->deleteLater();
        m_reconnectTimer = nullptr;
    }
    // If attempt 3 is still waiting in tryOpen when another call raises the counter to 4, attempt
    // 3 finds 3 != 4 and returns without touching the state or emitting reconnectDone.
    const int attempt = ++m_reconnectAttempt;
    m_reconnecting = true;
    Q_EMIT changed();
    bool opened = false;
    try {
        opened = co_await m_db.tryOpen();
    } catch (const std::exception&) {
        // An exception leaves opened false, so it takes the same retry path as a plain refusal.
        qCDebug(lcTalvoro).noquote() << u"reconnect failed: "_s + failureText(std::current_exception());
    }
    if (attempt != m_reconnectAttempt)
        co_return; // a later attempt has started: this answer is stale
    if (m_view->isVisible()) {
        m_reconnecting = false;
        Q_EMIT changed();
    }
    if (opened) {
        if (m_reloadUserAfterReconnect) {
            m_reloadUserAfterReconnect = false;
            co_await changeUser(m_session.userName(), true);
            if (!m_view->isVisible())
                co_return;
            // Taken out and cleared before the signal, so that a later server change can record
            // its own page.
            const std::optional<AppPage> reopen = m_pageToReopen;
            m_pageToReopen.reset();
            Q_EMIT userReloaded(reopen);
        }
        bool registered = true;
        try {
            co_await Acl::updateTags(m_db, m_session.userName(), m_aboutText, Acl::mainTags());
        } catch (const std::exception&) {
            registered = false;
            qCDebug(lcTalvoro).noquote() << u"tag registration failed: "_s + failureText(std::current_exception());
        }
        if (registered)
            co_await m_updates.check(true, false);
    } else if (m_view->isVisible()) {
        scheduleReconnect(m_timings.reconnectMs);
    }
    Q_EMIT reconnectDone(opened);
}

QCoro::Task<void> ConnectionWatch::changeServer(QString address)
{
    return runUi(this, nullptr, QString(), changeServerBody(std::move(address)));
}

UiTask ConnectionWatch::changeServerBody(QString address)
{
    // Choosing the current host again does nothing while it is connected or being tried; otherwise
    // it brings on a new attempt.
    if (address == m_db.host() && (m_db.connected() || m_reconnecting))
        co_return;
    if (address != m_db.host()) {
        m_reloadUserAfterReconnect = true;
        // Keeps the page of the first change: with a second server chosen before the reconnection,
        // the drop may already have closed that page and emptied m_currentPage.
        if (!m_pageToReopen)
            m_pageToReopen = m_currentPage;
    }
    m_db.setHost(address);
    // A timer left over from an earlier failure would keep connectionChanged from scheduling the
    // short first retry.
    if (m_reconnectTimer) {
        m_reconnectTimer->deleteLater();
        m_reconnectTimer = nullptr;
    }
    co_await m_db.close();
    // The drop caused by close() may already have scheduled an attempt through connectionChanged.
    if (!m_reconnectTimer)
        scheduleReconnect(m_timings.firstRetryMs);
}

QCoro::Task<void> ConnectionWatch::changeUser(QString name, bool loadUserList)
{
    return runUi(this, m_messages, u"Kullanıcı değiştirilemedi"_s, changeUserBody(std::move(name), loadUserList));
}

UiTask ConnectionWatch::changeUserBody(QString name, bool loadUserList)
{
    const std::optional<QString> refusal = co_await m_session.load(name, loadUserList);
    // No value and an empty text both pass without a message.
    if (refusal && !refusal->isEmpty())
        m_messages->showMessage(*refusal);
}

} // namespace talvoro
