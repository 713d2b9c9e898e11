#include "ui/shell/window_focus_return.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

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
    // Only a dialog that had the keyboard: one closing while the user works in another program takes nothing.
    if (!dialog || !dialog->isWindow() || QApplication::activeWindow() != dialog)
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
