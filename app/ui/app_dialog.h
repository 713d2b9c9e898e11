#pragma once

#include "ui/ui_task.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvoro {

// The opener's write of a dialog's input, with what a failure's text starts with (see writeThenAccept).
template <typename... Args>
struct DialogWriter {
    std::function<QCoro::Task<void>(Args...)> write;
    QString prefix;
};

// Base of the program's dialogs: while busy (a change is being written) Escape, the window's close button and
// reject() are refused, so the dialog never goes away under its own running work. When it closes, the keyboard
// focus goes back to where it was when the dialog opened, or to the opener when that widget is gone; when it stays
// open after its work (a failed write), the focus goes back to the input that had it as the work began.
class AppDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    void reject() override;
    void setVisible(bool visible) override;
    // Why the last write of writeThenAccept failed, until the next one starts.
    const std::optional<QString>& writeFailed() const { return m_writeFailure; }
    // Whether writeThenAccept ever wrote (stored or failed): the opener reads its data again.
    bool writeTried() const { return m_writeTried; }
    // Whether the dialog closed on a write that may have been stored all the same (closeIfMayStand), its own or one
    // of a dialog it opened (closeAfter).
    bool writeMayStand() const { return m_writeMayStand; }
    // Where a write's failure is told when the dialog cannot show it itself: it went away before (its page closed
    // as the connection dropped under the write), or it closed because the write may have been stored: the shell's
    // notice.
    void setNoticeWhenGone(MessageSink& sink);
    // That place; without one, the nearest parent's: an AppDialog's own, or a widget that shows notices itself.
    MessageSink* noticePlace() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Writes while the dialog stays open and busy and accepts once stored. A failure keeps the dialog open with
    // every input, its text ("<prefix>: " and the friendly text; the friendly text alone without a prefix; a
    // WriteRefused's own text) in writeFailed(). A failure that may have stored the write all the same (its COMMIT's
    // answer lost) does not offer the input for a second save: the dialog closes as rejected with the text told in
    // the notice (setNoticeWhenGone; writeFailed() keeps it too) and the opener reads its list again (writeTried()).
    // writeStateChanged() follows the start and the end, for the dialog to show them.
    void writeThenAccept(QCoro::Task<void> write, QString prefix);
    // For a dialog that writes on its own way: a write started (writeTried()).
    void markWriteTried() { m_writeTried = true; }
    // After a failed write of the dialog's: one that may have been stored all the same does not offer the input for
    // a second save that could store it twice. The dialog closes as rejected with the text told in noticePlace(),
    // and its opener reads its data again (writeTried(), writeMayStand()). True when it closed; any other failure
    // is left to the dialog to show.
    bool closeIfMayStand(const WriteFailure& failure);
    // A dialog this one opened closed on such a write and told it: this one closes the same way without telling it
    // again, as what it shows may no longer be what stands. True when it closed.
    bool closeAfter(const AppDialog* opened);
    virtual void writeStateChanged() {}
    // Accepts, or with the opener's writer writes the input first (writeThenAccept).
    template <typename... Args>
    void writeOrAccept(const DialogWriter<Args...>& writer, std::type_identity_t<Args>... input)
    {
        if (writer.write)
            writeThenAccept(writer.write(std::move(input)...), writer.prefix);
        else
            accept();
    }

private:
    UiTask writeBody(QCoro::Task<void> write, QString prefix);

    bool m_busy = false;
    QPointer<QWidget> m_focusBeforeBusy;
    MessageSink* m_goneSink = nullptr;
    QPointer<QWidget> m_focusBefore;
    std::optional<QString> m_writeFailure;
    bool m_writeTried = false;
    bool m_writeMayStand = false;
};

// For dialogs not built on AppDialog (Qt's own, and a few that keep QDialog as their base): the same giving back
// of the focus when the dialog closes.
void returnFocusOnClose(QDialog* dialog);

// Owns a dialog that a coroutine opens and awaits. The dialog is never deleted on close: it stays readable until
// the owner goes out of scope (then deleteLater), or it goes earlier with its parent.
template <typename Dialog>
class DialogHandle {
public:
    explicit DialogHandle(Dialog* dialog) : m_dialog(dialog) { m_dialog->setAttribute(Qt::WA_DeleteOnClose, false); }
    DialogHandle(DialogHandle&& other) noexcept : m_dialog(std::exchange(other.m_dialog, nullptr)) {}
    DialogHandle(const DialogHandle&) = delete;
    DialogHandle& operator=(const DialogHandle&) = delete;
    ~DialogHandle()
    {
        if (m_dialog)
            m_dialog->deleteLater();
    }
    Dialog* get() const { return m_dialog.data(); }
    Dialog* operator->() const { return m_dialog.data(); }
    explicit operator bool() const { return !m_dialog.isNull(); }

private:
    QPointer<Dialog> m_dialog;
};

namespace detail {
// Turns "finished" and "destroyed" of a dialog into one signal of an object that the awaiting coroutine owns, so
// the queued resume never hangs on a sender that is already gone.
class DialogEnd : public QObject {
    Q_OBJECT
public:
    explicit DialogEnd(QDialog* dialog);

Q_SIGNALS:
    void ended(int result);
};
} // namespace detail

// Opens the dialog (window-modal) and completes with its result when it finishes, or with QDialog::Rejected when
// it is destroyed first (its parent went away).
QCoro::Task<int> openAndWait(QDialog* dialog);

} // namespace talvoro
