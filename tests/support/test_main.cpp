#include "test_env.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Tests run with a core application so that timers, sockets and coroutines have an event loop.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const QTemporaryDir data;
    talvoro::test::keepUserFoldersIn(data);
    talvoro::test::keepZoneVariable();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
