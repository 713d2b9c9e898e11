#include "main.h"

#include "core/single_instance.h"
#include "core/startup_values.h"
#include "ui/widgets/icons.h"
#include "ui/platform.h"
#include "ui/shell/talvoro_app.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {
namespace {

// Qt's own texts (dialog buttons, pickers) in Turkish, from the bundled catalogue.
void installTurkish()
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    auto* translator = new QTranslator(qApp);
    if (translator->load(u":/assets/translations/qtbase_tr.qm"_s))
        QCoreApplication::installTranslator(translator);
}

} // namespace

int appMain(int argc, char** argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv); // the arguments are not read
    QApplication::setApplicationName(u"Talvoro"_s);
    loadBundledFonts();
    installTurkish();

    if (!SingleInstance::acquire(&activateWindow, SingleInstance::configuredPort()))
        return 0;

    const QString version = versionText(QCoreApplication::applicationVersion());

    TalvoroApp root;
    Platform::window().attach(&root);
    setUpSplashWindow();
    AppThemes::load();
    applySelectedTheme();
    root.showSplash(version);
    // The splash window: not resizable, shown and focused.
    Platform::window().setResizable(false);
    Platform::window().show();
    Platform::window().focus();
    return QApplication::exec();
}

} // namespace talvoro
