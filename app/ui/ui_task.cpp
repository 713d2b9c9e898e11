/*
 * Carries the failure of a UI coroutine or a write to whoever can still show it. runUi fills the
 * state of the outermost body; check() then runs after each await in it, and inherit() hands owner
 * and sequence down to the tasks awaited inside, so a nest of them stops together. The write
 * helpers stand apart from that state: tryWriteBody turns an exception into a WriteFailure value,
 * and the other helpers wrap it to throw, return or shorten that value.
 */
#include "ui/ui_task.h"

#include "core/friendly_error.h"
#include "core/log.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro::detail {

void UiTaskState::check() const
{
    if (!guarded)
        return;
    // The owner is tested first because the sequence lives in it; once the owner is gone, that
    // pointer must not be read.
    if (!owner || (sequence && sequence->current() != number))
        throw TaskDropped{};
}

// Runs before the inner body starts. With reports off, fail() stores the exception, and the
// awaiter rethrows it in the caller.
void UiTaskState::inherit(const UiTaskState& caller)
{
    guarded = caller.guarded;
    reports = false;
    owner = caller.owner;
    sequence = caller.sequence;
    number = caller.number;
}

void UiTaskState::fail(std::exception_ptr failure)
{
    if (!reports) {
        error = failure;
        return;
    }
    // A write that may stand is not told under a prefix that says it failed.
    bool mayStand = false;
    // Rethrowing is how the type of an exception_ptr is found out; the catch-all keeps other kinds
    // from leaving this function.
    try {
        std::rethrow_exception(failure);
    } catch (const TaskDropped&) {
        return;
    } catch (const CommitUncertain&) {
        mayStand = true;
    } catch (...) {
    }
    // The owner went away while the failing statement ran: nobody is left to tell.
    if (!owner) {
        qCDebug(lcTalvoro).noquote() << u"dropped failure: "_s + failureText(failure);
        return;
    }
    if (prefix.isEmpty()) {
        qCDebug(lcTalvoro).noquote() << failureText(failure);
        return;
    }
    const QString text = mayStand ? friendlyError(failure) : prefix + u": "_s + friendlyError(failure);
    if (sink)
        sink->showMessage(text);
    else
        qCDebug(lcTalvoro).noquote() << text;
}

} // namespace talvoro::detail

namespace talvoro {

QString writeFailureText(const std::exception& failure, const QString& prefix)
{
    // Asked first, so a text that raise() has already wrapped in a WriteRefused does not get a
    // second prefix further up.
    if (const auto* refused = dynamic_cast<const WriteRefused*>(&failure))
        return refused->text();
    if (failureMayStand(failure))
        return friendlyError(failure);
    return prefix.isEmpty() ? friendlyError(failure) : prefix + u": "_s + friendlyError(failure);
}

bool failureMayStand(const std::exception& failure)
{
    return dynamic_cast<const CommitUncertain*>(&failure) != nullptr;
}

WriteFailure WriteFailure::caught(const std::exception& failure, const QString& prefix)
{
    // current_exception() is null outside a catch block, and raise() would then have nothing to
    // rethrow.
    return {writeFailureText(failure, prefix), failureMayStand(failure), std::current_exception()};
}

void WriteFailure::raise() const
{
    if (mayStand)
        std::rethrow_exception(error);
    throw WriteRefused(text);
}

namespace {

// A sink that is an object (the shell) may go before the write ends.
class SinkRef {
public:
    // A null m_object can mean a sink that is no QObject or one that was destroyed; m_isObject
    // tells them apart. It is initialised from m_object, so it has to stay declared after it.
    explicit SinkRef(MessageSink* sink) : m_sink(sink), m_object(dynamic_cast<QObject*>(sink)), m_isObject(m_object) {}
    void tell(const QString& text) const
    {
        if (m_sink && (!m_isObject || m_object))
            m_sink->showMessage(text);
    }

private:
    MessageSink* m_sink;
    QPointer<QObject> m_object;
    bool m_isObject;
};

// Tells a failure to the sink unless it has an owner (`owned`) that is still there to show it.
QCoro::Task<std::optional<WriteFailure>> tryWriteBody(QCoro::Task<void> write, QString prefix, bool owned,
                                                      QPointer<QObject> owner, SinkRef sink)
{
    std::optional<WriteFailure> failure;
    try {
        co_await write;
    } catch (const std::exception& e) {
        failure = WriteFailure::caught(e, prefix);
    }
    // With a live owner the failure is just returned. The sink hears it when the owner has gone or
    // when the caller named none.
    if (failure && !(owned && owner))
        sink.tell(failure->text);
    co_return failure;
}

QCoro::Task<void> writeOrTellBody(QCoro::Task<std::optional<WriteFailure>> writing, QPointer<QObject> owner)
{
    const std::optional<WriteFailure> failure = co_await writing;
    // Once the owner is gone the sink was told already, so the task ends without an exception
    // although the write failed.
    if (failure && owner)
        std::rethrow_exception(failure->error);
}

QCoro::Task<bool> writeAndTellBody(QCoro::Task<std::optional<WriteFailure>> writing)
{
    const std::optional<WriteFailure> failure = co_await writing;
    co_return !failure;
}

} // namespace

QCoro::Task<std::optional<WriteFailure>> tryWrite(QCoro::Task<void> write, QString prefix, QObject* owner,
                                                  MessageSink* sink)
{
    return tryWriteBody(std::move(write), std::move(prefix), true, owner, SinkRef(sink));
}

QCoro::Task<void> writeOrTell(QCoro::Task<void> write, QString prefix, QObject* owner, MessageSink* sink)
{
    return writeOrTellBody(tryWrite(std::move(write), std::move(prefix), owner, sink), owner);
}

QCoro::Task<std::optional<WriteFailure>> tryWriteTold(QCoro::Task<void> write, QString prefix, MessageSink* sink)
{
    return tryWriteBody(std::move(write), std::move(prefix), false, nullptr, SinkRef(sink));
}

QCoro::Task<bool> writeAndTell(QCoro::Task<void> write, QString prefix, MessageSink* sink)
{
    return writeAndTellBody(tryWriteTold(std::move(write), std::move(prefix), sink));
}

QCoro::Task<void> runUi(QObject* owner, MessageSink* sink, QString prefix, UiTask task, LoadSequence* sequence)
{
    detail::UiTaskState& state = task.state();
    state.guarded = true;
    state.reports = true;
    state.owner = owner;
    state.sink = sink;
    state.prefix = std::move(prefix);
    state.sequence = sequence;
    // Taking a number overtakes the run before: if that one holds 2 and this one gets 3, its next
    // check() finds 3 and drops it. The body is still suspended here, so the state is complete
    // before its first statement runs.
    state.number = sequence ? sequence->next() : 0;
    co_await task;
}

} // namespace talvoro
