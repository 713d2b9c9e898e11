#include "data/change_account.h"

#include "core/errors.h"

#include <QStringList>

#include <algorithm>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QList<QDateTime> mergeHours(QList<QDateTime> a, const QList<QDateTime>& b)
{
    a.append(b);
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

QCoro::Task<void> commitInto(DbTransaction& tx, ChangeAccount* account, QList<QDateTime> hours)
{
    bool answered = false;
    bool refused = false;
    std::exception_ptr failure;
    try {
        co_await tx.commit();
        answered = true;
    } catch (const DbServerError&) {
        // The server answered: the transaction did not commit.
        refused = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (account && !refused) {
        account->hours = mergeHours(account->hours, hours);
        account->uncertain = !answered;
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> commitWritesInto(ChangeAccount* account, DbTransaction& tx, const TxWrites& writes)
{
    ChangeAccount* entered = writes.any() ? account : nullptr;
    co_await commitInto(tx, entered, writes.hours);
    if (!entered)
        co_return;
    entered->groupsDone += writes.groups;
    entered->recordsDone += writes.records;
    entered->activeDone += writes.active;
}

namespace {

QString doneText(ChangeKind kind, const ChangeAccount& a)
{
    QStringList done;
    if (a.activeDone > 0) {
        if (kind == ChangeKind::coefficient)
            done << u"makinanın aktif katsayısı değişti"_s;
        else if (a.activeDone == 1)
            done << u"bir makinanın aktif işi değişti"_s;
        else
            done << u"%1 makinanın aktif işi değişti"_s.arg(a.activeDone);
    }
    if (a.groupsDone > 0) {
        // An assignment reads each machine's runs only when it comes to it: its total is not known before.
        const QString groups = u"%1/%2"_s.arg(a.groupsDone).arg(a.groupsTotal);
        switch (kind) {
        case ChangeKind::assignment:
            done << QString::number(a.groupsDone)
                    + u" kayıt grubu (%1 kayıt) yeni iş koduna geçti"_s.arg(a.recordsDone);
            break;
        case ChangeKind::coefficient:
            done << groups + u" kayıt grubu (%1 kayıt) yeni katsayıyla kaydedildi"_s.arg(a.recordsDone);
            break;
        case ChangeKind::undo:
            done << groups + u" işlem geri alındı (%1 kayıt)"_s.arg(a.recordsDone);
            break;
        }
    }
    return done.join(u" ve "_s);
}

} // namespace

// When the waiting hours are recomputed: PendingSummaries retries them a few minutes after a failure with the
// connection up, and at once when the connection or the program comes back.
const QString kRecomputedLater =
    u"bağlantı varken birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden hesaplanır (program kapatılsa da "
    "sonraki açılışta)."_s;

QString changeNote(ChangeKind kind, const ChangeAccount& a, qsizetype hoursLeft)
{
    QString note;
    if (!a.complete && a.wroteAny())
        note += u" İşlem yarıda kaldı; o ana kadar "_s + doneText(kind, a) + u'.';
    if (a.uncertain)
        note += u" Bağlantı son adımın onayı gelmeden koptu; o adım kaydedilmiş olabilir."_s;
    if (hoursLeft > 0) {
        note += u' ' + QString::number(hoursLeft) + u" saatlik özet yeniden hesaplanmadı; "_s + kRecomputedLater;
    } else if (!a.complete && a.groupsDone > 0) {
        note += u" Kaydedilenlerin saatlik özetleri yeniden hesaplandı."_s;
    }
    return note;
}

QString changeFailureText(ChangeKind kind, const QString& failed, const QString& reason, const ChangeAccount& a,
                          qsizetype hoursLeft)
{
    if (!a.complete)
        return failed + changeNote(kind, a, hoursLeft);
    // Everything was written; what failed came after it: the recompute of the hours, the live row.
    const QString stored = kind == ChangeKind::assignment ? u"Atama kaydedildi ama "_s
        : kind == ChangeKind::coefficient                 ? u"Katsayı kaydedildi ama "_s
                                                          : u"Geri alma kaydedildi ama "_s;
    QStringList left;
    if (hoursLeft > 0)
        left << QString::number(hoursLeft) + u" saatlik özet yeniden hesaplanamadı"_s;
    else if (!a.liveRowLeft)
        left << u"bekleyen saatlik özetler yeniden hesaplanamadı"_s;
    if (a.liveRowLeft)
        left << u"makinanın canlı satırı yenilenemedi"_s;
    QString text = stored + left.join(u" ve "_s) + u": "_s + reason;
    if (hoursLeft > 0 || !a.liveRowLeft)
        text += u" Özetler "_s + kRecomputedLater;
    return text;
}

} // namespace talvoro
