// DB: the personnel page's writes whose answer is lost with the connection, through the real dialogs: they may stand,
// so the dialogs close instead of offering them for a second save, and the page reads its lists again.
#include "core/errors.h"
#include "cut_session.h"
#include "personel_page_fixture.h"
#include "ui/personel/assign_machine_card.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/personel_assign_dialog.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/personel/personel_list_tab.h"
#include "ui/ui_task.h"
#include "ui/widgets/date_time_input.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The page of user U on a connection the test can cut. The proxy drops every answer from the start of the write
// `written` picks (the test then waits until it is stored and cuts); `readAgain` turns true once the page reads its
// persons after it.
struct CutPersonelPage {
    explicit CutPersonelPage(std::function<bool(const QString& sql)> written)
        : cut(u"2026-12-14 12:00:00"_s), session(cut.db, u"2.0.0.1"_s), env(cut.db, session)
    {
        signedIn = run(session.load(u"U"_s)) == std::nullopt;
        page = std::make_unique<PersonelPage>(env.context());
        page->resize(1400, 850);
        page->show();
        hook = QObject::connect(&cut.db, &AppDatabase::statementStarted, [this, written](const QString& sql) {
            if (written(sql)) {
                writing = true;
                cut.proxy.dropAnswers();
            } else if (writing && sql.contains(u"FROM personel ORDER BY"_s)) {
                readAgain = true;
            }
        });
    }
    ~CutPersonelPage()
    {
        QObject::disconnect(hook);
        page.reset();
        settle(cut.db);
        run(cut.db.close());
    }
    bool loaded() const
    {
        return signedIn && spinUntil([this] { return !page->loading(); });
    }

    ProxiedConnection cut;
    UserSession session;
    PageEnv env;
    std::unique_ptr<PersonelPage> page;
    QMetaObject::Connection hook;
    bool signedIn = false;
    bool writing = false;
    bool readAgain = false;
};

// What a dialog tells of a write whose answer was lost with the connection, after its failure prefix.
QString mayStandText(const QString& prefix)
{
    return writeFailureText(CommitUncertain(std::exception_ptr()), prefix);
}

void type(DateTimeInput* input, const QString& text)
{
    input->editor()->selectAll();
    QTest::keyClicks(input->editor(), text);
}

// "Personel ata" on Torna 1 for one person from 10.12 08:00 (to `end`, or running on), confirmed in its preview.
PersonelAssignDialog* assignOnM1(AssignTab& tab, const QString& person, const std::optional<QString>& end)
{
    for (const AssignMachineCard* card : tab.cards())
        if (card->machine().id == u"M1"_s)
            tab.assignToMachine(card->machine());
    auto* dialog = shownDialog<PersonelAssignDialog>();
    if (!dialog || !spinUntil([&] { return !dialog->form().loading; }))
        return nullptr;
    dialog->setTicked(person, true);
    type(dialog->startField(), u"10.12 08:00"_s);
    if (end)
        type(dialog->endField(), *end);
    EXPECT_TRUE(dialog->assignButton()->isEnabled()) << dialog->problemLabel()->text().toStdString();
    dialog->confirm();
    if (!dialog->preview())
        return nullptr;
    dialog->preview()->confirmButton()->click();
    return dialog;
}

class PersonelLostAnswerTest : public PersonelPageFixture {};

} // namespace

// The assignment's dialogs, the edit of a row and the end of a plan: the COMMIT went out and its answer was lost (it
// went through).
TEST_F(PersonelLostAnswerTest, AWriteOfTheAssignTabWhoseCommitAnswerWasLostClosesItsDialogsAndIsReadAgain)
{
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "
               "(2, 'M2', '2026-12-10 08:00:00', '2026-12-10 16:00:00', 'U')"_s);
    admin.exec(u"INSERT INTO personel_plan (PERSONELID, MACHINEID, VARDIYA_NAME, HAFTASONU, STARTTIME, USERNAME) "
               "VALUES (1, 'M2', 'Sabah', 0, '2026-12-01 08:00:00', 'U')"_s);
    const struct {
        const char* name;
        // Saves through the real dialogs; gives the first one opened.
        std::function<QWidget*(AssignTab&)> save;
        QString stored; // "1" once the write is stored
        QString prefix;
    } cases[] = {
        {"rows of a past period",
         [](AssignTab& tab) -> QWidget* { return assignOnM1(tab, u"2"_s, u"11.12 16:00"_s); },
         u"SELECT COUNT(*) = 2 FROM personelmachines WHERE MACHINEID = 'M1' AND PERSONELID = 2"_s,
         u"Atama yapılamadı"_s},
        {"a plan", [](AssignTab& tab) -> QWidget* { return assignOnM1(tab, u"1"_s, std::nullopt); },
         u"SELECT COUNT(*) FROM personel_plan WHERE MACHINEID = 'M1'"_s, u"Atama yapılamadı"_s},
        {"an edited row",
         [](AssignTab& tab) -> QWidget* {
             for (const AssignMachineCard* card : tab.cards())
                 if (card->machine().id == u"M2"_s)
                     tab.select(card->machine());
             if (!spinUntil([&] { return tab.history().size() == 1; }))
                 return nullptr;
             tab.editRow(tab.history().first());
             auto* dialog = shownDialog<EditAssignmentDialog>();
             if (!dialog)
                 return nullptr;
             type(dialog->endField(), u"10.12 15:00"_s);
             dialog->saveButton()->click();
             return dialog;
         },
         u"SELECT COUNT(*) FROM personelmachines WHERE MACHINEID = 'M2' AND TIME(ENDTIME) = '15:00:00'"_s,
         u"Kayıt düzenlenemedi"_s},
        {"an ended plan",
         [](AssignTab& tab) -> QWidget* {
             const QList<PersonelPlan> plans = tab.openOf(u"M2"_s);
             if (plans.size() != 1)
                 return nullptr;
             tab.endPlan(plans.first());
             auto* dialog = shownDialog<EndPlanDialog>();
             if (dialog)
                 dialog->okButton()->click();
             return dialog;
         },
         u"SELECT COUNT(*) FROM personel_plan WHERE MACHINEID = 'M2' AND ENDTIME IS NOT NULL"_s,
         u"Çalışma bitirilemedi"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutPersonelPage over([](const QString& sql) { return sql == u"COMMIT"_s; });
        ASSERT_TRUE(over.loaded());
        AssignTab& tab = *over.page->assignTab();
        bool done = false;
        QObject::connect(&tab, &AssignTab::changeFinished, &tab, [&] { done = true; });
        QPointer<QWidget> dialog = c.save(tab);
        ASSERT_FALSE(dialog.isNull());
        ASSERT_TRUE(spinUntil([&] { return admin.scalar(c.stored) == u"1"_s; }));
        over.cut.proxy.cut();
        ASSERT_TRUE(spinUntil([&] { return done; })) << "not offered for a second save";
        EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
        EXPECT_TRUE(shownDialogs<QDialog>().isEmpty());
        EXPECT_EQ(over.env.messages.value(0), mayStandText(c.prefix)) << over.env.messages.join(u"; "_s).toStdString();
        EXPECT_TRUE(over.readAgain) << "the page reads its lists again";
        ASSERT_TRUE(over.cut.waitForSessionEnd(admin));
        EXPECT_EQ(admin.scalar(c.stored), u"1"_s);
    }
}

// The person dialog's lone INSERT or UPDATE went out and its answer was lost (it went through).
TEST_F(PersonelLostAnswerTest, APersonsSaveWhoseAnswerWasLostClosesTheDialogAndIsReadAgain)
{
    const struct {
        const char* name;
        std::optional<qint64> person; // none: a new one
        QString written;              // the start of the write whose answer is lost
        QString typed;
    } cases[] = {{"Yeni personel", std::nullopt, u"INSERT INTO personel "_s, u"Deniz Ak"_s},
                 {"Personeli düzenle", 2, u"UPDATE personel SET ADSOYAD"_s, u"Ali Veli Yılmaz"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString written = c.written;
        CutPersonelPage over([written](const QString& sql) { return sql.startsWith(written); });
        ASSERT_TRUE(over.loaded());
        std::optional<Personel> person;
        for (const Personel& p : over.page->persons())
            if (c.person && p.id == c.person)
                person = p;
        ASSERT_EQ(person.has_value(), c.person.has_value());
        QCoro::Task<void> editing = over.page->listTab()->edit(person);
        QPointer<PersonelDialog> dialog = shownDialog<PersonelDialog>();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.name));
        dialog->nameField()->setText(c.typed);
        const QString stored = u"SELECT COUNT(*) FROM personel WHERE ADSOYAD = '%1'"_s.arg(c.typed);
        dialog->saveButton()->click();
        ASSERT_TRUE(spinUntil([&] { return admin.scalar(stored) == u"1"_s; }));
        over.cut.proxy.cut();
        ASSERT_TRUE(spinUntil([&] { return dialog.isNull() || !dialog->isVisible(); }))
            << "not offered for a second save";
        run(std::move(editing));
        EXPECT_EQ(over.env.messages.value(0), mayStandText(u"Kaydedilemedi"_s))
            << over.env.messages.join(u"; "_s).toStdString();
        EXPECT_TRUE(over.readAgain) << "the page reads its list again";
        ASSERT_TRUE(over.cut.waitForSessionEnd(admin));
        EXPECT_EQ(admin.scalar(stored), u"1"_s);
    }
}
