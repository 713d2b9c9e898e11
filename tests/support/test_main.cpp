#include <QCoreApplication>
#include <QDir>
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
    // So is the temporary folder, where the update's installer is saved under a fixed name: suites side by side,
    // and test runs of other checkouts, would remove each other's.
    const QString tmp = data.filePath(QStringLiteral("tmp"));
    QDir().mkdir(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
