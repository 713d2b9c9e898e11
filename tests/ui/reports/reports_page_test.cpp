// DB: the reports page with its real cards, settings panel, preview and save routine over the test server.
#include "core/app_settings.h"
#include "core/clock.h"
#include "data/database.h"
#include "data/machine_summary.h"
#include "data/scrap_report.h"
#include "data/stop_report.h"
#include "data/session.h"
#include "data/xlsx_reader.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "page_env.h"
#include "test_values.h"
#include "reports/report_pdf.h"
#include "ui/reports/report_plugins.h"
#include "ui/reports/report_preview.h"
#include "ui/reports/report_card.h"
#include "ui/reports/report_cards_layout.h"
#include "ui/reports/reports_page.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class ReportsPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override
    {
        loadBundledFonts();
        fakes = installFakePlatform();
        Clock::setForTesting([] { return at(u"2026-03-18 10:00:00"_s); }); // a Wednesday
        for (const char* t : {"users", "aclblocks", "aclsections", "machines", "parts", "combinedlog", "vardiya",
                              "scrap", "stopnotes", "personel", "proc_calls"})
            admin.exec(u"DELETE FROM "_s + QLatin1String(t));
        admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('U', 'YONETICI'), ('N', 'OPERATOR')"_s);
        admin.exec(u"INSERT INTO aclblocks VALUES ('U', -1), ('N', -1)"_s);
        admin.exec(u"INSERT INTO aclsections VALUES ('U', 'CNC'), ('U', 'PRES'), ('N', 'YOK')"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('M1', 'CNC-01', 'CNC', 1), ('M2', 'CNC-02', 'CNC', 1), ('M3', 'PRES-01', 'PRES', 1)"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COUNTDECIMALS, UNIT) VALUES ('P1', 'Flanş', 0, 'adet')"_s);
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
                   "('Sabah', '08:00', '16:00', '2026-01-01')"_s);
        admin.exec(u"INSERT INTO personel (ADSOYAD, SICILNO, AKTIF) VALUES ('Ali Veli', '1001', 1), "
                   "('Ayşe Kara', '2002', 1), ('Eski', '3003', 0)"_s);
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, "
                   "YESIL_SN, KIRMIZI_SN) VALUES ('M1', '2026-03-16', 9, 'P1', 40, 40, 60, 3600, 2400, 0)"_s);
        db = openTestDatabase(folder);
        QObject::connect(db.get(), &AppDatabase::statementStarted, [this](const QString& s) { sent << s; });
        // The page's own settings file (the database was opened from another one).
        ASSERT_TRUE(settingsDir.isValid());
        AppSettings::setSearchFoldersForTesting({settingsDir.path()});
        writeSettings(
            u"[Settings]\nRAPOR_TUR = kisi\nRAPOR_DONEM = day\nRAPOR_BIRIM = YOK\nRAPORLAR_PANEL_GENISLIK = 900\n"_s);
    }
    void TearDown() override
    {
        admin.exec(u"RENAME TABLE IF EXISTS vardiya_gone TO vardiya"_s); // a case that failed half-way
        page.reset();
        if (db)
            settle(*db);
        env.reset();
        session.reset();
        db.reset();
        Clock::resetForTesting();
        AppSettings::resetSearchFoldersForTesting();
    }

    void writeSettings(const QString& text)
    {
        QFile f(settingsDir.filePath(u"SETTINGS.INI"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    ReportsPage& open(const QString& user = u"U"_s)
    {
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        EXPECT_EQ(run(session->load(user)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
        page = std::make_unique<ReportsPage>(env->context());
        page->resize(1400, 860);
        page->show();
        EXPECT_TRUE(spinUntil([this] { return !page->loading(); }));
        sent.clear();
        return *page;
    }

    AdminConnection admin;
    TempFolder folder;
    QTemporaryDir settingsDir;
    FakePlatform fakes{};
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<ReportsPage> page;
    QStringList sent;
};

} // namespace

TEST_F(ReportsPageTest, FirstLoadRestoresTheChoicesAndCardsRememberBothKeys)
{
    ReportsPage& p = open();
    EXPECT_EQ(p.units(), (QStringList{u"CNC"_s, u"PRES"_s}));
    EXPECT_EQ(p.unit(), std::optional<QString>(u"CNC"_s)); // RAPOR_BIRIM not allowed: the first unit
    EXPECT_EQ(p.kindIndex(), 9);                           // kisi, whose periods start with week
    EXPECT_EQ(p.period(), ReportPeriod::week);
    EXPECT_DOUBLE_EQ(p.panelWidth(), 700);
    EXPECT_EQ(p.settingsPanel()->width(), 700);
    EXPECT_EQ(p.machines(), (QStringList{u"CNC-01"_s, u"CNC-02"_s}));
    EXPECT_EQ(p.machine(), std::optional<QString>(u"CNC-01"_s));
    ASSERT_EQ(p.people().size(), 2); // the inactive person is left out
    EXPECT_EQ(p.shifts().size(), 1);
    EXPECT_TRUE(p.card(9)->selected());
    EXPECT_TRUE(p.pdfButton()->isVisible());
    EXPECT_FALSE(p.excelButton()->isVisible());

    // The card "genel" by a click: kind and period both land in the file.
    QTest::mouseClick(p.card(1), Qt::LeftButton, {}, p.card(1)->rect().center());
    EXPECT_EQ(p.kindIndex(), 1);
    EXPECT_EQ(AppSettings::readValue(u"RAPOR_TUR"_s), std::optional<QString>(u"genel"_s));
    EXPECT_EQ(AppSettings::readValue(u"RAPOR_DONEM"_s), std::optional<QString>(u"week"_s));
    p.setPeriod(ReportPeriod::year);
    EXPECT_EQ(AppSettings::readValue(u"RAPOR_TUR"_s), std::optional<QString>(u"genel"_s));
    EXPECT_EQ(AppSettings::readValue(u"RAPOR_DONEM"_s), std::optional<QString>(u"year"_s));
    EXPECT_EQ(p.dateButton()->toolTip(), u"2026"_s);

    // The splitter: dragging left widens, the stored width is rounded.
    p.dragPanel(250);
    EXPECT_DOUBLE_EQ(p.panelWidth(), 450);
    p.dragPanel(-0.7);
    p.endPanelDrag();
    EXPECT_EQ(AppSettings::readValue(u"RAPORLAR_PANEL_GENISLIK"_s), std::optional<QString>(u"451"_s));
}

TEST_F(ReportsPageTest, WithoutAUnitNothingIsSent)
{
    ReportsPage& p = open(u"N"_s);
    EXPECT_FALSE(p.unit());
    for (ReportOutput o : {ReportOutput::daily, ReportOutput::crossWeekly, ReportOutput::summaryWeekly,
                           ReportOutput::personWeekly, ReportOutput::machineDetail})
        run(p.run(o));
    EXPECT_TRUE(sent.isEmpty()) << sent.join(u"\n"_s).toStdString();
    EXPECT_TRUE(env->messages.isEmpty());
}

TEST_F(ReportsPageTest, PdfOpensThePreviewAndExcelSavesTheChosenFile)
{
    ReportsPage& p = open();
    p.select(1); // genel, week
    p.pdfButton()->click();
    ReportPreview* preview = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (preview = p.findChild<ReportPreview*>()) != nullptr; }));
    EXPECT_EQ(preview->title(), u"MAKİNA GENEL RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s);
    EXPECT_TRUE(p.running());
    EXPECT_FALSE(p.pdfButton()->isEnabled());
    EXPECT_TRUE(fakes.window->closeHeld());
    // The week ends today for the summary: REPORT_SHIFT ran up to the 18th.
    EXPECT_TRUE(sent.join(u"\n"_s).contains(u"CALL REPORT_SHIFT"_s));
    if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
        p.grab().save(out + u"/reports_preview.png"_s);
    preview->findChild<QPushButton*>(u"previewClose"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return !p.running(); }));
    EXPECT_TRUE(p.pdfButton()->isEnabled());
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"\n"_s).toStdString();

    QTemporaryDir dir;
    fakes.files->answer = dir.filePath(u"genel"_s);
    p.excelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return p.finishedRuns() == 2; }));
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"\n"_s).toStdString();
    QFile file(dir.filePath(u"genel.xlsx"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(fakes.urls->opened.size(), 1);
    EXPECT_EQ(fakes.urls->opened.first().toLocalFile(), file.fileName());
    const std::optional<XlsxSheet> sheet = readFirstSheet(file.readAll());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name, u"Makina Genel Raporu"_s);
    EXPECT_EQ(sheet->cell(0, 0)->text, u"MAKİNA GENEL RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s);
    EXPECT_EQ(sheet->cell(0, 2)->text, u"CNC-01"_s);
    EXPECT_EQ(sheet->cell(3, 2)->integer, 40);
    EXPECT_EQ(sheet->cell(0, 5)->text, u"TOPLAM"_s); // after CNC-01, CNC-02 and PRES-01

    // Cancelling the save dialog ends the run silently.
    fakes.files->answer.reset();
    p.excelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return p.finishedRuns() == 3; }));
    EXPECT_EQ(fakes.urls->opened.size(), 1);
    EXPECT_TRUE(env->messages.isEmpty());

    // Saved, but no program opens it: the user learns where the file is, and is not told the report failed.
    fakes.files->answer = dir.filePath(u"acilmayan"_s);
    fakes.urls->succeeds = false;
    p.excelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return p.finishedRuns() == 4; }));
    const QString saved = dir.filePath(u"acilmayan.xlsx"_s);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(env->messages, QStringList{u"Dosya kaydedildi ama açılamadı: "_s + QDir::toNativeSeparators(saved)});
    EXPECT_TRUE(p.excelButton()->isEnabled());
}

// The save dialog starts where the user saved last in this run (a cancel keeps that folder), not in the program's
// folder each time.
TEST_F(ReportsPageTest, TheSaveDialogStartsInTheFolderOfTheLastSave)
{
    ReportsPage& p = open();
    p.select(1); // genel, week
    QTemporaryDir first;
    QTemporaryDir second;
    const struct {
        std::optional<QString> answer;
        QString startFolder; // empty: the dialog's own start
    } saves[] = {
        {first.filePath(u"genel"_s), QString()},
        {second.filePath(u"genel"_s), first.path()},
        {std::nullopt, second.path()},
        {second.filePath(u"yine"_s), second.path()},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.startFolder.toStdString());
        const int runs = p.finishedRuns();
        fakes.files->suggested.clear();
        fakes.files->answer = save.answer;
        p.excelButton()->click();
        ASSERT_TRUE(spinUntil([&] { return p.finishedRuns() == runs + 1; }));
        ASSERT_EQ(fakes.files->suggested.size(), 1);
        const QFileInfo suggested(fakes.files->suggested.first());
        EXPECT_EQ(suggested.fileName(), outputFileName(ReportOutput::summaryWeeklyExcel, p.date(), {}));
        if (save.startFolder.isEmpty())
            EXPECT_TRUE(suggested.isRelative());
        else
            EXPECT_EQ(suggested.absolutePath(), save.startFolder);
    }
    EXPECT_TRUE(env->messages.isEmpty()) << env->messages.join(u"\n"_s).toStdString();
}

namespace {
// Where a button's icon and its words lie in its picture: the columns of the pixels of the icon's colour and of
// those of the text's colour.
struct ButtonInk {
    int iconLeft = INT_MAX, iconRight = -1, textLeft = INT_MAX, textRight = -1;
};
ButtonInk inkOf(QWidget* button, const QColor& icon, const QColor& text)
{
    const QImage picture = button->grab().toImage();
    const auto distance = [](QRgb a, const QColor& b) {
        return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
    };
    // Edges blended with the background count for neither.
    const int near = 90;
    ButtonInk ink;
    for (int y = 3; y < picture.height() - 3; ++y)
        for (int x = 3; x < picture.width() - 3; ++x) {
            const QRgb px = picture.pixel(x, y);
            const int toIcon = distance(px, icon);
            const int toText = distance(px, text);
            if (toIcon < near && toIcon < toText) {
                ink.iconLeft = std::min(ink.iconLeft, x);
                ink.iconRight = std::max(ink.iconRight, x);
            } else if (toText < near && toText < toIcon) {
                ink.textLeft = std::min(ink.textLeft, x);
                ink.textRight = std::max(ink.textRight, x);
            }
        }
    return ink;
}
} // namespace

// While an output runs, its button turns where its icon stood: the words stay whole and in their place, also on
// the narrowest panel.
TEST_F(ReportsPageTest, TheRunningButtonTurnsInItsIconsPlaceAndKeepsItsWords)
{
    ReportsPage& p = open();
    p.select(1); // genel, week: a PDF and an Excel output
    p.dragPanel(1000);
    ASSERT_DOUBLE_EQ(p.panelWidth(), 300);
    QPushButton* pdf = p.pdfButton();
    ASSERT_TRUE(spinUntil([&] { return pdf->width() < 160; }));
    const AppColors c = AppColors::of(pdf);
    const ButtonInk idle = inkOf(pdf, QColor(0xDC, 0x26, 0x26), c.text);
    ASSERT_LT(idle.iconRight, idle.textLeft);

    pdf->click();
    ReportPreview* preview = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (preview = p.findChild<ReportPreview*>()) != nullptr; }));
    ASSERT_TRUE(p.running());
    const ButtonInk running = inkOf(pdf, c.primary, c.mutedText);
    ASSERT_GE(running.iconRight, 0) << "no turning arc";
    EXPECT_LT(running.iconRight, running.textLeft) << "the arc covers the words";
    EXPECT_NEAR(running.textLeft, idle.textLeft, 1);
    EXPECT_NEAR(running.textRight, idle.textRight, 1);
    EXPECT_GE(running.iconLeft, idle.iconLeft - 2);
    EXPECT_LE(running.iconRight, idle.iconRight + 2);
    if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
        pdf->grab().save(out + u"/reports_running_button.png"_s);

    preview->findChild<QPushButton*>(u"previewClose"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return !p.running(); }));
    const ButtonInk after = inkOf(pdf, QColor(0xDC, 0x26, 0x26), c.text);
    EXPECT_EQ(after.textLeft, idle.textLeft);
    EXPECT_EQ(after.iconLeft, idle.iconLeft);
}

TEST_F(ReportsPageTest, NoticesOfARun)
{
    ReportsPage& p = open();
    // The marker of a report procedure.
    p.select(0);
    p.setPeriod(ReportPeriod::day);
    p.setDate(QDate(2026, 2, 2));
    ASSERT_TRUE(spinUntil([&] { return p.finishedLoads() >= 2; }));
    run(p.run(ReportOutput::daily));
    EXPECT_EQ(env->messages, QStringList{u"Verilen tarih aralığında data bulunmamaktadır."_s});
    env->messages.clear();

    // Any other failure.
    admin.exec(u"RENAME TABLE stopnotes TO stopnotes_gone"_s);
    p.setDate(QDate(2026, 3, 18));
    run(p.run(ReportOutput::stopWeekly));
    admin.exec(u"RENAME TABLE stopnotes_gone TO stopnotes"_s);
    ASSERT_EQ(env->messages.size(), 1);
    EXPECT_TRUE(env->messages.first().startsWith(u"Rapor oluşturulamadı: "_s)) << env->messages.first().toStdString();
    env->messages.clear();

    // Machine detail without records.
    run(p.run(ReportOutput::machineDetail));
    EXPECT_EQ(env->messages, QStringList{u"İlgili makinanın ilgili tarihte kaydı bulunmamaktadır."_s});
    env->messages.clear();

    // The threshold is checked before anything loads; a good one lets the audit read its data.
    sent.clear();
    p.setThreshold(u"0,5"_s);
    run(p.run(ReportOutput::targetAudit));
    EXPECT_EQ(env->messages, QStringList{u"Hedef eşiği 1 ile 100 arasında olmalı."_s});
    EXPECT_TRUE(sent.isEmpty());
    env->messages.clear();
    p.setThreshold(u"12,5"_s);
    QCoro::Task<void> audit = p.run(ReportOutput::targetAudit);
    ReportPreview* auditPreview = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return !env->messages.isEmpty() || (auditPreview = p.findChild<ReportPreview*>()) != nullptr; }));
    if (auditPreview)
        auditPreview->findChild<QPushButton*>(u"previewClose"_s)->click();
    run(std::move(audit));
    EXPECT_FALSE(sent.isEmpty());
    env->messages.clear();

    // A search that hides the chosen person.
    p.setPersonQuery(u"2002"_s);
    EXPECT_EQ(p.matchingPeople().size(), 1);
    EXPECT_EQ(p.personId(), p.matchingPeople().first().id); // the first match is taken
    p.setPersonQuery(u"yok"_s);
    run(p.run(ReportOutput::personWeekly));
    EXPECT_EQ(env->messages, QStringList{u"Personel seçilmedi."_s});
}

TEST_F(ReportsPageTest, PersonSearchLowerCasesWithoutTheTurkishRule)
{
    admin.exec(u"INSERT INTO personel (ADSOYAD, SICILNO, AKTIF) VALUES ('ISIK Demir', 'A-7', 1), "
               "('İlker Öz', NULL, 1)"_s);
    ReportsPage& p = open();
    const std::vector<std::pair<QString, QStringList>> cases = {
        {u"isik"_s, {u"ISIK Demir"_s}}, {u"ISIK"_s, {u"ISIK Demir"_s}}, {u"ilker"_s, {u"İlker Öz"_s}},
        {u"İLKER"_s, {u"İlker Öz"_s}},  {u"AYŞE"_s, {u"Ayşe Kara"_s}},  {u"a-7"_s, {u"ISIK Demir"_s}},
    };
    for (const auto& [query, names] : cases) {
        SCOPED_TRACE(query.toStdString());
        p.setPersonQuery(query);
        QStringList found;
        for (const Personel& person : p.matchingPeople())
            found << person.name;
        EXPECT_EQ(found, names);
        ASSERT_FALSE(p.matchingPeople().isEmpty());
        EXPECT_EQ(p.personId(), p.matchingPeople().first().id);
    }
}

TEST_F(ReportsPageTest, StepsAndShiftsFollowTheDate)
{
    ReportsPage& p = open();
    p.select(0);
    p.setPeriod(ReportPeriod::day);
    p.setUseShift(true);
    EXPECT_TRUE(p.useShift());
    EXPECT_EQ(p.shiftSuffix(), u" - VARDİYA : Sabah"_s);
    p.setDate(QDate(2025, 6, 1)); // before the shift's first day
    ASSERT_TRUE(spinUntil([&] { return p.shifts().isEmpty(); }));
    EXPECT_FALSE(p.useShift());
    p.setPeriod(ReportPeriod::month);
    p.step(-1);
    EXPECT_EQ(p.date(), QDate(2025, 5, 1));
    EXPECT_EQ(p.dateButton()->toolTip(), u"MAYIS 2025"_s);
}

// Left open over midnight and brought back into view (a return to the page, F5): the date the page opened on
// moves on to the new day with its shifts, as on a page opened then; a date the user stepped to or picked stays.
TEST_F(ReportsPageTest, ADateNobodyChoseMovesOnAtMidnight)
{
    admin.exec(u"UPDATE vardiya SET BITIS_TARIHI = '2026-03-18'"_s);
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Gündüz', '07:00', '19:00', '2026-03-19')"_s);
    struct Case {
        const char* name;
        std::function<void(ReportsPage&)> choose;
        QDate shown;
        QString shift;
    };
    const QList<Case> cases{
        {"the date it opened on", [](ReportsPage&) {}, QDate(2026, 3, 19), u"Gündüz"_s},
        {"a date stepped to", [](ReportsPage& p) { p.step(-1); }, QDate(2026, 3, 17), u"Sabah"_s},
        {"today picked", [](ReportsPage& p) { p.setDate(QDate(2026, 3, 18)); }, QDate(2026, 3, 18), u"Sabah"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.reset(); // before open() replaces the environment it stands on
        settle(*db);
        auto now = std::make_shared<QDateTime>(at(u"2026-03-18 23:59:59"_s));
        Clock::setForTesting([now] { return *now; });
        ReportsPage& p = open();
        p.select(0);
        p.setPeriod(ReportPeriod::day);
        c.choose(p);
        EXPECT_TRUE(spinUntil([&p] { return !p.loading() && !p.shifts().isEmpty(); }));
        *now = at(u"2026-03-19 00:00:01"_s);
        const int before = p.finishedLoads();
        env->activeFlag.set(false);
        env->activeFlag.set(true);
        EXPECT_TRUE(spinUntil([&p, before] { return p.finishedLoads() > before; }));
        EXPECT_EQ(p.date(), c.shown);
        EXPECT_TRUE(p.dateButton()->toolTip().startsWith(c.shown.toString(u"dd.MM.yyyy"_s)))
            << p.dateButton()->toolTip().toStdString();
        ASSERT_EQ(p.shifts().size(), 1);
        EXPECT_EQ(p.shifts().first().name, c.shift);
    }
}

// A reload over midnight that fails keeps the old day with its shifts; the next one that succeeds moves both on.
TEST_F(ReportsPageTest, AFailedReloadOverMidnightKeepsTheDayWithItsShifts)
{
    admin.exec(u"UPDATE vardiya SET BITIS_TARIHI = '2026-03-18'"_s);
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('Gündüz', '07:00', '19:00', '2026-03-19')"_s);
    struct Case {
        const char* name;
        std::function<void()> fail, mend;
    };
    const QList<Case> cases{
        {"the connection is closed", [this] { run(db->close()); }, [this] { run(db->open()); }},
        {"the shifts cannot be read", [this] { admin.exec(u"RENAME TABLE vardiya TO vardiya_gone"_s); },
         [this] { admin.exec(u"RENAME TABLE IF EXISTS vardiya_gone TO vardiya"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.reset();
        settle(*db);
        auto now = std::make_shared<QDateTime>(at(u"2026-03-18 23:59:59"_s));
        Clock::setForTesting([now] { return *now; });
        ReportsPage& p = open();
        p.select(0);
        p.setPeriod(ReportPeriod::day);
        p.setUseShift(true);
        ASSERT_EQ(p.shiftSuffix(), u" - VARDİYA : Sabah"_s);
        *now = at(u"2026-03-19 00:00:01"_s);
        c.fail();
        int before = p.finishedLoads();
        env->activeFlag.set(false);
        env->activeFlag.set(true);
        ASSERT_TRUE(spinUntil([&p, before] { return p.finishedLoads() > before; }));
        ASSERT_FALSE(env->messages.isEmpty());
        EXPECT_TRUE(env->messages.last().startsWith(u"Rapor listeleri yenilenemedi: "_s));
        EXPECT_EQ(p.date(), QDate(2026, 3, 18));
        EXPECT_TRUE(p.dateButton()->toolTip().startsWith(u"18.03.2026"_s)) << p.dateButton()->toolTip().toStdString();
        ASSERT_EQ(p.shifts().size(), 1);
        EXPECT_EQ(p.shifts().first().name, u"Sabah"_s);
        EXPECT_EQ(p.shiftSuffix(), u" - VARDİYA : Sabah"_s);

        c.mend();
        before = p.finishedLoads();
        env->activeFlag.set(false);
        env->activeFlag.set(true);
        ASSERT_TRUE(spinUntil([&p, before] { return p.finishedLoads() > before; }));
        EXPECT_EQ(p.date(), QDate(2026, 3, 19));
        ASSERT_EQ(p.shifts().size(), 1);
        EXPECT_EQ(p.shifts().first().name, u"Gündüz"_s);
    }
}

// The pages of a 1600- and a 1920-wide window (sidebar and margins taken off) with the settings panel at its
// usual width: every group's rows hold the same number of cards, and the widest row reaches across the list.
TEST_F(ReportsPageTest, EachGroupFillsItsRowsEvenlyAcrossTheList)
{
    writeSettings(u"[Settings]\nRAPOR_TUR = genel\nRAPOR_BIRIM = CNC\n"_s);
    for (const int pageWidth : {1332, 1652}) {
        SCOPED_TRACE(pageWidth);
        ReportsPage& p = open();
        p.resize(pageWidth, 860);
        QCoreApplication::processEvents();
        QWidget* list = p.card(0)->parentWidget()->parentWidget();
        int right = 0;
        for (const QString& group : reportGroups()) {
            QMap<int, int> perRow;
            for (int i = 0; i < reportKinds().size(); ++i) {
                if (reportKinds()[i].group != group)
                    continue;
                ReportCard* c = p.card(i);
                EXPECT_EQ(c->height(), 140);
                EXPECT_GE(c->width(), 250);
                ++perRow[c->y()];
                right = std::max(right, c->mapTo(list, QPoint(c->width(), 0)).x());
            }
            const QList<int> counts = perRow.values();
            EXPECT_EQ(std::count(counts.cbegin(), counts.cend(), counts.first()), counts.size())
                << group.toStdString() << ": " << counts.size() << " rows";
        }
        if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
            p.grab().save(out + u"/cards_%1.png"_s.arg(pageWidth));
        // The list's right margin and less than one gap left over.
        EXPECT_GE(right, list->width() - 12 - kReportCardGap);
        EXPECT_LE(right, list->width());
        page.reset();
    }
}

// A card's texts at every width a card takes (four columns on a 1600- or 1920-wide page among them): the title, the
// description's two lines and the periods each on a line of their own under the icon, the periods clear of the
// description's last line, all inside the card.
TEST(ReportCardTextTest, NoLineTouchesTheNext)
{
    ReportCard card(0);
    QFont titleFont = card.font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::Bold);
    QFont bodyFont = card.font();
    bodyFont.setPixelSize(11);
    for (const int width : {kReportCardWidth, 300, 380, kReportCardMaxWidth}) {
        SCOPED_TRACE(width);
        const ReportCardText t = reportCardText(QSize(width, kReportCardHeight), titleFont, bodyFont);
        EXPECT_GE(t.title.top(), 14 + 34 + 4) << "under the icon";
        EXPECT_LE(t.title.bottom(), t.firstLine.top());
        EXPECT_LE(t.firstLine.bottom(), t.secondLine.top());
        EXPECT_GE(t.periods.top() - t.secondLine.bottom(), 6) << "the periods clear of the description";
        EXPECT_LE(t.periods.bottom(), kReportCardHeight - 10);
        EXPECT_EQ(t.title.width(), width - 28);
    }
}

// Least and greatest card width over the catalogue's groups of 4, 4 and 2 cards, 12 apart.
TEST(ReportCardGridTest, ColumnsTheGroupsFillEvenlyAndCardsWidenUpToTheirLimit)
{
    const QList<int> groups{4, 4, 2};
    const struct {
        int width;
        ReportCardGrid grid;
    } cases[] = {
        {249, {1, 250}},                    // narrower than one card: one column, the card keeps its least width
        {520, {2, 254}},                    // two fit
        {774, {2, 381}},                    // three would fit, but four cards in three columns leave one alone
        {935, {2, 461}},  {1036, {4, 250}}, // four fit exactly
        {1255, {4, 304}}, {2200, {4, 480}}, // wide: the cards stop at their greatest width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(reportCardGrid(c.width, groups).columns, c.grid.columns);
        EXPECT_EQ(reportCardGrid(c.width, groups).cardWidth, c.grid.cardWidth);
    }
    EXPECT_EQ(reportCardGrid(1036, {3}).columns, 3); // a group of three stands in one row of three
}

// With TALVORO_REPORT_OUT set: the page with each kind's panel in a dark and a light set, and the PDFs of the
// all-machines reports, for looking at them.
TEST_F(ReportsPageTest, Gallery)
{
    const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT");
    if (out.isEmpty())
        GTEST_SKIP() << "TALVORO_REPORT_OUT not set";
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, "
               "YESIL_SN, KIRMIZI_SN) VALUES ('M1', '2026-03-16', 10, 'P1', 40, 40, 60, 3600, 3000, 0), "
               "('M2', '2026-03-16', 9, 'P1', 25, 25, 60, 3600, 1800, 0), "
               "('M3', '2026-03-17', 11, 'P1', 60, 60, 50, 3600, 3300, 0)"_s);
    admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON) VALUES "
               "('M2', '2026-03-16 09:10:00', '2026-03-16 09:40:00', 'Arıza'), "
               "('M1', '2026-03-16 10:00:00', '2026-03-16 10:10:00', NULL)"_s);
    admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, ADET, REASON) VALUES "
               "('M1', 'P1', '2026-03-16', 3, 'Çapak'), ('M3', 'P1', '2026-03-17', 2, NULL)"_s);
    for (const QString& id : {u"gece-mavisi"_s, u"acik"_s}) {
        for (const AppColors& c : AppThemes::all())
            if (c.id == id)
                applyAppTheme(buildAppTheme(c));
        ReportsPage& p = open();
        for (int i = 0; i < reportKinds().size(); ++i) {
            p.select(i);
            QCoreApplication::processEvents();
            p.grab().save(out + u"/page_%1_%2.png"_s.arg(id, reportKinds()[i].key));
        }
        page.reset();
    }
    const QStringList types{u"CNC"_s, u"PRES"_s};
    ReportRepository repo(*db);
    const QDate first(2026, 3, 1), last(2026, 3, 18);
    const auto write = [&out](const QString& name, const QByteArray& bytes) {
        QFile f(out + u"/"_s + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(u"genel.pdf"_s,
          run(ReportPdf::machineSummary(u"MAKİNA GENEL RAPORU (AYLIK) / MART-2026"_s,
                                        run(loadMachineSummary(repo, types, first, last)))));
    write(u"durus.pdf"_s,
          run(ReportPdf::stopReport(u"DURUŞ NEDENLERİ RAPORU (AYLIK) / MART-2026"_s,
                                    run(loadStopReport(repo, types, first, last)))));
    write(u"fire.pdf"_s,
          run(ReportPdf::scrapReport(u"FİRE RAPORU (AYLIK) / MART-2026"_s,
                                     run(loadScrapReport(repo, types, first, last)))));
}
