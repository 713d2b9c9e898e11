#pragma once

#include "core/shift.h"
#include "core/shift_window.h"
#include "data/personel_report_data.h"
#include "data/report_repository.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <utility>

namespace talvoro {

// A running sum of credited output.
struct OutputShare {
    double value = 0;
};

// One person's figures on one machine.
struct PersonelMachineShare {
    QString machineId;
    double hours = 0;
    OutputShare output;
};

// One person's line of the personnel report.
struct PersonelReportRow {
    PersonelReportRow(QString sicilNo, QString adSoyad, QString gorev)
        : sicilNo(std::move(sicilNo)), adSoyad(std::move(adSoyad)), gorev(std::move(gorev))
    {}

    QString sicilNo;
    QString adSoyad;
    QString gorev;
    int days = 0;
    double hours = 0;
    double offShiftHours = 0;
    OutputShare output;
    QList<PersonelMachineShare> machines; // in order of first entry, one per machine id

    // The share of the machine, made with zeros on first use.
    PersonelMachineShare& machine(const QString& machineId);
};

struct PersonelReport {
    QList<PersonelReportRow> rows;
    QHash<QString, QString> machineNames;
    double total = 0;      // the unit's output in the period
    double unattended = 0; // the unit's output while nobody was on the machine
};

// Ranges sorted by start and merged where they overlap or touch.
QList<TimeRange> mergeRanges(QList<TimeRange> ranges);

// Whole seconds of the stay inside the one shift occurrence it overlaps most; without shifts the whole stay.
qint64 mainShiftSeconds(const QDateTime& start, const QDateTime& end, const QList<Shift>& shifts);

// Hours, off-shift hours, days and the shared output of every person; output of an hour is spread evenly over
// the hour and each second of it shared equally by the spans present in that second (persons without a row
// count in the sharing). `unitMachines` make up the total.
PersonelReport computePersonelReport(const HourlyOutputs& outputs, const QList<PersonRecord>& persons,
                                     const QList<Shift>& shifts, const QList<StaffSpan>& spans,
                                     const QSet<QString>& unitMachines,
                                     const QHash<QString, QString>& machineNames = {});

// The personnel report of the unit over the days from `first` up to the day before `dayAfter` (the caller adds
// one day to the last).
QCoro::Task<PersonelReport> loadPersonelReport(ReportRepository& repository, QDate first, QDate dayAfter, QString unit);

} // namespace talvoro
