#include "data/pending_summaries.h"

#include "core/app_settings.h"
#include "core/friendly_error.h"
#include "core/hour_list.h"
#include "core/log.h"
#include "data/assign_repository.h"

#include <QDir>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Tried again this long after a recompute failed with the connection up (an hour held by another recompute, a
// server error); after a cut the connection's return comes first.
constexpr std::chrono::minutes kRetryDelay{2};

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

QString recomputedNotice(int hours)
{
    return u"Bekleyen %1 saatlik özet yeniden hesaplandı."_s.arg(hours);
}

QString setAsideNotice(const QString& path)
{
    return u"Bekleyen saatlik özetlerin dosyası okunamadı; \"%1\" olarak kenara alındı ve yeni bir dosya başlatıldı. "
           u"İçindeki saatlerin özetleri yeniden hesaplanmamış olabilir; gerekirse \"Bakım\" sayfasından yeniden "
           u"hesaplatın."_s.arg(QDir::toNativeSeparators(path));
}

QString PendingSummaries::serverKey(const QString& host, int port, const QString& database)
{
    return host + u':' + QString::number(port) + u'/' + database;
}

PendingSummaries& PendingSummaries::of(AppDatabase& db)
{
    if (auto* found = db.findChild<PendingSummaries*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new PendingSummaries(db);
}

PendingSummaries::PendingSummaries(AppDatabase& db)
    : QObject(&db), m_db(db), m_file(WaitingHoursFile::defaultPath()), m_firstDelay(kRetryDelay)
{
    // The file is first read while the list is made, before its maker listens: told from the event loop.
    m_file.onSetAside([this](const QString& aside) {
        QMetaObject::invokeMethod(
            this, [this, aside] { Q_EMIT waitingFileSetAside(aside); }, Qt::QueuedConnection);
    });
    m_retry.setSingleShot(true);
    m_retry.setInterval(m_firstDelay);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_db.connected())
            recomputeWaitingNow();
    });
    connect(&db, &AppDatabase::connectedChanged, this, &PendingSummaries::onConnectedChanged);
    // Hours an earlier run of the program left on this server: recomputed once the caller that made the list (the
    // shell) listens to it.
    if (db.connected() && !isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (m_db.connected())
                recomputeWaitingNow();
        });
    }
}

QString PendingSummaries::server() const
{
    return serverKey(m_db.host(), m_db.settings().dbport(), m_db.settings().dbname());
}

PendingSummaries::Server& PendingSummaries::stateOf(const QString& server) const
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

void PendingSummaries::takeOverFromSettings(const QString& server, Server& state) const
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
        MarkedHours hours;
        if (const QList<QDateTime> list = hourListOf(*text); !list.isEmpty())
            hours.insert(newHourMark(), list);
        kept = m_file.update(server, hours, {}, host, *text).has_value();
        // They stay in the settings file, so a close does not lose them, and wait in this run all the same: every
        // read of the program's file, which does not hold them, adds them again until they are recomputed.
        if (!kept) {
            addMarked(state.all, hours);
            state.fromSettings = hours;
            state.settingsHost = host;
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

void PendingSummaries::refresh(const QString& server)
{
    Server& state = stateOf(server);
    const std::optional<MarkedHours> stored = m_file.read(server);
    if (!stored)
        return;
    state.all = *stored;
    addMarked(state.all, state.unwritten);
    addMarked(state.all, state.fromSettings);
    removeMarked(state.all, state.done);
}

void PendingSummaries::store(const QString& server)
{
    Server& state = stateOf(server);
    const std::optional<MarkedHours> stored = m_file.update(server, state.unwritten, state.done);
    if (!stored)
        return; // kept in memory; the next write tries again
    state.all = *stored;
    state.unwritten.clear();
    state.done.clear();
}

void PendingSummaries::add(const QList<QDateTime>& hours)
{
    if (!addHours(hours).isEmpty())
        Q_EMIT changed();
}

MarkedHours PendingSummaries::addHours(const QList<QDateTime>& hours)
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

QList<QDateTime> PendingSummaries::hours() const
{
    const Server& state = stateOf(server());
    return allHours(without(state.all, state.taken));
}

QList<QDateTime> PendingSummaries::waitingAmong(const QList<QDateTime>& hours) const
{
    const QList<QDateTime> waiting = allHours(stateOf(server()).all);
    const QSet<QDateTime> set(waiting.cbegin(), waiting.cend());
    QList<QDateTime> out;
    for (const QDateTime& h : wallHoursOf(hours)) {
        if (set.contains(h))
            out.append(h);
    }
    return out;
}

int PendingSummaries::unkeptCount() const
{
    int n = 0;
    for (const Server& state : std::as_const(m_servers))
        n += int(allHours(state.unwritten).size());
    return n;
}

QCoro::Task<void> PendingSummaries::recompute(std::function<void(double)> progress)
{
    const QPointer<PendingSummaries> self(this);
    const Taking taking = take(std::nullopt);
    if (taking.hours.isEmpty())
        co_return;
    Q_EMIT changed();
    const Outcome outcome = co_await recomputeOn(m_db, taking.hours, std::move(progress));
    if (self) {
        finish(taking, outcome, true);
        Q_EMIT changed();
    }
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

PendingSummaries::Taking PendingSummaries::take(const std::optional<QList<QDateTime>>& only)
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

QCoro::Task<PendingSummaries::Outcome> PendingSummaries::recomputeOn(AppDatabase& on, QList<QDateTime> hours,
                                                                     std::function<void(double)> progress)
{
    const QPointer<PendingSummaries> self(this);
    Outcome outcome;
    if (hours.isEmpty())
        co_return outcome;
    if (progress)
        progress(0.0);
    AssignRepository repo(on);
    const std::function<void(double)> none;
    for (qsizetype i = 0; i < hours.size(); ++i) {
        // One failing hour (a server error on its records) holds back no other.
        const QList<QDateTime> one{hours[i]};
        try {
            co_await repo.combine(one, none);
            outcome.done.append(hours[i]);
        } catch (...) {
            if (!outcome.failure)
                outcome.failure = std::current_exception();
        }
        if (!self)
            co_return outcome; // the connection went with the list
        if (progress)
            progress(double(i + 1) / double(hours.size()));
        // Without the connection the rest would fail as well: they wait for its return.
        if (outcome.failure && !on.connected())
            break;
    }
    co_return outcome;
}

void PendingSummaries::finish(const Taking& taking, const Outcome& outcome, bool all)
{
    Server& state = stateOf(taking.server);
    removeMarked(state.taken, taking.taken);
    const MarkedHours recomputed = markedAmong(taking.covered, outcome.done);
    removeMarked(state.all, recomputed);
    removeMarked(state.unwritten, recomputed);
    addMarked(state.done, recomputed);
    forgetSettingsHours(state, recomputed);
    store(taking.server);
    if (outcome.failure) {
        ++m_failuresInARow;
        retryLater();
    } else if (all) {
        // A change's own hours that went through say nothing of the others that keep failing.
        m_failuresInARow = 0;
    }
}

void PendingSummaries::forgetSettingsHours(Server& state, const MarkedHours& recomputed)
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

void PendingSummaries::retryLater()
{
    const int doublings = std::min(m_failuresInARow - 1, kMostDoublings);
    m_retry.setInterval(m_firstDelay * (1 << std::max(0, doublings)));
    if (!m_retry.isActive())
        m_retry.start();
}

QCoro::Task<void> PendingSummaries::recomputeAfter(QList<QDateTime> hours, std::exception_ptr failure,
                                                   std::function<void(double)> progress)
{
    const QPointer<PendingSummaries> self(this);
    // Added and taken at once: a background run started meanwhile does not take the change's own hours.
    const MarkedHours added = addHours(hours);
    const Taking taking = take(allHours(added));
    std::exception_ptr own;
    if (!taking.hours.isEmpty()) {
        Q_EMIT changed();
        const Outcome outcome = co_await recomputeOn(m_db, taking.hours, std::move(progress));
        if (self) {
            finish(taking, outcome, false);
            Q_EMIT changed();
        }
        own = outcome.failure;
    }
    // Hours that waited before are the background's: where this change's own went through, so may they.
    if (self && !own && m_db.connected())
        recomputeWaitingNow();
    if (!failure)
        failure = own;
    if (failure)
        std::rethrow_exception(failure);
}

void PendingSummaries::setRetryDelay(std::chrono::milliseconds delay)
{
    m_firstDelay = delay;
    const int doublings = std::min(std::max(0, m_failuresInARow - 1), kMostDoublings);
    m_retry.setInterval(m_firstDelay * (1 << doublings));
    if (m_retry.isActive())
        m_retry.start();
}

void PendingSummaries::onConnectedChanged(bool connected)
{
    if (!connected)
        return;
    // A recompute that still runs may be failing with the connection that went: it runs again once it ends.
    recomputeWaitingNow();
}

void PendingSummaries::recomputeWaitingNow()
{
    // Hours added while a run holds others (at an hour's lock, maybe for minutes) are taken once it is through,
    // before it counts as ended: a close that waits for them is not told they failed before they were tried.
    if (m_waitingRuns) {
        m_again = true;
        return;
    }
    // Another copy of the program may have left hours on this server, or done some of ours.
    refresh(server());
    if (!isEmpty())
        recomputeWaiting(); // runs on; failures end in the debug log and are tried again
}

AppDatabase& PendingSummaries::background()
{
    if (!m_background)
        m_background = std::make_unique<AppDatabase>(m_db.settings());
    m_background->setHost(m_db.host());
    return *m_background;
}

QCoro::Task<void> PendingSummaries::recomputeWaiting()
{
    const QPointer<PendingSummaries> self(this);
    m_waitingRuns = true;
    bool again = false;
    do {
        m_again = false;
        const int done = co_await recomputeWaitingOnce();
        if (!self)
            co_return;
        again = std::exchange(m_again, false) && m_db.connected();
        if (again) {
            refresh(server());
            again = !isEmpty();
        }
        m_waitingRuns = again;
        Q_EMIT changed();
        if (!self)
            co_return;
        if (done > 0)
            Q_EMIT waitingRecomputed(done);
        if (!self)
            co_return;
    } while (again);
}

QCoro::Task<int> PendingSummaries::recomputeWaitingOnce()
{
    const QPointer<PendingSummaries> self(this);
    const Taking taking = take(std::nullopt);
    Q_EMIT changed();
    // A connection of its own, open only while it runs: the hour's lock may keep a statement waiting for a minute
    // or more, which the pages' queue must not feel, and an idle session would stay on the server for hours.
    AppDatabase& own = background();
    Outcome outcome;
    try {
        co_await own.open();
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (!self)
        co_return 0;
    if (!outcome.failure) {
        outcome = co_await recomputeOn(own, taking.hours, {});
        if (!self)
            co_return 0;
        co_await own.close();
        if (!self)
            co_return 0;
    }
    finish(taking, outcome, true);
    if (outcome.failure) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const std::exception& e) {
            qCDebug(lcTalvoro).noquote() << u"Saatlik özetler yeniden hesaplanamadı: "_s + friendlyError(e);
        }
    } else if (isEmpty()) {
        m_retry.stop();
    }
    co_return int(outcome.done.size());
}

} // namespace talvoro
