#pragma once

#include "core/errors.h"
#include "data/database.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace talvoro {

// The change of a plan or a person was committed; only the fill of the plans' shifts that runs after it failed.
// The change stands: the fill writes those shifts when it runs again. `cause` is the fill's failure.
class PlanFillFailed : public Failure {
public:
    explicit PlanFillFailed(std::exception_ptr cause);
    std::exception_ptr cause() const { return m_cause; }

private:
    std::exception_ptr m_cause;
};

// Runs the fill of the plans' shifts. When another fill keeps the fill's lock past its wait, the refusal is raised
// as an AppError that says so.
QCoro::Task<void> runPlanFill(AppDatabase& db);

// Runs the fill after a committed change; its failure is raised as PlanFillFailed.
QCoro::Task<void> fillAfterCommit(AppDatabase& db);

// Starts `change` once it holds the named lock the fill writes under, waiting for it as long as the fill itself
// waits, and lets the lock go after it: a fill that read the plans before the change cannot write after it.
// Fails with AppError, and starts nothing, when a fill still holds the lock then.
QCoro::Task<void> underFillLock(AppDatabase& db, std::function<QCoro::Task<void>()> change);

} // namespace talvoro
