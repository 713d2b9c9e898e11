#pragma once

#include "ui/platform.h"

namespace talvoro::host {

// The platform services on Qt, in the host's order: file dialogs, printing, screen information, URL launching,
// window control; process control beside them.
PlatformServices qtPlatformServices();

} // namespace talvoro::host
