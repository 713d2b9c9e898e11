/*
 * Supplies the installation's settings from an INI file beside the executable. The current
 * settings are read on first use and then shared by the whole process through one cached value,
 * which a mutex guards. A missing file gives the default settings.
 */
#include "core/install_config.h"

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <optional>

namespace talvoro {
namespace {

const QString kInstallFileName = QStringLiteral("INSTALL.INI");

// A local static is constructed on first use, so callers do not depend on the initialisation order
// of other files.
QMutex& currentMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<InstallConfig>& cachedCurrent()
{
    static std::optional<InstallConfig> config;
    return config;
}

} // namespace

QString executableFolder()
{
    // applicationFilePath needs a live application object; the empty result makes load() return
    // defaults.
    if (!QCoreApplication::instance())
        return QString();
    // Resolves symbolic links, so a linked executable finds the file beside its real location.
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
}

bool InstallConfig::isServiceUser(const QString& userName) const
{
    // Without the first test, an empty user name would match an unset service user.
    return !serviceUser.isEmpty() && userName == serviceUser;
}

InstallConfig InstallConfig::load()
{
    const QString folder = executableFolder();
    return folder.isEmpty() ? InstallConfig{} : load(folder);
}

InstallConfig InstallConfig::load(const QString& folder)
{
    const QString path = QDir(folder).filePath(kInstallFileName);
    if (!QFileInfo::exists(path))
        return InstallConfig{};
    const IniEntries entries = AppSettings::parseIni(AppSettings::readTextFile(path), QStringLiteral("installation"));
    InstallConfig config;
    config.serviceUser = AppSettings::iniValue(entries, QStringLiteral("serviceuser")).value_or(QString());
    config.defaultDbPass = AppSettings::iniValue(entries, QStringLiteral("defaultdbpass")).value_or(QString());
    return config;
}

InstallConfig InstallConfig::current()
{
    QMutexLocker lock(&currentMutex());
    std::optional<InstallConfig>& cached = cachedCurrent();
    // Filled once, so later edits of the file go unseen until the cache is reset.
    if (!cached) {
        try {
            cached = load();
        } catch (const Failure& e) {
            // The defaults are cached as well, so an unreadable file is tried and logged once, not
            // at every call.
            qCWarning(lcTalvoro).noquote() << "install config unreadable:" << e.text();
            cached = InstallConfig{};
        }
    }
    // Returned as a copy, made while the lock is still held.
    return *cached;
}

void InstallConfig::setCurrentForTesting(const InstallConfig& config)
{
    QMutexLocker lock(&currentMutex());
    cachedCurrent() = config;
}

void InstallConfig::resetCurrentForTesting()
{
    QMutexLocker lock(&currentMutex());
    cachedCurrent().reset();
}

} // namespace talvoro
