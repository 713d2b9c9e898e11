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
        // They stay in the settings file, so a close does not lose them, and wait in this run all the same (until a
        // write of the program's file, which does not hold them, is read back).
        if (!kept)
            addMarked(state.all, hours);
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
    if (hours.isEmpty())
        return;
    const QString server = this->server();
    Server& state = stateOf(server);
    const MarkedHours added{{newHourMark(), wallHoursOf(hours)}};
    addMarked(state.all, added);
    addMarked(state.unwritten, added);
    store(server);
    Q_EMIT changed();
}

QList<QDateTime> PendingSummaries::hours() const
{
    const Server& state = stateOf(server());
    return allHours(without(state.all, state.taken));
}

qsizetype PendingSummaries::countOf(const QList<QDateTime>& hours) const
{
    const QList<QDateTime> waiting = this->hours();
    const QSet<QDateTime> set(waiting.cbegin(), waiting.cend());
    const QList<QDateTime> asked = wallHoursOf(hours);
    return std::count_if(asked.cbegin(), asked.cend(), [&set](const QDateTime& h) { return set.contains(h); });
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
    const Outcome outcome = co_await recomputeTaken(std::move(progress));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

QCoro::Task<PendingSummaries::Outcome> PendingSummaries::recomputeTaken(std::function<void(double)> progress)
{
    const QPointer<PendingSummaries> self(this);
    const QString server = this->server();
    // Taken while they run: an hour that a change writes into again meanwhile is added anew under a mark of its
    // own and is not lost when this recompute is done with it. The file keeps them until they are done.
    Server& state = stateOf(server);
    const MarkedHours taken = without(state.all, state.taken);
    const QList<QDateTime> hours = allHours(taken);
    Outcome outcome;
    if (hours.isEmpty())
        co_return outcome;
    addMarked(state.taken, taken);
    Q_EMIT changed();
    if (progress)
        progress(0.0);
    AssignRepository repo(m_db);
    const std::function<void(double)> none;
    QList<QDateTime> done;
    for (qsizetype i = 0; i < hours.size(); ++i) {
        // One failing hour (a server error on its records) holds back no other.
        const QList<QDateTime> one{hours[i]};
        try {
            co_await repo.combine(one, none);
            done.append(hours[i]);
        } catch (...) {
            if (!outcome.failure)
                outcome.failure = std::current_exception();
        }
        if (!self)
            co_return outcome; // the connection went with the list
        if (progress)
            progress(double(i + 1) / double(hours.size()));
        // Without the connection the rest would fail as well: they wait for its return.
        if (outcome.failure && !m_db.connected())
            break;
    }
    outcome.done = int(done.size());
    finishTaken(server, taken, done);
    if (outcome.failure) {
        ++m_failuresInARow;
        retryLater();
    } else {
        m_failuresInARow = 0;
    }
    Q_EMIT changed();
    co_return outcome;
}

void PendingSummaries::finishTaken(const QString& server, const MarkedHours& taken, const QList<QDateTime>& done)
{
    Server& state = stateOf(server);
    removeMarked(state.taken, taken);
    const MarkedHours recomputed = markedAmong(taken, done);
    removeMarked(state.all, recomputed);
    removeMarked(state.unwritten, recomputed);
    addMarked(state.done, recomputed);
    store(server);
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
    add(hours);
    try {
        co_await recompute(progress);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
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
    if (m_waitingRuns)
        m_again = true;
    else
        recomputeWaitingNow();
}

void PendingSummaries::recomputeWaitingNow()
{
    if (m_waitingRuns)
        return;
    // Another copy of the program may have left hours on this server, or done some of ours.
    refresh(server());
    if (!isEmpty())
        recomputeWaiting(); // runs on; failures end in the debug log and are tried again
}

QCoro::Task<void> PendingSummaries::recomputeWaiting()
{
    const QPointer<PendingSummaries> self(this);
    m_waitingRuns = true;
    m_again = false;
    // Hours kept in the file are not lost when the program closes meanwhile; only those it could not take hold the
    // close back.
    std::optional<WriteHold> hold;
    if (!allKept())
        hold.emplace(m_db.holdWrites());
    const Outcome outcome = co_await recomputeTaken({});
    if (!self)
        co_return;
    hold.reset();
    m_waitingRuns = false;
    if (outcome.failure) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const std::exception& e) {
            qCDebug(lcTalvoro).noquote() << u"Saatlik özetler yeniden hesaplanamadı: "_s + friendlyError(e);
        }
    } else if (isEmpty()) {
        m_retry.stop();
    }
    if (outcome.done > 0) {
        Q_EMIT waitingRecomputed(outcome.done);
        if (!self)
            co_return;
    }
    if (std::exchange(m_again, false) && m_db.connected())
        recomputeWaitingNow();
}

} // namespace talvoro
