/*
 * Checks how settings are found, parsed, edited as text and written back to disk. Tests on the
 * fixture put real SETTINGS.INI files into temporary folders that stand in for the program's
 * search folders, call AppSettings, and compare either the loaded fields or the raw bytes left in
 * the file. The tests of setIniValue and removeIniValue work on strings alone and touch no file.
 * The search folders and the current installation configuration are process-wide state, so the
 * fixture replaces them before a test and restores them afterwards. The last tests cover the
 * profile folder taken from the environment and the reading of INSTALL.INI.
 */
#include "core/app_settings.h"
#include "core/errors.h"
#include "core/identity.h"
#include "core/install_config.h"

#include "file_size_limit.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>
#include <vector>

// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the global namespace
// beside QString. Moved into talvoro it would no longer be found, and failures would show strings
// in gtest's generic form.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace talvoro {
namespace {

using test::TempFolder;

// The fixture installs this as the default database password, and Fields expects it wherever a
// file has no dbpass key.
const QString kInstallPass = "kurulum-sifresi";
// The mark as raw file bytes. Tests on decoded text use QChar(0xFEFF) in its place.
const QByteArray kBom = "\xEF\xBB\xBF";

// Two candidate folders in the order the program searches them: beside the executable, then the profile.
class SettingsFiles : public ::testing::Test {
protected:
    // The order of the list is the search order, which ExecutableFolderHidesProfileFolder relies
    // on.
    void SetUp() override
    {
        AppSettings::setSearchFoldersForTesting({exeDir.path(), profileDir.path()});
        InstallConfig::setCurrentForTesting({"SERVIS", kInstallPass});
    }
    // gtest runs this also after a failed assertion. Without the reset, later tests such as
    // SettingsSearch would still get the temporary folders from searchFolders().
    void TearDown() override
    {
        AppSettings::resetSearchFoldersForTesting();
        InstallConfig::resetCurrentForTesting();
    }

    // gtest builds a new fixture object for each test, so no test sees another's files. As
    // members, the folders are made before SetUp and outlive TearDown, so they exist as long as
    // the search points at them.
    TempFolder exeDir;
    TempFolder profileDir;
};

// Every field of AppSettings but the path; defaults are the values of a file without keys.
struct Fields {
    // The cases below name these members in designated initializers, which C++ requires in
    // declaration order, so moving a member here can break them.
    QString serverip = {};
    QString userid = {};
    // A file with neither userid nor userpass counts as valid; a userid without its matching
    // userpass does not.
    bool userValid = true;
    bool autoUpdate = true;
    QString dbuser = "talvoro_app";
    // This default comes from the installation configuration that SetUp sets, not from AppSettings
    // itself.
    QString dbpass = kInstallPass;
    QString dbname = "Talvoro";
    // Expected also when the key is present but is not a whole number, such as abc, 3307.5 or an
    // empty value.
    int dbport = 3306;
    IniEntries servers = {};
};

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. The path is left to
// the callers, because it depends on the folder and not on the file's text.
void expectFields(const AppSettings& s, const Fields& want)
{
    EXPECT_EQ(s.serverip(), want.serverip);
    EXPECT_EQ(s.userid(), want.userid);
    EXPECT_EQ(s.userValid(), want.userValid);
    EXPECT_EQ(s.autoUpdate(), want.autoUpdate);
    EXPECT_EQ(s.dbuser(), want.dbuser);
    EXPECT_EQ(s.dbpass(), want.dbpass);
    EXPECT_EQ(s.dbname(), want.dbname);
    EXPECT_EQ(s.dbport(), want.dbport);
    EXPECT_EQ(s.servers(), want.servers);
}

// Each case overwrites the same file and loads it again, then compares all fields, so a key that
// wrongly changes a second field is noticed as well.
TEST_F(SettingsFiles, LoadReadsTheFileByTheIniRules)
{
    // Derived from the user name instead of written out, so the identity cases follow userPassFor
    // if its result changes.
    const QByteArray ahmetLine = userPassFor("AHMET").toUtf8();
    struct Case {
        const char* label;
        QByteArray file;
        Fields want;
    };
    const std::vector<Case> cases = {
        {"byte-order mark and CR LF",
         kBom + "[Settings]\r\nserverip = 10.0.0.5\r\ndbport=3307\r\n",
         {.serverip = "10.0.0.5", .dbport = 3307}},
        {"LF and comments",
         "; yorum\n[Settings]\n;serverip=1.1.1.1\n  ; dbname=X\nserverip=10.0.0.5",
         {.serverip = "10.0.0.5"}},
        {"later duplicate wins, keys in any case",
         "[Settings]\nServerIP = 10.0.0.1\nSERVERIP=10.0.0.5\n",
         {.serverip = "10.0.0.5"}},
        {"section names trimmed and in any case",
         "[SETTINGS]\nserverip=h1\n[ Settings ]\ndbname=Uretim\n",
         {.serverip = "h1", .dbname = "Uretim"}},
        {"Unicode blanks around key and value",
         "[Settings]\n\t serverip\xC2\xA0=\xE3\x80\x80 10.0.0.5 \t\r\n",
         {.serverip = "10.0.0.5"}},
        {"value keeps its own equal signs", "[Settings]\ndbpass = a=b= \n", {.dbpass = "a=b="}},
        {"present empty values stay empty",
         "[Settings]\ndbuser =\ndbpass=\ndbname=\n",
         {.dbuser = "", .dbpass = "", .dbname = ""}},
        {"dbport abc", "[Settings]\ndbport = abc\n", {}},
        {"dbport with a fraction", "[Settings]\ndbport=3307.5\n", {}},
        {"dbport empty", "[Settings]\ndbport=\n", {}},
        {"keys outside [Settings] and lines starting with =",
         "serverip=before\n[Other]\nserverip=other\n[Settings]\n=serverip\nuserid\n",
         {}},
        {"autoupdate 0", "[Settings]\nautoupdate = 0\n", {.autoUpdate = false}},
        {"autoupdate false", "[Settings]\nautoupdate=false\n", {.autoUpdate = true}},
        {"autoupdate 00", "[Settings]\nautoupdate=00\n", {.autoUpdate = true}},
        {"servers keep order, case and drop empty addresses",
         "[servers]\nHat2=10.1.1.2\nYedek =\nana = 10.0.0.1\nHAT2=10.1.1.3\nHat2 = 10.1.1.9\n[Settings]\n",
         {.servers = {{"Hat2", "10.1.1.9"}, {"ana", "10.0.0.1"}, {"HAT2", "10.1.1.3"}}}},
        {"a later empty address drops the server", "[SERVERS]\nHat2=10.1.1.2\nHat2=\n", {}},
        {"valid identity line",
         "[Settings]\nuserid=AHMET\nuserpass=" + ahmetLine + "\n",
         {.userid = "AHMET", .userValid = true}},
        {"lower-case identity line",
         "[Settings]\nuserid=AHMET\nuserpass=" + ahmetLine.toLower() + "\n",
         {.userid = "AHMET", .userValid = true}},
        {"another user's line",
         "[Settings]\nuserid=MEHMET\nuserpass=" + ahmetLine + "\n",
         {.userid = "MEHMET", .userValid = false}},
        {"user without line", "[Settings]\nuserid=AHMET\n", {.userid = "AHMET", .userValid = false}},
        {"neither user nor line", "[Settings]\nserverip=h\n", {.serverip = "h", .userValid = true}},
    };
    const QString path = exeDir.file("SETTINGS.INI");
    for (const Case& c : cases) {
        // Adds the case's label to every failure below it, including those reported from inside
        // expectFields.
        SCOPED_TRACE(c.label);
        exeDir.write("SETTINGS.INI", c.file);
        const AppSettings s = AppSettings::load();
        expectFields(s, c.want);
        EXPECT_EQ(s.path(), std::optional<QString>(path));
    }
}

// A missing file is no error: load() gives the defaults, with dbpass still taken from the
// installation, and the empty path tells the caller that nothing was found.
TEST_F(SettingsFiles, WithoutFileEveryFieldHasItsMissingValue)
{
    const AppSettings s = AppSettings::load();
    EXPECT_FALSE(s.path().has_value());
    expectFields(s, {});
    EXPECT_EQ(AppSettings::readValue("serverip"), std::nullopt);
}

TEST_F(SettingsFiles, MissingDbpassWithoutInstallationDefaultIsEmpty)
{
    // Replaces the configuration from SetUp for this test; TearDown resets it as usual. With no
    // default to take over, a missing dbpass loads as empty text.
    InstallConfig::setCurrentForTesting({});
    exeDir.write("SETTINGS.INI", "[Settings]\nserverip=h\n");
    EXPECT_EQ(AppSettings::load().dbpass(), "");
}

// Begins with a file in the profile folder alone, which is then found, and adds one beside the
// executable, which takes precedence from then on.
TEST_F(SettingsFiles, ExecutableFolderHidesProfileFolder)
{
    profileDir.write("SETTINGS.INI", "[Settings]\nserverip=profile\n");
    EXPECT_EQ(AppSettings::load().serverip(), "profile");
    EXPECT_EQ(AppSettings::findSettingsFile(), std::optional<QString>(profileDir.file("SETTINGS.INI")));

    exeDir.write("SETTINGS.INI", "[Settings]\nserverip=exe\n");
    const AppSettings s = AppSettings::load();
    EXPECT_EQ(s.serverip(), "exe");
    EXPECT_EQ(s.path(), std::optional<QString>(exeDir.file("SETTINGS.INI")));

    // Writing has to pick the same file as reading. A value written to the profile file would be
    // hidden by the one beside the executable and never read back.
    AppSettings::writeValue("THEME", "grafit");
    EXPECT_EQ(profileDir.read("SETTINGS.INI"), "[Settings]\nserverip=profile\n");
    EXPECT_EQ(exeDir.read("SETTINGS.INI"), "[Settings]\nserverip=exe\nTHEME = grafit\n");
}

TEST_F(SettingsFiles, InvalidUtf8FailsAndIsNeverRewritten)
{
    // 0xC5 starts a two-byte UTF-8 sequence, but a line feed follows, so the text cannot be
    // decoded.
    const QByteArray bytes = "[Settings]\nserverip=10.0.0.5\nuserid=\xC5\n";
    exeDir.write("SETTINGS.INI", bytes);
    EXPECT_THROW(AppSettings::load(), Failure);
    // The serverip line itself is well formed; one bad byte anywhere fails the whole read.
    EXPECT_THROW(AppSettings::readValue("serverip"), Failure);
    EXPECT_THROW(AppSettings::writeValue("THEME", "grafit"), Failure);
    // Decoding with a replacement character and saving would destroy the original byte, so the
    // write has to give up before it changes the file.
    EXPECT_EQ(exeDir.read("SETTINGS.INI"), bytes);
}

// A file that exists but cannot be read must not pass for a missing one: that would give default
// values without a word, where this throws.
TEST_F(SettingsFiles, UnreadableFileFails)
{
    // A folder in the file's place exists but cannot be read as a file.
    ASSERT_TRUE(QDir(exeDir.path()).mkdir("SETTINGS.INI"));
    EXPECT_THROW(AppSettings::load(), Failure);
    EXPECT_THROW(AppSettings::readValue("serverip"), Failure);
}

TEST_F(SettingsFiles, ReadValueReadsTheFileAnewEachTime)
{
    // The same key stands in another section first, so a search that ignored sections would return
    // z.
    exeDir.write("SETTINGS.INI", "[Other]\nTHEME=z\n[Settings]\nTheme = gece-mavisi\n");
    EXPECT_EQ(AppSettings::readValue("THEME"), std::optional<QString>("gece-mavisi"));
    EXPECT_EQ(AppSettings::readValue("RAPOR_TUR"), std::nullopt);

    // Changes the file after it has been read once; a remembered value would still be gece-mavisi.
    exeDir.write("SETTINGS.INI", "[Settings]\nTHEME=grafit\n");
    EXPECT_EQ(AppSettings::readValue("theme"), std::optional<QString>("grafit"));
}

TEST(SetIniValue, SetsTheKeyInSettingsAndKeepsEverythingElse)
{
    struct Case {
        const char* label;
        QString text;
        QString result;
    };
    // An existing key is replaced at its first line, written as "THEME = y" whatever its former
    // letters or spacing. A new key goes into the last [Settings] section, after its last line
    // that is not blank, or right below the header if the section is empty. Without such a section
    // one is added at the end, and the text keeps its own ending: "A=1" without a final break ends
    // in "THEME = y" without one. New lines use the break the text already has; empty text gets
    // LF.
    const std::vector<Case> cases = {
        {"replaces a line in other letters", "[Settings]\r\nTheme=x\r\nserverip=h\r\n",
         "[Settings]\r\nTHEME = y\r\nserverip=h\r\n"},
        {"LF stays LF", "[Settings]\nTheme=x\n", "[Settings]\nTHEME = y\n"},
        {"only the first duplicate is replaced", "[Settings]\ntheme=a\ntheme=b\n", "[Settings]\nTHEME = y\ntheme=b\n"},
        {"a longer key is another key", "[Settings]\nTHEMES=1\n", "[Settings]\nTHEMES=1\nTHEME = y\n"},
        {"inserted after the last entry, before the blank line and next section",
         "[Settings]\nserverip=h\n\n[servers]\nA=1\n", "[Settings]\nserverip=h\nTHEME = y\n\n[servers]\nA=1\n"},
        {"comments count as entries", "[Settings]\na=1\n; not\n\n", "[Settings]\na=1\n; not\nTHEME = y\n\n"},
        {"into the last [Settings] section", "[Settings]\na=1\n[Other]\nb=2\n[ settings ]\nc=3\n\n",
         "[Settings]\na=1\n[Other]\nb=2\n[ settings ]\nc=3\nTHEME = y\n\n"},
        {"right after an empty section's header", "[Settings]\n[Other]\n", "[Settings]\nTHEME = y\n[Other]\n"},
        {"a later empty [Settings] takes it", "[Settings]\na=1\n[Other]\n[SETTINGS]\n\n[More]\n",
         "[Settings]\na=1\n[Other]\n[SETTINGS]\nTHEME = y\n\n[More]\n"},
        {"same key of another section untouched", "[Other]\nTHEME=z\n[Settings]\na=1\n",
         "[Other]\nTHEME=z\n[Settings]\na=1\nTHEME = y\n"},
        {"no section, final LF kept last", "[servers]\nA=1\n", "[servers]\nA=1\n[Settings]\nTHEME = y\n"},
        {"no section, no final break", "[servers]\nA=1", "[servers]\nA=1\n[Settings]\nTHEME = y"},
        {"no section, CR LF", "[servers]\r\nA=1\r\n", "[servers]\r\nA=1\r\n[Settings]\r\nTHEME = y\r\n"},
        {"empty text", "", "[Settings]\nTHEME = y\n"},
        {"byte-order mark kept", QString(QChar(0xFEFF)) + "[Settings]\nTheme=x\n",
         QString(QChar(0xFEFF)) + "[Settings]\nTHEME = y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AppSettings::setIniValue(c.text, "THEME", "y"), c.result);
    }
}

TEST(SetIniValue, LaterDuplicateStillWinsOnRead)
{
    // The set replaces the first line, while a read takes the last. The text becomes "THEME = y"
    // followed by "theme=b", so reading still gives b.
    const QString text = AppSettings::setIniValue("[Settings]\ntheme=a\ntheme=b\n", "THEME", "y");
    EXPECT_EQ(AppSettings::iniValue(AppSettings::parseIni(text, "settings"), "theme"), std::optional<QString>("b"));
}

// Removal takes every line of the key, where setIniValue replaces just the first: a duplicate left
// behind would become the value that is read.
TEST(RemoveIniValue, DropsTheKeysLinesInSettingsOnly)
{
    struct Case {
        const char* label;
        QString text;
        QString result;
    };
    // Names are compared whole, so key_ab stays, and a comment line is not a key even if it
    // contains one. Removing a last line without a break leaves the break of the line before it,
    // "b=2\n".
    const std::vector<Case> cases = {
        {"a line in other letters, CR LF kept", "[Settings]\r\nServerIP=h\r\nKey_A=1\r\ntheme=x\r\n",
         "[Settings]\r\nServerIP=h\r\ntheme=x\r\n"},
        {"every duplicate", "[Settings]\nkey_a=1\nb=2\nKEY_A = 3\n", "[Settings]\nb=2\n"},
        {"the last line without a break", "[Settings]\nb=2\nkey_a=1", "[Settings]\nb=2\n"},
        {"another section and a longer key untouched", "[Other]\nkey_a=1\n[Settings]\nkey_ab=2\n",
         "[Other]\nkey_a=1\n[Settings]\nkey_ab=2\n"},
        {"a comment naming it stays", "[Settings]\n;key_a=1\n", "[Settings]\n;key_a=1\n"},
        {"byte-order mark kept", QString(QChar(0xFEFF)) + "[Settings]\nkey_a=1\nb=2\n",
         QString(QChar(0xFEFF)) + "[Settings]\nb=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AppSettings::removeIniValue(c.text, "KEY_A"), c.result);
    }
}

// The file the program started with takes the key, whatever the search folders say; none removes it.
TEST_F(SettingsFiles, WriteValueAtWritesAndRemovesInTheGivenFile)
{
    // This folder is not among the search folders, so the file is reached by its path alone.
    TempFolder started;
    const QString path = started.file("SETTINGS.INI");
    started.write("SETTINGS.INI", "[Settings]\r\nserverip=h\r\n");
    // A file the normal search would find. It has to stay unchanged, which shows that the given
    // path decides.
    exeDir.write("SETTINGS.INI", "[Settings]\n");
    AppSettings::writeValueAt(path, "KEY_A", QString("1, 2"));
    EXPECT_EQ(started.read("SETTINGS.INI"), QByteArray("[Settings]\r\nserverip=h\r\nKEY_A = 1, 2\r\n"));
    EXPECT_EQ(AppSettings::readValueAt(path, "key_a"), std::optional<QString>("1, 2"));
    EXPECT_EQ(exeDir.read("SETTINGS.INI"), QByteArray("[Settings]\n"));
    // No value means remove. The file returns to exactly the bytes it had before the key was
    // added, CR LF included.
    AppSettings::writeValueAt(path, "KEY_A", std::nullopt);
    EXPECT_EQ(started.read("SETTINGS.INI"), QByteArray("[Settings]\r\nserverip=h\r\n"));
    EXPECT_EQ(AppSettings::readValueAt(path, "KEY_A"), std::nullopt);
    // A file gone meanwhile is not made again, and a value for it is not told as stored; a key to remove is gone.
    QFile::remove(path);
    // A value that cannot be stored has to be reported, whereas removing a key from a missing file
    // already has its result and passes quietly.
    EXPECT_THROW(AppSettings::writeValueAt(path, "KEY_A", QString("1")), Failure);
    EXPECT_NO_THROW(AppSettings::writeValueAt(path, "KEY_A", std::nullopt));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(AppSettings::readValueAt(path, "KEY_A"), std::nullopt);
}

// Compares raw bytes, since decoded text could hide a lost byte-order mark or a changed line end.
// The Turkish case shows that letters outside ASCII survive decoding and encoding.
TEST_F(SettingsFiles, WriteValueKeepsLineEndsAndByteOrderMark)
{
    struct Case {
        const char* label;
        QByteArray before;
        QByteArray after;
    };
    const std::vector<Case> cases = {
        {"CR LF", "[Settings]\r\nserverip=h\r\n", "[Settings]\r\nserverip=h\r\nTHEME = grafit\r\n"},
        {"LF", "[Settings]\nserverip=h\n", "[Settings]\nserverip=h\nTHEME = grafit\n"},
        {"byte-order mark", kBom + "[Settings]\r\nTheme=x\r\n", kBom + "[Settings]\r\nTHEME = grafit\r\n"},
        {"Turkish text", "[Settings]\nuserid=ŞÜKRÜ\n", "[Settings]\nuserid=ŞÜKRÜ\nTHEME = grafit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        exeDir.write("SETTINGS.INI", c.before);
        AppSettings::writeValue("THEME", "grafit");
        EXPECT_EQ(exeDir.read("SETTINGS.INI"), c.after);
    }
}

TEST_F(SettingsFiles, WriteValueWithoutFileCreatesNothing)
{
    // Returns without an exception when the search finds no file, unlike writeValueAt with a value
    // for a missing path.
    AppSettings::writeValue("THEME", "grafit");
    // Hidden and system entries are listed too, so a leftover temporary or lock file would also be
    // noticed.
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_TRUE(QDir(exeDir.path()).entryList(filter).isEmpty());
    EXPECT_TRUE(QDir(profileDir.path()).entryList(filter).isEmpty());
}

// The file is replaced, not rewritten in place: a reader that opened the old file still reads it whole.
TEST_F(SettingsFiles, WriteValueReplacesTheFileAtomically)
{
    const QByteArray before = "[Settings]\nserverip=h\nTHEME=x\n";
    exeDir.write("SETTINGS.INI", before);
    // Opened before the write but read after it. On POSIX systems a handle keeps the old file when
    // another is renamed over its name, so a write in place would show up in what it reads.
    QFile reader(exeDir.file("SETTINGS.INI"));
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    AppSettings::writeValue("THEME", "grafit");

    EXPECT_EQ(reader.readAll(), before);
    EXPECT_EQ(exeDir.read("SETTINGS.INI"), "[Settings]\nserverip=h\nTHEME = grafit\n");
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(exeDir.path()).entryList(filter), QStringList{"SETTINGS.INI"});
}

// A disk that fills while the file is written: the write fails and the file stays as it was, every key in it.
TEST_F(SettingsFiles, WriteValueOnAFullDiskFailsAndKeepsTheFile)
{
    const QByteArray before = "[Settings]\nserverip=10.0.0.5\nuserid=ŞÜKRÜ\n";
    exeDir.write("SETTINGS.INI", before);
    {
        // The limit equals the old size, so the new text, 15 bytes longer for the added line and
        // its break, does not fit. The block ends the object's life before the file is checked.
        const test::FileSizeLimit full(before.size());
        EXPECT_THROW(AppSettings::writeValue("THEME", "grafit"), Failure);
    }
    EXPECT_EQ(exeDir.read("SETTINGS.INI"), before);
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // A partly written temporary file must not stay behind either.
    EXPECT_EQ(QDir(exeDir.path()).entryList(filter), QStringList{"SETTINGS.INI"});
}

// A write reads the whole file, changes one key and replaces the file. If two such rounds
// overlapped, the later replacement would drop the key the other had just added.
TEST_F(SettingsFiles, ConcurrentWritesKeepEveryKey)
{
    exeDir.write("SETTINGS.INI", "[Settings]\nserverip=h\n");
    constexpr int kWrites = 50;
    // kWrites is a constant expression and needs no capture. The threads write A0 to A49 and B0 to
    // B49, so no key is written twice and a missing one was lost. An exception leaving this
    // function would end the whole test program.
    const auto writer = [](char prefix) {
        for (int i = 0; i < kWrites; ++i)
            AppSettings::writeValue(QStringLiteral("%1%2").arg(prefix).arg(i), QString::number(i));
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    // Both threads must be finished before the file is read, and destroying a thread that was not
    // joined would end the program.
    a.join();
    b.join();

    const IniEntries entries = AppSettings::parseIni(QString::fromUtf8(exeDir.read("SETTINGS.INI")), "settings");
    // The serverip line that was there plus 50 keys from each thread: 101.
    EXPECT_EQ(entries.size(), 1 + 2 * kWrites);
    // The keys were written with capital letters; looking them up in lower case relies on names
    // matching in any case.
    for (char prefix : {'a', 'b'}) {
        for (int i = 0; i < kWrites; ++i) {
            const QString key = QStringLiteral("%1%2").arg(prefix).arg(i);
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(AppSettings::iniValue(entries, key), std::optional<QString>(QString::number(i)));
        }
    }
}

TEST(SettingsSearch, ProfileFolderComesFromUserprofileElseHome)
{
    const QByteArray savedProfile = qgetenv("USERPROFILE");
    // qgetenv gives an empty array both for an unset and for an empty variable. The search tells
    // them apart, so this is needed to put the right state back.
    const bool hadProfile = qEnvironmentVariableIsSet("USERPROFILE");
    const QByteArray savedHome = qgetenv("HOME");

    struct Case {
        const char* label;
        // No value means the variable is unset and HOME is used; an empty one means it is set to
        // nothing, and then there is no profile folder even though HOME is set.
        std::optional<QByteArray> userprofile;
        QByteArray home;
        QStringList profileFolders;
    };
    const std::vector<Case> cases = {
        {"USERPROFILE set", QByteArray("/profil/ahmet"), "/home/ahmet", {"/profil/ahmet"}},
        {"USERPROFILE unset: HOME", std::nullopt, "/home/ahmet", {"/home/ahmet"}},
        {"USERPROFILE empty: no profile folder", QByteArray(), "/home/ahmet", {}},
        {"nothing set", std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.userprofile)
            qputenv("USERPROFILE", *c.userprofile);
        else
            qunsetenv("USERPROFILE");
        qputenv("HOME", c.home);
        // This test does not use the fixture, so the real search runs: the executable's folder
        // comes first in every case.
        EXPECT_EQ(AppSettings::searchFolders(), QStringList{executableFolder()} + c.profileFolders);
    }

    if (hadProfile)
        qputenv("USERPROFILE", savedProfile);
    else
        qunsetenv("USERPROFILE");
    qputenv("HOME", savedHome);
    // The comparisons above would hold even if executableFolder() returned nothing, so that is
    // ruled out here.
    EXPECT_FALSE(executableFolder().isEmpty());
}

TEST(InstallConfigFile, ReadsInstallationSection)
{
    struct Case {
        const char* label;
        // No value means INSTALL.INI is not written at all; loading then gives empty fields
        // instead of failing.
        std::optional<QByteArray> file;
        QString serviceUser;
        QString defaultDbPass;
    };
    // In "p=1;x" both signs belong to the value: the line is split at its first equal sign, and a
    // semicolon inside a value starts no comment.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, "", ""},
        {"both keys", kBom + "[Installation]\r\nServiceUser = SERVIS\r\nDefaultDbPass = p=1;x\r\n", "SERVIS", "p=1;x"},
        {"section in any case", "[ INSTALLATION ]\nserviceuser=Servis\n", "Servis", ""},
        {"other section only", "[Settings]\nserviceuser=SERVIS\ndefaultdbpass=p\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so no INSTALL.INI from an earlier case can be found.
        TempFolder folder;
        if (c.file)
            folder.write("INSTALL.INI", *c.file);
        const InstallConfig config = InstallConfig::load(folder.path());
        EXPECT_EQ(config.serviceUser, c.serviceUser);
        EXPECT_EQ(config.defaultDbPass, c.defaultDbPass);
    }

    // The byte 0xFF never occurs in UTF-8. As with the settings, a file that cannot be decoded
    // fails, while a missing one does not.
    TempFolder broken;
    broken.write("INSTALL.INI", "[Installation]\nserviceuser=\xFF\n");
    EXPECT_THROW(InstallConfig::load(broken.path()), Failure);
}

TEST(InstallConfigFile, ServiceUserMatchesExactlyAndNeverWhenUnset)
{
    struct Case {
        const char* label;
        QString configured;
        QString user;
        bool matches;
    };
    // Names must be equal to the letter, without trimming or case folding. Plain equality would
    // not be enough: an unset service user and an empty user name are both "", and that pair must
    // not match.
    const std::vector<Case> cases = {
        {"same name", "SERVIS", "SERVIS", true},        {"other case", "SERVIS", "servis", false},
        {"trailing blank", "SERVIS", "SERVIS ", false}, {"unset matches no one", "", "", false},
        {"unset and a name", "", "AHMET", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The outer parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        EXPECT_EQ((InstallConfig{c.configured, {}}).isServiceUser(c.user), c.matches);
    }
}

} // namespace
} // namespace talvoro
