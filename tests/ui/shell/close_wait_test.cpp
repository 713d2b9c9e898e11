// DB: closing the window while a change the user asked for is still under way.
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "run_task.h"
#include "ui/settings/display_settings.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/tv_screens_tab.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/talvoro_app.h"
#include "ui/widgets/confirm_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class CloseWaitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        addLoginUser(admin, u"ALI"_s);
    }
    void SetUp() override
    {
        installFakePlatform();
        admin.exec(u"DELETE FROM tvscreen"_s);
        admin.exec(u"INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENREFRESHRATE) VALUES (3, 'Hol', 30000)"_s);
        root = std::make_unique<TalvoroApp>();
        auto db = openTestDatabase(folder);
        database = db.get();
        auto session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        ASSERT_EQ(run(session->load(u"ALI"_s)), std::nullopt);
        AppSettings settings = db->settings();
        root->onReady(std::move(settings), std::move(db), std::move(session));
        root->resize(1400, 850);
        root->show();
    }
    void TearDown() override
    {
        holder.exec(u"ROLLBACK"_s);
        if (database)
            settle(*database);
        root.reset();
    }

    // The TV screen form of the settings page, loaded, with a new refresh time typed in.
    TvScreenSettings* editedTvForm()
    {
        MainShell* shell = root->shell();
        shell->open(AppPage::ayarlar);
        auto* page = qobject_cast<SettingsPage*>(shell->pageWidget(AppPage::ayarlar));
        TvScreensTab* tab = page ? qobject_cast<TvScreensTab*>(page->currentTab()) : nullptr;
        if (!tab)
            return nullptr;
        const auto loaded = [&] {
            return tab->form() && tab->form()->screenId() == u"3"_s && !tab->form()->state().reading();
        };
        if (!spinUntil(loaded))
            return nullptr;
        QLineEdit* field = tab->form()->field(u"REFRESH"_s);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, u"45"_s);
        return tab->form();
    }
    // Another client holds the screen's row: the save waits on the server.
    void holdTheRow()
    {
        holder.exec(u"START TRANSACTION"_s);
        holder.rows(u"SELECT * FROM tvscreen WHERE TVSCREENID = 3 FOR UPDATE"_s);
    }
    // The edited form saved while another client holds its row: the write is under way and cannot end.
    bool saveWaitingOnTheServer()
    {
        TvScreenSettings* form = editedTvForm();
        if (!form)
            return false;
        holdTheRow();
        form->saveButton()->click();
        return spinUntil([&] { return database->pendingWrites() > 0; });
    }
    QString refresh() { return admin.scalar(u"SELECT TVSCREENREFRESHRATE FROM tvscreen WHERE TVSCREENID = 3"_s); }
    static ConfirmDialog* question()
    {
        ConfirmDialog* dialog = nullptr;
        spinUntil([&] { return (dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); });
        return dialog;
    }

    TempFolder folder;
    AdminConnection admin;
    AdminConnection holder;
    AppDatabase* database = nullptr;
    std::unique_ptr<TalvoroApp> root;
};

} // namespace

TEST_F(CloseWaitTest, CloseWaitsForASaveUnderWayThenEnds)
{
    ASSERT_TRUE(saveWaitingOnTheServer());

    root->close();
    EXPECT_TRUE(root->isVisible()) << "the save is still under way";
    EXPECT_TRUE(root->closeWaiting());
    EXPECT_EQ(root->shell()->lastMessage(), u"Kayıt tamamlanıyor; ardından program kapanacak."_s);
    root->close(); // a second request changes nothing
    EXPECT_TRUE(root->isVisible());

    holder.exec(u"COMMIT"_s);
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(refresh(), u"45000"_s);
    EXPECT_EQ(database->pendingWrites(), 0);
}

TEST_F(CloseWaitTest, SaveThatDoesNotEndInTimeIsAskedAbout)
{
    root->setCloseWaitMs(50);
    ASSERT_TRUE(saveWaitingOnTheServer());

    root->close();
    ConfirmDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Kayıt tamamlanamadı"_s);
    EXPECT_EQ(dialog->textLabel()->text(),
              u"Son değişiklik henüz kaydedilmedi: sunucu yanıt vermiyor. Program şimdi kapanırsa değişiklik "
              u"kaydedilmeyebilir."_s);
    EXPECT_EQ(dialog->cancelButton()->text(), u"Bekle"_s);
    EXPECT_EQ(dialog->confirmButton()->text(), u"Kaydetmeden kapat"_s);
    QPointer<ConfirmDialog> first = dialog;
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); }));
    EXPECT_TRUE(root->isVisible()) << "waiting again";

    // Asked again after the next wait: the user closes without the change.
    dialog = question();
    ASSERT_NE(dialog, nullptr);
    dialog->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(refresh(), u"30000"_s);
    holder.exec(u"COMMIT"_s);
}

TEST_F(CloseWaitTest, QuestionGoesWhenTheSaveEndsWhileItIsOpen)
{
    root->setCloseWaitMs(50);
    ASSERT_TRUE(saveWaitingOnTheServer());
    root->close();
    ASSERT_NE(question(), nullptr);

    holder.exec(u"COMMIT"_s);
    ASSERT_TRUE(spinUntil([&] { return !root->isVisible(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(refresh(), u"45000"_s);
}
