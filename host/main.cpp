#include "main.h"
#include "host_entry.h"
#include "qt_platform.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The application gets the arguments as they came; QApplication takes its own options out of argv.
    talvoro::host::ArgumentCopy arguments(argc, argv);
    talvoro::host::reportFailedWindowStart();
    QApplication app(argc, argv);
    talvoro::host::stopReportingFailedWindowStart();
    QApplication::setApplicationVersion(QStringLiteral(TALVORO_PRODUCT_VERSION));
    QApplication::setWindowIcon(talvoro::host::applicationIcon());
    talvoro::Platform::install(talvoro::host::qtPlatformServices());
    return talvoro::appMain(arguments.argc(), arguments.argv());
}
