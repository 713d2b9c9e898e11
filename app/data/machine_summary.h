#pragma once

#include "core/count_coeff.h"
#include "core/shift.h"
#include "data/database.h"
#include "data/report_repository.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// The all-machines summary of a period inside the defined shifts: working and processing time, production per
// unit, scrap and good quantity per machine, with a TOPLAM line. The general, stop-reasons and scrap reports
// rest on it.

// The reason of a stop note or scrap entry without one.
inline const QString kNoReason = QStringLiteral("Nedeni seçilmemiş");

// One row of REPORT_SHIFT for one shift period.
struct MachineSummaryRow {
    std::optional<QString> partId;
    QString partText;
    int call = 0; // the shift period whose call gave the row
    QString machineId;
    QString machineName;
    QDateTime day;
    double workSeconds = 0;
    double processSeconds = 0;
    std::optional<double> count;
    CountFormat format;
};

struct ShiftRows {
    QMap<QString, CountFormat> formats;
    QList<ActiveMachine> machines; // active machines of the allowed units
    QList<MachineSummaryRow> rows;
};

struct ScrapSum {
    double count = 0;
    CountFormat format;
    QString machineId;
    QString partId;
    std::optional<QString> reason;
};

struct MachineSummaryLine {
    QString machineId;
    QString machineName;
    double workSeconds = 0;
    double processSeconds = 0;
    UnitTotals produced;
    UnitTotals scrap;
    UnitTotals good() const { return produced.minus(scrap); }
};

struct MachineSummary {
    QList<MachineSummaryLine> lines; // by machine name
    MachineSummaryLine total;        // machine id empty, name "TOPLAM"
};

// One shift definition over the part of the period it is valid in.
struct ShiftPeriod {
    Shift shift;
    QDate first;
    QDate last;
    friend bool operator==(const ShiftPeriod&, const ShiftPeriod&) = default;
};

// The definitions valid somewhere in [start, end], one period each, in the given order.
QList<ShiftPeriod> shiftPeriods(const QList<DatedShift>& definitions, const QDate& start, const QDate& end);

// Seconds of a duration text "[-]h:m:s[.f]"; null, fewer than three pieces give 0, an unreadable piece counts 0.
double _seconds(const RowValues& row, const QString& column);

// Machines, definitions, count formats, then one REPORT_SHIFT per shift period. A call that finds no data counts
// as no rows; when every call found none the marker error of the last one is raised.
QCoro::Task<ShiftRows> loadShiftRows(ReportRepository repository, QStringList types, QDate start, QDate end);

// Scrap of the machines over the days, grouped by machine, part and reason; no machines, no statement.
QCoro::Task<QList<ScrapSum>> loadScrapSums(AppDatabase& db, QStringList machineIds, QDate start, QDate end,
                                           QMap<QString, CountFormat> formats);

// loadScrapSums for the active machines of the shift rows, with their count formats.
QCoro::Task<QList<ScrapSum>> loadScrapOfShiftRows(AppDatabase& db, ShiftRows shiftRows, QDate start, QDate end);

QCoro::Task<MachineSummary> loadMachineSummary(ReportRepository repository, QStringList types, QDate start, QDate end);

MachineSummary computeMachineSummary(const QList<ActiveMachine>& machines, const QList<MachineSummaryRow>& rows,
                                     const QList<ScrapSum>& scrap);

// Whole hours, halves away from zero.
qint64 roundHours(double seconds);

} // namespace talvoro
