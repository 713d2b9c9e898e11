// DB: releases are published to and downloaded from the test server.
#include "data/update_repository.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "spin_until.h"
#include "ui/shell/update_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A release with nothing but its version: enough for the decision and for dialogs that are only
// looked at, while a download needs one published through the fixture.
AppRelease release(const char* version)
{
    AppRelease r;
    r.version = QString::fromUtf8(version);
    return r;
}

// The texts of labels that are not hidden within `w`, whether or not `w` itself is on screen.
// Tests look up whole label texts in the list, not parts of them.
QStringList labelTexts(const QWidget& w)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (l->isVisibleTo(&w) && !l->text().isEmpty())
            out << l->text();
    return out;
}

} // namespace

TEST(UpdateDecision, MandatoryOrOfferedNewer)
{
    struct Case {
        const char* name;
        std::optional<AppRelease> latest;
        std::optional<QString> minimum;
        bool offer;
        bool open, mandatory, newer;
    };
    // The rule behind the table: an update is mandatory when the running version is below the
    // minimum, and the dialog opens when it is mandatory or when a newer release is also offered.
    // `newer` is reported even if nothing opens, as in the silent case. A minimum of 2.0.30 is met
    // by 2.0.30.31.
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, true, false, false, false},
        {"same", release("2.0.30.31"), std::nullopt, true, false, false, false},
        {"newer offered", release("2.0.31"), std::nullopt, true, true, false, true},
        {"newer silent", release("2.0.31"), std::nullopt, false, false, false, true},
        {"mandatory", release("2.0.31"), QStringLiteral("2.0.31"), false, true, true, true},
        {"mandatory without release", std::nullopt, QStringLiteral("2.0.31"), false, true, true, false},
        {"minimum met", release("2.0.30.31"), QStringLiteral("2.0.30"), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateDecision d = decideUpdate(QStringLiteral("2.0.30.31"), c.latest, c.minimum, c.offer);
        EXPECT_EQ(d.openDialog, c.open);
        EXPECT_EQ(d.mandatory, c.mandatory);
        EXPECT_EQ(d.newer, c.newer);
    }
}

TEST(UpdateDialogTexts, ProgressRoundsHalvesUpAndEndsWithTheStartText)
{
    EXPECT_EQ(downloadProgressText(0.0), QStringLiteral("İndiriliyor... %0"));
    // 12.5 percent becomes 13; rounding to the even neighbour would give 12. An eighth is exact in
    // binary, so the half really is one.
    EXPECT_EQ(downloadProgressText(0.125), QStringLiteral("İndiriliyor... %13"));
    EXPECT_EQ(downloadProgressText(0.994), QStringLiteral("İndiriliyor... %99"));
    // A finished download does not show %100 but goes straight to the text about the installer.
    EXPECT_EQ(downloadProgressText(1.0), QStringLiteral("Kurulum başlatılıyor; uygulama kapanıp yeniden açılacak..."));
}

// The database is reset for each test, since the tests publish releases. `repo` is declared after
// `db`, and `db` after `folder`, so each is destroyed before what it was built on.
class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetDatabase();
        fakes = installFakePlatform();
        db = openTestDatabase(folder);
        repo = std::make_unique<UpdateRepository>(*db);
    }
    // Returns the release as latest() reads it back and not as it was passed in, so it carries the
    // digest that the dialog checks the download against.
    AppRelease publish(const QByteArray& bytes, std::optional<QString> notes = std::nullopt)
    {
        run(repo->publish(QStringLiteral("2.0.31.1"), QStringLiteral("Talvoro_Setup.exe"), bytes, notes, std::nullopt));
        return *run(repo->latest());
    }
    FakePlatform fakes{};
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UpdateRepository> repo;
};

TEST_F(UpdateDialogTest, MandatoryWithoutReleaseOffersOnlyExit)
{
    // No release, yet mandatory: the dialog can neither be put off nor install anything, so
    // leaving the program is the one way on.
    UpdateDialog d(*repo, std::nullopt, QStringLiteral("2.0.30.31"), true);
    d.show();
    const QStringList texts = labelTexts(d);
    EXPECT_TRUE(texts.contains(QStringLiteral("Güncelleme zorunlu")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Kullandığınız sürüm artık desteklenmiyor. Devam etmek için uygulamayı güncelleyin.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Kurulu sürüm: 2.0.30")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sunucuda kurulacak paket yok. Sistem yöneticinize başvurun.")));
    // Without a release at opening the button is not created at all. A dialog that loses its
    // release later keeps the button and hides it, as the last test shows.
    EXPECT_EQ(d.installButton(), nullptr);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.laterButton()->text(), QStringLiteral("Çıkış"));
    d.laterButton()->click();
    // The fake records the exit, so the test goes on after it. Code 0 marks an ordinary end,
    // unlike the 1 of the splash's close button.
    EXPECT_EQ(fakes.process->exits, QList<int>{0});
}

TEST_F(UpdateDialogTest, OfferClosesOnEscapeAndHidesBlankNotes)
{
    AppRelease r = release("2.0.31.1");
    // Notes of nothing but spaces and line breaks count as none: their label is not created,
    // rather than left empty.
    r.notes = QStringLiteral("  \n \n");
    UpdateDialog d(*repo, r, QStringLiteral("2.0.30.31"), false);
    d.show();
    EXPECT_TRUE(labelTexts(d).contains(QStringLiteral("Yeni sürüm mevcut")));
    EXPECT_TRUE(labelTexts(d).contains(QStringLiteral("Kurulu sürüm: 2.0.30\nYeni sürüm: 2.0.31")));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("notes")), nullptr);
    EXPECT_EQ(d.laterButton()->text(), QStringLiteral("Sonra"));
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Putting off an offered update only closes the dialog; the program keeps running.
    EXPECT_TRUE(fakes.process->exits.isEmpty());
}

// Long release notes scroll inside the dialog: offered or mandatory, it fits a 1280×720 screen (1920×1080 at 150 %)
// less a taskbar with its buttons on it, and the notes are all there to read.
TEST_F(UpdateDialogTest, LongNotesScrollAndTheButtonsStayOnASmallScreen)
{
    AppRelease r = release("2.0.31.1");
    // Sixty lines are far more than the permitted height can show at once, so the notes have to
    // scroll.
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("- Düzeltme %1: raporlarda ve grafiklerde görülen bir hata giderildi.").arg(i);
    r.notes = lines.join(u'\n');
    for (const bool mandatory : {false, true}) {
        UpdateDialog d(*repo, r, QStringLiteral("2.0.30.31"), mandatory);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // 680 is the screen's 720 less 40 for the taskbar.
        EXPECT_LE(d.height(), 680) << mandatory;
        for (const QPushButton* b : {d.laterButton(), d.installButton()}) {
            ASSERT_TRUE(b) << mandatory;
            // The button's corner is mapped into the dialog's coordinates, since the button may
            // sit in a nested widget; its whole rectangle has to lie inside the dialog.
            EXPECT_TRUE(d.rect().contains(QRect(b->mapTo(&d, QPoint()), b->size()))) << mandatory;
        }
        const auto* notes = d.findChild<QLabel*>(QStringLiteral("notes"));
        ASSERT_TRUE(notes) << mandatory;
        EXPECT_EQ(notes->text(), *r.notes);
    }
}

TEST_F(UpdateDialogTest, DownloadStartsTheCheckedInstallerWithTheFiveSwitchesThenExits)
{
    // The value wraps at 256, for example 255 at i = 36 and 6 at i = 37. As 7 is odd, the bytes
    // run through all 256 values, zero included, so the package is true binary data on its way to
    // the server and back.
    QByteArray bytes(200000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    const AppRelease r = publish(bytes, QStringLiteral("Hata düzeltmeleri"));
    UpdateDialog d(*repo, r, QStringLiteral("2.0.30.31"), false);
    d.show();
    EXPECT_TRUE(labelTexts(d).contains(QStringLiteral("Hata düzeltmeleri")));
    // The first slice waits on the server, so a quick server cannot end the download inside install().
    AdminConnection admin;
    admin.exec(QStringLiteral("LOCK TABLES Talvoro_GUI.app_release_chunks WRITE"));
    // The coroutine runs up to its first wait within this call, so the busy state can be checked
    // below without turning the event loop.
    auto task = d.install();
    EXPECT_TRUE(d.busy());
    EXPECT_FALSE(d.laterButton()->isEnabled());
    EXPECT_FALSE(d.installButton()->isEnabled());
    EXPECT_EQ(d.statusText(), QStringLiteral("İndiriliyor... %0"));
    // Must come before run(): while the lock is held the download cannot read its first slice, and
    // the task would not finish.
    admin.exec(QStringLiteral("UNLOCK TABLES"));
    run(std::move(task));
    ASSERT_EQ(fakes.process->started.size(), 1);
    const QStringList started = fakes.process->started.first();
    // The first entry is the installer's path, the rest are its switches in their order.
    EXPECT_EQ(started.mid(1),
              (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS", "/RESTARTAPP=1"}));
    // Both sides are canonical, so a temporary folder reached through a link still compares equal.
    EXPECT_EQ(QFileInfo(started.first()).canonicalPath(),
              QFileInfo(UpdateRepository::updateFolder()).canonicalFilePath());
    EXPECT_EQ(QFileInfo(started.first()).fileName(), QStringLiteral("Talvoro_Setup.exe"));
    EXPECT_EQ(fakes.process->exits, QList<int>{0});
    EXPECT_EQ(d.statusText(), QStringLiteral("Kurulum başlatılıyor; uygulama kapanıp yeniden açılacak..."));
    // The fake starts nothing, so the downloaded file is still lying in the update folder.
    QFile::remove(started.first());
}

TEST_F(UpdateDialogTest, DigestMismatchShowsTheFailureAndEnablesTheButtonsAgain)
{
    AppRelease r = publish(QByteArray(5000, 'x'));
    // Changed in the local copy only: the server's package is whole and arrives, but does not
    // match what the dialog was told to expect.
    r.sha256 = QString(64, QLatin1Char('0'));
    UpdateDialog d(*repo, r, QStringLiteral("2.0.30.31"), false);
    d.show();
    run(d.install());
    EXPECT_TRUE(fakes.process->started.isEmpty());
    EXPECT_TRUE(fakes.process->exits.isEmpty());
    EXPECT_FALSE(d.busy());
    EXPECT_EQ(d.errorText(), QStringLiteral("Güncelleme indirilemedi. Lütfen daha sonra tekrar deneyin."));
    EXPECT_TRUE(labelTexts(d).contains(d.errorText()));
    // Both buttons come back, so the user can try again or put the update off.
    EXPECT_TRUE(d.installButton()->isEnabled());
    EXPECT_TRUE(d.laterButton()->isEnabled());
}

// The release the dialog opened with was replaced by a newer publish from another computer, which removed its parts:
// the failed try reads the server's release again, shows it, and the next try installs it.
TEST_F(UpdateDialogTest, AfterAMissingPackageTheNextTryTakesTheReleaseOnTheServer)
{
    const AppRelease old = publish(QByteArray(5000, 'x'), QStringLiteral("Eski notlar"));
    UpdateDialog d(*repo, old, QStringLiteral("2.0.30.31"), true);
    d.show();
    // A connection and folder of its own play the other computer. The dialog's repository takes no
    // part in this publish, so the dialog still holds the old release.
    TempFolder otherFolder;
    std::unique_ptr<AppDatabase> other = openTestDatabase(otherFolder);
    UpdateRepository otherRepo(*other);
    run(otherRepo.publish(QStringLiteral("2.0.32.4"), QStringLiteral("Talvoro_Setup.exe"), QByteArray(7000, 'y'),
                          QStringLiteral("Yeni notlar"), std::nullopt));
    run(other->close());

    run(d.install());
    // The failed try only refreshes what is shown; installing the new release takes another press
    // of the button.
    EXPECT_TRUE(fakes.process->started.isEmpty());
    EXPECT_EQ(d.errorText(), QStringLiteral("Güncelleme indirilemedi. Lütfen daha sonra tekrar deneyin."));
    const QStringList shown = labelTexts(d);
    EXPECT_TRUE(shown.contains(QStringLiteral("Kurulu sürüm: 2.0.30\nYeni sürüm: 2.0.32"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Yeni notlar")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Eski notlar")));

    // The click returns no task to wait for, so the test spins until the fake process has been
    // given the installer.
    d.installButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !fakes.process->started.isEmpty(); })) << d.errorText().toStdString();
    EXPECT_EQ(fakes.process->exits, QList<int>{0});
    QFile::remove(fakes.process->started.first().first());
}

// The release the dialog opened with lost its parts to a publish from another computer. The failed try reads the
// server again and keeps to the rule of the check: a release no newer than the running one is not installed and the
// dialog says so; the minimum in force now decides whether the update may be put off; the new notes are shown.
TEST_F(UpdateDialogTest, AfterAMissingPackageTheServersReleaseIsTakenOnlyWhenNewer)
{
    // The `opened` fields describe what the dialog starts with, the `other` fields what is then
    // published from elsewhere, and the rest what it must show after the failed try. `offered`
    // tells whether the server's release may still be installed.
    struct Case {
        const char* name;
        bool openedMandatory;
        const char* openedNotes; // null: none
        const char* otherVersion;
        const char* otherNotes;
        const char* otherMinimum;
        bool offered;
        QString title;
        QString versions;
        QString error;
        QString status;
        QString later;
    };
    const QString failed = UpdateDialog::failureMessage();
    const QString ready = u"Güncelleme indirilip kurulacak. Uygulama kapanır, kurulum bitince yeniden açılır."_s;
    const Case cases[] = {
        {"an older release", false, "Eski notlar", "2.0.29.1", "Geri dönüş", nullptr, false, u"Yeni sürüm yok"_s,
         u"Kurulu sürüm: 2.0.30"_s, u"Sunucudaki sürüm (2.0.29) kurulu sürümden yeni değil; kurulmadı."_s,
         u"Güncel sürümü kullanıyorsunuz."_s, u"Sonra"_s},
        {"the installed version", false, nullptr, "2.0.30.31", "Aynı sürüm", nullptr, false, u"Yeni sürüm yok"_s,
         u"Kurulu sürüm: 2.0.30"_s, u"Sunucudaki sürüm (2.0.30) kurulu sürümden yeni değil; kurulmadı."_s,
         u"Güncel sürümü kullanıyorsunuz."_s, u"Sonra"_s},
        {"an older release while mandatory", true, nullptr, "2.0.29.1", nullptr, "2.0.31", false,
         u"Güncelleme zorunlu"_s, u"Kurulu sürüm: 2.0.30"_s,
         u"Sunucudaki sürüm (2.0.29) kurulu sürümden yeni değil; kurulmadı."_s,
         u"Sunucuda kurulacak paket yok. Sistem yöneticinize başvurun."_s, u"Çıkış"_s},
        {"a release that became mandatory", false, nullptr, "2.0.32.4", nullptr, "2.0.31", true,
         u"Güncelleme zorunlu"_s, u"Kurulu sürüm: 2.0.30\nYeni sürüm: 2.0.32"_s, failed, ready, u"Çıkış"_s},
        {"a newer release with notes", false, nullptr, "2.0.32.4", "Yeni notlar", nullptr, true, u"Yeni sürüm mevcut"_s,
         u"Kurulu sürüm: 2.0.30\nYeni sürüm: 2.0.32"_s, failed, ready, u"Sonra"_s},
    };
    const QString why = u"Kullandığınız sürüm artık desteklenmiyor. Devam etmek için uygulamayı güncelleyin."_s;
    AdminConnection gui{u"Talvoro_GUI"_s};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui.exec(u"DELETE FROM app_releases"_s); // a publish without a minimum keeps the one before
        // The fakes last for the whole test, so the records of the case before would spoil the
        // checks on starts and exits.
        fakes.process->started.clear();
        fakes.process->exits.clear();
        const std::optional<QString> openedNotes =
            c.openedNotes ? std::optional<QString>(QString::fromUtf8(c.openedNotes)) : std::nullopt;
        // The minimum goes into the database too, so the dialog's mandatory flag agrees with what
        // the server says at opening.
        const std::optional<QString> openedMinimum =
            c.openedMandatory ? std::optional<QString>(u"2.0.31"_s) : std::nullopt;
        // 5000 bytes here against 7000 in the other publish: the installer's size shows at the end
        // which of the two was downloaded.
        run(repo->publish(u"2.0.31.1"_s, u"Talvoro_Setup.exe"_s, QByteArray(5000, 'x'), openedNotes, openedMinimum));
        const AppRelease opened = *run(repo->latest());
        UpdateDialog d(*repo, opened, u"2.0.30.31"_s, c.openedMandatory);
        d.show();
        {
            TempFolder otherFolder;
            std::unique_ptr<AppDatabase> other = openTestDatabase(otherFolder);
            UpdateRepository otherRepo(*other);
            const auto text = [](const char* t) {
                return t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt;
            };
            run(otherRepo.publish(QString::fromUtf8(c.otherVersion), u"Talvoro_Setup.exe"_s, QByteArray(7000, 'y'),
                                  text(c.otherNotes), text(c.otherMinimum)));
            run(other->close());
        }

        run(d.install());
        EXPECT_TRUE(fakes.process->started.isEmpty());
        EXPECT_FALSE(d.busy());
        const QStringList shown = labelTexts(d);
        const std::string said = shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.contains(c.title)) << said;
        EXPECT_TRUE(shown.contains(c.versions)) << said;
        EXPECT_EQ(d.errorText(), c.error);
        EXPECT_TRUE(shown.contains(c.error)) << said;
        EXPECT_EQ(d.statusText(), c.status);
        // Compares two truth values, so the explanation must be there when the update is mandatory
        // and be absent when it is not.
        EXPECT_EQ(shown.contains(why), c.title == u"Güncelleme zorunlu"_s) << said;
        EXPECT_EQ(d.laterButton()->text(), c.later);
        if (c.openedNotes) {
            EXPECT_FALSE(shown.contains(QString::fromUtf8(c.openedNotes))) << said;
        }
        if (c.otherNotes) {
            // The new notes appear only with a release that can be installed; those of an older or
            // equal one stay out of the dialog.
            EXPECT_EQ(shown.contains(QString::fromUtf8(c.otherNotes)), c.offered) << said;
        }
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.isVisible(), c.later == u"Çıkış"_s) << "Escape puts off only an update that is not mandatory";
        // Escape has closed the dialogs that can be put off, and a child of a hidden window is
        // never visible, so the check of the install button needs the dialog shown again.
        d.show();

        ASSERT_NE(d.installButton(), nullptr);
        EXPECT_EQ(d.installButton()->isVisible(), c.offered);
        if (!c.offered) {
            // Called directly, past the hidden button: the refusal must lie in install() itself
            // and leave the same error standing.
            run(d.install());
            EXPECT_TRUE(fakes.process->started.isEmpty()) << "the server's release is not installed";
            EXPECT_EQ(d.errorText(), c.error);
            continue;
        }
        d.installButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !fakes.process->started.isEmpty(); })) << d.errorText().toStdString();
        const QString installer = fakes.process->started.first().first();
        EXPECT_EQ(QFileInfo(installer).size(), 7000) << "the release read again is the one installed";
        EXPECT_EQ(fakes.process->exits, QList<int>{0});
        QFile::remove(installer);
    }
}
