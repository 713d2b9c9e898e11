#pragma once

#include "data/database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>

namespace talvoro {

// The hours whose summaries still wait for a recompute after a part-assignment change could not finish it (a cut
// connection, a failing recompute). A list per server, kept by the connection and in the settings file the program
// started with, so they outlive the page or dialog that wrote them and the program itself. They are recomputed when
// the connection is (back) up, a while after a recompute failed with the connection up, and by the recompute of the
// next change; they leave the file once done.
class PendingSummaries : public QObject {
    Q_OBJECT
public:
    // The connection's list, made on first use; it lives as long as the connection.
    static PendingSummaries& of(AppDatabase& db);

    void add(const QList<QDateTime>& hours);
    // Those of the server the connection is on now, ascending.
    QList<QDateTime> hours() const;
    bool isEmpty() const { return hours().isEmpty(); }
    // How many of these hours still wait.
    qsizetype countOf(const QList<QDateTime>& hours) const;
    // Recomputes every hour waiting on the current server, ascending. `progress` gets 0 before the first hour and
    // the share done after each, and is not called when none waits. An hour leaves the list when it is taken; the
    // ones not done go back when one fails (and are tried again later), and the failure is raised.
    QCoro::Task<void> recompute(std::function<void(double)> progress = {});
    // After a change: adds its hours and recomputes all that wait, what was committed before a failure all the
    // same. Raises `failure` when it is set (the user reads why the change stopped), else the recompute's own;
    // after a cut connection the recompute fails at once and the hours wait for the connection's return.
    QCoro::Task<void> recomputeAfter(QList<QDateTime> hours, std::exception_ptr failure,
                                     std::function<void(double)> progress);

    // The wait before hours whose recompute failed are tried again on their own. Tests shorten it; a wait under way
    // starts again with the new length.
    void setRetryDelay(std::chrono::milliseconds delay);
    bool retryScheduled() const { return m_retry.isActive(); }

Q_SIGNALS:
    void changed();
    // Hours that waited were recomputed on their own (the connection came back, the program started again, or the
    // retry after a failure went through).
    void waitingRecomputed(int hours);

private:
    explicit PendingSummaries(AppDatabase& db);
    QString server() const;
    QList<QDateTime>& listOf(const QString& server) const;
    // Writes the server's waiting and running hours into the settings file; false when they are not kept there.
    bool store(const QString& server);
    void onConnectedChanged(bool connected);
    void runWaiting();
    QCoro::Task<void> recomputeWaiting();

    AppDatabase& m_db;
    mutable QHash<QString, QList<QDateTime>> m_hours; // by server address; read from the file on first use
    QHash<QString, QList<QList<QDateTime>>> m_running; // taken by recomputes under way, kept in the file meanwhile
    QSet<QString> m_unstored;                          // servers whose hours the file could not take
    QTimer m_retry;
    bool m_waitingRuns = false; // a recompute of the waiting hours on their own runs
    bool m_again = false;       // the connection came back while it ran: run again if it fails
};

// What the shell tells once the hours that waited were recomputed on their own.
QString recomputedNotice(int hours);

} // namespace talvoro
