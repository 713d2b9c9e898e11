/*
 * Holds a dialog open while its input is written, closes it according to the outcome and hands the
 * keyboard focus back. writeThenAccept() starts writeBody(), which marks the dialog busy, awaits
 * the write and then accepts, stays open with the failure's text, or closes through
 * closeIfMayStand(). The busy flag is the gate that reject() and closeEvent() ask. Focus is
 * remembered twice: as work begins, for the input inside, and as the dialog opens, for the widget
 * outside.
 */
#include "ui/app_dialog.h"

#include "core/log.h"

#include <QApplication>
#include <QCloseEvent>

#include <qcoro/qcorosignal.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

void AppDialog::setBusy(bool busy)
{
    // A repeated setBusy(true) must not store the focus again: by then the inputs may be disabled
    // and the remembered one would be lost.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_focusBeforeBusy = focusWidget();
        return;
    }
    // Dialogs disable their inputs while busy, which takes the focus off them (or clears it), and enable them
    // again only after this: once they have, the input that had the focus takes it back.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Everything is asked again because the call runs later: the dialog may be busy anew
            // or hidden, and the input may be deleted, which leaves the pointer null.
            QWidget* input = m_focusBeforeBusy;
            if (m_busy || !isVisible() || !input || !input->isVisible() || !input->isEnabled()
                || focusWidget() == input)
                return;
            input->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void AppDialog::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

namespace {

// The widget outside the dialog that has the focus as it opens.
QWidget* focusOutside(const QDialog* dialog)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus != dialog && !dialog->isAncestorOf(focus) ? focus : nullptr;
}

// Left as it is, the window may come back with the focus nowhere (its focus widget went away meanwhile), and
// shortcuts that need the focus inside the shell stop until the user clicks.
void giveFocusBack(QWidget* before, QWidget* opener)
{
    // Takes the earlier widget if it can still have the focus, else climbs from the opener to the
    // first parent that can. The climb stops at the window, so the focus does not move into
    // another one.
    QWidget* target = before && before->isVisible() && before->isEnabled() ? before : opener;
    while (target && !target->isWindow() && (!target->isVisible() || !target->isEnabled()))
        target = target->parentWidget();
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

class FocusReturn : public QObject {
public:
    explicit FocusReturn(QDialog* dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Spontaneous events come from the window system, as when a window is minimised, and are
        // no opening or closing.
        if (watched == m_dialog && !event->spontaneous()) {
            if (event->type() == QEvent::Show)
                m_before = focusOutside(m_dialog);
            else if (event->type() == QEvent::Hide)
                giveFocusBack(m_before, m_dialog->parentWidget());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
    // The widget may be deleted while the dialog is open; the pointer is then null and the opener
    // is used.
    QPointer<QWidget> m_before;
};

} // namespace

void returnFocusOnClose(QDialog* dialog)
{
    // The dialog is its parent and deletes it.
    new FocusReturn(dialog);
}

void AppDialog::setVisible(bool visible)
{
    // Read before QDialog::setVisible(), which can move the focus into the dialog.
    if (visible && !isVisible())
        m_focusBefore = focusOutside(this);
    // Has to be asked beforehand too, as isVisible() is false once the dialog is hidden.
    const bool closing = !visible && isVisible();
    QDialog::setVisible(visible);
    if (closing)
        giveFocusBack(m_focusBefore, parentWidget());
}

void AppDialog::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

detail::DialogEnd::DialogEnd(QDialog* dialog)
{
    connect(dialog, &QDialog::finished, this, &DialogEnd::ended);
    connect(dialog, &QObject::destroyed, this, [this] { Q_EMIT ended(QDialog::Rejected); });
}

QCoro::Task<int> openAndWait(QDialog* dialog)
{
    // Connected before the dialog opens, so no end is missed. After the wait the dialog may be
    // gone, so only the result is used.
    const auto end = std::make_unique<detail::DialogEnd>(dialog);
    dialog->open();
    const int result = co_await qCoro(end.get(), &detail::DialogEnd::ended);
    co_return result;
}

void AppDialog::setNoticeWhenGone(MessageSink& sink)
{
    m_goneSink = &sink;
}

void AppDialog::writeThenAccept(QCoro::Task<void> write, QString prefix)
{
    runUi(this, nullptr, QString(), writeBody(std::move(write), std::move(prefix)));
}

MessageSink* AppDialog::noticePlace() const
{
    // The dialog's own place wins. The first AppDialog among the parents ends the search, even
    // when it has no place either.
    if (m_goneSink)
        return m_goneSink;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* dialog = qobject_cast<const AppDialog*>(w))
            return dialog->noticePlace();
        if (auto* sink = dynamic_cast<MessageSink*>(w))
            return sink;
    }
    return nullptr;
}

bool AppDialog::closeIfMayStand(const WriteFailure& failure)
{
    if (!failure.mayStand)
        return false;
    if (MessageSink* sink = noticePlace())
        sink->showMessage(failure.text);
    else
        qCWarning(lcTalvoro).noquote() << u"no place to tell: "_s + failure.text;
    // done() emits finished, so both flags are set first for an opener that reads them at that
    // moment.
    m_writeTried = true;
    m_writeMayStand = true;
    done(QDialog::Rejected);
    return true;
}

bool AppDialog::closeAfter(const AppDialog* opened)
{
    if (!opened || !opened->writeMayStand())
        return false;
    m_writeTried = true;
    m_writeMayStand = true;
    done(QDialog::Rejected);
    return true;
}

UiTask AppDialog::writeBody(QCoro::Task<void> write, QString prefix)
{
    setBusy(true);
    m_writeTried = true;
    m_writeFailure.reset();
    writeStateChanged();
    // The notice place is looked up before the wait, while the dialog and its parents are still
    // there.
    QCoro::Task<std::optional<WriteFailure>> writing = tryWrite(std::move(write), prefix, this, noticePlace());
    const std::optional<WriteFailure> failure = co_await writing;
    if (failure)
        m_writeFailure = failure->text;
    // This only queues the return of the focus; writeStateChanged() then lets the dialog enable
    // its inputs before that call runs.
    setBusy(false);
    writeStateChanged();
    if (!failure)
        accept();
    else
        closeIfMayStand(*failure);
}

} // namespace talvoro
