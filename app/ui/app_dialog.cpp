#include "ui/app_dialog.h"

#include <QCloseEvent>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace talvoro {

void AppDialog::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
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
    const auto end = std::make_unique<detail::DialogEnd>(dialog);
    dialog->open();
    const int result = co_await qCoro(end.get(), &detail::DialogEnd::ended);
    co_return result;
}

} // namespace talvoro
