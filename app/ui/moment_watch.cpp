#include "ui/moment_watch.h"

#include "core/clock.h"

#include <algorithm>

namespace talvoro {

namespace {
// A clock set meanwhile (by hand, by the system, by a test) is followed within this.
constexpr qint64 kLookMs = 60000;
} // namespace

MomentWatch::MomentWatch(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MomentWatch::look);
}

void MomentWatch::watch(std::optional<QDateTime> moment)
{
    m_moment = std::move(moment);
    m_timer.stop();
    if (m_moment)
        look();
}

void MomentWatch::look()
{
    if (!m_moment)
        return;
    const qint64 left = Clock::now().msecsTo(*m_moment);
    if (left > 0) {
        m_timer.start(int(std::clamp<qint64>(left, 1, kLookMs)));
        return;
    }
    m_moment.reset();
    Q_EMIT reached();
}

} // namespace talvoro
