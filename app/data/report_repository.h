#pragma once

#include "core/count_coeff.h"
#include "core/shift.h"
#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// The marker text of a report procedure that found nothing for the range.
inline const QString kNoDataMarker = QStringLiteral("DATA BULUNMAMAKTADIR");

// The Shift of a vardiya row (a null name reads as empty, null times as 0).
Shift shiftOfRow(const RowValues& row);

// Every definition of vardiya by first day, then start text; a first day that is null or no date, or a last
// day that is present but no date, fails the whole load with RowFormatError.
QCoro::Task<QList<DatedShift>> loadShiftDefinitions(AppDatabase& db);

// One row of REPORT_SHIFT for the work reports.
struct ReportRow {
    QString machineId;
    QString machineName;
    std::optional<QDateTime> day;
    QString dayName;
    QString part;
    std::optional<double> count;
    CountFormat format;
    std::optional<double> average;
    std::optional<double> target;
    QString powerOn;
    QString processing;
    QString stop;
    std::optional<double> efficiency;

    static ReportRow fromRow(const RowValues& row, const CountFormat& format);
};

// Parts down, machines across.
struct CrossTable {
    struct Line {
        QString part;
        CountFormat format;
        QList<double> values; // one per machine column
    };
    QStringList machineNames;
    QList<Line> rows;
};

struct ActiveMachine {
    QString id;
    QString name;
    friend bool operator==(const ActiveMachine&, const ActiveMachine&) = default;
};

// The read-only queries of the reports. Nothing is cached; every call reads afresh.
class ReportRepository {
public:
    explicit ReportRepository(AppDatabase& db) : m_db(db) {}
    AppDatabase& database() const { return m_db; }

    // Definitions valid on the day; one without an end holds on every day from its first on.
    QCoro::Task<QList<Shift>> shifts(QDate date);
    // Every definition with its days (loadShiftDefinitions), for pages that lay shifts on a day themselves.
    QCoro::Task<QList<DatedShift>> shiftDefinitions();
    // The allowed types that have machines, once each, sorted. Each type is its own parameter.
    QCoro::Task<QStringList> machineTypes(QStringList allowedTypes);
    // Names of every machine of the unit, inactive ones too.
    QCoro::Task<QStringList> machineNames(QString unit);
    QCoro::Task<QList<ActiveMachine>> activeMachines(QString unit);
    // Every record of the machine on the day (MAKINA, SATIRNO, PARCA_KODU, PARCA_TANIMI, ZAMAN, SURE); a record
    // whose part is unknown to parts is kept with an empty PARCA_TANIMI.
    QCoro::Task<Rows> machineDetail(QString machineName, QDate day);
    // REPORT_SHIFT over the days in the window of minutes, the rows of exactly this unit.
    QCoro::Task<QList<ReportRow>> dailyReport(QDate first, QDate last, int startMinute, int endMinute, QString unit);
    // REPORT_CROSS_TABLE with machine names for its column keys; an empty result reads nothing more.
    QCoro::Task<CrossTable> crossTable(QDate first, QDate last);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
