#include "ui/personel/assignment_writer.h"

#include "core/clock.h"
#include "data/session.h"
#include "ui/personel/personel_logic.h"
#include "ui/personel/personel_widgets.h"
#include "ui/ui_task.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QCoro::Task<AssignOutcome> writeAssignments(PersonelRepository repo, QList<AssignPair> pairs, AssignResult result,
                                            QString userName)
{
    // The close of the window waits for every pair, not only for the one under way.
    const WriteHold hold = repo.database().holdWrites();
    AssignOutcome outcome;
    for (const AssignPair& pair : pairs) {
        // The present moment is read anew for every pair: a long run may pass the end. A span the preview counted
        // as running holds only the shifts ended by then; as plain rows the rest up to its end would be lost, so
        // it stays a plan, whose fill writes them.
        const bool past = !result.continuing && result.end && *result.end <= Clock::now();
        std::optional<PersonelAssignment> conflict;
        try {
            if (past) {
                co_await repo.assign(pair.machineId, pair.personelId, result.rows, userName);
            } else {
                co_await repo.createPlan(result.start, result.end, result.filledUntil, pair.machineId, pair.personelId,
                                         result.rows, result.shift.name, result.weekends, userName);
                outcome.unfilled.reset(); // this fill wrote the shifts of the plans before it too
                outcome.filled = true;
            }
            ++outcome.written;
        } catch (const AssignmentConflict& e) {
            conflict = e.existing();
        } catch (const PlanFillFailed& e) {
            // The plan is stored: written again, it would be there twice.
            ++outcome.written;
            outcome.unfilled = unfilledText(e);
            outcome.filled = false;
        } catch (const std::exception& e) {
            outcome.failure = WriteFailure::caught(e, u"Atama yapılamadı"_s);
        }
        if (outcome.failure)
            break;
        if (conflict)
            outcome.conflicts << personel::conflictText(*conflict);
    }
    co_return outcome;
}

bool AssignProgress::isWritten(const QString& id) const
{
    return std::any_of(written.cbegin(), written.cend(), [&id](const WrittenPair& w) { return w.id == id; });
}

QStringList AssignProgress::conflicts() const
{
    QStringList out;
    for (const QString& id : ids)
        if (conflictOf.contains(id))
            out << conflictOf.value(id);
    return out;
}

namespace {

// Everything but the ids: what the pairs of one try are written with.
bool sameChoice(const AssignResult& a, const AssignResult& b)
{
    return a.start == b.start && a.end == b.end && a.shift == b.shift && a.weekends == b.weekends && a.rows == b.rows
        && a.filledUntil == b.filledUntil && a.continuing == b.continuing;
}

QString writtenText(const WrittenPair& pair)
{
    const AssignResult& c = pair.choice;
    QString text = pair.label + u": "_s + personel::dateTimeText(c.start) + u" – "_s
        + (c.end ? personel::dateTimeText(*c.end) : u"devam ediyor"_s) + u"  •  "_s + c.shift.name;
    if (c.weekends)
        text += u" (hafta sonu dahil)"_s;
    return text;
}

QCoro::Task<void> writeRest(PersonelRepository repo, std::function<NamedPair(const QString& id)> pairOf,
                            AssignResult result, QString userName, std::shared_ptr<AssignProgress> progress,
                            MessageSink* sink)
{
    progress->tried = true;
    progress->ids = result.ids;
    // A pair already written is never written a second time; the user learns when it differs from this choice.
    progress->kept.clear();
    for (const WrittenPair& w : progress->written)
        if (!result.ids.contains(w.id) || !sameChoice(w.choice, result))
            progress->kept << writtenText(w);
    // The last fill's failure, told once when the writes stop: a later fill also writes the earlier plans' shifts.
    std::optional<QString> unfilled;
    for (const QString& id : result.ids) {
        if (progress->isWritten(id))
            continue;
        const NamedPair pair = pairOf(id);
        const QList<AssignPair> one{pair.pair};
        const AssignOutcome outcome = co_await writeAssignments(repo, one, result, userName);
        if (outcome.unfilled)
            unfilled = outcome.unfilled;
        else if (outcome.filled)
            unfilled.reset();
        if (unfilled && outcome.failure)
            sink->showMessage(*unfilled);
        // The dialog closes on a pair that may stand: offered again, it could be stored twice.
        if (outcome.failure)
            outcome.failure->raise();
        if (outcome.written > 0) {
            progress->written.append({id, pair.label, result});
            progress->conflictOf.remove(id);
        } else {
            progress->conflictOf.insert(id, outcome.conflicts.value(0));
        }
    }
    if (unfilled)
        sink->showMessage(*unfilled);
}

} // namespace

PersonelAssignDialog::Writer assignmentWriter(PageContext context, std::function<NamedPair(const QString& id)> pairOf,
                                              std::shared_ptr<AssignProgress> progress)
{
    return [context, pairOf, progress](AssignResult result) {
        return writeRest(context.repository<PersonelRepository>(), pairOf, std::move(result),
                         context.session().userName(), progress, &context.messages());
    };
}

QString conflictsMessage(const QStringList& conflicts)
{
    return u"Aynı personel aynı makinada bu zaman aralığında zaten atanmış:\n\n"_s + conflicts.join(u"\n"_s);
}

QString assignNote(const QStringList& conflicts, const QStringList& kept)
{
    QStringList parts;
    if (!conflicts.isEmpty())
        parts << conflictsMessage(conflicts);
    if (!kept.isEmpty())
        parts << u"Önceki denemede yazılanlar yeni seçimle değiştirilmedi:\n\n"_s + kept.join(u"\n"_s);
    return parts.join(u"\n\n"_s);
}

} // namespace talvoro
