#pragma once

#include "core/startup_values.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace talvoro {

// The program reaches the system only through these services. The host registers the Qt implementations;
// tests install fakes.

// Control of the one application window. Sizes and positions are logical pixels.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    // The window the operations act on (the root view).
    virtual void attach(QWidget* window) = 0;
    virtual void waitUntilReadyToShow() = 0;
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual bool isFullScreen() = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isMaximized() = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() = 0;
    virtual void restore() = 0;
    virtual void setSize(const QSizeF& size) = 0;
    virtual QRectF bounds() = 0;
    virtual void setPosition(const QPointF& position) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void setMinimumSize(const QSizeF& size) = 0;
    virtual void maximize() = 0;
    // Restores a minimized window first and activates it.
    virtual void show() = 0;
    virtual void focus() = 0;

    // Close interception. While a hold stands, a request to close the window (its close button, the window
    // manager, Alt+F4) is refused and the program runs on; the newest hold's callback runs instead, queued on its
    // owner (a report preview closes itself there). A hold ends with releaseClose or when its owner is destroyed;
    // holding again with the same owner replaces its callback.
    void holdClose(QObject* owner, std::function<void()> onCloseRequested);
    void releaseClose(QObject* owner);
    bool closeHeld() const;
    // A request to close the window made while a modal dialog blocks it, which Qt drops unseen: it goes to
    // `onCloseRequested` instead, queued on `owner`, which decides what it means. Without an owner it stays dropped.
    void takeBlockedCloseRequests(QObject* owner, std::function<void()> onCloseRequested);

protected:
    // The implementation calls this on every close request: true when a hold refused it.
    bool interceptCloseRequest();
    // The implementation calls this on a close request that a modal dialog over the window would have Qt drop: true
    // when it was handed on, and Qt is to leave it alone.
    bool passBlockedCloseRequest();

private:
    struct CloseHold {
        QPointer<QObject> owner;
        std::function<void()> callback;
    };
    void dropEndedHolds();
    QList<CloseHold> m_closeHolds;
    CloseHold m_blockedCloses;
};

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual DisplayInfo primaryDisplay() = 0;
    virtual QList<DisplayInfo> displays() = 0;
    virtual QPointF cursorPosition() = 0;
};

// A group of file types of a file dialog: "PDF dosyaları" with {"pdf"}.
struct FileTypeGroup {
    QString label;
    QStringList extensions;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file, or none when the user cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title,
                                            const QList<FileTypeGroup>& groups) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                            const QList<FileTypeGroup>& groups) = 0;
    // The save dialog as the program opens it: it starts in the folder of the last file chosen with it in this run
    // (the suggested name is handed over in that folder), not in the program's own folder each time.
    std::optional<QString> saveFileInLastFolder(QWidget* parent, const QString& title, const QString& suggestedName,
                                                const QList<FileTypeGroup>& groups);

private:
    QString m_lastSaveFolder;
};

enum class PrintResult { printed, cancelled, failed };

class Printing {
public:
    virtual ~Printing() = default;
    // Prints a PDF document after the system's print dialog: printed, cancelled by the user, or failed (the
    // document could not be read or the printer refused it).
    virtual PrintResult printPdf(QWidget* parent, const QByteArray& pdf, const QString& jobName) = 0;
};

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Opens a URL or a local file with the system's default program; false when none could be started.
    virtual bool openUrl(const QUrl& url) = 0;
};

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Ends the process with the code (the event loop stops; the host returns the code).
    virtual void exit(int code) = 0;
    // Starts a program detached from this one, with the arguments passed as they are (no shell).
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

struct PlatformServices {
    std::unique_ptr<WindowControl> window;
    std::unique_ptr<ScreenInfo> screens;
    std::unique_ptr<FileDialogs> files;
    std::unique_ptr<Printing> printing;
    std::unique_ptr<UrlLauncher> urls;
    std::unique_ptr<ProcessControl> process;
};

// The registered services of this run.
class Platform {
public:
    static void install(PlatformServices services);
    static bool installed();
    static WindowControl& window();
    static ScreenInfo& screens();
    static FileDialogs& files();
    static Printing& printing();
    static UrlLauncher& urls();
    static ProcessControl& process();
};

} // namespace talvoro
