// The report preview through the real widget: Kapat, the window's close request, print and share.

#include "fake_platform.h"
#include "file_size_limit.h"
#include "reports/report_pdf.h"
#include "run_task.h"
#include "spin_until.h"
#include "ui/page_context.h"
#include "test_env.h"
#include "ui/reports/report_preview.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The shared temp folder before this run made anything in it.
const QStringList kTempAtStart = sharedTempEntries();

QByteArray samplePdf()
{
    return ReportPdf::build(ReportPdf::dailyDocument(u"Önizleme"_s, {}));
}

// A page context without a database: the preview needs only the platform services.
struct Env : MessageSink {
    void showMessage(const QString& text) override { messages << text; }
    PageContext context()
    {
        services.messages = this;
        return PageContext(&services, &active);
    }
    ShellServices services;
    ActiveFlag active{true};
    QStringList messages;
};

QCoro::Task<void> openAndNote(PageContext context, QWidget* host, QByteArray pdf, bool* resumed)
{
    co_await ReportPreview::show(context, host, u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU / 13.12.2026"_s, pdf);
    *resumed = true;
}

// A window with a preview of the bytes open over it.
struct OpenPreview {
    OpenPreview(Env& env, const QByteArray& pdf)
    {
        window.resize(900, 700);
        window.show();
        task.emplace(openAndNote(env.context(), &window, pdf, &resumed));
        preview = window.findChild<ReportPreview*>();
    }
    QWidget window;
    bool resumed = false;
    std::optional<QCoro::Task<void>> task;
    ReportPreview* preview = nullptr;
};

// A preview of the sample document open over a window, on fresh platform fakes.
class OpenedPreview : public ::testing::Test {
protected:
    FakePlatform fake = installFakePlatform();
    Env env;
    const QByteArray pdf = samplePdf();
    OpenPreview open{env, pdf};
    ReportPreview* preview = open.preview;
};

} // namespace

TEST(ReportPreview, KapatReturnsToTheOpener)
{
    loadBundledFonts();
    FakePlatform fake = installFakePlatform();
    Env env;
    QWidget window;
    window.resize(900, 700);
    window.show();
    bool resumed = false;
    QCoro::Task<void> task = openAndNote(env.context(), &window, samplePdf(), &resumed);
    auto* preview = window.findChild<ReportPreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->geometry(), window.rect()); // the whole window
    ASSERT_TRUE(spinUntil([&] { return preview->document()->status() == QPdfDocument::Status::Ready; }));
    EXPECT_EQ(preview->document()->pageCount(), 1);
    EXPECT_TRUE(fake.window->closeHeld());

    window.resize(1000, 760);
    EXPECT_TRUE(spinUntil([&] { return preview->geometry() == window.rect(); }));
    // With TALVORO_REPORT_OUT set, a picture of the preview for looking at it.
    if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
        window.grab().save(out + u"/preview.png"_s);

    QPointer<ReportPreview> guard(preview);
    preview->findChild<QPushButton*>(u"previewClose"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return resumed; }));
    EXPECT_FALSE(fake.window->closeHeld());
    EXPECT_TRUE(spinUntil([&] { return guard.isNull(); })); // deleted after the opener resumed
    EXPECT_TRUE(window.isVisible());
}

TEST(ReportPreview, TheFirstWindowCloseOnlyClosesThePreview)
{
    FakePlatform fake = installFakePlatform();
    Env env;
    QWidget window;
    window.resize(900, 700);
    window.show();
    bool resumed = false;
    QCoro::Task<void> task = openAndNote(env.context(), &window, samplePdf(), &resumed);
    ASSERT_TRUE(fake.window->closeHeld());

    EXPECT_FALSE(fake.window->requestClose()); // refused: the preview closes instead
    ASSERT_TRUE(spinUntil([&] { return resumed; }));
    EXPECT_FALSE(fake.window->closeHeld());
    EXPECT_TRUE(fake.window->requestClose()); // the next close request closes the window as usual
}

TEST(ReportPreview, ReturnsWhenItsHostIsDestroyedWhileOpen)
{
    FakePlatform fake = installFakePlatform();
    Env env;
    auto* window = new QWidget;
    window->resize(900, 700);
    window->show();
    bool resumed = false;
    QCoro::Task<void> task = openAndNote(env.context(), window, samplePdf(), &resumed);
    QPointer<ReportPreview> preview = window->findChild<ReportPreview*>();
    ASSERT_TRUE(preview);
    delete window; // the preview goes with it, still open
    EXPECT_TRUE(preview.isNull());
    ASSERT_TRUE(spinUntil([&] { return resumed; }));
    EXPECT_FALSE(fake.window->closeHeld()); // the hold ended with its owner
    EXPECT_TRUE(fake.window->requestClose());
}

TEST_F(OpenedPreview, PrintAndShareGoThroughThePlatformServices)
{
    ASSERT_NE(preview, nullptr);

    preview->print();
    ASSERT_EQ(fake.printing->printed.size(), 1);
    EXPECT_EQ(fake.printing->printed.first(), pdf); // the document as given

    QTemporaryDir dir;
    fake.files->answer = dir.filePath(u"rapor"_s);
    preview->saveAs();
    QFile saved(dir.filePath(u"rapor.pdf"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pdf);

    preview->openWithDefaultProgram();
    ASSERT_EQ(fake.urls->opened.size(), 1);
    EXPECT_TRUE(fake.urls->opened.first().toLocalFile().endsWith(u"/MAKİNA_GÜNLÜK_ÇALIŞMA_RAPORU_13_12_2026.pdf"_s));

    preview->closePreview();
    ASSERT_TRUE(spinUntil([&] { return open.resumed; }));
    QFile::remove(fake.urls->opened.first().toLocalFile());
}

// A save that fails part way (a disk that fills) or cannot start (a folder that is a file): a file of that name from
// before stays as it was, nothing half-written is left beside it, and the preview says once which file failed.
TEST_F(OpenedPreview, AFailedSaveKeepsTheEarlierFileAndSaysWhichFailed)
{
    ASSERT_NE(preview, nullptr);
    auto* toast = preview->findChild<Toast*>();
    ASSERT_NE(toast, nullptr);
    QTemporaryDir dir;
    const QByteArray earlier = "önceki rapor";
    for (const char* name : {"rapor.pdf", "klasor"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    ASSERT_GT(pdf.size(), 4096);
    struct Case {
        const char* label;
        QString chosen;
        bool diskFills;
    };
    const Case cases[] = {
        {"the disk fills", dir.filePath(u"rapor"_s), true},
        {"the folder is a file", dir.filePath(u"klasor/rapor"_s), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake.files->answer = c.chosen;
        {
            std::optional<FileSizeLimit> full;
            if (c.diskFills)
                full.emplace(4096);
            preview->saveAs();
        }
        EXPECT_TRUE(toast->isVisible());
        EXPECT_TRUE(toast->text().startsWith(u"Dosya kaydedilemedi: "_s + c.chosen + u".pdf ("_s))
            << toast->text().toStdString();
        QFile kept(dir.filePath(u"rapor.pdf"_s));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), earlier);
        const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        EXPECT_EQ(QDir(dir.path()).entryList(everything), (QStringList{u"klasor"_s, u"rapor.pdf"_s}));
    }
    // Nor is a copy cut short handed to the default program.
    {
        const FileSizeLimit full(4096);
        preview->openWithDefaultProgram();
    }
    EXPECT_EQ(toast->text(), u"Dosya açılamadı: Geçici dosya yazılamadı."_s);
    EXPECT_TRUE(fake.urls->opened.isEmpty());
    EXPECT_TRUE(env.messages.isEmpty());

    preview->closePreview();
    ASSERT_TRUE(spinUntil([&] { return open.resumed; }));
}

// A failed print and a default program that cannot be started are told in the preview; a cancelled print
// says nothing. The file handed over lies in a folder of this run that only this user can enter.
TEST_F(OpenedPreview, FailuresOfPrintAndOpenAreToldAndTheFileStaysPrivate)
{
    ASSERT_NE(preview, nullptr);
    auto* toast = preview->findChild<Toast*>();
    ASSERT_NE(toast, nullptr);

    fake.printing->answer = PrintResult::cancelled;
    preview->print();
    EXPECT_FALSE(toast->isVisible());
    fake.printing->answer = PrintResult::failed;
    preview->print();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), u"Belge yazdırılamadı."_s);

    fake.urls->succeeds = false;
    preview->openWithDefaultProgram();
    EXPECT_EQ(toast->text(), u"Dosya açılamadı: Varsayılan program başlatılamadı."_s);
    ASSERT_EQ(fake.urls->opened.size(), 1);
    const QString path = fake.urls->opened.first().toLocalFile();
    EXPECT_EQ(privateFolderProblem(path, kTempAtStart).toStdString(), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pdf);
    EXPECT_TRUE(env.messages.isEmpty()); // told in the preview, over the document

    preview->closePreview();
    ASSERT_TRUE(spinUntil([&] { return open.resumed; }));
    QFile::remove(path);
}

// A long report left open and read to its end: the pages drawn are kept only near the view, so what the preview
// holds stays that of a few pages, not of every page looked at (one page at this width is several megabytes).
TEST(ReportPreview, ReadingALongReportKeepsOnlyThePagesNearTheView)
{
    [[maybe_unused]] FakePlatform fake = installFakePlatform();
    Env env;
    constexpr int kPages = 20;
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int i = 0; i < kPages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawText(QPointF(100, 100), QString::number(i + 1));
        }
    }
    OpenPreview open(env, pdf);
    ReportPreview* preview = open.preview;
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(spinUntil([&] { return preview->document()->status() == QPdfDocument::Status::Ready; }));
    ASSERT_EQ(preview->document()->pageCount(), kPages);
    auto* view = preview->findChild<QScrollArea*>(u"previewView"_s);
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0 && preview->renderedPages().contains(0); }));

    // Page by page to the end, each one drawn once it is at the top of the view.
    const double pitch = double(view->widget()->height()) / kPages;
    qsizetype most = 0;
    for (int page = 1; page < kPages; ++page) {
        bar->setValue(int(std::ceil(page * pitch)));
        const int top = std::min(kPages - 1, int(bar->value() / pitch));
        EXPECT_TRUE(spinUntil([&] { return preview->renderedPages().contains(top); })) << "page " << top;
        most = std::max(most, preview->renderedPages().size());
    }
    EXPECT_TRUE(preview->renderedPages().contains(kPages - 1));
    EXPECT_LE(most, 4) << "pages kept while reading";

    preview->closePreview();
    ASSERT_TRUE(spinUntil([&] { return open.resumed; }));
}
