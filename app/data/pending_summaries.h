#pragma once

#include "data/database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace talvoro {

// The hours whose summaries still wait for a recompute after a part-assignment change could not finish it (a cut
// connection, a failing recompute). Kept by the connection, a list per server, so they outlive the page or dialog
// that wrote them: recomputed as soon as the connection is back, and by the recompute of the next change.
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
    // Recomputes every hour waiting on the current server, ascending, holding the close of the window meanwhile.
    // `progress` gets 0 before the first hour and the share done after each, and is not called when none waits.
    // An hour leaves the list when it is taken; the ones not done go back when one fails, and the failure is raised.
    QCoro::Task<void> recompute(std::function<void(double)> progress = {});
    // After a change: adds its hours and recomputes all that wait, what was committed before a failure all the
    // same. Raises `failure` when it is set (the user reads why the change stopped), else the recompute's own;
    // after a cut connection the recompute fails at once and the hours wait for the connection's return.
    QCoro::Task<void> recomputeAfter(QList<QDateTime> hours, std::exception_ptr failure,
                                     std::function<void(double)> progress);
    // Whether a recompute started by the connection's return runs.
    bool recomputingOnReconnect() const { return m_onReconnect; }

Q_SIGNALS:
    void changed();
    // The connection came back and the hours that waited were recomputed.
    void recomputedOnReconnect(int hours);

private:
    explicit PendingSummaries(AppDatabase& db);
    void onConnectedChanged(bool connected);
    QCoro::Task<void> recomputeOnReconnect();

    AppDatabase& m_db;
    QHash<QString, QList<QDateTime>> m_hours; // by server address
    bool m_onReconnect = false;
};

// What the shell tells once the hours that waited were recomputed on the connection's return.
QString recomputedNotice(int hours);

} // namespace talvoro
