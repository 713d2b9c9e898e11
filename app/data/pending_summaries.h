#pragma once

#include "data/database.h"
#include "data/kept_hours.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace talvoro {

// The hours whose summaries still wait for a recompute after a part-assignment change could not finish it (a cut
// connection, a failing recompute), and their recompute. What is kept of them (per server, in the program's own
// file; KeptHours) outlives the page or dialog that left them and the program itself; where that file cannot be
// written they are kept only while the program runs, and allKept() says so. Three ways recompute them:
// - recomputeChange: a change recomputes its own hours on the program's connection and waits for them;
// - recomputeUnkept: the close, asked to wait, recomputes the hours a close would lose, on the program's connection;
// - the background run (startBackgroundRun) recomputes every other waiting hour (left by a failure, a cut, an
//   earlier run or another copy of the program) on a connection of its own, opened for the run and closed after
//   it, so a lock wait of the hour's procedure never holds the pages' statements nor counts as a change under way.
//   It starts when the connection is (back) up, a while after a recompute failed with the connection up (longer
//   after each failure in a row: the back-off), after a change whose own hours went through while no back-off wait
//   is under way, and on startBackgroundRun(); each hour on its own, so one that keeps failing holds back no other.
// Hours leave the file once done.
class PendingSummaries : public QObject {
    Q_OBJECT
public:
    // The connection's list, made on first use; it lives as long as the connection.
    static PendingSummaries& of(AppDatabase& db);

    void add(const QList<QDateTime>& hours);
    // Those of the server the connection is on now, ascending; not those a recompute has taken.
    QList<QDateTime> hours() const { return m_kept.hours(); }
    bool isEmpty() const { return hours().isEmpty(); }
    // Those of these hours that still wait, as wall-clock hours, those a recompute works on now included.
    QList<QDateTime> waitingAmong(const QList<QDateTime>& hours) const { return m_kept.waitingAmong(hours); }
    qsizetype countOf(const QList<QDateTime>& hours) const { return waitingAmong(hours).size(); }
    // Whether every waiting hour (of every server) is in the file, where a close of the program does not lose it.
    bool allKept() const { return unkeptCount() == 0; }
    // How many waiting hours only this run of the program keeps: a close loses them.
    int unkeptCount() const { return m_kept.unkeptCount(); }
    // How many of them are of the server the connection is on now: only those can be recomputed from here.
    int unkeptHere() const { return int(m_kept.unkeptHours().size()); }
    // How many waiting hours of that server the file keeps and only they: a close leaves them to the next start.
    int keptHere() const { return m_kept.keptCount(); }

    // After a change: adds its hours and recomputes them on the program's connection (the user waits for them and
    // sees their progress), what was committed before a failure all the same; other waiting hours are left to the
    // background. Raises `failure` when it is set (the user reads why the change stopped), else the failure of
    // its own hours' recompute; after a cut connection that fails at once and the hours wait for its return.
    QCoro::Task<void> recomputeChange(QList<QDateTime> hours, std::exception_ptr failure,
                                      std::function<void(double)> progress);
    // Recomputes the hours of the current server that only this run keeps, on the program's connection, ascending,
    // each on its own, also those a background run holds: kept hours are not waited for. Raises the first failure.
    QCoro::Task<void> recomputeUnkept();

    // Starts the background run of the hours waiting on the current server at once (nothing when none waits);
    // while one runs already, it goes on with the hours left once its own are through, so `backgroundRunning()`
    // stays true until every hour was tried. A failure to open its connection counts as a failed recompute.
    void startBackgroundRun();
    bool backgroundRunning() const { return m_backgroundRuns; }

    // The wait before the background run tries hours whose recompute failed again, after the first failure; each
    // failure in a row doubles it, up to kMostDoublings times. Tests shorten it; a wait under way starts again.
    void setRetryDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds retryDelay() const { return std::chrono::milliseconds(m_retry.interval()); }
    bool retryScheduled() const { return m_retry.isActive(); }
    static constexpr int kMostDoublings = 5;

    // The key of a server in the file: its address, port and database.
    static QString serverKey(const QString& host, int port, const QString& database)
    {
        return talvoro::serverKey(host, port, database);
    }

Q_SIGNALS:
    void changed();
    // Hours that waited were recomputed on their own (the connection came back, the program started again, or the
    // retry after a failure went through); `hours` of them, others may still wait.
    void waitingRecomputed(int hours);
    // The file of waiting hours was damaged and is set aside at `path`; a new one keeps the hours from now on.
    void waitingFileSetAside(const QString& path);

private:
    struct Outcome {
        QList<QDateTime> done;
        std::exception_ptr failure;
    };

    explicit PendingSummaries(AppDatabase& db);
    // Recomputes what was taken on `on` and settles it; raises nothing, the failure is in the outcome.
    QCoro::Task<Outcome> recomputeOn(AppDatabase& on, QList<QDateTime> hours, std::function<void(double)> progress);
    // Settles a run on the program's connection: what it did leaves, the rest is given back; a failure starts the
    // back-off.
    void settle(const KeptHours::Taking& taking, const Outcome& outcome);
    void retryLater();
    void onConnectedChanged(bool connected);
    AppDatabase& background();
    // Runs until no hour is asked for again; each run takes the hours waiting as it starts and answers how many it did.
    QCoro::Task<void> backgroundRuns();
    QCoro::Task<int> backgroundRun();

    AppDatabase& m_db;
    KeptHours m_kept;
    std::unique_ptr<AppDatabase> m_background; // the background run's own connection, open while it runs
    QTimer m_retry;
    std::chrono::milliseconds m_firstDelay;
    int m_failuresInARow = 0;
    bool m_backgroundRuns = false; // a background run is under way
    bool m_again = false;          // asked for again while it ran: go on with the hours that were not taken
};

// What the shell tells once the hours that waited were recomputed on their own.
QString recomputedNotice(int hours);
// What the shell tells once a damaged file of waiting hours was set aside at `path`.
QString setAsideNotice(const QString& path);

} // namespace talvoro
