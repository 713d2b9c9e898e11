// A copy of the program as far as the single-instance guard goes: started by the single-instance tests.
// Usage: single_instance_probe PORT. Prints "ANSWERED" and exits 0 when a running copy answered; otherwise prints
// "RUNNING listening=1|0", then "ACTIVATED" for every activation, and ends on a "quit" line or the end of stdin.
#include "core/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const quint16 port = quint16(QByteArray(argv[1]).toUInt());

    if (!talvoro::SingleInstance::acquire([] { say("ACTIVATED"); }, port)) {
        say("ANSWERED");
        return 0;
    }
    say(talvoro::SingleInstance::isListening() ? "RUNNING listening=1" : "RUNNING listening=0");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0 || QByteArray(buffer, int(n)).contains("quit"))
            app.quit();
    });
    // Never outlive a test that lost track of us.
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}
