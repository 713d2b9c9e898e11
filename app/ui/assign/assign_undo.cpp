/*
 * Takes back earlier part assignments after asking the user. undoAssignOps filters the operations,
 * has the writer count their records, builds one confirmation text and, on a yes, runs the
 * reversal while UndoProgressDialog shows its share. The calling widget and the progress dialog
 * can vanish during a wait, so both are held by QPointer and tested again afterwards. The outcome
 * becomes one closing notice and the returned bool.
 */
#include "ui/assign/assign_undo.h"

#include "core/count_coeff.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The parent window can delete the dialog while the writer still reports; the QPointer copy then
// reads null and the share is dropped.
std::function<void(double)> progressTo(QPointer<UndoProgressDialog> dialog)
{
    return [dialog](double share) {
        if (dialog)
            dialog->setProgress(share);
    };
}

void closeProgress(UndoProgressDialog* dialog)
{
    // Busy goes first: the dialog cannot be closed while it is set.
    dialog->setBusy(false);
    dialog->close();
    dialog->deleteLater();
}

} // namespace

UndoProgressDialog::UndoProgressDialog(QWidget* parent) : AppDialog(parent)
{
    setModal(true);
    setWindowTitle(u"Atamayı geri al"_s);
    setBusy(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(12);
    m_label = new QLabel(u"Geri alınıyor..."_s, this);
    m_label->setMinimumWidth(320);
    v->addWidget(m_label);
    m_bar = new QProgressBar(this);
    // An equal minimum and maximum make Qt show a moving bar without a value, until the first
    // share arrives.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    v->addWidget(m_bar);
}

void UndoProgressDialog::setProgress(double share)
{
    m_label->setText(u"Saatlik özetler yeniden hesaplanıyor..."_s);
    // Counts in thousandths from here on: a share of 0.25 gives 250, and int cuts the rest, so
    // 0.4567 gives 456.
    m_bar->setRange(0, 1000);
    m_bar->setValue(int(share * 1000));
}

QCoro::Task<bool> undoAssignOps(QWidget* caller, PageContext context, std::shared_ptr<AssignUndoWriter> writer,
                                QList<AssignOp> ops, QString* notice)
{
    const QPointer<QWidget> owner(caller);
    QList<AssignOp> undoable;
    for (const AssignOp& op : ops)
        if (op.canUndo())
            undoable.append(op);
    if (undoable.isEmpty()) {
        context.showMessage(u"Bu atama geri alınamaz: eski iş kodları kayıtlı değil."_s);
        co_return false;
    }
    // The counts add up over the operations: 120 and 30 give one line with 150. When none of them
    // has range rows, as with a mere change of the active part, that line is left out.
    qint64 count = 0;
    bool anyRange = false;
    for (const AssignOp& op : undoable) {
        const qint64 n = co_await writer->repository().undoCount(op);
        count += n;
        anyRange = anyRange || !op.rangeRows().isEmpty();
    }
    QStringList lines;
    if (anyRange)
        lines.append(QString::number(count) + u" parça kaydı eski iş koduna ve katsayısına dönecek."_s);
    for (const AssignOp& op : undoable) {
        if (const std::optional<AssignLogRow> a = op.activePartRow())
            lines.append(op.machineText + u": aktif iş "_s + withCoeff(a->oldPartId, a->oldCoeff)
                         + u" olacak (makina hâlâ "_s + withCoeff(a->partId, a->coeff) + u" üzerindeyse)."_s);
    }
    if (!owner)
        co_return false;

    DialogHandle<ConfirmDialog> confirm(
        new ConfirmDialog(u"Atamayı geri al"_s, lines.join(u'\n'), u"Evet"_s, false, owner->window(), u"Hayır"_s));
    confirm->setObjectName(u"undoConfirm"_s);
    // Enter answers no: the reversal rewrites many records.
    confirm->confirmButton()->setDefault(false);
    confirm->cancelButton()->setDefault(true);
    const int answer = co_await openAndWait(confirm.get());
    if (!owner || answer != QDialog::Accepted)
        co_return false;

    auto* progress = new UndoProgressDialog(owner->window());
    progress->setObjectName(u"undoProgress"_s);
    progress->open();
    const QPointer<UndoProgressDialog> progressGuard(progress);
    const QString user = context.session().userName();
    std::optional<QString> failure;
    try {
        co_await writer->undo(undoable, user, progressTo(progressGuard));
    } catch (const std::exception& e) {
        const QString reason = friendlyError(e);
        failure = changeFailureText(ChangeKind::undo, u"Geri alınamadı: "_s + reason, reason, writer->account(),
                                    writer->hoursLeft());
    }
    if (progressGuard)
        closeProgress(progressGuard);
    const QString closing = failure.value_or(u"Atama geri alındı."_s);
    if (notice)
        *notice = closing;
    else
        context.showMessage(closing);
    co_return !failure.has_value();
}

} // namespace talvoro
