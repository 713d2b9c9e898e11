// DB: the part dialog and its attachments against the test server.
#include "answer_question.h"
#include "cut_session.h"
#include "data/session.h"
#include "db_fixture.h"
#include "band_look.h"
#include "fake_platform.h"
#include "page_env.h"
#include "print_qt.h"
#include "run_task.h"
#include "shown_dialog.h"
#include "slow_server.h"
#include "test_env.h"
#include "ui/parts/part_dialog.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/styled_controls.h"
#include "write_hold_probe.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The shared temp folder before this run made anything in it.
const QStringList kTempAtStart = sharedTempEntries();

QByteArray pngBytes(int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PartDialogTest : public DbFixture {
protected:
    PartDialogTest()
        : DbFixture({u"users"_s, u"aclblocks"_s, u"aclsections"_s, u"parts"_s, u"mylog"_s, u"partdetails"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        platform = installFakePlatform();
        admin.exec(u"DELETE FROM units"_s);
        admin.exec(u"INSERT INTO units (UNIT, DECIMALS, SIRA) VALUES ('adet', 0, 10), ('kg', 2, 20)"_s);
        admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('U', 'YONETICI')"_s);
        admin.exec(u"INSERT INTO aclblocks VALUES ('U', -1)"_s);
        admin.exec(u"INSERT INTO aclsections VALUES ('U', 'CNC')"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION, COLOR, UNIT, COUNTDECIMALS) VALUES "
                   "('P1', 'Flanş', 12.0, 1193046, 'kg', 2), ('P2', 'Mil', NULL, NULL, 'ton', 3), "
                   "('AB-100/2', 'Kapak', 12.5, NULL, 'adet', 0)"_s);
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) VALUES ('M1', CURRENT_DATE, NOW(), 'P2')"_s);
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        EXPECT_EQ(run(session->load(u"U"_s)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
    }
    void TearDown() override
    {
        admin.exec(u"DROP TRIGGER IF EXISTS part_test_delete"_s);
        admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
        dialog.reset();
        host.reset();
        if (db)
            settle(*db);
        env.reset();
        session.reset();
        DbFixture::TearDown();
    }
    Part stored(const QString& id)
    {
        PartsRepository parts(*db);
        return *run(parts.byId(id));
    }
    PartDialog& open(std::optional<Part> part, bool canDelete = true)
    {
        dialog = std::make_unique<PartDialog>(env->context(), std::move(part), canDelete, host.get());
        dialog->open();
        EXPECT_TRUE(spinUntil([this] { return dialog->loaded(); }));
        takeStatements();
        return *dialog;
    }
    QString error() const { return dialog->errorText().value_or(QString()); }
    // The part dialog that showPartDialog put on screen, once loaded.
    static PartDialog* shownPartDialog()
    {
        PartDialog* d = nullptr;
        spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<PartDialog*>(w); p && p->isVisible() && p->loaded())
                    d = p;
            return d != nullptr;
        });
        return d;
    }
    FakePlatform platform{};
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<PartDialog> dialog;
};

} // namespace

TEST(PartDialogValues, TargetTextPaletteAndFileStem)
{
    EXPECT_EQ(targetText(12.0), u"12"_s);
    EXPECT_EQ(targetText(12.5), u"12,5"_s);
    EXPECT_EQ(targetText(0.1), u"0,1"_s);
    EXPECT_EQ(targetText(std::nullopt), u""_s);
    bool ok = false;
    EXPECT_EQ(parseTarget(u" 12,5 "_s, &ok), 12.5);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(parseTarget(u""_s, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(parseTarget(u"0"_s, &ok), 0.0);
    parseTarget(u"1.2.3"_s, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(partPalette().size(), 12);
    EXPECT_EQ(partPalette().first(), 0xF6823B); // #3B82F6 stored blue-green-red
    EXPECT_EQ(safeFileStem(u"AB-100/2"_s), u"AB-1002"_s);
    EXPECT_EQ(safeFileStem(u"../.."_s), u"parca"_s);
    EXPECT_EQ(safeFileStem(u"Ö 1_a.b"_s), u"1_a.b"_s);
}

TEST_F(PartDialogTest, ValidationsInOrderAndStoredColourAsBgr)
{
    PartDialog& d = open(std::nullopt);
    EXPECT_EQ(d.windowTitle(), u"Yeni İş Kodu"_s);
    EXPECT_TRUE(d.attachmentsNote()->text().startsWith(u"Dosya eklemek için önce"_s));
    EXPECT_EQ(d.deleteButton(), nullptr);

    struct Step {
        QString code, text, target, unit;
        QString error;
    };
    const std::vector<Step> steps = {
        {u"  "_s, u""_s, u"x"_s, u""_s, u"İş kodu boş olamaz."_s},
        {u"N1"_s, u" "_s, u"1.2.3"_s, u""_s, u"İş tanımı / açıklaması boş olamaz."_s},
        {u"N1"_s, u"Yeni"_s, u"1.2.3"_s, u""_s, u"Hedef süre sayı olmalıdır."_s},
        // TARGETDURATION is a DECIMAL(12,4).
        {u"N1"_s, u"Yeni"_s, u"100000000"_s, u""_s, u"Hedef süre 100.000.000 saniyeden kısa olmalı."_s},
        {u"N1"_s, u"Yeni"_s, u"12,5"_s, u"litre"_s, u"Birim seçilmelidir."_s},
        {u"P1"_s, u"Yeni"_s, u"12,5"_s, u"kg"_s, u"P1 iş kodu zaten kullanılmakta."_s},
    };
    for (const Step& s : steps) {
        d.codeField()->setText(s.code);
        d.textField()->setText(s.text);
        d.targetField()->setText(s.target);
        d.setUnit(s.unit);
        run(d.save());
        EXPECT_EQ(error(), s.error);
        EXPECT_TRUE(d.isVisible());
    }
    // The code and text fields take no more than PARTID and PARTTEXT hold.
    d.codeField()->setText(QString(60, u'C'));
    d.textField()->setText(QString(300, u'T'));
    EXPECT_EQ(d.codeField()->text().size(), 50);
    EXPECT_EQ(d.textField()->text().size(), 255);
    d.textField()->setText(u"Yeni"_s);
    d.codeField()->setText(u" N1 "_s);
    d.setColour(partPalette().first());
    run(d.save());
    EXPECT_TRUE(d.changed());
    EXPECT_FALSE(d.isVisible());
    const auto row = admin.rows(u"SELECT PARTID, PARTTEXT, TARGETDURATION, COLOR, UNIT, COUNTDECIMALS FROM parts "
                                "WHERE PARTID = 'N1'"_s);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], (std::vector<QString>{u"N1"_s, u"Yeni"_s, u"12.5000"_s, u"16155195"_s, u"kg"_s, u"2"_s}));
}

TEST_F(PartDialogTest, DuplicateCheckOnlyWhenTheCodeChanged)
{
    PartDialog& d = open(stored(u"P1"_s));
    EXPECT_EQ(d.windowTitle(), u"İş Kodu Düzenle"_s);
    EXPECT_EQ(d.targetField()->text(), u"12"_s);
    EXPECT_EQ(d.unit(), u"kg"_s);
    // A stored colour outside the palette is a fourteenth, selected swatch until another one is chosen.
    EXPECT_EQ(d.swatches().size(), 14);
    // Fourteen do not fit the column's line: two lines of seven, none left alone on a line.
    QApplication::processEvents();
    QMap<int, int> perLine;
    for (const QWidget* swatch : d.swatches())
        ++perLine[swatch->y()];
    EXPECT_EQ(perLine.values(), (QList<int>{7, 7}));
    d.setColour(std::nullopt);
    EXPECT_EQ(d.swatches().size(), 13);
    d.setColour(1193046);
    run(d.save());
    EXPECT_TRUE(d.changed());
    for (const QString& s : takeStatements())
        EXPECT_FALSE(s.contains(u"COUNT(*) AS ADET FROM parts"_s)) << s.toStdString();

    PartDialog& e = open(stored(u"P1"_s));
    e.codeField()->setText(u"AB-100/2"_s);
    run(e.save());
    EXPECT_EQ(error(), u"AB-100/2 iş kodu zaten kullanılmakta."_s);
    EXPECT_FALSE(e.busy());

    // A free code: the check and the write are one change for the close of the window.
    e.codeField()->setText(u"P1-YENI"_s);
    WriteHoldProbe probe(*db);
    run(e.save());
    EXPECT_TRUE(probe.heldThroughout()) << probe.trace().toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'P1-YENI'"_s), u"1"_s);
}

// The code column compares without case: a part whose code changes only in its letters' case is saved, its
// attachments going along; a code another part holds in other letters is still refused.
TEST_F(PartDialogTest, ACodeChangedOnlyInItsLettersCaseIsSavedAndAnotherPartsIsNot)
{
    admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, UNIT, COUNTDECIMALS) VALUES ('ab', 'Kapak', 'adet', 0)"_s);
    admin.exec(u"INSERT INTO partdetails (PARTID, FILETYPE, PARTFILE) VALUES ('ab', 'IMAGE', 'x')"_s);
    struct Case {
        const char* name;
        QString from, to;
        QString error; // empty: saved
        QString storedCodes;
    };
    const Case cases[] = {
        {"only the letters' case", u"ab"_s, u"AB"_s, u""_s, u"AB,AB-100/2,P1,P2"_s},
        {"another part's code in other letters", u"AB"_s, u"p1"_s, u"p1 iş kodu zaten kullanılmakta."_s,
         u"AB,AB-100/2,P1,P2"_s},
        {"back, with blanks around it", u"AB"_s, u" aB "_s, u""_s, u"aB,AB-100/2,P1,P2"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = showPartDialog(env->context(), host.get(), stored(c.from), true);
        PartDialog* d = shownPartDialog();
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->codeField()->isEnabled());
        d->codeField()->setText(c.to);
        QPointer<PartDialog> guard(d);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([guard] { return !guard || !guard->isVisible() || guard->errorText(); }));
        EXPECT_EQ(guard && guard->isVisible() ? guard->errorText().value_or(QString()) : QString(), c.error);
        if (guard && guard->isVisible())
            guard->reject();
        // Saved or refused, a save was tried: the opener reads its parts again.
        EXPECT_TRUE(run(std::move(shown)));
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PARTID ORDER BY PARTID) FROM parts"_s), c.storedCodes);
        EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(PARTID) FROM partdetails"_s), c.storedCodes.section(u',', 0, 0));
    }
}

TEST_F(PartDialogTest, AUsedPartKeepsItsCodeAndCannotBeDeleted)
{
    PartDialog& d = open(stored(u"P2"_s));
    EXPECT_TRUE(d.used());
    EXPECT_FALSE(d.codeField()->isEnabled());
    EXPECT_FALSE(d.codeHint()->isHidden());
    EXPECT_EQ(d.unit(), u"ton"_s); // not in the unit list: nothing chosen, a unit must be picked
    run(d.save());
    EXPECT_EQ(error(), u"Birim seçilmelidir."_s);
    run(d.remove());
    EXPECT_EQ(error(), u"P2 iş kodu daha önce kullanılmış, silinemez."_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'P2'"_s), u"1"_s);

    // An unused part is deleted after "Evet"; "Hayır" keeps the dialog as it was.
    PartDialog& e = open(stored(u"AB-100/2"_s));
    auto no = e.remove();
    ASSERT_TRUE(answerQuestion("confirmNo"));
    run(std::move(no));
    EXPECT_TRUE(e.isVisible());
    auto yes = e.remove();
    ASSERT_TRUE(answerQuestion("confirmYes"));
    run(std::move(yes));
    EXPECT_TRUE(e.changed());
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'AB-100/2'"_s), u"0"_s);
}

// The code of a stored part stays shut until the server said the part is not used: while the answer is on its
// way, and for good when the read fails.
TEST_F(PartDialogTest, AStoredPartsCodeOpensOnlyOnceTheServerSaidItIsNotUsed)
{
    const Part p1 = stored(u"P1"_s);
    {
        HeldQueue slow(*db);
        dialog = std::make_unique<PartDialog>(env->context(), p1, true, host.get());
        dialog->open();
        EXPECT_FALSE(dialog->codeField()->isEnabled());
    }
    ASSERT_TRUE(spinUntil([this] { return dialog->loaded(); }));
    EXPECT_TRUE(dialog->codeField()->isEnabled());

    admin.exec(u"RENAME TABLE mylog TO mylog_away"_s);
    auto back = qScopeGuard([this] { admin.exec(u"RENAME TABLE mylog_away TO mylog"_s); });
    env->messages.clear();
    dialog = std::make_unique<PartDialog>(env->context(), p1, true, host.get());
    dialog->open();
    ASSERT_TRUE(spinUntil([this] { return !env->messages.isEmpty(); }));
    EXPECT_TRUE(env->messages.first().startsWith(u"İş kodu okunamadı: "_s)) << env->messages.first().toStdString();
    EXPECT_FALSE(dialog->codeField()->isEnabled());
    EXPECT_TRUE(dialog->codeHint()->isHidden());
}

// Production records come in for the part while its dialog is open: a new code is refused in the dialog, which
// keeps what was typed.
TEST_F(PartDialogTest, APartThatBecameUsedWhileOpenKeepsItsCode)
{
    auto shown = showPartDialog(env->context(), host.get(), stored(u"P1"_s), true);
    PartDialog* d = shownPartDialog();
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->codeField()->isEnabled());
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) VALUES ('M1', CURRENT_DATE, NOW(), 'P1')"_s);
    d->codeField()->setText(u"P1-YENI"_s);
    d->textField()->setText(u"Flanş 2"_s);
    QPointer<PartDialog> guard(d);
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([guard] { return !guard || (guard->errorText().has_value() && !guard->busy()); }));
    ASSERT_TRUE(guard) << "closed as saved";
    EXPECT_EQ(d->errorText(), u"Kaydedilemedi: İş kodu daha önce kullanıldığı için değiştirilemez."_s);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->codeField()->text(), u"P1-YENI"_s);
    EXPECT_EQ(d->textField()->text(), u"Flanş 2"_s);
    EXPECT_EQ(admin.scalar(
                  u"SELECT CONCAT(PARTID, '/', PARTTEXT) FROM parts WHERE INDEXALANI = %1"_s.arg(*stored(u"P1"_s).key)),
              u"P1/Flanş"_s);
    d->cancelButton()->click();
    EXPECT_TRUE(run(std::move(shown))) << "a save was tried: the opener reads its parts again";
}

// Between the question and "Evet" the part became used, or another client gave it another code: nothing is deleted
// and the dialog says why.
TEST_F(PartDialogTest, ADeletionChecksThePartAgainAfterTheQuestion)
{
    admin.exec(u"INSERT INTO partdetails (PARTID, PARTFILE, FILETYPE) VALUES ('AB-100/2', 'x', 'PDF')"_s);
    struct Case {
        const char* name;
        QString meanwhile;
        QString error;
        QString after; // the codes of the parts and of the attachments afterwards
    };
    const Case cases[] = {
        {"used meanwhile",
         u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID) VALUES ('M1', CURRENT_DATE, NOW(), 'AB-100/2')"_s,
         u"İş kodu silinemedi: AB-100/2 iş kodu daha önce kullanılmış, silinemez."_s, u"AB-100/2/AB-100/2"_s},
        {"renamed meanwhile",
         u"UPDATE parts p JOIN partdetails d ON d.PARTID = p.PARTID SET p.PARTID = 'AB-9', d.PARTID = 'AB-9' "
         "WHERE p.PARTID = 'AB-100/2'"_s,
         u"İş kodu silinemedi: İş kodu bulunamadı; silinmiş ya da kodu değiştirilmiş olabilir."_s, u"AB-9/AB-9"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.exec(u"DELETE FROM mylog WHERE PARTID <> 'P2'"_s);
        admin.exec(u"UPDATE parts SET PARTID = 'AB-100/2' WHERE PARTID = 'AB-9'"_s);
        admin.exec(u"UPDATE partdetails SET PARTID = 'AB-100/2'"_s);
        auto shown = showPartDialog(env->context(), host.get(), stored(u"AB-100/2"_s), true);
        PartDialog* d = shownPartDialog();
        ASSERT_TRUE(d);
        QTest::mouseClick(d->deleteButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([] { return !shownDialogs<ConfirmDialog>().isEmpty(); }));
        admin.exec(c.meanwhile);
        QPointer<PartDialog> guard(d);
        ASSERT_TRUE(answerQuestion("confirmYes"));
        ASSERT_TRUE(spinUntil([guard] { return !guard || (guard->errorText().has_value() && !guard->busy()); }));
        ASSERT_TRUE(guard) << "closed as deleted";
        EXPECT_EQ(d->errorText(), c.error);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->changed());
        EXPECT_EQ(admin.scalar(u"SELECT CONCAT(p.PARTID, '/', d.PARTID) FROM parts p JOIN partdetails d "
                               "ON d.PARTID = p.PARTID"_s),
                  c.after);
        d->cancelButton()->click();
        EXPECT_TRUE(run(std::move(shown)));
    }
}

// While the part is being deleted the dialog refuses to close, so its opener learns that the part is gone; a
// deletion that fails says why in the dialog, which stays as it was.
TEST_F(PartDialogTest, ADeletionUnderWayKeepsTheDialogAndAFailedOneSaysWhyInIt)
{
    ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
    admin.exec(
        u"CREATE TRIGGER part_test_delete BEFORE DELETE ON parts FOR EACH ROW DO GET_LOCK('talvoro_hold', 60)"_s);
    auto shown = showPartDialog(env->context(), host.get(), stored(u"AB-100/2"_s), true);
    PartDialog* d = shownPartDialog();
    ASSERT_TRUE(d);
    auto removing = d->remove();
    ASSERT_TRUE(answerQuestion("confirmYes"));
    ASSERT_TRUE(spinUntil(
        [&] {
            return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock'"_s)
                == u"1"_s;
        },
        20000));
    d->reject();
    d->cancelButton()->click();
    EXPECT_TRUE(d->isVisible());
    admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
    run(std::move(removing));
    EXPECT_TRUE(run(std::move(shown))) << "the opener reloads its list";
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'AB-100/2'"_s), u"0"_s);

    admin.exec(u"DROP TRIGGER part_test_delete"_s);
    admin.exec(u"CREATE TRIGGER part_test_delete BEFORE DELETE ON parts FOR EACH ROW "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"_s);
    PartDialog& e = open(stored(u"P1"_s));
    auto failing = e.remove();
    ASSERT_TRUE(answerQuestion("confirmYes"));
    run(std::move(failing));
    EXPECT_EQ(error(), u"İş kodu silinemedi: Beklenmeyen bir hata oluştu."_s);
    EXPECT_TRUE(e.isVisible());
    EXPECT_FALSE(e.busy());
    EXPECT_FALSE(e.changed());
    EXPECT_TRUE(e.deleteButton()->isEnabled());
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'P1'"_s), u"1"_s);
}

// The dialog goes while its write waits on the server (the graphs page that opened it closed as the connection
// dropped), and the write then fails: the failure still reaches the shell's notice, in the dialog's words.
TEST_F(PartDialogTest, AWriteWhoseDialogWentStillSaysItFailed)
{
    folder.write(u"a.pdf"_s, QByteArray(10, 'a'));
    platform.files->answer = folder.file(u"a.pdf"_s);
    struct Case {
        const char* name;
        QString event;
        QString table;
        std::function<QCoro::Task<void>(PartDialog&)> start;
        QString told;
    };
    const QString injected = u": Beklenmeyen bir hata oluştu."_s;
    const Case cases[] = {
        {"Kaydet", u"UPDATE"_s, u"parts"_s,
         [](PartDialog& d) {
             d.textField()->setText(u"Flanş 2"_s);
             return d.save();
         },
         u"Kaydedilemedi"_s + injected},
        {"Sil", u"DELETE"_s, u"parts"_s,
         [](PartDialog& d) {
             auto removing = d.remove();
             EXPECT_TRUE(answerQuestion("confirmYes"));
             return removing;
         },
         u"İş kodu silinemedi"_s + injected},
        {"PDF ekle", u"INSERT"_s, u"partdetails"_s, [](PartDialog& d) { return d.addAttachment(AttachmentType::pdf); },
         u"Ek eklenemedi"_s + injected},
        {"Eki sil", u"DELETE"_s, u"partdetails"_s,
         [](PartDialog& d) {
             EXPECT_EQ(d.attachments().size(), 1);
             auto deleting = d.deleteAttachment(d.attachments().value(0));
             EXPECT_TRUE(answerQuestion("confirmYes"));
             return deleting;
         },
         u"Ek silinemedi"_s + injected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.table == u"partdetails"_s && c.event == u"DELETE"_s)
            admin.exec(u"INSERT INTO partdetails (PARTID, PARTFILE, FILETYPE) VALUES ('P1', 'x', 'PDF')"_s);
        ASSERT_EQ(admin.scalar(u"SELECT GET_LOCK('talvoro_hold', 0)"_s), u"1"_s);
        admin.exec(u"CREATE TRIGGER part_test_delete BEFORE %1 ON %2 FOR EACH ROW BEGIN "
                   "DO GET_LOCK('talvoro_hold', 60); DO RELEASE_LOCK('talvoro_hold'); "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END"_s.arg(c.event, c.table));
        PartDialog& d = open(stored(u"P1"_s));
        env->messages.clear();
        QCoro::Task<void> writing = c.start(d);
        ASSERT_TRUE(spinUntil(
            [&] {
                return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock'"_s)
                    == u"1"_s;
            },
            20000));
        dialog.reset();
        admin.exec(u"DO RELEASE_LOCK('talvoro_hold')"_s);
        run(std::move(writing));
        EXPECT_EQ(env->messages, QStringList{c.told});
        admin.exec(u"DROP TRIGGER part_test_delete"_s);
    }
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT(PARTTEXT, '/', (SELECT COUNT(*) FROM partdetails)) FROM parts "
                           "WHERE PARTID = 'P1'"_s),
              u"Flanş/1"_s)
        << "nothing is stored";
}

namespace {

const QString kMayStand = u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik kaydedilmiş olabilir. Yeniden "
                          "denemeden önce listeye bakın."_s;

// The dialog of a part over a connection the test can cut, loaded; every COMMIT goes to the server and its answer
// is lost, as when the network fails just after the server acted.
struct CommitAnswerLost {
    explicit CommitAnswerLost(const Part& part, QWidget* host)
        : cut(u"2026-12-14 10:00:00"_s), session(cut.db, u"2.0.0.1"_s), env(cut.db, session)
    {
        signedIn = run(session.load(u"U"_s)) == std::nullopt;
        dialog = std::make_unique<PartDialog>(env.context(), part, true, host);
        dialog->open();
        hook = QObject::connect(&cut.db, &AppDatabase::statementStarted, [this](const QString& sql) {
            if (sql == u"COMMIT"_s)
                cut.proxy.dropAnswers();
        });
    }
    ~CommitAnswerLost() { QObject::disconnect(hook); }
    bool loaded() const
    {
        return signedIn && spinUntil([this] { return dialog->loaded(); });
    }

    ProxiedConnection cut;
    UserSession session;
    PageEnv env;
    std::unique_ptr<PartDialog> dialog;
    QMetaObject::Connection hook;
    bool signedIn = false;
};

} // namespace

// A save or a deletion whose COMMIT went out and lost its answer may stand (here it does): the dialog does not offer
// it again, it closes, and the notice says the change may have been stored.
TEST_F(PartDialogTest, ASaveWhoseCommitAnswerWasLostClosesTheDialog)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(PartDialog&)> start;
        QString stored; // the part once the COMMIT went through
        QString told;
    };
    const Case cases[] = {
        {"Kaydet",
         [](PartDialog& d) {
             d.textField()->setText(u"Flanş 2"_s);
             return d.save();
         },
         u"Flanş 2"_s, kMayStand},
        {"Sil",
         [](PartDialog& d) {
             auto removing = d.remove();
             EXPECT_TRUE(answerQuestion("confirmYes"));
             return removing;
         },
         QString(), kMayStand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommitAnswerLost lost(stored(u"P1"_s), host.get());
        ASSERT_TRUE(lost.loaded());
        const auto part = [&] { return admin.scalar(u"SELECT PARTTEXT FROM parts WHERE PARTID = 'P1'"_s); };
        QCoro::Task<void> writing = c.start(*lost.dialog);
        ASSERT_TRUE(spinUntil([&] { return part() == c.stored; }));
        lost.cut.proxy.cut();
        run(std::move(writing));
        EXPECT_FALSE(lost.dialog->isVisible()) << "not offered for a second save";
        EXPECT_EQ(lost.dialog->result(), QDialog::Rejected);
        EXPECT_EQ(lost.env.messages, QStringList{c.told});
        ASSERT_TRUE(lost.cut.waitForSessionEnd(admin));
        EXPECT_EQ(part(), c.stored);
        admin.exec(u"DELETE FROM parts WHERE PARTID = 'P1'"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, UNIT, COUNTDECIMALS) VALUES ('P1', 'Flanş', 'kg', 2)"_s);
        lost.dialog.reset();
        settle(lost.cut.db);
        run(lost.cut.db.close());
    }
}

// A picture whose COMMIT went out and lost its answer may stand (here it does): the notice says so, adding waits
// while the list is not read, and once connected the list is read again and shows it once.
TEST_F(PartDialogTest, AnAttachmentWhoseCommitAnswerWasLostIsReadAgainBeforeAnotherAdd)
{
    folder.write(u"a.png"_s, pngBytes());
    platform.files->answer = folder.file(u"a.png"_s);
    CommitAnswerLost lost(stored(u"P1"_s), host.get());
    ASSERT_TRUE(lost.loaded());
    PartDialog& d = *lost.dialog;
    const QString held = u"SELECT COUNT(*) FROM partdetails WHERE PARTID = 'P1'"_s;
    QCoro::Task<void> adding = d.addAttachment(AttachmentType::image);
    ASSERT_TRUE(spinUntil([&] { return admin.scalar(held) == u"1"_s; }));
    lost.cut.proxy.cut();
    run(std::move(adding));
    EXPECT_EQ(lost.env.messages, QStringList{kMayStand});
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.addPictureButton()->isEnabled()) << "not added again before the list was read";
    EXPECT_FALSE(d.addPdfButton()->isEnabled());
    ASSERT_TRUE(lost.cut.waitForSessionEnd(admin));

    lost.cut.open(u"2026-12-14 10:00:00"_s);
    ASSERT_TRUE(spinUntil([&] { return d.attachments().size() == 1; })) << "read again once connected";
    EXPECT_TRUE(d.addPictureButton()->isEnabled());
    EXPECT_EQ(lost.env.messages.size(), 1);
    EXPECT_EQ(admin.scalar(held), u"1"_s);
    lost.dialog.reset();
    settle(lost.cut.db);
    run(lost.cut.db.close());
}

TEST_F(PartDialogTest, ShowPartDialogReportsFalseOnCancel)
{
    auto shown = showPartDialog(env->context(), host.get(), stored(u"P1"_s), false);
    PartDialog* d = shownPartDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->deleteButton(), nullptr); // opened without the delete right
    d->cancelButton()->click();
    EXPECT_FALSE(run(std::move(shown)));
}

// Another client deletes the part while it is open here: the save says so, and the opener reads its parts again
// once the dialog is left.
TEST_F(PartDialogTest, ASaveOfAPartAnotherClientDeletedSaysSoAndTheOpenerReloads)
{
    auto shown = showPartDialog(env->context(), host.get(), stored(u"P1"_s), false);
    PartDialog* d = shownPartDialog();
    ASSERT_TRUE(d);
    d->textField()->setText(u"Flanş 2"_s);
    admin.exec(u"DELETE FROM parts WHERE PARTID = 'P1'"_s);
    run(d->save());
    EXPECT_EQ(d->errorText(), u"Kaydedilemedi: İş kodu bulunamadı; silinmiş olabilir."_s);
    EXPECT_TRUE(d->isVisible());
    d->cancelButton()->click();
    EXPECT_TRUE(run(std::move(shown))) << "the opener reloads its list";
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'P1'"_s), u"0"_s);
}

TEST_F(PartDialogTest, AttachmentSizeLimitIsCheckedBeforeReading)
{
    PartDialog& d = open(stored(u"AB-100/2"_s));
    EXPECT_EQ(d.attachmentsNote()->text(), u"Ek dosya yok."_s);
    folder.write(u"exact.pdf"_s, QByteArray(kMaxAttachmentBytes, 'a'));
    folder.write(u"over.pdf"_s, QByteArray(kMaxAttachmentBytes + 1, 'a'));

    platform.files->answer = folder.file(u"over.pdf"_s);
    run(d.addAttachment(AttachmentType::pdf));
    EXPECT_EQ(error(), u"İzin verilen dosya boyutu 1 MB."_s);
    EXPECT_TRUE(takeStatements().isEmpty()); // nothing sent

    platform.files->answer = folder.file(u"exact.pdf"_s);
    run(d.addAttachment(AttachmentType::pdf));
    ASSERT_EQ(d.attachments().size(), 1);
    EXPECT_EQ(d.attachments()[0].size, kMaxAttachmentBytes);
    EXPECT_EQ(d.attachments()[0].type, AttachmentType::pdf);

    // The second PDF is refused without asking for a file.
    platform.files->asked.clear();
    run(d.addAttachment(AttachmentType::pdf));
    EXPECT_EQ(error(), u"En fazla 1 adet PDF dosya eklenebilir."_s);
    EXPECT_TRUE(platform.files->asked.isEmpty());
}

// The dialog is as high as its form as it opens and once an attachment joins it, with no empty band above its
// buttons; a refusal of the input takes the line kept for it and "Kaydet" stays under the pointer.
TEST_F(PartDialogTest, TheDialogTakesItsFormsHeightAndARefusalMovesNoButton)
{
    PartDialog& d = open(stored(u"AB-100/2"_s));
    const auto band = [&d] { return emptyBandAboveButtons(&d, {d.cancelButton(), d.saveButton()}); };
    EXPECT_TRUE(spinUntil([&] { return band().isEmpty(); })) << band().join(u"; "_s).toStdString();

    folder.write(u"a.pdf"_s, QByteArray(10, 'a'));
    platform.files->answer = folder.file(u"a.pdf"_s);
    run(d.addAttachment(AttachmentType::pdf));
    ASSERT_EQ(d.attachments().size(), 1);
    EXPECT_TRUE(spinUntil([&] { return band().isEmpty(); })) << band().join(u"; "_s).toStdString();
    const auto* form = d.findChild<QScrollArea*>();
    ASSERT_NE(form, nullptr);
    // The whole form shows, unless the screen has no more room for it.
    const int room = dialogRoomHeight(&d).value_or(QWIDGETSIZE_MAX);
    EXPECT_TRUE(spinUntil([&] {
        return form->viewport()->height() >= form->widget()->sizeHint().height() || d.height() >= room;
    })) << form->viewport()->height() << " of " << form->widget()->sizeHint().height() << ", " << d.height();

    settle(*db);
    QCoreApplication::processEvents();
    const QRect save(d.saveButton()->mapTo(&d, QPoint()), d.saveButton()->size());
    const int height = d.height();
    d.textField()->setText(u" "_s);
    run(d.save());
    ASSERT_EQ(error(), u"İş tanımı / açıklaması boş olamaz."_s);
    settle(*db);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.height(), height);
    EXPECT_EQ(QRect(d.saveButton()->mapTo(&d, QPoint()), d.saveButton()->size()), save);
}

// Another client added a PDF since the dialog listed none: the second PDF is refused all the same.
TEST_F(PartDialogTest, AnotherClientsAttachmentCountsAgainstTheLimit)
{
    PartDialog& d = open(stored(u"AB-100/2"_s));
    ASSERT_TRUE(d.attachments().isEmpty());
    admin.exec(u"INSERT INTO partdetails (PARTID, PARTFILE, FILETYPE) VALUES ('AB-100/2', 'x', 'PDF')"_s);
    folder.write(u"a.pdf"_s, QByteArray(10, 'a'));
    platform.files->answer = folder.file(u"a.pdf"_s);
    env->messages.clear();
    QTest::mouseClick(d.addPdfButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return !env->messages.isEmpty(); }));
    EXPECT_EQ(env->messages, QStringList{u"Ek eklenemedi: En fazla 1 adet PDF dosya eklenebilir."_s});
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partdetails"_s), u"1"_s);
}

// A file that opens but whose reading fails, as on a share that went away: nothing of it is stored as the
// attachment, and the user reads why.
TEST_F(PartDialogTest, AFileThatCannotBeReadIsNotStored)
{
    PartDialog& d = open(stored(u"AB-100/2"_s));
    // Opens for reading and is empty by its size; every read of it fails (EIO).
    const QString unreadable = u"/proc/self/mem"_s;
    for (AttachmentType type : {AttachmentType::pdf, AttachmentType::image}) {
        platform.files->answer = unreadable;
        env->messages.clear();
        run(d.addAttachment(type));
        EXPECT_EQ(env->messages, QStringList{u"Ek eklenemedi: Dosya okunamadı."_s});
        EXPECT_TRUE(takeStatements().isEmpty()); // nothing sent
    }
    EXPECT_TRUE(d.attachments().isEmpty());
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM partdetails"_s), u"0"_s);
}

TEST_F(PartDialogTest, PicturesAreDecodedAndLimitedToThree)
{
    PartDialog& d = open(stored(u"AB-100/2"_s));
    folder.write(u"bad.png"_s, QByteArray("\x89PNG\r\n\x1a\nthis is no picture", 26));
    platform.files->answer = folder.file(u"bad.png"_s);
    run(d.addAttachment(AttachmentType::image));
    EXPECT_EQ(error(), u"Resim dosyası okunamadı."_s);
    EXPECT_TRUE(d.attachments().isEmpty());

    folder.write(u"good.png"_s, pngBytes());
    platform.files->answer = folder.file(u"good.png"_s);
    for (int i = 0; i < 3; ++i)
        run(d.addAttachment(AttachmentType::image));
    ASSERT_EQ(d.attachments().size(), 3);
    platform.files->asked.clear();
    run(d.addAttachment(AttachmentType::image));
    EXPECT_EQ(error(), u"En fazla 3 adet resim eklenebilir."_s);
    EXPECT_TRUE(platform.files->asked.isEmpty());

    // A picture opens in its own dialog; deleting one asks first.
    QDialog* viewer = nullptr;
    QObject::connect(&d, &PartDialog::pictureOpened, [&](QDialog* v) { viewer = v; });
    run(d.openAttachment(d.attachments()[0]));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    // Escape closes it (and it goes away).
    QPointer<QDialog> shown(viewer);
    QTest::keyClick(viewer, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&shown] { return shown.isNull(); }));

    // So does a press outside it, on the part dialog; a press on the picture does not.
    viewer = nullptr;
    run(d.openAttachment(d.attachments()[1]));
    ASSERT_TRUE(viewer);
    shown = viewer;
    ASSERT_TRUE(spinUntil([&shown] { return shown->isVisible(); }));
    QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, viewer->rect().center());
    EXPECT_TRUE(shown && shown->isVisible());
    const QPoint corner = d.mapToGlobal(QPoint(4, 4));
    ASSERT_FALSE(viewer->frameGeometry().contains(corner));
    QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, d.windowHandle()->mapFromGlobal(corner));
    ASSERT_TRUE(spinUntil([&shown] { return shown.isNull(); }));
    EXPECT_TRUE(d.isVisible()); // the part dialog stays
    auto removal = d.deleteAttachment(d.attachments()[0]);
    ASSERT_TRUE(answerQuestion("confirmYes"));
    run(std::move(removal));
    EXPECT_EQ(d.attachments().size(), 2);
}

TEST_F(PartDialogTest, APdfIsWrittenUnderASafeNameAndHandedToTheSystem)
{
    const QByteArray pdf = "%PDF-1.4\n% a tiny stand-in\n%%EOF\n";
    PartsRepository parts(*db);
    run(parts.addAttachment(u"AB-100/2"_s, AttachmentType::pdf, pdf));
    PartDialog& d = open(stored(u"AB-100/2"_s));
    ASSERT_EQ(d.attachments().size(), 1);
    // Another user of the machine prepares the folder a fixed per-user name would give, open to everyone.
    const QString prepared = QDir::temp().filePath(u"talvoro-ekler-"_s + qEnvironmentVariable("USER", u"kullanici"_s));
    QDir().mkpath(prepared);
    QFile::setPermissions(prepared, QFileDevice::Permissions(0x7777));
    const QStringList before = kTempAtStart + QStringList{QFileInfo(prepared).fileName()};
    run(d.openAttachment(d.attachments()[0]));
    ASSERT_EQ(platform.urls->opened.size(), 1);
    const QString path = platform.urls->opened[0].toLocalFile();
    EXPECT_EQ(QFileInfo(path).fileName(), u"talvoro_AB-1002_%1.pdf"_s.arg(d.attachments()[0].id));
    EXPECT_EQ(privateFolderProblem(path, before).toStdString(), "");
    EXPECT_TRUE(QDir(prepared).isEmpty());
    QDir(prepared).removeRecursively();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pdf);
    // Opening it again writes the same file again.
    run(d.openAttachment(d.attachments()[0]));
    EXPECT_EQ(platform.urls->opened.size(), 2);
    EXPECT_EQ(platform.urls->opened[1].toLocalFile(), path);
    QFile::remove(path);
}

TEST_F(PartDialogTest, APlaceholderOfAMissingCodeSavesAsANewPartWithoutTheDuplicateCheck)
{
    Part placeholder; // what the graphs page opens for a code without a parts row
    placeholder.partId = u"X-9"_s;
    placeholder.text = u"X-9"_s;
    placeholder.countFormat = CountFormat(0, u"adet"_s);
    PartDialog& d = open(placeholder, false);
    EXPECT_TRUE(d.isNew());
    EXPECT_EQ(d.codeField()->text(), u"X-9"_s);
    EXPECT_EQ(d.deleteButton(), nullptr);
    run(d.save());
    EXPECT_TRUE(d.changed());
    for (const QString& s : takeStatements())
        EXPECT_FALSE(s.contains(u"COUNT(*) AS ADET FROM parts"_s)) << s.toStdString();
    EXPECT_EQ(admin.scalar(u"SELECT PARTTEXT FROM parts WHERE PARTID = 'X-9'"_s), u"X-9"_s);
}

// A double click on "Sil" while the server is slow to say whether the part is used: the second press finds the
// first one asking and adds nothing, so the question comes once.
TEST_F(PartDialogTest, ADoubleClickOnDeleteWhileTheServerIsSlowAsksOnce)
{
    PartDialog& d = open(stored(u"AB-100/2"_s));
    {
        // The server holds back its answers, so both presses come before any of them.
        HeldQueue slow(*db);
        doubleClick(d.deleteButton());
    }
    ASSERT_TRUE(spinUntil([] { return !shownDialogs<ConfirmDialog>().isEmpty(); }));
    settle(*db);
    EXPECT_EQ(shownDialogs<ConfirmDialog>().size(), 1);
    for (ConfirmDialog* question : shownDialogs<ConfirmDialog>())
        question->cancelButton()->click();
    settle(*db);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'AB-100/2'"_s), u"1"_s);

    // Once answered, "Sil" asks again.
    auto yes = d.remove();
    ASSERT_TRUE(answerQuestion("confirmYes"));
    run(std::move(yes));
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM parts WHERE PARTID = 'AB-100/2'"_s), u"0"_s);
}
