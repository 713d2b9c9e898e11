/*
 * Stands in for the window and the other platform services so that a test can watch what the
 * program asks of them. Each window call stores its value in the plain field that a query or the
 * test reads back, then adds a line to ops, which therefore keeps the order of the calls as well.
 * The installer builds a new set of fakes, so no recorded state carries over from an earlier one.
 */
#include "fake_platform.h"

namespace talvoro::test {

void FakeWindowControl::setTitleBarHidden(bool hidden)
{
    titleBarHidden = hidden;
    ops << (hidden ? QStringLiteral("titlebar hidden") : QStringLiteral("titlebar normal"));
}

void FakeWindowControl::setFullScreen(bool on)
{
    fullScreen = on;
    ops << QStringLiteral("fullscreen %1").arg(on ? QStringLiteral("on") : QStringLiteral("off"));
}

void FakeWindowControl::unmaximize()
{
    maximized = false;
    ops << QStringLiteral("unmaximize");
}

void FakeWindowControl::restore()
{
    minimized = false;
    ops << QStringLiteral("restore");
}

void FakeWindowControl::setSize(const QSizeF& size)
{
    rect.setSize(size);
    // Whole numbers print without decimals here: a width of 563.0 and a height of 307.0 give "size
    // 563x307".
    ops << QStringLiteral("size %1x%2").arg(size.width()).arg(size.height());
}

void FakeWindowControl::setPosition(const QPointF& position)
{
    // Moves the rectangle without changing its size, just as setSize keeps the top left corner.
    rect.moveTopLeft(position);
    ops << QStringLiteral("position %1,%2").arg(position.x()).arg(position.y());
}

void FakeWindowControl::setTitle(const QString& t)
{
    title = t;
    ops << QStringLiteral("title ") + t;
}

void FakeWindowControl::setResizable(bool r)
{
    resizable = r;
    ops << QStringLiteral("resizable %1").arg(r ? QStringLiteral("yes") : QStringLiteral("no"));
}

void FakeWindowControl::setMinimumSize(const QSizeF& size)
{
    minimum = size;
    ops << QStringLiteral("minimum %1x%2").arg(size.width()).arg(size.height());
}

void FakeWindowControl::maximize()
{
    maximized = true;
    ops << QStringLiteral("maximize");
}

void FakeWindowControl::show()
{
    // A minimized window logs "restore" before "show"; otherwise "show" stands alone.
    if (minimized)
        restore();
    ops << QStringLiteral("show");
}

FakePlatform installFakePlatform()
{
    PlatformServices services;
    auto window = std::make_unique<FakeWindowControl>();
    auto screens = std::make_unique<FakeScreenInfo>();
    auto files = std::make_unique<FakeFileDialogs>();
    auto printing = std::make_unique<FakePrinting>();
    auto urls = std::make_unique<FakeUrlLauncher>();
    auto process = std::make_unique<FakeProcessControl>();
    // The plain pointers must be taken before the moves below, which leave these unique_ptrs null.
    FakePlatform fakes{window.get(), screens.get(), files.get(), printing.get(), urls.get(), process.get()};
    services.window = std::move(window);
    services.screens = std::move(screens);
    services.files = std::move(files);
    services.printing = std::move(printing);
    services.urls = std::move(urls);
    services.process = std::move(process);
    Platform::install(std::move(services));
    return fakes;
}

} // namespace talvoro::test
