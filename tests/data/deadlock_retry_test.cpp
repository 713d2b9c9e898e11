/*
 * Runs a fake write through retryOnDeadlock and checks how many tries it gets and what comes out
 * in the end. A case scripts the server errors of successive tries; attempt plays them back and
 * counts itself in a Tries that outlives the task.
 */
#include "core/errors.h"
#include "data/deadlock_retry.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A write whose tries fail with the given server errors in turn (0: a refusal of the program's own), then succeed.
struct Tries {
    std::vector<int> failures;
    int made = 0;
};

QCoro::Task<int> attempt(Tries& tries)
{
    // Counted before the throw, so a failed try counts too and the next one reads the next entry.
    const int n = tries.made++;
    if (n < int(tries.failures.size())) {
        if (tries.failures[n] == 0)
            throw AppError(u"refused"_s);
        throw DbServerError(tries.failures[n], u"40001"_s, u"failure"_s);
    }
    co_return n + 1;
}

} // namespace

TEST(DeadlockRetryTest, OnlyADeadlockIsMadeAgainAndAtMostThreeTimesInAll)
{
    struct Case {
        const char* name;
        std::vector<int> failures;
        int made;
        std::optional<int> result;    // none: it fails
        std::optional<int> errorCode; // of the failure told, when a server error
    };
    // The limit case scripts four deadlocks: a fourth try would fail too and show as made = 4.
    const Case cases[] = {
        {"no failure", {}, 1, 1, {}},
        {"a deadlock, then through", {1213}, 2, 2, {}},
        {"two deadlocks, then through", {1213, 1213}, 3, 3, {}},
        {"a deadlock on every try is told after the third", {1213, 1213, 1213, 1213}, 3, {}, 1213},
        {"a lock wait that timed out", {1205}, 1, {}, 1205},
        {"another server error", {1644}, 1, {}, 1644},
        {"a deadlock, then another error", {1213, 1062}, 2, {}, 1062},
        {"a refusal", {0}, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tries tries{c.failures};
        std::optional<int> result;
        std::optional<int> code;
        bool refused = false;
        try {
            // std::ref lets the tries share this object; bind_front would otherwise keep a copy,
            // and made would stay 0 here.
            result = run(retryOnDeadlock(std::bind_front(attempt, std::ref(tries))));
        } catch (const DbServerError& e) {
            code = e.code();
        } catch (const AppError&) {
            refused = true;
        }
        EXPECT_EQ(tries.made, c.made);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(code, c.errorCode);
        // A refusal is expected just where the case names neither result nor code.
        EXPECT_EQ(refused, !c.result && !c.errorCode);
    }
}
