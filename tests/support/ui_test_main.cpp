#include "fake_platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Widget tests need a QApplication (offscreen) and the fake platform services.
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
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    talvoro::test::installFakePlatform();
    return RUN_ALL_TESTS();
}
