/*
 * Entry point of the widget tests: prepares the environment, then builds the application and runs
 * the suite.
 */
#include "fake_platform.h"
#include "test_env.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Widget tests need a QApplication (offscreen) and the fake platform services.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const QTemporaryDir data;
    talvoro::test::keepUserFoldersIn(data);
    talvoro::test::keepZoneVariable();
    // QApplication picks its platform as it is constructed; one already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    talvoro::test::installFakePlatform();
    return RUN_ALL_TESTS();
}
