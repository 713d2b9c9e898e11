// A stand-in of the program for the close tests: the host's Qt services and one main window.
// Without arguments, a stand-in of a report preview holds the close while it is open: prints "held" when a close
// request was refused and "preview closed" when the stand-in closed. With "blocked", a modal dialog stands over
// the window and the window takes the close requests Qt would drop: prints "dialog open" once it is shown and
// "close asked" when such a request came, then ends. The process ends with the event loop's code.
#include "qt_platform.h"
#include "ui/platform.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    talvoro::Platform::install(talvoro::host::qtPlatformServices());
    QLabel window(QStringLiteral("main"));
    talvoro::Platform::window().attach(&window);
    talvoro::Platform::window().setTitle(QStringLiteral("probe main"));
    window.show();

    if (argc > 1 && std::strcmp(argv[1], "blocked") == 0) {
        window.resize(600, 400); // wider than the dialog: the test finds it as the widest window
        talvoro::Platform::window().takeBlockedCloseRequests(&window, [] {
            std::puts("close asked");
            std::fflush(stdout);
            QApplication::exit(0);
        });
        auto* dialog = new QDialog(&window);
        dialog->resize(200, 100);
        dialog->open();
        QTimer::singleShot(0, dialog, [] {
            std::puts("dialog open");
            std::fflush(stdout);
        });
        return QApplication::exec();
    }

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
