#pragma once

#include "core/waiting_hours_file.h"
#include "data/database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace talvoro {

// The hours whose summaries still wait for a recompute after a part-assignment change could not finish it (a cut
// connection, a failing recompute): wall-clock hours (core/hour_list.h) per server, that is per address, port and
// database. Kept by the connection and in the program's own file (WaitingHoursFile), so they outlive the page or
// dialog that left them and the program itself; where that file cannot be written they are kept only while the
// program runs, and allKept() says so. A change recomputes its own hours on the program's connection and waits for
// them; the hours that wait besides (left by a failure, a cut, an earlier run or another copy of the program) are
// recomputed in the background on a connection of their own, opened for the run and closed after it, so a lock
// wait of the hour's procedure never holds the pages' statements nor counts as a change under way. That runs when
// the connection is (back) up, a while after a recompute failed with the connection up (longer after each failure
// in a row), after a change whose own hours went through (or that had none), and on recomputeWaitingNow(); each
// hour on its own, so one that keeps failing holds back no other. They leave the file once done.
class PendingSummaries : public QObject {
    Q_OBJECT
public:
    // The connection's list, made on first use; it lives as long as the connection.
    static PendingSummaries& of(AppDatabase& db);

    void add(const QList<QDateTime>& hours);
    // Those of the server the connection is on now, ascending; not those a recompute has taken.
    QList<QDateTime> hours() const;
    bool isEmpty() const { return hours().isEmpty(); }
    // Those of these hours that still wait, as wall-clock hours, those a recompute works on now included.
    QList<QDateTime> waitingAmong(const QList<QDateTime>& hours) const;
    qsizetype countOf(const QList<QDateTime>& hours) const { return waitingAmong(hours).size(); }
    // Whether every waiting hour (of every server) is in the file, where a close of the program does not lose it.
    bool allKept() const { return unkeptCount() == 0; }
    // How many waiting hours only this run of the program keeps: a close loses them.
    int unkeptCount() const;
    // Recomputes every hour waiting on the current server on the program's connection, for a caller that waits
    // for it, ascending, each on its own. `progress` gets 0 before the first hour and the share tried after each,
    // and is not called when none waits. An hour leaves the list when it is taken; those that failed go back (and
    // are tried again later), and the first failure is raised.
    QCoro::Task<void> recompute(std::function<void(double)> progress = {});
    // After a change: adds its hours and recomputes them on the program's connection (the user waits for them and
    // sees their progress), what was committed before a failure all the same; other waiting hours are left to the
    // background. Raises `failure` when it is set (the user reads why the change stopped), else the failure of
    // its own hours' recompute; after a cut connection that fails at once and the hours wait for its return.
    QCoro::Task<void> recomputeAfter(QList<QDateTime> hours, std::exception_ptr failure,
                                     std::function<void(double)> progress);

    // The wait before hours whose recompute failed are tried again on their own, after the first failure; each
    // failure in a row doubles it, up to kMostDoublings times. Tests shorten it; a wait under way starts again.
    void setRetryDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds retryDelay() const { return std::chrono::milliseconds(m_retry.interval()); }
    bool retryScheduled() const { return m_retry.isActive(); }
    static constexpr int kMostDoublings = 5;

    // The key of a server in the file: its address, port and database.
    static QString serverKey(const QString& host, int port, const QString& database);

    // Starts the recompute of the hours waiting on the current server at once, in the background on a connection
    // of its own (nothing when none waits); while one runs already, it goes on with the hours left once its own are
    // through, so `recomputing()` stays true until every hour was tried. A failure to open that connection counts as a
    // failed recompute.
    void recomputeWaitingNow();
    bool recomputing() const { return m_waitingRuns; }

Q_SIGNALS:
    void changed();
    // Hours that waited were recomputed on their own (the connection came back, the program started again, or the
    // retry after a failure went through); `hours` of them, others may still wait.
    void waitingRecomputed(int hours);
    // The file of waiting hours was damaged and is set aside at `path`; a new one keeps the hours from now on.
    void waitingFileSetAside(const QString& path);

private:
    // What this run knows of one server's waiting hours.
    struct Server {
        bool read = false;     // the file was read for it
        MarkedHours all;       // waiting: the file's as last read, with this run's changes
        MarkedHours taken;     // by recomputes under way; still in `all` and in the file until done
        MarkedHours unwritten; // added by this run and not yet in the file: a close would lose them
        MarkedHours done;      // recomputed by this run and not yet taken out of the file
        // Taken from the settings file of the version before where the program's file could not take them: they
        // wait in this run and are kept there; once recomputed they leave that file's key.
        MarkedHours fromSettings;
        QString settingsHost; // the address whose key holds them
    };
    // What one recompute took.
    struct Taking {
        QString server;
        MarkedHours taken;   // the marks it runs for
        MarkedHours covered; // the marks a recompute of the hours settles: those above and any of the same hours
                             // that waited before it started, taken by another recompute or not
        QList<QDateTime> hours;
    };
    struct Outcome {
        QList<QDateTime> done;
        std::exception_ptr failure;
    };

    explicit PendingSummaries(AppDatabase& db);
    QString server() const;
    Server& stateOf(const QString& server) const;
    void takeOverFromSettings(const QString& server, Server& state) const;
    // Reads what the file keeps for the server anew, with this run's changes not yet written.
    void refresh(const QString& server);
    // Writes this run's changes into the file, merged with what it keeps now.
    void store(const QString& server);
    MarkedHours addHours(const QList<QDateTime>& hours);
    // Takes the waiting hours among `only` (all when none) for a recompute; nothing else takes them meanwhile.
    Taking take(const std::optional<QList<QDateTime>>& only);
    QCoro::Task<Outcome> recomputeOn(AppDatabase& on, QList<QDateTime> hours, std::function<void(double)> progress);
    // Gives back what failed, takes away what was done (from the file too).
    void finish(const Taking& taking, const Outcome& outcome, bool all);
    void forgetSettingsHours(Server& state, const MarkedHours& recomputed);
    void retryLater();
    void onConnectedChanged(bool connected);
    AppDatabase& background();
    // Runs until no hour is asked for again; each run takes the hours waiting as it starts and answers how many it did.
    QCoro::Task<void> recomputeWaiting();
    QCoro::Task<int> recomputeWaitingOnce();

    AppDatabase& m_db;
    std::unique_ptr<AppDatabase> m_background; // the background recompute's own connection, open while it runs
    mutable WaitingHoursFile m_file;
    mutable QHash<QString, Server> m_servers; // by serverKey; read from the file on first use
    QTimer m_retry;
    std::chrono::milliseconds m_firstDelay;
    int m_failuresInARow = 0;
    bool m_waitingRuns = false; // a recompute of the waiting hours on their own runs
    bool m_again = false;       // asked for again while it ran: go on with the hours that were not taken
};

// What the shell tells once the hours that waited were recomputed on their own.
QString recomputedNotice(int hours);
// What the shell tells once a damaged file of waiting hours was set aside at `path`.
QString setAsideNotice(const QString& path);

} // namespace talvoro
