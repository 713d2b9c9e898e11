/*
 * Holds the process-wide set of system services and the parts of them that are the same on every
 * platform: who answers a close request, and where a save dialog starts. Platform::install fills
 * one shared PlatformServices; the accessors return references into it and throw std::logic_error
 * while the wanted service is missing. A close request goes to the newest live hold, or, when a
 * modal dialog blocks it, to a separate single receiver. Both ways queue the callback on its owner
 * and tell the caller whether the request was taken.
 */
#include "ui/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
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

void WindowControl::holdClose(QObject* owner, std::function<void()> onCloseRequested)
{
    if (!owner)
        return;
    // Dropping the owner's earlier hold first keeps one hold per owner, and holding again makes
    // that owner the newest.
    releaseClose(owner);
    m_closeHolds.append(CloseHold{owner, std::move(onCloseRequested)});
}

void WindowControl::releaseClose(QObject* owner)
{
    m_closeHolds.removeIf([owner](const CloseHold& h) { return h.owner.isNull() || h.owner == owner; });
}

void WindowControl::dropEndedHolds()
{
    m_closeHolds.removeIf([](const CloseHold& h) { return h.owner.isNull(); });
}

bool WindowControl::closeHeld() const
{
    return std::any_of(m_closeHolds.cbegin(), m_closeHolds.cend(),
                       [](const CloseHold& h) { return !h.owner.isNull(); });
}

bool WindowControl::interceptCloseRequest()
{
    // Ended holds go first so that constLast() has a live owner: with holds A and B and B
    // destroyed, A answers.
    dropEndedHolds();
    if (m_closeHolds.isEmpty())
        return false;
    const CloseHold& hold = m_closeHolds.constLast();
    // Queued: the close event is still being delivered, and the callback may close the owner or end its hold.
    if (hold.callback)
        QMetaObject::invokeMethod(hold.owner.data(), hold.callback, Qt::QueuedConnection);
    // The close is refused even when the hold has no callback.
    return true;
}

void WindowControl::takeBlockedCloseRequests(QObject* owner, std::function<void()> onCloseRequested)
{
    m_blockedCloses = CloseHold{owner, std::move(onCloseRequested)};
}

bool WindowControl::passBlockedCloseRequest()
{
    if (m_blockedCloses.owner.isNull() || !m_blockedCloses.callback)
        return false;
    // Queued: the platform's event is still being handled.
    QMetaObject::invokeMethod(m_blockedCloses.owner.data(), m_blockedCloses.callback, Qt::QueuedConnection);
    return true;
}

void Platform::install(PlatformServices services)
{
    // Replacing the set destroys the services installed before, so references taken from the
    // accessors earlier must not be used afterwards.
    registered() = std::move(services);
}

bool Platform::installed()
{
    const PlatformServices& s = registered();
    return s.window && s.screens && s.files && s.printing && s.urls && s.process;
}

WindowControl& Platform::window()
{
    return need(registered().window);
}
ScreenInfo& Platform::screens()
{
    return need(registered().screens);
}
std::optional<QString> FileDialogs::saveFileInLastFolder(QWidget* parent, const QString& title,
                                                         const QString& suggestedName,
                                                         const QList<FileTypeGroup>& groups)
{
    // The remembered folder may have been removed since; the bare name is then passed on. With
    // /a/b remembered, x.pdf becomes /a/b/x.pdf.
    const QString suggested = m_lastSaveFolder.isEmpty() || !QFileInfo(m_lastSaveFolder).isDir()
        ? suggestedName
        : QDir(m_lastSaveFolder).filePath(suggestedName);
    std::optional<QString> chosen = saveFile(parent, title, suggested, groups);
    // A cancelled dialog leaves the remembered folder as it was.
    if (chosen)
        m_lastSaveFolder = QFileInfo(*chosen).absolutePath();
    return chosen;
}

FileDialogs& Platform::files()
{
    return need(registered().files);
}
Printing& Platform::printing()
{
    return need(registered().printing);
}
UrlLauncher& Platform::urls()
{
    return need(registered().urls);
}
ProcessControl& Platform::process()
{
    return need(registered().process);
}

} // namespace talvoro
