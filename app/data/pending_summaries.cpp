#include "data/pending_summaries.h"

#include "core/friendly_error.h"
#include "core/log.h"
#include "data/assign_repository.h"
#include "data/change_account.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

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
    connect(&db, &AppDatabase::connectedChanged, this, &PendingSummaries::onConnectedChanged);
}

void PendingSummaries::add(const QList<QDateTime>& hours)
{
    if (hours.isEmpty())
        return;
    QList<QDateTime>& list = m_hours[m_db.host()];
    list = mergeHours(list, hours);
    Q_EMIT changed();
}

QList<QDateTime> PendingSummaries::hours() const
{
    return m_hours.value(m_db.host());
}

qsizetype PendingSummaries::countOf(const QList<QDateTime>& hours) const
{
    const QList<QDateTime> waiting = this->hours();
    return std::count_if(hours.cbegin(), hours.cend(), [&waiting](const QDateTime& h) { return waiting.contains(h); });
}

QCoro::Task<void> PendingSummaries::recompute(std::function<void(double)> progress)
{
    const QPointer<PendingSummaries> self(this);
    const QString server = m_db.host();
    // Taken out while they run: an hour that a change writes into again meanwhile is added anew and not lost when
    // this recompute takes it off.
    const QList<QDateTime> hours = m_hours.take(server);
    if (hours.isEmpty())
        co_return;
    Q_EMIT changed();
    const WriteHold hold = m_db.holdWrites();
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
    if (!failure)
        co_return;
    if (self) {
        QList<QDateTime>& list = m_hours[server];
        list = mergeHours(list, hours.mid(counter->done));
        Q_EMIT changed();
    }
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

void PendingSummaries::onConnectedChanged(bool connected)
{
    if (connected && !m_onReconnect && !isEmpty())
        recomputeOnReconnect(); // runs on; failures end in the debug log
}

QCoro::Task<void> PendingSummaries::recomputeOnReconnect()
{
    const QPointer<PendingSummaries> self(this);
    m_onReconnect = true;
    const int n = int(hours().size());
    bool done = false;
    try {
        co_await recompute();
        done = true;
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << u"Saatlik özetler yeniden hesaplanamadı: "_s + friendlyError(e);
    }
    if (!self)
        co_return;
    m_onReconnect = false;
    if (done)
        Q_EMIT recomputedOnReconnect(n);
}

} // namespace talvoro
