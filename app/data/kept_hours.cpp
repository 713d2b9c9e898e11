#include "data/kept_hours.h"

#include "core/app_settings.h"
#include "core/hour_list.h"
#include "core/log.h"

#include <QSet>

#include <exception>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Where the version before kept the hours: in the settings file, by address only.
QString settingsKey(const QString& host)
{
    return u"BEKLEYEN_OZET_"_s + host;
}

// The hours of `marked` that are among `hours`, under their marks.
MarkedHours markedAmong(const MarkedHours& marked, const QList<QDateTime>& hours)
{
    const QSet<QDateTime> wanted(hours.cbegin(), hours.cend());
    MarkedHours out;
    for (auto it = marked.begin(); it != marked.end(); ++it) {
        QList<QDateTime> among;
        for (const QDateTime& h : it.value()) {
            if (wanted.contains(h))
                among.append(h);
        }
        if (!among.isEmpty())
            out.insert(it.key(), among);
    }
    return out;
}

MarkedHours without(MarkedHours hours, const MarkedHours& gone)
{
    removeMarked(hours, gone);
    return hours;
}

QList<QDateTime> wallHoursOf(const QList<QDateTime>& hours)
{
    QList<QDateTime> out;
    out.reserve(hours.size());
    for (const QDateTime& h : hours) {
        if (h.date().isValid())
            out.append(wallHourOf(h));
    }
    return mergeHours(out, {});
}

} // namespace

QString serverKey(const QString& host, int port, const QString& database)
{
    return host + u':' + QString::number(port) + u'/' + database;
}

KeptHours::KeptHours(AppDatabase& db) : m_db(db), m_file(WaitingHoursFile::defaultPath())
{}

QString KeptHours::server() const
{
    return serverKey(m_db.host(), m_db.settings().dbport(), m_db.settings().dbname());
}

KeptHours::Server& KeptHours::stateOf(const QString& server)
{
    Server& state = m_servers[server];
    if (state.read)
        return state;
    state.read = true;
    takeOverFromSettings(server, state);
    // A file that cannot be read is no empty list: its hours stay in it, and the next write reads it again.
    if (const std::optional<MarkedHours> stored = m_file.read(server))
        addMarked(state.all, *stored);
    return state;
}

const KeptHours::Server& KeptHours::known(const QString& server) const
{
    static const Server none;
    const auto found = m_servers.constFind(server);
    return found == m_servers.cend() ? none : *found;
}

void KeptHours::takeOverFromSettings(const QString& server, Server& state)
{
    const std::optional<QString> path = m_db.settings().path();
    if (!path)
        return;
    const QString host = m_db.host();
    std::optional<QString> text;
    try {
        text = AppSettings::readValueAt(*path, settingsKey(host));
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << u"Bekleyen saatlik özetler okunamadı: "_s + QString::fromUtf8(e.what());
        return;
    }
    if (!text || text->trimmed().isEmpty())
        return;
    // Taken once: a settings file that cannot be written keeps its line, and the hours are not recomputed again
    // at every start.
    bool kept = m_file.takenFromSettings(host) == *text;
    if (!kept) {
        // All of them, also those the computer's clock says are still to come: the file keeps them out of runs.
        MarkedHours hours;
        if (const QList<QDateTime> list = everyStoredHour(*text); !list.isEmpty())
            hours.insert(newHourMark(), list);
        kept = m_file.update(server, hours, {}, host, *text).has_value();
        // They stay in the settings file, so a close does not lose them, and wait in this run all the same: every
        // read of the program's file, which does not hold them, adds them again until they are recomputed.
        if (!kept) {
            state.fromSettings = hours;
            state.settingsHost = host;
            addMarked(state.all, settingsHoursInReach(state));
        }
    }
    if (!kept)
        return;
    try {
        AppSettings::writeValueAt(*path, settingsKey(host), std::nullopt);
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << u"Bekleyen saatlik özetler ayar dosyasından silinemedi: "_s
                + QString::fromUtf8(e.what());
    }
}

void KeptHours::read()
{
    const QString server = this->server();
    Server& state = stateOf(server);
    const std::optional<MarkedHours> stored = m_file.read(server);
    if (!stored)
        return;
    state.all = *stored;
    addMarked(state.all, state.unwritten);
    addMarked(state.all, settingsHoursInReach(state));
    removeMarked(state.all, state.done);
}

void KeptHours::store(const QString& server)
{
    Server& state = stateOf(server);
    const std::optional<MarkedHours> stored = m_file.update(server, state.unwritten, state.done);
    if (!stored)
        return; // kept in memory; the next write tries again
    state.all = *stored;
    state.unwritten.clear();
    state.done.clear();
}

MarkedHours KeptHours::add(const QList<QDateTime>& hours)
{
    const QList<QDateTime> wall = wallHoursOf(hours);
    if (wall.isEmpty())
        return {};
    const QString server = this->server();
    Server& state = stateOf(server);
    const MarkedHours added{{newHourMark(), wall}};
    addMarked(state.all, added);
    addMarked(state.unwritten, added);
    store(server);
    return added;
}

QList<QDateTime> KeptHours::hours() const
{
    const Server& state = known(server());
    return allHours(without(state.all, state.taken));
}

QList<QDateTime> KeptHours::waitingAmong(const QList<QDateTime>& hours) const
{
    const QList<QDateTime> waiting = allHours(known(server()).all);
    const QSet<QDateTime> set(waiting.cbegin(), waiting.cend());
    QList<QDateTime> out;
    for (const QDateTime& h : wallHoursOf(hours)) {
        if (set.contains(h))
            out.append(h);
    }
    return out;
}

int KeptHours::unkeptCount() const
{
    int n = 0;
    for (const Server& state : std::as_const(m_servers))
        n += int(allHours(state.unwritten).size());
    return n;
}

QList<QDateTime> KeptHours::unkeptHours() const
{
    return allHours(known(server()).unwritten);
}

int KeptHours::keptCount() const
{
    return int(withoutHours(allHours(known(server()).all), unkeptHours()).size());
}

KeptHours::Taking KeptHours::take(const std::optional<QList<QDateTime>>& only)
{
    // Taken while they run: an hour that a change writes into again meanwhile is added anew under a mark of its
    // own and is not lost when this recompute is done with it. The file keeps them until they are done.
    Taking taking;
    taking.server = server();
    Server& state = stateOf(taking.server);
    const MarkedHours free = without(state.all, state.taken);
    taking.taken = only ? markedAmong(free, *only) : free;
    // A recompute that ends well settles whatever of its hours was committed before it started, also what another
    // recompute has taken (that one may fail or have read the records before the last commit).
    taking.covered = only ? markedAmong(state.all, *only) : taking.taken;
    taking.hours = allHours(taking.taken);
    addMarked(state.taken, taking.taken);
    return taking;
}

KeptHours::Taking KeptHours::takeUnkept()
{
    Taking taking = take(unkeptHours());
    // Those a background run holds (it may wait at another hour's lock for minutes) are run here as well.
    taking.hours = allHours(taking.covered);
    return taking;
}

void KeptHours::finish(const Taking& taking, const QList<QDateTime>& done)
{
    Server& state = stateOf(taking.server);
    removeMarked(state.taken, taking.taken);
    const MarkedHours recomputed = markedAmong(taking.covered, done);
    removeMarked(state.all, recomputed);
    removeMarked(state.unwritten, recomputed);
    addMarked(state.done, recomputed);
    forgetSettingsHours(state, recomputed);
    store(taking.server);
}

MarkedHours KeptHours::settingsHoursInReach(const Server& state)
{
    MarkedHours out;
    for (auto it = state.fromSettings.begin(); it != state.fromSettings.end(); ++it) {
        if (const QList<QDateTime> hours = hoursInReach(it.value()); !hours.isEmpty())
            out.insert(it.key(), hours);
    }
    return out;
}

void KeptHours::forgetSettingsHours(Server& state, const MarkedHours& recomputed)
{
    if (state.fromSettings.isEmpty())
        return;
    const MarkedHours before = state.fromSettings;
    removeMarked(state.fromSettings, recomputed);
    const std::optional<QString> path = m_db.settings().path();
    if (state.fromSettings == before || !path)
        return;
    const QList<QDateTime> left = allHours(state.fromSettings);
    const std::optional<QString> text = left.isEmpty() ? std::nullopt : std::optional<QString>(hourListText(left));
    try {
        AppSettings::writeValueAt(*path, settingsKey(state.settingsHost), text);
    } catch (const std::exception& e) {
        // The next start takes them over again and recomputes them once more: no harm to the summaries.
        qCDebug(lcTalvoro).noquote() << u"Bekleyen saatlik özetler ayar dosyasından silinemedi: "_s
                + QString::fromUtf8(e.what());
    }
}

} // namespace talvoro
