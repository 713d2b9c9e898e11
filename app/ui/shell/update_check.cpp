/*
 * Asks the server for the latest release and the minimum version, lets decideUpdate judge them,
 * and opens the update dialog or shows a short text. start queues one check and sets up a
 * repeating timer; both go through check, which runs checkBody as a UI task. m_busy is true only
 * while the dialog is open, so a second one cannot open over it. showInfo keeps its text in m_info
 * until a single-shot timer clears it, and tells both changes through infoChanged.
 */
#include "ui/shell/update_check.h"

#include "core/friendly_error.h"
#include "core/log.h"
#include "data/database.h"
#include "data/session.h"
#include "data/update_repository.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/update_dialog.h"

#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// db, session and timings are kept as references and must stay alive as long as checks can run.
// showUpdateDialog is the launcher until setDialogLauncher replaces it.
UpdateCheck::UpdateCheck(AppDatabase& db, UserSession& session, QWidget* view, const ShellTimings& timings,
                         QObject* parent)
    : QObject(parent), m_db(db), m_session(session), m_view(view), m_timings(timings), m_dialog(&showUpdateDialog)
{}

UpdateCheck::~UpdateCheck()
{
    // Nothing may fire into a half-destroyed shell.
    for (QTimer* timer : {m_timer, m_infoTimer})
        if (timer)
            timer->stop();
}

void UpdateCheck::start(bool autoUpdate)
{
    // From the event loop: a lone statement may answer at once, and a check answered before the shell is shown
    // would drop the start's (possibly mandatory) update.
    QTimer::singleShot(0, this, [this, autoUpdate] { check(true, autoUpdate); });
    m_timer = new QTimer(this);
    m_timer->setInterval(m_timings.updateMs);
    // offer is false here: a timed check opens the dialog only for a mandatory update.
    connect(m_timer, &QTimer::timeout, this, [this] { check(true, false); });
    m_timer->start();
}

QCoro::Task<void> UpdateCheck::check(bool silent, bool offer)
{
    return runUi(this, nullptr, QString(), checkBody(silent, offer));
}

UiTask UpdateCheck::checkBody(bool silent, bool offer)
{
    // A check skipped here, or dropped below because the view is hidden, ends without checkDone.
    if (m_busy || !m_db.connected())
        co_return;
    UpdateRepository repository(m_db);
    std::optional<AppRelease> latest;
    std::optional<QString> minimum;
    QString failure;
    try {
        latest = co_await repository.latest();
        minimum = co_await repository.minVersion();
    } catch (const std::exception&) {
        failure = failureText(std::current_exception());
    }
    if (!failure.isEmpty()) {
        qCDebug(lcTalvoro).noquote() << u"update check failed: "_s + failure;
        if (!silent)
            showInfo(u"Güncelleme bilgisi alınamadı."_s);
        Q_EMIT checkDone();
        co_return;
    }
    if (!m_view->isVisible())
        co_return;
    const UpdateDecision decision = decideUpdate(m_session.appVersion(), latest, minimum, offer);
    if (decision.openDialog) {
        // Another check may have opened the dialog while this one waited for its answers.
        if (m_busy)
            co_return;
        m_busy = true;
        // The dialog can open with nothing to install: running 2.0.0 with a minimum of 2.1.0 and a
        // latest of 2.0.0 is mandatory, but the release is not newer.
        const std::optional<AppRelease> release = decision.newer ? latest : std::nullopt;
        QString dialogFailure;
        try {
            co_await m_dialog(m_view, m_session.appVersion(), decision.mandatory, release, repository);
        } catch (const std::exception&) {
            dialogFailure = failureText(std::current_exception());
        }
        // Reached after a caught exception too; a flag left set would stop every later check.
        m_busy = false;
        if (!dialogFailure.isEmpty())
            qCDebug(lcTalvoro).noquote() << u"update dialog failed: "_s + dialogFailure;
    } else if (!silent) {
        showInfo(u"Güncel sürümü kullanıyorsunuz."_s);
    }
    Q_EMIT checkDone();
}

void UpdateCheck::showInfo(const QString& text)
{
    if (!m_view->isVisible())
        return;
    m_info = text;
    Q_EMIT infoChanged(m_info);
    if (m_infoTimer)
        m_infoTimer->deleteLater();
    m_infoTimer = new QTimer(this);
    m_infoTimer->setSingleShot(true);
    QTimer* timer = m_infoTimer;
    // deleteLater leaves a replaced timer alive until the event loop runs, so its timeout may
    // still come; the comparison keeps it from clearing the newer text.
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (m_infoTimer != timer)
            return;
        m_infoTimer = nullptr;
        timer->deleteLater();
        m_info.reset();
        Q_EMIT infoChanged(m_info);
    });
    timer->start(m_timings.updateInfoMs);
}

} // namespace talvoro
