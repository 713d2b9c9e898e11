#pragma once

#include "core/waiting_hours_file.h"
#include "data/database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace talvoro {

// What is kept of the hours whose summaries wait: per server (address, port and database), the program's file,
// the settings key of the version before, and the marks of what this run added, took for a recompute and did. It
// opens no connection and runs nothing: PendingSummaries recomputes. A server's hours are read from the file by
// read() (the owner calls it when the list is made and when the connection comes back), never by a getter: a read
// may set a damaged file aside.
class KeptHours {
public:
    // What one recompute took.
    struct Taking {
        QString server;
        MarkedHours taken;      // the marks it runs for
        MarkedHours covered;    // the marks a recompute of the hours settles: those above and any of the same hours
                                // that waited before it started, taken by another recompute or not
        QList<QDateTime> hours; // what it recomputes, ascending
    };

    explicit KeptHours(AppDatabase& db);
    // Told the new name of a damaged file each time one is set aside.
    void onSetAside(std::function<void(const QString&)> tell) { m_file.onSetAside(std::move(tell)); }

    // The key of the server the connection is on now.
    QString server() const;
    // Reads what the file keeps for the current server anew, with this run's changes not yet written.
    void read();

    // Adds hours (wall-clock hours of them) under a mark of their own and writes them into the file.
    MarkedHours add(const QList<QDateTime>& hours);
    // Those of the current server, ascending; not those a recompute has taken.
    QList<QDateTime> hours() const;
    // Those of these hours that still wait, as wall-clock hours, those a recompute works on now included.
    QList<QDateTime> waitingAmong(const QList<QDateTime>& hours) const;
    // How many waiting hours only this run keeps (of every server): a close loses them.
    int unkeptCount() const;
    // The same, of the current server alone.
    QList<QDateTime> unkeptHours() const;
    // How many hours of the current server wait that are kept, none of them among the unkept ones.
    int keptCount() const;

    // Takes the free waiting hours among `only` (all when none) for a recompute; nothing else takes them meanwhile.
    Taking take(const std::optional<QList<QDateTime>>& only);
    // Takes the hours only this run keeps, also those another recompute has taken already: they are recomputed
    // again rather than waited for.
    Taking takeUnkept();
    // Gives back what a recompute took; takes away what it did (from the file too).
    void finish(const Taking& taking, const QList<QDateTime>& done);

private:
    // What this run knows of one server's waiting hours.
    struct Server {
        bool read = false;     // the file was read for it
        MarkedHours all;       // waiting: the file's as last read, with this run's changes
        MarkedHours taken;     // by recomputes under way; still in `all` and in the file until done
        MarkedHours unwritten; // added by this run and not yet in the file: a close would lose them
        MarkedHours done;      // recomputed by this run and not yet taken out of the file
        // Taken from the settings file of the version before where the program's file could not take them, all of
        // them: those in the clock's reach wait in this run, all are kept there; once recomputed they leave its key.
        MarkedHours fromSettings;
        QString settingsHost; // the address whose key holds them
    };

    Server& stateOf(const QString& server);
    // The state of a server, empty when its file was not read yet.
    const Server& known(const QString& server) const;
    void takeOverFromSettings(const QString& server, Server& state);
    // Writes this run's changes into the file, merged with what it keeps now.
    void store(const QString& server);
    void forgetSettingsHours(Server& state, const MarkedHours& recomputed);
    // Those of the settings file's hours a run may take now; the rest stay in that file for a right clock.
    static MarkedHours settingsHoursInReach(const Server& state);

    AppDatabase& m_db;
    WaitingHoursFile m_file;
    QHash<QString, Server> m_servers; // by serverKey
};

// The key of a server in the file: its address, port and database.
QString serverKey(const QString& host, int port, const QString& database);

} // namespace talvoro
