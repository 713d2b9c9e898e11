/*
 * Keeps one private temporary folder for the process and writes files into it. writePrivateFile
 * asks privateFileFolder at each call, which checks the remembered folder again and replaces it
 * when the check fails.
 */
#include "core/private_files.h"

#include "core/errors.h"
#include "core/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

bool stillPrivate(const QString& path)
{
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder needs its own test.
    return info.exists() && info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid()
        && (info.permissions() & kOthers) == 0;
}

} // namespace

QString privateFileFolder()
{
    static QString folder;
    if (!folder.isEmpty() && stillPrivate(folder))
        return folder;
    // mkdtemp: a new name, made with mode 0700 or not at all.
    QTemporaryDir made(QDir::temp().filePath(u"talvoro-XXXXXX"_s));
    // On this throw the destructor of made still removes its folder, because auto-removal is
    // turned off only afterwards.
    if (!made.isValid() || !stillPrivate(made.path()))
        throw AppError(u"Geçici klasör oluşturulamadı."_s);
    made.setAutoRemove(false); // the other program reads the files after we handed them over
    folder = made.path();
    return folder;
}

QString writePrivateFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(privateFileFolder()).filePath(name);
    // A returned value is the error text, so true means failure.
    if (replaceFileWhole(path, bytes))
        throw AppError(u"Geçici dosya yazılamadı."_s);
    return path;
}

} // namespace talvoro
