#include "core/clock.h"
#include "core/hour_list.h"
#include "core/waiting_hours_file.h"

#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kServer = u"10.0.0.5:3306/Talvoro"_s;

QDateTime hour(int h)
{
    return wallHour(QDate(2026, 3, 10), h);
}

QStringList captured;
void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category) == "talvoro")
        captured.append(message);
}

// The program's clock is frozen: hours are read only as far as a change can have left them (core/hour_list.h), and a
// damaged file is set aside under the time.
class WaitingHoursFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setForTesting([] { return QDateTime(QDate(2026, 10, 26), QTime(12, 0, 5)); });
    }
    void TearDown() override { Clock::resetForTesting(); }
    QString path() const { return folder.file(u"veri/bekleyen_ozetler.json"_s); }

    TempFolder folder;
};

// Two copies of the program on one file: each change reads what the other wrote and keeps it. A server is its
// address, port and database: another port or database on the same address keeps a list of its own.
TEST_F(WaitingHoursFileTest, CopiesMergeAndServersKeepTheirOwn)
{
    WaitingHoursFile first(path());
    WaitingHoursFile second(path());
    ASSERT_TRUE(first.update(kServer, {{u"m1"_s, {hour(8), hour(9)}}}, {}));
    const std::optional<MarkedHours> both = second.update(kServer, {{u"m2"_s, {hour(10)}}}, {});
    const MarkedHours expected{{u"m1"_s, {hour(8), hour(9)}}, {u"m2"_s, {hour(10)}}};
    EXPECT_EQ(both, expected);
    EXPECT_EQ(first.read(kServer), expected);

    ASSERT_TRUE(first.update(u"10.0.0.5:3307/Talvoro"_s, {{u"m3"_s, {hour(8)}}}, {}));
    EXPECT_EQ(second.read(u"10.0.0.5:3307/Talvoro"_s), (MarkedHours{{u"m3"_s, {hour(8)}}}));
    EXPECT_EQ(second.read(u"10.0.0.5:3306/Deneme"_s), MarkedHours());
    EXPECT_EQ(second.read(kServer), expected);
}

// A recompute takes away only the hours it took, under their marks: the same hour added again meanwhile by the other
// copy stays; a mark left without hours goes, and a server without hours leaves the file.
TEST_F(WaitingHoursFileTest, ARecomputeTakesAwayOnlyWhatItTook)
{
    WaitingHoursFile first(path());
    WaitingHoursFile second(path());
    ASSERT_TRUE(first.update(kServer, {{u"m1"_s, {hour(8), hour(9)}}}, {}));
    ASSERT_TRUE(second.update(kServer, {{u"m2"_s, {hour(9)}}}, {}));
    EXPECT_EQ(first.update(kServer, {}, {{u"m1"_s, {hour(8), hour(9)}}}), (MarkedHours{{u"m2"_s, {hour(9)}}}));
    EXPECT_EQ(second.update(kServer, {}, {{u"m2"_s, {hour(9)}}}), MarkedHours());
    EXPECT_FALSE(QString::fromUtf8(folder.read(u"veri/bekleyen_ozetler.json"_s)).contains(kServer));
}

// A file that is there but cannot be read for now is no empty list and not damaged: it stays where it is and nothing
// is written over it, so the hours in it are read later. So it is with a folder where the file must be (which stops
// root too), and with a damaged file while another copy holds the lock: that copy sets it aside, not both.
TEST_F(WaitingHoursFileTest, AFileThatCannotBeReadForNowStaysAsItIs)
{
    struct Case {
        const char* name;
        bool folderInItsPlace;
    };
    const Case cases[] = {{"a folder where the file must be", true}, {"damaged, the lock held by another copy", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        const QString file = own.file(u"bekleyen_ozetler.json"_s);
        const QByteArray damaged = R"({"servers": {"10.0.0.5:3306/Talvoro": {"m1": "2026-03-10 08")";
        QLockFile other(file + u".lock"_s);
        if (c.folderInItsPlace) {
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            own.write(u"bekleyen_ozetler.json"_s, damaged);
            ASSERT_TRUE(other.tryLock(0));
        }
        WaitingHoursFile store(file);
        QStringList told;
        store.onSetAside([&told](const QString& aside) { told.append(aside); });
        EXPECT_EQ(store.read(kServer), std::nullopt);
        EXPECT_EQ(store.update(kServer, {{u"m2"_s, {hour(9)}}}, {}), std::nullopt);
        if (c.folderInItsPlace) {
            EXPECT_EQ(store.update(kServer, {}, {{u"m1"_s, {hour(8)}}}), std::nullopt);
            EXPECT_TRUE(QFileInfo(file).isDir());
        } else {
            EXPECT_EQ(own.read(u"bekleyen_ozetler.json"_s), damaged);
        }
        EXPECT_EQ(QDir(own.path()).entryList({u"*bozuk*"_s}), QStringList());
        EXPECT_TRUE(told.isEmpty());
    }
}

// A file whose content is damaged gives its hours to no one: it is moved aside in its folder under a name of its own,
// never over one set aside before, whether a read or a write meets it; the new name is told once, and a new file
// keeps the hours from then on.
TEST_F(WaitingHoursFileTest, ADamagedFileIsSetAsideAndANewOneBegins)
{
    struct Case {
        const char* name;
        QByteArray damaged;
        bool metByAWrite;
        QString aside;
    };
    const Case cases[] = {
        {"cut short, met by a read", R"({"servers": {"10.0.0.5:3306/Talvoro": {"m1": "2026-03-10 08")", false,
         u"bekleyen_ozetler.bozuk-20261026-120005.json"_s},
        {"no object, met by a write in the same second", "[\"2026-03-10 08\"]", true,
         u"bekleyen_ozetler.bozuk-20261026-120005-2.json"_s},
        {"empty, met by a read", "", false, u"bekleyen_ozetler.bozuk-20261026-120005-3.json"_s},
    };
    ASSERT_TRUE(QDir().mkpath(folder.file(u"veri"_s)));
    WaitingHoursFile store(path());
    QStringList told;
    store.onSetAside([&told](const QString& aside) { told.append(aside); });
    const MarkedHours added{{u"m2"_s, {hour(9)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        folder.write(u"veri/bekleyen_ozetler.json"_s, c.damaged);
        if (!c.metByAWrite) {
            EXPECT_EQ(store.read(kServer), MarkedHours());
        }
        EXPECT_EQ(store.update(kServer, added, {}), added);
        EXPECT_EQ(told, QStringList{folder.file(u"veri/"_s + c.aside)});
        EXPECT_EQ(folder.read(u"veri/"_s + c.aside), c.damaged);
        EXPECT_EQ(WaitingHoursFile(path()).read(kServer), added) << "the new file";
        ASSERT_TRUE(QFile::remove(path()));
    }
}

// Where no folder can be made (its path passes through a file) nothing is stored and the write says so; there is
// nothing to read either.
TEST_F(WaitingHoursFileTest, AFolderThatCannotBeMadeStoresNothing)
{
    folder.write(u"veri"_s, "a file, not a folder");
    WaitingHoursFile store(path());
    EXPECT_EQ(store.update(kServer, {{u"m1"_s, {hour(8)}}}, {}), std::nullopt);
    EXPECT_EQ(store.read(kServer), MarkedHours());
    EXPECT_EQ(WaitingHoursFile(QString()).update(kServer, {{u"m1"_s, {hour(8)}}}, {}), std::nullopt);
}

// Entries that cannot be hours a change left are left out with a line in the debug log; the rest is read.
TEST_F(WaitingHoursFileTest, EntriesThatCannotBeHoursAreLeftOutWithALogLine)
{
    folder.write(u"bekleyen_ozetler.json"_s,
                 R"({"servers": {"10.0.0.5:3306/Talvoro": {"m1": "2026-03-10 08+43920", "m2": 5,
                     "m3": "2026-03-10 09, bozuk"}, "10.0.0.6:3306/Talvoro": "bozuk"}})");
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    WaitingHoursFile store(folder.file(u"bekleyen_ozetler.json"_s));
    const std::optional<MarkedHours> read = store.read(kServer);
    const std::optional<MarkedHours> other = store.read(u"10.0.0.6:3306/Talvoro"_s);
    qInstallMessageHandler(previous);
    EXPECT_EQ(read, (MarkedHours{{u"m3"_s, {hour(9)}}}));
    EXPECT_EQ(other, MarkedHours());
    EXPECT_EQ(captured,
              (QStringList{u"Bekleyen saatlik özet atlandı (bir değişikliğin saatlerinden uzun): 2026-03-10 08+43920"_s,
                           u"Bekleyen saatlik özetler: 10.0.0.5:3306/Talvoro için okunamayan kayıt atlandı: m2"_s,
                           u"Bekleyen saatlik özet atlandı (okunamadı): bozuk"_s,
                           u"Bekleyen saatlik özetler: 10.0.0.6:3306/Talvoro için kayıt okunamadı, atlandı"_s}));
}

// A computer clock set behind reads none of the kept hours it takes for hours still to come, and a write made
// meanwhile (a change added an hour, a recompute took away what it did) keeps them in the file: under the right clock
// again they are read as before. A clock set ahead reads them all: they are past hours, to be recomputed.
TEST_F(WaitingHoursFileTest, AWrongClockLosesNoKeptHour)
{
    const QDateTime right = Clock::now();
    struct Case {
        const char* name;
        QDateTime clock;
        MarkedHours read; // under that clock; a recompute takes them away
        MarkedHours left; // under the right clock after it, with an hour the change added under the wrong one
    };
    const MarkedHours all{{u"m1"_s, {hour(8), hour(9), hour(10)}}, {u"m2"_s, {hour(12)}}};
    const auto withM3 = [](MarkedHours hours, const QDateTime& added) {
        hours.insert(u"m3"_s, {added});
        return hours;
    };
    const Case cases[] = {
        {"years ahead", QDateTime(QDate(2031, 6, 1), QTime(9, 0)), all, {}},
        {"years behind", QDateTime(QDate(2019, 1, 1), QTime(9, 0)), {}, withM3(all, wallHour(QDate(2019, 1, 1), 9))},
        {"a day behind the hours, a run cut", QDateTime(QDate(2026, 3, 9), QTime(8, 30)), {{u"m1"_s, {hour(8)}}},
         {{u"m1"_s, {hour(9), hour(10)}}, {u"m2"_s, {hour(12)}}, {u"m3"_s, {wallHour(QDate(2026, 3, 9), 8)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.file(QString::fromLatin1(c.name) + u"/bekleyen_ozetler.json"_s);
        ASSERT_TRUE(WaitingHoursFile(file).update(kServer, all, {}));

        Clock::setForTesting([c] { return c.clock; });
        WaitingHoursFile wrong(file);
        EXPECT_EQ(wrong.read(kServer), c.read);
        const MarkedHours added{{u"m3"_s, {wallHourOf(c.clock)}}};
        MarkedHours after = c.read;
        removeMarked(after, c.read);
        addMarked(after, added);
        EXPECT_EQ(wrong.update(kServer, added, c.read), after);

        Clock::setForTesting([right] { return right; });
        EXPECT_EQ(WaitingHoursFile(file).read(kServer), c.left);
        Clock::setForTesting([c] { return c.clock; });
        EXPECT_EQ(WaitingHoursFile(file).read(kServer), added) << "what the wrong clock added stays as well";
    }
}

// The hours a local clock skips in spring and repeats in autumn are kept as the hours they are.
TEST_F(WaitingHoursFileTest, SummerTimeHoursAreKeptAsTheyAre)
{
    const LocalZone berlin("Europe/Berlin");
    QList<QDateTime> hours;
    for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25)}) {
        for (int h = 1; h <= 3; ++h)
            hours.append(wallHour(day, h));
    }
    WaitingHoursFile store(path());
    ASSERT_TRUE(store.update(kServer, {{u"m1"_s, hours}}, {}));
    EXPECT_EQ(WaitingHoursFile(path()).read(kServer), (MarkedHours{{u"m1"_s, hours}}));
}

// The record of the settings file's hours taken over, by address.
TEST_F(WaitingHoursFileTest, TheTakeOverFromTheSettingsFileIsRecorded)
{
    WaitingHoursFile store(path());
    EXPECT_EQ(store.takenFromSettings(u"10.0.0.5"_s), std::nullopt);
    ASSERT_TRUE(store.update(kServer, {{u"m1"_s, {hour(8)}}}, {}, u"10.0.0.5"_s, u"2026-03-10 08"_s));
    EXPECT_EQ(store.takenFromSettings(u"10.0.0.5"_s), std::optional<QString>(u"2026-03-10 08"_s));
    EXPECT_EQ(store.takenFromSettings(u"10.0.0.6"_s), std::nullopt);
    EXPECT_EQ(store.read(kServer), (MarkedHours{{u"m1"_s, {hour(8)}}}));
}

// The file lies in the user's application data folder.
TEST_F(WaitingHoursFileTest, TheFileIsInTheApplicationDataFolder)
{
    // The test main points the user data folder into a folder of its own before any thread starts.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty());
    const QString path = WaitingHoursFile::defaultPath();
    EXPECT_TRUE(path.startsWith(data + u'/')) << path.toStdString();
    EXPECT_TRUE(path.endsWith(u"/bekleyen_ozetler.json"_s)) << path.toStdString();
}

} // namespace
