// DB: the publish tab: checks before anything is sent, the confirmation, and what the administrator is told when the
// switch to the new release or the clean-up after it goes wrong.
#include "admin_fixture.h"
#include "print_qt.h"
#include "ui/settings/publish_tab.h"
#include "ui/settings/settings_page.h"
#include "ui/widgets/confirm_dialog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class PublishTest : public AdminTest {
protected:
    QString installer(const QString& name, qint64 size, char fill = 'x')
    {
        const QString path = folder.path() + u"/"_s + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, fill));
        return path;
    }
    void choose(PublishTab& tab, const QString& path)
    {
        platform->files->answer = path;
        tab.pick();
    }
    void publish(PublishTab& tab)
    {
        auto publishing = tab.publish();
        if (auto* confirm = shownDialog<ConfirmDialog>()) {
            lastConfirmation = confirm->textLabel()->text();
            confirm->confirmButton()->click();
        }
        run(std::move(publishing));
    }
    // The tab read the server, then published 2.0.1.
    void publishFirstRelease(PublishTab& tab)
    {
        ASSERT_TRUE(spinUntil([&] { return tab.statusText().startsWith(u"Sunucuda"_s); }));
        choose(tab, installer(u"talvoro-setup-2.0.1.exe"_s, 1000));
        publish(tab);
        ASSERT_EQ(tab.message(), u"2.0.1 sürümü yayınlandı."_s);
    }
    QString lastConfirmation;
};

} // namespace

TEST_F(PublishTest, SizesAroundOnePartAndTheMinimumKept)
{
    auto& tab = open<PublishTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.statusText() == u"Sunucuda yayınlanmış paket yok."_s; }));
    EXPECT_FALSE(tab.publishButton()->isEnabled()) << "no file chosen";
    // Under its heading in the titled panel, like the other items.
    const auto* panel = tab.findChild<SettingsPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), u"Paket Yayınla"_s);
    EXPECT_TRUE(panel->isVisible());

    const std::vector<std::tuple<qint64, QString, int>> cases = {
        {0, u"2.0.7"_s, 0}, {4194304, u"2.0.8"_s, 1}, {4194305, u"2.0.9+10"_s, 2}};
    for (const auto& [size, version, parts] : cases) {
        SCOPED_TRACE(version.toStdString());
        choose(tab, installer(u"talvoro-setup-"_s + version.left(5) + u".exe"_s, size));
        EXPECT_EQ(tab.versionField()->text(), version) << "the running 2.0.9.10 gives 2.0.9+10";
        EXPECT_TRUE(tab.publishButton()->isEnabled());
        if (version == u"2.0.8"_s)
            tab.minVersionField()->setText(u"2.0.8"_s);
        publish(tab);
        EXPECT_EQ(tab.message(), version + u" sürümü yayınlandı."_s);
        EXPECT_EQ(gui.scalar(u"SELECT CONCAT(VERSION, '/', SIZE, '/', PARTS, '/', COALESCE(MIN_VERSION, '-')) FROM "
                             "app_releases"_s),
                  u"%1/%2/%3/%4"_s.arg(version).arg(size).arg(parts).arg(version == u"2.0.7"_s ? u"-"_s : u"2.0.8"_s));
        EXPECT_EQ(tab.fileText(), u"Dosya seçilmedi"_s);
        EXPECT_TRUE(tab.minVersionField()->text().isEmpty());
    }
    EXPECT_TRUE(lastConfirmation.contains(u"Sunucudaki 2.0.8 sürümü silinecek. "_s)) << lastConfirmation;
    EXPECT_FALSE(lastConfirmation.contains(u"sürümünden eski uygulamalar"_s));
    EXPECT_EQ(tab.statusText(), u"Sunucudaki sürüm: 2.0.9+10 (talvoro-setup-2.0.9.exe)"_s);

    // The bytes stored are the bytes chosen.
    UpdateRepository repo(*db);
    const std::optional<AppRelease> release = run(repo.latest());
    ASSERT_TRUE(release.has_value());
    const QString saved = run(repo.download(*release));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(QByteArray(4194305, 'x'), QCryptographicHash::Sha256));
    file.remove();
}

TEST_F(PublishTest, BadVersionsAndAFileChangedAfterChoosingSendNothing)
{
    auto& tab = open<PublishTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.statusText().startsWith(u"Sunucuda"_s); }));
    const QString path = installer(u"kurulum.exe"_s, 5452595);
    choose(tab, path);
    EXPECT_EQ(tab.fileText(), u"kurulum.exe (5,2 MB)"_s);
    EXPECT_TRUE(tab.versionField()->text().isEmpty());

    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {u"2.0"_s, u""_s, u"Sürümü 2.0.9 ya da 2.0.9+10 biçiminde girin."_s},
        {u"v2.0.9"_s, u""_s, u"Sürümü 2.0.9 ya da 2.0.9+10 biçiminde girin."_s},
        {u"2.0.9"_s, u"2.0"_s, u"En düşük sürümü 2.0.9 ya da 2.0.9+10 biçiminde girin."_s},
        {u"2.0.9"_s, u"2.1.0"_s, u"En düşük sürüm yayınlanan sürümden büyük olamaz."_s},
    };
    takeStatements();
    for (const auto& [version, minimum, message] : cases) {
        tab.versionField()->setText(version);
        tab.minVersionField()->setText(minimum);
        run(tab.publish());
        EXPECT_EQ(tab.message(), message);
    }
    EXPECT_TRUE(takeStatements().isEmpty());

    // Same size, other bytes: refused after the confirmation, before anything is sent.
    installer(u"kurulum.exe"_s, 5452595, 'y');
    tab.versionField()->setText(u"2.0.9"_s);
    tab.minVersionField()->clear();
    publish(tab);
    EXPECT_EQ(tab.message(), u"Dosya seçildikten sonra değişti; yeniden seçin."_s);
    EXPECT_TRUE(takeStatements().isEmpty());
    EXPECT_EQ(gui.scalar(u"SELECT COUNT(*) FROM app_release_chunks"_s), u"0"_s);

    // Choosing the file again clears the message; a cancelled choice keeps what stands.
    auto* shown = tab.findChild<QLabel*>(u"message"_s);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isHidden());
    platform->files->answer.reset();
    tab.pick();
    EXPECT_EQ(shown->text(), u"Dosya seçildikten sonra değişti; yeniden seçin."_s);
    choose(tab, path);
    EXPECT_TRUE(shown->isHidden());
    EXPECT_TRUE(tab.message().isEmpty());
}

// The release went live although the parts of the version before could not be removed after it: the tab says what
// is true, and shows the new release as the one on the server.
TEST_F(PublishTest, FailedCleanUpAfterTheSwitchSaysTheReleaseIsPublished)
{
    auto& tab = open<PublishTab>();
    ASSERT_NO_FATAL_FAILURE(publishFirstRelease(tab));
    gui.exec(u"CREATE TRIGGER fail_here BEFORE DELETE ON app_release_chunks FOR EACH ROW "
             "IF OLD.VERSION = '2.0.1' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);

    choose(tab, installer(u"talvoro-setup-2.0.2.exe"_s, 2000));
    tab.noteField()->setPlainText(u"Yeni"_s);
    publish(tab);
    gui.exec(u"DROP TRIGGER fail_here"_s);
    EXPECT_EQ(tab.message(), u"2.0.2 sürümü yayınlandı; önceki sürümlerin sunucudaki parçaları silinemedi (bir "
                             "sonraki yayında silinir): Beklenmeyen bir hata oluştu."_s);
    EXPECT_EQ(gui.scalar(u"SELECT VERSION FROM app_releases"_s), u"2.0.2"_s);
    EXPECT_TRUE(spinUntil([&] { return tab.statusText() == u"Sunucudaki sürüm: 2.0.2 (talvoro-setup-2.0.2.exe)"_s; }));
    EXPECT_EQ(tab.fileText(), u"Dosya seçilmedi"_s);
    EXPECT_TRUE(tab.noteField()->toPlainText().isEmpty());
}

// Another publish cleared this one's parts while they were sent: the administrator is told it was not published, and
// the release before stays on the server.
TEST_F(PublishTest, PartsClearedByAnotherPublishAreToldAsNotPublished)
{
    auto& tab = open<PublishTab>();
    ASSERT_NO_FATAL_FAILURE(publishFirstRelease(tab));

    bool cleared = false;
    const auto hook = QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
        if (cleared || sql != u"START TRANSACTION"_s)
            return;
        cleared = true;
        gui.exec(u"DELETE FROM app_release_chunks WHERE VERSION <> '2.0.1'"_s); // the other's clean-up
    });
    choose(tab, installer(u"talvoro-setup-2.0.2.exe"_s, 2000));
    publish(tab);
    QObject::disconnect(hook);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(tab.message(), u"Paket yayınlanamadı: Yüklenen parçalar eksik ya da değişmiş; başka bir yayın aynı "
                             "anda sürmüş olabilir. Tekrar deneyin."_s);
    EXPECT_EQ(gui.scalar(u"SELECT VERSION FROM app_releases"_s), u"2.0.1"_s);
    EXPECT_TRUE(tab.fileText().startsWith(u"talvoro-setup-2.0.2.exe"_s)) << "the file stays for another try";
}


// Another computer published 2.0.3 while this tab sent 2.0.2, and its clean-up took this one's parts: the refusal
// stays the message, the server's release is read again, and the next confirmation names the one to be replaced.
TEST_F(PublishTest, ARefusedPublishReadsTheServersReleaseAgain)
{
    auto& tab = open<PublishTab>();
    ASSERT_NO_FATAL_FAILURE(publishFirstRelease(tab));
    ASSERT_EQ(tab.statusText(), u"Sunucudaki sürüm: 2.0.1 (talvoro-setup-2.0.1.exe)"_s);

    bool published = false;
    const auto hook = QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
        if (published || sql != u"START TRANSACTION"_s)
            return;
        published = true;
        // The other's switch and clean-up.
        gui.exec(u"UPDATE app_releases SET VERSION = '2.0.3', FILE_NAME = 'talvoro-setup-2.0.3.exe'"_s);
        gui.exec(u"DELETE FROM app_release_chunks WHERE VERSION <> '2.0.3'"_s);
    });
    choose(tab, installer(u"talvoro-setup-2.0.2.exe"_s, 2000));
    publish(tab);
    QObject::disconnect(hook);
    ASSERT_TRUE(published);
    const QString refusal = u"Paket yayınlanamadı: Yüklenen parçalar eksik ya da değişmiş; başka bir yayın aynı anda "
                            "sürmüş olabilir. Tekrar deneyin."_s;
    EXPECT_EQ(tab.message(), refusal);
    EXPECT_TRUE(spinUntil([&] { return tab.statusText() == u"Sunucudaki sürüm: 2.0.3 (talvoro-setup-2.0.3.exe)"_s; }))
        << tab.statusText();
    EXPECT_EQ(tab.message(), refusal) << "the refusal stays";
    const auto* shown = tab.findChild<QLabel*>(u"message"_s);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), refusal);

    publish(tab);
    EXPECT_TRUE(lastConfirmation.contains(u"Sunucudaki 2.0.3 sürümü silinecek. "_s)) << lastConfirmation;
    EXPECT_EQ(tab.message(), u"2.0.2 sürümü yayınlandı."_s);
    EXPECT_EQ(tab.statusText(), u"Sunucudaki sürüm: 2.0.2 (talvoro-setup-2.0.2.exe)"_s);
}
