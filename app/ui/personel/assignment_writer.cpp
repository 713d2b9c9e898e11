#include "ui/personel/assignment_writer.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/personel/personel_logic.h"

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
            if (past)
                co_await repo.assign(pair.machineId, pair.personelId, result.rows, userName);
            else
                co_await repo.createPlan(result.start, result.end, result.filledUntil, pair.machineId, pair.personelId,
                                         result.rows, result.shift.name, result.weekends, userName);
            ++outcome.written;
        } catch (const AssignmentConflict& e) {
            conflict = e.existing();
        } catch (const std::exception& e) {
            outcome.failure = u"Atama yapılamadı: "_s + friendlyError(e);
        }
        if (outcome.failure)
            break;
        if (conflict)
            outcome.conflicts << personel::conflictText(*conflict);
    }
    co_return outcome;
}

namespace {
QCoro::Task<void> writeRest(PersonelRepository repo, QList<AssignPair> pairs, QStringList ids, AssignResult result,
                            QString userName, std::shared_ptr<AssignProgress> progress)
{
    progress->tried = true;
    const AssignOutcome outcome = co_await writeAssignments(repo, pairs, result, userName);
    progress->conflicts << outcome.conflicts;
    // The pairs run in order and the failing one stops the rest.
    const qsizetype handled = outcome.written + outcome.conflicts.size();
    for (qsizetype i = 0; i < handled && i < ids.size(); ++i)
        progress->done.insert(ids[i]);
    if (outcome.failure)
        throw WriteRefused(*outcome.failure);
}
} // namespace

PersonelAssignDialog::Writer assignmentWriter(PageContext context, std::function<AssignPair(const QString& id)> pairOf,
                                              std::shared_ptr<AssignProgress> progress)
{
    return [context, pairOf, progress](AssignResult result) {
        QStringList ids;
        QList<AssignPair> pairs;
        for (const QString& id : result.ids) {
            if (!progress->done.contains(id)) {
                ids << id;
                pairs << pairOf(id);
            }
        }
        return writeRest(context.repository<PersonelRepository>(), pairs, ids, std::move(result),
                         context.session().userName(), progress);
    };
}

QString conflictsMessage(const QStringList& conflicts)
{
    return u"Aynı personel aynı makinada bu zaman aralığında zaten atanmış:\n\n"_s + conflicts.join(u"\n"_s);
}

} // namespace talvoro
