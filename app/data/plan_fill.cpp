#include "data/plan_fill.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
// The fill's own name for its lock: the procedure's schema, which is the connection's.
const QString kLockName = u"CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL')"_s;
// A SIGNAL of the procedure (1644), and the start of its text when it gave up waiting for the lock.
constexpr int kSignalCode = 1644;
const QString kBusyMarker = u"PERSONEL_PLAN_FILL: başka bir doldurma sürüyor"_s;
} // namespace

PlanFillFailed::PlanFillFailed(std::exception_ptr cause)
    : Failure(u"change stored; the plan fill after it failed"_s), m_cause(std::move(cause))
{}

QCoro::Task<void> runPlanFill(AppDatabase& db)
{
    // The fill refuses to start when another one keeps its lock past its wait: that reason is the user's to read.
    bool anotherFill = false;
    try {
        co_await db.execute(u"CALL PERSONEL_PLAN_FILL()"_s);
    } catch (const DbServerError& e) {
        if (e.code() != kSignalCode || !e.message().startsWith(kBusyMarker))
            throw;
        anotherFill = true;
    }
    if (anotherFill)
        throw AppError(u"Başka bir plan doldurma sürüyordu."_s);
}

QCoro::Task<void> fillAfterCommit(AppDatabase& db)
{
    std::exception_ptr failure;
    try {
        co_await runPlanFill(db);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure)
        throw PlanFillFailed(failure);
}

QCoro::Task<void> underFillLock(AppDatabase& db, std::function<QCoro::Task<void>()> change)
{
    // As long as the fill itself waits for it.
    const Rows rows = co_await db.query(u"SELECT IFNULL(GET_LOCK("_s + kLockName + u", 30), 0) AS L"_s);
    if (rows.isEmpty() || rows[0].intOf(u"L"_s) != 1)
        throw AppError(u"Plan doldurma sürüyor; çalışma şimdi değiştirilemedi. Biraz sonra yeniden deneyin."_s);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> changing = change();
        co_await changing;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await db.execute(u"DO RELEASE_LOCK("_s + kLockName + u")"_s);
    } catch (const std::exception&) {
        // The session is gone, and the server dropped the lock with it; a committed change stands all the same.
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace talvoro
