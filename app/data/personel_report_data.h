#pragma once

#include "core/shift.h"
#include "data/database.h"
#include "data/report_repository.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace talvoro {

// One personnel assignment clipped to the report period.
struct StaffSpan {
    qint64 personId = 0;
    QString machineId;
    QDateTime start;
    QDateTime end;
};

// What one machine produced in one clock hour.
struct HourOutput {
    double count = 0;
};

// Machine id → clock-hour start (local, minutes and seconds zero) → output.
using HourlyOutputs = QHash<QString, QMap<QDateTime, HourOutput>>;

// A person of a report, from a personel row.
struct PersonRecord {
    QString adSoyad;
    QString gorev;
    qint64 id = 0;
    QString sicilNo;

    static PersonRecord fromRow(const RowValues& row);
};

// The assignments and the hourly output of the machines over [from, to).
struct MachineActivity {
    QList<StaffSpan> spans;
    HourlyOutputs outputs;
};

// The assignments of everybody on the machines (open ones end at the server's now), clipped to [from, to),
// and PERSONEL_HOURS of the machines. No machines: nothing is sent. A PERSONEL_HOURS call that found no
// data counts as no hours.
QCoro::Task<MachineActivity> machineActivity(AppDatabase& db, QStringList machineIds, QDateTime from, QDateTime to);

// Everything the personnel report of a unit is computed from.
struct PersonelReportData {
    QList<PersonRecord> persons; // by name: the report's rows
    QStringList unitMachines;    // machines of exactly the unit, in row order, no repeats
    MachineActivity activity;    // of the unit machines and the other machines of these persons
    QList<Shift> shifts;         // valid on the first day; they serve every day
    QHash<QString, QString> machineNames;
};

// The statements of the personnel report, in order: persons, machines, the persons' other machines (only
// with persons), the activity, the shifts.
QCoro::Task<PersonelReportData> loadPersonelReportData(ReportRepository& repository, QDateTime from, QDateTime to,
                                                       QString unit);

// The machine ids joined by "," as PERSONEL_HOURS takes them.
QString joinedMachineIds(const QStringList& machineIds);

} // namespace talvoro
