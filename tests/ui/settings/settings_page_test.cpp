// DB: the settings page's menu, the form base with the general and user live forms, and the two screen tabs.
#include "core/install_config.h"
#include "core/errors.h"
#include "data/database.h"
#include "data/settings_repository.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "print_qt.h"
#include "run_task.h"
#include "cut_texts.h"
#include "settings_test_support.h"
#include "ui/live/live_logic.h"
#include "ui/settings/data_fix_tab.h"
#include "ui/settings/display_settings.h"
#include "ui/settings/screen_machines.h"
#include "ui/settings/settings_page.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/settings/tv_screens_tab.h"
#include "ui/settings/user_screens_tab.h"
#include "ui/theme.h"
#include "ui/widgets/toggle_switch.h"
#include "write_hold_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shows the settings page, its forms and its two screen tabs as real widgets over a test database,
// acts on them as a user would, and reads the stored rows back through `admin`. A test calls
// login, which loads the session and builds the page environment, and then opens a widget on that
// environment. Reads and writes finish later, so tests wait with spinUntil, settle or run before
// they look at a result. Deletes and triggers sent through `admin` play the part of another client
// or a refusing server.
class SettingsTest : public DbFixture {
protected:
    // ayarlar is not among these tables, so SetUp empties and fills it itself.
    SettingsTest()
        : DbFixture({u"users"_s, u"aclblocks"_s, u"aclsections"_s, u"ekranlar"_s, u"tvscreenmachines"_s, u"tvscreen"_s,
                     u"machines"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        installFakePlatform();
        // A test that stops at a failed assertion can leave its trigger behind. It has to go
        // before the UPDATE of users below, which it could refuse.
        admin.exec(u"DROP TRIGGER IF EXISTS test_users_fail"_s);
        admin.exec(u"DELETE FROM ayarlar"_s);
        // The general form's tests count on these values: 0.5 is shown as "0,5", and the length 7
        // is what an abandoned edit must fall back to.
        admin.exec(u"INSERT INTO ayarlar (ID, DURATION_MIN, PARTID_LENGTH, HISTORY_GRAPH_FILTER_SECOND, "
                   "HISTORY_GRAPH_FILTER_MINUTE) VALUES (1, 0.5, 7, 300, 5)"_s);
        addLoginUser(admin, u"ALI"_s);
        addLoginUser(admin, u"SERVIS"_s);
        // 7500 ms is no whole number of seconds, so the live form has to round it, and the
        // switches start on so that a click turns them off.
        admin.exec(u"UPDATE users SET TANIM = 'Ali Kaya', UPDATE_INTERVAL = 7500, SHOW_PARTID = 1, SHOW_WORKORDER = 1 "
                   "WHERE USERNAME = 'ALI'"_s);
        // Naming SERVIS as the service user makes it the privileged account in these tests, while
        // ALI is an ordinary one. The setting outlives the test object, so TearDown resets it.
        InstallConfig config;
        config.serviceUser = u"SERVIS"_s;
        InstallConfig::setCurrentForTesting(config);
    }
    void TearDown() override
    {
        // The order matters: the widget uses the environment, and the environment uses the session
        // and the database. Statements still under way are left to finish before the session goes.
        widget.reset();
        env.reset();
        if (db)
            settle(*db);
        session.reset();
        InstallConfig::resetCurrentForTesting();
        admin.exec(u"DROP TRIGGER IF EXISTS test_users_fail"_s);
        // Puts back the column that one test drops, also when that test ended early. For the other
        // tests the column exists and this changes nothing.
        admin.exec(u"ALTER TABLE users ADD COLUMN IF NOT EXISTS SHOW_WORKORDER TINYINT(1) NOT NULL DEFAULT 0 AFTER "
                   "SHOW_UNIT"_s);
        DbFixture::TearDown();
    }
    // Must come before open, which takes its context from the environment made here. On a second
    // login in one test the old widget and environment have to be gone first, because they refer
    // to the session replaced here.
    void login(const QString& user)
    {
        session = std::make_unique<UserSession>(*db, u"2.0.9.10"_s);
        ASSERT_EQ(run(session->load(user)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
    }
    // Shows a widget of the given type on the logged-in user's context and leaves it in `widget`,
    // which TearDown clears before the environment.
    template <typename W>
    W& open()
    {
        return showSettingsWidget<W>(env->context(), widget);
    }
    // The numbers are padded to two digits, giving M01 to M21, so that sorting by text and by
    // number agree. The machines are active; a test that needs an inactive one inserts it itself.
    void machines(int count, const QString& prefix = u"M"_s)
    {
        for (int i = 1; i <= count; ++i)
            admin.exec(
                u"INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE) VALUES ('%1%2', 'Makina %1%2', 1)"_s.arg(prefix)
                    .arg(i, 2, 10, QChar(u'0')));
    }
    // Clears the field and enters the text through key events, so the field treats it as the
    // user's own edit and applies its length limit, which setText would not show in the same way.
    // The form sees each step: "51" passes through "5".
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // As typed, key by key (QTest's own clicks take ASCII only).
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
    }
    static QString line(const SettingsForm& form) { return form.messageLine()->text(); }

    // Members are destroyed in reverse order of declaration, so even without TearDown the widget
    // would go before the environment and the environment before the session.
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<QWidget> widget;
};

QStringList titlesOf(const QList<SettingsItem>& items)
{
    QStringList out;
    for (const SettingsItem& item : items)
        out << item.title;
    return out;
}

} // namespace

TEST_F(SettingsTest, OrdinaryUserSeesTwoItemsAndTheSelectionIsClamped)
{
    login(u"ALI"_s);
    auto& page = open<SettingsPage>();
    EXPECT_EQ(page.sectionTitles(), (QStringList{u"Ayarlar"_s, u"Yönetim"_s}));
    QStringList captions;
    // The captions are read from the labels because sectionTitles keeps the normal spelling.
    // Capitals without the Turkish rule would give "YÖNETIM" with a plain I.
    for (const QLabel* caption : page.findChildren<QLabel*>(u"sectionCaption"_s))
        captions << caption->text();
    EXPECT_EQ(captions, (QStringList{u"AYARLAR"_s, u"YÖNETİM"_s})) << "capitals by the Turkish rule";
    EXPECT_EQ(titlesOf(page.items()), (QStringList{u"TV Ekranları"_s, u"Veri Düzeltme"_s}));
    EXPECT_NE(qobject_cast<TvScreensTab*>(page.currentTab()), nullptr) << "opens on the first item";

    // The chosen number is kept as it is and clamped only when used: with two items, 6 stays
    // stored while item 1 is shown.
    page.selectItem(6);
    EXPECT_EQ(page.storedSelection(), 6);
    EXPECT_EQ(page.effectiveIndex(), 1) << "beyond the items: the last one";
    EXPECT_NE(qobject_cast<DataFixTab*>(page.currentTab()), nullptr) << "the last item's tab";
}

TEST_F(SettingsTest, SwitchOfUserKeepsATabOnlyWhenItIsTheSameTabAndAllowed)
{
    // The same number names another item for another user: the tab of the item shown must follow.
    struct Case {
        const char* name;
        QString from;
        QString to;
        int selected;
        const char* before;
        const char* after;
        bool kept;
    };
    // Item 1 is the user screens for the privileged account but data fix for an ordinary user, so
    // the tab has to be replaced. Item 4 is data fix for the privileged account, and for the
    // ordinary user 4 is clamped to 1, which is data fix again, so the very same widget must stay.
    const Case cases[] = {
        {"privileged to ordinary on item 1", u"SERVIS"_s, u"ALI"_s, 1, "talvoro::UserScreensTab", "talvoro::DataFixTab",
         false},
        {"ordinary to privileged on item 1", u"ALI"_s, u"SERVIS"_s, 1, "talvoro::DataFixTab", "talvoro::UserScreensTab",
         false},
        {"privileged to ordinary on item 0", u"SERVIS"_s, u"ALI"_s, 0, "talvoro::TvScreensTab", "talvoro::TvScreensTab",
         true},
        {"privileged to ordinary on item 4", u"SERVIS"_s, u"ALI"_s, 4, "talvoro::DataFixTab", "talvoro::DataFixTab",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.from);
        auto& page = open<SettingsPage>();
        page.selectItem(c.selected);
        // A QPointer becomes null when its widget is deleted, so the comparison below cannot be
        // fooled by a new tab placed at the old one's address.
        QPointer<QWidget> before = page.currentTab();
        ASSERT_NE(before, nullptr);
        EXPECT_TRUE(before->inherits(c.before)) << before->metaObject()->className();
        // The first tab's reads finish before the user changes, so that they do not mix with those
        // of the switch.
        settle(*db);

        // The user changes in the same session object while the page stays open; the page has to
        // react by itself, as nothing is called on it here.
        ASSERT_EQ(run(session->load(c.to)), std::nullopt);
        QWidget* after = page.currentTab();
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(after->inherits(c.after)) << after->metaObject()->className();
        EXPECT_EQ(after == before.data(), c.kept);
        settle(*db);
        // Both refer to the session that the next round's login replaces, so they go first.
        widget.reset();
        env.reset();
    }
}

TEST_F(SettingsTest, PrivilegedAccountSeesSevenAndComingBackLoadsAfresh)
{
    login(u"SERVIS"_s);
    auto& page = open<SettingsPage>();
    EXPECT_EQ(page.items().size(), 7);
    page.selectItem(2);
    auto* general = qobject_cast<GeneralTab*>(page.currentTab());
    ASSERT_NE(general, nullptr);
    // Generation 1 means the first read has filled the fields; text typed earlier would be
    // overwritten or refused.
    ASSERT_TRUE(spinUntil([&] { return general->state().generation() == 1; }));
    type(general->field(u"PARTID_LENGTH"_s), u"9"_s);
    EXPECT_TRUE(general->state().dirty());

    // Leaving the tab and coming back makes a new one, which reads the stored 7 again; the typed 9
    // was never saved. Generation 1 on the second tab shows that its state is new too.
    page.selectItem(0);
    page.selectItem(2);
    auto* again = qobject_cast<GeneralTab*>(page.currentTab());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(spinUntil([&] { return again->state().generation() == 1; }));
    EXPECT_FALSE(again->state().dirty()) << "the edit left with the old tab";
    EXPECT_EQ(again->field(u"PARTID_LENGTH"_s)->text(), u"7"_s);
}

TEST_F(SettingsTest, EveryMenuSubtitleIsReadWholeInTheMenusWidth)
{
    login(u"SERVIS"_s);
    auto& page = open<SettingsPage>();
    // Gives the layout a chance to settle, since the width available to the labels decides whether
    // a text is shown whole.
    QApplication::processEvents();
    QStringList shown;
    // A subtitle that is hidden, shortened or out of order makes this list differ from the items'
    // own texts.
    for (const QLabel* label : page.findChildren<QLabel*>(u"entrySubtitle"_s))
        if (label->isVisible())
            shown << label->text();
    QStringList wanted;
    for (const SettingsItem& item : page.items())
        wanted << item.subtitle;
    EXPECT_EQ(shown, wanted);
}

// In the shell the page gets what the window leaves it, less than its tabs need at the smallest window (1024 × 700):
// a tab keeps the room its fields and buttons need, and the part that does not fit scrolls, instead of panels and
// fields squeezed over one another.
TEST_F(SettingsTest, EveryTabKeepsItsRoomAtTheSmallestWindow)
{
    login(u"SERVIS"_s);
    machines(3);
    admin.exec(u"INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENREFRESHRATE) VALUES (3, 'Enjeksiyon "
               "Girişi', 5000)"_s);
    QWidget host;
    host.resize(1024, 700);
    auto* page = new SettingsPage(env->context(), &host);
    // The host has no layout, so the page keeps this size even though it asks for more.
    page->setGeometry(0, 0, 756, 608); // as the shell places it, below its layout's minimum
    host.show();
    for (int i = 0; i < page->items().size(); ++i) {
        page->selectItem(i);
        QWidget* tab = page->currentTab();
        ASSERT_NE(tab, nullptr);
        settle(*db); // its lists are in: their rows ask for room too
        // The least size is asked for again on each try, because rows that arrive later can raise
        // it.
        const auto roomy = [&] {
            const QSize least = tab->minimumSizeHint();
            return tab->width() >= least.width() && tab->height() >= least.height();
        };
        EXPECT_TRUE(spinUntil(roomy)) << page->items().at(i).title.toStdString() << " " << tab->width() << " < "
                                      << tab->minimumSizeHint().width();
        // Nothing inside a panel is hidden sideways (a form's switch, a list's name); the TV screen form is there.
        if (qobject_cast<TvScreensTab*>(tab)) {
            // The form with its switches is built after the screens are read. Without this wait
            // the sideways check could pass on a panel that is still empty.
            EXPECT_TRUE(spinUntil([&] { return tab->findChildren<ToggleSwitch*>().size() >= 3; }));
        }
        // A horizontal scroll bar with a maximum above 0 means the content is wider than its view.
        // Areas that are hidden within the tab do not count.
        const auto nothingSideways = [&] {
            for (const QScrollArea* area : tab->findChildren<QScrollArea*>())
                if (area->isVisibleTo(tab) && area->horizontalScrollBar()->maximum() > 0)
                    return false;
            return true;
        };
        EXPECT_TRUE(spinUntil(nothingSideways)) << page->items().at(i).title.toStdString();
    }
}

// A machine and a TV screen named at their column's full length, at the smallest window: the screen tabs' lists end
// the names in an ellipsis, whole as their tooltip, and keep the width they have with short names, so a long name
// does not push the tab's other columns out of the window.
TEST_F(SettingsTest, LongNamesDoNotWidenTheScreenTabs)
{
    login(u"SERVIS"_s);
    machines(3);
    admin.exec(u"INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENREFRESHRATE) VALUES (3, 'Hol', 5000)"_s);
    // M02 is on the TV screen and on the user screen, so its name, lengthened later, appears in
    // both tabs.
    admin.exec(u"INSERT INTO tvscreenmachines VALUES (3, 'M01'), (3, 'M02')"_s);
    admin.exec(u"INSERT INTO ekranlar VALUES ('SERVIS', 'Hol', 'M01'), ('SERVIS', 'Hol', 'M02')"_s);
    // Builds a new page at the same small size and returns the least widths of the two screen
    // tabs. It runs once with short names and once with long ones, and the two lists must be
    // equal.
    const auto leastWidths = [&] {
        QWidget host;
        host.resize(1024, 700);
        auto* page = new SettingsPage(env->context(), &host);
        page->setGeometry(0, 0, 756, 608);
        host.show();
        QList<int> widths;
        for (int i : {0, 1}) {
            page->selectItem(i);
            QWidget* tab = page->currentTab();
            // Until the row of M02 is there, the least width says nothing about its name.
            EXPECT_TRUE(spinUntil([&] { return tab->findChild<QWidget*>(u"machine:M02"_s) != nullptr; }));
            settle(*db);
            EXPECT_TRUE(spinUntil([&] { return tab->width() >= tab->minimumSizeHint().width(); }));
            EXPECT_EQ(silentlyCutTexts(tab), QStringList()) << i;
            widths << tab->minimumSizeHint().width();
        }
        return widths;
    };
    const QList<int> shortNames = leastWidths();
    admin.exec(u"UPDATE machines SET MACHINETEXT = '%1' WHERE MACHINEID = 'M02'"_s.arg(kLongMachineText));
    admin.exec(u"UPDATE tvscreen SET TVSCREENTEXT = '%1' WHERE TVSCREENID = 3"_s.arg(
        u"Talaşlı İmalat Holü Girişindeki Büyük Ekran Çift Vardiya Üretim Takibi Şişirme Ünitesi Ölçüm Yeri"_s));
    admin.exec(u"UPDATE ekranlar SET EKRANID = 'Talaşlı İmalat Holü Çift Vardiya Ölçüm ve Şişirme'"_s);
    EXPECT_EQ(leastWidths(), shortNames);
}

TEST_F(SettingsTest, ConfirmRiskyIsTrueOnlyForItsButton)
{
    QWidget parent;
    parent.show();
    // The dialog is already open when the call returns, and the task ends only once it is
    // answered. So the test first finds the dialog, then answers it, and then runs the task for
    // its result.
    auto refused = confirmRisky(&parent, u"Sil"_s, u"Silinsin mi?"_s, u"Sil"_s);
    auto* dialog = shownDialog<ConfirmDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textLabel()->text(), u"Silinsin mi?"_s);
    dialog->reject(); // a click outside, Escape or the close button
    EXPECT_FALSE(run(std::move(refused)));

    auto confirmed = confirmRisky(&parent, u"Sil"_s, u"Silinsin mi?"_s, u"Sil"_s);
    dialog = shownDialog<ConfirmDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->confirmButton()->click();
    EXPECT_TRUE(run(std::move(confirmed)));
}

TEST_F(SettingsTest, GeneralFormShowsChecksInOrderAndStores)
{
    login(u"SERVIS"_s);
    auto& form = open<GeneralTab>();
    ASSERT_TRUE(spinUntil([&] { return form.state().generation() == 1; }));
    EXPECT_EQ(form.field(u"DURATION_MIN"_s)->text(), u"0,5"_s);
    EXPECT_FALSE(form.saveButton()->isEnabled());
    EXPECT_FALSE(form.revertButton()->isVisible());

    // Two fields are wrong at once, and the line names the duration, which is checked first. Once
    // that is mended the same line moves on to the length, and 51 and 0 are refused alike.
    type(form.field(u"DURATION_MIN"_s), u"0"_s);
    type(form.field(u"PARTID_LENGTH"_s), u"51"_s);
    EXPECT_EQ(line(form), u"En kısa parça süresi sıfırdan büyük olmalı."_s);
    type(form.field(u"DURATION_MIN"_s), u"1,5"_s);
    EXPECT_EQ(line(form), u"İş kodu uzunluğu 1 ile 50 arasında olmalı."_s) << "the next failing check";
    EXPECT_FALSE(form.saveButton()->isEnabled());
    type(form.field(u"PARTID_LENGTH"_s), u"0"_s);
    EXPECT_EQ(line(form), u"İş kodu uzunluğu 1 ile 50 arasında olmalı."_s);
    type(form.field(u"PARTID_LENGTH"_s), u"50"_s);
    type(form.field(u"FILTER_SECOND"_s), u"0"_s);
    EXPECT_TRUE(form.saveButton()->isEnabled());
    // Empties the list of recorded statements, so that the count below holds just the save. The
    // read through `admin` in between is not recorded there.
    takeStatements();
    form.saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return line(form) == u"Kaydedildi."_s; }));
    // The typed "1,5" comes back as 1.500 because the column keeps three decimals. The minute
    // filter was not touched and is still 5.
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(DURATION_MIN, '/', PARTID_LENGTH, '/', HISTORY_GRAPH_FILTER_SECOND, '/', "
                           "HISTORY_GRAPH_FILTER_MINUTE) FROM ayarlar"_s),
              u"1.500/50/0/5"_s);
    EXPECT_EQ(takeStatements().size(), 1) << "one update";
    EXPECT_FALSE(form.revertButton()->isVisible());
}

TEST_F(SettingsTest, GeneralFormReadFailsWithoutItsRow)
{
    login(u"SERVIS"_s);
    // With no row to read, the form must report a failure and stay closed instead of offering
    // blank values that could be saved.
    admin.exec(u"DELETE FROM ayarlar"_s);
    auto& form = open<GeneralTab>();
    ASSERT_TRUE(spinUntil([&] { return !line(form).isEmpty(); }));
    EXPECT_TRUE(line(form).startsWith(u"Ayarlar okunamadı: "_s)) << line(form);
    EXPECT_FALSE(form.field(u"DURATION_MIN"_s)->isEnabled());
    EXPECT_FALSE(form.saveButton()->isEnabled());
}

TEST_F(SettingsTest, UserLiveFormRoundsSavesAndFiveSecondsReachTheLivePage)
{
    login(u"SERVIS"_s);
    // The form belongs to ALI while SERVIS is logged in: it edits the user it is given, not the
    // one in the session.
    auto* form = new UserLiveSettings(env->context(), u"ALI"_s);
    widget.reset(form);
    form->show();
    ASSERT_TRUE(spinUntil([&] { return form->state().generation() == 1; }));
    EXPECT_EQ(form->field(u"INTERVAL"_s)->text(), u"8"_s) << "7500 ms";
    EXPECT_TRUE(form->toggle(u"PARTID"_s)->isChecked());
    // The switches show their state by a knob, not by colour alone.
    EXPECT_NE(qobject_cast<ToggleSwitch*>(form->toggle(u"PARTID"_s)), nullptr);
    EXPECT_TRUE(form->toggle(u"WORKORDER"_s)->isEnabled());
    EXPECT_TRUE(form->toggle(u"WORKORDER"_s)->isChecked());

    // Only this switch is changed, yet the save also stores the interval as shown: 7500 ms was
    // rounded to 8 s and is written as 8000.
    form->toggle(u"UNIT"_s)->click();
    // The probe is made before the click so that it watches the save from its first statement.
    WriteHoldProbe probe(*db);
    form->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return line(*form) == u"Kaydedildi."_s; }));
    // Both updates are one save for the close of the window.
    EXPECT_TRUE(probe.heldThroughout()) << probe.trace().toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(UPDATE_INTERVAL, '/', SHOW_UNIT, '/', SHOW_WORKORDER) FROM users WHERE "
                           "USERNAME = 'ALI'"_s),
              u"8000/0/1"_s)
        << "SHOW_UNIT was on";

    type(form->field(u"INTERVAL"_s), u"4"_s);
    EXPECT_EQ(line(*form), u"Yenileme süresi en az 5 sn olmalı."_s);
    EXPECT_FALSE(form->saveButton()->isEnabled());
    type(form->field(u"INTERVAL"_s), u"5"_s);
    form->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return line(*form) == u"Kaydedildi."_s; }));
    const QString stored = admin.scalar(u"SELECT UPDATE_INTERVAL FROM users WHERE USERNAME = 'ALI'"_s);
    EXPECT_EQ(stored, u"5000"_s);
    // Closes the circle between the two pages: 5 s is the least the form accepts, and the live
    // page must use the stored 5000 ms as it is, without raising it.
    EXPECT_EQ(refreshIntervalOf(RowValues::fromMap({{u"UPDATE_INTERVAL"_s, stored}})), 5000)
        << "the live page honours the lowest interval the form accepts";
}

TEST_F(SettingsTest, UserLiveFormWithoutTheWorkOrderColumnWritesOneUpdate)
{
    // The column goes before the form's first read, so the form meets a database that never had
    // it. TearDown adds it again.
    admin.exec(u"ALTER TABLE users DROP COLUMN SHOW_WORKORDER"_s);
    login(u"SERVIS"_s);
    auto* form = new UserLiveSettings(env->context(), u"ALI"_s);
    widget.reset(form);
    form->show();
    ASSERT_TRUE(spinUntil([&] { return form->state().generation() == 1; }));
    // The key is absent from the state rather than false, and that absence is what keeps the
    // switch closed.
    EXPECT_FALSE(form->state().edited().contains(u"WORKORDER"_s));
    EXPECT_FALSE(form->toggle(u"WORKORDER"_s)->isEnabled());
    EXPECT_FALSE(form->toggle(u"WORKORDER"_s)->isChecked());
    EXPECT_TRUE(line(*form).isEmpty()) << "the missing flag is not reported";

    // Some other value has to change, or there would be nothing to save.
    form->toggle(u"PARTTEXT"_s)->click();
    takeStatements();
    form->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return line(*form) == u"Kaydedildi."_s; }));
    const QStringList sent = takeStatements();
    // Only statements that begin with UPDATE are counted, so whatever else the save sends does not
    // matter here.
    const QStringList updates = sent.filter(QRegularExpression(u"^UPDATE "_s));
    ASSERT_EQ(updates.size(), 1) << sent.join(u" | "_s).toStdString();
    EXPECT_TRUE(updates[0].startsWith(u"UPDATE users"_s));
    EXPECT_FALSE(sent.join(u" | "_s).contains(u"SHOW_WORKORDER"_s)) << "the missing column is not written";
}

// A save is the whole row or nothing: of a user deleted by another client it says why instead of "Kaydedildi.", and
// a refused work-order flag takes the other values back.
TEST_F(SettingsTest, UserLiveSaveIsWholeOrNothing)
{
    login(u"SERVIS"_s);
    auto* form = new UserLiveSettings(env->context(), u"ALI"_s);
    widget.reset(form);
    form->show();
    ASSERT_TRUE(spinUntil([&] { return form->state().generation() == 1; }));
    // Notes the two stored flags, clicks save and waits until the save has ended, well or badly.
    // The returned text lets the caller check that a refused save left the row as it was.
    const auto saved = [&] {
        const QString before = admin.scalar(u"SELECT CONCAT(SHOW_UNIT, '/', SHOW_WORKORDER) FROM users "
                                            "WHERE USERNAME = 'ALI'"_s);
        // A quick server may answer the save before the click returns: wait for its end either way.
        form->saveButton()->click();
        EXPECT_TRUE(spinUntil([&] { return !form->state().saving(); }));
        return before;
    };

    // The trigger refuses an update only when it changes the work-order flag. An update of the
    // other values passes, so SHOW_UNIT keeps its old value only if the save takes it back after
    // the refusal.
    admin.exec(u"CREATE TRIGGER test_users_fail BEFORE UPDATE ON users FOR EACH ROW IF NEW.SHOW_WORKORDER <> "
               "OLD.SHOW_WORKORDER THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test: flag refused'; END IF"_s);
    form->toggle(u"UNIT"_s)->click();
    form->toggle(u"WORKORDER"_s)->click();
    const QString before = saved();
    EXPECT_TRUE(line(*form).startsWith(u"Kaydedilemedi: "_s)) << line(*form);
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(SHOW_UNIT, '/', SHOW_WORKORDER) FROM users WHERE USERNAME = 'ALI'"_s),
              before);
    admin.exec(u"DROP TRIGGER test_users_fail"_s);

    // In SQL an UPDATE that matches no row is not an error, so the save has to notice the missing
    // user itself.
    admin.exec(u"DELETE FROM users WHERE USERNAME = 'ALI'"_s);
    saved();
    EXPECT_EQ(line(*form), u"Kaydedilemedi: ALI kullanıcısı bulunamadı; silinmiş olabilir."_s);
    EXPECT_TRUE(form->saveButton()->isEnabled()) << "the edits stay";
}

TEST_F(SettingsTest, TvScreenFormOfADeletedScreenDoesNotPassForSaved)
{
    login(u"ALI"_s);
    admin.exec(u"INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENREFRESHRATE) VALUES (3, 'Hol', 5000), "
               "(4, 'Depo', 5000)"_s);
    auto& tab = open<TvScreensTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.form() != nullptr; }));
    TvScreenSettings* form = tab.form();
    // Depo sorts before Hol, so screen 4 is the one selected at the start. The form must have read
    // it before the row is deleted.
    ASSERT_TRUE(spinUntil([&] { return form->screenId() == u"4"_s && form->state().generation() == 1; }));
    admin.exec(u"DELETE FROM tvscreen WHERE TVSCREENID = 4"_s);
    type(form->field(u"TEXT"_s), u"Depo girişi"_s);
    form->saveButton()->click();
    // "Kaydedil" begins both "Kaydedildi." and "Kaydedilemedi", so the wait ends on either outcome
    // and the next line tells them apart.
    ASSERT_TRUE(spinUntil([&] { return line(*form).startsWith(u"Kaydedil"_s); }));
    EXPECT_EQ(line(*form), u"Kaydedilemedi: TV ekranı bulunamadı; silinmiş olabilir."_s);
    // Only Hol is left: the save did not bring the deleted screen back.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM tvscreen"_s), u"1"_s);
}

// A machine added to the screen of a user or TV screen deleted by another client is not stored: it would wait for a
// later user or screen of that name.
TEST_F(SettingsTest, NoScreenMachineForAUserOrScreenDeletedMeanwhile)
{
    login(u"SERVIS"_s);
    machines(2);
    admin.exec(u"INSERT INTO ekranlar VALUES ('ALI', 'Hat', 'M01')"_s);
    admin.exec(u"INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENREFRESHRATE) VALUES (3, 'Hol', 5000)"_s);
    auto& users = open<UserScreensTab>();
    ASSERT_TRUE(spinUntil([&] { return users.screenMachines().size() == 1; }));
    ASSERT_EQ(users.chosenUser(), u"ALI"_s);
    // The tab was filled before these deletes and still shows ALI with the screen Hat, so its
    // button for M02 can still be clicked.
    admin.exec(u"DELETE FROM ekranlar WHERE USERID = 'ALI'"_s);
    admin.exec(u"DELETE FROM users WHERE USERNAME = 'ALI'"_s);
    users.machinePanels()->addButton(u"M02"_s)->click();
    settle(*db);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM ekranlar"_s), u"0"_s);
    SettingsRepository repo(*db);
    // The same write is made straight through the repository to check the error itself. Without an
    // exception ADD_FAILURE is reached and the test fails.
    try {
        run(repo.addUserScreenMachine(u"ALI"_s, u"Hat"_s, u"M01"_s));
        ADD_FAILURE() << "stored for a deleted user";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"ALI kullanıcısı bulunamadı; silinmiş olabilir."_s);
    }

    auto& tv = open<TvScreensTab>();
    // Waits for the screen to be selected and for the button to exist, because the button is used
    // through its pointer below.
    ASSERT_TRUE(spinUntil([&] { return tv.selectedScreen() == u"3"_s && tv.machinePanels()->addButton(u"M02"_s); }));
    settle(*db);
    admin.exec(u"DELETE FROM tvscreen WHERE TVSCREENID = 3"_s);
    tv.machinePanels()->addButton(u"M02"_s)->click();
    settle(*db);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM tvscreenmachines"_s), u"0"_s);
    try {
        run(repo.addTvScreenMachine(u"3"_s, u"M01"_s));
        ADD_FAILURE() << "stored for a deleted screen";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"TV ekranı bulunamadı; silinmiş olabilir."_s);
    }
}

TEST_F(SettingsTest, UserLiveFormFailuresAndTheLastSubjectWins)
{
    login(u"SERVIS"_s);
    // SERVIS gets values unlike ALI's 7500 ms and switched-on PARTID, so the fields show whose
    // read won.
    admin.exec(u"UPDATE users SET UPDATE_INTERVAL = 60000, SHOW_PARTID = 0 WHERE USERNAME = 'SERVIS'"_s);
    // No user has this name, so the first read fails and the switches stay closed.
    auto* form = new UserLiveSettings(env->context(), u"NOBODY"_s);
    widget.reset(form);
    form->show();
    ASSERT_TRUE(spinUntil([&] { return !line(*form).isEmpty(); }));
    EXPECT_TRUE(line(*form).startsWith(u"Ayarlar okunamadı: "_s)) << line(*form);
    EXPECT_FALSE(form->toggle(u"PARTID"_s)->isEnabled());

    // Two quick changes of user: the second user's values end in the form, and nothing is savable meanwhile.
    form->setUser(u"ALI"_s);
    // The second call comes without waiting for the first; the answer for ALI may arrive before or
    // after the one for SERVIS.
    form->setUser(u"SERVIS"_s);
    EXPECT_FALSE(form->saveButton()->isEnabled());
    // A quick server may answer both reads before the call returns (a caller takes a statement that is about to
    // finish): the field is closed exactly while a read is under way.
    EXPECT_EQ(form->field(u"INTERVAL"_s)->isEnabled(), !form->state().reading());
    ASSERT_TRUE(spinUntil([&] { return !form->state().reading(); }));
    // Gives an overtaken answer for ALI time to arrive as well, so a late overwrite would be seen
    // below.
    settle(*db);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->field(u"INTERVAL"_s)->text(), u"60"_s);
    EXPECT_FALSE(form->toggle(u"PARTID"_s)->isChecked());

    // This trigger refuses any update of users, so the failure does not depend on which value was
    // changed.
    admin.exec(u"CREATE TRIGGER test_users_fail BEFORE UPDATE ON users FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
               "MESSAGE_TEXT = 'test: users refused'"_s);
    form->toggle(u"PARTID"_s)->click();
    form->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return line(*form).startsWith(u"Kaydedilemedi: "_s); }));
    EXPECT_TRUE(form->saveButton()->isEnabled()) << "the edits stay for another try";
    EXPECT_TRUE(form->toggle(u"PARTID"_s)->isChecked());
}

TEST_F(SettingsTest, TvScreensWithoutAnyScreen)
{
    login(u"ALI"_s);
    machines(2);
    auto& tab = open<TvScreensTab>();
    // The list of machines fills even when there is no screen to put them on.
    ASSERT_TRUE(spinUntil([&] { return tab.machinePanels()->listedMachineIds().size() == 2; }));
    EXPECT_TRUE(tab.screens().isEmpty());
    EXPECT_EQ(tab.form(), nullptr);
    EXPECT_EQ(tab.machinePanels()->chipText(), u"0 / 20"_s);
    EXPECT_EQ(tab.machinePanels()->screenEmptyText(), u"Bu ekrana makina eklenmemiş."_s);
    QToolButton* arrow = tab.machinePanels()->addButton(u"M01"_s);
    ASSERT_NE(arrow, nullptr);
    // The arrow is closed because no screen is selected, and its tooltip stays the ordinary one,
    // not the text for a full screen.
    EXPECT_FALSE(arrow->isEnabled());
    EXPECT_EQ(arrow->toolTip(), u"Ekrana ekle"_s);
}

// A panel that holds a scrolling list keeps its whole frame: its bottom line and its rounded corners show below the
// list, which sits inside the frame; in a dark and a light set.
TEST_F(SettingsTest, PanelsOfScrollingListsKeepTheirFrame)
{
    login(u"ALI"_s);
    // 21 machines on the screen make both lists long enough to scroll.
    machines(21);
    admin.exec(u"INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENREFRESHRATE) VALUES (4, 'Depo', 30000)"_s);
    admin.exec(u"INSERT INTO tvscreenmachines SELECT 4, MACHINEID FROM machines"_s);
    auto& tab = open<TvScreensTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.screenMachines().size() == 21; }));
    // The theme belongs to the whole application. The guard puts the default back even when an
    // assertion leaves the test early, so later tests do not run in another colour set.
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    // Adds up the differences of the three colour channels, 0 for equal colours and 765 at most.
    // The small limits below leave room for blended edge pixels.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (const AppColors& set : {AppThemes::defaultSet(), AppThemes::all().at(6)}) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        QCoreApplication::processEvents();
        // The panels are judged by the painted picture, since a list drawn over the frame would
        // not show in sizes or properties.
        const QImage image = tab.grab().toImage();
        int panels = 0;
        for (const SettingsPanel* panel : tab.findChildren<SettingsPanel*>()) {
            if (!panel->isVisible())
                continue;
            ++panels;
            SCOPED_TRACE(panel->title().toStdString());
            const QPoint at = panel->mapTo(&tab, QPoint());
            const int w = panel->width();
            const int h = panel->height();
            // The frame's bottom line (the box ends 6 px above the panel's foot, room for its shadow) and, beside
            // the rounded corners, what lies under the panel as below it.
            const QColor bottom = image.pixelColor(at + QPoint(w / 2, h - 6));
            // The box ends 6 px above the panel's foot, so 2 px above it lies only what is under
            // the panel.
            const QColor under = image.pixelColor(at + QPoint(w / 2, h - 2));
            EXPECT_LE(distance(bottom, set.border), 12) << bottom.name().toStdString();
            // Both points lie inside the panel's rectangle but outside its rounded corners. A list
            // with square corners painted over the frame would colour them.
            for (const QPoint corner : {QPoint(2, h - 7), QPoint(w - 3, h - 7)})
                EXPECT_LE(distance(image.pixelColor(at + corner), under), 6)
                    << corner.x() << ": " << image.pixelColor(at + corner).name().toStdString();
        }
        // Without this count the loop would also pass if no panel were visible.
        EXPECT_EQ(panels, 4) << "three lists and the screen's form";
    }
}

TEST_F(SettingsTest, TvScreenHoldsTwentyMachinesAndItsFormSaves)
{
    login(u"ALI"_s);
    machines(21);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE) VALUES ('OLD', 'Eski pres', 0)"_s);
    admin.exec(u"INSERT INTO tvscreen (TVSCREENID, TVSCREENTEXT, TVSCREENREFRESHRATE) VALUES (3, 'Hol', 2500), "
               "(4, 'Depo', 30000)"_s);
    // The screen gets M01 to M20 and the inactive OLD, 21 in all and one over the limit; M21 is
    // left as the one to add.
    admin.exec(u"INSERT INTO tvscreenmachines SELECT 4, MACHINEID FROM machines WHERE MACHINEID <> 'M21'"_s);
    auto& tab = open<TvScreensTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.screenMachines().size() == 21; }));
    EXPECT_EQ(tab.selectedScreen(), u"4"_s) << "Depo sorts first";
    EXPECT_EQ(tab.machinePanels()->chipText(), u"21 / 20"_s) << "the inactive machine counts too";
    EXPECT_FALSE(tab.machinePanels()->listedMachineIds().contains(u"OLD"_s));
    QToolButton* arrow = tab.machinePanels()->addButton(u"M21"_s);
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->isEnabled());
    EXPECT_EQ(arrow->toolTip(), u"Ekran dolu (20 makina)"_s);
    // Calls add directly, past the disabled arrow, to show that the limit is kept there too and
    // not just by the button.
    run(tab.add({u"M21"_s, u"Makina M21"_s}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM tvscreenmachines WHERE TVSCREENID = 4"_s), u"21"_s)
        << "a full screen takes no machine";

    // Removing still works on a screen over the limit, and on an inactive machine. 21 less two is
    // 19, which opens the arrow again.
    run(tab.remove({u"OLD"_s, u"Eski pres"_s}));
    run(tab.remove({u"M01"_s, u"Makina M01"_s}));
    EXPECT_EQ(tab.machinePanels()->chipText(), u"19 / 20"_s);
    EXPECT_TRUE(tab.machinePanels()->addButton(u"M21"_s)->isEnabled());
    tab.machinePanels()->addButton(u"M21"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return tab.screenMachines().size() == 20; }));
    // M21 has just brought the screen back to 20, so M01 is refused and the stored count stays at
    // 20.
    run(tab.add({u"M01"_s, u"Makina M01"_s}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM tvscreenmachines WHERE TVSCREENID = 4"_s), u"20"_s)
        << "the 21st machine is refused";

    // The search ignores case and the blanks around the text. "makina m2" is found in M20 and M21
    // but not in M02, and both are listed although they are already on the screen.
    tab.machinePanels()->search()->setText(u"  makina m2 "_s);
    EXPECT_EQ(tab.machinePanels()->listedMachineIds(), (QStringList{u"M20"_s, u"M21"_s}));

    run(tab.selectScreen(u"3"_s));
    TvScreenSettings* form = tab.form();
    ASSERT_NE(form, nullptr);
    // The form changes its subject with the selection; waiting for the id and for the end of the
    // read keeps the typing out of the old screen.
    ASSERT_TRUE(spinUntil([&] { return form->screenId() == u"3"_s && !form->state().reading(); }));
    EXPECT_EQ(form->field(u"REFRESH"_s)->text(), u"3"_s) << "2500 ms";
    type(form->field(u"TEXT"_s), u"   "_s);
    EXPECT_EQ(line(*form), u"Ekran adı boş olamaz."_s);
    type(form->field(u"TEXT"_s), QString(120, u'x'));
    EXPECT_EQ(form->field(u"TEXT"_s)->text(), QString(100, u'x')) << "TVSCREENTEXT holds 100 characters";
    // The blanks around the name are dropped when it is saved, as the stored value below shows.
    type(form->field(u"TEXT"_s), u"  Giriş holü "_s);
    type(form->field(u"REFRESH"_s), u"2147484"_s);
    EXPECT_EQ(line(*form), u"Yenileme süresi en çok 2147483 sn olabilir."_s) << "milliseconds in an INT column";
    type(form->field(u"REFRESH"_s), u"4"_s);
    EXPECT_EQ(line(*form), u"Yenileme süresi en az 5 sn olmalı."_s);
    type(form->field(u"REFRESH"_s), u"5"_s);
    form->saveButton()->click();
    // The save is seen through the list of screens, which has to show the new name. Depo still
    // comes before it.
    ASSERT_TRUE(spinUntil([&] {
        return tab.screens().size() == 2 && tab.screens()[0].text == u"Depo"_s
            && tab.screens()[1].text == u"Giriş holü"_s;
    }));
    EXPECT_EQ(
        admin.scalar(u"SELECT CONCAT(TVSCREENTEXT, '/', TVSCREENREFRESHRATE) FROM tvscreen WHERE TVSCREENID = 3"_s),
        u"Giriş holü/5000"_s);
    EXPECT_EQ(tab.selectedScreen(), u"3"_s) << "the same screen stays selected";
}

TEST_F(SettingsTest, NewUserScreenLivesUntilItsFirstMachineAndGoesWithItsLast)
{
    login(u"SERVIS"_s);
    machines(2);
    admin.exec(u"INSERT INTO ekranlar VALUES ('ALI', 'B Hat', 'M01')"_s);
    auto& tab = open<UserScreensTab>();
    ASSERT_TRUE(spinUntil([&] { return tab.screens() == QStringList{u"B Hat"_s} && tab.form() != nullptr; }));
    EXPECT_EQ(tab.chosenUser(), u"ALI"_s);
    ASSERT_NE(tab.form(), nullptr);
    EXPECT_EQ(tab.form()->userName(), u"ALI"_s);

    // The task stays open while its dialog waits for a name, so the dialog is answered first and
    // the task is run afterwards.
    auto adding = tab.addScreen();
    auto* dialog = shownDialog<NewScreenDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->field(), u"  A Hat "_s);
    // Return accepts the dialog like its button, and the name is stored without the blanks around
    // it.
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    run(std::move(adding));
    EXPECT_EQ(tab.screens(), (QStringList{u"A Hat"_s, u"B Hat"_s}));
    EXPECT_EQ(tab.selectedScreen(), u"A Hat"_s);
    EXPECT_EQ(tab.machinePanels()->chipText(), u"0 / 20"_s);
    // A user screen exists in the table only as rows that each name a machine, so an empty one can
    // live only in the tab.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM ekranlar"_s), u"1"_s) << "nothing written yet";

    run(tab.add({u"M02"_s, u"Makina M02"_s}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM ekranlar WHERE EKRANID = 'A Hat'"_s), u"1"_s);
    // With the last row gone the screen is gone too, and the selection moves to one that is left.
    run(tab.remove({u"M02"_s, u"Makina M02"_s}));
    EXPECT_EQ(tab.screens(), QStringList{u"B Hat"_s}) << "gone with its last machine";
    EXPECT_EQ(tab.selectedScreen(), u"B Hat"_s);

    // An empty new screen is dropped by the next read of the screens.
    adding = tab.addScreen();
    dialog = shownDialog<NewScreenDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->field(), u"C Hat"_s);
    // Accepting the dialog in code gives the same result as the Return key above.
    dialog->accept();
    run(std::move(adding));
    // Changing the user reads the screens again. C Hat has no row in the table, so it is missing
    // when ALI is chosen once more below.
    run(tab.selectUser(u"SERVIS"_s));
    EXPECT_TRUE(tab.screens().isEmpty());
    EXPECT_EQ(tab.screensEmptyText(), u"Bu kullanıcının ekranı yok."_s);
    EXPECT_EQ(tab.machinePanels()->screenEmptyText(), u"Bir ekran seçin."_s);
    EXPECT_FALSE(tab.deleteButton()->isVisible());
    // The live form follows the chosen user with a read of its own, which may end later than the
    // one of the screens.
    ASSERT_TRUE(spinUntil([&] { return tab.form()->userName() == u"SERVIS"_s && !tab.form()->state().reading(); }));
    run(tab.selectUser(u"ALI"_s));
    EXPECT_EQ(tab.screens(), QStringList{u"B Hat"_s});

    // Deleting asks first.
    auto deleting = tab.deleteScreen();
    auto* confirm = shownDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    // Closing the question must leave the row alone; only the confirm button in the second round
    // deletes it.
    confirm->reject();
    run(std::move(deleting));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM ekranlar"_s), u"1"_s);
    deleting = tab.deleteScreen();
    confirm = shownDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->confirmButton()->click();
    run(std::move(deleting));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM ekranlar"_s), u"0"_s);
    EXPECT_TRUE(tab.screens().isEmpty());
}
