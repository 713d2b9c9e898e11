#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

namespace talvoro {

// The local wall-clock "now" of the program's logic; tests freeze it.
class Clock {
public:
    using NowFunction = std::function<QDateTime()>;

    static QDateTime now();
    static QDate today() { return now().date(); }

    static void setForTesting(NowFunction now);
    static void resetForTesting();
};

} // namespace talvoro
