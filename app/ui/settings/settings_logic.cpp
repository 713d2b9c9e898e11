/*
 * Holds the rules behind the settings tabs without touching any widget: which menu entries a user
 * gets, what state a form is in, and whether typed values may be saved. SettingsFormState compares
 * edited values with loaded ones and derives the message line from that, while numbered reads keep
 * a late answer from overwriting a newer one. The check functions return the text of the first
 * failed rule, or nothing when the input is acceptable. Numbers pass through the strict parsers
 * here first, so the range checks work on values that are known to be well formed.
 */
#include "ui/settings/settings_logic.h"

#include "core/column_fit.h"
#include "core/count_coeff.h"
#include "core/identity.h"
#include "core/turkish.h"
#include "core/version.h"
#include "data/acl_repository.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// An unprivileged user gets two entries, one per section; a privileged one gets seven, four and
// three. An entry's position therefore depends on the account, so a position is meaningful only
// together with the menu it came from.
QList<SettingsSection> settingsMenu(bool privileged)
{
    SettingsSection settings{u"Ayarlar"_s, {}};
    SettingsSection admin{u"Yönetim"_s, {}};
    settings.items << SettingsItem{u"tv"_s, u"TV Ekranları"_s, u"Ekran ve makina eşleştirme"_s, SettingsTab::tvScreens};
    if (privileged) {
        settings.items << SettingsItem{u"grid_view"_s, u"Kullanıcı Ekranları"_s, u"Canlı izleme sekmeleri"_s,
                                       SettingsTab::userScreens}
                       << SettingsItem{u"tune"_s, u"Genel"_s, u"Görünüm ve yenileme"_s, SettingsTab::general}
                       << SettingsItem{u"list"_s, u"Sabit Listeler"_s, u"Duruş, fire nedenleri ve birimler"_s,
                                       SettingsTab::lists};
    }
    admin.items << SettingsItem{u"build_circle"_s, u"Veri Düzeltme"_s, u"İş kodu düzeltme (geri alınamaz)"_s,
                                SettingsTab::dataFix};
    if (privileged) {
        admin.items << SettingsItem{u"admin_panel_settings"_s, u"Yetkiler"_s, u"Kullanıcılar ve izinler"_s,
                                    SettingsTab::acl}
                    << SettingsItem{u"cloud_upload"_s, u"Paket Yayınla"_s, u"Güncelleme paketi"_s,
                                    SettingsTab::publish};
    }
    return {settings, admin};
}

QList<SettingsItem> settingsItems(const QList<SettingsSection>& sections)
{
    QList<SettingsItem> items;
    for (const SettingsSection& section : sections)
        items << section.items;
    return items;
}

// Fits a remembered position to the present menu: a stored 6 becomes 1 when only two entries are
// left, and a negative one becomes 0. An empty menu also gives 0, so the caller must still check
// for entries before using it.
int effectiveSelection(int stored, int itemCount)
{
    if (itemCount <= 0)
        return 0;
    return std::clamp(stored, 0, itemCount - 1);
}

// --- form state ---------------------------------------------------------------------------------------------

void SettingsFormState::set(const QString& key, const QVariant& value)
{
    // Any edit removes the last message, so "Kaydedildi." does not stand beside values that have
    // changed since.
    m_edited.insert(key, value);
    m_message.clear();
    m_messageIsError = false;
}

void SettingsFormState::showMessage(const QString& text, bool error)
{
    m_message = text;
    m_messageIsError = error;
}

bool SettingsFormState::dirty() const
{
    for (auto it = m_edited.cbegin(); it != m_edited.cend(); ++it) {
        // A key that was never loaded yields an invalid value here, so giving it a real value
        // counts as a change. Typing the loaded value back in makes the form clean again.
        const QVariant loaded = m_loaded.value(it.key());
        // Types differ only between a value and none; texts compare by their characters.
        if (loaded.isNull() != it.value().isNull() || loaded.typeId() != it.value().typeId() || loaded != it.value())
            return true;
    }
    return false;
}

std::optional<QString> SettingsFormState::checkText() const
{
    // An untouched form is not checked, so loaded values that break a rule raise no complaint
    // until something is edited.
    if (!dirty() || !m_check)
        return std::nullopt;
    return m_check(m_edited);
}

QString SettingsFormState::lineText() const
{
    // A failed check takes precedence over the stored message, which shows again once the input is
    // valid, provided that no edit has cleared it.
    if (const auto check = checkText())
        return *check;
    return m_message;
}

bool SettingsFormState::lineIsError() const
{
    return checkText().has_value() || (m_messageIsError && !m_message.isEmpty());
}

void SettingsFormState::revert()
{
    // The generation goes up wherever the edited values are replaced as a whole, here and after a
    // read, but not in set(), where the change comes in key by key.
    m_edited = m_loaded;
    ++m_generation;
}

// Returns the number that the caller must hand back with the result. Starting another read makes
// all earlier numbers stale.
quint64 SettingsFormState::beginRead()
{
    m_reading = true;
    return ++m_read;
}

bool SettingsFormState::readSucceeded(quint64 read, const QVariantMap& values)
{
    // With reads 1 and 2 under way, the answer to 1 is dropped and m_reading stays true until 2
    // arrives. The return value tells the caller whether the values were taken.
    if (read != m_read)
        return false;
    m_reading = false;
    m_loaded = values;
    m_edited = values;
    ++m_generation;
    m_message.clear();
    m_messageIsError = false;
    return true;
}

bool SettingsFormState::readFailed(quint64 read, const QString& errorText)
{
    if (read != m_read)
        return false;
    m_reading = false;
    // Both maps are emptied, so dirty() is false and no check can hide the error message. Values
    // from an earlier read do not survive a failed one.
    m_loaded.clear();
    m_edited.clear();
    ++m_generation;
    showMessage(u"Ayarlar okunamadı: "_s + errorText, true);
    return true;
}

void SettingsFormState::beginSave()
{
    m_saving = true;
    m_message.clear();
    m_messageIsError = false;
}

void SettingsFormState::saveSucceeded()
{
    m_saving = false;
    // The edited values become the new baseline, which makes dirty() false and lets the message
    // below show.
    m_loaded = m_edited;
    showMessage(u"Kaydedildi."_s);
}

// The edits stay as they are and the form stays dirty, so the user can correct them or save again.
void SettingsFormState::saveFailed(const QString& errorText)
{
    m_saving = false;
    showMessage(u"Kaydedilemedi: "_s + errorText, true);
}

// --- conversions and checks ---------------------------------------------------------------------------------

std::optional<qint64> parseWholeNumber(const QString& text)
{
    // Eighteen digits always fit into 64 bits, so the conversion below cannot overflow. Spaces, a
    // plus sign and decimals are refused.
    static const QRegularExpression whole(u"^-?[0-9]{1,18}$"_s);
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

std::optional<qint64> secondsToMs(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    const auto seconds = parseWholeNumber(value.toString());
    // The limit is tested before multiplying, since signed overflow would be undefined. A decimal
    // such as 1.5 has already failed in the parser.
    if (!seconds || std::abs(*seconds) > std::numeric_limits<qint64>::max() / 1000)
        return std::nullopt;
    return *seconds * 1000;
}

QString msToSeconds(qint64 ms)
{
    // Rounds to the nearest second, with halves going away from zero: 1499 gives 1, 1500 gives 2
    // and -1500 gives -2. Working on the magnitude treats both signs alike.
    const qint64 magnitude = (std::abs(ms) + 500) / 1000;
    return QString::number(ms < 0 ? -magnitude : magnitude);
}

QString formatSettingsNumber(double value)
{
    QString text;
    // Whole numbers below 1e15 are written as integers, so they never appear with an exponent.
    // Others use the shortest text that reads back as the same number: 5.0 becomes "5" and 0.25
    // becomes "0,25".
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        text = QString::number(qint64(value));
    else
        text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return text.replace(u'.', u',');
}

std::optional<double> parseDurationMin(const QString& text)
{
    // Accepts "2,5", ",5" and "5." but no sign, exponent or second separator. "1.234,5" is
    // refused, because it holds two points once the comma is replaced.
    static const QRegularExpression number(u"^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"_s);
    QString dotted = text;
    dotted.replace(u',', u'.');
    if (!number.match(dotted).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = dotted.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> checkRefresh(const QVariant& seconds)
{
    const auto ms = secondsToMs(seconds);
    // Empty and non-numeric input gets the same message as an interval below five seconds.
    if (!ms || *ms < 5000)
        return kRefreshTooShort;
    // Stored in milliseconds in an INT column.
    if (*ms > std::numeric_limits<qint32>::max())
        return kRefreshTooLong;
    return std::nullopt;
}

std::optional<QString> checkTvScreen(const QVariantMap& edited)
{
    if (edited.value(u"TEXT"_s).toString().trimmed().isEmpty())
        return u"Ekran adı boş olamaz."_s;
    return checkRefresh(edited.value(u"REFRESH"_s));
}

std::optional<QString> checkUserLive(const QVariantMap& edited)
{
    return checkRefresh(edited.value(u"INTERVAL"_s));
}

// The rules run in a fixed order and the first failure is reported, so one message shows at a
// time. A missing key reads as empty text and fails its rule.
std::optional<QString> checkGeneral(const QVariantMap& edited)
{
    // DURATION_MIN is a DECIMAL(10,3): judged as stored, rounded to milliseconds and within its digits.
    const auto duration = parseDurationMin(edited.value(u"DURATION_MIN"_s).toString());
    // A duration of 0.0004 is above zero as typed but would be stored as 0.000, so it is refused.
    if (!duration || !(storedDecimal(*duration, 3) > 0))
        return u"En kısa parça süresi sıfırdan büyük olmalı."_s;
    if (!fitsDecimal(*duration, 10, 3))
        return u"En kısa parça süresi 10.000.000 saniyeden kısa olmalı."_s;
    const auto length = parseWholeNumber(edited.value(u"PARTID_LENGTH"_s).toString());
    if (!length || *length < 1 || *length > 50)
        return u"İş kodu uzunluğu 1 ile 50 arasında olmalı."_s;
    // The thresholds are written into INT columns: a whole number must also fit there.
    const auto second = parseWholeNumber(edited.value(u"FILTER_SECOND"_s).toString());
    // The sign is not restricted: whole numbers from -2147483647 to 2147483647 pass, here and for
    // the minutes below.
    if (!second || std::abs(*second) > std::numeric_limits<int>::max())
        return u"Kısa durma süresi sayı olmalı."_s;
    const auto minute = parseWholeNumber(edited.value(u"FILTER_MINUTE"_s).toString());
    if (!minute || std::abs(*minute) > std::numeric_limits<int>::max())
        return u"En kısa bölüm süresi sayı olmalı."_s;
    return std::nullopt;
}

// --- users --------------------------------------------------------------------------------------------------

QString typedUserName(const QString& text)
{
    // The cut comes after the conversion to upper case, so the limit of 20 applies to the final
    // text.
    return simpleUpper(text).left(20);
}

std::optional<QString> newUserNameError(const QString& trimmedName, const QStringList& listedNames)
{
    if (!userNamePattern().match(trimmedName).hasMatch())
        return u"Yalnızca A-Z, rakam ve _ kullanılabilir."_s;
    // The comparison is case-sensitive, which suffices because the pattern has already refused
    // lower case letters.
    if (listedNames.contains(trimmedName))
        return trimmedName + u" kullanıcısı zaten var."_s;
    return std::nullopt;
}

QString iniLines(const QString& userName)
{
    return u"USERID = "_s + userName + u"\nUSERPASS = "_s + userPassFor(userName);
}

// --- publishing ---------------------------------------------------------------------------------------------

QString versionOf(const QString& fileName, const QString& appVersion)
{
    static const QRegularExpression threeParts(u"\\d+\\.\\d+\\.\\d+"_s);
    // Takes the first group of three numbers anywhere in the name: "setup-2.0.9.exe" gives
    // "2.0.9", and a name without one gives an empty text.
    const QRegularExpressionMatch match = threeParts.match(fileName);
    if (!match.hasMatch())
        return {};
    const QString found = match.captured(0);
    const QStringList running = appVersion.split(u'.');
    if (found == displayVersion(appVersion) && running.size() > 3)
        return running.mid(0, 3).join(u'.') + u'+' + running.at(3);
    return found;
}

std::optional<QString> publishCheck(const QString& version, const QString& minVersion)
{
    static const QRegularExpression pattern(u"^\\d+\\.\\d+\\.\\d+(\\+\\d+)?$"_s);
    const QString v = version.trimmed();
    const QString min = minVersion.trimmed();
    if (!pattern.match(v).hasMatch())
        return u"Sürümü 2.0.9 ya da 2.0.9+10 biçiminde girin."_s;
    if (!min.isEmpty() && !pattern.match(min).hasMatch())
        return u"En düşük sürümü 2.0.9 ya da 2.0.9+10 biçiminde girin."_s;
    // An empty minimum sets no limit and is not compared. A minimum equal to the published version
    // is allowed.
    if (!min.isEmpty() && compareVersions(min, v) > 0)
        return u"En düşük sürüm yayınlanan sürümden büyük olamaz."_s;
    return std::nullopt;
}

QString mebibytes(qint64 bytes)
{
    return formatFixed(double(bytes) / 1048576.0, 1);
}

// --- data fix and lookup lists ------------------------------------------------------------------------------

NewPartCode checkNewPartCode(const QString& text, int digits)
{
    // The limit of nine matches the digit pattern below; a longer code could never be typed in
    // full.
    if (digits < 1 || digits > 9)
        return {std::nullopt,
                u"Parça kodu uzunluğu (%1) 1 ile 9 arasında olmalı; Genel ayarlardan düzeltin."_s.arg(digits)};
    static const QRegularExpression onlyDigits(u"^[0-9]{1,9}$"_s);
    const QString trimmed = text.trimmed();
    if (!onlyDigits.match(trimmed).hasMatch())
        return {std::nullopt, u"Yeni parça kodunu girin."_s};
    const qint64 code = trimmed.toLongLong();
    qint64 upper = 1;
    for (int i = 0; i < digits; ++i)
        upper *= 10;
    // `upper` is ten to the power of `digits`. For four digits it is 10000, so the codes 1000 to
    // 9999 pass.
    if (code >= upper)
        return {std::nullopt, u"Yeni kod %1 haneden büyük."_s.arg(digits)};
    // Length is judged by value, not by typed characters: with four digits "0123" counts as 123
    // and is too small. With one digit the lower bound is 1, so 0 is refused.
    if (code < upper / 10)
        return {std::nullopt, u"Yeni kod %1 haneden küçük."_s.arg(digits)};
    return {code, {}};
}

int nextLookupOrder(const QList<LookupItem>& items)
{
    if (items.isEmpty())
        return 10;
    // Starting from the first item instead of zero keeps lists of negative orders right: -30 and
    // -20 give -10. The items need not be sorted.
    int largest = items.first().order;
    for (const LookupItem& item : items)
        largest = std::max(largest, item.order);
    return largest + 10;
}

std::optional<QString> lookupEntryError(const QString& trimmedName, const QString& orderText,
                                        const QStringList& takenNames)
{
    if (trimmedName.isEmpty())
        return u"Ad boş olamaz."_s;
    const QString key = caseKey(trimmedName);
    // Both sides go through caseKey(), so names that differ only in case count as duplicates. When
    // an existing entry is edited, the caller must leave its own name out of `takenNames`.
    if (std::any_of(takenNames.begin(), takenNames.end(), [&key](const QString& n) { return caseKey(n) == key; }))
        return u"Bu ad listede zaten var."_s;
    const auto order = parseWholeNumber(orderText.trimmed());
    // The parser allows up to 18 digits, so the range of int is tested separately. Negative orders
    // are accepted.
    if (!order || *order < std::numeric_limits<int>::min() || *order > std::numeric_limits<int>::max())
        return u"Sıra bir tam sayı olmalı."_s;
    return std::nullopt;
}

} // namespace talvoro
