#include "ui/ui_task.h"

#include "core/friendly_error.h"
#include "core/log.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro::detail {

void UiTaskState::check() const
{
    if (!guarded)
        return;
    if (!owner || (sequence && sequence->current() != number))
        throw TaskDropped{};
}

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

namespace {

// A sink that is an object (the shell) may go before the write ends.
class SinkRef {
public:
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

QCoro::Task<void> writeOrTellBody(QCoro::Task<void> write, QString prefix, QPointer<QObject> owner, SinkRef sink)
{
    std::optional<QString> lost;
    try {
        co_await write;
    } catch (const std::exception& e) {
        if (owner)
            throw;
        lost = writeFailureText(e, prefix);
    }
    if (lost)
        sink.tell(*lost);
}

QCoro::Task<bool> writeAndTellBody(QCoro::Task<void> write, QString prefix, SinkRef sink, bool* mayStand)
{
    std::optional<QString> failure;
    bool uncertain = false;
    try {
        co_await write;
    } catch (const std::exception& e) {
        failure = writeFailureText(e, prefix);
        uncertain = failureMayStand(e);
    }
    if (mayStand)
        *mayStand = uncertain;
    if (failure)
        sink.tell(*failure);
    co_return !failure;
}

} // namespace

QCoro::Task<void> writeOrTell(QCoro::Task<void> write, QString prefix, QObject* owner, MessageSink* sink)
{
    return writeOrTellBody(std::move(write), std::move(prefix), owner, SinkRef(sink));
}

QCoro::Task<bool> writeAndTell(QCoro::Task<void> write, QString prefix, MessageSink* sink, bool* mayStand)
{
    return writeAndTellBody(std::move(write), std::move(prefix), SinkRef(sink), mayStand);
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
    state.number = sequence ? sequence->next() : 0;
    co_await task;
}

} // namespace talvoro
