#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>

namespace talvoro {

// The server's error for a transaction it chose as a deadlock's victim: it has rolled all of it back.
inline constexpr int kDeadlockError = 1213;
// How often a write of one transaction is made in all while it keeps being chosen as a deadlock's victim.
inline constexpr int kDeadlockTries = 3;

// Whether `failure` is the server's deadlock error.
bool isDeadlock(const std::exception_ptr& failure);

// Makes `attempt()` (a write that is ONE transaction, from its first statement to its COMMIT) again when the server
// chose it as a deadlock's victim: it then wrote nothing, and the other transaction holds its locks by now, so the
// next try queues behind it. Any other failure, and the deadlock of the last try, is raised: above all a COMMIT whose
// answer was lost (CommitUncertain), which may stand. `attempt` is called anew
// for each try; give it as `std::bind_front` of the one-transaction coroutine (coroutine bodies take no lambdas).
// A change of several transactions retries only the transaction that failed, never the ones that committed.
template <typename Attempt>
auto retryOnDeadlock(Attempt attempt) -> decltype(attempt())
{
    using Task = decltype(attempt());
    using Result = typename Task::value_type;
    for (int tries = 1;; ++tries) {
        std::exception_ptr failure;
        try {
            Task trying = attempt();
            if constexpr (std::is_void_v<Result>) {
                co_await trying;
                co_return;
            } else {
                Result result = co_await trying;
                co_return result;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (tries >= kDeadlockTries || !isDeadlock(failure))
            std::rethrow_exception(failure);
    }
}

} // namespace talvoro
