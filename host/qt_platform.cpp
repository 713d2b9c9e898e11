/*
 * Carries out the application's platform services with Qt: file dialogs, printing, screen data,
 * opening URLs, process control and the main window. qtPlatformServices builds one object for each
 * and hands them over to the caller. Only window control keeps state: attach gives it a window
 * that it does not own, and the later calls act on that window. Close requests reach it by two
 * paths, an event filter on the window and a native filter for the time when another modal dialog
 * blocks it. The application object must exist when attach runs, or the native filter is not
 * installed.
 */
#include "qt_platform.h"

#include "ui/app_dialog.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QBuffer>
#include <QCloseEvent>
#include <QIcon>
#include <QWidget>
#include <QWindow>
#include <QAbstractNativeEventFilter>
#include <QApplication>

#include <cstdlib>

#ifdef TALVORO_HOST_XCB
#include <xcb/xcb.h>
#endif

namespace talvoro::host {
namespace {

// Sees the window's close events before the window does, so that window control can refuse them.
class CloseFilter final : public QObject {
public:
    explicit CloseFilter(std::function<bool()> refuse) : m_refuse(std::move(refuse)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is tested first, so that the callback is asked for close events only, not for
        // every event of the window.
        if (event->type() == QEvent::Close && m_refuse()) {
            event->ignore(); // an ignored close event keeps the window open
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_refuse;
};

#ifdef TALVORO_HOST_XCB
// The 1 asks for an existing atom only, so an unknown name gives XCB_ATOM_NONE instead of creating
// one. The call waits for the X server's answer. The reply belongs to the caller and must be
// freed; free accepts the null pointer of a failed request.
xcb_atom_t atomNamed(xcb_connection_t* connection, const QByteArray& name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, quint16(name.size()), name.constData());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What a window manager's close button sends: WM_DELETE_WINDOW of WM_PROTOCOLS, to that window.
bool isCloseRequest(const QByteArray& type, void* message, WId window)
{
    // The casts below hold only for XCB events; other platforms pass messages of another layout
    // under another type name.
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as a window manager's message is. Masking
    // it lets 161 (33 + 128) count as client message 33.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // Format 32 means that the data is five 32-bit values, which makes reading data32 below valid.
    if (client->window != window || client->format != 32)
        return false;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    // Static, so that the server is asked once for each atom and not again for later client
    // messages.
    static const xcb_atom_t protocols = atomNamed(x11->connection(), "WM_PROTOCOLS");
    static const xcb_atom_t deleteWindow = atomNamed(x11->connection(), "WM_DELETE_WINDOW");
    return client->type == protocols && client->data.data32[0] == deleteWindow;
}
#else
// Without XCB no message counts as a close request, so the native filter leaves everything to Qt.
bool isCloseRequest(const QByteArray&, void*, WId)
{
    return false;
}
#endif

// Sees the platform's requests to close the window before Qt does: Qt drops one while a modal dialog blocks the
// window, without a close event that the window could answer. Such a request goes to window control instead.
class BlockedCloseFilter final : public QAbstractNativeEventFilter {
public:
    // The window is fetched through a function for each event, so the filter follows a later
    // attach and sees null once the window is gone.
    BlockedCloseFilter(std::function<QWidget*()> window, std::function<bool()> pass)
        : m_window(std::move(window)), m_pass(std::move(pass))
    {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        QWidget* window = m_window();
        const QWidget* modal = QApplication::activeModalWidget();
        // Steps in only while another widget is modal. Otherwise Qt sends the window a normal
        // close event, which CloseFilter answers; handling it here too would treat one request
        // twice.
        if (!window || !modal || modal == window || !window->isVisible())
            return false;
        // internalWinId only reads the id, whereas winId would create a native window as a side
        // effect. The pass callback runs only for a real close request, and its true keeps the
        // event from Qt.
        return isCloseRequest(type, message, window->internalWinId()) && m_pass();
    }

private:
    std::function<QWidget*()> m_window;
    std::function<bool()> m_pass;
};

// The window may be destroyed elsewhere at any time, so each method checks the pointer before
// using it. With no window, setters do nothing beyond remembering a value, and queries return
// false or an empty rectangle.
class QtWindowControl final : public WindowControl {
public:
    QtWindowControl()
        : m_closeFilter([this] { return interceptCloseRequest(); }),
          m_blockedCloseFilter([this] { return m_window.data(); }, [this] { return passBlockedCloseRequest(); })
    {}
    // The application object may already be gone at this point, and then there is nothing left to
    // remove the filter from.
    ~QtWindowControl() override
    {
        if (m_nativeFilterInstalled && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(&m_blockedCloseFilter);
    }

    void attach(QWidget* window) override
    {
        // Takes the filter off the previous window first, or that window's close events would
        // still be answered here.
        if (m_window)
            m_window->removeEventFilter(&m_closeFilter);
        m_window = window;
        if (!window)
            return;
        window->installEventFilter(&m_closeFilter);
        // Installed once for the life of this object: the native filter looks up the current
        // window itself, so a change of window needs no second installation.
        if (!m_nativeFilterInstalled && QCoreApplication::instance()) {
            QCoreApplication::instance()->installNativeEventFilter(&m_blockedCloseFilter);
            m_nativeFilterInstalled = true;
        }
        // The window as it stands until the application sets its own. Logical pixels: Qt scales them per screen.
        window->setWindowTitle(kInitialWindowTitle);
        window->setGeometry(QRect(kInitialWindowOrigin, kInitialWindowSize));
    }
    void waitUntilReadyToShow() override
    {
        if (m_window)
            m_window->winId(); // creates the native window
    }
    void setTitleBarHidden(bool hidden) override { setFlag(Qt::FramelessWindowHint, hidden); }
    bool isFullScreen() override { return m_window && m_window->isFullScreen(); }
    void setFullScreen(bool on) override
    {
        if (!m_window)
            return;
        // showNormal also clears the maximized state, so it is called only for a window that is
        // full screen. Passing false for a maximized window therefore changes nothing.
        if (on)
            m_window->showFullScreen();
        else if (m_window->isFullScreen())
            m_window->showNormal();
    }
    bool isMaximized() override { return m_window && m_window->isMaximized(); }
    void unmaximize() override
    {
        // Clears this one state bit and keeps the others, so a minimized window stays minimized.
        if (m_window)
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
    }
    bool isMinimized() override { return m_window && m_window->isMinimized(); }
    void restore() override
    {
        if (m_window)
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    }
    void setSize(const QSizeF& size) override
    {
        if (!m_window)
            return;
        m_size = size.toSize();
        // A fixed window has its minimum and maximum set to its size, and a plain resize would be
        // held to them. Both limits have to move along with the size.
        if (!m_resizable)
            m_window->setFixedSize(m_size);
        else
            m_window->resize(m_size);
    }
    QRectF bounds() override
    {
        if (!m_window)
            return {};
        // Position includes the frame, size does not, which matches move and resize in the
        // setters. A window with a 30-pixel title bar at (100, 50) and 800 × 600 inside gives
        // (100, 50, 800, 600); setting these values again leaves it unchanged.
        return QRectF(m_window->frameGeometry().topLeft(), m_window->size());
    }
    void setPosition(const QPointF& position) override
    {
        if (m_window)
            m_window->move(position.toPoint());
    }
    void setTitle(const QString& title) override
    {
        if (m_window)
            m_window->setWindowTitle(title);
    }
    void setResizable(bool resizable) override
    {
        m_resizable = resizable;
        if (!m_window)
            return;
        // setFixedSize moved both limits, so both must be released: the minimum goes back to the
        // remembered one, or to 0 × 0 if none was set, and the maximum to Qt's largest size.
        if (resizable) {
            m_window->setMinimumSize(m_minimum.isValid() ? m_minimum : QSize(0, 0));
            m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            m_window->setFixedSize(m_window->size());
        }
    }
    void setMinimumSize(const QSizeF& size) override
    {
        // For a fixed window the minimum is only remembered, as applying it would undo the fixed
        // size. setResizable(true) applies it later.
        m_minimum = size.toSize();
        if (m_window && m_resizable)
            m_window->setMinimumSize(m_minimum);
    }
    void maximize() override
    {
        if (!m_window)
            return;
        // Sized to the work area first, so that the window fills the display even where no window manager
        // carries out the maximize request.
        if (const QScreen* screen = m_window->screen())
            m_window->setGeometry(screen->availableGeometry());
        // showMaximized would make a hidden window visible. Here it only gets the state, which
        // takes effect when it is shown.
        if (m_window->isVisible())
            m_window->showMaximized();
        else
            m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    }
    void show() override
    {
        if (!m_window)
            return;
        // A minimized window can still count as visible, so it is restored separately. Raising and
        // activating then also bring forward a window that was already open.
        if (m_window->isMinimized())
            restore();
        if (!m_window->isVisible())
            m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    void focus() override
    {
        if (!m_window)
            return;
        m_window->activateWindow();
        m_window->setFocus(Qt::ActiveWindowFocusReason);
    }

private:
    void setFlag(Qt::WindowType flag, bool on)
    {
        // Stops when the flag already has the wanted value, because each change hides the window
        // and would make it flicker for nothing.
        if (!m_window || m_window->windowFlags().testFlag(flag) == on)
            return;
        // Must be read before the change, which hides the window; afterwards it would be false and
        // the window would not come back.
        const bool visible = m_window->isVisible();
        m_window->setWindowFlag(flag, on);
        if (visible)
            m_window->show(); // changing the flags hides a native window
    }

    CloseFilter m_closeFilter;
    BlockedCloseFilter m_blockedCloseFilter;
    bool m_nativeFilterInstalled = false;
    // Becomes null by itself when the window is destroyed.
    QPointer<QWidget> m_window;
    QSize m_size;
    // Invalid until setMinimumSize is called, which setResizable reads as no minimum.
    QSize m_minimum;
    bool m_resizable = true;
};

// The screen must not be null. Geometry is in logical pixels: 1920 × 1080 with a ratio of 2 is
// 3840 × 2160 on the device. The visible area leaves out panels and taskbars.
DisplayInfo displayOf(const QScreen* screen)
{
    DisplayInfo d;
    d.position = screen->geometry().topLeft();
    d.size = screen->geometry().size();
    d.visibleArea = QRectF(screen->availableGeometry());
    d.pixelRatio = screen->devicePixelRatio();
    return d;
}

class QtScreenInfo final : public ScreenInfo {
public:
    DisplayInfo primaryDisplay() override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Qt returns null when no screen is connected; the caller then gets a default DisplayInfo.
        return screen ? displayOf(screen) : DisplayInfo{};
    }
    QList<DisplayInfo> displays() override
    {
        QList<DisplayInfo> list;
        for (const QScreen* screen : QGuiApplication::screens())
            list.append(displayOf(screen));
        return list;
    }
    QPointF cursorPosition() override { return QCursor::pos(); }
};

// Builds Qt's filter text. A group "Images" with png and jpg and a group "PDF" with pdf give
// "Images (*.png *.jpg);;PDF (*.pdf)". Extensions come without a dot, since "*." is added here.
QString nameFilters(const QList<FileTypeGroup>& groups)
{
    QStringList filters;
    for (const FileTypeGroup& g : groups) {
        QStringList patterns;
        for (const QString& ext : g.extensions)
            patterns << QStringLiteral("*.") + ext;
        filters << QStringLiteral("%1 (%2)").arg(g.label, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

class QtFileDialogs final : public FileDialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QList<FileTypeGroup>& groups) override
    {
        QFileDialog dialog(parent, title, QString(), nameFilters(groups));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setObjectName(QStringLiteral("openFileDialog"));
        // Has to come before exec, which returns only after the dialog has closed.
        returnFocusOnClose(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().first();
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
    // The suffix comes from the first group's first extension, whichever filter the user picks:
    // with pdf, a typed "report" becomes "report.pdf", while a name that has a suffix keeps it.
    // Cancelling gives no value.
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const QList<FileTypeGroup>& groups) override
    {
        QFileDialog dialog(parent, title, QString(), nameFilters(groups));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setObjectName(QStringLiteral("saveFileDialog"));
        returnFocusOnClose(&dialog);
        // The suffix is added before the dialog asks about overwriting, so its question names the file written.
        if (!groups.isEmpty() && !groups.first().extensions.isEmpty())
            dialog.setDefaultSuffix(groups.first().extensions.first());
        dialog.selectFile(suggestedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().first();
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
};

class QtPrinting final : public Printing {
public:
    PrintResult printPdf(QWidget* parent, const QByteArray& pdf, const QString& jobName) override
    {
        QByteArray bytes = pdf;
        // The document reads from this buffer while pages are rendered, so bytes and buffer are
        // declared before it and outlive it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
            return PrintResult::failed;
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(jobName);
        printer.setFromTo(1, document.pageCount());
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, document.pageCount());
        returnFocusOnClose(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return PrintResult::cancelled;
        // The printer reports 0 when no range is set, which means the whole document: 0 and 0
        // print pages 1 to 5 of five, while 2 and 3 print just those two.
        int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
        int to = printer.toPage() > 0 ? printer.toPage() : document.pageCount();
        QPainter painter;
        if (!painter.begin(&printer))
            return PrintResult::failed;
        for (int page = from; page <= to; ++page) {
            // begin has already opened the first sheet; a new page before it would put out a blank
            // one.
            if (page > from)
                printer.newPage();
            const QRect target = painter.viewport();
            // The document counts pages from 0, the printer from 1.
            const QSizeF pageSize = document.pagePointSize(page - 1);
            // Fits the page into the printable area without distortion. A page of 600 × 800 points
            // on 3000 × 5000 device pixels takes the smaller factor, 5, and becomes 3000 × 4000.
            // Rendering at that size avoids scaling the image again.
            QSize size = pageSize.scaled(target.size(), Qt::KeepAspectRatio).toSize();
            const QImage image = document.render(page - 1, size);
            painter.drawImage(QPoint(0, 0), image);
        }
        // Ending the painter finishes the job, so an error can first show here, after every page
        // has been drawn.
        if (!painter.end() || printer.printerState() == QPrinter::Error)
            return PrintResult::failed;
        return PrintResult::printed;
    }
};

} // namespace

// Asks the desktop for the default program of the file's MIME type. Only a clear answer of "none"
// gives false; a missing tool, a timeout or an error gives true, so that opening is still tried.
// The caller's thread waits for the answer, normally up to five seconds.
bool desktopOpensFile(const QString& path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return true;
    QProcess query;
    query.start(tool,
                {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(path).name()});
    if (!query.waitForFinished(5000)) {
        query.kill();
        // Waits for the killed process to end, as a QProcess should not be destroyed while its
        // program still runs.
        query.waitForFinished();
        return true;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return true;
    // The tool prints a name such as "viewer.desktop" and a line break, or nothing useful when no
    // program is set. Trimming keeps a lone line break from counting as a name.
    return !query.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(path);
    return true;
#endif
}

namespace {

class QtUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override
    {
        // Only local files get the check; other URLs go straight to the desktop without starting
        // the query process.
        if (url.isLocalFile() && !desktopOpensFile(url.toLocalFile()))
            return false;
        return QDesktopServices::openUrl(url);
    }
};

class QtProcessControl final : public ProcessControl {
public:
    void exit(int code) override
    {
        // Queued, so that it also ends a loop that has not started yet.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        // The started program is not a child that ends with this one. The result tells only
        // whether it started, not how it finished.
        return QProcess::startDetached(program, arguments);
    }
};

} // namespace

QIcon applicationIcon()
{
    QIcon icon;
    // Adds one picture per size, so that Qt can choose a fitting one instead of scaling a single
    // image. Each size needs its own resource; 32 would be read from talvoro_32.png.
    for (int size : kIconSizes)
        icon.addFile(QStringLiteral(":/assets/images/talvoro_%1.png").arg(size), QSize(size, size));
    return icon;
}

// No window is needed yet; window control gets its window later through attach.
PlatformServices qtPlatformServices()
{
    PlatformServices s;
    s.files = std::make_unique<QtFileDialogs>();
    s.printing = std::make_unique<QtPrinting>();
    s.screens = std::make_unique<QtScreenInfo>();
    s.urls = std::make_unique<QtUrlLauncher>();
    s.window = std::make_unique<QtWindowControl>();
    s.process = std::make_unique<QtProcessControl>();
    return s;
}

} // namespace talvoro::host
