#pragma once

namespace talvoro {

// The application's entry routine. The host has created the QApplication and registered the platform services;
// this runs the start-up and the event loop and returns the process exit code.
__attribute__((visibility("default"))) int appMain(int argc, char** argv);

} // namespace talvoro
