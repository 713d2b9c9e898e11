// The part-assignment page on a live database as PNG files: machines tab with a machine's panel and timeline,
// the part-codes tab, the part dialog with attachments and the picture view.
//   talvoro_assign_gallery THEME_ID OUT_DIR   (SETTINGS.INI beside it or in HOME; the demo database)
// A sample picture is stored once for the first part so that the dialog shows an attachment.
#include "core/app_settings.h"
#include "data/database.h"
#include "data/parts_repository.h"
#include "data/session.h"
#include "gallery_support.h"
#include "ui/assign/assign_machines_tab.h"
#include "ui/assign/part_assign_page.h"
#include "ui/assign/part_codes_tab.h"
#include "ui/assign/part_timeline.h"
#include "ui/page_context.h"
#include "ui/parts/part_dialog.h"
#include "ui/platform.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTabBar>
#include <QThread>
#include <QTimer>

#include <iostream>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

class Notices : public MessageSink {
public:
    void showMessage(const QString& text) override { std::cout << "notice " << text.toStdString() << std::endl; }
};

// Turns the event loop until done holds or ms have passed. The condition is called again and
// again, so it should be quick and change nothing. The last call after the loop decides the
// result, so a condition met in the final pass still counts as success.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 30);
        QThread::msleep(5);
    }
    return done();
}

// Waits a fixed time with no condition, for repaints and animations that offer nothing to ask
// about. Use waitFor where a state can be tested.
void settle(int ms = 400)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 30);
}

QByteArray samplePicture()
{
    QImage image(640, 420, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 420);
    g.setColorAt(0, QColor(0x3B, 0x82, 0xF6));
    g.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::white, 6));
    p.drawEllipse(QPoint(320, 210), 150, 150);
    p.drawEllipse(QPoint(320, 210), 60, 60);
    // The painter has to let go of the image before it is encoded.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, so the PNG is complete there once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Opens the database, signs the user in and makes sure the first part has attachments. It works
// through references and a pointer, so db, session and ok must outlive the task. The flag is set
// as the last step; a refusal or an exception prints its text and leaves it false, which main
// notices when its wait runs out.
QCoro::Task<void> prepare(AppDatabase& db, UserSession& session, bool* ok)
{
    try {
        // The session is loaded through this database, so opening comes first.
        co_await db.open();
        const std::optional<QString> refused = co_await session.load(db.settings().userid());
        if (refused) {
            std::cerr << refused->toStdString() << '\n';
            co_return;
        }
        PartsRepository parts(db);
        const QList<Part> all = co_await parts.all();
        if (!all.isEmpty()) {
            const QList<PartAttachment> list = co_await parts.attachments(all.first().partId);
            // Both samples are added just when the part has no attachment whatever, so further
            // runs add nothing. A part that holds other files but no image stays as it is, and the
            // picture view is then left out.
            if (list.isEmpty()) {
                const QByteArray picture = samplePicture();
                co_await parts.addAttachment(all.first().partId, AttachmentType::image, picture);
                // Just a PDF header and end marker: enough for an entry of that type in the list,
                // with no page to display.
                const QByteArray pdf = "%PDF-1.4\n%%EOF\n";
                co_await parts.addAttachment(all.first().partId, AttachmentType::pdf, pdf);
            }
        }
        *ok = true;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    const QString themeId = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QDir out(argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"."_s);
    const AppColors colors = gallery::coloursNamed(themeId);
    gallery::useColours(colors);
    // The file names carry light or dark and not the theme's name, so two dark themes drawn into
    // one folder replace each other's pictures.
    const QString suffix = colors.isDark() ? u"dark"_s : u"light"_s;

    AppDatabase db(AppSettings::load());
    UserSession session(db, u"2.0.0"_s);
    bool ok = false;
    {
        auto task = prepare(db, session, &ok);
        // The coroutine advances while waitFor turns the event loop. Failure is not reported
        // separately, so a refused user ends the program with 1 after the full 15 seconds.
        if (!waitFor([&] { return ok; }))
            return 1;
    }
    gallery::Services services(db, session);
    const PageContext context = services.context();

    QWidget window;
    auto* page =
        gallery::showInWindow(window, 0, {1600, 900}, [&](QWidget* w) { return new PartAssignPage(context, w); });
    // A finished load with no machine states is not enough. Running out of time gives a message
    // and no exit, so the pictures are still made, with whatever the page holds.
    if (!waitFor([&] { return !page->loading() && !page->data().states.isEmpty(); }))
        std::cerr << "no live states\n";
    const QList<MachineTile*> tiles = page->machinesTab()->tiles();
    // With a single tile the page keeps the selection it has.
    if (tiles.size() > 1)
        page->machinesTab()->selectMachine(tiles[1]->machine().machineId);
    // The panel may not exist yet, hence the null test in the condition. It is fetched again
    // below, after the wait, and tested again because the wait can also time out.
    waitFor([&] { return page->machinesTab()->panel() && !page->machinesTab()->panel()->loading(); });
    MachinePanel* panel = page->machinesTab()->panel();
    // Picks the last run but one, or the first when there are fewer than three: 5 runs give index
    // 3, and 1 run gives -1, which becomes 0.
    if (panel && !panel->runs().isEmpty())
        panel->tapRun(int(panel->runs().size()) - 2 >= 0 ? int(panel->runs().size()) - 2 : 0);
    settle();
    gallery::save(&window, out.filePath(u"assign-machines-%1.png"_s.arg(suffix)));

    page->tabBar()->setCurrentIndex(1);
    settle();
    gallery::save(&window, out.filePath(u"assign-codes-%1.png"_s.arg(suffix)));

    const QList<Part> parts = page->data().parts;
    if (!parts.isEmpty()) {
        // The window is its parent and deletes it at the end of main. open() returns at once,
        // unlike exec(), so the waiting and saving below can go on while the dialog shows.
        auto* dialog = new PartDialog(context, parts.first(), true, &window);
        dialog->open();
        // The attachment list is read further down and needs the loaded part.
        waitFor([&] { return dialog->loaded(); });
        settle();
        gallery::save(dialog, out.filePath(u"part-dialog-%1.png"_s.arg(suffix)));
        QDialog* viewer = nullptr;
        // Connected before the attachment is opened, because the signal is the one way this code
        // gets hold of the viewer.
        QObject::connect(dialog, &PartDialog::pictureOpened, [&](QDialog* v) { viewer = v; });
        for (const PartAttachment& a : dialog->attachments()) {
            if (a.type == AttachmentType::image) {
                auto task = dialog->openAttachment(a);
                break;
            }
        }
        // With no image among the attachments this waits its full time and the picture is skipped.
        if (waitFor([&] { return viewer != nullptr; })) {
            settle();
            gallery::save(viewer, out.filePath(u"picture-view-%1.png"_s.arg(suffix)));
        }
        auto* fresh = new PartDialog(context, std::nullopt, false, &window);
        fresh->open();
        waitFor([&] { return fresh->loaded(); });
        settle();
        gallery::save(fresh, out.filePath(u"part-dialog-new-%1.png"_s.arg(suffix)));
    }
    return 0;
}
