#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>

#include <optional>

struct _XDisplay;

namespace talvoro::test {

// The top-level windows of a process on the X display of $DISPLAY, as a window manager would see them, and what a
// window manager or a user sends them.
class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    bool open() const { return m_display != nullptr; }

    struct Window {
        unsigned long id = 0;
        QRect geometry;
    };
    // The mapped top-level windows of the process, widest first.
    QList<Window> windowsOf(qint64 pid);
    // The colour of one pixel of the screen (0xRRGGBB); none outside the screen.
    std::optional<quint32> pixel(const QPoint& at);
    // What the close button of a window manager sends.
    void requestClose(unsigned long window);
    void focus(unsigned long window);

private:
    _XDisplay* m_display = nullptr;
};

} // namespace talvoro::test
