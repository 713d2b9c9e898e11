// The settings page's plain logic: menu, form state, conversions and the checks of its forms and dialogs.
#include "core/identity.h"
#include "print_qt.h"
#include "ui/settings/settings_logic.h"

#include <gtest/gtest.h>

#include <vector>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

// Runs the settings page's plain functions and its form state object on fixed inputs, with no
// database and no widget. The tests mostly loop over tables of input and expected result, where a
// missing optional stands for "no error" or "not a number". The FormStateTest cases instead drive
// one state object through a sequence: beginRead hands out a number, readSucceeded or readFailed
// gives it back, and edits, saves and reverts follow. The stream operator lets a failed check
// print the QString it was looping on.
static std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}

namespace {

// Turns a menu into a plain list, so that one comparison covers wording, order and count together.
QStringList titles(const QList<SettingsItem>& items)
{
    QStringList out;
    for (const SettingsItem& item : items)
        out << item.title;
    return out;
}

} // namespace

// settingsMenu gives the sections and settingsItems flattens them into one list; the position in
// that list is the number by which the page selects an item.
TEST(SettingsMenu, TwoItemsForEveryUserSevenForThePrivilegedAccount)
{
    const QList<SettingsSection> plain = settingsMenu(false);
    // An assertion rather than an expectation, because the next lines index the list and would
    // read past its end if it were shorter.
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(plain[0].title, u"Ayarlar"_s);
    EXPECT_EQ(plain[1].title, u"Yönetim"_s);
    EXPECT_EQ(titles(settingsItems(plain)), (QStringList{u"TV Ekranları"_s, u"Veri Düzeltme"_s}));

    const QList<SettingsItem> all = settingsItems(settingsMenu(true));
    EXPECT_EQ(titles(all),
              (QStringList{u"TV Ekranları"_s, u"Kullanıcı Ekranları"_s, u"Genel"_s, u"Sabit Listeler"_s,
                           u"Veri Düzeltme"_s, u"Yetkiler"_s, u"Paket Yayınla"_s}));
    // The position is checked against the tab as well as the title, since a right title could
    // still open the wrong tab.
    EXPECT_EQ(all[4].tab, SettingsTab::dataFix);
    EXPECT_EQ(all[6].tab, SettingsTab::publish);
}

// The result stays within 0 and count - 1: a stored 6 among 2 items gives 1, 9 among 7 gives 6,
// and -3 gives 0.
TEST(SettingsMenu, SelectionIsClampedIntoTheItems)
{
    const std::vector<std::tuple<int, int, int>> cases = {
        {0, 2, 0}, {1, 2, 1}, {6, 2, 1}, {6, 7, 6}, {9, 7, 6}, {-3, 7, 0},
    };
    for (const auto& [stored, count, expected] : cases)
        EXPECT_EQ(effectiveSelection(stored, count), expected) << stored << " of " << count;
}

TEST(SecondsAndMs, Conversions)
{
    // Only whole seconds convert, so "5" gives 5000, while an empty or null value, letters, a
    // fraction and an inner blank give nothing. The last row does parse as a 64-bit number, but
    // times 1000 it would be about 1e20, above the 64-bit limit of about 9.2e18, so it must give
    // nothing instead of wrapping round.
    const std::vector<std::pair<QVariant, std::optional<qint64>>> toMs = {
        {u"5"_s, 5000},           {u"0"_s, 0},
        {u""_s, std::nullopt},    {QVariant(), std::nullopt},
        {u"abc"_s, std::nullopt}, {u"5.5"_s, std::nullopt},
        {u"1 0"_s, std::nullopt}, {u"99999999999999999"_s, std::nullopt},
    };
    for (const auto& [value, expected] : toMs)
        EXPECT_EQ(secondsToMs(value), expected) << value.toString();

    // Halves round away from zero: 2500 gives 3, 4500 gives 5 and -1500 gives -2. Rounding halves
    // to the even number would turn 2500 into 2 and 4500 into 4, which is why both rows are here.
    const std::vector<std::pair<qint64, QString>> toSeconds = {
        {1499, u"1"_s}, {2500, u"3"_s}, {4500, u"5"_s}, {0, u"0"_s}, {7500, u"8"_s}, {499, u"0"_s}, {-1500, u"-2"_s},
    };
    for (const auto& [ms, expected] : toSeconds)
        EXPECT_EQ(msToSeconds(ms), expected) << ms;
}

TEST(GeneralForm, NumbersShownAndRead)
{
    // The text has a decimal comma and no trailing zeros, so 2.0 is shown as "2" and not as "2,0".
    EXPECT_EQ(formatSettingsNumber(2.0), u"2"_s);
    EXPECT_EQ(formatSettingsNumber(0.5), u"0,5"_s);
    EXPECT_EQ(formatSettingsNumber(0.75), u"0,75"_s);
    EXPECT_EQ(formatSettingsNumber(1.1), u"1,1"_s);

    // Comma and dot both serve as the decimal sign, and the digits on one side of it may be
    // missing. A sign and an exponent are refused although a general number parser would take
    // them. Zero is read as a number here; refusing it is left to checkGeneral.
    const std::vector<std::pair<QString, std::optional<double>>> cases = {
        {u"1,5"_s, 1.5},         {u"1.5"_s, 1.5},          {u".5"_s, 0.5},         {u"5."_s, 5.0},
        {u"0,0"_s, 0.0},         {u""_s, std::nullopt},    {u"."_s, std::nullopt}, {u"1,2,3"_s, std::nullopt},
        {u"-1"_s, std::nullopt}, {u"1e3"_s, std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseDurationMin(text), expected) << text;
}

TEST(GeneralForm, ChecksInOrderFirstFailureNamed)
{
    // The arguments stand in the order in which checkGeneral looks at the fields, so in a row with
    // several bad values the leftmost one must be named.
    const auto values = [](QString duration, QString length, QString second, QString minute) {
        return QVariantMap{{u"DURATION_MIN"_s, duration},
                           {u"PARTID_LENGTH"_s, length},
                           {u"FILTER_SECOND"_s, second},
                           {u"FILTER_MINUTE"_s, minute}};
    };
    const QString duration = u"En kısa parça süresi sıfırdan büyük olmalı."_s;
    const QString length = u"İş kodu uzunluğu 1 ile 50 arasında olmalı."_s;
    // The second row has a bad duration, length and both filters, yet only the duration is
    // reported. "0,0004" is above zero as typed but becomes 0.000 with three decimals, so it
    // counts as zero; "0,001" is the least that survives. "9999999,999" is the most that seven
    // digits before the comma and three after can hold.
    const std::vector<std::pair<QVariantMap, std::optional<QString>>> cases = {
        {values(u"1,5"_s, u"7"_s, u"0"_s, u"0"_s), std::nullopt},
        {values(u"0"_s, u"0"_s, u""_s, u""_s), duration},
        {values(u"0,0"_s, u"7"_s, u"0"_s, u"0"_s), duration},
        // DURATION_MIN is a DECIMAL(10,3): milliseconds, fewer than 10,000,000 seconds.
        {values(u"0,0004"_s, u"7"_s, u"0"_s, u"0"_s), duration},
        {values(u"0,001"_s, u"7"_s, u"0"_s, u"0"_s), std::nullopt},
        {values(u"9999999,999"_s, u"7"_s, u"0"_s, u"0"_s), std::nullopt},
        {values(u"10000000"_s, u"7"_s, u"0"_s, u"0"_s), u"En kısa parça süresi 10.000.000 saniyeden kısa olmalı."_s},
        {values(u"1"_s, u"0"_s, u""_s, u""_s), length},
        {values(u"1"_s, u"51"_s, u"1"_s, u"1"_s), length},
        {values(u"1"_s, u"1"_s, u"0"_s, u"0"_s), std::nullopt},
        {values(u"1"_s, u"50"_s, u"0"_s, u"0"_s), std::nullopt},
        {values(u"1"_s, u"7"_s, u""_s, u""_s), u"Kısa durma süresi sayı olmalı."_s},
        {values(u"1"_s, u"7"_s, u"300"_s, u""_s), u"En kısa bölüm süresi sayı olmalı."_s},
    };
    for (const auto& [edited, expected] : cases)
        EXPECT_EQ(checkGeneral(edited), expected) << edited.value(u"DURATION_MIN"_s).toString();
}

TEST(FormChecks, RefreshAndScreenName)
{
    // The name is checked before the refresh time, as the row with blanks and 4 shows. Text that
    // is no number gets the "too short" message. At the top, 2147483 s is 2147483000 ms and fits
    // under 2147483647, while 2147484 s is 2147484000 ms and does not. The last row is beyond 32
    // bits even in seconds and must still be called too long.
    const std::vector<std::pair<QVariantMap, std::optional<QString>>> cases = {
        {{{u"TEXT"_s, u"Hol"_s}, {u"REFRESH"_s, u"4"_s}}, kRefreshTooShort},
        {{{u"TEXT"_s, u"Hol"_s}, {u"REFRESH"_s, u"abc"_s}}, kRefreshTooShort},
        {{{u"TEXT"_s, u"Hol"_s}, {u"REFRESH"_s, u"5"_s}}, std::nullopt},
        {{{u"TEXT"_s, u"   "_s}, {u"REFRESH"_s, u"4"_s}}, u"Ekran adı boş olamaz."_s},
        // Milliseconds in an INT column: 2147483 s is the longest that fits.
        {{{u"TEXT"_s, u"Hol"_s}, {u"REFRESH"_s, u"2147483"_s}}, std::nullopt},
        {{{u"TEXT"_s, u"Hol"_s}, {u"REFRESH"_s, u"2147484"_s}}, kRefreshTooLong},
        {{{u"TEXT"_s, u"Hol"_s}, {u"REFRESH"_s, u"999999999999"_s}}, kRefreshTooLong},
    };
    for (const auto& [edited, expected] : cases)
        EXPECT_EQ(checkTvScreen(edited), expected) << edited.value(u"REFRESH"_s).toString();
    // The live form keeps the same two limits as the TV screen form, under the key INTERVAL
    // instead of REFRESH.
    EXPECT_EQ(checkUserLive({{u"INTERVAL"_s, u"4"_s}}), kRefreshTooShort);
    EXPECT_EQ(checkUserLive({{u"INTERVAL"_s, u"5"_s}}), std::nullopt);
    EXPECT_EQ(checkUserLive({{u"INTERVAL"_s, u"3000000"_s}}), kRefreshTooLong);
}

// Each test starts with a fresh state that has read nothing, using the live form's check.
class FormStateTest : public ::testing::Test {
protected:
    SettingsFormState state{checkUserLive};
    // The interval of 0 fails checkUserLive on purpose, which shows when the check starts to
    // speak. WORKORDER is left out on purpose too, as a field that was not read.
    const QVariantMap stored{{u"PARTID"_s, true}, {u"INTERVAL"_s, u"0"_s}};
};

TEST_F(FormStateTest, DirtyCleanAgainAndRevertKeepsTheMessage)
{
    EXPECT_FALSE(state.fieldEnabled(u"PARTID"_s)) << "nothing read yet";
    EXPECT_FALSE(state.saveEnabled());
    // An answer counts only with the number beginRead gave out for it; true means it was taken.
    // Each accepted read raises the generation, which is the sign to build the fields again.
    ASSERT_TRUE(state.readSucceeded(state.beginRead(), stored));
    EXPECT_EQ(state.generation(), 1);
    EXPECT_FALSE(state.dirty());
    EXPECT_EQ(state.checkText(), std::nullopt) << "a stored 0 s is not checked until something changes";
    EXPECT_FALSE(state.saveEnabled());

    state.set(u"INTERVAL"_s, u"07"_s);
    EXPECT_TRUE(state.dirty());
    // Dirty is a comparison with the loaded values, not a mark left by an edit, so setting the old
    // text again makes the form clean.
    state.set(u"INTERVAL"_s, u"0"_s);
    EXPECT_FALSE(state.dirty()) << "back to the loaded text";
    EXPECT_FALSE(state.revertVisible());

    // Changing one field brings the whole form under the check: the untouched interval of 0 now
    // blocks the save of a harmless switch.
    state.set(u"PARTID"_s, false);
    EXPECT_TRUE(state.dirty());
    EXPECT_EQ(state.lineText(), kRefreshTooShort) << "once changed, the check speaks";
    EXPECT_TRUE(state.lineIsError());
    EXPECT_FALSE(state.saveEnabled());
    state.set(u"INTERVAL"_s, u"5"_s);
    EXPECT_TRUE(state.saveEnabled());

    // From beginSave until saveFailed or saveSucceeded the fields are closed, so the values on
    // screen cannot drift from those being sent.
    state.beginSave();
    EXPECT_FALSE(state.fieldEnabled(u"PARTID"_s));
    EXPECT_FALSE(state.saveEnabled());
    state.saveFailed(u"Bağlantı yok"_s);
    EXPECT_EQ(state.lineText(), u"Kaydedilemedi: Bağlantı yok"_s);
    EXPECT_TRUE(state.saveEnabled()) << "the edits stay and may be saved again";

    // Revert puts the loaded values back and raises the generation from 1 to 2, because the fields
    // still show the edited text and must be filled again.
    state.revert();
    EXPECT_EQ(state.edited(), stored);
    EXPECT_EQ(state.generation(), 2) << "fields are made afresh";
    EXPECT_EQ(state.message(), u"Kaydedilemedi: Bağlantı yok"_s) << "Geri al leaves the message";

    state.set(u"INTERVAL"_s, u"6"_s);
    EXPECT_TRUE(state.message().isEmpty()) << "an edit clears it";
    state.beginSave();
    // A successful save makes the edited values the loaded ones, so the form is clean without
    // another read and the generation stays at 2.
    state.saveSucceeded();
    EXPECT_FALSE(state.dirty());
    EXPECT_EQ(state.lineText(), u"Kaydedildi."_s);
    EXPECT_FALSE(state.lineIsError());
    EXPECT_EQ(state.generation(), 2) << "fields keep their text after a save";
}

TEST_F(FormStateTest, MissingKeyDisablesItsFieldAndAFailedReadDisablesAll)
{
    // The stored map has no WORKORDER key, and a field without a loaded value stays closed while
    // the others open.
    ASSERT_TRUE(state.readSucceeded(state.beginRead(), stored));
    EXPECT_TRUE(state.fieldEnabled(u"PARTID"_s));
    EXPECT_FALSE(state.fieldEnabled(u"WORKORDER"_s)) << "not read";

    // The state still knew the values of the earlier read when this one failed. Leaving the fields
    // open would let one subject's values be saved under another.
    ASSERT_TRUE(state.readFailed(state.beginRead(), u"Kayıt yok"_s));
    EXPECT_EQ(state.lineText(), u"Ayarlar okunamadı: Kayıt yok"_s);
    EXPECT_TRUE(state.lineIsError());
    EXPECT_FALSE(state.fieldEnabled(u"PARTID"_s)) << "the previous subject's values cannot be saved";
    EXPECT_FALSE(state.saveEnabled());
}

TEST_F(FormStateTest, WhileANewSubjectIsReadNothingCanBeSavedAndTheLastSubjectWins)
{
    // The form starts out changed and ready to save, so the closed buttons below can come only
    // from the new read.
    ASSERT_TRUE(state.readSucceeded(state.beginRead(), stored));
    state.set(u"INTERVAL"_s, u"9"_s);
    ASSERT_TRUE(state.saveEnabled());

    // Two reads start with no answer between them; the second number makes the first one out of
    // date.
    const quint64 first = state.beginRead();
    const quint64 second = state.beginRead();
    EXPECT_FALSE(state.saveEnabled());
    EXPECT_FALSE(state.revertEnabled());
    EXPECT_FALSE(state.fieldEnabled(u"INTERVAL"_s));

    const QVariantMap last{{u"PARTID"_s, false}, {u"INTERVAL"_s, u"30"_s}};
    // The answers arrive in reverse order. The newer one is taken, and the older one returns false
    // and changes neither the loaded nor the edited values.
    EXPECT_TRUE(state.readSucceeded(second, last));
    EXPECT_FALSE(state.readSucceeded(first, stored)) << "the overtaken read arrives late and is dropped";
    EXPECT_EQ(state.edited(), last);
    EXPECT_EQ(state.loaded(), last);
    EXPECT_TRUE(state.fieldEnabled(u"INTERVAL"_s));
}

TEST(AddUser, TypedNamesAndTheirChecks)
{
    // Letters are raised without the Turkish rule for i: "şahin" becomes "ŞAHIN" with a plain I,
    // where the Turkish rule would give İ. The last row has 21 letters and loses its last one,
    // since a name holds 20.
    const std::vector<std::pair<QString, QString>> typed = {
        {u"ali_1"_s, u"ALI_1"_s},
        {u"ılık"_s, u"ILIK"_s},
        {u"şahin"_s, u"ŞAHIN"_s},
        {u"abcdefghijklmnopqrstu"_s, u"ABCDEFGHIJKLMNOPQRST"_s},
    };
    for (const auto& [in, out] : typed)
        EXPECT_EQ(typedUserName(in), out) << in;

    const QString pattern = u"Yalnızca A-Z, rakam ve _ kullanılabilir."_s;
    const QStringList listed{u"AHMET"_s};
    // A name needs 1 to 20 characters from A-Z, the digits and the underscore. The length is
    // checked here again although typedUserName already cuts it, and a well-formed name must also
    // not be in the list.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {u"ALI_1"_s, std::nullopt},
        {u"ŞAHİN"_s, pattern},
        {u"A B"_s, pattern},
        {u"A-B"_s, pattern},
        {u""_s, pattern},
        {u"ABCDEFGHIJKLMNOPQRSTU"_s, pattern},
        {u"ABCDEFGHIJKLMNOPQRST"_s, std::nullopt},
        {u"AHMET"_s, u"AHMET kullanıcısı zaten var."_s},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(newUserNameError(name, listed), expected) << name;
}

TEST(AddUser, IniLinesAreTwoLinesTheIdentityReaderAccepts)
{
    const QString text = iniLines(u"ALI_1"_s);
    // A line break at the end would give the split below a third, empty part.
    EXPECT_FALSE(text.endsWith(u'\n'));
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u"USERID = ALI_1"_s);
    ASSERT_TRUE(lines[1].startsWith(u"USERPASS = "_s));
    // "USERPASS = " is 11 characters long, so mid(11) is the value alone. The reader must accept
    // it for the name it was made for and refuse the same value for another name.
    EXPECT_TRUE(isUserPassValid(u"ALI_1"_s, lines[1].mid(11)));
    EXPECT_FALSE(isUserPassValid(u"ALI_2"_s, lines[1].mid(11)));
}

TEST(Publish, VersionOfAFileName)
{
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {u"setup-2.0.9.exe"_s, u"2.0.9.10"_s, u"2.0.9+10"_s},
        {u"setup-2.0.8.exe"_s, u"2.0.9.10"_s, u"2.0.8"_s},
        {u"setup-2.0.9.exe"_s, u"2.0.9"_s, u"2.0.9"_s},
        {u"talvoro-2.1.0-fix-2.0.9.exe"_s, u"2.0.9.10"_s, u"2.1.0"_s},
        {u"setup.exe"_s, u"2.0.9.10"_s, u""_s},
        {u"setup-2.0.exe"_s, u"2.0.9.10"_s, u""_s},
    };
    for (const auto& [file, running, expected] : cases)
        EXPECT_EQ(versionOf(file, running), expected) << file;
}

TEST(Publish, ChecksInOrder)
{
    const QString format = u"Sürümü 2.0.9 ya da 2.0.9+10 biçiminde girin."_s;
    const QString minFormat = u"En düşük sürümü 2.0.9 ya da 2.0.9+10 biçiminde girin."_s;
    const QString above = u"En düşük sürüm yayınlanan sürümden büyük olamaz."_s;
    // Blanks around the version are ignored and an empty minimum means none. The parts compare as
    // numbers: 2.0.10 is above 2.0.9+10 because 10 is above 9, and 2.0.9+9 is below 2.0.9+10, both
    // the opposite of a text comparison. A version without a build number ranks below the same
    // version with one.
    const std::vector<std::tuple<QString, QString, std::optional<QString>>> cases = {
        {u"2.0.9"_s, u""_s, std::nullopt},
        {u" 2.0.9+10 "_s, u""_s, std::nullopt},
        {u"2.0"_s, u""_s, format},
        {u"v2.0.9"_s, u""_s, format},
        {u"2.0.9-rc1"_s, u""_s, format},
        {u""_s, u""_s, format},
        {u"2.0.9"_s, u"2.0"_s, minFormat},
        {u"2.0.9"_s, u"2.0.9"_s, std::nullopt},
        {u"2.0.9"_s, u"2.0.9+10"_s, above},
        {u"2.0.9+10"_s, u"2.0.10"_s, above},
        {u"2.0.9+10"_s, u"2.0.9+9"_s, std::nullopt},
    };
    for (const auto& [version, min, expected] : cases)
        EXPECT_EQ(publishCheck(version, min), expected) << version << " / " << min;
    // 5452595 divided by 1048576 is just under 5.2, shown with one decimal and a comma.
    EXPECT_EQ(mebibytes(5452595), u"5,2"_s);
    EXPECT_EQ(mebibytes(0), u"0,0"_s);
}

TEST(DataFix, NewCodesForTheDigitCount)
{
    const QString small7 = u"Yeni kod 7 haneden küçük."_s;
    const QString big7 = u"Yeni kod 7 haneden büyük."_s;
    const QString empty = u"Yeni parça kodunu girin."_s;
    // A code must be a number of exactly N digits, so for 7 it lies between 1000000 and 9999999.
    // "0001234" has seven characters but is the number 1234 and therefore too small, and for one
    // digit 0 is too small as well. The general form accepts lengths up to 50, so a length above 9
    // can reach this check and gets its own message.
    const std::vector<std::tuple<QString, int, std::optional<qint64>, QString>> cases = {
        {u"1234567"_s, 7, 1234567, {}},
        {u"123456"_s, 7, std::nullopt, small7},
        {u"12345678"_s, 7, std::nullopt, big7},
        {u"0001234"_s, 7, std::nullopt, small7},
        {u""_s, 7, std::nullopt, empty},
        {u"abc"_s, 7, std::nullopt, empty},
        {u"0"_s, 1, std::nullopt, u"Yeni kod 1 haneden küçük."_s},
        {u"1"_s, 1, 1, {}},
        {u"9"_s, 1, 9, {}},
        {u"10"_s, 1, std::nullopt, u"Yeni kod 1 haneden büyük."_s},
        {u"100000000"_s, 9, 100000000, {}},
        {u"999999999"_s, 9, 999999999, {}},
        {u"99999999"_s, 9, std::nullopt, u"Yeni kod 9 haneden küçük."_s},
        {u"1234567"_s, 0, std::nullopt,
         u"Parça kodu uzunluğu (0) 1 ile 9 arasında olmalı; Genel ayarlardan düzeltin."_s},
        {u"1234567"_s, 50, std::nullopt,
         u"Parça kodu uzunluğu (50) 1 ile 9 arasında olmalı; Genel ayarlardan düzeltin."_s},
    };
    // Either the code or the error is filled: a good code comes with an empty error text, a
    // refused one with no code.
    for (const auto& [text, digits, code, error] : cases) {
        const NewPartCode result = checkNewPartCode(text, digits);
        EXPECT_EQ(result.code, code) << text << " N=" << digits;
        EXPECT_EQ(result.error, error) << text << " N=" << digits;
    }
}

TEST(Lookup, NextOrderAndDialogChecks)
{
    // The next order is 10 above the highest one, wherever that stands in the list: 35 and 20 give
    // 45. An empty list starts at 10, and a lone -5 gives 5, so the highest is not raised to zero
    // first.
    EXPECT_EQ(nextLookupOrder({}), 10);
    EXPECT_EQ(nextLookupOrder({LookupItem{u"a"_s, 35}, LookupItem{u"b"_s, 20}}), 45);
    EXPECT_EQ(nextLookupOrder({LookupItem{u"a"_s, -5}}), 5);

    const QStringList taken{u"arıza"_s, u"mola"_s};
    // Names are compared without regard to case or to Turkish letters, so "Ariza" with a dotted i
    // meets "arıza". The order may be negative but must be a whole number in range; the eleven
    // nines are too large, and a lone minus is no number.
    const std::vector<std::tuple<QString, QString, std::optional<QString>>> cases = {
        {u"Ayar"_s, u"-5"_s, std::nullopt},
        {u"Ayar"_s, u"10"_s, std::nullopt},
        {u""_s, u"10"_s, u"Ad boş olamaz."_s},
        {u"MOLA"_s, u"10"_s, u"Bu ad listede zaten var."_s},
        {u"ARIZA"_s, u"10"_s, u"Bu ad listede zaten var."_s}, // the capital of ı is I
        {u"Ariza"_s, u"10"_s, u"Bu ad listede zaten var."_s}, // typed without Turkish letters
        {u"Ayar"_s, u"-"_s, u"Sıra bir tam sayı olmalı."_s},
        {u"Ayar"_s, u""_s, u"Sıra bir tam sayı olmalı."_s},
        {u"Ayar"_s, u"99999999999"_s, u"Sıra bir tam sayı olmalı."_s},
    };
    for (const auto& [name, order, expected] : cases)
        EXPECT_EQ(lookupEntryError(name, order, taken), expected) << name << " / " << order;
}
