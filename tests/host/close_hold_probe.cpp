// A stand-in of the program for the close-hold test: the host's Qt services, one main window and a stand-in of
// a report preview that holds the close while it is open. Prints "held" when a close request was refused and
// "preview closed" when the stand-in closed; the process ends with the event loop's code.
#include "qt_platform.h"
#include "ui/platform.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    talvoro::Platform::install(talvoro::host::qtPlatformServices());
    QLabel window(QStringLiteral("main"));
    talvoro::Platform::window().attach(&window);
    talvoro::Platform::window().setTitle(QStringLiteral("probe main"));
    window.show();

    // A child page, as the preview stands over the current page inside the main window.
    auto* preview = new QLabel(QStringLiteral("preview"), &window);
    preview->show();
    talvoro::Platform::window().holdClose(preview, [preview] {
        std::puts("held");
        preview->close();
        talvoro::Platform::window().releaseClose(preview);
        std::puts("preview closed");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
