#pragma once

#include "ui/shell/shell_types.h"
#include "ui/ui_task.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QTimer;
class QWidget;

namespace talvoro {

class AppDatabase;
class UpdateCheck;
class UserSession;
struct ShellTimings;

// Keeps the shell's connection alive: the minute ping, the activity log, reconnection attempts after a drop, the
// privileged account's server change and the user change. The shell rebuilds on changed() and starts its pages
// afresh on userReloaded().
class ConnectionWatch : public QObject {
    Q_OBJECT
public:
    // view: the shell; attempts and reloads act only while it is visible. messages: where refusals are shown.
    // currentPage: the shell's current page, reopened after a server change.
    ConnectionWatch(AppDatabase& db, UserSession& session, UpdateCheck& updates, QWidget* view, MessageSink* messages,
                    QString aboutText, const ShellTimings& timings, const std::optional<AppPage>& currentPage,
                    QObject* parent = nullptr);
    ~ConnectionWatch() override;

    // Starts the ping and activity timers and registers the page tags (not awaited).
    void start();
    // The database reported a drop (or a change): schedules the first attempt unless one is pending.
    void connectionChanged();

    QCoro::Task<void> reconnect();
    QCoro::Task<void> changeServer(QString address);
    QCoro::Task<void> changeUser(QString name, bool loadUserList = false);
    QCoro::Task<void> logFromTimer();

    QDateTime lastPing() const { return m_lastPing; }
    bool reconnectPending() const { return m_reconnectTimer != nullptr; }
    bool reconnecting() const { return m_reconnecting; }
    int reconnectAttempts() const { return m_reconnectAttempt; }

Q_SIGNALS:
    // The connection state or an attempt changed: the shell shows it.
    void changed();
    void lastPingChanged();
    // After a server change the user was loaded again: pages start afresh, the page given opens again.
    void userReloaded(std::optional<talvoro::AppPage> reopen);
    void reconnectDone(bool opened);

private:
    void scheduleReconnect(int ms);
    void pingTick();
    UiTask reconnectBody();
    UiTask changeServerBody(QString address);
    UiTask changeUserBody(QString name, bool loadUserList);
    UiTask logBody();
    UiTask registerTags();

    AppDatabase& m_db;
    UserSession& m_session;
    UpdateCheck& m_updates;
    QWidget* m_view;
    MessageSink* m_messages;
    QString m_aboutText;
    const ShellTimings& m_timings;

    const std::optional<AppPage>& m_currentPage;
    QTimer* m_reconnectTimer = nullptr;
    bool m_reconnecting = false;
    int m_reconnectAttempt = 0;
    bool m_reloadUserAfterReconnect = false;
    std::optional<AppPage> m_pageToReopen;
    QDateTime m_lastPing;
    QTimer* m_pingTimer = nullptr;
    QTimer* m_activityTimer = nullptr;
};

} // namespace talvoro
