/*
 * Lets ordinary blocking test code wait for a coroutine while events go on being handled. The
 * driver awaits the task, leaves its value or exception in locals of run, and then ends the loop
 * that run waits in.
 */
#pragma once

#include <QEventLoop>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace talvoro::test {

// Runs a nested event loop until the task finishes and rethrows its failure.
// (QCoro::waitFor never returns when the task throws.)
namespace detail {
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T>& task, QEventLoop& loop, bool& done, std::optional<T>& result,
                        std::exception_ptr& error)
{
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    // Set before quitting, and on failure too, so run can tell that the task is over.
    done = true;
    loop.quit();
}

inline QCoro::Task<void> drive(QCoro::Task<void>& task, QEventLoop& loop, bool& done, std::exception_ptr& error)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

template <typename T>
T run(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    auto driver = detail::drive(task, loop, done, result, error);
    // A task that never suspends is done already; its quit came before exec, which would then wait
    // forever.
    if (!done)
        loop.exec();
    // Must come first, as result is empty after a failure.
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<void>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto driver = detail::drive(task, loop, done, error);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

} // namespace talvoro::test
