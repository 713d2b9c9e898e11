#include "core/waiting_hours_file.h"

#include "core/clock.h"
#include "core/hour_list.h"
#include "core/log.h"
#include "core/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kServers = u"servers"_s;
const QString kTakenFromSettings = u"takenFromSettings"_s;
// Another copy holds the lock only while it reads and writes this small file.
constexpr int kLockWaitMs = 3000;

void logFailure(const QString& what)
{
    qCDebug(lcTalvoro).noquote() << u"Bekleyen saatlik özetler: "_s + what;
}

// The whole file: empty when there is none, none when it is there but cannot be read or is not ours to write over.
// `damaged` tells whether it was read but is no content of ours: not a passing reason, it stays so.
std::optional<QJsonObject> readFile(const QString& path, bool* damaged)
{
    *damaged = false;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QJsonObject();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logFailure(u"%1 okunamadı: %2"_s.arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        logFailure(u"%1 okunamadı: %2"_s.arg(path, file.errorString()));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        logFailure(u"%1 okunamadı: bozuk içerik"_s.arg(path));
        *damaged = true;
        return std::nullopt;
    }
    return doc.object();
}

bool lockOrLog(QLockFile& lock, const QString& path)
{
    if (lock.tryLock(kLockWaitMs))
        return true;
    logFailure(u"%1 kilitlenemedi (%2)"_s.arg(path).arg(int(lock.error())));
    return false;
}

// Moves a damaged file aside in its folder, under a name that no earlier one has, such as
// "bekleyen_ozetler.bozuk-20260310-083000.json"; gives the new name, or none when it could not be moved.
std::optional<QString> setAside(const QString& path)
{
    const QFileInfo info(path);
    const QString stem =
        info.dir().filePath(info.completeBaseName() + u".bozuk-"_s + Clock::now().toString(u"yyyyMMdd-HHmmss"_s));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString aside = n == 1 ? stem + suffix : stem + u'-' + QString::number(n) + suffix;
        if (QFileInfo::exists(aside))
            continue;
        // Never over another file: rename refuses a name that is taken.
        if (QFile::rename(path, aside)) {
            logFailure(u"%1 bozuk; %2 olarak kenara alındı"_s.arg(path, aside));
            return aside;
        }
        logFailure(u"%1 bozuk ve kenara alınamadı"_s.arg(path));
        return std::nullopt;
    }
}

// The hours of a server's entry by mark; `beyond`, when given, gets each mark's pieces out of reach now, to write back.
MarkedHours serverHours(const QJsonObject& whole, const QString& server, QMap<QString, QString>* beyond = nullptr)
{
    const QJsonValue entry = whole.value(kServers).toObject().value(server);
    if (entry.isUndefined())
        return {};
    if (!entry.isObject()) {
        logFailure(u"%1 için kayıt okunamadı, atlandı"_s.arg(server));
        return {};
    }
    MarkedHours hours;
    const QJsonObject marks = entry.toObject();
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        if (!it.value().isString()) {
            logFailure(u"%1 için okunamayan kayıt atlandı: %2"_s.arg(server, it.key()));
            continue;
        }
        const StoredHours read = readStoredHours(it.value().toString());
        if (!read.hours.isEmpty())
            hours.insert(it.key(), read.hours);
        if (beyond && !read.beyond.isEmpty())
            beyond->insert(it.key(), read.beyond);
    }
    return hours;
}

} // namespace

QString newHourMark()
{
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

QList<QDateTime> allHours(const MarkedHours& hours)
{
    QList<QDateTime> all;
    for (const QList<QDateTime>& list : hours)
        all.append(list);
    return mergeHours(all, {});
}

void addMarked(MarkedHours& to, const MarkedHours& more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        to[it.key()] = mergeHours(to.value(it.key()), it.value());
}

void removeMarked(MarkedHours& from, const MarkedHours& gone)
{
    for (auto it = gone.begin(); it != gone.end(); ++it) {
        const auto found = from.find(it.key());
        if (found == from.end())
            continue;
        *found = withoutHours(*found, it.value());
        if (found->isEmpty())
            from.erase(found);
    }
}

namespace {

QMutex& testFolderMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& testFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void WaitingHoursFile::setFolderForTesting(const QString& folder)
{
    const QMutexLocker lock(&testFolderMutex());
    testFolder() = folder;
}

QString WaitingHoursFile::defaultPath()
{
    QString folder;
    {
        const QMutexLocker lock(&testFolderMutex());
        folder = testFolder();
    }
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(u"bekleyen_ozetler.json"_s);
}

std::optional<QJsonObject> WaitingHoursFile::readLocked()
{
    bool damaged = false;
    std::optional<QJsonObject> whole = readFile(m_path, &damaged);
    if (whole || !damaged)
        return whole;
    // Its hours cannot be read by anyone: set aside where they can still be looked at, and a new file begins.
    const std::optional<QString> aside = setAside(m_path);
    if (!aside)
        return std::nullopt;
    if (m_onSetAside)
        m_onSetAside(*aside);
    return QJsonObject();
}

std::optional<QJsonObject> WaitingHoursFile::readWhole()
{
    bool damaged = false;
    std::optional<QJsonObject> whole = readFile(m_path, &damaged);
    if (whole || !damaged)
        return whole;
    // Again under the lock, so that two copies do not both set it aside, nor the second a file the first began.
    QLockFile lock(m_path + u".lock"_s);
    if (!lockOrLog(lock, m_path))
        return std::nullopt;
    return readLocked();
}

std::optional<MarkedHours> WaitingHoursFile::read(const QString& server)
{
    const std::optional<QJsonObject> whole = readWhole();
    if (!whole)
        return std::nullopt;
    return serverHours(*whole, server);
}

std::optional<QString> WaitingHoursFile::takenFromSettings(const QString& host)
{
    const std::optional<QJsonObject> whole = readWhole();
    const QJsonValue taken = whole ? whole->value(kTakenFromSettings).toObject().value(host) : QJsonValue();
    if (!taken.isString())
        return std::nullopt;
    return taken.toString();
}

std::optional<MarkedHours> WaitingHoursFile::update(const QString& server, const MarkedHours& add,
                                                    const MarkedHours& remove, const QString& host,
                                                    const std::optional<QString>& takenText)
{
    if (m_path.isEmpty()) {
        logFailure(u"uygulama veri klasörü yok"_s);
        return std::nullopt;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        logFailure(u"%1 klasörü oluşturulamadı"_s.arg(folder));
        return std::nullopt;
    }
    QLockFile lock(m_path + u".lock"_s);
    if (!lockOrLog(lock, m_path))
        return std::nullopt;
    // Read again under the lock: what another copy wrote since is kept. A file that cannot be read now is not
    // written over, or its hours would be lost; a damaged one is set aside first.
    std::optional<QJsonObject> whole = readLocked();
    if (!whole)
        return std::nullopt;
    // Hours still to come as of this computer's clock are written back as they were: a clock set behind for a while
    // loses none of them.
    QMap<QString, QString> beyond;
    MarkedHours hours = serverHours(*whole, server, &beyond);
    addMarked(hours, add);
    removeMarked(hours, remove);

    QJsonObject marks;
    for (auto it = hours.begin(); it != hours.end(); ++it)
        marks.insert(it.key(), hourListText(it.value()));
    for (auto it = beyond.begin(); it != beyond.end(); ++it) {
        const QString inReach = marks.value(it.key()).toString();
        marks.insert(it.key(), inReach.isEmpty() ? it.value() : inReach + u", "_s + it.value());
    }
    QJsonObject servers = whole->value(kServers).toObject();
    if (marks.isEmpty())
        servers.remove(server);
    else
        servers.insert(server, marks);
    whole->insert(kServers, servers);
    if (takenText) {
        QJsonObject taken = whole->value(kTakenFromSettings).toObject();
        taken.insert(host, *takenText);
        whole->insert(kTakenFromSettings, taken);
    }
    if (const std::optional<QString> error =
            replaceFileWhole(m_path, QJsonDocument(*whole).toJson(QJsonDocument::Indented))) {
        logFailure(u"%1 yazılamadı: %2"_s.arg(m_path, *error));
        return std::nullopt;
    }
    return hours;
}

} // namespace talvoro
