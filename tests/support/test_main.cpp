#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Tests run with a core application so that timers, sockets and coroutines have an event loop.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // What the program keeps in the user's data folder stays out of the home folder of whoever runs the tests.
    const QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
