#pragma once

#include "data/workorder_repository.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace talvoro {

// An active machine as the work-order page lists it; a null column reads as the empty text.
struct MachineEntry {
    QString id;
    QString text;
    QString type;
};

// The active machines of every type, by type, then text.
QCoro::Task<QList<MachineEntry>> loadOrderMachines(WorkOrderRepository& repository);

// Registers the page's customer-editing right (3010) under the form caption "İş Emirleri".
QCoro::Task<void> registerWorkOrderRights(WorkOrderRepository& repository, QString userName);

} // namespace talvoro
