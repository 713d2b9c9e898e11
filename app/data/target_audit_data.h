#pragma once

#include "data/report_repository.h"

#include <QDate>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// One part the unit produced in the period, from the completed hours (combinedlog).
struct TargetAuditRow {
    QString partText;                    // PARTTEXT, else PARTID, else empty
    std::optional<double> targetSeconds; // TARGETDURATION when above 0
    double count = 0;                    // coefficient-weighted pieces
    double processingSeconds = 0;
    QString machines; // names sorted, joined by ", "

    // The part's fields of a result row; the machines are joined by the load.
    static TargetAuditRow fromRow(const RowValues& row);
};

// The parts of the unit over the days first to last, by processing time, longest first, in one statement. The
// machine list is never cut by a server limit.
QCoro::Task<QList<TargetAuditRow>> loadTargetAudit(ReportRepository& repository, QString unit, QDate first, QDate last);

} // namespace talvoro
