#include "data/update_repository.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/background_job.h"
#include "data/transaction_helpers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QThreadPool>

#include <openssl/evp.h>

#include <algorithm>
#include <coroutine>
#include <functional>
#include <memory>
#include <limits>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kPlatform = u"windows"_s;
const QString kMissingPackage = u"Güncelleme paketi sunucuda eksik. Paketi yeniden yayınlayın."_s;
const QString kCorruptPackage = u"İndirilen paket bozuk. Tekrar deneyin."_s;
const QString kStagedPartsChanged =
    u"Yüklenen parçalar eksik ya da değişmiş; başka bir yayın aynı anda sürmüş olabilir. Tekrar deneyin."_s;
// Room reserved up front for the download; a release row claiming more simply grows the buffer as it goes.
constexpr qint64 kReserveLimit = qint64(512) * 1024 * 1024;

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

AppError saveFailed(const QString& where, const QString& detail)
{
    qCDebug(lcTalvoro).noquote() << "update save failed:" << where << detail;
    return AppError(u"Güncelleme paketi %1 klasörüne kaydedilemedi."_s.arg(QDir::toNativeSeparators(where)));
}

// The database's base64 carries line breaks; anything else that is not base64 makes the slice corrupt (a character
// outside Latin-1 turns into "?", which is not base64 either).
std::optional<QByteArray> decodeSlice(const QString& text)
{
    QByteArray compact = text.toLatin1();
    const auto isSpace = [](char c) {
        return c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '\v' || c == '\f';
    };
    compact.erase(std::remove_if(compact.begin(), compact.end(), isSpace), compact.end());
    // OpenSSL's block decoder is several times faster than QByteArray's on slices of this size.
    if (compact.size() % 4 != 0 || compact.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    QByteArray decoded(compact.size() / 4 * 3, Qt::Uninitialized);
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                        reinterpret_cast<const unsigned char*>(compact.constData()), int(compact.size()));
    if (length < 0)
        return std::nullopt;
    // The block decoder counts the padding as bytes.
    const int padding = compact.endsWith("==") ? 2 : compact.endsWith('=') ? 1 : 0;
    if (length < padding)
        return std::nullopt;
    decoded.truncate(length - padding);
    return decoded;
}

// Writes the verified bytes under a temporary name beside the target, reads them back, checks the digest and only
// then renames over the target, so a crash or a failure never leaves a partial installer under its real name.
QString saveVerified(const QString& folder, const QString& name, const QByteArray& bytes, const QString& sha256)
{
    const QString target = QDir(folder).filePath(name);
    const QString temp = QDir(folder).filePath(
        u".%1.%2.part"_s.arg(name, QString::number(QRandomGenerator::system()->generate64(), 16)));
    QFile file(temp);
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw saveFailed(folder, file.errorString());

    bool kept = false;
    struct RemoveUnlessKept {
        QFile& file;
        const bool& kept;
        ~RemoveUnlessKept()
        {
            if (!kept)
                file.remove();
        }
    } cleanup{file, kept};

    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        throw saveFailed(folder, file.errorString());
    if (!file.seek(0))
        throw saveFailed(folder, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw saveFailed(folder, file.errorString());
    if (QString::fromLatin1(hash.result().toHex()) != sha256)
        throw AppError(kCorruptPackage);
    file.close();
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        throw saveFailed(folder, QString::fromLocal8Bit(strerror(errno)));
    kept = true;
    return target;
}

// The download as it grows: only the pool thread touches it while a slice is being added.
struct DownloadSink {
    QByteArray buffer;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    bool corrupt = false;
};

struct AppendSlice {
    std::shared_ptr<DownloadSink> sink;
    QString text;
    void operator()() const
    {
        const std::optional<QByteArray> slice = decodeSlice(text);
        if (!slice) {
            sink->corrupt = true;
            return;
        }
        sink->buffer.append(*slice);
        sink->hash.addData(*slice);
    }
};

struct SaveResult {
    QString path;
};

struct SaveInstaller {
    std::shared_ptr<SaveResult> result;
    std::shared_ptr<DownloadSink> sink;
    QString folder, name, sha256;
    void operator()() const { result->path = saveVerified(folder, name, sink->buffer, sha256); }
};

// Makes the staged parts the release of their version, with its one row for the platform (keeping the minimum
// version unless a new one is given).
QCoro::Task<void> switchReleaseIn(QVariantMap key, QStringList sentDigests, QVariantMap row,
                                  std::optional<QString> minVersion, DbTransaction& tx)
{
    // Another publish at the same time clears staged parts it does not own: what is staged now must be what was
    // sent, or the switch would make a release with missing or foreign parts live. Locked until the switch.
    const Rows staged = co_await tx.query(u"SELECT SHA2(DATA, 256) AS DIGEST FROM Talvoro_GUI.app_release_chunks "
                                          "WHERE PLATFORM = :PLATFORM AND VERSION = :VERSION AND PART < 0 "
                                          "ORDER BY PART DESC FOR UPDATE"_s,
                                          key);
    QStringList stagedDigests;
    for (const RowValues& stagedRow : staged)
        stagedDigests.append(stagedRow.str(u"DIGEST"_s));
    if (stagedDigests != sentDigests)
        throw AppError(kStagedPartsChanged);
    const Rows kept = co_await tx.query(u"SELECT MIN_VERSION FROM Talvoro_GUI.app_releases WHERE PLATFORM = "
                                        ":PLATFORM AND MIN_VERSION IS NOT NULL"_s,
                                        key);
    co_await tx.execute(u"DELETE FROM Talvoro_GUI.app_releases WHERE PLATFORM = :PLATFORM"_s, key);
    co_await tx.execute(u"DELETE FROM Talvoro_GUI.app_release_chunks WHERE PLATFORM = :PLATFORM AND "
                        "VERSION = :VERSION AND PART >= 0"_s,
                        key);
    co_await tx.execute(u"UPDATE Talvoro_GUI.app_release_chunks SET PART = -PART - 1 WHERE PLATFORM = :PLATFORM "
                        "AND VERSION = :VERSION AND PART < 0"_s,
                        key);
    std::optional<QString> minimum = minVersion;
    if (!minimum && !kept.isEmpty())
        minimum = kept.first().value(u"MIN_VERSION"_s);
    row.insert(u"MIN_VERSION"_s, minimum ? QVariant(*minimum) : QVariant());
    co_await tx.execute(u"INSERT INTO Talvoro_GUI.app_releases (PLATFORM, VERSION, FILE_NAME, SIZE, SHA256, "
                        "PARTS, NOTES, MIN_VERSION) VALUES (:PLATFORM, :VERSION, :FILE_NAME, :SIZE, :SHA256, "
                        ":PARTS, :NOTES, :MIN_VERSION)"_s,
                        row);
}

} // namespace

std::optional<QString> UpdateRepository::installerFileName(const QString& fileName)
{
    const qsizetype cut = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const QString name = fileName.mid(cut + 1);
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u':') || name.contains(u'/')
        || name.contains(u'\\'))
        return std::nullopt;
    return name;
}

QString UpdateRepository::updateFolder()
{
    // Per user: the system's temp folder may be shared, and nobody else may plant or swap the installer.
    const QString path = QDir(QDir::tempPath()).filePath(u"talvoro_update-%1"_s.arg(::getuid()));
    QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        throw saveFailed(path, QString::fromLocal8Bit(strerror(errno)));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw saveFailed(path, u"not a folder of this user"_s);
    if ((st.st_mode & 0077) != 0 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        throw saveFailed(path, QString::fromLocal8Bit(strerror(errno)));
    return path;
}

void UpdateRepository::verifyInstaller(const QString& path, const QString& sha256)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)
        || QString::fromLatin1(hash.result().toHex()) != sha256) {
        qCDebug(lcTalvoro).noquote() << "installer check failed:" << path << file.errorString();
        throw AppError(kCorruptPackage);
    }
}

QCoro::Task<std::optional<AppRelease>> UpdateRepository::latest()
{
    const QVariantMap p{{u"PLATFORM"_s, kPlatform}};
    const Rows rows = co_await m_db.query(u"SELECT VERSION, FILE_NAME, SIZE, SHA256, PARTS, NOTES FROM "
                                          "Talvoro_GUI.app_releases WHERE PLATFORM = :PLATFORM ORDER BY CREATED_AT "
                                          "DESC LIMIT 1"_s,
                                          p);
    if (rows.isEmpty())
        co_return std::nullopt;
    const RowValues& row = rows.first();
    AppRelease release;
    release.version = row.str(u"VERSION"_s);
    release.fileName = row.str(u"FILE_NAME"_s);
    release.size = row.intOf(u"SIZE"_s);
    release.sha256 = row.str(u"SHA256"_s);
    release.parts = int(row.intOf(u"PARTS"_s));
    release.notes = row.value(u"NOTES"_s);
    co_return release;
}

QCoro::Task<std::optional<QString>> UpdateRepository::minVersion()
{
    const QVariantMap p{{u"PLATFORM"_s, kPlatform}};
    std::optional<QString> result;
    try {
        const Rows rows = co_await m_db.query(u"SELECT MIN_VERSION FROM Talvoro_GUI.app_releases WHERE PLATFORM = "
                                              ":PLATFORM AND MIN_VERSION IS NOT NULL "
                                              "ORDER BY CREATED_AT DESC LIMIT 1"_s,
                                              p);
        if (!rows.isEmpty())
            result = rows.first().value(u"MIN_VERSION"_s);
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << "min version check failed:" << e.what();
        result.reset();
    }
    co_return result;
}

QCoro::Task<QString> UpdateRepository::download(AppRelease release, std::function<void(double)> progress)
{
    // Refused before anything is read: the name must not lead out of the update folder.
    const std::optional<QString> name = installerFileName(release.fileName);
    if (!name)
        throw AppError(kCorruptPackage);

    // Decoding and hashing run on a pool thread, one slice behind the statements, so the event loop only
    // waits for the database.
    auto sink = std::make_shared<DownloadSink>();
    sink->buffer.reserve(qsizetype(std::clamp<qint64>(release.size, 0, kReserveLimit)));
    std::shared_ptr<Background> pending;
    for (qint64 part = 0; part < release.parts && part * kPartBytes < release.size; ++part) {
        const qint64 length = std::min(kPartBytes, release.size - part * kPartBytes);
        for (qint64 offset = 0; offset < length; offset += kSliceBytes) {
            const QVariantMap p{
                {u"FROM"_s, offset + 1},         {u"LEN"_s, kSliceBytes}, {u"PLATFORM"_s, kPlatform},
                {u"VERSION"_s, release.version}, {u"PART"_s, part},
            };
            const Rows rows = co_await m_db.query(u"SELECT TO_BASE64(SUBSTRING(DATA, :FROM, :LEN)) AS DATA FROM "
                                                  "Talvoro_GUI.app_release_chunks WHERE PLATFORM = :PLATFORM AND "
                                                  "VERSION = :VERSION AND PART = :PART"_s,
                                                  p);
            if (pending) {
                co_await BackgroundAwaiter{pending.get()};
                if (sink->corrupt)
                    throw AppError(kCorruptPackage);
                if (progress)
                    progress(double(sink->buffer.size()) / double(release.size));
            }
            if (rows.isEmpty())
                throw ReleasePartsMissing(kMissingPackage);
            pending = startBackground(AppendSlice{sink, rows.first().str(u"DATA"_s)});
        }
    }
    if (pending) {
        co_await BackgroundAwaiter{pending.get()};
        if (sink->corrupt)
            throw AppError(kCorruptPackage);
        if (progress)
            progress(double(sink->buffer.size()) / double(release.size));
    }
    if (QString::fromLatin1(sink->hash.result().toHex()) != release.sha256)
        throw AppError(kCorruptPackage);
    auto save = std::make_shared<SaveResult>();
    auto saving = startBackground(SaveInstaller{save, sink, updateFolder(), *name, release.sha256});
    co_await BackgroundAwaiter{saving.get()};
    co_return save->path;
}

ReleaseCleanupFailed::ReleaseCleanupFailed(std::exception_ptr cause)
    : Failure(u"release published; removing the parts of other versions failed"_s), m_cause(std::move(cause))
{}

QCoro::Task<void> UpdateRepository::publish(QString version, QString fileName, QByteArray bytes,
                                            std::optional<QString> notes, std::optional<QString> minVersion,
                                            std::function<void(double)> progress)
{
    // The new parts are stored under negative numbers (part i as -(i + 1)), which no download reads: a release of the
    // same version already on the server stays whole until the switch below, during the upload and after a failed
    // one. Staged parts a failed publish left are cleared first.
    const WriteHold hold = m_db.holdWrites();
    const QVariantMap key{{u"PLATFORM"_s, kPlatform}, {u"VERSION"_s, version}};
    co_await m_db.execute(u"DELETE FROM Talvoro_GUI.app_release_chunks WHERE PLATFORM = :PLATFORM AND "
                          "VERSION = :VERSION AND PART < 0"_s,
                          key);

    const qint64 parts = (qint64(bytes.size()) + kPartBytes - 1) / kPartBytes;
    QStringList sentDigests;
    for (qint64 part = 0; part < parts; ++part) {
        QVariantMap p = key;
        p.insert(u"PART"_s, -(part + 1));
        // Encoded straight from the file's bytes: no copy of the part on the way.
        const qint64 offset = part * kPartBytes;
        const QByteArray slice =
            QByteArray::fromRawData(bytes.constData() + offset, qsizetype(std::min(kPartBytes, bytes.size() - offset)));
        p.insert(u"DATA"_s, QString::fromLatin1(slice.toBase64()));
        sentDigests.append(sha256Hex(slice));
        co_await m_db.execute(u"INSERT INTO Talvoro_GUI.app_release_chunks (PLATFORM, VERSION, PART, DATA) VALUES "
                              "(:PLATFORM, :VERSION, :PART, FROM_BASE64(:DATA))"_s,
                              p);
        if (progress)
            progress(double(part + 1) / double(parts));
    }

    // The switch: one transaction of a few statements over what is staged, made again from its first statement after a
    // deadlock (the staged parts stay as sent; the failed try's switch was rolled back whole).
    QVariantMap row = key;
    row.insert(u"FILE_NAME"_s, fileName);
    row.insert(u"SIZE"_s, qint64(bytes.size()));
    row.insert(u"SHA256"_s, sha256Hex(bytes));
    row.insert(u"PARTS"_s, parts);
    row.insert(u"NOTES"_s, notes ? QVariant(*notes) : QVariant());
    const std::function<QCoro::Task<void>(DbTransaction&)> change =
        std::bind_front(switchReleaseIn, key, sentDigests, row, minVersion);
    co_await inOneTransaction(m_db, change);

    // The release is live from here on: a failure now only leaves the other versions' parts behind.
    try {
        co_await m_db.execute(
            u"DELETE FROM Talvoro_GUI.app_release_chunks WHERE PLATFORM = :PLATFORM AND VERSION <> :VERSION"_s, key);
    } catch (...) {
        throw ReleaseCleanupFailed(std::current_exception());
    }
}

} // namespace talvoro
