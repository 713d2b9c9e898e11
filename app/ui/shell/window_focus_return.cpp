#include "ui/shell/window_focus_return.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace talvoro {

WindowFocusReturn::WindowFocusReturn(QWidget* shell) : QObject(shell), m_shell(shell)
{
    qApp->installEventFilter(this);
}

bool WindowFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide || m_queued || !watched->isWidgetType())
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    // Only a dialog that had the keyboard: one closing while the user works in another program takes nothing.
    // By the time its Hide arrives the widgets no longer count a hiding window as active; the platform's focus
    // window still names it until the platform says otherwise.
    QWindow* handle = dialog->windowHandle();
    const bool hadKeyboard =
        QApplication::activeWindow() == dialog || (handle && QGuiApplication::focusWindow() == handle);
    if (!hadKeyboard)
        return false;
    m_queued = true;
    // Queued: the platform's own activation of another window, where there is one, comes first.
    QTimer::singleShot(0, this, [this] { giveBack(); });
    return false;
}

void WindowFocusReturn::giveBack()
{
    m_queued = false;
    if (!m_shell)
        return;
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        return;
    QWidget* target = QApplication::activeModalWidget();
    if (!target || !target->isVisible())
        target = m_shell->window();
    if (target->isVisible() && !target->isMinimized())
        target->activateWindow();
}

} // namespace talvoro
