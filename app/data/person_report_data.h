#pragma once

#include "data/personel_report_data.h"

namespace talvoro {

// Everything the person report is computed from.
struct PersonReportData {
    PersonRecord person;
    MachineActivity activity; // everybody on the person's machines, clipped to the period
    QList<Shift> shifts;      // valid on the first day; they serve every day
    QHash<QString, QString> machineNames;
};

// The statements of the person report, in order: the person, the person's machines, all machines, the
// activity, the shifts. A person id without exactly one personel row fails the load.
QCoro::Task<PersonReportData> loadPersonReportData(ReportRepository& repository, qint64 personId, QDateTime from,
                                                   QDateTime to);

} // namespace talvoro
