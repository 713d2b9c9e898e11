#pragma once

#include "core/errors.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvoro {

// Where the UI shows a short message to the user (the shell's floating notice).
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString& text) = 0;
};

// Numbers the runs of one kind of load; starting a run overtakes the earlier ones, which stop at their next await.
class LoadSequence {
public:
    quint64 next() { return ++m_value; }
    quint64 current() const { return m_value; }

private:
    quint64 m_value = 0;
};

// Raised at an await of a UI coroutine whose owner is gone or whose load was overtaken; the run ends quietly.
struct TaskDropped {};

namespace detail {

struct UiTaskState {
    bool guarded = false; // started by runUi, or awaited by a guarded body: owner and sequence are set
    bool reports = false; // the outermost body: failures end here, in the sink
    QPointer<QObject> owner;
    const LoadSequence* sequence = nullptr; // lives in the owner
    quint64 number = 0;
    MessageSink* sink = nullptr;
    QString prefix;
    std::coroutine_handle<> continuation;
    std::exception_ptr error; // a failure of an unguarded run, passed to whoever awaits it

    // Throws TaskDropped when the run may not go on.
    void check() const;
    // A body awaited by a guarded body stops where its caller would and passes failures up.
    void inherit(const UiTaskState& caller);
    void fail(std::exception_ptr error);
};

template <typename Awaitable>
using AwaitResult = QCoro::detail::awaitable_return_type_t<Awaitable>;

// Awaits the awaitable, then checks that the run may go on, whether it answered or failed. The awaitable lives in
// the awaiting frame.
template <typename Awaitable>
requires std::is_void_v<AwaitResult<Awaitable&>> QCoro::Task<void> guardedAwait(Awaitable& awaitable,
                                                                                const UiTaskState* state)
{
    std::exception_ptr failure;
    try {
        co_await awaitable;
    } catch (...) {
        failure = std::current_exception();
    }
    state->check();
    if (failure)
        std::rethrow_exception(failure);
}

template <typename Awaitable>
requires(!std::is_void_v<AwaitResult<Awaitable&>>) QCoro::Task<AwaitResult<Awaitable&>> guardedAwait(
    Awaitable& awaitable, const UiTaskState* state)
{
    std::optional<AwaitResult<Awaitable&>> value;
    std::exception_ptr failure;
    try {
        value.emplace(co_await awaitable);
    } catch (...) {
        failure = std::current_exception();
    }
    state->check();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*value);
}

} // namespace detail

// A coroutine that a widget runs (started through runUi). After every co_await in its body it checks that its
// owner still exists and that its load was not overtaken; if not, it ends there without touching the owner.
// An exception that leaves the body is shown as "<prefix>: " + friendlyError through the message sink. A UiTask
// awaited inside another one (a step of a load) is checked the same way and passes its failures to its caller.
class UiTask {
public:
    class promise_type {
    public:
        UiTask get_return_object() noexcept { return UiTask(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        auto final_suspend() const noexcept
        {
            struct Final {
                bool await_ready() const noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) const noexcept
                {
                    const std::coroutine_handle<> next = h.promise().state.continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() const noexcept {}
            };
            return Final{};
        }
        void return_void() const noexcept {}
        void unhandled_exception() { state.fail(std::current_exception()); }

        template <typename Awaitable>
        auto await_transform(Awaitable&& awaitable)
        {
            if constexpr (std::is_same_v<std::remove_cvref_t<Awaitable>, UiTask>)
                awaitable.state().inherit(state);
            return detail::guardedAwait(awaitable, &state);
        }

        detail::UiTaskState state;
    };

    UiTask(UiTask&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    UiTask& operator=(UiTask&&) = delete;
    UiTask(const UiTask&) = delete;
    ~UiTask()
    {
        if (m_handle)
            m_handle.destroy();
    }

    detail::UiTaskState& state() { return m_handle.promise().state; }

    // Starts the body and resumes the awaiting coroutine when it ends. Holds only the handle: trivially
    // destructible, as awaiters must be here.
    struct Awaiter {
        std::coroutine_handle<promise_type> handle;
        bool await_ready() const noexcept { return !handle || handle.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) const noexcept
        {
            handle.promise().state.continuation = awaiting;
            return handle;
        }
        void await_resume() const
        {
            if (handle && handle.promise().state.error)
                std::rethrow_exception(std::exchange(handle.promise().state.error, nullptr));
        }
    };
    Awaiter operator co_await() const& noexcept { return Awaiter{m_handle}; }
    Awaiter operator co_await() const&& noexcept { return Awaiter{m_handle}; }

private:
    explicit UiTask(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    std::coroutine_handle<promise_type> m_handle;
};

// A write's refusal that already is the whole sentence a dialog shows (no prefix before it).
class WriteRefused : public Failure {
public:
    using Failure::Failure;
};

// What a failed write tells: a WriteRefused's own sentence, else "<prefix>: " and the friendly text (the friendly
// text alone without a prefix). A write that may have been stored is told without the prefix, which says it failed.
QString writeFailureText(const std::exception& failure, const QString& prefix);

// Whether a write's failure leaves it possibly stored (its COMMIT's answer was lost with the connection): the list
// it changed is read again, and the same input is not offered for a second save.
bool failureMayStand(const std::exception& failure);

// A failed write as its writer tells it: writeFailureText's words, whether it may stand (failureMayStand), and the
// failure itself for a writer that treats some kinds apart.
struct WriteFailure {
    QString text;
    bool mayStand = false;
    std::exception_ptr error;

    // Made in the catch block of the write's failure.
    static WriteFailure caught(const std::exception& failure, const QString& prefix);
    template <typename E>
    bool is() const
    {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    // Passes it on through a caller that tells a failure in writeFailureText's words: one that may stand as it came
    // (the caller closes on it too), any other as a refusal in this text.
    [[noreturn]] void raise() const;
};

// Awaits a write that its owner (a dialog) started and passes a failure on to it. When the owner is gone by the time
// the write fails (its page closed as the connection dropped under it), nobody is left to show the failure: it goes
// to the sink in writeFailureText's words, so the user still learns that nothing was stored.
QCoro::Task<void> writeOrTell(QCoro::Task<void> write, QString prefix, QObject* owner, MessageSink* sink);
// writeOrTell with the failure handed back rather than thrown: none when stored.
QCoro::Task<std::optional<WriteFailure>> tryWrite(QCoro::Task<void> write, QString prefix, QObject* owner,
                                                  MessageSink* sink);

// Awaits a page's own write and tells a failure to the sink in writeFailureText's words, also when the page went
// meanwhile (a UI body would stop at its await before it could tell). The failure, none when stored.
QCoro::Task<std::optional<WriteFailure>> tryWriteTold(QCoro::Task<void> write, QString prefix, MessageSink* sink);
// tryWriteTold, true when stored.
QCoro::Task<bool> writeAndTell(QCoro::Task<void> write, QString prefix, MessageSink* sink);

// Starts a UI coroutine for its owner: the body stops at the first await after the owner is destroyed or, with a
// sequence, after a newer run of the same sequence has started; a failure reaches the sink as
// "<prefix>: " + friendlyError (an empty prefix only logs it). The returned task completes when the body ends and
// never throws; callers may ignore it (tests await it).
QCoro::Task<void> runUi(QObject* owner, MessageSink* sink, QString prefix, UiTask task,
                        LoadSequence* sequence = nullptr);

} // namespace talvoro
