#include "data/pending_summaries.h"

#include "core/app_settings.h"
#include "core/friendly_error.h"
#include "core/hour_list.h"
#include "core/log.h"
#include "data/assign_repository.h"
#include "data/change_account.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Tried again this long after a recompute failed with the connection up (an hour held by another recompute, a
// server error); after a cut the connection's return comes first.
constexpr std::chrono::minutes kRetryDelay{2};

QString settingsKey(const QString& server)
{
    return u"BEKLEYEN_OZET_"_s + server;
}

struct HoursDone {
    int done = 0;
};

// Counts the hours done from the shares that combine reports, and passes the share on.
std::function<void(double)> countingProgress(std::shared_ptr<HoursDone> counter, int total,
                                             std::function<void(double)> progress)
{
    return [counter, total, progress = std::move(progress)](double share) {
        counter->done = std::max(counter->done, int(std::lround(share * total)));
        if (progress)
            progress(share);
    };
}

} // namespace

QString recomputedNotice(int hours)
{
    return u"Bekleyen %1 saatlik özet yeniden hesaplandı."_s.arg(hours);
}

PendingSummaries& PendingSummaries::of(AppDatabase& db)
{
    if (auto* found = db.findChild<PendingSummaries*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new PendingSummaries(db);
}

PendingSummaries::PendingSummaries(AppDatabase& db) : QObject(&db), m_db(db)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryDelay);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_db.connected())
            runWaiting();
    });
    connect(&db, &AppDatabase::connectedChanged, this, &PendingSummaries::onConnectedChanged);
    // Hours an earlier run of the program left on this server: recomputed once the caller that made the list (the
    // shell) listens to it.
    if (db.connected() && !isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (m_db.connected())
                runWaiting();
        });
    }
}

QString PendingSummaries::server() const
{
    return m_db.host();
}

QList<QDateTime>& PendingSummaries::listOf(const QString& server) const
{
    if (const auto it = m_hours.find(server); it != m_hours.end())
        return *it;
    QList<QDateTime> stored;
    if (const std::optional<QString> path = m_db.settings().path()) {
        try {
            stored = hourListOf(AppSettings::readValueAt(*path, settingsKey(server)).value_or(QString()));
        } catch (const std::exception& e) {
            qCDebug(lcTalvoro).noquote() << u"Bekleyen saatlik özetler okunamadı: "_s + QString::fromUtf8(e.what());
        }
    }
    return *m_hours.insert(server, stored);
}

bool PendingSummaries::store(const QString& server)
{
    const std::optional<QString> path = m_db.settings().path();
    if (!path) {
        m_unstored.insert(server);
        return false;
    }
    QList<QDateTime> all = listOf(server);
    for (const QList<QDateTime>& running : m_running.value(server))
        all = mergeHours(all, running);
    try {
        AppSettings::writeValueAt(*path, settingsKey(server),
                                  all.isEmpty() ? std::nullopt : std::optional<QString>(hourListText(all)));
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << u"Bekleyen saatlik özetler yazılamadı: "_s + QString::fromUtf8(e.what());
        m_unstored.insert(server);
        return false;
    }
    m_unstored.remove(server);
    return true;
}

void PendingSummaries::add(const QList<QDateTime>& hours)
{
    if (hours.isEmpty())
        return;
    const QString server = this->server();
    QList<QDateTime>& list = listOf(server);
    list = mergeHours(list, hours);
    store(server);
    Q_EMIT changed();
}

QList<QDateTime> PendingSummaries::hours() const
{
    return listOf(server());
}

qsizetype PendingSummaries::countOf(const QList<QDateTime>& hours) const
{
    const QList<QDateTime> waiting = this->hours();
    return std::count_if(hours.cbegin(), hours.cend(), [&waiting](const QDateTime& h) { return waiting.contains(h); });
}

QCoro::Task<void> PendingSummaries::recompute(std::function<void(double)> progress)
{
    const QPointer<PendingSummaries> self(this);
    const QString server = this->server();
    // Taken out while they run: an hour that a change writes into again meanwhile is added anew and not lost when
    // this recompute takes it off. The file keeps them until they are done.
    const QList<QDateTime> hours = std::exchange(listOf(server), QList<QDateTime>());
    if (hours.isEmpty())
        co_return;
    m_running[server].append(hours);
    Q_EMIT changed();
    const int total = int(hours.size());
    auto counter = std::make_shared<HoursDone>();
    const std::function<void(double)> report = countingProgress(counter, total, progress);
    if (progress)
        progress(0.0);
    std::exception_ptr failure;
    try {
        AssignRepository repo(m_db);
        co_await repo.combine(hours, report);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        QList<QList<QDateTime>>& running = m_running[server];
        running.removeOne(hours);
        if (running.isEmpty())
            m_running.remove(server);
        if (failure) {
            QList<QDateTime>& list = listOf(server);
            list = mergeHours(list, hours.mid(counter->done));
            if (!m_retry.isActive())
                m_retry.start();
        }
        store(server);
        if (failure)
            Q_EMIT changed();
    }
    if (failure)
        std::rethrow_exception(failure);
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
    m_retry.setInterval(delay);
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
        runWaiting();
}

void PendingSummaries::runWaiting()
{
    if (!m_waitingRuns && !isEmpty())
        recomputeWaiting(); // runs on; failures end in the debug log and are tried again
}

QCoro::Task<void> PendingSummaries::recomputeWaiting()
{
    const QPointer<PendingSummaries> self(this);
    m_waitingRuns = true;
    m_again = false;
    const int n = int(hours().size());
    // Hours kept in the file are not lost when the program closes meanwhile; only those it could not take hold the
    // close back.
    std::optional<WriteHold> hold;
    if (m_unstored.contains(server()) || !m_db.settings().path())
        hold.emplace(m_db.holdWrites());
    bool done = false;
    try {
        co_await recompute();
        done = true;
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << u"Saatlik özetler yeniden hesaplanamadı: "_s + friendlyError(e);
    }
    if (!self)
        co_return;
    hold.reset();
    m_waitingRuns = false;
    if (done) {
        if (isEmpty())
            m_retry.stop();
        Q_EMIT waitingRecomputed(n);
        if (!self)
            co_return;
    }
    if (std::exchange(m_again, false) && m_db.connected())
        runWaiting();
}

} // namespace talvoro
