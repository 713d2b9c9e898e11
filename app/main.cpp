#include "main.h"

#include "core/app_settings.h"
#include "core/friendly_error.h"
#include "data/database.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <QPointer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {
namespace {

QCoro::Task<void> connectAndReport(AppDatabase* db, QPointer<QLabel> status)
{
    const bool ok = co_await db->tryOpen();
    if (status)
        status->setText(ok ? u"Veritabanına bağlanıldı."_s
                           : u"Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s);
}

} // namespace

int appMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvoro"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Talvoro"));
    window.setMinimumSize(1024, 700);
    auto* layout = new QVBoxLayout(&window);
    auto* status = new QLabel(&window);
    status->setAlignment(Qt::AlignCenter);
    layout->addWidget(status);

    std::unique_ptr<AppDatabase> db;
    try {
        const AppSettings settings = AppSettings::load();
        if (!settings.path())
            status->setText(QStringLiteral("SETTINGS.INI dosyası bulunamadı."));
        else if (settings.serverip().isEmpty())
            status->setText(QStringLiteral("SETTINGS.INI içinde ServerIP tanımlı değil."));
        else if (!settings.userValid())
            status->setText(QStringLiteral("SETTINGS.INI içindeki kullanıcı bilgileri geçersiz."));
        else {
            status->setText(QStringLiteral("Veritabanına bağlanılıyor…"));
            db = std::make_unique<AppDatabase>(settings);
            connectAndReport(db.get(), status);
        }
    } catch (const std::exception& e) {
        status->setText(QStringLiteral("Ayarlar okunamadı: ") + friendlyError(e));
    }

    window.show();
    return app.exec();
}

} // namespace talvoro
