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
    try {
        std::rethrow_exception(failure);
    } catch (const TaskDropped&) {
        return;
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
    const QString text = prefix + u": "_s + friendlyError(failure);
    if (sink)
        sink->showMessage(text);
    else
        qCDebug(lcTalvoro).noquote() << text;
}

} // namespace talvoro::detail

namespace talvoro {

namespace {
QCoro::Task<void> writeOrTellBody(QCoro::Task<void> write, QString prefix, QPointer<QObject> owner, MessageSink* sink,
                                  QPointer<QObject> sinkObject, bool sinkIsObject)
{
    std::optional<QString> lost;
    try {
        co_await write;
    } catch (const WriteRefused& e) {
        if (owner)
            throw;
        lost = e.text();
    } catch (const std::exception& e) {
        if (owner)
            throw;
        lost = prefix.isEmpty() ? friendlyError(e) : prefix + u": "_s + friendlyError(e);
    }
    if (lost && sink && (!sinkIsObject || sinkObject))
        sink->showMessage(*lost);
}
} // namespace

QCoro::Task<void> writeOrTell(QCoro::Task<void> write, QString prefix, QObject* owner, MessageSink* sink)
{
    // A sink that is an object (the shell) may go before the write ends.
    QObject* sinkObject = dynamic_cast<QObject*>(sink);
    return writeOrTellBody(std::move(write), std::move(prefix), owner, sink, sinkObject, sinkObject != nullptr);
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
