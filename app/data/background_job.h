#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvoro {

// Work handed to the thread pool; the awaiting coroutine resumes on the UI thread when it is done. The awaiter
// holds a plain pointer and stays trivially destructible (GCC 12 may destroy a co_await temporary twice).
struct Background {
    std::function<void()> work;
    std::exception_ptr error;
    bool done = false; // UI thread only
    std::coroutine_handle<> waiter;
};

struct BackgroundAwaiter {
    Background* job;
    bool await_ready() const noexcept { return job->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { job->waiter = h; }
    void await_resume() const
    {
        if (job->error)
            std::rethrow_exception(job->error);
    }
};

std::shared_ptr<Background> startBackground(std::function<void()> work);

namespace detail {
template <typename T>
struct KeepValue {
    std::shared_ptr<std::optional<T>> out;
    std::function<T()> work;
    void operator()() const { out->emplace(work()); }
};
} // namespace detail

// Runs the work on the thread pool and gives its value, or raises its exception, on the UI thread. The work gets
// copies of what it needs: no widget, no database, nothing the UI thread changes meanwhile.
template <typename T>
QCoro::Task<T> inBackground(std::function<T()> work)
{
    auto value = std::make_shared<std::optional<T>>();
    const std::shared_ptr<Background> job = startBackground(detail::KeepValue<T>{value, std::move(work)});
    co_await BackgroundAwaiter{job.get()};
    co_return std::move(**value);
}

} // namespace talvoro
