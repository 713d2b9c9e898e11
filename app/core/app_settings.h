#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace talvoro {

// Entries of one INI section, in the order of each key's first appearance; a repeated key keeps that place and
// takes the later line's value.
using IniEntries = QList<std::pair<QString, QString>>;

// The settings of this computer, read from SETTINGS.INI. Deliberately has no QDebug operator: dbpass must never
// reach the debug log.
class AppSettings {
public:
    const QString& serverip() const { return m_serverip; }
    const QString& userid() const { return m_userid; }
    bool userValid() const { return m_userValid; }
    bool autoUpdate() const { return m_autoUpdate; }
    const QString& dbuser() const { return m_dbuser; }
    const QString& dbpass() const { return m_dbpass; }
    const QString& dbname() const { return m_dbname; }
    int dbport() const { return m_dbport; }
    // Display name -> address, in file order.
    const IniEntries& servers() const { return m_servers; }
    const std::optional<QString>& path() const { return m_path; }

    // Finds and reads the file. Without a file: the missing values and no path. Throws Failure when the file
    // cannot be read or is not valid UTF-8.
    static AppSettings load();

    // Value of a [Settings] key (any letter case), read anew; none without a file or key. Throws like load.
    static std::optional<QString> readValue(const QString& key);

    // Sets one [Settings] key and replaces the file atomically; does nothing when there is no file. Calls are
    // serialised across threads. Throws Failure when the file cannot be read, decoded or written.
    static void writeValue(const QString& key, const QString& value);

    // Like readValue and writeValue, on the file at `path` (the one the program started with, so that what it
    // keeps there stays with that file); a missing file reads none and is not made: a value for it throws Failure,
    // none finds nothing to remove. Writing none removes the key.
    static std::optional<QString> readValueAt(const QString& path, const QString& key);
    static void writeValueAt(const QString& path, const QString& key, const std::optional<QString>& value);

    // The text with the key set in [Settings] (see writeValue); line ends of the input are kept.
    static QString setIniValue(const QString& text, const QString& key, const QString& value);
    // The text without the key's lines in [Settings]; everything else as it was.
    static QString removeIniValue(const QString& text, const QString& key);

    // The settings file to use, or none.
    static std::optional<QString> findSettingsFile();

    // The entries of one section (name given in lower case); keys lower-cased when lowerKeys is true.
    static IniEntries parseIni(const QString& text, const QString& section, bool lowerKeys = true);

    // [servers] with the names' letter case kept and empty addresses dropped.
    static IniEntries parseServers(const QString& text);

    // Looks a key up as given (no case folding).
    static std::optional<QString> iniValue(const IniEntries& entries, const QString& key);

    // Reads a whole file as UTF-8 (a leading byte-order mark is kept in the text). Throws Failure.
    static QString readTextFile(const QString& path);

    // Candidate folders, in order: the executable's folder, then the profile folder.
    static QStringList searchFolders();
    static void setSearchFoldersForTesting(const QStringList& folders);
    static void resetSearchFoldersForTesting();

private:
    AppSettings() = default;

    QString m_serverip;
    QString m_userid;
    bool m_userValid = true;
    bool m_autoUpdate = true;
    QString m_dbuser;
    QString m_dbpass;
    QString m_dbname;
    int m_dbport = 3306;
    IniEntries m_servers;
    std::optional<QString> m_path;
};

} // namespace talvoro
