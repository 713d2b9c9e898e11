/*
 * Finds a process's windows, reads screen pixels and sends close and focus requests over one Xlib
 * connection, held from constructor to destructor. The methods need that connection, so open()
 * must be true before they are called. The ids windowsOf returns are what requestClose and focus
 * take.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace talvoro::test {

namespace {

// A window may go between finding it and acting on it; Xlib's default handler would end the process.
int ignoreErrors(::Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

// xvfb-run may hand over before its server takes connections; give it a few seconds.
XDisplay::XDisplay()
{
    const bool hasDisplay = std::getenv("DISPLAY") != nullptr;
    // 100 tries with 50 ms after each failure give about 5 s; without DISPLAY one try settles it.
    const int attempts = hasDisplay ? 100 : 1;
    for (int attempt = 0; attempt < attempts && !m_display; ++attempt) {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The handler is process-wide and stays installed after this object is gone.
    XSetErrorHandler(ignoreErrors);
}

XDisplay::~XDisplay()
{
    if (m_display)
        XCloseDisplay(m_display);
}

QList<XDisplay::Window> XDisplay::windowsOf(qint64 pid)
{
    QList<Window> found;
    ::Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
        return found;
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window destroyed since the query fails here and is skipped.
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data)
                == Success
            && data) {
            // Xlib hands format-32 items over as longs, 8 bytes each on 64-bit Linux, hence the
            // cast; -1 matches no process.
            const long windowPid = items == 1 ? *reinterpret_cast<long*>(data) : -1;
            XFree(data);
            if (windowPid == pid)
                found.append({children[i], QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
        }
    }
    if (children)
        XFree(children);
    std::sort(found.begin(), found.end(),
              [](const Window& a, const Window& b) { return a.geometry.width() > b.geometry.width(); });
    return found;
}

std::optional<quint32> XDisplay::pixel(const QPoint& at)
{
    const ::Window root = DefaultRootWindow(m_display);
    XWindowAttributes attributes;
    XGetWindowAttributes(m_display, root, &attributes);
    // XGetImage fails with BadMatch for a pixel outside the root window.
    if (!QRect(0, 0, attributes.width, attributes.height).contains(at))
        return std::nullopt;
    XImage* image = XGetImage(m_display, root, at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    const quint32 value = quint32(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return value;
}

void XDisplay::requestClose(unsigned long window)
{
    XEvent event{};
    // A WM_DELETE_WINDOW message asks the application to close the window itself, so it may still
    // refuse; nothing is destroyed here.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    // XSendEvent only fills the output buffer; without the flush the request could sit there
    // unsent.
    XFlush(m_display);
}

void XDisplay::focus(unsigned long window)
{
    // Should the window stop being viewable later, the focus goes to its parent.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XFlush(m_display);
}

} // namespace talvoro::test
