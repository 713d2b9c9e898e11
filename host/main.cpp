#include "main.h"
#include "qt_platform.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TALVORO_PRODUCT_VERSION));
    talvoro::Platform::install(talvoro::host::qtPlatformServices());
    return talvoro::appMain(argc, argv);
}
