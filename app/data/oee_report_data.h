#pragma once

#include "core/shift.h"
#include "data/report_repository.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// One production row of REPORT_SHIFT for the OEE report.
struct OeeProduction {
    QString machineId;
    QDate day;
    QString partLabel; // PARCA, else PARTID, else "Parçasız"
    std::optional<QString> partId;
    double count = 0;
    double processingSeconds = 0;
    std::optional<double> targetSeconds;
};

// Scrap of one machine, day and part.
struct OeeScrap {
    double count = 0;
    QDate day;
    QString machineId;
    QString partId;
};

struct OeeReportData {
    QDateTime now; // the server's
    QList<ActiveMachine> machines;
    QList<Shift> shifts; // valid on the first day; they serve every day
    QList<OeeProduction> productions;
    QList<OeeScrap> scrap;
};

// Seconds of a duration text "h:mm:ss" (seconds may have a fraction); fewer than three pieces give 0.
double oeeSeconds(const QString& text);

// The statements of the OEE report, in order: the server's now, the unit's active machines, the shifts, one
// REPORT_SHIFT per shift (one that found no data gives no rows), the scrap sums (only with machines).
QCoro::Task<OeeReportData> loadOeeReportData(ReportRepository& repository, QString unit, QDate first, QDate last);

} // namespace talvoro
