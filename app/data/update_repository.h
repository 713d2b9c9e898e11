#pragma once

#include "core/errors.h"
#include "data/database.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace talvoro {

// The published release of the platform, as its row reads; null texts read as "", bad numbers as 0.
struct AppRelease {
    QString version;
    QString fileName;
    qint64 size = 0;
    QString sha256; // 64 lower-case hex digits
    int parts = 0;
    std::optional<QString> notes;
};

// The release row was switched (the release is live) but removing the parts of the other versions afterwards failed;
// the next publish removes them. `cause` is that failure.
class ReleaseCleanupFailed : public Failure {
public:
    explicit ReleaseCleanupFailed(std::exception_ptr cause);
    std::exception_ptr cause() const { return m_cause; }

private:
    std::exception_ptr m_cause;
};

// A part of the release is not on the server (a later publish removed the parts of the version before).
class ReleasePartsMissing : public AppError {
public:
    using AppError::AppError;
};

// Releases stored in the database (schema Talvoro_GUI): the installer in numbered 4 MiB parts, read back in
// 64 KiB slices and checked with SHA-256.
class UpdateRepository {
public:
    static constexpr qint64 kPartBytes = 4194304;
    static constexpr qint64 kSliceBytes = 65536;

    explicit UpdateRepository(AppDatabase& db) : m_db(db) {}

    // The database server releases are published to.
    QString serverHost() const { return m_db.host(); }

    // The newest release of the platform, or none.
    QCoro::Task<std::optional<AppRelease>> latest();
    // The newest minimum version of the platform, or none; never fails (a failure gives none).
    QCoro::Task<std::optional<QString>> minVersion();

    // Downloads and verifies the installer and saves it into the user's own update folder under the last path
    // component of its file name; returns the saved file's path. Slices run as separate statements, so other
    // statements of the program run between them. Fails with AppError (missing slice, corrupt package, bad file
    // name, file not writable) or the database's error; a failure leaves no file behind.
    QCoro::Task<QString> download(AppRelease release, std::function<void(double)> progress = {});

    // Stores a release: its parts first, then, in one transaction, the platform's one row (keeping the minimum
    // version in force when none is given); afterwards the parts of every other version go. A failure of that last
    // step raises ReleaseCleanupFailed: the release is published all the same. The close of the window waits for
    // the whole of it.
    QCoro::Task<void> publish(QString version, QString fileName, QByteArray bytes, std::optional<QString> notes,
                              std::optional<QString> minVersion, std::function<void(double)> progress = {});

    // Checks the saved installer against the release's digest again; throws AppError "İndirilen paket bozuk.
    // Tekrar deneyin." when it differs or cannot be read. Called right before the installer is started.
    static void verifyInstaller(const QString& path, const QString& sha256);

    // The folder installers are saved in, made when missing: in the system's temp folder, owned by and open only
    // to the current user. Throws AppError when it cannot be made so.
    static QString updateFolder();

    // The name the installer is saved under: the last path component of FILE_NAME; none when that is empty,
    // "." or "..", or still holds ":" or a path separator.
    static std::optional<QString> installerFileName(const QString& fileName);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
