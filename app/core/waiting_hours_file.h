#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace talvoro {

// Wall-clock hours (core/hour_list.h) by the mark of the add that left them. Every add has a mark of its own, so a
// recompute takes away only the hours it took: the same hour added again meanwhile (by a change of this copy of
// the program or of another) stays under its new mark.
using MarkedHours = QMap<QString, QList<QDateTime>>;

QString newHourMark();
// Every hour of the marks, ascending, each once.
QList<QDateTime> allHours(const MarkedHours& hours);
// Adds the hours of `more` under their marks.
void addMarked(MarkedHours& to, const MarkedHours& more);
// Takes the hours of `gone` away from their marks; a mark left without hours goes.
void removeMarked(MarkedHours& from, const MarkedHours& gone);

// The hours whose summaries wait, kept by the program in a file of its own (the user's application data folder,
// where it can always write, unlike the settings file beside the program), per server. Every change of it reads
// what is kept at that moment, merges and replaces the file whole, under a lock file: two copies of the program
// keep each other's hours. A file whose content is damaged (it cannot be parsed) is moved aside in its folder, under
// the lock, and a new one begins; one that cannot be read for now (locked, no rights) stays as it is.
class WaitingHoursFile {
public:
    explicit WaitingHoursFile(QString path) : m_path(std::move(path)) {}
    // "bekleyen_ozetler.json" in the application data folder (QStandardPaths::AppDataLocation); empty when there is
    // none.
    static QString defaultPath();
    // Tests keep each connection's file in a folder of their own in place of the application data folder (empty:
    // that folder again), without changing the process's environment while other threads read it.
    static void setFolderForTesting(const QString& folder);
    const QString& path() const { return m_path; }

    // Told the new name of a damaged file each time one is set aside.
    void onSetAside(std::function<void(const QString&)> tell) { m_onSetAside = std::move(tell); }

    // What the file keeps for `server`; none when the file is there but cannot be read, which is not the same as
    // keeping nothing: nothing may be written over it then. Entries that cannot be hours are left out with a line
    // in the debug log; hours still to come as of the program's clock are not read, and every write keeps them in
    // the file as they were (readStoredHours).
    std::optional<MarkedHours> read(const QString& server);
    // Under the lock: reads what the file keeps now, adds `add` and takes `remove` away for `server`, and replaces
    // the file whole; other servers' entries stay as they are. With `takenText`, also records that the settings
    // file's waiting hours of `host` (`takenText`) are now kept here. Returns what the file keeps for `server`
    // after it, or none when the file could not be read, locked or written: it is then as it was.
    std::optional<MarkedHours> update(const QString& server, const MarkedHours& add, const MarkedHours& remove,
                                      const QString& host = {}, const std::optional<QString>& takenText = {});
    // The text of the settings file's waiting hours of `host` that were taken over into this file, if any.
    std::optional<QString> takenFromSettings(const QString& host);

private:
    // The whole file; a damaged one is set aside and reads as empty.
    std::optional<QJsonObject> readWhole();
    std::optional<QJsonObject> readLocked();

    QString m_path;
    std::function<void(const QString&)> m_onSetAside;
};

} // namespace talvoro
