#pragma once

#include "ui/platform.h"

#include <QStringList>

#include <optional>

namespace talvoro::test {

// Records every window operation as a line ("size 563x307", "title Talvoro", ...).
class FakeWindowControl : public WindowControl {
public:
    QStringList ops;
    bool fullScreen = false, maximized = false, minimized = false, resizable = true, titleBarHidden = false;
    QRectF rect{0, 0, 800, 600};
    QString title;
    QSizeF minimum;
    QWidget* attached = nullptr;

    void attach(QWidget* window) override { attached = window; }
    void waitUntilReadyToShow() override { ops << QStringLiteral("ready"); }
    void setTitleBarHidden(bool hidden) override;
    bool isFullScreen() override { return fullScreen; }
    void setFullScreen(bool on) override;
    bool isMaximized() override { return maximized; }
    void unmaximize() override;
    bool isMinimized() override { return minimized; }
    void restore() override;
    void setSize(const QSizeF& size) override;
    QRectF bounds() override { return rect; }
    void setPosition(const QPointF& position) override;
    void setTitle(const QString& t) override;
    void setResizable(bool r) override;
    void setMinimumSize(const QSizeF& size) override;
    void maximize() override;
    void show() override;
    void focus() override { ops << QStringLiteral("focus"); }
    // The user asks to close the window: true when the close goes ahead, false when a hold refused it.
    bool requestClose() { return !interceptCloseRequest(); }
    // The same while a modal dialog blocks the window, where Qt drops it: true when it was handed on.
    bool requestCloseWhileBlocked() { return passBlockedCloseRequest(); }
};

class FakeScreenInfo : public ScreenInfo {
public:
    DisplayInfo primary{QPointF(0, 0), QSizeF(1920, 1080), QRectF(0, 0, 1920, 1040), 1.0};
    QList<DisplayInfo> all{primary};
    QPointF cursor{10, 10};
    DisplayInfo primaryDisplay() override { return primary; }
    QList<DisplayInfo> displays() override { return all; }
    QPointF cursorPosition() override { return cursor; }
};

class FakeFileDialogs : public FileDialogs {
public:
    std::optional<QString> answer;
    QStringList asked;
    QStringList suggested; // the names the save dialog was opened with
    std::optional<QString> openFile(QWidget*, const QString& title, const QList<FileTypeGroup>&) override
    {
        asked << title;
        return answer;
    }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString& suggestedName,
                                    const QList<FileTypeGroup>&) override
    {
        asked << title;
        suggested << suggestedName;
        return answer;
    }
};

class FakePrinting : public Printing {
public:
    QList<QByteArray> printed;
    PrintResult answer = PrintResult::printed;
    PrintResult printPdf(QWidget*, const QByteArray& pdf, const QString&) override
    {
        printed << pdf;
        return answer;
    }
};

class FakeUrlLauncher : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool succeeds = true; // false: no default program could be started
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return succeeds;
    }
};

class FakeProcessControl : public ProcessControl {
public:
    QList<int> exits;
    QList<QStringList> started;
    void exit(int code) override { exits << code; }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        started << (QStringList{program} + arguments);
        return true;
    }
};

// Installs fresh fakes; returns them for inspection (owned by the registry).
struct FakePlatform {
    FakeWindowControl* window;
    FakeScreenInfo* screens;
    FakeFileDialogs* files;
    FakePrinting* printing;
    FakeUrlLauncher* urls;
    FakeProcessControl* process;
};
FakePlatform installFakePlatform();

} // namespace talvoro::test
