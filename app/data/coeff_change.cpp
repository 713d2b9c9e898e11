#include "data/coeff_change.h"

#include "data/assign_run.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QList<QDateTime> mergeHours(QList<QDateTime> a, const QList<QDateTime>& b)
{
    a.append(b);
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

QString coeffWriteNote(const CoeffWriteProgress& written, qsizetype pendingHours)
{
    const bool wroteSome = written.activeCoeffChanged || written.runsDone > 0;
    QString note;
    if (!written.complete && wroteSome) {
        QStringList done;
        if (written.activeCoeffChanged)
            done << u"makinanın aktif katsayısı değişti"_s;
        if (written.runsDone > 0)
            done << u"%1/%2 kayıt grubu (%3 kayıt) yeni katsayıyla kaydedildi"_s.arg(written.runsDone)
                        .arg(written.runsTotal)
                        .arg(written.recordsDone);
        note += u" İşlem yarıda kaldı; o ana kadar "_s + done.join(u" ve "_s) + u'.';
    }
    if (pendingHours > 0) {
        note += (written.complete ? u" Kayıtlar güncellendi ama "_s : u" "_s) + QString::number(pendingHours)
            + u" saatlik özet yeniden hesaplanmadı; tekrar uygulayınca hesaplanır."_s;
    } else if (!written.complete && written.runsDone > 0) {
        note += u" Kaydedilenlerin saatlik özetleri yeniden hesaplandı."_s;
    }
    return note;
}

QCoro::Task<void> CoeffChange::apply(QString machineId, QString partId, QString rightsCode, double coeff,
                                     QString userName, std::function<void(double)> progress)
{
    const WriteHold hold = m_repo.database().holdWrites(); // the close of the window waits for all of it
    m_written = CoeffWriteProgress();
    std::exception_ptr failure;
    try {
        // A window left open over midnight reaches no further back than the rights allow today.
        const QDateTime now = co_await m_repo.serverNow();
        const QDateTime start = assignMinDate(rightsCode, now);
        co_await m_repo.setActiveCoeff(machineId, partId, start, coeff, userName, &m_written);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await finish(machineId, true, failure, progress);
}

QCoro::Task<void> CoeffChange::applyToBlocks(QString machineId, QString partId, QDateTime from, QDateTime to,
                                             QString rightsCode, double coeff, QString userName, bool refreshLive,
                                             std::function<void(double)> progress)
{
    const WriteHold hold = m_repo.database().holdWrites(); // the close of the window waits for all of it
    m_written = CoeffWriteProgress();
    std::exception_ptr failure;
    try {
        // A window left open over midnight reaches no further back than the rights allow today.
        const QDateTime now = co_await m_repo.serverNow();
        const QDateTime minDate = assignMinDate(rightsCode, now);
        co_await m_repo.setBlockCoeff(machineId, partId, from, to, minDate, coeff, userName, &m_written);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await finish(machineId, refreshLive, failure, progress);
}

QCoro::Task<void> CoeffChange::finish(QString machineId, bool refreshLive, std::exception_ptr failure,
                                      std::function<void(double)> progress)
{
    // What was committed before a failure is recomputed all the same; the first failure is the one raised, so
    // the user reads why the change stopped (after a cut connection the recompute fails at once and its hours
    // stay pending).
    m_pending = mergeHours(m_pending, m_written.hours);
    const bool wroteSome = m_written.activeCoeffChanged || m_written.runsDone > 0;
    try {
        co_await combinePending(m_repo, &m_pending, progress);
        if (refreshLive && (!failure || wroteSome))
            co_await m_repo.refreshLiveRow(machineId);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace talvoro
