// DB: the connection cut at the worst moment of the administration's writes: a rights save and a lookup rename
// inside their transaction, a publication inside a part and inside the transaction of its release row. The
// database keeps the whole change or none of it, the user reads why, and doing it again once connected works.
#include "core/clock.h"
#include "core/install_config.h"
#include "data/database.h"
#include "data/session.h"
#include "data/update_repository.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "print_qt.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "tcp_proxy.h"
#include "ui/settings/acl_tab.h"
#include "ui/settings/data_fix_tab.h"
#include "ui/settings/display_settings.h"
#include "ui/settings/lists_tab.h"
#include "ui/settings/publish_tab.h"
#include "ui/widgets/confirm_dialog.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLock = u"talvoro_cut"_s;
// What a user reads when the connection broke under a statement.
const QString kCut = u"Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s;
// A lone write that went out and lost its answer: the program cannot know that the server never saw it.
const QString kMayStand = u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik kaydedilmiş olabilir. Yeniden "
                          "denemeden önce listeye bakın."_s;

class CutTest : public DbFixture {
protected:
    CutTest()
        : DbFixture({u"users"_s, u"aclblocks"_s, u"aclsections"_s, u"ekranlar"_s, u"userlogs"_s, u"stopnotes"_s,
                     u"stop_reasons"_s, u"machines"_s, u"mylog"_s, u"parts"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        platform = std::make_unique<FakePlatform>(installFakePlatform());
        dropHolds();
        gui.exec(u"DELETE FROM app_releases"_s);
        gui.exec(u"DELETE FROM app_release_chunks"_s);
        addLoginUser(admin, u"SERVIS"_s);
        addLoginUser(admin, u"ALI"_s, u"BIRIM AMIRI"_s);
        InstallConfig config;
        config.serviceUser = u"SERVIS"_s;
        InstallConfig::setCurrentForTesting(config);

        // The program's connection of these tests runs through the proxy.
        proxy = std::make_unique<TcpProxy>(quint16(TestDbInfo::get().port));
        viaProxy = std::make_unique<AppDatabase>(makeTestSettings(proxyFolder, u"dbport=%1"_s.arg(proxy->port())));
        run(viaProxy->open());
        session = std::make_unique<UserSession>(*viaProxy, u"2.0.9.10"_s);
        ASSERT_EQ(run(session->load(u"SERVIS"_s, true)), std::nullopt);
        env = std::make_unique<PageEnv>(*viaProxy, *session);
    }
    void TearDown() override
    {
        widget.reset();
        env.reset();
        if (viaProxy) {
            settle(*viaProxy);
            session.reset();
            run(viaProxy->close());
            viaProxy.reset();
        }
        proxy.reset();
        admin.scalar(u"SELECT RELEASE_LOCK('%1')"_s.arg(kLock));
        dropHolds();
        InstallConfig::resetCurrentForTesting();
        DbFixture::TearDown();
    }
    void dropHolds()
    {
        admin.exec(u"DROP TRIGGER IF EXISTS test_cut_hold"_s);
        gui.exec(u"DROP TRIGGER IF EXISTS test_cut_hold"_s);
    }
    template <typename W>
    W& open()
    {
        return showSettingsWidget<W>(env->context(), widget);
    }

    // The program's next statement of this kind on the table stops at a lock the test holds, inside whatever
    // transaction it belongs to.
    void holdAt(AdminConnection& schema, const QString& event, const QString& table)
    {
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('%1', 0)"_s.arg(kLock)), u"1"_s);
        schema.exec(u"CREATE TRIGGER test_cut_hold BEFORE %1 ON %2 FOR EACH ROW SET @held = GET_LOCK('%3', 60)"_s.arg(
            event, table, kLock));
    }
    // Once the program's statement waits at the lock, cuts the connection, lets the server go on and waits until
    // the server has ended that session; the hold goes.
    void cutWhileHeld()
    {
        QString id;
        ASSERT_TRUE(spinUntil(
            [&] {
                id = admin.scalar(u"SELECT ID FROM information_schema.PROCESSLIST WHERE STATE = 'User lock'"_s);
                return !id.isEmpty();
            },
            30000));
        proxy->cut();
        admin.scalar(u"SELECT RELEASE_LOCK('%1')"_s.arg(kLock));
        EXPECT_TRUE(spinUntil(
            [&] {
                return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = "_s + id)
                    == u"0"_s;
            },
            30000));
        dropHolds();
    }
    // The cut surfaces on the program's side as a lost connection; the shell would then connect again.
    void reconnect()
    {
        ASSERT_TRUE(spinUntil([&] { return !viaProxy->connected(); }));
        run(viaProxy->open());
        ASSERT_TRUE(viaProxy->connected());
    }
    static void confirmShown()
    {
        auto* confirm = shownDialog<ConfirmDialog>();
        ASSERT_NE(confirm, nullptr);
        confirm->confirmButton()->click();
    }

    TempFolder proxyFolder;
    AdminConnection gui{u"Talvoro_GUI"_s};
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<AppDatabase> viaProxy;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<QWidget> widget;
};

} // namespace

TEST_F(CutTest, RightsSaveCutBeforeItsCommitKeepsTheOldRights)
{
    auto& tab = open<AclTab>();
    ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
    ASSERT_EQ(tab.users().size(), 1);
    run(tab.select(tab.users().first()));
    ASSERT_NE(tab.tagSwitch(1000), nullptr);
    tab.tagSwitch(1000)->click();
    ASSERT_TRUE(tab.dirty());

    // The blocks are already replaced inside the transaction when the units' insert stops.
    holdAt(admin, u"INSERT"_s, u"aclsections"_s);
    auto saving = tab.save();
    confirmShown();
    cutWhileHeld();
    run(std::move(saving));
    ASSERT_FALSE(env->messages.isEmpty());
    EXPECT_EQ(env->messages.last(), u"Yetkiler kaydedilemedi: "_s + kCut);
    EXPECT_TRUE(tab.dirty()) << "the edits stay for the retry";
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(TAGID ORDER BY TAGID) FROM aclblocks WHERE USERNAME = 'ALI'"_s),
              u"-1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(MACHINETYPE) FROM aclsections WHERE USERNAME = 'ALI'"_s), u"CNC"_s);

    reconnect();
    saving = tab.save();
    confirmShown();
    run(std::move(saving));
    EXPECT_FALSE(tab.dirty());
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(TAGID ORDER BY TAGID) FROM aclblocks WHERE USERNAME = 'ALI'"_s),
              u"-1,1000"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(MACHINETYPE) FROM aclsections WHERE USERNAME = 'ALI'"_s), u"CNC"_s);
}

TEST_F(CutTest, LookupRenameCutBeforeItsCommitKeepsTheOldNameEverywhere)
{
    admin.exec(u"INSERT INTO stop_reasons VALUES ('Arıza', 10), ('Mola', 35)"_s);
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, DELETED) VALUES "
               "('M1', '2024-03-05 10:00:00', '2024-03-05 11:00:00', 'Arıza', 0)"_s);
    auto& tab = open<ListsTab>();
    LookupPanel* stops = tab.panel(0);
    ASSERT_TRUE(spinUntil([&] { return stops->items() && stops->items()->size() == 2; }));

    const LookupItem used = stops->items()->first();
    ASSERT_EQ(used.name, u"Arıza"_s);
    auto renaming = stops->edit(used);
    auto* dialog = shownDialog<LookupDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(u"Makine arızası"_s);
    dialog->orderField()->setText(u"15"_s);

    // The new entry exists and the note already carries it when the old entry's delete stops. The dialog stays
    // with the typed entry and the reason.
    holdAt(admin, u"DELETE"_s, u"stop_reasons"_s);
    dialog->save();
    confirmShown();
    cutWhileHeld();
    ASSERT_TRUE(spinUntil([&] { return dialog->writeFailed().has_value(); }));
    EXPECT_EQ(*dialog->writeFailed(), kCut);
    EXPECT_EQ(dialog->error(), kCut);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), u"Makine arızası"_s);
    EXPECT_EQ(dialog->orderField()->text(), u"15"_s);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(REASON ORDER BY SIRA) FROM stop_reasons"_s), u"Arıza,Mola"_s);
    EXPECT_EQ(admin.scalar(u"SELECT REASON FROM stopnotes"_s), u"Arıza"_s);

    // Connected again, the same "Kaydet" asks again and renames.
    reconnect();
    dialog->save();
    confirmShown();
    run(std::move(renaming));
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(CONCAT(REASON, ' ', SIRA) ORDER BY SIRA) FROM stop_reasons"_s),
              u"Makine arızası 15,Mola 35"_s);
    EXPECT_EQ(admin.scalar(u"SELECT REASON FROM stopnotes"_s), u"Makine arızası"_s);
    ASSERT_TRUE(stops->items().has_value());
    EXPECT_EQ(stops->items()->first().name, u"Makine arızası"_s) << "the list is read again";
}

// The connection cut inside the delete's transaction, once the entry is locked and its uses counted: the entry
// stays, the user reads why, and the same "Sil" once connected deletes it.
TEST_F(CutTest, LookupDeleteCutBeforeItsCommitKeepsTheEntry)
{
    admin.exec(u"INSERT INTO stop_reasons VALUES ('Arıza', 10), ('Mola', 35)"_s);
    auto& tab = open<ListsTab>();
    LookupPanel* stops = tab.panel(0);
    ASSERT_TRUE(spinUntil([&] { return stops->items() && stops->items()->size() == 2; }));
    const LookupItem unused = stops->items()->last();
    ASSERT_EQ(unused.name, u"Mola"_s);
    const auto reasons = [&] { return admin.scalar(u"SELECT GROUP_CONCAT(REASON ORDER BY SIRA) FROM stop_reasons"_s); };

    holdAt(admin, u"DELETE"_s, u"stop_reasons"_s);
    auto removing = stops->remove(unused);
    confirmShown();
    cutWhileHeld();
    run(std::move(removing));
    EXPECT_EQ(env->messages, QStringList{kCut});
    EXPECT_EQ(reasons(), u"Arıza,Mola"_s) << "told as failed, kept";

    reconnect();
    auto again = stops->remove(unused);
    confirmShown();
    run(std::move(again));
    EXPECT_EQ(reasons(), u"Arıza"_s);
    EXPECT_EQ(env->messages, QStringList{kCut});
}

TEST_F(CutTest, PublicationCutInAPartOrBeforeItsReleaseRowKeepsThePreviousRelease)
{
    // The release in force: what every client downloads until a new one is complete.
    {
        UpdateRepository repo(*db);
        run(repo.publish(u"2.0.7"_s, u"talvoro-setup-2.0.7.exe"_s, QByteArray(1000, 'a'), std::nullopt, u"2.0.1"_s));
    }
    const QString previous = u"2.0.7/talvoro-setup-2.0.7.exe/1000/2.0.1"_s;
    const auto release = [&] {
        return gui.scalar(u"SELECT GROUP_CONCAT(CONCAT(VERSION, '/', FILE_NAME, '/', SIZE, '/', "
                          "COALESCE(MIN_VERSION, '-'))) FROM app_releases"_s);
    };
    const auto partsOf = [&](const QString& version) {
        return gui.scalar(u"SELECT COUNT(*) FROM app_release_chunks WHERE VERSION = '%1'"_s.arg(version));
    };

    // Three parts; on the wire a part is its base64 text, about 5.6 MB.
    const qint64 size = 2 * UpdateRepository::kPartBytes + 100;
    const QString path = proxyFolder.path() + u"/talvoro-setup-2.0.8.exe"_s;
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    auto& tab = open<PublishTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.current().has_value(); }));
    platform->files->answer = path;
    tab.pick();
    ASSERT_EQ(tab.versionField()->text(), u"2.0.8"_s);

    enum class Cut { inSecondPart, beforeReleaseRow };
    for (const Cut cut : {Cut::inSecondPart, Cut::beforeReleaseRow}) {
        SCOPED_TRACE(cut == Cut::inSecondPart ? "in the second part" : "before the release row");
        if (cut == Cut::inSecondPart)
            proxy->cutAfterClientBytes(8 * 1000 * 1000);
        else
            holdAt(gui, u"INSERT"_s, u"app_releases"_s); // the old row is already deleted inside the transaction
        auto publishing = tab.publish();
        confirmShown();
        if (cut == Cut::beforeReleaseRow)
            cutWhileHeld();
        run(std::move(publishing));
        EXPECT_EQ(tab.message(), u"Paket yayınlanamadı: "_s + kCut);
        EXPECT_EQ(release(), previous);
        EXPECT_EQ(partsOf(u"2.0.7"_s), u"1"_s) << "the release in force stays whole";
        EXPECT_FALSE(tab.progress().has_value());
        EXPECT_TRUE(tab.chosen().has_value()) << "the file stays chosen for the retry";
        EXPECT_FALSE(tab.publishButton()->isEnabled()) << "not connected";
        reconnect();
        EXPECT_TRUE(tab.publishButton()->isEnabled());
    }

    auto publishing = tab.publish();
    confirmShown();
    run(std::move(publishing));
    EXPECT_EQ(tab.message(), u"2.0.8 sürümü yayınlandı."_s);
    EXPECT_EQ(release(), u"2.0.8/talvoro-setup-2.0.8.exe/%1/2.0.1"_s.arg(size));
    EXPECT_EQ(partsOf(u"2.0.8"_s), u"3"_s);
    EXPECT_EQ(partsOf(u"2.0.7"_s), u"0"_s);
    EXPECT_EQ(gui.scalar(u"SELECT SHA256 FROM app_releases"_s),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

// The settings page closes as the connection drops, and the tab with it, while the tab's own change is on its way
// to the server. Its failure still reaches the shell's notice, in the words the tab shows, and nothing is stored
// (a lone write sent out is told as possibly stored: its answer was lost).
TEST_F(CutTest, AChangeWhoseTabWentWithTheCutStillSaysItWasNotStored)
{
    Clock::setForTesting([] { return QDateTime(QDate(2024, 3, 6), QTime(9, 0)); });
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE) VALUES ('M1', 'Pres 1', 1)"_s);
    admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT) VALUES ('1111111', 'Flanş')"_s);
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) VALUES "
               "('M1', '2024-03-05', '2024-03-05 08:00:00', '1111111')"_s);
    const QString installer = proxyFolder.path() + u"/talvoro-setup-2.0.8.exe"_s;
    {
        QFile file(installer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'b'));
    }
    // The statements from here on wait in the proxy: the server never sees the change.
    const auto hold = [&] {
        proxy->setFrozen(true);
    };

    struct Case {
        const char* name;
        // Opens the tab, readies it and starts the change (confirmed where it asks), holding it back.
        std::function<QCoro::Task<void>()> start;
        QString told;
        std::function<QString()> stored;
        QString storedBefore;
    };
    const Case cases[] = {
        {"Genel",
         [&] {
             auto& form = open<GeneralTab>();
             EXPECT_TRUE(spinUntil([&] { return form.state().generation() == 1; }));
             QLineEdit* length = form.field(u"PARTID_LENGTH"_s);
             length->selectAll();
             QTest::keyClicks(length, u"9"_s);
             EXPECT_TRUE(form.saveButton()->isEnabled());
             hold();
             return form.save();
         },
         kMayStand, [&] { return admin.scalar(u"SELECT PARTID_LENGTH FROM ayarlar"_s); },
         u"7"_s},
        {"Veri Düzeltme",
         [&] {
             auto& tab = open<DataFixTab>();
             EXPECT_TRUE(spinUntil([&] { return tab.digits() == 7; }));
             run(tab.setDate(QDate(2024, 3, 5)));
             run(tab.chooseMachine(u"M1"_s));
             run(tab.choosePart(u"1111111"_s));
             tab.codeField()->setText(u"3333333"_s);
             auto fixing = tab.fix();
             hold();
             confirmShown();
             return fixing;
         },
         u"Güncelleme yapılamadı: "_s + kCut, [&] { return admin.scalar(u"SELECT GROUP_CONCAT(PARTID) FROM mylog"_s); },
         u"1111111"_s},
        {"Paket Yayınla",
         [&] {
             auto& tab = open<PublishTab>();
             run(tab.loadCurrent());
             platform->files->answer = installer;
             tab.pick();
             EXPECT_EQ(tab.versionField()->text(), u"2.0.8"_s);
             auto publishing = tab.publish();
             hold();
             confirmShown();
             return publishing;
         },
         u"Paket yayınlanamadı: "_s + kCut, [&] { return gui.scalar(u"SELECT COUNT(*) FROM app_release_chunks"_s); },
         u"0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env->messages.clear();
        QCoro::Task<void> changing = c.start();
        // Sent, not only queued: a statement the cut finds still in the client was never acted on, and says so.
        EXPECT_TRUE(spinUntil([&] { return viaProxy->pending() > 0 && proxy->heldClientBytes() > 0; }))
            << "the change is sent";
        widget.reset(); // the page closes with the cut, the tab with it
        proxy->cut();
        proxy->setFrozen(false);
        run(std::move(changing));
        reconnect();
        EXPECT_EQ(env->messages, QStringList{c.told});
        EXPECT_EQ(c.stored(), c.storedBefore) << "nothing is stored";
    }
    Clock::resetForTesting();
}
