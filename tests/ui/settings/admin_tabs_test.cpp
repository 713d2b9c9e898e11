// DB: the administration tabs of the settings page: rights with its user dialogs, lookup lists and the part-code
// fix, against the test server (publishing has its own suite).
#include "admin_fixture.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/install_config.h"
#include "data/database.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "print_qt.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "tooltip_look.h"
#include "ui/settings/acl_tab.h"
#include "ui/settings/data_fix_tab.h"
#include "ui/settings/lists_tab.h"
#include "ui/settings/settings_page.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/toggle_switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

// --- rights -------------------------------------------------------------------------------------------------

TEST_F(AdminTest, RightsSaveConfirmsAndAFailureKeepsTheEdits)
{
    auto& tab = open<AclTab>();
    ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
    ASSERT_TRUE(tab.error().isEmpty()) << tab.error();
    ASSERT_EQ(tab.users().size(), 1) << "the privileged account is not listed";
    ASSERT_FALSE(tab.tags().isEmpty());
    run(tab.select(tab.users().first()));
    ASSERT_TRUE(tab.edited().has_value()) << env->messages.join(u" | "_s);
    ASSERT_NE(tab.tagSwitch(1070), nullptr);
    ASSERT_NE(tab.typeBox(u"CNC"_s), nullptr);
    EXPECT_FALSE(tab.saveButton()->isEnabled());

    // Two clicks take tag 1070 off and put it back. The tab must then count as unchanged, so
    // dirty() goes by the content of the edited rights and not by whether something was clicked.
    tab.tagSwitch(1070)->click();
    tab.tagSwitch(1070)->click();
    EXPECT_FALSE(tab.dirty()) << "off and on again";
    // CNC is the user's only unit. Taking it away is a change, yet the save stays off and the
    // warning shows. The second click restores it, so the switch of tag 1000 is the one difference
    // left to save.
    tab.typeBox(u"CNC"_s)->click();
    EXPECT_FALSE(tab.unitWarning()->isHidden());
    EXPECT_FALSE(tab.saveButton()->isEnabled()) << "no unit left";
    tab.typeBox(u"CNC"_s)->click();
    tab.tagSwitch(1000)->click();
    ASSERT_TRUE(tab.saveButton()->isEnabled());

    // The trigger refuses just the row for tag 1000, so the failure comes from the server during
    // the write. ALI's stored tags must read -1 afterwards, as before: a write left half done
    // would show as a missing -1 or an added tag.
    admin.exec(u"CREATE TRIGGER test_aclblocks_fail BEFORE INSERT ON aclblocks FOR EACH ROW BEGIN IF NEW.TAGID = 1000 "
               "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test: rights refused'; END IF; END"_s);
    // save() runs up to its confirmation and waits there. The dialog has to be answered before
    // run() waits for the task, or nothing would ever press the button. The other tests with
    // dialogs keep the same order.
    auto saving = tab.save();
    auto* confirm = shownDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->textLabel()->text(),
              u"ALI kullanıcısının yetkileri değişecek. Değişiklik bir sonraki girişinde geçerli olur."_s);
    confirm->confirmButton()->click();
    run(std::move(saving));
    ASSERT_FALSE(env->messages.isEmpty());
    EXPECT_TRUE(env->messages.last().startsWith(u"Yetkiler kaydedilemedi: "_s)) << env->messages.last();
    EXPECT_TRUE(tab.dirty()) << "the edits stay";
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(TAGID ORDER BY TAGID) FROM aclblocks WHERE USERNAME = 'ALI'"_s),
              u"-1"_s)
        << "rolled back";

    // With the trigger gone the same edits are saved without being entered again, and the stored
    // tags go from -1 to -1,1000.
    admin.exec(u"DROP TRIGGER test_aclblocks_fail"_s);
    saving = tab.save();
    confirm = shownDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->confirmButton()->click();
    run(std::move(saving));
    EXPECT_FALSE(tab.dirty());
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(TAGID ORDER BY TAGID) FROM aclblocks WHERE USERNAME = 'ALI'"_s),
              u"-1,1000"_s);
}

// The rights of another user were asked for before a save of the shown user; they arrive while it runs.
TEST_F(AdminTest, ASaveEndingAfterAnotherUserIsShownLeavesThatUsersCopy)
{
    // VELI is given the unit PRES and gets no block on tag 1000. Both differ from what ALI will
    // have after the save, so the checks at the end can tell whose rights the tab holds.
    addLoginUser(admin, u"VELI"_s, u"BIRIM AMIRI"_s);
    admin.exec(u"INSERT INTO aclsections VALUES ('VELI', 'PRES')"_s);
    auto& tab = open<AclTab>();
    ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
    ASSERT_EQ(tab.users().size(), 2);
    // The list order is not relied on here: the index is picked by looking at the name in the
    // first place.
    const AclUser ali = tab.users().at(tab.users().at(0).userName == u"ALI"_s ? 0 : 1);
    const AclUser veli = tab.users().at(tab.users().at(0).userName == u"ALI"_s ? 1 : 0);
    run(tab.select(ali));

    // A write lock held by a second connection makes other connections wait when they read
    // aclsections. That stops the read of VELI's rights halfway, for as long as the test needs.
    AdminConnection locker;
    locker.exec(u"LOCK TABLES aclsections WRITE"_s);
    // Forgets the statements recorded so far. Reading ALI's rights came before this, and its query
    // on aclsections would otherwise end the wait below at once, before VELI's read had started.
    takeStatements();
    QCoro::Task<void> showing = tab.select(veli);
    ASSERT_TRUE(spinUntil([&] { return statements.join(u'\n').contains(u"FROM aclsections"_s); }));
    tab.tagSwitch(1000)->click(); // ALI is still shown
    // The save is started and confirmed while VELI's read still hangs on the lock. Only then is
    // the lock released, so the read and the save overlap, and both tasks are waited for.
    auto saving = tab.save();
    auto* confirm = shownDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->confirmButton()->click();
    locker.exec(u"UNLOCK TABLES"_s);
    run(std::move(showing));
    run(std::move(saving));

    // The tag switched off while ALI was shown is stored for ALI, although the tab shows VELI by
    // the time the save has ended.
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(TAGID ORDER BY TAGID) FROM aclblocks WHERE USERNAME = 'ALI'"_s),
              u"-1,1000"_s);
    ASSERT_EQ(tab.selected()->userName, u"VELI"_s);
    // Had the finished save put its rights into the tab, tag 1000 would be blocked here and PRES
    // would not be among the units. VELI's own copy is neither changed nor ready to save.
    ASSERT_TRUE(tab.stored() && tab.edited());
    EXPECT_TRUE(tab.stored()->allowsType(u"PRES"_s));
    EXPECT_FALSE(tab.stored()->isBlocked(1000));
    EXPECT_FALSE(tab.dirty());
    EXPECT_FALSE(tab.saveButton()->isEnabled());
}

// addUser() shows two dialogs in turn, first the one for the name and then the one with the lines,
// and its task ends after the second is accepted. The test adds ALI_2 this way, then tries a name
// that only the write can refuse.
TEST_F(AdminTest, AddedUserStartsBlockedWithoutUnitsAndGetsItsLines)
{
    auto& tab = open<AclTab>();
    ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
    auto adding = tab.addUser();
    auto* dialog = shownDialog<AddUserDialog>();
    ASSERT_NE(dialog, nullptr);
    // The capped name field counts what it holds, visibly.
    ASSERT_NE(dialog->nameCounter(), nullptr);
    EXPECT_TRUE(dialog->nameCounter()->isVisible());
    EXPECT_EQ(dialog->nameCounter()->text(), u"0/20"_s);
    QTest::keyClicks(dialog->nameField(), u"ali"_s);
    EXPECT_EQ(dialog->nameField()->text(), u"ALI"_s);
    EXPECT_EQ(dialog->nameCounter()->text(), u"3/20"_s);
    // Enter in the description submits too; the dialog stays with the error, and the name it is about takes the
    // focus.
    dialog->descriptionField()->setFocus();
    QTest::keyClick(dialog->descriptionField(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->error(), u"ALI kullanıcısı zaten var."_s);
    EXPECT_EQ(dialog->focusWidget(), dialog->nameField());
    // The keys go in behind the name that is already there: ALI becomes ALI_2, which is not in the
    // list, so the next Enter passes the check that stopped the first one.
    QTest::keyClicks(dialog->nameField(), u"_2"_s);
    EXPECT_TRUE(dialog->error().isEmpty()) << "an edit clears the error";
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    auto* lines = shownDialog<IniLinesDialog>();
    ASSERT_NE(lines, nullptr);
    // Just the start is compared, as the value behind USERPASS is not known to the test. Its
    // length is checked in the test of the lines dialog below.
    EXPECT_TRUE(lines->lines().startsWith(u"USERID = ALI_2\nUSERPASS = "_s));
    lines->copyLines();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines->lines());
    lines->accept();
    run(std::move(adding));

    ASSERT_TRUE(tab.selected().has_value());
    EXPECT_EQ(tab.selected()->userName, u"ALI_2"_s);
    // A checked switch stands for a tag that is not blocked; the first test shows this, where
    // switching 1000 off stores a row for it. The new user therefore starts with 1070 and 3010
    // blocked and 1000 open.
    EXPECT_FALSE(tab.tagSwitch(1070)->isChecked());
    EXPECT_NE(qobject_cast<ToggleSwitch*>(tab.tagSwitch(1070)), nullptr); // a knob shows the state
    EXPECT_FALSE(tab.tagSwitch(3010)->isChecked());
    EXPECT_TRUE(tab.tagSwitch(1000)->isChecked());
    EXPECT_FALSE(tab.unitWarning()->isHidden());
    // Nothing can be saved until a unit is chosen, which is also what the last message asks for.
    EXPECT_FALSE(tab.saveButton()->isEnabled());
    EXPECT_TRUE(session->allUserNames().contains(u"ALI_2"_s));
    EXPECT_TRUE(env->messages.contains(u"Satırlar panoya kopyalandı."_s));
    EXPECT_EQ(env->messages.last(), u"ALI_2 eklendi. Giriş yapabilmesi için en az bir birim seçip kaydedin."_s);

    // The privileged account's name exists in the database only: the dialog says so and keeps the input.
    const qsizetype told = env->messages.size();
    adding = tab.addUser();
    dialog = shownDialog<AddUserDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField(), u"servis"_s);
    dialog->descriptionField()->setText(u"Servis Hesabı"_s);
    // ALI was refused at once from the list the tab had read. SERVIS is not in that list, so the
    // name goes to the database and the answer comes later, which is why the test waits for
    // writeFailed().
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return dialog->writeFailed().has_value(); }));
    EXPECT_EQ(*dialog->writeFailed(), u"SERVIS kullanıcısı zaten var."_s);
    EXPECT_EQ(dialog->error(), u"SERVIS kullanıcısı zaten var."_s);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), u"SERVIS"_s);
    EXPECT_EQ(dialog->descriptionField()->text(), u"Servis Hesabı"_s);
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    // The refusal stands in the dialog alone and adds no message to the page. Cancelling
    // afterwards adds none either, so the count is compared a second time at the end.
    EXPECT_EQ(env->messages.size(), told);
    dialog->cancelButton()->click();
    run(std::move(adding));
    EXPECT_EQ(env->messages.size(), told);
}

// The lines the administrator types stand whole in the dialog at the longest name there is: the instruction wraps
// inside it, the USERPASS line keeps its whole width, and the lines stay selectable.
TEST_F(AdminTest, TheLinesDialogHoldsItsWholeTextAtTheLongestName)
{
    const QString name = u"ABCDEFGHIJ_123456789"_s;
    ASSERT_EQ(name.size(), 20);
    // Picks the first light and the first dark set out of all the themes, so both kinds are
    // measured without running through every one.
    std::optional<AppColors> light, dark;
    for (const AppColors& set : AppThemes::all()) {
        std::optional<AppColors>& first = set.isDark() ? dark : light;
        if (!first)
            first = set;
    }
    ASSERT_TRUE(light && dark);
    for (const AppColors& set : {*light, *dark}) {
        SCOPED_TRACE(set.id.toStdString());
        // The theme is applied before the dialog is built, so the dialog is laid out and measured
        // in the look of that set.
        applyAppTheme(buildAppTheme(set));
        IniLinesDialog dialog(env->context(), name);
        dialog.show();
        // A shown dialog counts as visible before its layout has run. Sizes mean something only
        // once the layout has a geometry, and the events still pending may move the parts once
        // more.
        ASSERT_TRUE(spinUntil([&] { return dialog.isVisible() && !dialog.layout()->geometry().isEmpty(); }));
        QCoreApplication::processEvents();
        // Pictures are written only when the variable names a folder; the checks do not depend on
        // them.
        if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
            dialog.grab().save(out + u"/ini_lines_dialog_"_s + set.id + u".png"_s);
        const QList<QWidget*> parts = dialog.findChildren<QWidget*>();
        // Keeps the loop from passing for want of anything to check: a dialog without child
        // widgets would fail here.
        ASSERT_GE(parts.size(), 5);
        for (QWidget* part : parts) {
            if (!part->isVisible())
                continue;
            SCOPED_TRACE(part->metaObject()->className());
            // Children can sit inside other children, so each corner is first brought into the
            // dialog's own coordinates and the whole rectangle is compared with the dialog's.
            EXPECT_TRUE(dialog.rect().contains(QRect(part->mapTo(&dialog, QPoint()), part->size())));
            auto* label = qobject_cast<QLabel*>(part);
            if (!label)
                continue;
            SCOPED_TRACE(label->text().toStdString());
            // A wrapping label may be narrower than its text, so what counts is the height it
            // needs at its present width. A label that does not wrap needs the full width and
            // height of its size hint, or its text is cut.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width());
                EXPECT_GE(label->height(), label->sizeHint().height());
            }
        }
        auto* box = dialog.findChild<QLabel*>(u"lines"_s);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
        const QStringList lines = dialog.lines().split(u'\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[1].size(), 11 + 80); // "USERPASS = " and the value
        const QFontMetrics metrics(box->font());
        // Each line is measured in the box's own font against the width inside its margins. The
        // second line, 91 characters long, is the one that puts the width to the test.
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), box->contentsRect().width()) << line.toStdString();
        EXPECT_GE(box->height(), 2 * metrics.lineSpacing());
    }
    // The theme belongs to the application and would otherwise stay on for the tests that follow.
    applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
}

// Copies ALI twice. The first copy leaves the screens out. The second loses its source before the
// write, is refused, and then succeeds from the same open dialog and the same task.
TEST_F(AdminTest, CopyWithoutScreensAndAVanishedSource)
{
    auto& tab = open<AclTab>();
    ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
    run(tab.select(tab.users().first()));
    auto copying = tab.copyUser();
    auto* dialog = shownDialog<AddUserDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog takes the rights code over from the source user but leaves the description to be
    // typed.
    EXPECT_EQ(dialog->rightsCode(), u"BIRIM AMIRI"_s);
    EXPECT_TRUE(dialog->descriptionField()->text().isEmpty());
    QTest::keyClicks(dialog->nameField(), u"veli"_s);
    // ALI has one row in ekranlar, so a count of 0 for VELI below proves that the box was obeyed
    // and not that there was nothing to copy.
    dialog->copyScreensBox()->setChecked(false);
    dialog->submit();
    auto* lines = shownDialog<IniLinesDialog>();
    ASSERT_NE(lines, nullptr);
    lines->accept();
    run(std::move(copying));
    EXPECT_EQ(env->messages.last(), u"VELI, ALI kullanıcısının yetkileriyle eklendi."_s);
    // The fixture gave ALI the interval 9000, so finding it at VELI shows that the value came from
    // the source.
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(UPDATE_INTERVAL, '/', YETKIKODU) FROM users WHERE USERNAME = 'VELI'"_s),
              u"9000/BIRIM AMIRI"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM ekranlar WHERE USERID = 'VELI'"_s), u"0"_s);

    // The source goes meanwhile: the copy fails in the dialog, which keeps the input and shows no lines; with the
    // source back, the same "Kopyala" copies.
    run(tab.select(tab.users().first()));
    // copyUser() takes no argument and copies the selected user, so ALI has to be selected again
    // before its row goes.
    ASSERT_EQ(tab.selected()->userName, u"ALI"_s);
    // Deleted past the tab, which still shows ALI. The dialog therefore opens as usual, and the
    // missing source is found only by the write.
    admin.exec(u"DELETE FROM users WHERE USERNAME = 'ALI'"_s);
    const qsizetype told = env->messages.size();
    copying = tab.copyUser();
    dialog = shownDialog<AddUserDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField(), u"ayse"_s);
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return dialog->writeFailed().has_value(); }));
    EXPECT_TRUE(dialog->writeFailed()->startsWith(u"Kullanıcı kopyalanamadı: "_s)) << *dialog->writeFailed();
    EXPECT_EQ(dialog->error(), *dialog->writeFailed());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), u"AYSE"_s);
    EXPECT_EQ(env->messages.size(), told);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM users WHERE USERNAME = 'AYSE'"_s), u"0"_s);

    // The dialog is still open with AYSE in its field and copying is still waiting on it. With
    // ALI's row back, a second submit goes through, and the lines dialog appears as after a first
    // try.
    admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('ALI', 'BIRIM AMIRI')"_s);
    dialog->submit();
    lines = shownDialog<IniLinesDialog>();
    ASSERT_NE(lines, nullptr);
    lines->accept();
    run(std::move(copying));
    EXPECT_EQ(env->messages.last(), u"AYSE, ALI kullanıcısının yetkileriyle eklendi."_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM users WHERE USERNAME = 'AYSE'"_s), u"1"_s);
}

// The copy is stored before its rights are read: a read that fails then is told as a failed read, and the copied
// user is listed, gets its lines and can be tapped to read its rights again.
TEST_F(AdminTest, ARightsReadFailingAfterTheCopyIsNoFailedCopy)
{
    auto& tab = open<AclTab>();
    ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
    run(tab.select(tab.users().first()));
    // Right behind the copy's COMMIT the connection waits for a lock the test holds, so the rights cannot be read
    // once it goes on.
    AdminConnection locker;
    // A named lock belongs to the connection that took it. The timeout of 0 means no waiting, and
    // the answer 1 says that the lock was free and is now held by locker.
    ASSERT_EQ(locker.scalar(u"SELECT GET_LOCK('talvoro_after_copy', 0)"_s), u"1"_s);
    std::optional<QCoro::Task<Rows>> held;
    // The signal tells of each statement as it starts. At the first COMMIT the hook places a query
    // right behind it on the tab's own connection, and that query waits for the lock. The check of
    // held keeps a later COMMIT from adding another, and held keeps the task until it is waited
    // for.
    const auto hook = QObject::connect(db.get(), &AppDatabase::statementStarted, [&](const QString& sql) {
        if (!held && sql == u"COMMIT"_s)
            held.emplace(db->query(u"SELECT GET_LOCK('talvoro_after_copy', 60) + RELEASE_LOCK('talvoro_after_copy')"_s));
    });
    auto copying = tab.copyUser();
    auto* dialog = shownDialog<AddUserDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField(), u"veli"_s);
    dialog->submit();
    // Waits until the server itself reports the connection as stuck on the named lock; by then the
    // copy is committed and the rights are not yet read. The asking query contains the same text,
    // so the condition on STATE is needed to keep it from counting itself.
    ASSERT_TRUE(spinUntil([&] {
        return held && admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' "
                                    "AND INFO LIKE '%talvoro_after_copy%'"_s)
            == u"1"_s;
    }));
    // The hook refers to local variables of this test, and its one statement has been placed, so
    // it is taken off here.
    QObject::disconnect(hook);
    // The column is renamed while the connection is held, after the COMMIT and before the rights
    // are read. The copy is thus complete, and the following read fails on the missing TAGID.
    // Releasing the lock first would let the read run before the rename.
    admin.exec(u"ALTER TABLE aclblocks RENAME COLUMN TAGID TO TAGID_GONE"_s);
    locker.scalar(u"SELECT RELEASE_LOCK('talvoro_after_copy')"_s);
    run(std::move(*held));
    auto* lines = shownDialog<IniLinesDialog>();
    // The column is put back before the check of the dialog, since a failing ASSERT leaves the
    // test at that point.
    admin.exec(u"ALTER TABLE aclblocks RENAME COLUMN TAGID_GONE TO TAGID"_s);
    ASSERT_NE(lines, nullptr) << (dialog ? dialog->error().toStdString() : std::string());
    lines->accept();
    run(std::move(copying));

    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM users WHERE USERNAME = 'VELI'"_s), u"1"_s);
    // The order matters: first the message that the copy was made, then the one about the failed
    // read as the last.
    ASSERT_GE(env->messages.size(), 2);
    EXPECT_EQ(env->messages.at(env->messages.size() - 2), u"VELI, ALI kullanıcısının yetkileriyle eklendi."_s);
    EXPECT_TRUE(env->messages.last().startsWith(u"Yetkiler okunamadı: "_s)) << env->messages.last();
    for (const QString& told : std::as_const(env->messages))
        EXPECT_FALSE(told.startsWith(u"Kullanıcı kopyalanamadı"_s)) << told;
    // VELI must be in the list although the rights could not be read. With the column back,
    // selecting the user reads them in the normal way.
    const auto listed = std::find_if(tab.users().begin(), tab.users().end(),
                                     [](const AclUser& user) { return user.userName == u"VELI"_s; });
    ASSERT_NE(listed, tab.users().end());
    run(tab.select(*listed));
    ASSERT_TRUE(tab.selected().has_value());
    EXPECT_EQ(tab.selected()->userName, u"VELI"_s);
}

// Deleting ALI removes the user and the row in ekranlar that the fixture made, but the row written
// to userlogs here has to stay.
TEST_F(AdminTest, DeleteAsksOnlyItsQuestionAndKeepsTheActivityLog)
{
    admin.exec(u"INSERT INTO userlogs (USERNAME) VALUES ('ALI')"_s);
    auto& tab = open<AclTab>();
    ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
    run(tab.select(tab.users().first()));
    // The unsaved edit is made on purpose: one dialog is answered below, and the task must then
    // run to its end without a further question about the edit.
    tab.tagSwitch(1000)->click();
    ASSERT_TRUE(tab.dirty());
    auto deleting = tab.deleteUser();
    auto* question = shownDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    // Only the first paragraph is compared, up to the blank line behind it.
    EXPECT_TRUE(question->textLabel()->text().startsWith(u"ALI kullanıcısı silinsin mi?\n\n"_s));
    EXPECT_EQ(question->cancelButton()->text(), u"Hayır"_s);
    EXPECT_EQ(question->confirmButton()->text(), u"Evet"_s);
    question->confirmButton()->click();
    run(std::move(deleting));
    EXPECT_TRUE(tab.users().isEmpty());
    EXPECT_FALSE(tab.selected().has_value());
    EXPECT_EQ(env->messages.last(), u"ALI silindi."_s);
    // The session keeps its own list of user names, which has to lose ALI together with the tab.
    EXPECT_FALSE(session->allUserNames().contains(u"ALI"_s));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM userlogs WHERE USERNAME = 'ALI'"_s), u"1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM ekranlar WHERE USERID = 'ALI'"_s), u"0"_s);
}

// Another client deleted the shown user (or the source of a copy), or took the name being added, between the list's
// read and the action here: the refusal is told and stays to be read, and the list reads the users again: a user that
// is gone leaves the list and the editor, a name taken joins the list.
TEST_F(AdminTest, ARefusalAboutAUserChangedElsewhereReadsTheUsersAgain)
{
    enum class Action { save, copy, add };
    // One row describes one round. otherClient is the SQL run after the tab has read its users,
    // refusal is the whole text expected, and listed holds the names the tab must show afterwards,
    // in order. aliShown says whether ALI still stands in the editor.
    struct Case {
        const char* name;
        Action action;
        QString otherClient;
        QString refusal;
        QStringList listed;
        bool aliShown;
    };
    const QString deleteAli = u"DELETE FROM users WHERE USERNAME = 'ALI'"_s;
    const Case cases[] = {
        {"save of a deleted user",
         Action::save,
         deleteAli,
         u"Yetkiler kaydedilemedi: ALI kullanıcısı bulunamadı; silinmiş olabilir."_s,
         {u"VELI"_s},
         false},
        {"copy of a deleted user",
         Action::copy,
         deleteAli,
         u"Kullanıcı kopyalanamadı: ALI kullanıcısı tanımlı değil."_s,
         {u"VELI"_s},
         false},
        {"add of a name taken meanwhile",
         Action::add,
         u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('AYSE', 'OPERATOR')"_s,
         u"AYSE kullanıcısı zaten var."_s,
         {u"ALI"_s, u"AYSE"_s, u"VELI"_s},
         true},
    };
    // Added once, before the loop. The rounds remove and create ALI and AYSE only, so VELI is
    // there in each of them.
    addLoginUser(admin, u"VELI"_s, u"BIRIM AMIRI"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the round before: ALI may be deleted and AYSE may exist. Each round then starts
        // with ALI and VELI, two users, and with no messages.
        admin.exec(u"DELETE FROM users WHERE USERNAME IN ('ALI', 'AYSE')"_s);
        admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('ALI', 'BIRIM AMIRI')"_s);
        env->messages.clear();
        auto& tab = open<AclTab>();
        ASSERT_TRUE(spinUntil([&] { return !tab.loading(); }));
        ASSERT_EQ(tab.users().size(), 2);
        run(tab.select(tab.users().first()));
        ASSERT_EQ(tab.selected()->userName, u"ALI"_s);
        // Runs after the tab has read and selected ALI, so the tab acts on what it knew before the
        // change.
        admin.exec(c.otherClient);

        QPointer<AddUserDialog> dialog;
        // A save has no input dialog of its own, so its refusal goes to the page's messages. Copy
        // and add both show AddUserDialog, and their refusal is looked for there.
        if (c.action == Action::save) {
            tab.tagSwitch(1000)->click();
            auto saving = tab.save();
            auto* confirm = shownDialog<ConfirmDialog>();
            ASSERT_NE(confirm, nullptr);
            confirm->confirmButton()->click();
            run(std::move(saving));
            // All the messages are joined, so the comparison fails as well if anything was told
            // before or after the refusal.
            EXPECT_EQ(env->messages.join(u" | "_s), c.refusal) << "the refusal is the last word";
        } else {
            // The same name serves both actions. For the copy AYSE is free and the source ALI is
            // missing; for the add AYSE itself has been taken.
            auto writing = c.action == Action::copy ? tab.copyUser() : tab.addUser();
            dialog = shownDialog<AddUserDialog>();
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->nameField(), u"ayse"_s);
            dialog->submit();
            ASSERT_TRUE(spinUntil([&] { return dialog->writeFailed().has_value(); }));
            EXPECT_EQ(dialog->error(), c.refusal);
            // The other client's change is already stored here, but the tab still lists the two
            // users it read first. It reads them again after the dialog is closed, which the
            // checks below the branch rely on.
            EXPECT_EQ(tab.users().size(), 2) << "the refusal stands in the dialog until it is closed";
            dialog->cancelButton()->click();
            run(std::move(writing));
        }
        QStringList listed;
        for (const AclUser& user : tab.users())
            listed << user.userName;
        EXPECT_EQ(listed, c.listed);
        // The row widgets are looked up by object name as well, so a row left on screen for a user
        // who is gone is noticed even when users() is right.
        for (const QString& name : {u"ALI"_s, u"AYSE"_s, u"VELI"_s})
            EXPECT_EQ(tab.findChild<QWidget*>(u"user:"_s + name) != nullptr, c.listed.contains(name)) << name;
        // In the first two rounds the selection is empty and the save button hidden. In the third
        // ALI is untouched by the other client and stays in the editor.
        EXPECT_EQ(tab.selected().has_value(), c.aliShown);
        EXPECT_EQ(tab.saveButton()->isVisible(), c.aliShown);
        if (!c.aliShown) {
            EXPECT_FALSE(session->allUserNames().contains(u"ALI"_s)) << "the session's names follow";
        }
        EXPECT_EQ(session->allUserNames().contains(u"AYSE"_s), c.listed.contains(u"AYSE"_s));
        // A refused copy or add must not leave rights behind for the name. In the last round AYSE
        // exists as a user, but only through the other client's insert into users.
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM aclblocks WHERE USERNAME = 'AYSE'"_s), u"0"_s);
    }
}

// --- lookup lists -------------------------------------------------------------------------------------------

TEST_F(AdminTest, LookupRenameAsksForAUsedEntryAndAUsedDeleteIsRefusedBeforeAnyStatement)
{
    admin.exec(u"INSERT INTO stop_reasons VALUES ('Arıza', 10), ('Mola', 35)"_s);
    // The note is marked as deleted, yet it counts as a use of its reason: used is 1 below, and
    // the rename later changes this note too.
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON, DELETED) VALUES "
               "('M1', '2024-03-05 10:00:00', '2024-03-05 11:00:00', 'Arıza', 1)"_s);
    auto& tab = open<ListsTab>();
    LookupPanel* stops = tab.panel(0);
    ASSERT_TRUE(spinUntil([&] { return stops->items() && stops->items()->size() == 2; }));
    EXPECT_EQ(stops->list().title, u"Duruş Nedenleri"_s);
    const LookupItem used = stops->items()->first();
    ASSERT_EQ(used.used, 1);

    // Empties the record of statements, so that the check after remove() sees only its own. None
    // may appear: the refusal is decided from the count read with the list.
    takeStatements();
    run(stops->remove(used));
    EXPECT_EQ(env->messages.last(), u"\"Arıza\" 1 kayıtta kullanılıyor, silinemez."_s);
    EXPECT_TRUE(takeStatements().isEmpty()) << "refused before any statement";

    // A new entry is offered the largest order + 10.
    auto adding = stops->edit(std::nullopt);
    auto* dialog = shownDialog<LookupDialog>();
    ASSERT_NE(dialog, nullptr);
    // The orders are 10 and 35, so the field offers 45.
    EXPECT_EQ(dialog->orderField()->text(), u"45"_s);
    EXPECT_EQ(dialog->decimalsBox(), nullptr);
    // The list holds Mola, and MOLA is refused as the same name: the check does not look at case.
    QTest::keyClicks(dialog->nameField(), u"MOLA"_s);
    dialog->save();
    EXPECT_EQ(dialog->error(), u"Bu ad listede zaten var."_s);
    dialog->nameField()->setText(u"Ayar"_s);
    dialog->orderField()->setText(u"-"_s);
    dialog->save();
    EXPECT_EQ(dialog->error(), u"Sıra bir tam sayı olmalı."_s);
    // A negative order is a whole number too and is accepted. It sorts before 10, which puts Ayar
    // at the head of the list.
    dialog->orderField()->setText(u"-5"_s);
    dialog->save();
    run(std::move(adding));
    ASSERT_TRUE(stops->items().has_value());
    EXPECT_EQ(stops->items()->first().name, u"Ayar"_s);

    // A case-only rename of the used entry asks first and renames every note.
    auto renaming = stops->edit(used);
    dialog = shownDialog<LookupDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(u"ARIZA"_s);
    dialog->save();
    EXPECT_TRUE(dialog->error().isEmpty()) << "its own name is not taken";
    auto* confirm = shownDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->textLabel()->text(),
              u"\"Arıza\" 1 kayıtta kullanılıyor. Bu kayıtlar da \"ARIZA\" olarak değişecek."_s);
    confirm->confirmButton()->click();
    run(std::move(renaming));
    // The note was written with Arıza and follows the rename of its reason. In the list the entry
    // keeps its order of 10 and so stays between Ayar at -5 and Mola at 35.
    EXPECT_EQ(admin.scalar(u"SELECT REASON FROM stopnotes"_s), u"ARIZA"_s);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(REASON ORDER BY SIRA) FROM stop_reasons"_s), u"Ayar,ARIZA,Mola"_s);
}

// "Probe Neden 0 kayıtta kullanılıyor" when the list was read; another client records scrap with it before "Sil":
// the delete is refused with the count of now, and the list shows that count.
TEST_F(AdminTest, LookupDeleteOfAnEntryUsedSinceTheListWasReadIsRefusedAndTheListCatchesUp)
{
    admin.exec(u"INSERT INTO scrap_reasons VALUES ('Çapak', 10), ('Probe Neden', 20)"_s);
    auto& tab = open<ListsTab>();
    LookupPanel* scrap = tab.panel(1);
    ASSERT_TRUE(spinUntil([&] { return scrap->items() && scrap->items()->size() == 2; }));
    // Looks the row up anew at each call and gives an empty text while there is none, so it can be
    // asked again and again while the list is read anew.
    const auto detail = [&] {
        QWidget* row = scrap->findChild<QWidget*>(u"entry:Probe Neden"_s);
        QLabel* label = row ? row->findChild<QLabel*>(u"detail"_s) : nullptr;
        return label ? label->text() : QString();
    };
    ASSERT_EQ(detail(), u"0 kayıtta kullanılıyor"_s);

    AdminConnection other;
    other.exec(u"INSERT INTO scrap (MACHINEID, TARIH, ADET, REASON) VALUES ('M9', '2024-03-05', 2, 'Probe Neden')"_s);
    // The test presses the row's own button instead of calling remove(), so it has no task to wait
    // for. It waits further down for what can be seen: a message and the new count.
    auto* del = scrap->findChild<QWidget*>(u"entry:Probe Neden"_s)->findChild<QToolButton*>(u"delete"_s);
    ASSERT_NE(del, nullptr);
    del->click();
    auto* confirm = shownDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    // The list still says 0 uses, so the plain question is asked. The use recorded by the other
    // client comes to light only after the confirmation.
    EXPECT_EQ(confirm->textLabel()->text(), u"\"Probe Neden\" listeden silinecek."_s);
    confirm->confirmButton()->click();
    // Both are waited for, since the refusal and the second read of the list need not arrive
    // together.
    ASSERT_TRUE(spinUntil([&] { return !env->messages.isEmpty() && detail() == u"1 kayıtta kullanılıyor"_s; }))
        << env->messages.join(u"; "_s).toStdString() << " / " << detail().toStdString();
    EXPECT_EQ(env->messages, QStringList{u"\"Probe Neden\" 1 kayıtta kullanılıyor, silinemez."_s});
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(REASON ORDER BY SIRA) FROM scrap_reasons"_s), u"Çapak,Probe Neden"_s);
}

// Another client renamed the entry while this client's rename dialog was open: the refusal says that it was renamed
// or deleted meanwhile, whole (two lines at the dialog's width), and the dialog keeps the typed name.
TEST_F(AdminTest, ARenameThatLostToAnotherRenameIsToldWholeInTheDialog)
{
    admin.exec(u"INSERT INTO scrap_reasons VALUES ('Çapak', 10), ('Probe', 20)"_s);
    auto& tab = open<ListsTab>();
    LookupPanel* scrap = tab.panel(1);
    ASSERT_TRUE(spinUntil([&] { return scrap->items() && scrap->items()->size() == 2; }));
    // A copy of the entry as it was read. It keeps the name Probe for the rename below, whatever
    // the table says by then.
    const LookupItem probe = scrap->items()->last();
    ASSERT_EQ(probe.name, u"Probe"_s);
    auto renaming = scrap->edit(probe);
    auto* dialog = shownDialog<LookupDialog>();
    ASSERT_NE(dialog, nullptr);
    // The old name is selected so that the typed one replaces it instead of being added to it.
    dialog->nameField()->selectAll();
    QTest::keyClicks(dialog->nameField(), u"Probe B"_s);
    // The other client's rename, committed first.
    admin.exec(u"UPDATE scrap_reasons SET REASON = 'Probe A' WHERE REASON = 'Probe'"_s);
    // Probe is not used by any record, so no question comes between, unlike the rename of Arıza
    // above: the write starts from the dialog directly.
    dialog->save();
    ASSERT_TRUE(spinUntil([&] { return dialog->writeFailed().has_value(); }));
    // Lets the layout make room for the error before anything is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->error(),
              u"Fire nedeni \"Probe\" listede yok; bu arada adı değiştirilmiş ya da silinmiş olabilir."_s);
    EXPECT_EQ(dialog->nameField()->text(), u"Probe B"_s);
    if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
        dialog->grab().save(out + u"/lookup_dialog_refusal.png"_s);
    auto* error = dialog->findChild<QLabel*>(u"error"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(showsWhole(dialog, error));
    // The height inside the margins has to hold two lines of the label's own font; a label
    // squeezed to one line would cut the text.
    EXPECT_GE(error->contentsRect().height(), 2 * QFontMetrics(error->font()).lineSpacing()) << "two lines";
    auto* save = dialog->findChild<QPushButton*>(u"save"_s);
    ASSERT_NE(save, nullptr);
    // Both points are brought into the dialog's coordinates: the lower edge of the error must not
    // lie below the upper edge of the save button.
    EXPECT_LE(error->mapTo(dialog, QPoint(0, error->height())).y(), save->mapTo(dialog, QPoint()).y())
        << "under the buttons";
    // Closing the dialog ends the waiting task. The table then holds the other client's Probe A,
    // and the typed Probe B was not stored.
    dialog->reject();
    run(std::move(renaming));
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(REASON ORDER BY SIRA) FROM scrap_reasons"_s), u"Çapak,Probe A"_s);
}

// The units are the list with decimals: their dialog has a box for it, which the dialog of the
// stop reasons lacks. With no entry to count from, the offered order is 10.
TEST_F(AdminTest, UnitsShowDecimalsAndAnEmptyListStartsAtTen)
{
    // units is not among the tables the fixture names for emptying, so the test does it here.
    admin.exec(u"DELETE FROM units"_s);
    auto& tab = open<ListsTab>();
    LookupPanel* units = tab.panel(2);
    ASSERT_TRUE(spinUntil([&] { return units->items() && units->items()->isEmpty(); }));
    auto adding = units->edit(std::nullopt);
    auto* dialog = shownDialog<LookupDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->orderField()->text(), u"10"_s);
    ASSERT_NE(dialog->decimalsBox(), nullptr);
    QTest::keyClicks(dialog->nameField(), u"kg"_s);
    // The third choice is stored as 2 decimals, so the stored text reads kg/2/10 with the offered
    // order left as it was.
    dialog->decimalsBox()->setCurrentIndex(2);
    dialog->save();
    run(std::move(adding));
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(UNIT, '/', DECIMALS, '/', SIRA) FROM units"_s), u"kg/2/10"_s);
    admin.exec(u"INSERT INTO units VALUES ('adet', 0, 10)"_s);
}

// --- data fix -----------------------------------------------------------------------------------------------

class DataFixTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // Today is set to the day after the one under test. The clock is put back by AdminTest's
        // TearDown, which also runs for this class.
        Clock::setForTesting([] { return QDateTime(QDate(2024, 3, 6), QTime(9, 0)); });
        // M1 has a name but is not active, and the tests still choose it. The question before a
        // fix calls it by its name, Pres 1, and not by its id.
        admin.exec(
            u"INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE) VALUES ('M1', 'Pres 1', 0), ('M2', NULL, 1)"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT) VALUES ('1111111', 'Flanş')"_s);
        // Three of these times lie on 5 March, the last one in its final second. The fourth is the
        // first moment of 6 March and must not be counted to the day.
        for (const char* time :
             {"2024-03-05 08:00:00", "2024-03-05 09:00:00", "2024-03-05 23:59:59", "2024-03-06 00:00:00"})
            record(QString::fromLatin1(time), u"1111111"_s);
        // This code gets no row in parts, so the list has to show it without a text.
        record(u"2024-03-05 10:00:00"_s, u"2222222"_s);
    }
    void record(const QString& time, const QString& part, const QString& machine = u"M1"_s)
    {
        // The day is taken from the time by the server, so the two columns agree in each row.
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) VALUES ('%1', DATE('%2'), '%2', '%3')"_s.arg(
            machine, time, part));
    }
    QString codesOfDay()
    {
        // There is no condition on the day: every row of M1 is returned in order of time, the one
        // of 6 March included. That way a change that reaches past the chosen day shows up as
        // well.
        return admin.scalar(u"SELECT GROUP_CONCAT(PARTID ORDER BY TIMEID) FROM mylog WHERE MACHINEID = 'M1'"_s);
    }
    DataFixTab& ready()
    {
        // Waits until the code length of 7 and the day have been read, then chooses day, machine
        // and part, in that order. A function that returns a value cannot use ASSERT, hence the
        // EXPECT.
        auto& tab = open<DataFixTab>();
        EXPECT_TRUE(spinUntil([&] { return tab.digits() == 7 && !tab.dayText().isEmpty(); }));
        run(tab.setDate(QDate(2024, 3, 5)));
        run(tab.chooseMachine(u"M1"_s));
        run(tab.choosePart(u"1111111"_s));
        return tab;
    }
    // A valid code: confirms and returns the question asked.
    QString fix(DataFixTab& tab, const QString& code)
    {
        tab.codeField()->setText(code);
        auto fixing = tab.fix();
        QString asked;
        // If no confirmation is shown, the returned question stays empty and the task is still run
        // to its end.
        if (auto* confirm = shownDialog<ConfirmDialog>()) {
            asked = confirm->textLabel()->text();
            confirm->confirmButton()->click();
        }
        run(std::move(fixing));
        return asked;
    }
};

// The centred notes on screen, left panel first.
static QStringList shownNotes(const QWidget& tab)
{
    QStringList out;
    for (const QLabel* label : tab.findChildren<QLabel*>(u"emptyNote"_s))
        if (label->isVisible())
            out << label->text();
    return out;
}

// New rows show once their layout ran: waits until the notes on screen are the expected ones.
static ::testing::AssertionResult notesShown(const QWidget& tab, const QStringList& expected)
{
    // The whole list is compared, order included, so a note too many fails just as a missing one
    // does. When the time is up, the notes then on screen become the failure text.
    if (spinUntil([&] { return shownNotes(tab) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shownNotes(tab).join(u" | "_s).toStdString();
}

// Follows the two panels step by step. At first both have a note; day and machine clear the left
// one, and choosing a part clears the right one.
TEST_F(DataFixTest, AnEmptyRecordPanelSaysWhatFillsIt)
{
    auto& tab = open<DataFixTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.digits() == 7; }));
    EXPECT_TRUE(notesShown(
        tab, QStringList{u"Tarih ve makina seçin."_s, u"Değişecek kayıtlar için soldan bir parça seçin."_s}));
    run(tab.setDate(QDate(2024, 3, 5)));
    run(tab.chooseMachine(u"M1"_s));
    EXPECT_TRUE(notesShown(tab, QStringList{u"Değişecek kayıtlar için soldan bir parça seçin."_s}));
    run(tab.choosePart(u"1111111"_s));
    EXPECT_TRUE(notesShown(tab, QStringList{}));
    // The rows go behind the tab's back. Choosing the same part again reads them once more, and
    // the empty panel now says that there are no records instead of asking for a part.
    admin.exec(u"DELETE FROM mylog"_s);
    run(tab.choosePart(u"1111111"_s));
    EXPECT_TRUE(notesShown(tab, QStringList{u"Bu parçanın o gün kaydı yok."_s}));
}

// The day row has the one look of the day rows of the charts, the reports and the scrap page: outlined steps and
// day button, the key colour's tint under the pointer, not the base style's raised square buttons; in a dark and a
// light set.
TEST_F(DataFixTest, TheDayRowHasTheOneLookOfTheDayRows)
{
    auto& tab = open<DataFixTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.digits() == 7 && !tab.dayText().isEmpty(); }));
    // The guard restores the theme on each way out of the test, also when an ASSERT ends it early.
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    for (const AppColors& set : {AppThemes::defaultSet(), AppThemes::all().at(6)}) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        QCoreApplication::processEvents();
        // The step buttons are collected first and the day button after them, so the expected list
        // has the day last, whatever its place on screen.
        QStringList outlined;
        for (QToolButton* step : tab.findChildren<QToolButton*>())
            if (step->isVisible() && outlinedLook(step))
                outlined << step->toolTip();
        // The day button is recognised by its text, which must equal the day shown; spaces around
        // it are left out of the comparison.
        for (QPushButton* day : tab.findChildren<QPushButton*>())
            if (day->isVisible() && day->text().trimmed() == tab.dayText() && outlinedLook(day))
                outlined << day->text().trimmed();
        EXPECT_EQ(outlined, (QStringList{u"Önceki gün"_s, u"Sonraki gün"_s, tab.dayText()}));
        EXPECT_EQ(iconButtonsOffLook(&tab), QStringList());
        if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
            tab.grab().save(out + u"/data_fix_day_row_%1.png"_s.arg(set.id));
    }
}

// The tab lists the records of one day, and the fix then changes those records and no others, even
// if more rows match the same day, machine and code by then.
TEST_F(DataFixTest, TheDayIsATimeRangeAndOnlyTheListedRecordsChange)
{
    DataFixTab& tab = ready();
    EXPECT_EQ(tab.dayText(), u"05.03.2024 Salı"_s);
    // M1 has two codes on 5 March, 1111111 and 2222222; only the first has a text in parts.
    ASSERT_EQ(tab.parts().size(), 2);
    EXPECT_EQ(tab.parts()[0].text, u"Flanş"_s);
    EXPECT_EQ(tab.parts()[1].text, std::nullopt) << "no parts row";
    ASSERT_EQ(tab.records().size(), 3) << "midnight of the next day is not the day";
    EXPECT_TRUE(tab.fixButton()->isEnabled());

    record(u"2024-03-05 12:00:00"_s, u"1111111"_s); // written after the listing
    const QString asked = fix(tab, u"3333333"_s);
    // Three records are announced, the number listed, although four rows with the old code lie on
    // that day by now.
    EXPECT_EQ(asked,
              u"05.03.2024 (Salı) günü, Pres 1 makinasından gelen, eski parça kodu: 1111111, yeni parça kodu: "
              "3333333 olarak; toplam 3 adet kayıtta değiştirilecektir. Onaylıyor musunuz?"_s);
    EXPECT_EQ(tab.message(), u"Kayıtlar güncellendi."_s);
    // In order of time: 08:00 and 09:00 are changed, 10:00 has the other code, 12:00 came after
    // the listing and stays, 23:59:59 is changed, and midnight of 6 March stays.
    EXPECT_EQ(codesOfDay(), u"3333333,3333333,2222222,1111111,3333333,1111111"_s);
    EXPECT_FALSE(tab.chosenPart().has_value());
    EXPECT_TRUE(tab.codeField()->text().isEmpty());
}

// Three ways for a fix to change nothing: a code that is refused, records that are no longer those
// listed, and a code length in the settings that is out of range.
TEST_F(DataFixTest, ChangedRecordsRollBackAndBadCodesChangeNothing)
{
    DataFixTab& tab = ready();
    // The second code has seven characters but counts as too short: its leading zeros leave the
    // four digits 1234. An empty field gets a message of its own.
    const std::vector<std::pair<QString, QString>> bad = {
        {u"123456"_s, u"Yeni kod 7 haneden küçük."_s},
        {u"0001234"_s, u"Yeni kod 7 haneden küçük."_s},
        {u""_s, u"Yeni parça kodunu girin."_s},
    };
    for (const auto& [code, message] : bad) {
        tab.codeField()->setText(code);
        // These codes are refused before any question is asked, so the task can be run directly,
        // with no dialog to answer.
        run(tab.fix());
        EXPECT_EQ(tab.message(), message) << code;
    }

    admin.exec(u"DELETE FROM mylog WHERE TIMEID = '2024-03-05 09:00:00'"_s); // gone after the listing
    // Three records were listed and two are left. The fix must then leave those two alone as well,
    // so the codes read as before, and the list shows two records.
    fix(tab, u"3333333"_s);
    EXPECT_EQ(tab.message(), u"Kayıtlar bu arada değişti; liste yenilendi, yeniden deneyin."_s);
    EXPECT_EQ(codesOfDay(), u"1111111,2222222,1111111,1111111"_s) << "nothing changed";
    EXPECT_EQ(tab.records().size(), 2) << "the list was read again";

    // The two lengths lie on either side of the allowed 1 to 9. The tab is opened anew for each,
    // and the wait makes sure that it has read the changed length.
    for (const int length : {0, 50}) {
        admin.exec(u"UPDATE ayarlar SET PARTID_LENGTH = %1"_s.arg(length));
        auto& again = open<DataFixTab>();
        ASSERT_TRUE(spinUntil([&] { return again.digits() == length; }));
        run(again.setDate(QDate(2024, 3, 5)));
        run(again.chooseMachine(u"M1"_s));
        run(again.choosePart(u"1111111"_s));
        // This code would be long enough under the usual length of 7, so the refusal can only come
        // from the setting.
        again.codeField()->setText(u"1234567"_s);
        run(again.fix());
        EXPECT_EQ(again.message(),
                  u"Parça kodu uzunluğu (%1) 1 ile 9 arasında olmalı; Genel ayarlardan düzeltin."_s.arg(length));
    }
    // Neither of the two rounds has touched a record: the codes are the same as after the refused
    // fix above.
    EXPECT_EQ(codesOfDay(), u"1111111,2222222,1111111,1111111"_s);
}
