/*
 * Enters committed transactions into a ChangeAccount and turns that account into the Turkish
 * messages shown after a failure. The commit functions choose what to enter by how the commit
 * ended: confirmed, refused by the server, or left without an answer. The text functions combine
 * the counts with the hours still waiting, and word a change that was written completely
 * differently from one that stopped halfway. ChangeFailureLine keeps the inputs of its last
 * message so that refresh() can build it again as the waiting hours are worked off.
 */
#include "data/change_account.h"

#include "core/errors.h"
#include "data/pending_summaries.h"

#include <QStringList>

#include <algorithm>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// The exception is held until the account is up to date and only then thrown on, so a caller that
// catches it can already read the account.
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
    // Without an answer the rows may have been stored, so their hours are entered as well; a
    // refused commit leaves the account as it was.
    if (account && !refused) {
        account->hours = mergeHours(account->hours, hours);
        account->uncertain = !answered;
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> commitWritesInto(ChangeAccount* account, DbTransaction& tx, const TxWrites& writes)
{
    // A transaction that wrote nothing is still committed, but enters nothing into the account.
    ChangeAccount* entered = writes.any() ? account : nullptr;
    co_await commitInto(tx, entered, writes.hours);
    if (!entered)
        co_return;
    // Reached only after a confirmed commit, since commitInto() throws otherwise. An unanswered
    // commit therefore adds its hours but no groups or records.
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

// When the waiting hours are recomputed: PendingSummaries retries them a few minutes after a failure with the
// connection up, and at once when the connection or the program comes back; the last only for hours it could keep
// in its file.
QString recomputedLater(bool kept)
{
    const QString when = u"bağlantı varsa birkaç dakika içinde, yoksa bağlantı dönünce kendiliğinden hesaplanır"_s;
    if (kept)
        return when + u" (program kapatılsa da sonraki açılışta)."_s;
    return when
        + u". Bu saatler bilgisayarda saklanamadı: yalnızca program açık kaldıkça beklerler; "
          "program daha önce kapatılırsa özetleri \"Bakım\" sayfasından yeniden hesaplatın."_s;
}

QString settledText(ChangeKind kind)
{
    const QString stored = kind == ChangeKind::assignment ? u"Atama kaydedildi"_s
        : kind == ChangeKind::coefficient                 ? u"Katsayı kaydedildi"_s
                                                          : u"Geri alma kaydedildi"_s;
    return stored + u"; yeniden hesaplanamayan saatlik özetler de sonradan hesaplandı."_s;
}

} // namespace

// Each sentence starts with a space because the note is appended to the failure text; with nothing
// to tell, the note stays empty.
QString changeNote(ChangeKind kind, const ChangeAccount& a, HoursLeft left)
{
    QString note;
    if (!a.complete && a.wroteAny())
        note += u" İşlem yarıda kaldı; o ana kadar "_s + doneText(kind, a) + u'.';
    if (a.uncertain)
        note += u" Bağlantı son adımın onayı gelmeden koptu; o adım kaydedilmiş olabilir."_s;
    if (left.count > 0) {
        note +=
            u' ' + QString::number(left.count) + u" saatlik özet yeniden hesaplanmadı; "_s + recomputedLater(left.kept);
    } else if (!a.complete && a.groupsDone > 0) {
        // With groupsDone at 0, for instance when only active parts changed, nothing is said about
        // summaries.
        note += u" Kaydedilenlerin saatlik özetleri yeniden hesaplandı."_s;
    }
    return note;
}

QString changeFailureText(ChangeKind kind, const QString& failed, const QString& reason, const ChangeAccount& a,
                          HoursLeft left)
{
    if (!a.complete)
        return failed + changeNote(kind, a, left);
    // Everything was written; what failed came after it: the recompute of the hours, the live card.
    const QString stored = kind == ChangeKind::assignment ? u"Atama kaydedildi ama "_s
        : kind == ChangeKind::coefficient                 ? u"Katsayı kaydedildi ama "_s
                                                          : u"Geri alma kaydedildi ama "_s;
    QStringList notDone;
    // One entry is certain to be added, so the sentence never lacks its object: with no hours left
    // and no live row left, the general wording about waiting summaries is used.
    if (left.count > 0)
        notDone << QString::number(left.count) + u" saatlik özet yeniden hesaplanamadı"_s;
    else if (!a.liveRowLeft)
        notDone << u"bekleyen saatlik özetler yeniden hesaplanamadı"_s;
    if (a.liveRowLeft)
        notDone << u"makinanın canlı kartı yenilenemedi"_s;
    QString text = stored + notDone.join(u" ve "_s) + u": "_s + reason;
    // Left out only when the live card alone failed, as with a count of 0 and liveRowLeft set.
    if (left.count > 0 || !a.liveRowLeft)
        text += u" Özetler "_s + recomputedLater(left.kept);
    return text;
}

QString ChangeFailureLine::set(ChangeKind kind, const QString& failed, const QString& reason,
                               const ChangeAccount& account, HoursLeft left)
{
    // The count is kept as it was at the failure; refresh() uses it to tell whether this change
    // ever had waiting hours.
    m_failure = Failure{kind, failed, reason, account, left.count, QString()};
    m_failure->shown = changeFailureText(kind, failed, reason, account, left);
    return m_failure->shown;
}

void ChangeFailureLine::refresh(std::optional<QString>& message, const PendingSummaries& pending, HoursLeft leftNow)
{
    // A message that no longer equals the shown text was replaced or cleared elsewhere, so the
    // failure is dropped and the newer message is left alone.
    if (!m_failure || message != m_failure->shown) {
        m_failure.reset();
        return;
    }
    // The text stays as it is while a background recompute runs, and is rebuilt on a later call.
    if (pending.backgroundRunning())
        return;
    Failure& f = *m_failure;
    // A change that left none has none later either (what it holds now would be another run's).
    const HoursLeft left = f.hoursLeft > 0 ? leftNow : HoursLeft();
    // Settled needs a fully written change whose waiting hours went, say, from 3 to 0. A live card
    // that was not refreshed keeps the failure text, because recomputed hours do not cure it.
    f.settled = f.account.complete && !f.account.liveRowLeft && f.hoursLeft > 0 && left.count == 0;
    message = f.settled ? settledText(f.kind) : changeFailureText(f.kind, f.failed, f.reason, f.account, left);
    // Remembered so that the next call recognises the message as its own.
    f.shown = *message;
}

} // namespace talvoro
