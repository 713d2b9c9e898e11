#include "ui/platform.h"

#include <stdexcept>

namespace talvoro {
namespace {

PlatformServices& registered()
{
    static PlatformServices services;
    return services;
}

template <typename T>
T& need(const std::unique_ptr<T>& service)
{
    if (!service)
        throw std::logic_error("platform service not registered");
    return *service;
}

} // namespace

void Platform::install(PlatformServices services)
{
    registered() = std::move(services);
}

bool Platform::installed()
{
    const PlatformServices& s = registered();
    return s.window && s.screens && s.files && s.printing && s.urls && s.process;
}

WindowControl& Platform::window() { return need(registered().window); }
ScreenInfo& Platform::screens() { return need(registered().screens); }
FileDialogs& Platform::files() { return need(registered().files); }
Printing& Platform::printing() { return need(registered().printing); }
UrlLauncher& Platform::urls() { return need(registered().urls); }
ProcessControl& Platform::process() { return need(registered().process); }

} // namespace talvoro
