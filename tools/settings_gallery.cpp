// The settings page on a live database, every item and the dialogs, as PNG files (scripts/settings-screenshots.sh).
//   talvoro_settings_gallery THEME_ID OUT_DIR
// Reads SETTINGS.INI like the program and logs its user in; the file names carry the user and the theme.
#include "core/app_settings.h"
#include "data/acl_repository.h"
#include "data/data_fix_repository.h"
#include "data/database.h"
#include "data/session.h"
#include "gallery_support.h"
#include "ui/page_context.h"
#include "ui/platform.h"
#include "ui/settings/acl_tab.h"
#include "ui/settings/data_fix_tab.h"
#include "ui/settings/lists_tab.h"
#include "ui/settings/publish_tab.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/user_screens_tab.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// A tool, not a test: the pictures are taken once the statements of a step had time to answer.
void pause(int ms)
{
    // A nested event loop rather than a sleep: timers, painting and database replies go on being
    // handled while the caller waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget& widget, const QString& path)
{
    gallery::save(&widget, path);
}

// Takes over a heap-made dialog, so callers pass a fresh `new`. It is shown with show(), since
// exec() would block until somebody closed it, and nothing is ever accepted. deleteLater() puts
// the deletion off until control is back in the event loop.
void dialogShot(QDialog* dialog, const QString& path)
{
    dialog->show();
    pause(300);
    save(*dialog, path);
    dialog->hide();
    dialog->deleteLater();
}

// Finds an item by its exact title, so the callers need not know its position. Gives -1 when this
// user's page has no such item, and the callers then skip the picture.
int itemIndex(const SettingsPage& page, const QString& title)
{
    const QList<SettingsItem> items = page.items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].title == title)
            return i;
    return -1;
}

// Answers the file dialog with an installer written beside the pictures' run folder.
class InstallerDialog : public FileDialogs {
public:
    explicit InstallerDialog(QString path) : m_path(std::move(path)) {}
    // Returns the path at once and ignores parent, title and filters, so no native dialog stops
    // the run.
    std::optional<QString> openFile(QWidget*, const QString&, const QList<FileTypeGroup>&) override { return m_path; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QList<FileTypeGroup>&) override
    {
        return std::nullopt;
    }

private:
    QString m_path;
};

// Logs in, then walks the page and its dialogs one picture at a time. Context and strings come by
// value, so the coroutine's frame keeps them across each co_await; db and session are references
// and must outlive it, which main's locals do until app.exec() returns.
QCoro::Task<void> start(AppDatabase& db, UserSession& session, PageContext context, QString out, QString theme)
{
    try {
        co_await db.open();
        // Holds the refusal text when the login fails; an empty optional means the session is
        // ready for the page built below.
        const std::optional<QString> refused = co_await session.load(db.settings().userid(), true);
        if (refused) {
            std::cerr << refused->toStdString() << '\n';
            QApplication::exit(1);
            co_return;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        QApplication::exit(1);
        co_return;
    }
    const QString user = session.userName().toLower();
    SettingsPage page(context);
    page.resize(gallery::pageSize({1500, 860}));
    page.show();
    // Each item gets 2.5 seconds to fill before its picture. The index is part of the name: user
    // DEMO, item 0, dark theme gives settings-demo-0-dark.png.
    for (int i = 0; i < page.items().size(); ++i) {
        page.selectItem(i);
        pause(2500);
        save(page, u"%1/settings-%2-%3-%4.png"_s.arg(out, user).arg(i).arg(theme));
    }
    // The part-code fix refusing a code longer than the digit count, on the first machine with records today.
    if (const int at = itemIndex(page, u"Veri Düzeltme"_s); at >= 0) {
        page.selectItem(at);
        pause(1500);
        if (auto* fix = qobject_cast<DataFixTab*>(page.currentTab())) {
            DataFixRepository repo(db);
            const QList<std::pair<QString, QString>> machines = co_await repo.machines();
            // Looks for a machine with parts on the day the tab itself shows, and stops at the
            // first. The machine is chosen before the part, and each choice is awaited so the tab
            // has taken it in before the next step.
            for (const auto& machine : machines) {
                const QList<DayPart> parts = co_await repo.partsOfDay(fix->day(), machine.first);
                if (parts.isEmpty())
                    continue;
                co_await fix->chooseMachine(machine.first);
                co_await fix->choosePart(parts.first().partId);
                break;
            }
            // One digit more than allowed: with a count of 7 this types eight ones. Keep it too
            // long, as the picture is of the refusal, not of a changed record.
            fix->codeField()->setText(QString(fix->digits() + 1, u'1'));
            co_await fix->fix();
            pause(500);
            save(page, u"%1/settings-%2-data-fix-message-%3.png"_s.arg(out, user, theme));
        }
    }
    if (session.isServiceUser()) {
        // Publishing under way: an installer chosen, the inputs locked, the bar at 40 %.
        if (const int at = itemIndex(page, u"Paket Yayınla"_s); at >= 0) {
            page.selectItem(at);
            pause(1500);
            if (auto* publish = qobject_cast<PublishTab*>(page.currentTab())) {
                // The path comes from the InstallerDialog that main installs, without anyone
                // clicking.
                publish->pick();
                publish->setProgress(0.4);
                pause(300);
                save(page, u"%1/settings-publish-progress-%2.png"_s.arg(out, theme));
            }
        }
        // Chosen by position, not title; the cast below drops the ACL pictures if another tab
        // stands there.
        page.selectItem(5);
        pause(1500);
        if (auto* acl = qobject_cast<AclTab*>(page.currentTab()); acl && !acl->users().isEmpty()) {
            acl->select(acl->users().first());
            pause(1500);
            save(page, u"%1/settings-acl-user-%2.png"_s.arg(out, theme));
            // Without a source the dialog is shot as a plain new user, with one as a copy of that
            // user.
            std::optional<AclUser> source = acl->users().first();
            dialogShot(new AddUserDialog({}, std::nullopt, &page), u"%1/dialog-add-user-%2.png"_s.arg(out, theme));
            dialogShot(new AddUserDialog({}, source, &page), u"%1/dialog-copy-user-%2.png"_s.arg(out, theme));
            dialogShot(new IniLinesDialog(context, u"YENI_KULLANICI"_s, &page),
                       u"%1/dialog-ini-lines-%2.png"_s.arg(out, theme));
        }
        dialogShot(new LookupDialog(LookupList::units(), LookupItem{u"kg"_s, 20, 2, 3}, 40, {}, &page),
                   u"%1/dialog-lookup-%2.png"_s.arg(out, theme));
        // Server and versions are sample text only: the dialog is shown and hidden, so nothing is
        // published.
        dialogShot(new ConfirmDialog(u"Paket yayınlama"_s,
                                     u"talvoro-setup-2.0.31.exe dosyası 127.0.0.1 sunucusuna 2.0.31 sürümü olarak "
                                     "yüklenecek. Sunucudaki 2.0.30+31 sürümü silinecek. Bu sunucuya bağlanan "
                                     "kullanıcılara güncelleme önerilecek. Onaylıyor musunuz?"_s,
                                     u"Yayınla"_s, false, &page, u"İptal"_s),
                   u"%1/dialog-publish-%2.png"_s.arg(out, theme));
        dialogShot(new NewScreenDialog(&page), u"%1/dialog-new-screen-%2.png"_s.arg(out, theme));
    }
    // Outside the service-user block, so this picture is taken for other users too.
    dialogShot(new ConfirmDialog(u"Parça kodu düzeltme"_s,
                                 u"05.03.2024 (Salı) günü, CNC-01 Torna makinasından gelen, eski parça kodu: "
                                 "1111111, yeni parça kodu: 3333333 olarak; toplam 12 adet kayıtta "
                                 "değiştirilecektir. Onaylıyor musunuz?"_s,
                                 u"Onayla"_s, false, &page, u"İptal"_s),
               u"%1/dialog-data-fix-%2.png"_s.arg(out, theme));
    // Ends app.exec() in main, whose return value becomes the exit code.
    QApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    const QString themeId = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    const AppColors colors = gallery::coloursNamed(themeId);
    gallery::useColours(colors);

    // The order matters: session is built on db and services on both, and they are destroyed in
    // reverse.
    AppDatabase db(AppSettings::load());
    UserSession session(db, u"2.0.30.31"_s);
    gallery::Services services(db, session);
    const PageContext context = services.context();
    // Removes the folder and the file in it when main ends, so the installer exists for as long as
    // the event loop runs.
    QTemporaryDir installerDir;
    const QString installer = installerDir.filePath(u"talvoro-setup-2.0.31.exe"_s);
    QFile file(installer);
    // A filler of 5452595 bytes, about 5.2 MiB, stands in for the installer; only its name and
    // size are real.
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(5452595, 'x'));
    file.close();
    PlatformServices platform;
    platform.files = std::make_unique<InstallerDialog>(installer);
    // Must come before start(), whose publish step asks for a file.
    Platform::install(std::move(platform));
    // Files are named by darkness, not by theme id, so two dark themes shot into one folder share
    // their names.
    auto task = start(db, session, context, out, colors.isDark() ? u"dark"_s : u"light"_s);
    return app.exec();
}
