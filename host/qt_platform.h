#pragma once

#include "ui/platform.h"

#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>

namespace talvoro::host {

// The window as window control first sets it up, before the application gives its own title, size and place.
inline const QString kInitialWindowTitle = QStringLiteral("talvoro");
inline constexpr QPoint kInitialWindowOrigin{10, 10};
inline constexpr QSize kInitialWindowSize{1280, 720};

// The sizes of the application icon's images, largest first.
inline constexpr std::array<int, 6> kIconSizes{256, 128, 64, 48, 32, 16};

// The application icon with one image of each size.
QIcon applicationIcon();

// Whether the desktop names a program that opens the file (xdg-mime, where it is). xdg-open starts also where none
// does, and the file then opens nowhere without a word: the URL launcher answers false for such a file. True when
// it cannot be asked.
bool desktopOpensFile(const QString& path);

// The platform services on Qt, in the host's order: file dialogs, printing, screen information, URL launching,
// window control; process control beside them.
PlatformServices qtPlatformServices();

} // namespace talvoro::host
