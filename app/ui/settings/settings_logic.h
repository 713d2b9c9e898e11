#pragma once

#include "data/lookup_repository.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// Plain logic of the settings page: no widgets, no database.
namespace talvoro {

enum class SettingsTab { tvScreens, userScreens, general, lists, dataFix, acl, publish };

struct SettingsItem {
    QString icon; // icon name of the icon font
    QString title;
    QString subtitle;
    SettingsTab tab;
};

struct SettingsSection {
    QString title;
    QList<SettingsItem> items;
};

// The two sections of the menu; the administration items only for the privileged account.
QList<SettingsSection> settingsMenu(bool privileged);
// All items of the sections in menu order, numbered from 0.
QList<SettingsItem> settingsItems(const QList<SettingsSection>& sections);
// The stored selection clamped into the items; the stored number itself stays as it is.
int effectiveSelection(int stored, int itemCount);

// The state of a settings form: values as read and as edited (texts for fields, bools for switches, a null
// QVariant for none), the outcome line and whether a read or save is under way. The concrete form supplies the
// check. A key exists in the edited values only when the read produced it; its field is disabled otherwise.
class SettingsFormState {
public:
    using Check = std::function<std::optional<QString>(const QVariantMap& edited)>;
    explicit SettingsFormState(Check check) : m_check(std::move(check)) {}

    const QVariantMap& loaded() const { return m_loaded; }
    const QVariantMap& edited() const { return m_edited; }
    QVariant value(const QString& key) const { return m_edited.value(key); }
    bool saving() const { return m_saving; }
    bool reading() const { return m_reading; }
    int generation() const { return m_generation; }
    const QString& message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }

    // A field can be used while nothing is read or saved and its key was read.
    bool fieldEnabled(const QString& key) const { return !m_saving && !m_reading && m_edited.contains(key); }
    void set(const QString& key, const QVariant& value);
    void showMessage(const QString& text, bool error = false);

    bool dirty() const;
    // The form's check, only once something was changed.
    std::optional<QString> checkText() const;
    QString lineText() const;
    bool lineIsError() const;
    bool revertVisible() const { return dirty(); }
    bool revertEnabled() const { return !m_saving && !m_reading; }
    bool saveEnabled() const { return !m_saving && !m_reading && dirty() && !checkText(); }
    // "Geri al": the loaded values again, fields made afresh; the message stays.
    void revert();

    // A read of a (new) subject starts: fields and buttons are disabled until it ends, so a save cannot write
    // the previous subject's values under the new one. Returns the read's number; a later read overtakes it.
    quint64 beginRead();
    // False (and nothing changed) when the read was overtaken.
    bool readSucceeded(quint64 read, const QVariantMap& values);
    // The values of the previous subject are dropped: every field stays disabled.
    bool readFailed(quint64 read, const QString& errorText);

    void beginSave();
    void saveSucceeded();
    void saveFailed(const QString& errorText);

private:
    Check m_check;
    QVariantMap m_loaded;
    QVariantMap m_edited;
    bool m_saving = false;
    bool m_reading = false;
    quint64 m_read = 0;
    int m_generation = 0;
    QString m_message;
    bool m_messageIsError = false;
};

// Whole seconds as typed ("5") to milliseconds (5000); none for anything but a whole number.
std::optional<qint64> secondsToMs(const QVariant& value);
// Milliseconds to whole seconds, halves away from zero: 1499 gives "1", 2500 gives "3".
QString msToSeconds(qint64 ms);
// A decimal number as the general form shows it: "2", "0,75".
QString formatSettingsNumber(double value);
// The typed shortest part time ("1,5", ".5", "5."); none when it is not a number.
std::optional<double> parseDurationMin(const QString& text);
// A whole number as typed (digits with an optional leading minus); none for anything else or out of range.
std::optional<qint64> parseWholeNumber(const QString& text);

inline const QString kRefreshTooShort = QString::fromUtf8("Yenileme süresi en az 5 sn olmalı.");
inline const QString kRefreshTooLong = QString::fromUtf8("Yenileme süresi en çok 2147483 sn olabilir.");
// The checks of the forms; none when the values pass.
std::optional<QString> checkRefresh(const QVariant& seconds);
std::optional<QString> checkTvScreen(const QVariantMap& edited);
std::optional<QString> checkUserLive(const QVariantMap& edited);
std::optional<QString> checkGeneral(const QVariantMap& edited);

// The user name as the add-user dialog's field turns it while typing: upper case by plain per-character rules
// (i and ı both become I) and at most 20 characters.
QString typedUserName(const QString& text);
// Why the trimmed name cannot be added (pattern, or already listed); none when it can.
std::optional<QString> newUserNameError(const QString& trimmedName, const QStringList& listedNames);
// The two lines of SETTINGS.INI that identify the user, without a final line break.
QString iniLines(const QString& userName);

// The version proposed for an installer file: its first three-part version, with the running build number after
// "+" when it is the running version.
QString versionOf(const QString& fileName, const QString& appVersion);
// The checks of a publication in order; none when they pass.
std::optional<QString> publishCheck(const QString& version, const QString& minVersion);
// A file size in mebibytes with one decimal: "5,2".
QString mebibytes(qint64 bytes);

// A new part code for the data fix: the number to write, or the message that refuses it.
struct NewPartCode {
    std::optional<qint64> code;
    QString error;
};
NewPartCode checkNewPartCode(const QString& text, int digits);

// The order offered to a new lookup entry: 10, or the largest order plus 10.
int nextLookupOrder(const QList<LookupItem>& items);
// Why the lookup dialog cannot close with these values; none when it can. A name taken in any letter case is
// refused (caseKey).
std::optional<QString> lookupEntryError(const QString& trimmedName, const QString& orderText,
                                        const QStringList& takenNames);

} // namespace talvoro
