// How long a small statement waits behind other work on the statement queue (what a live refresh would wait).
#pragma once

#include "data/database.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace talvoro::bench {

// SELECT 1 every 20 ms until `done`; the longest answer in `longest` (ms).
inline QCoro::Task<void> probeLongestWait(AppDatabase* db, const bool* done, qint64* longest)
{
    using namespace Qt::Literals::StringLiterals;
    while (!*done) {
        QElapsedTimer t;
        t.start();
        co_await db->query(u"SELECT 1"_s);
        *longest = std::max(*longest, t.elapsed());
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

} // namespace talvoro::bench
