#pragma once

#include "data/database.h"
#include "db_test_support.h"
#include "run_task.h"
#include "spin_until.h"

#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace talvoro::test {

using namespace Qt::Literals::StringLiterals;

// The program's connection held behind a lock the test holds, as a server slow to answer: a statement of the
// program waits for the lock, and every statement sent after it waits in the queue until release().
class HeldQueue {
public:
    explicit HeldQueue(AppDatabase& db)
    {
        EXPECT_EQ(m_locker.scalar(u"SELECT GET_LOCK('talvoro_held', 0)"_s), u"1"_s);
        m_waiting.emplace(db.query(u"SELECT GET_LOCK('talvoro_held', 60) + RELEASE_LOCK('talvoro_held')"_s));
        EXPECT_TRUE(spinUntil([this] {
            return m_locker.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                   "WHERE STATE = 'User lock' AND INFO LIKE '%talvoro_held%'"_s)
                == u"1"_s;
        })) << "the program's connection waits";
    }
    ~HeldQueue() { release(); }
    HeldQueue(const HeldQueue&) = delete;
    HeldQueue& operator=(const HeldQueue&) = delete;

    // Lets the queue go on; returns once the holding statement has been answered.
    void release()
    {
        if (!m_waiting)
            return;
        m_locker.scalar(u"SELECT RELEASE_LOCK('talvoro_held')"_s);
        run(std::move(*m_waiting));
        m_waiting.reset();
    }

private:
    AdminConnection m_locker;
    std::optional<QCoro::Task<Rows>> m_waiting;
};

// A double click as the window system hands it to a widget: press, release, press with the double click, release.
// (QTest::mouseDClick alone sends only the double-click event.)
inline void doubleClick(QWidget* widget, QPoint pos = {})
{
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

} // namespace talvoro::test
