/*
 * Gives tests a private environment: folders of their own, a time zone for a while, and a check
 * that a folder is closed to others. The functions that set variables change the whole process, so
 * they belong before the application and its threads start.
 */
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include <ctime>

#include <unistd.h>

namespace talvoro::test {

QString sourcePath(const QString& relative)
{
    return QDir(QStringLiteral(TALVORO_SOURCE_DIR)).filePath(relative);
}

void keepUserFoldersIn(const QTemporaryDir& data)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString tmp = data.filePath(QStringLiteral("tmp"));
    // The folder must exist before TMPDIR names it, as temporary files are created inside it.
    QDir().mkdir(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void keepZoneVariable()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

QStringList sharedTempEntries()
{
    return QDir::temp().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString privateFolderProblem(const QString& file, const QStringList& before)
{
    const QFileInfo folder(QFileInfo(file).absolutePath());
    if (folder.absoluteFilePath() == QDir::temp().absolutePath())
        return QStringLiteral("the shared temp folder itself");
    // Checked before owner and permissions, which would be those of the link's target.
    if (folder.isSymLink())
        return QStringLiteral("a link");
    // The listing holds only top-level names, so a folder deeper down is not compared with it.
    if (QFileInfo(folder.absolutePath()).absoluteFilePath() == QDir::temp().absolutePath()
        && before.contains(folder.fileName()))
        return QStringLiteral("a folder that was there before: ") + folder.fileName();
    if (folder.ownerId() != ::getuid())
        return QStringLiteral("another owner");
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Mode 0700 passes, 0750 does not.
    if (folder.permissions() & others)
        return QStringLiteral("open to others");
    return {};
}

TempFolder::TempFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

void TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file");
    return f.readAll();
}

// Whether TZ was set is kept apart from its value, since an unset and an empty variable both read
// as empty bytes.
LocalZone::LocalZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    // Makes the C library take up the new value.
    tzset();
}

LocalZone::~LocalZone()
{
    if (m_had)
        qputenv("TZ", m_before);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace talvoro::test
