// DB: the personnel page's first load and its list tab with the real person and confirmation dialogs.
#include "cut_texts.h"
#include "personel_page_fixture.h"
#include "tooltip_look.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/assignment_history.h"
#include "ui/personel/personel_list_tab.h"
#include "ui/personel/personel_logic.h"
#include "ui/personel/personel_page.h"
#include "ui/personel/personel_widgets.h"
#include "ui/widgets/confirm_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the personnel page against a test database: rows are seeded through admin, the page is
// opened, its tabs and dialogs are worked, and what the widgets show is compared with what the
// tables hold. The page loads and saves asynchronously, so a test first waits with spinUntil on a
// state or signal, or runs a returned task to its end, and only then asserts. Rows meant for the
// first load must be in place before open(). This seed() replaces the fixture's, clock included,
// so a test that compares stored times calls freezeServerClock itself.
class PersonelPageTest : public PersonelPageFixture {
protected:
    // Three types of machine (one inactive), screens, and persons with their details; the clock runs free.
    void seed() override
    {
        admin.exec(u"INSERT INTO aclsections VALUES ('U', 'CNC'), ('U', 'PRES')"_s);
        // M3 is outside the user's two sections and M4 is inactive although its type is allowed,
        // so each of the two filters has a row that only it can remove.
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('M1', 'Torna 1', 'CNC', 1), ('M2', 'Pres 2', 'PRES', 1), ('M3', 'Kaynak', 'KAYNAK', 1), "
                   "('M4', 'Eski', 'CNC', 0)"_s);
        // "Kaynakçılar" holds nothing but M3, which the user may not see, so it checks that a
        // group left without machines is still listed.
        admin.exec(u"INSERT INTO ekranlar VALUES ('U', 'Hol', 'M2'), ('U', 'Hol', 'M3'), ('U', 'Kaynakçılar', 'M3')"_s);
        // Person 2 has only NULL details and so no line under the name. Person 3 belongs to a type
        // outside the user's sections, which shows that persons, unlike machines, are not filtered
        // by type.
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, SICILNO, GOREV, MACHINETYPE, AKTIF) VALUES "
                   "(1, 'Ayşe Kaya', '100', 'Operatör', 'CNC', 1), (2, 'Ali Veli', NULL, NULL, NULL, 1), "
                   "(3, 'Cem Pasif', '300', NULL, 'BOYA', 0)"_s);
    }

    PersonelPage& open() { return openPage({1200, 800}); }
};

// Keeps the order of the list, so comparing with its result checks the sorting as well as the
// choice of persons.
QStringList names(const QList<Personel>& persons)
{
    QStringList out;
    for (const Personel& p : persons)
        out << p.name;
    return out;
}

} // namespace

TEST_F(PersonelPageTest, FirstLoadReadsAllowedMachinesGroupsPersonsAndPlans)
{
    // Neither plan has an ENDTIME, so both are open, and both belong to person 1, whose detail
    // line must then join two machine texts.
    admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) VALUES "
               "(1, 'M1', 'Sabah', '2026-12-01 08:00:00', 'U'), (1, 'M2', 'Sabah', '2026-12-01 08:00:00', 'U')"_s);
    PersonelPage& p = open();
    ASSERT_EQ(p.errorText(), std::nullopt);
    QStringList machines;
    for (const GraphMachine& m : p.machines())
        machines << m.id;
    // "Pres 2" sorts before "Torna 1", while the ids would put M1 first, so the order tells the
    // two sortings apart.
    EXPECT_EQ(machines, (QStringList{u"M2"_s, u"M1"_s})); // by text; another type and an inactive one left out
    EXPECT_EQ(p.machineTypes(), (QStringList{u"CNC"_s, u"PRES"_s}));
    ASSERT_EQ(p.groups().size(), 3);
    EXPECT_EQ(p.groups()[0].name, u"Hol"_s);
    EXPECT_EQ(p.groups()[0].machines.size(), 1); // M3 is of a type the user may not see
    EXPECT_EQ(p.groups()[1].name, u"Kaynakçılar"_s);
    EXPECT_TRUE(p.groups()[1].machines.isEmpty());
    // No such row is seeded in ekranlar: the page adds this group itself, after the stored ones.
    EXPECT_EQ(p.groups()[2].name, u"Tümü"_s);
    EXPECT_EQ(p.openPlans().size(), 2);

    PersonelListTab* tab = p.listTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->panelTitle(), u"Personel Listesi  (2 aktif)"_s);
    EXPECT_EQ(names(tab->shown()), (QStringList{u"Ali Veli"_s, u"Ayşe Kaya"_s}));
    // The open plans come by person name, so two plans of one person may come in either order.
    const QString detail = tab->detailText(1);
    EXPECT_TRUE(detail == u"Sicil 100  •  Operatör  •  CNC  •  Torna 1, Pres 2"_s
                || detail == u"Sicil 100  •  Operatör  •  CNC  •  Pres 2, Torna 1"_s)
        << detail.toStdString();

    tab->setShowInactive(true);
    EXPECT_EQ(names(tab->shown()), (QStringList{u"Ali Veli"_s, u"Ayşe Kaya"_s, u"Cem Pasif"_s}));
    EXPECT_EQ(tab->detailText(2), u"Sicil 300  •  BOYA  •  Pasif"_s);
    // The blanks around the number are ignored, and the match is on the registry number, since
    // "300" is not part of the name.
    tab->searchField()->setText(u" 300 "_s);
    EXPECT_EQ(names(tab->shown()), QStringList{u"Cem Pasif"_s});
    // The search text stays in the field. Its one match is inactive, so hiding the inactive
    // persons leaves nothing to show.
    tab->setShowInactive(false);
    EXPECT_TRUE(tab->shown().isEmpty());
    ASSERT_NE(tab->emptyLabel(), nullptr);
    EXPECT_EQ(tab->emptyLabel()->text(), u"Personel yok."_s);
    // The title counts the active persons of the whole list, so neither the search nor the switch
    // changes it.
    EXPECT_EQ(tab->panelTitle(), u"Personel Listesi  (2 aktif)"_s);
}

TEST_F(PersonelPageTest, FailedFirstLoadLoadsAgainWhenThePageComesBack)
{
    // With the table gone the page's read of the persons fails, which is the failed first load
    // this test needs.
    admin.exec(u"RENAME TABLE personel TO personel_away"_s);
    env->activeFlag.set(true);
    PersonelPage& p = open();
    // open() returns once loading has ended, so the failure has already happened. The name is put
    // back before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // leave the table renamed.
    admin.exec(u"RENAME TABLE personel_away TO personel"_s);
    ASSERT_TRUE(p.errorText().has_value());
    EXPECT_TRUE(p.errorText()->startsWith(u"Personel bilgileri yüklenemedi: "_s)) << p.errorText()->toStdString();
    EXPECT_EQ(p.errorLabel()->text(), *p.errorText());
    // The tabs are made only after a load that succeeded, so callers must expect null here.
    EXPECT_EQ(p.listTab(), nullptr);

    // Leaving the page and coming back is all that happens here; the new load has to start from
    // that alone.
    env->activeFlag.set(false);
    env->activeFlag.set(true);
    ASSERT_TRUE(spinUntil([&] { return !p.loading() && !p.errorText(); }));
    ASSERT_NE(p.listTab(), nullptr);
    EXPECT_EQ(p.persons().size(), 3);
}

TEST_F(PersonelPageTest, DialogSavesTrimmedAndKeepsItsTextOnADuplicateRegistryNumber)
{
    PersonelPage& p = open();
    PersonelListTab* tab = p.listTab();
    ASSERT_NE(tab, nullptr);
    // The task stays unfinished while the dialog is open. It is kept in a variable so that the
    // test can work the dialog, and is run to its end after the save that succeeds.
    QCoro::Task<void> editing = tab->edit(std::nullopt);
    auto* dialog = shownDialog<PersonelDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Yeni personel"_s);
    EXPECT_EQ(dialog->nameField()->maxLength(), 100);
    EXPECT_EQ(dialog->sicilField()->maxLength(), 30);
    EXPECT_EQ(dialog->gorevField()->maxLength(), 50);
    EXPECT_EQ(dialog->noteField()->maxLength(), 255);
    // The units offered are the types the user may see: KAYNAK has a machine in the table and is
    // still left out.
    EXPECT_EQ(dialog->unitItems(), (QStringList{u"CNC"_s, u"PRES"_s}));

    // An empty name sends nothing.
    dialog->nameField()->setText(u"   "_s);
    dialog->saveButton()->click();
    EXPECT_EQ(dialog->errorLabel()->text(), u"Ad Soyad boş olamaz."_s);

    dialog->nameField()->setText(u"  Deniz Ak "_s);
    // Number 100 already belongs to Ayşe Kaya, so this save reaches the database and is refused
    // there or by the check before it.
    dialog->sicilField()->setText(u"100"_s);
    dialog->gorevField()->setText(u"   "_s);
    {
        // The spy is set up before the click so that the signal cannot be missed. Waiting for it
        // matters because the error label still shows the message of the empty name until the new
        // answer arrives.
        QSignalSpy finished(dialog, &PersonelDialog::saveFinished);
        dialog->saveButton()->click();
        ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    }
    EXPECT_EQ(dialog->errorLabel()->text(), u"Bu sicil numarası başka bir personelde kayıtlı."_s);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    // Trimming touches only what is stored: the field keeps the blanks as they were typed.
    EXPECT_EQ(dialog->nameField()->text(), u"  Deniz Ak "_s);

    dialog->sicilField()->setText(u"101"_s);
    dialog->setUnit(u"PRES"_s);
    dialog->saveButton()->click();
    run(std::move(editing));
    // IFNULL turns a NULL job into the word 'null', so the expected row proves that a job of
    // blanks is stored as NULL; an empty string would come back as '' and fail.
    EXPECT_EQ(admin.rows(u"SELECT ADSOYAD, SICILNO, IFNULL(GOREV, 'null'), MACHINETYPE, AKTIF, USERNAME FROM personel "
                         "WHERE SICILNO = '101'"_s),
              (std::vector<std::vector<QString>>{{u"Deniz Ak"_s, u"101"_s, u"null"_s, u"PRES"_s, u"1"_s, u"U"_s}}));
    EXPECT_EQ(p.persons().size(), 4); // the page reloaded
}

TEST_F(PersonelPageTest, DeactivationAsksWithTheOpenPlansAndEndsThem)
{
    // The ends written below are compared to the second, so the server's time must stand still at
    // 14 December 12:00.
    freezeServerClock(at(14, 12));
    // Measured at 14 December 12:00, plan 1 has no end, plan 2 ends only on the 20th and plan 3
    // ended in November. The first two still run, which gives the 2 in the question.
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, ENDTIME, "
               "USERNAME) VALUES (1, 1, 'M1', 'Sabah', '2026-12-01 08:00:00', NULL, 'U'), "
               "(2, 1, 'M2', 'Sabah', '2026-12-01 08:00:00', '2026-12-20 08:00:00', 'U'), "
               "(3, 1, 'M2', 'Sabah', '2026-11-01 08:00:00', '2026-11-20 08:00:00', 'U')"_s);
    PersonelPage& p = open();
    PersonelListTab* tab = p.listTab();
    ASSERT_NE(tab, nullptr);
    // The list is sorted by name, so Ali Veli is at 0 and Ayşe Kaya at 1; the next line guards
    // that index.
    const Personel ayse = tab->shown().at(1);
    ASSERT_EQ(ayse.name, u"Ayşe Kaya"_s);

    // "Hayır" changes nothing.
    QCoro::Task<void> first = tab->toggle(ayse);
    auto* question = shownDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->textLabel()->text(),
              u"Ayşe Kaya pasif yapılsın mı?\n\nDevam eden 2 makina eşleştirmesi şu an itibarıyla bitirilecek."_s);
    question->cancelButton()->click();
    // The task must be finished before the table is read, or the check could pass merely because a
    // write had not happened yet.
    run(std::move(first));
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 1"_s), u"1"_s);

    QCoro::Task<void> second = tab->toggle(ayse);
    question = shownDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    question->confirmButton()->click();
    run(std::move(second));
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 1"_s), u"0"_s);
    // The two counted plans end now; the one ended before keeps its end.
    EXPECT_EQ(admin.rows(u"SELECT PLANID, ENDTIME, IFNULL(ENDED_BY, '') FROM personel_plan ORDER BY PLANID"_s),
              (std::vector<std::vector<QString>>{{u"1"_s, u"2026-12-14 12:00:00"_s, u"U"_s},
                                                 {u"2"_s, u"2026-12-14 12:00:00"_s, u"U"_s},
                                                 {u"3"_s, u"2026-11-20 08:00:00"_s, u""_s}}));
    EXPECT_TRUE(p.openPlans().isEmpty());
    EXPECT_EQ(names(tab->shown()), QStringList{u"Ali Veli"_s});

    // Active again without a question; the plans stay ended.
    tab->setShowInactive(true);
    // The copy in ayse dates from when she was active. The person is taken anew from the reloaded
    // list so that toggle gets her present state.
    Personel inactive;
    for (const Personel& person : tab->shown())
        if (person.id == 1)
            inactive = person;
    // No dialog is answered here, so a question would keep the task from finishing.
    run(tab->toggle(inactive));
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 1"_s), u"1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan WHERE ENDTIME IS NULL"_s), u"0"_s);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"\n"_s).toStdString();
}

// Making inactive is stored before the fill runs: when only the fill fails, the user is told the change stands,
// not that the state could not be changed.
TEST_F(PersonelPageTest, ADeactivationWhoseFillFailsIsToldAsStored)
{
    freezeServerClock(at(14, 12));
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (1, 1, 'M1', 'Sabah', '2026-12-01 08:00:00', 'U')"_s);
    // Set up before the trigger exists, so it is dropped even when an ASSERT leaves the test
    // early; IF EXISTS covers the case where it was never created. A trigger left behind would
    // fail later fills in the same database.
    const auto dropLater = qScopeGuard([&] { admin.exec(u"DROP TRIGGER IF EXISTS test_fill_fail"_s); });
    // Only the proc_calls row of the fill is refused; rows of other procedures pass. SQLSTATE
    // 45000 is the state for errors raised by SQL code itself, and its text comes back reworded as
    // the reason in the message checked below.
    admin.exec(u"CREATE TRIGGER test_fill_fail BEFORE INSERT ON proc_calls FOR EACH ROW "
               "IF NEW.PROC_NAME = 'PERSONEL_PLAN_FILL' THEN SIGNAL SQLSTATE '45000' "
               "SET MESSAGE_TEXT = 'PERSONEL_PLAN_FILL: başka bir doldurma sürüyor.'; END IF"_s);
    PersonelPage& p = open();
    PersonelListTab* tab = p.listTab();
    ASSERT_NE(tab, nullptr);
    const Personel ayse = tab->shown().at(1);
    ASSERT_EQ(ayse.name, u"Ayşe Kaya"_s);
    QCoro::Task<void> toggling = tab->toggle(ayse);
    auto* question = shownDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    question->confirmButton()->click();
    run(std::move(toggling));
    EXPECT_EQ(env->messages,
              QStringList{u"Değişiklik kaydedildi. Vardiya kayıtları şimdi yazılamadı; bir sonraki "
                          "plan işleminde yazılacak. Neden: Başka bir plan doldurma sürüyordu."_s});
    // The person's state and the plan's end both outlast the failed fill, so neither may be undone
    // when it reports an error.
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 1"_s), u"0"_s);
    EXPECT_EQ(admin.scalar(u"SELECT ENDTIME FROM personel_plan"_s), u"2026-12-14 12:00:00"_s);
    EXPECT_EQ(names(tab->shown()), QStringList{u"Ali Veli"_s});
}

// "Pasif yap" behind a plan fill that holds its lock waits up to half a minute: meanwhile the person's row says that
// the change is under way, a turning mark in place of its button, and takes no second click; then it reads as usual.
TEST_F(PersonelPageTest, ADeactivationWaitingBehindAFillShowsThatItWorks)
{
    freezeServerClock(at(14, 12));
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "VALUES (1, 1, 'M1', 'Sabah', '2026-12-01 08:00:00', 'U')"_s);
    PersonelPage& p = open();
    PersonelListTab* tab = p.listTab();
    ASSERT_NE(tab, nullptr);
    const Personel ayse = tab->shown().at(1);
    ASSERT_EQ(ayse.name, u"Ayşe Kaya"_s);
    p.showTab(PersonelPage::kListTab);
    // isVisibleTo asks whether the widget would show if the tab did, so a mark that exists but is
    // hidden in its row does not count.
    const auto rowShows = [tab](const char* name) {
        for (const QWidget* w : tab->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(tab))
                return true;
        return false;
    };
    // Frees the lock even when an ASSERT ends the test early. After the normal release further
    // down it runs a second time, which does no harm: DO discards the result of releasing a lock
    // that is no longer held.
    const auto releaseLater =
        qScopeGuard([&] { admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s); });
    // Named locks hold for the whole server, so the database name is part of the lock's name and
    // keeps other databases out of it. With a timeout of 0 the call does not wait: it gives 1 only
    // if the lock was free.
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'), 0)"_s), u"1"_s);

    QCoro::Task<void> toggling = tab->toggle(ayse);
    auto* question = shownDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    question->confirmButton()->click();
    // Waits until the server itself lists the fill as blocked. Without this the checks below could
    // run before the change had got as far as the lock.
    ASSERT_TRUE(spinUntil([&] { return fillWaits(); })) << "the change waits for the fill";
    EXPECT_TRUE(tab->changing(1));
    // The state text stands where the plan's machine, Torna 1, is otherwise named.
    EXPECT_EQ(tab->detailText(1), u"Sicil 100  •  Operatör  •  CNC  •  Pasif yapılıyor…"_s);
    EXPECT_TRUE(spinUntil([&] { return rowShows("personChanging"); }));
    // Each button that is both visible and enabled adds 1. Two persons are listed and the changing
    // one has no button, so the sum must be 1.
    int toggles = 0;
    for (const QToolButton* b : tab->findChildren<QToolButton*>(u"togglePerson"_s))
        toggles += b->isVisibleTo(tab) && b->isEnabled();
    EXPECT_EQ(toggles, 1) << "Ali Veli's only";

    // The lock has to be released before the task is run, since the task waits for the fill and
    // the fill for this lock.
    admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s);
    run(std::move(toggling));
    EXPECT_FALSE(tab->changing(1));
    EXPECT_FALSE(rowShows("personChanging"));
    EXPECT_EQ(admin.scalar(u"SELECT AKTIF FROM personel WHERE PERSONELID = 1"_s), u"0"_s);
    EXPECT_EQ(names(tab->shown()), QStringList{u"Ali Veli"_s});
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"\n"_s).toStdString();
}

// Every icon button of the three tabs has the one look under the pointer, a light tint of the primary colour: the
// history's "Yenile" and the list's "Düzenle" as the cards' buttons, none the base style's raised panel.
TEST_F(PersonelPageTest, EveryIconButtonOfTheTabsHasTheOneHoverLook)
{
    PersonelPage& p = open();
    ASSERT_FALSE(p.machines().isEmpty());
    p.assignTab()->select(p.machines().first()); // its history panel shows its buttons
    const auto shown = [&p](const QString& tip) {
        for (QToolButton* b : p.findChildren<QToolButton*>())
            if (b->isVisible() && b->toolTip() == tip)
                return true;
        return false;
    };
    for (const int tab : {PersonelPage::kAssignTab, PersonelPage::kHistoryTab, PersonelPage::kListTab}) {
        SCOPED_TRACE(tab);
        p.showTab(tab);
        // The history tab does not exist until it is first shown, hence the null check during the
        // round of the assign tab.
        ASSERT_TRUE(spinUntil([&] { return db->pending() == 0 && (!p.historyTab() || !p.historyTab()->loading()); }));
        QCoreApplication::processEvents();
        // Compared as a list rather than a count, so a failure names the buttons that differ.
        EXPECT_EQ(iconButtonsOffLook(&p), QStringList());
    }
    // Each tab with its first button of the tip under the pointer, for a look.
    const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT");
    for (const auto& [tab, tip] :
         {std::pair{PersonelPage::kHistoryTab, u"Yenile (F5)"_s}, std::pair{PersonelPage::kListTab, u"Düzenle"_s}}) {
        p.showTab(tab);
        EXPECT_TRUE(shown(tip)) << tip.toStdString();
        // The pictures are written only when TALVORO_REPORT_OUT names a folder; the check that the
        // button is there runs either way.
        if (out.isEmpty())
            continue;
        for (QToolButton* b : p.findChildren<QToolButton*>()) {
            if (b->isVisible() && b->toolTip() == tip) {
                // Sets the hover state by hand, since no real pointer is over the button, and
                // takes it back after the picture so that it does not linger.
                b->setAttribute(Qt::WA_UnderMouse, true);
                p.grab().save(out + u"/personel_hover_%1.png"_s.arg(tab));
                b->setAttribute(Qt::WA_UnderMouse, false);
                break;
            }
        }
    }
}

TEST_F(PersonelPageTest, HistoryIsMadeAndReadOnlyWhenItIsFirstShown)
{
    PersonelPage& p = open();
    // Opening the page and a refresh on coming back read no history rows while "Geçmiş" was never shown.
    QSignalSpy reloaded(&p, &PersonelPage::reloaded);
    env->activeFlag.set(false);
    env->activeFlag.set(true);
    ASSERT_TRUE(spinUntil([&] { return reloaded.count() > 0; }));
    EXPECT_EQ(p.historyTab(), nullptr);
    EXPECT_EQ(p.currentTabView(), p.assignTab());
    // Taken before the history is shown, so that the statements of the load and the refresh are
    // judged apart from the history's own.
    const QStringList before = takeStatements();
    for (const QString& s : before)
        EXPECT_FALSE(s.contains(u"personelmachines"_s)) << s.toStdString();

    p.showTab(PersonelPage::kHistoryTab);
    ASSERT_NE(p.historyTab(), nullptr);
    EXPECT_EQ(p.currentTabView(), p.historyTab());
    // loading() is also false before a search has begun, so the generation must have risen too.
    ASSERT_TRUE(spinUntil([&] { return p.historyTab()->generation() > 0 && !p.historyTab()->loading(); }));
    const QStringList after = takeStatements();
    EXPECT_TRUE(std::any_of(after.cbegin(), after.cend(), [](const QString& s) {
        return s.contains(u"personelmachines"_s);
    })) << after.join(u"\n"_s).toStdString();
}

TEST_F(PersonelPageTest, AHistoryKeptBehindAnotherTabSearchesAgainOnlyWhenShown)
{
    PersonelPage& p = open();
    p.showTab(PersonelPage::kHistoryTab);
    HistoryTab* history = p.historyTab();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(spinUntil([&] { return history->generation() > 0 && !history->loading(); }));
    // A history search is recognised by its table: the page's own lists are read without naming
    // personelmachines.
    const auto searches = [](const QStringList& statements) {
        return std::count_if(statements.cbegin(), statements.cend(),
                             [](const QString& s) { return s.contains(u"personelmachines"_s); });
    };

    // Returns to the page (or F5) while another tab is shown: the hidden history reads no rows.
    for (const int shown : {PersonelPage::kAssignTab, PersonelPage::kListTab}) {
        p.showTab(shown);
        QSignalSpy reloaded(&p, &PersonelPage::reloaded);
        // Throws away the statements so far, so the count below covers only the three returns to
        // the page.
        takeStatements();
        for (int i = 0; i < 3; ++i) {
            env->activeFlag.set(false);
            env->activeFlag.set(true);
        }
        // Three returns must give three reloads, so the history has had three chances to search
        // while hidden.
        ASSERT_TRUE(spinUntil([&] { return reloaded.count() == 3; }));
        // Lets queries still under way finish, so that a late search would be counted too.
        settle(*db);
        EXPECT_EQ(searches(takeStatements()), 0) << "tab " << shown;
    }

    // Shown again it searches once, with the lists of the page's last reload.
    const quint64 generation = history->generation();
    p.showTab(PersonelPage::kHistoryTab);
    ASSERT_TRUE(spinUntil([&] { return history->generation() > generation && !history->loading(); }));
    settle(*db);
    // Six reloads passed while the tab was hidden, three behind each of two tabs, and they lead to
    // one search, not six. The generation is compared because one search may send several
    // statements.
    EXPECT_EQ(history->generation(), generation + 1);
    EXPECT_GT(searches(takeStatements()), 0);

    // While shown, a return to the page searches again at once, as before.
    env->activeFlag.set(false);
    env->activeFlag.set(true);
    ASSERT_TRUE(spinUntil([&] { return history->generation() == generation + 2 && !history->loading(); }));
}

TEST_F(PersonelPageTest, TheListTabStartsAfreshEachTimeItIsShownAgain)
{
    PersonelPage& p = open();
    p.showTab(PersonelPage::kListTab);
    PersonelListTab* tab = p.listTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(p.currentTabView(), tab);
    // Lower case finds "Cem", but he is inactive, so he appears only once the switch is on as
    // well.
    tab->searchField()->setText(u"cem"_s);
    tab->inactiveSwitch()->click();
    EXPECT_EQ(names(tab->shown()), QStringList{u"Cem Pasif"_s});

    p.showTab(PersonelPage::kHistoryTab);
    p.showTab(PersonelPage::kListTab);
    // The same tab object is kept between showings; it is its search text and switch that are
    // reset.
    EXPECT_EQ(tab->searchField()->text(), QString());
    EXPECT_FALSE(tab->inactiveSwitch()->isChecked());
    EXPECT_EQ(names(tab->shown()), (QStringList{u"Ali Veli"_s, u"Ayşe Kaya"_s}));
}

// A person's name and line at their columns' full length, at the page's share of the smallest main window: the list
// keeps its width, so every row's buttons stay in sight, and the texts end in an ellipsis, whole as their tooltip.
TEST_F(PersonelPageTest, TheListKeepsItsRowsButtonsInSightWithLongNames)
{
    admin.exec(u"UPDATE personel SET ADSOYAD = '%1', GOREV = '%2' WHERE PERSONELID = 1"_s.arg(
        kLongPersonName, u"Kalite Kontrol ve Ölçüm Laboratuvarı Yardımcısı"_s));
    admin.exec(u"UPDATE machines SET MACHINETEXT = '%1' WHERE MACHINEID = 'M1'"_s.arg(kLongMachineText));
    admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) VALUES "
               "(1, 'M1', 'Sabah', '2026-12-01 08:00:00', 'U')"_s);
    PersonelPage& p = openPage(QSize(756, 608));
    p.showTab(PersonelPage::kListTab);
    PersonelListTab* tab = p.listTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(names(tab->shown()), (QStringList{u"Ali Veli"_s, kLongPersonName}));
    EXPECT_EQ(silentlyCutTexts(tab), QStringList());
    const QList<QToolButton*> buttons = tab->findChildren<QToolButton*>(u"editPerson"_s);
    ASSERT_EQ(buttons.size(), 2);
    for (const QToolButton* b : buttons) {
        // Maps the button into the tab's coordinates, and contains() asks for the whole rectangle,
        // so a button cut off at the edge fails too.
        const QRect shown(b->mapTo(tab, QPoint()), b->size());
        EXPECT_TRUE(tab->rect().contains(shown)) << shown.x() << " in " << tab->width();
    }
}

// A person's name stands on the avatar's centre line, with the line under it (the registry number, the job) or, for a
// person with no such line, alone.
// The fields, switches and text buttons among a panel's tools share one height and one centre line.
TEST_F(PersonelPageTest, TheToolsOfAPanelHeadStandOnOneLine)
{
    admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) VALUES "
               "(1, 'M1', 'Sabah', '2026-12-01 08:00:00', 'U')"_s);
    PersonelPage& p = open();
    const struct {
        const char* name;
        int tab;
        // A function rather than a pointer, because the history tab is made only when first shown:
        // it must be called after showTab.
        std::function<QWidget*()> panel;
    } heads[] = {
        {"Personel Listesi", PersonelPage::kListTab, [&] { return p.listTab()->findChild<PersonelPanel*>(); }},
        {"Planlar", PersonelPage::kHistoryTab, [&] { return p.historyTab()->planPanel(); }},
    };
    for (const auto& head : heads) {
        SCOPED_TRACE(head.name);
        p.showTab(head.tab);
        QCoreApplication::processEvents();
        auto* panel = qobject_cast<PersonelPanel*>(head.panel());
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
        // The tools, and the tools of a group among them.
        QList<QWidget*> tools;
        // A std::function, since the lambda calls itself for groups within groups.
        const std::function<void(QLayout*)> collect = [&](QLayout* row) {
            for (int i = 0; i < row->count(); ++i) {
                // Null for spacers and for nested layouts, which are passed over.
                QWidget* w = row->itemAt(i)->widget();
                if (!w || !w->isVisible())
                    continue;
                // A SegmentedChoice counts as one tool and is not searched for the buttons inside
                // it; a check box is neither measured nor entered.
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<SegmentedChoice*>(w))
                    tools << w;
                else if (w->layout() && !qobject_cast<QCheckBox*>(w))
                    collect(w->layout());
            }
        };
        collect(panel->tools());
        // With a single tool the loop would compare it with itself and prove nothing.
        ASSERT_GE(tools.size(), 2);
        // Positions are mapped to the panel, since a tool inside a group has coordinates relative
        // to that group.
        const QRect first(tools.first()->mapTo(panel, QPoint()), tools.first()->size());
        for (QWidget* tool : tools) {
            SCOPED_TRACE(tool->metaObject()->className());
            const QRect at(tool->mapTo(panel, QPoint()), tool->size());
            EXPECT_EQ(at.height(), first.height());
            EXPECT_EQ(at.center().y(), first.center().y());
        }
    }
}

TEST_F(PersonelPageTest, ANameStandsOnItsAvatarsCentreLine)
{
    // Person 1 thus has a line under her name, while person 2 has no details and no plan and shows
    // the name alone, so both layouts are measured.
    admin.exec(u"UPDATE personel SET SICILNO = '1042' WHERE PERSONELID = 1"_s);
    PersonelPage& p = openPage();
    p.showTab(PersonelPage::kListTab);
    PersonelListTab* tab = p.listTab();
    ASSERT_NE(tab, nullptr);
    QCoreApplication::processEvents();
    for (const QString& name : {u"Ayşe Kaya"_s, u"Ali Veli"_s}) {
        SCOPED_TRACE(name.toStdString());
        const Initials* avatar = nullptr;
        // The avatar is found by the text it draws, so the two names must give different initials.
        for (const Initials* i : tab->findChildren<Initials*>())
            if (i->isVisible() && i->text() == personel::initials(name))
                avatar = i;
        ASSERT_NE(avatar, nullptr);
        QWidget* row = avatar->parentWidget();
        // What the row shows beside the avatar: the name and, where there is one, the line under it.
        int top = row->height();
        // Starting from the row's height and 0, each label can only move the bounds outward. If no
        // label is found, top stays below bottom on the screen and the ASSERT stops the test.
        int bottom = 0;
        for (const QLabel* label : row->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) {
                // y() counts from the label's own parent, so the bounds compare with the avatar's
                // only while the labels sit directly in the row.
                top = std::min(top, label->y());
                bottom = std::max(bottom, label->geometry().bottom());
            }
        ASSERT_LT(top, bottom);
        // One pixel is allowed because halving drops the remainder: texts from 10 to 41 give 25,
        // and an avatar centred on 24, 25 or 26 passes.
        EXPECT_LE(std::abs((top + bottom) / 2 - avatar->geometry().center().y()), 1)
            << "texts " << top << "–" << bottom << ", avatar " << avatar->y() << "–" << avatar->geometry().bottom();
    }
}
