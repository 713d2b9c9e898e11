/*
 * Tells a deadlock from other failures by rethrowing the held exception, the only way to see its
 * type.
 */
#include "data/deadlock_retry.h"

#include "core/errors.h"

namespace talvoro {

bool isDeadlock(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const DbServerError& e) {
        return e.code() == kDeadlockError;
    } catch (...) {
        return false;
    }
}

} // namespace talvoro
