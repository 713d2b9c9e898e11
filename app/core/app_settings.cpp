#include "core/app_settings.h"

#include "core/errors.h"
#include "core/identity.h"
#include "core/install_config.h"
#include "core/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {
namespace {

const QString kSettingsFileName = QStringLiteral("SETTINGS.INI");
const QString kSettingsSection = QStringLiteral("settings");
const QString kServersSection = QStringLiteral("servers");

bool isIniSpace(char32_t c)
{
    // A UTF-8 byte-order mark at the start of the file must not spoil the first line.
    return c == 0xFEFF || QChar::isSpace(c);
}

QString iniTrimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every white-space character of Unicode lies in the BMP, so UTF-16 units suffice here.
    while (begin < end && isIniSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isIniSpace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

// Per character and the same in every locale: QString::toLower turns "İ" into two characters.
QString iniLower(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower)
        c = (c.unicode() == 0x0130) ? QChar(u'i') : c.toLower();
    return lower;
}

bool isSectionHeader(const QString& trimmedLine)
{
    return trimmedLine.size() >= 2 && trimmedLine.startsWith(u'[') && trimmedLine.endsWith(u']');
}

QString sectionName(const QString& header)
{
    return iniLower(iniTrimmed(header.mid(1, header.size() - 2)));
}

// The key of an entry line, or none when the line has no "=" after its first character.
std::optional<QString> entryKey(const QString& trimmedLine)
{
    const qsizetype eq = trimmedLine.indexOf(u'=');
    if (eq <= 0)
        return std::nullopt;
    return iniTrimmed(trimmedLine.left(eq));
}

QMutex& foldersMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<QStringList>& testFolders()
{
    static std::optional<QStringList> folders;
    return folders;
}

// Held around the whole read-modify-write, so that two writes never both start from the old text.
QMutex& writeMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

AppSettings AppSettings::load()
{
    AppSettings s;
    IniEntries settings;
    if (const std::optional<QString> path = findSettingsFile()) {
        const QString text = readTextFile(*path);
        settings = parseIni(text, kSettingsSection);
        s.m_servers = parseServers(text);
        s.m_path = path;
    }
    const auto value = [&settings](const char* key) {
        return iniValue(settings, QString::fromLatin1(key));
    };

    s.m_serverip = value("serverip").value_or(QString());
    s.m_userid = value("userid").value_or(QString());
    s.m_userValid = isUserPassValid(s.m_userid, value("userpass").value_or(QString()));
    s.m_autoUpdate = value("autoupdate") != QStringLiteral("0");
    s.m_dbuser = value("dbuser").value_or(QStringLiteral("talvoro_app"));
    if (const std::optional<QString> pass = value("dbpass"))
        s.m_dbpass = *pass;
    else
        s.m_dbpass = InstallConfig::current().defaultDbPass;
    s.m_dbname = value("dbname").value_or(QStringLiteral("Talvoro"));
    s.m_dbport = 3306;
    if (const std::optional<QString> port = value("dbport")) {
        bool ok = false;
        const int parsed = port->toInt(&ok, 10);
        if (ok)
            s.m_dbport = parsed;
    }
    return s;
}

std::optional<QString> AppSettings::readValue(const QString& key)
{
    const std::optional<QString> path = findSettingsFile();
    if (!path)
        return std::nullopt;
    return iniValue(parseIni(readTextFile(*path), kSettingsSection), iniLower(key));
}

void AppSettings::writeValue(const QString& key, const QString& value)
{
    if (const std::optional<QString> path = findSettingsFile())
        writeValueAt(*path, key, value);
}

std::optional<QString> AppSettings::readValueAt(const QString& path, const QString& key)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return iniValue(parseIni(readTextFile(path), kSettingsSection), iniLower(key));
}

void AppSettings::writeValueAt(const QString& path, const QString& key, const std::optional<QString>& value)
{
    QMutexLocker lock(&writeMutex());
    if (!QFileInfo::exists(path)) {
        // A value for a file deleted meanwhile is not stored; a key to remove is gone with it.
        if (value)
            throw Failure(u"cannot write %1: the file is gone"_s.arg(path));
        return;
    }
    const QString text = readTextFile(path);
    const QString changed = value ? setIniValue(text, key, *value) : removeIniValue(text, key);
    if (!value && changed == text)
        return; // nothing to remove: the file is left alone
    if (const std::optional<QString> error = replaceFileWhole(path, changed.toUtf8()))
        throw Failure(QStringLiteral("cannot write %1: %2").arg(path, *error));
}

QString AppSettings::removeIniValue(const QString& text, const QString& key)
{
    const QString wanted = iniLower(key);
    // Split after each LF so that every line keeps its own break.
    QStringList lines;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', from);
        const qsizetype end = lf < 0 ? text.size() : lf + 1;
        lines.append(text.mid(from, end - from));
        from = end;
    }
    std::optional<QString> current;
    QString out;
    for (const QString& raw : lines) {
        const QString line = iniTrimmed(raw);
        if (isSectionHeader(line)) {
            current = sectionName(line);
        } else if (current == kSettingsSection && !line.startsWith(u';')) {
            const std::optional<QString> lineKey = entryKey(line);
            if (lineKey && iniLower(*lineKey) == wanted)
                continue;
        }
        out += raw;
    }
    return out;
}

QString AppSettings::setIniValue(const QString& text, const QString& key, const QString& value)
{
    const bool crlf = text.contains(QStringLiteral("\r\n"));
    QStringList lines = text.split(u'\n');
    // A CR belongs to the line break only when an LF follows it, so the last line keeps its own.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(u'\r'))
            lines[i].chop(1);
    }

    const QString newLine = key + QStringLiteral(" = ") + value;
    const QString wanted = iniLower(key);
    std::optional<QString> current;
    std::optional<qsizetype> insertAt;
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = iniTrimmed(lines[i]);
        if (isSectionHeader(line)) {
            current = sectionName(line);
            if (*current == kSettingsSection)
                insertAt = i + 1;
            continue;
        }
        if (current != kSettingsSection || line.isEmpty())
            continue;
        const std::optional<QString> lineKey = entryKey(line);
        if (lineKey && iniLower(*lineKey) == wanted) {
            lines[i] = newLine;
            replaced = true;
            break;
        }
        insertAt = i + 1;
    }

    if (!replaced) {
        if (insertAt) {
            lines.insert(*insertAt, newLine);
        } else {
            // Keep a final line break final.
            const qsizetype at = lines.last().isEmpty() ? lines.size() - 1 : lines.size();
            lines.insert(at, newLine);
            lines.insert(at, QStringLiteral("[Settings]"));
        }
    }
    return lines.join(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
}

std::optional<QString> AppSettings::findSettingsFile()
{
    for (const QString& folder : searchFolders()) {
        const QString path = QDir(folder).filePath(kSettingsFileName);
        if (QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

IniEntries AppSettings::parseIni(const QString& text, const QString& section, bool lowerKeys)
{
    const QString wanted = iniLower(section);
    IniEntries entries;
    QHash<QString, qsizetype> positions;
    std::optional<QString> current;
    // Splitting at LF alone is enough: the CR of a CR LF is white space and goes with the trimming.
    for (const QString& raw : text.split(u'\n')) {
        const QString line = iniTrimmed(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (isSectionHeader(line)) {
            current = sectionName(line);
            continue;
        }
        if (current != wanted)
            continue;
        std::optional<QString> key = entryKey(line);
        if (!key)
            continue;
        if (lowerKeys)
            key = iniLower(*key);
        const QString value = iniTrimmed(line.mid(line.indexOf(u'=') + 1));
        // A repeated key keeps the place of its first line and takes the later line's value.
        if (const auto it = positions.constFind(*key); it != positions.constEnd()) {
            entries[*it].second = value;
        } else {
            positions.insert(*key, entries.size());
            entries.append({*key, value});
        }
    }
    return entries;
}

IniEntries AppSettings::parseServers(const QString& text)
{
    IniEntries servers = parseIni(text, kServersSection, false);
    servers.removeIf([](const std::pair<QString, QString>& entry) { return entry.second.isEmpty(); });
    return servers;
}

std::optional<QString> AppSettings::iniValue(const IniEntries& entries, const QString& key)
{
    for (const auto& [name, value] : entries) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

QString AppSettings::readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // The byte-order mark stays in the text, so that writeValue puts it back.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Failure(QStringLiteral("%1 is not valid UTF-8").arg(path));
    return text;
}

QStringList AppSettings::searchFolders()
{
    {
        QMutexLocker lock(&foldersMutex());
        if (testFolders())
            return *testFolders();
    }
    QStringList folders;
    if (const QString exe = executableFolder(); !exe.isEmpty())
        folders.append(exe);
    // USERPROFILE is the profile folder on Windows; where it is unset, as on Linux, HOME is.
    const QString profile =
        qEnvironmentVariableIsSet("USERPROFILE") ? qEnvironmentVariable("USERPROFILE") : qEnvironmentVariable("HOME");
    if (!profile.isEmpty())
        folders.append(profile);
    return folders;
}

void AppSettings::setSearchFoldersForTesting(const QStringList& folders)
{
    QMutexLocker lock(&foldersMutex());
    testFolders() = folders;
}

void AppSettings::resetSearchFoldersForTesting()
{
    QMutexLocker lock(&foldersMutex());
    testFolders().reset();
}

} // namespace talvoro
