#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace talvoro {

// Gives the keyboard back to the program's window when one of its dialogs closes. A desktop's window manager
// activates the window below a closing dialog; a screen without one leaves no window active, and every key
// (the shell's shortcuts too) is lost until a click. After a dialog that was active closes and nothing else took
// the keyboard, the modal dialog still open, or else the shell's window, is activated.
class WindowFocusReturn : public QObject {
public:
    explicit WindowFocusReturn(QWidget* shell);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void giveBack();

    QPointer<QWidget> m_shell;
    bool m_queued = false;
};

} // namespace talvoro
