// DB: the assignment tab of the personnel page: machine cards with plan chips, the person list, a machine's
// rows, and an assignment written through the real assignment and preview dialogs.
#include "cut_texts.h"
#include "personel_page_fixture.h"
#include "slow_server.h"
#include "tooltip_look.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/personel_assign_dialog.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/personel/personel_list_tab.h"
#include "ui/widgets/date_time_input.h"
#include "ui/personel/personel_page.h"
#include "ui/personel/personel_widgets.h"
#include "ui/page_types.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"

#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class PersonelAssignTabTest : public PersonelPageFixture {
protected:
    AssignTab& open()
    {
        openPage();
        EXPECT_NE(page->assignTab(), nullptr);
        EXPECT_EQ(page->currentTabView(), page->assignTab());
        return *page->assignTab();
    }
    // Ticks the persons in the assignment dialog of the tab's first machine, types a past period (10.12 08:00 to
    // 11.12 16:00) and confirms the preview; returns when the tab has finished the change.
    void assignPastPeriod(AssignTab& tab, const QStringList& personIds);
    // The same up to the preview of the card's machine, which is left open.
    PersonelAssignDialog* previewPastPeriod(AssignTab& tab, int card, const QStringList& personIds);
    // The same with its start typed as tomorrow 08:00 and that day's shifts read: a plan from tomorrow on.
    PersonelAssignDialog* planFromTomorrow(AssignTab& tab);
    // The assignment dialog of the tab's first machine, its shifts read, with Ayşe Kaya ticked.
    PersonelAssignDialog* openWithAyseTicked(AssignTab& tab)
    {
        tab.assignToMachine(tab.cards()[0]->machine());
        auto* dialog = shownDialog<PersonelAssignDialog>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog || !spinUntil([&] { return !dialog->form().loading; }))
            return nullptr;
        dialog->setTicked(u"1"_s, true);
        return dialog;
    }
};

void type(DateTimeInput* input, const QString& text)
{
    input->editor()->selectAll();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(input->editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(input->editor(), &release);
    }
}

PersonelAssignDialog* PersonelAssignTabTest::previewPastPeriod(AssignTab& tab, int card, const QStringList& personIds)
{
    tab.assignToMachine(tab.cards()[card]->machine());
    auto* dialog = shownDialog<PersonelAssignDialog>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog)
        return nullptr;
    EXPECT_TRUE(spinUntil([&] { return !dialog->form().loading; }));
    EXPECT_FALSE(dialog->isListed(u"3"_s)); // inactive
    for (const QString& id : personIds)
        dialog->setTicked(id, true);
    type(dialog->startField(), u"10.12 08:00"_s);
    type(dialog->endField(), u"11.12 16:00"_s);
    EXPECT_TRUE(dialog->assignButton()->isEnabled()) << dialog->problemLabel()->text().toStdString();
    dialog->confirm();
    EXPECT_NE(dialog->preview(), nullptr);
    return dialog->preview() ? dialog : nullptr;
}

PersonelAssignDialog* PersonelAssignTabTest::planFromTomorrow(AssignTab& tab)
{
    PersonelAssignDialog* dialog = openWithAyseTicked(tab);
    EXPECT_NE(dialog, nullptr);
    if (!dialog)
        return nullptr;
    int loads = 0;
    const QMetaObject::Connection counting =
        QObject::connect(dialog, &PersonelAssignDialog::shiftsLoaded, dialog, [&] { ++loads; });
    type(dialog->startField(), u"yarın 08:00"_s);
    const bool read = spinUntil([&] { return loads == 1; });
    QObject::disconnect(counting);
    EXPECT_TRUE(read) << "tomorrow's shifts are read";
    return read ? dialog : nullptr;
}

void PersonelAssignTabTest::assignPastPeriod(AssignTab& tab, const QStringList& personIds)
{
    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    PersonelAssignDialog* dialog = previewPastPeriod(tab, 0, personIds);
    ASSERT_NE(dialog, nullptr);
    dialog->preview()->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return done; }));
}

} // namespace

TEST_F(PersonelAssignTabTest, CardsShowPlanChipsAndPersonsTheirMachines)
{
    admin.exec(
        u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, USERNAME) VALUES "
        "(1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', 'U'), (2, 'M1', 'Gece', 1, '2026-12-15 00:00:00', 'U'), "
        "(1, 'M2', 'Sabah', 0, '2026-12-02 08:00:00', 'U')"_s);
    AssignTab& tab = open();
    ASSERT_EQ(tab.cards().size(), 2); // "Tümü": the user has no screens
    AssignMachineCard* m1 = tab.cards()[0]->machine().id == u"M1"_s ? tab.cards()[0] : tab.cards()[1];
    ASSERT_EQ(m1->chips().size(), 2);
    // In the page's order (by person name): Ali Veli's plan starts tomorrow and is faded.
    ASSERT_NE(m1->chips()[0]->graphicsEffect(), nullptr);
    EXPECT_TRUE(m1->chips()[0]->toolTip().startsWith(u"Planlı: 15.12.2026 00:00 başlar"_s));
    EXPECT_TRUE(m1->chips()[0]->toolTip().contains(u"Gece (hafta sonu dahil)"_s));
    EXPECT_EQ(m1->chips()[1]->graphicsEffect(), nullptr);
    EXPECT_TRUE(m1->chips()[1]->toolTip().startsWith(u"01.12.2026 08:00 tarihinden beri"_s));

    const auto persons = tab.shownPersons();
    ASSERT_EQ(persons.size(), 2); // the inactive one is not offered
    EXPECT_EQ(persons[0].first.name, u"Ali Veli"_s);
    EXPECT_EQ(persons[0].second, u"Torna 1"_s);
    QStringList both = persons[1].second.split(u", "_s); // two plans of one person come in either order
    both.sort();
    EXPECT_EQ(both, (QStringList{u"Torna 1"_s, u"Torna 2"_s}));
    tab.setSearch(u"  ayşe "_s);
    ASSERT_EQ(tab.shownPersons().size(), 1);
    // Typed in capitals on a Turkish keyboard: "İ" is one letter, not an "i" and a dot.
    tab.setSearch(u"VELİ"_s);
    ASSERT_EQ(tab.shownPersons().size(), 1);
    EXPECT_EQ(tab.shownPersons()[0].first.name, u"Ali Veli"_s);
}

// In a light set, where a transparent fill shows as black behind the dark text: the cards' buttons, titles and
// chips, the person list's buttons and the panel's buttons show their tooltips in the program's look; and every
// icon button under the pointer ("Personel ata" among them) shows a light tint of the surface behind its icon (it
// showed a black square, then the base style's raised panel with its dark outline).
TEST_F(PersonelAssignTabTest, TooltipsAndHoverOnTheCardsHaveTheProgramsLook)
{
    admin.exec(
        u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, USERNAME) VALUES "
        "(1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', 'U'), (2, 'M1', 'Gece', 1, '2026-12-15 00:00:00', 'U')"_s);
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    ASSERT_EQ(AppThemes::all().at(6).id, u"acik"_s);
    applyAppTheme(buildAppTheme(AppThemes::all().at(6)));
    AssignTab& tab = open();
    ASSERT_FALSE(tab.cards().isEmpty());
    ASSERT_FALSE(tab.cards()[0]->chips().isEmpty() && tab.cards()[1]->chips().isEmpty());
    EXPECT_EQ(tooltipsOffLook(&tab), QStringList());

    ASSERT_TRUE(tab.cards()[0]->assignButton()->isVisible());
    EXPECT_EQ(iconButtonsOffLook(&tab), QStringList());
}

// A planned person's chip turns solid, with a running plan's tooltip, once the plan starts: on a tab that just
// stays shown, without a reload.
TEST_F(PersonelAssignTabTest, APlannedChipTurnsSolidAsItsPlanStarts)
{
    admin.exec(
        u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, USERNAME) VALUES "
        "(2, 'M1', 'Gece', 1, '2026-12-15 00:00:00', 'U')"_s);
    const auto now = std::make_shared<QDateTime>(at(14, 23, 59).addSecs(59));
    Clock::setForTesting([now] { return *now; });
    AssignTab& tab = open();
    const auto chip = [&tab]() -> QWidget* {
        for (AssignMachineCard* card : tab.cards())
            if (card->machine().id == u"M1"_s && card->chips().size() == 1)
                return card->chips().first();
        return nullptr;
    };
    ASSERT_NE(chip(), nullptr);
    EXPECT_NE(chip()->graphicsEffect(), nullptr);
    EXPECT_TRUE(chip()->toolTip().startsWith(u"Planlı: 15.12.2026 00:00 başlar"_s));

    *now = at(15, 0).addSecs(1);
    EXPECT_TRUE(spinUntil([&] { return chip() && chip()->graphicsEffect() == nullptr; }));
    ASSERT_NE(chip(), nullptr);
    EXPECT_TRUE(chip()->toolTip().startsWith(u"15.12.2026 00:00 tarihinden beri"_s));
}

// At a shift change with the page left shown: the morning plan that ends then leaves its machine's card, its
// person's machines and the list tab, and the plans' list tells it ended and the evening one running, as a page
// opened at that moment would; without a reload.
TEST_F(PersonelAssignTabTest, APlanThatEndsLeavesThePageAtItsEnd)
{
    admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, ENDTIME, "
               "USERNAME) VALUES (1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', '2026-12-14 16:00:00', 'U'), "
               "(1, 'M2', 'Sabah', 0, '2026-12-01 08:00:00', NULL, 'U'), "
               "(2, 'M2', 'Akşam', 0, '2026-12-14 16:00:00', NULL, 'U')"_s);
    const auto now = std::make_shared<QDateTime>(at(14, 15, 59).addSecs(59));
    Clock::setForTesting([now] { return *now; });
    AssignTab& tab = open();
    const auto chips = [&tab](const QString& machine) {
        QStringList out;
        for (AssignMachineCard* card : tab.cards())
            if (card->machine().id == machine)
                for (QWidget* chip : card->chips())
                    out << chip->findChild<QLabel*>()->text() + (chip->graphicsEffect() ? u" (planlı)"_s : QString());
        out.sort();
        return out;
    };
    const auto machinesOf = [&tab](const QString& person) {
        for (const auto& [p, machines] : tab.shownPersons())
            if (p.name == person) {
                QStringList list = machines.split(u", "_s, Qt::SkipEmptyParts);
                list.sort();
                return list;
            }
        return QStringList{u"?"_s};
    };
    const auto plans = [this] {
        QStringList out;
        DataGrid* grid = page->historyTab()->planGrid();
        for (int i = 0; i < grid->config().rowCount; ++i) {
            const QList<GridCell> cells = grid->config().cells(i);
            out << cells[0].text + u" "_s + cells[1].text + u" "_s + cells[2].text;
        }
        out.sort();
        return out;
    };

    struct Moment {
        const char* name;
        QDateTime now;
        QStringList m1, m2, ayse, ali, plans;
    };
    const QList<Moment> moments{
        {"the last second of the morning", at(14, 15, 59).addSecs(59), QStringList{u"Ayşe Kaya"_s},
         QStringList{u"Ali Veli (planlı)"_s, u"Ayşe Kaya"_s}, QStringList{u"Torna 1"_s, u"Torna 2"_s},
         QStringList{u"Torna 2"_s},
         QStringList{u"Açık Ayşe Kaya Torna 1"_s, u"Açık Ayşe Kaya Torna 2"_s, u"Planlı Ali Veli Torna 2"_s}},
        {"the evening", at(14, 16).addSecs(1), QStringList{}, QStringList{u"Ali Veli"_s, u"Ayşe Kaya"_s},
         QStringList{u"Torna 2"_s}, QStringList{u"Torna 2"_s},
         QStringList{u"Açık Ali Veli Torna 2"_s, u"Açık Ayşe Kaya Torna 2"_s, u"Bitti Ayşe Kaya Torna 1"_s}},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        *now = m.now;
        page->showTab(PersonelPage::kAssignTab);
        EXPECT_TRUE(spinUntil([&] { return chips(u"M1"_s) == m.m1; })) << chips(u"M1"_s).join(u"; "_s).toStdString();
        EXPECT_EQ(chips(u"M2"_s), m.m2);
        EXPECT_EQ(machinesOf(u"Ayşe Kaya"_s), m.ayse);
        EXPECT_EQ(machinesOf(u"Ali Veli"_s), m.ali);
        const QList<Personel>& listed = page->listTab()->shown();
        const auto ayse = std::find_if(listed.cbegin(), listed.cend(), [](const Personel& p) { return p.id == 1; });
        ASSERT_NE(ayse, listed.cend());
        EXPECT_EQ(page->listTab()->detailText(int(ayse - listed.cbegin())).contains(u"Torna 1"_s),
                  m.ayse.contains(u"Torna 1"_s));
        page->showTab(PersonelPage::kHistoryTab);
        ASSERT_NE(page->historyTab(), nullptr);
        EXPECT_TRUE(spinUntil([&] { return !page->historyTab()->loading() && plans() == m.plans; }))
            << plans().join(u"; "_s).toStdString();
    }
}

TEST_F(PersonelAssignTabTest, ARowsResultForAMachineNoLongerChosenIsDropped)
{
    insertRows(3, 1, u"M1"_s);
    insertRows(2, 2, u"M2"_s);
    AssignTab& tab = open();
    EXPECT_EQ(tab.historyTitle(), u"Eşleştirme geçmişi"_s);
    int loaded = 0;
    QObject::connect(&tab, &AssignTab::historyLoaded, &tab, [&] { ++loaded; });
    tab.select(tab.cards()[0]->machine());
    tab.select(tab.cards()[1]->machine());
    ASSERT_TRUE(spinUntil([&] { return loaded == 2; }));
    const QString chosen = tab.selected()->id;
    EXPECT_EQ(tab.history().size(), chosen == u"M1"_s ? 3 : 2);
    for (const PersonelAssignment& row : tab.history())
        EXPECT_EQ(row.machineId, chosen);
    EXPECT_EQ(tab.historyTitle(), tab.selected()->text + u"  •  Eşleştirme geçmişi"_s);

    // Leaving the tab forgets the choice.
    page->showTab(PersonelPage::kHistoryTab);
    EXPECT_EQ(tab.selected(), std::nullopt);
    EXPECT_TRUE(tab.history().isEmpty());
}

TEST_F(PersonelAssignTabTest, APastPeriodForTwoPersonsIsWrittenAsRowsThroughTheRealDialogs)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    AssignTab& tab = open();
    assignPastPeriod(tab, {u"2"_s, u"1"_s});
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE MACHINEID = 'M1' AND PLANID IS NULL"_s),
              u"4"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"0"_s);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
}

// A failed write shows in the preview, which stays open with its lines, and leaves no row of the failed pair, also
// when only its second day fails; "Onayla ve ata" again writes what is left: a pair written before the failure is
// not written again (nor listed as a conflict with itself).
TEST_F(PersonelAssignTabTest, AFailedWriteStaysInThePreviewAndTheSameConfirmWritesTheRest)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    const std::unique_ptr<AdminConnection, void (*)(AdminConnection*)> dropLater(
        &admin, [](AdminConnection* a) { a->exec(u"DROP TRIGGER IF EXISTS test_assign_fail"_s); });
    AssignTab& tab = open();
    const struct {
        const char* name;
        QString failing;
        int card;
        QStringList persons;
        QString rowsAfterFailure; // person:rows on the card's machine
    } cases[] = {{"every row", u"TRUE"_s, 0, {u"1"_s}, u"-"_s},
                 {"the second day", u"NEW.STARTTIME >= '2026-12-11'"_s, 0, {u"2"_s}, u"1:2"_s},
                 {"the second person", u"NEW.PERSONELID = 2"_s, 1, {u"1"_s, u"2"_s}, u"1:2"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString machine = tab.cards()[c.card]->machine().id;
        const QString rows = u"SELECT IFNULL(GROUP_CONCAT(CONCAT(PERSONELID, ':', n) ORDER BY PERSONELID), '-') FROM "
                             "(SELECT PERSONELID, COUNT(*) n FROM personelmachines WHERE MACHINEID = '%1' "
                             "GROUP BY PERSONELID) t"_s.arg(machine);
        admin.exec(u"CREATE TRIGGER test_assign_fail BEFORE INSERT ON personelmachines FOR EACH ROW IF %1 THEN "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s.arg(c.failing));
        env->messages.clear();
        bool done = false;
        const QMetaObject::Connection finished =
            QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
        PersonelAssignDialog* dialog = previewPastPeriod(tab, c.card, c.persons);
        ASSERT_NE(dialog, nullptr);
        QPointer<PreviewDialog> preview = dialog->preview();
        preview->endField(1)->setText(u"15:00"_s);
        preview->confirmButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !preview || preview->writeFailed().has_value(); }));
        ASSERT_FALSE(preview.isNull()) << "the preview stays";
        const QString failed = u"Atama yapılamadı: Beklenmeyen bir hata oluştu."_s;
        EXPECT_EQ(*preview->writeFailed(), failed);
        EXPECT_EQ(preview->errorLabel()->text(), failed);
        EXPECT_TRUE(preview->errorLabel()->isVisibleTo(preview));
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(preview->endField(1)->text(), u"15:00"_s);
        EXPECT_TRUE(preview->confirmButton()->isEnabled());
        EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
        EXPECT_EQ(admin.scalar(rows), c.rowsAfterFailure);

        admin.exec(u"DROP TRIGGER test_assign_fail"_s);
        preview->confirmButton()->click();
        // A conflict note would hold the change open: the assignment meets no half of itself.
        ASSERT_TRUE(spinUntil([&] { return done; }));
        QObject::disconnect(finished);
        EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
        for (const QString& person : c.persons)
            EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(TIME(ENDTIME) ORDER BY STARTTIME) FROM personelmachines "
                                   "WHERE MACHINEID = '%1' AND PERSONELID = %2"_s.arg(machine, person)),
                      u"16:00:00,15:00:00"_s)
                << "person " << person.toStdString();
    }
}

// After a failed try the user may change the choice before trying again: a pair the failed try wrote is not
// written a second time, and the note after the assignment says what it was written with; a pair the failed try
// skipped as a conflict meets the new choice.
TEST_F(PersonelAssignTabTest, ARetryWithAnotherChoiceWritesNoPairTwiceAndSaysWhatTheFailedTryWrote)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    const std::unique_ptr<AdminConnection, void (*)(AdminConnection*)> dropLater(
        &admin, [](AdminConnection* a) { a->exec(u"DROP TRIGGER IF EXISTS test_assign_fail"_s); });
    AssignTab& tab = open();
    ASSERT_EQ(tab.cards()[0]->machine().id, u"M1"_s);
    const struct {
        const char* name;
        QString existing; // a row of Ayşe Kaya on Torna 1 before the first try
        QString note;     // empty: none
        QString rows;
    } cases[] = {
        {"the end changed", QString(),
         u"Önceki denemede yazılanlar yeni seçimle değiştirilmedi:\n\n"
         "Ayşe Kaya → Torna 1: 10.12.2026 08:00 – 11.12.2026 16:00  •  Sabah"_s,
         u"1 10 08:00-10 16:00, 1 11 08:00-11 16:00, 2 10 08:00-10 16:00"_s},
        {"a conflict of the failed try", u"(1, 'M1', '2026-12-11 09:00:00', '2026-12-11 10:00:00', 'U')"_s, QString(),
         u"1 10 08:00-10 16:00, 1 11 09:00-11 10:00, 2 10 08:00-10 16:00"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM personelmachines"_s);
        if (!c.existing.isEmpty())
            admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "_s
                       + c.existing);
        admin.exec(u"CREATE TRIGGER test_assign_fail BEFORE INSERT ON personelmachines FOR EACH ROW "
                   "IF NEW.PERSONELID = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF"_s);
        env->messages.clear();
        bool done = false;
        const QMetaObject::Connection finished =
            QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
        PersonelAssignDialog* dialog = previewPastPeriod(tab, 0, {u"1"_s, u"2"_s});
        ASSERT_NE(dialog, nullptr);
        QPointer<PreviewDialog> preview = dialog->preview();
        preview->confirmButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !preview || preview->writeFailed().has_value(); }));
        ASSERT_FALSE(preview.isNull());

        // Back in the form, the period now ends on the first day.
        admin.exec(u"DROP TRIGGER test_assign_fail"_s);
        preview->backButton()->click();
        ASSERT_TRUE(spinUntil([&] { return dialog->preview() == nullptr; }));
        type(dialog->endField(), u"10.12 16:00"_s);
        ASSERT_TRUE(dialog->assignButton()->isEnabled()) << dialog->problemLabel()->text().toStdString();
        dialog->confirm();
        ASSERT_NE(dialog->preview(), nullptr);
        EXPECT_EQ(dialog->preview()->lines().size(), 1);
        dialog->preview()->confirmButton()->click();
        if (!c.note.isEmpty()) {
            auto* note = shownDialog<ConfirmDialog>();
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->windowTitle(), u"Bazı atamalar yapılmadı"_s);
            EXPECT_EQ(note->textLabel()->text(), c.note);
            note->confirmButton()->click();
        }
        ASSERT_TRUE(spinUntil([&] { return done; })) << "no note holds the change open";
        QObject::disconnect(finished);
        EXPECT_TRUE(shownDialogs<ConfirmDialog>().isEmpty());
        EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(CONCAT(PERSONELID, ' ', DATE_FORMAT(STARTTIME, '%d %H:%i'), '-', "
                               "DATE_FORMAT(ENDTIME, '%d %H:%i')) ORDER BY PERSONELID, STARTTIME SEPARATOR ', ') "
                               "FROM personelmachines WHERE MACHINEID = 'M1'"_s),
                  c.rows);
    }
}

// The note on skipped pairs opens over its own tab only: when the user went on to another tab while the pairs
// were written, it does not stand over that one.
TEST_F(PersonelAssignTabTest, TheNoteOnSkippedPairsOpensOnlyWhileItsTabIsShown)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    AssignTab& tab = open();
    ASSERT_EQ(tab.cards()[0]->machine().id, u"M1"_s);
    const struct {
        const char* name;
        bool leave;
    } cases[] = {{"the tab stays", false}, {"another tab meanwhile", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM personelmachines"_s);
        admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "
                   "(1, 'M1', '2026-12-10 09:00:00', '2026-12-10 10:00:00', 'U')"_s);
        page->showTab(PersonelPage::kAssignTab);
        bool done = false;
        const QMetaObject::Connection finished =
            QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
        PersonelAssignDialog* dialog = previewPastPeriod(tab, 0, {u"1"_s, u"2"_s});
        ASSERT_NE(dialog, nullptr);
        {
            HeldQueue held(*db);
            dialog->preview()->confirmButton()->click();
            if (c.leave)
                page->showTab(PersonelPage::kHistoryTab);
        }
        if (!c.leave) {
            auto* note = shownDialog<ConfirmDialog>();
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->textLabel()->text(),
                      u"Aynı personel aynı makinada bu zaman aralığında zaten atanmış:\n\n"
                      "Ayşe Kaya → Torna 1: 10.12.2026 09:00 – 10.12.2026 10:00 arasında atanmış"_s);
            note->confirmButton()->click();
        }
        ASSERT_TRUE(spinUntil([&] { return done; })) << "no note holds the change open";
        QObject::disconnect(finished);
        EXPECT_TRUE(shownDialogs<ConfirmDialog>().isEmpty());
        // Ali Veli's two days are written either way.
        EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE PERSONELID = 2"_s), u"2"_s);
    }
}

// A plan may start on a later day: the shifts without an end hold on it, so the form offers its shift and the
// plan is written, with no row yet.
TEST_F(PersonelAssignTabTest, APlanStartingTomorrowIsMadeThroughTheRealDialogs)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    AssignTab& tab = open();
    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    PersonelAssignDialog* dialog = planFromTomorrow(tab);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->problemLabel()->isVisibleTo(dialog)) << dialog->problemLabel()->text().toStdString();
    ASSERT_TRUE(dialog->form().shift.has_value());
    EXPECT_EQ(dialog->form().shift->name, u"Sabah"_s);
    ASSERT_TRUE(dialog->assignButton()->isEnabled());
    dialog->confirm();
    ASSERT_NE(dialog->preview(), nullptr);
    EXPECT_TRUE(dialog->preview()->lines().isEmpty());
    dialog->preview()->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.rows(u"SELECT PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, IFNULL(ENDTIME, '-') "
                         "FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"1"_s, u"M1"_s, u"Sabah"_s, u"2026-12-15 08:00:00"_s, u"-"_s}}));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines"_s), u"0"_s);
    // Its chip stands faded on the card until the plan starts.
    ASSERT_EQ(tab.cards()[0]->chips().size(), 1);
    EXPECT_NE(tab.cards()[0]->chips()[0]->graphicsEffect(), nullptr);
}

TEST_F(PersonelAssignTabTest, APlanThatEndedWhileThePageStoodOpenIsNotEndedAgain)
{
    admin.exec(
        u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, ENDTIME, USERNAME) "
        "VALUES (1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', '2026-12-14 13:00:00', 'U')"_s);
    AssignTab& tab = open();
    const QList<PersonelPlan> plans = tab.openOf(u"M1"_s);
    ASSERT_EQ(plans.size(), 1);

    // The next morning the chip is still there; "Şimdi" would move the plan's end a day on.
    Clock::setForTesting([] { return at(15, 9); });
    freezeServerClock(at(15, 9));
    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    tab.endPlan(plans[0]);
    auto* dialog = shownDialog<EndPlanDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->okButton()->isEnabled());
    dialog->okButton()->click();
    // The refusal stays in the dialog, which the user then leaves.
    ASSERT_TRUE(spinUntil([&] { return dialog->writeFailed().has_value(); }));
    const QString refused = u"Çalışma bitirilemedi: Bu çalışma 14.12.2026 13:00 tarihinde bitmiş."_s;
    EXPECT_EQ(*dialog->writeFailed(), refused);
    EXPECT_EQ(dialog->lineLabel()->text(), refused);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(admin.rows(u"SELECT ENDTIME, IFNULL(ENDED_BY, '-') FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-14 13:00:00"_s, u"-"_s}}));
    EXPECT_TRUE(tab.openOf(u"M1"_s).isEmpty()); // the reload that follows drops the chip
}

TEST_F(PersonelAssignTabTest, AnEndPassedWhileThePreviewStoodOpenIsStillWrittenWholeThroughTheRealDialogs)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    AssignTab& tab = open();
    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    PersonelAssignDialog* dialog = openWithAyseTicked(tab);
    ASSERT_NE(dialog, nullptr);
    type(dialog->startField(), u"11.12 08:00"_s);
    type(dialog->endField(), u"14.12 13:00"_s);
    ASSERT_TRUE(dialog->assignButton()->isEnabled()) << dialog->problemLabel()->text().toStdString();
    QCoro::Task<void> confirming = dialog->confirm();
    ASSERT_NE(dialog->preview(), nullptr);
    // The preview (Friday only: today's shift runs on) stays open past the end.
    Clock::setForTesting([] { return at(14, 13, 30); });
    freezeServerClock(at(14, 13, 30));
    dialog->preview()->confirmButton()->click();
    run(std::move(confirming));
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.rows(u"SELECT STARTTIME, ENDTIME, IF(PLANID IS NULL, 'elle', 'plan') FROM personelmachines "
                         "WHERE PERSONELID = 1 ORDER BY STARTTIME"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-11 08:00:00"_s, u"2026-12-11 16:00:00"_s, u"plan"_s},
                                                 {u"2026-12-14 08:00:00"_s, u"2026-12-14 13:00:00"_s, u"plan"_s}}));
}

// At the page's share of the smallest main window the cards are at their narrowest: a machine's name too long for
// its card is cut with an ellipsis and shown whole as its tooltip; "Personel atanmamış" breaks between its words.
TEST_F(PersonelAssignTabTest, CardTextsStayReadableAtTheSmallestWindow)
{
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
               "('M3', 'CNC-07 Kayar Otomat', 'CNC', 1)"_s);
    openPage(QSize(756, 608));
    AssignTab& tab = *page->assignTab();
    ASSERT_EQ(tab.cards().size(), 3);
    const auto readable = [](const QLabel* label) {
        const QFontMetrics fm(label->font());
        if (fm.horizontalAdvance(label->text()) <= label->contentsRect().width())
            return true;
        if (label->wordWrap()) {
            for (const QString& word : label->text().split(u' '))
                if (fm.horizontalAdvance(word) > label->contentsRect().width())
                    return false;
            return true;
        }
        return label->toolTip() == label->text();
    };
    int cut = 0;
    for (AssignMachineCard* card : tab.cards()) {
        for (QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || !label->isVisibleTo(card))
                continue;
            EXPECT_TRUE(readable(label)) << label->text().toStdString() << " in " << label->width();
            if (QFontMetrics(label->font()).horizontalAdvance(label->text()) > label->contentsRect().width())
                ++cut;
        }
    }
    EXPECT_GT(cut, 0) << "the smallest window cuts some card text";
}

// Where a machine's name is too long for one line of its card but each word fits, the card gives it a second line
// rather than cutting it ("CNC-07 Kayar Ot…" beside room it did not use), at the default size and a wider one.
TEST_F(PersonelAssignTabTest, ALongMachineNameTakesASecondLineOnItsCard)
{
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
               "('M3', 'CNC-07 Kayar Otomat Tezgahı', 'CNC', 1)"_s);
    openPage();
    AssignTab& tab = *page->assignTab();
    ASSERT_EQ(tab.cards().size(), 3);
    QLabel* title = nullptr;
    for (AssignMachineCard* card : tab.cards())
        for (QLabel* label : card->findChildren<QLabel*>())
            if (label->text() == u"CNC-07 Kayar Otomat Tezgahı"_s)
                title = label;
    ASSERT_NE(title, nullptr);
    const auto whole = [&] {
        const QFontMetrics fm(title->font());
        const QRect r = title->contentsRect();
        const QRect need = fm.boundingRect(QRect(0, 0, r.width(), 1000), Qt::TextWordWrap, title->text());
        return fm.horizontalAdvance(title->text()) > r.width() && need.height() <= r.height();
    };
    EXPECT_TRUE(spinUntil(whole)) << title->width() << " x " << title->height();
}

// Names at their column's full length, at the page's share of the smallest main window: the person list, the history
// and a chip on a narrow card cut them with an ellipsis instead of running past their column or card, each shown
// whole as a tooltip (the chip's starts with the name, then its plan); a chip that fits keeps its plan alone.
TEST_F(PersonelAssignTabTest, LongNamesAreCutWithTheirWholeTextAsTooltip)
{
    admin.exec(u"UPDATE machines SET MACHINETEXT = '%1' WHERE MACHINEID = 'M1'"_s.arg(kLongMachineText));
    admin.exec(u"UPDATE personel SET ADSOYAD = '%1' WHERE PERSONELID = 1"_s.arg(kLongPersonName));
    admin.exec(
        u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, USERNAME) VALUES "
        "(1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', 'U'), (2, 'M1', 'Gece', 0, '2026-12-02 00:00:00', 'U')"_s);
    insertRows(2, 1, u"M1"_s);
    openPage(QSize(756, 608));
    AssignTab& tab = *page->assignTab();
    AssignMachineCard* m1 = tab.cards()[0]->machine().id == u"M1"_s ? tab.cards()[0] : tab.cards()[1];
    int loaded = 0;
    QObject::connect(&tab, &AssignTab::historyLoaded, &tab, [&] { ++loaded; });
    tab.select(m1->machine());
    ASSERT_TRUE(spinUntil([&] { return loaded == 1 && tab.history().size() == 2; }));
    EXPECT_EQ(silentlyCutTexts(&tab), QStringList());

    m1 = tab.cards()[0]->machine().id == u"M1"_s ? tab.cards()[0] : tab.cards()[1];
    ASSERT_EQ(m1->chips().size(), 2);
    // A chip's name gets its width from the card's layout, which may still be under way.
    const auto tipOf = [&](int chip) {
        AssignMachineCard* card = tab.cards()[0]->machine().id == u"M1"_s ? tab.cards()[0] : tab.cards()[1];
        return card->chips().value(chip) ? card->chips()[chip]->toolTip() : QString();
    };
    const auto tipStarts = [&](int chip, const QString& start) {
        return spinUntil([&] { return tipOf(chip).startsWith(start); });
    };
    EXPECT_TRUE(tipStarts(1, kLongPersonName + u"\n01.12.2026 08:00 tarihinden beri"_s)) << tipOf(1).toStdString();
    EXPECT_TRUE(tipStarts(0, u"02.12.2026 00:00 tarihinden beri"_s)) << "Ali Veli fits";
}

namespace {

// The fill after a change fails as it does when its lock gives up on a fill that runs on.
void failTheFill(AdminConnection& admin)
{
    admin.exec(u"CREATE TRIGGER test_fill_fail BEFORE INSERT ON proc_calls FOR EACH ROW "
               "IF NEW.PROC_NAME = 'PERSONEL_PLAN_FILL' THEN SIGNAL SQLSTATE '45000' "
               "SET MESSAGE_TEXT = 'PERSONEL_PLAN_FILL: başka bir doldurma sürüyor.'; END IF"_s);
}

const QString kUnfilled = u"Değişiklik kaydedildi. Vardiya kayıtları şimdi yazılamadı; bir sonraki plan işleminde "
                          "yazılacak. Neden: Başka bir plan doldurma sürüyordu."_s;

} // namespace

// The plan and its confirmed shifts were committed before the fill failed: the assignment is done (the preview
// closes, so "Onayla ve ata" cannot write a second plan with every shift twice) and the user learns that the later
// shifts come with the next fill.
TEST_F(PersonelAssignTabTest, APlanWhoseFillFailsIsWrittenOnceAndToldAsStored)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    const auto dropLater = qScopeGuard([&] { admin.exec(u"DROP TRIGGER IF EXISTS test_fill_fail"_s); });
    failTheFill(admin);
    AssignTab& tab = open();
    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    PersonelAssignDialog* dialog = openWithAyseTicked(tab);
    ASSERT_NE(dialog, nullptr);
    type(dialog->startField(), u"10.12 08:00"_s);
    ASSERT_TRUE(dialog->assignButton()->isEnabled()) << dialog->problemLabel()->text().toStdString();
    dialog->confirm();
    QPointer<PreviewDialog> preview = dialog->preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->lines().size(), 2);
    preview->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return done; }))
        << (preview && preview->writeFailed() ? preview->writeFailed()->toStdString() : std::string("still open"));
    EXPECT_TRUE(preview.isNull());
    EXPECT_EQ(env->messages, QStringList{kUnfilled});
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"1"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines WHERE PLANID IS NOT NULL"_s), u"2"_s);
    ASSERT_EQ(tab.openOf(u"M1"_s).size(), 1); // the chip of the stored plan
}

// Ending is stored before the fill runs: the end dialog closes, the plan's end stands, and the fill's failure is
// told as such, not as an end that failed.
TEST_F(PersonelAssignTabTest, AnEndWhoseFillFailsClosesTheDialogAndIsToldAsStored)
{
    admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, USERNAME) "
               "VALUES (1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', 'U')"_s);
    const auto dropLater = qScopeGuard([&] { admin.exec(u"DROP TRIGGER IF EXISTS test_fill_fail"_s); });
    AssignTab& tab = open();
    const QList<PersonelPlan> plans = tab.openOf(u"M1"_s);
    ASSERT_EQ(plans.size(), 1);
    failTheFill(admin);
    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    tab.endPlan(plans[0]);
    QPointer<EndPlanDialog> dialog = shownDialog<EndPlanDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->okButton()->isEnabled());
    dialog->okButton()->click();
    ASSERT_TRUE(spinUntil([&] { return done; }))
        << (dialog && dialog->writeFailed() ? dialog->writeFailed()->toStdString() : std::string("still open"));
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_EQ(env->messages, QStringList{kUnfilled});
    EXPECT_EQ(admin.rows(u"SELECT ENDTIME, ENDED_BY FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-14 12:00:00"_s, u"U"_s}}));
    EXPECT_TRUE(tab.openOf(u"M1"_s).isEmpty());
}

// Another client ended the plan on Friday after this tab listed it as running: "Bitir" from the stale chip is
// refused with the stored end instead of replacing it, and the tab reads the plan anew once the dialog is left.
TEST_F(PersonelAssignTabTest, AnEndFromAStaleChipKeepsTheOtherClientsEnd)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, "
               "USERNAME) VALUES (5, 1, 'M1', 'Sabah', 0, '2026-12-01 08:00:00', 'U')"_s);
    AssignTab& tab = open();
    const QList<PersonelPlan> plans = tab.openOf(u"M1"_s);
    ASSERT_EQ(plans.size(), 1);
    admin.exec(u"UPDATE personel_plan SET ENDTIME = '2026-12-18 16:00:00', ENDED_BY = 'ayse' WHERE PLANID = 5"_s);

    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    tab.endPlan(plans[0]);
    QPointer<EndPlanDialog> dialog = shownDialog<EndPlanDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->okButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !dialog || dialog->writeFailed().has_value(); }));
    ASSERT_FALSE(dialog.isNull()) << "the end was written over the other client's";
    const QString refused =
        u"Çalışma bitirilemedi: Bu çalışmanın bitişi bu arada değiştirilmiş; kayıtlı bitiş: 18.12.2026 16:00."_s;
    EXPECT_EQ(*dialog->writeFailed(), refused);
    EXPECT_EQ(dialog->lineLabel()->text(), refused);
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(admin.rows(u"SELECT ENDTIME, ENDED_BY FROM personel_plan"_s),
              (std::vector<std::vector<QString>>{{u"2026-12-18 16:00:00"_s, u"ayse"_s}}));
    const QList<PersonelPlan> reread = tab.openOf(u"M1"_s);
    ASSERT_EQ(reread.size(), 1);
    EXPECT_EQ(reread[0].end, at(18, 16));
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
}

// A fill under way read the plan before "Sil" was answered and writes its shifts after that: the delete waits for
// it, so no shift of the deleted plan stays behind.
TEST_F(PersonelAssignTabTest, ADeletedPlanKeepsNoShiftOfAFillUnderWay)
{
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, "
               "USERNAME) VALUES (5, 1, 'M1', 'Sabah', 0, '2026-12-10 08:00:00', 'U')"_s);
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, PLANID) VALUES "
               "(1, 'M1', '2026-12-10 08:00:00', '2026-12-10 16:00:00', 'U', 5)"_s);
    AssignTab& tab = open();
    const QList<PersonelPlan> plans = tab.openOf(u"M1"_s);
    ASSERT_EQ(plans.size(), 1);
    const auto releaseLater =
        qScopeGuard([&] { admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s); });
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'), 0)"_s), u"1"_s);

    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    tab.deletePlan(plans[0]);
    auto* question = shownDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    question->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return fillWaits(); })) << "the delete waits for the fill";
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, PLANID) VALUES "
               "(1, 'M1', '2026-12-11 08:00:00', '2026-12-11 16:00:00', 'U', 5)"_s);
    admin.exec(u"DO RELEASE_LOCK(CONCAT(DATABASE(), '.PERSONEL_PLAN_FILL'))"_s);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"0"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines"_s), u"0"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines_log WHERE DELETED_BY = 'U'"_s), u"2"_s);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
}

// "Personel ata" stood open while another client made the ticked person inactive: "Onayla ve ata" is refused in the
// preview, no plan is written, and every choice stays for the user to change.
TEST_F(PersonelAssignTabTest, APersonMadeInactiveWhileTheDialogStoodOpenIsRefusedAndTheInputStays)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    AssignTab& tab = open();
    bool done = false;
    QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
    PersonelAssignDialog* dialog = planFromTomorrow(tab);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->assignButton()->isEnabled()) << dialog->problemLabel()->text().toStdString();

    const QString typed = dialog->startField()->editor()->text();
    admin.exec(u"UPDATE personel SET AKTIF = 0 WHERE PERSONELID = 1"_s);
    dialog->confirm();
    QPointer<PreviewDialog> preview = dialog->preview();
    ASSERT_FALSE(preview.isNull());
    preview->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !preview || preview->writeFailed().has_value(); }));
    ASSERT_FALSE(preview.isNull()) << "the preview stays";
    const QString refused = u"Atama yapılamadı: Ayşe Kaya pasif yapılmış; pasif personele atama yapılamaz."_s;
    EXPECT_EQ(*preview->writeFailed(), refused);
    EXPECT_EQ(preview->errorLabel()->text(), refused);
    EXPECT_TRUE(preview->errorLabel()->isVisibleTo(preview));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->selectedIds(), QStringList{u"1"_s});
    EXPECT_EQ(dialog->startField()->editor()->text(), typed);
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personel_plan"_s), u"0"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM personelmachines"_s), u"0"_s);

    // Back in the form, the user leaves it; the tab reads the persons again and no chip appears.
    preview->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !dialog->preview(); }));
    dialog->reject();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(tab.cards()[0]->chips().isEmpty());
}
