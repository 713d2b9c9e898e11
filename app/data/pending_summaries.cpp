#include "data/pending_summaries.h"

#include "core/friendly_error.h"
#include "core/log.h"
#include "data/assign_repository.h"

#include <QDir>
#include <QPointer>
#include <QScopeGuard>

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

// What a run took, given back if the run ends without settling it (something between threw): taken hours are
// left out of every later run.
class TakenHours {
public:
    TakenHours(KeptHours& kept, QObject* owner, KeptHours::Taking taking)
        : m_kept(kept), m_owner(owner), m_taking(std::move(taking))
    {}
    TakenHours(const TakenHours&) = delete;
    TakenHours& operator=(const TakenHours&) = delete;
    ~TakenHours()
    {
        if (m_owner && !m_settled)
            m_kept.finish(m_taking, {});
    }
    const KeptHours::Taking& taking() const { return m_taking; }
    void settled() { m_settled = true; }

private:
    KeptHours& m_kept;
    QPointer<QObject> m_owner; // the kept hours go with it
    KeptHours::Taking m_taking;
    bool m_settled = false;
};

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

PendingSummaries& PendingSummaries::of(AppDatabase& db)
{
    if (auto* found = db.findChild<PendingSummaries*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new PendingSummaries(db);
}

PendingSummaries::PendingSummaries(AppDatabase& db) : QObject(&db), m_db(db), m_kept(db), m_firstDelay(kRetryDelay)
{
    // The file is first read while the list is made, before its maker listens: told from the event loop.
    m_kept.onSetAside([this](const QString& aside) {
        QMetaObject::invokeMethod(
            this, [this, aside] { Q_EMIT waitingFileSetAside(aside); }, Qt::QueuedConnection);
    });
    m_kept.read();
    m_retry.setSingleShot(true);
    m_retry.setInterval(m_firstDelay);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_db.connected())
            startBackgroundRun();
    });
    connect(&db, &AppDatabase::connectedChanged, this, &PendingSummaries::onConnectedChanged);
    // Hours an earlier run of the program left on this server: recomputed once the caller that made the list (the
    // shell) listens to it.
    if (db.connected() && !isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (m_db.connected())
                startBackgroundRun();
        });
    }
}

void PendingSummaries::add(const QList<QDateTime>& hours)
{
    if (!m_kept.add(hours).isEmpty())
        Q_EMIT changed();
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

void PendingSummaries::settle(const KeptHours::Taking& taking, const Outcome& outcome)
{
    m_kept.finish(taking, outcome.done);
    // Hours that went through here say nothing of others that keep failing: only a failure counts.
    if (outcome.failure) {
        ++m_failuresInARow;
        retryLater();
    }
}

void PendingSummaries::retryLater()
{
    const int doublings = std::min(m_failuresInARow - 1, kMostDoublings);
    m_retry.setInterval(m_firstDelay * (1 << std::max(0, doublings)));
    if (!m_retry.isActive())
        m_retry.start();
}

QCoro::Task<void> PendingSummaries::recomputeChange(QList<QDateTime> hours, std::exception_ptr failure,
                                                    std::function<void(double)> progress)
{
    const QPointer<PendingSummaries> self(this);
    // Added and taken at once: a background run started meanwhile does not take the change's own hours.
    const MarkedHours added = m_kept.add(hours);
    TakenHours taken(m_kept, this, m_kept.take(allHours(added)));
    std::exception_ptr own;
    if (!taken.taking().hours.isEmpty()) {
        Q_EMIT changed();
        const Outcome outcome = co_await recomputeOn(m_db, taken.taking().hours, std::move(progress));
        if (self) {
            taken.settled();
            settle(taken.taking(), outcome);
            Q_EMIT changed();
        }
        own = outcome.failure;
    }
    // Hours that waited before are the background's: where this change's own went through, so may they, unless a
    // failure of theirs is being waited out.
    if (self && !own && m_db.connected() && !m_retry.isActive())
        startBackgroundRun();
    if (!failure)
        failure = own;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> PendingSummaries::recomputeUnkept()
{
    const QPointer<PendingSummaries> self(this);
    TakenHours taken(m_kept, this, m_kept.takeUnkept());
    if (taken.taking().hours.isEmpty()) {
        taken.settled();
        co_return;
    }
    Q_EMIT changed();
    const Outcome outcome = co_await recomputeOn(m_db, taken.taking().hours, {});
    if (self) {
        taken.settled();
        settle(taken.taking(), outcome);
        Q_EMIT changed();
    }
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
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
    startBackgroundRun();
}

void PendingSummaries::startBackgroundRun()
{
    // Hours added while a run holds others (at an hour's lock, maybe for minutes) are taken once it is through,
    // before it counts as ended: a close that waits for them is not told they failed before they were tried.
    if (m_backgroundRuns) {
        m_again = true;
        return;
    }
    // Another copy of the program may have left hours on this server, or done some of ours.
    m_kept.read();
    if (!isEmpty())
        backgroundRuns(); // runs on; failures end in the debug log and are tried again
}

AppDatabase& PendingSummaries::background()
{
    if (!m_background)
        m_background = std::make_unique<AppDatabase>(m_db.settings());
    m_background->setHost(m_db.host());
    return *m_background;
}

QCoro::Task<void> PendingSummaries::backgroundRuns()
{
    const QPointer<PendingSummaries> self(this);
    m_backgroundRuns = true;
    // However the runs end, a throw included: a flag left set would turn every later start into a wish for more.
    const auto ended = qScopeGuard([self] {
        if (self)
            self->m_backgroundRuns = false;
    });
    bool again = false;
    do {
        m_again = false;
        const int done = co_await backgroundRun();
        if (!self)
            co_return;
        again = std::exchange(m_again, false) && m_db.connected();
        if (again) {
            m_kept.read();
            again = !isEmpty();
        }
        m_backgroundRuns = again;
        Q_EMIT changed();
        if (!self)
            co_return;
        if (done > 0)
            Q_EMIT waitingRecomputed(done);
        if (!self)
            co_return;
    } while (again);
}

QCoro::Task<int> PendingSummaries::backgroundRun()
{
    const QPointer<PendingSummaries> self(this);
    TakenHours taken(m_kept, this, m_kept.take(std::nullopt));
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
        outcome = co_await recomputeOn(own, taken.taking().hours, {});
        if (!self)
            co_return 0;
        try {
            co_await own.close();
        } catch (const std::exception& e) {
            qCDebug(lcTalvoro).noquote() << u"Saatlik özetlerin bağlantısı kapatılamadı: "_s + friendlyError(e);
        }
        if (!self)
            co_return 0;
    }
    taken.settled();
    m_kept.finish(taken.taking(), outcome.done);
    if (outcome.failure) {
        ++m_failuresInARow;
        retryLater();
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const std::exception& e) {
            qCDebug(lcTalvoro).noquote() << u"Saatlik özetler yeniden hesaplanamadı: "_s + friendlyError(e);
        }
    } else {
        m_failuresInARow = 0;
        if (isEmpty())
            m_retry.stop();
    }
    co_return int(outcome.done.size());
}

} // namespace talvoro
