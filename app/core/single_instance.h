#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace talvoro {

// Keeps one copy of the program per computer: the first copy listens on a loopback port; a later copy asks it
// over that port to bring its window forward and then ends.
class SingleInstance {
public:
    static constexpr quint16 kDefaultPort = 47231;
    static constexpr int kLimitMs = 2000;
    static const QByteArray kActivateLine; // "TALVORO-ACTIVATE"
    static const QByteArray kOkLine;       // "TALVORO-OK"

    // The port to guard: kDefaultPort, or the number in TALVORO_INSTANCE_PORT (0 to 65535; 0 takes any free port,
    // so the copy meets no other). Only test and screenshot runs set it, to run beside a copy the user started;
    // anything else in it leaves the default.
    static quint16 configuredPort();

    // Claims 127.0.0.1:port. Returns true when this copy runs: it now listens (and calls `onActivate` on the event
    // loop for every activation it answers), or the port is taken but nobody answered (it runs unguarded).
    // Returns false when a running copy answered; the caller then exits with code 0. Blocks for at most about
    // 2 s to connect and 2 s for the answer, before any window exists. Needs a QCoreApplication.
    static bool acquire(std::function<void()> onActivate, quint16 port = kDefaultPort);

    // Asks the copy on the port to come forward; true when it answered "TALVORO-OK". Never throws.
    static bool activateRunningCopy(quint16 port = kDefaultPort);

    // This process holds the port.
    static bool isListening();

    // The first line of a received stream: it ends at LF, CR LF, a lone CR, or (atEnd) the end of the stream; an
    // empty stream at its end has no line. Malformed UTF-8 makes a complete line invalid.
    struct Line {
        bool complete = false;
        bool valid = false;
        QString text;
        bool is(const QByteArray& expected) const { return complete && valid && text == QLatin1String(expected); }
    };
    static Line firstLine(const QByteArray& received, bool atEnd);
};

} // namespace talvoro
