#pragma once

#include <QStringList>

namespace talvoro {

// The application's entry routine; the host calls it once the event loop can start.
// Returns the process exit code.
__attribute__((visibility("default"))) int appMain(int argc, char** argv);

} // namespace talvoro
