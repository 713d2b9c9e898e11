#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace talvoro::test {

// Path of a file of the source tree (schema, fixtures).
QString sourcePath(const QString& relative);

// The entries of the shared temp folder now.
QStringList sharedTempEntries();
// Why the folder of a file handed to another program is not private: empty when it was made after `before` (a
// listing of the shared temp folder) and only its owner, this user, may enter it.
QString privateFolderProblem(const QString& file, const QStringList& before);

// Points this process's user data folder and its temporary folder into `data`, for a test main before its
// application starts: what the program keeps there stays out of the home folder of whoever runs the tests, and the
// update's installer, saved under a fixed name in the temporary folder, out of the way of suites side by side and of
// test runs of other checkouts.
void keepUserFoldersIn(const QTemporaryDir& data);

// Gives TZ, for a test main before its application starts, the value that means what its absence means
// (":/etc/localtime", to the C library and to Qt alike) when it has none: a LocalZone then only replaces its value and
// never adds an entry to the environment or takes one away while other threads read it.
void keepZoneVariable();

// A fresh temporary folder that is removed when the object goes.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// The local time zone is `zone` (an IANA name such as "Europe/Berlin") while the object lives; the one before
// afterwards. The test main has given TZ a value (keepZoneVariable), so only that value changes.
class LocalZone {
public:
    explicit LocalZone(const char* zone);
    ~LocalZone();
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool m_had;
    QByteArray m_before;
};

} // namespace talvoro::test
