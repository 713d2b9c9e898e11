/*
 * Runs work on the global thread pool and reports its end through the event loop of the
 * application object's thread.
 */
#include "data/background_job.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace talvoro {

std::shared_ptr<Background> startBackground(std::function<void()> work)
{
    auto job = std::make_shared<Background>();
    job->work = std::move(work);
    QThreadPool::globalInstance()->start([job] {
        try {
            job->work();
        } catch (...) {
            job->error = std::current_exception();
        }
        // done and waiter are touched only in this queued call and by the awaiter, so they need no
        // lock.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [job] {
                job->done = true;
                if (auto h = std::exchange(job->waiter, {}))
                    h.resume();
            },
            Qt::QueuedConnection);
    });
    return job;
}

} // namespace talvoro
