#pragma once

#include "core/scrap_split.h"
#include "core/shift.h"
#include "data/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// One scrap record: a quantity of one part on one machine in one shift of a day.
struct ScrapEntry {
    qint64 id = 0;
    QString machineId;
    QString partId;
    QString shiftName;
    double quantity = 0;
    std::optional<QString> reason;
    std::optional<QString> note;
    QString userName;

    static ScrapEntry fromRow(const RowValues& row);
};

// One part's production on one machine in one shift of a day, as REPORT_SHIFT gives it.
struct ShiftProductionRow {
    QString machineId;
    QString partId;
    QString partText;
    double quantity = 0; // ADET2; 0 when it does not read
};

// Scrap records and their reasons. Holds only the database; catches no errors.
class ScrapRepository {
public:
    explicit ScrapRepository(AppDatabase& db) : m_db(db) {}

    QCoro::Task<QList<ScrapEntry>> forDay(QDate day);
    QCoro::Task<QStringList> reasons();
    // REPORT_SHIFT for one shift of the day, both dates the day (a shift into the next day is sent with an end
    // before its start). Rows without PARTID or ADET2 are left out. The procedure's "no data" failure passes
    // to the caller like any other (isNoDataError tells it apart).
    QCoro::Task<QList<ShiftProductionRow>> shiftProduction(QDate day, Shift shift);
    // One row per entry of `perShift`, in its order; all of them or none.
    QCoro::Task<void> insert(ShiftQuantities perShift, QDate day, QString machineId, QString partId,
                             std::optional<QString> reason, std::optional<QString> note, QString user);
    QCoro::Task<void> update(ScrapEntry entry, double quantity, std::optional<QString> reason,
                             std::optional<QString> note, QString user);
    // Copies the record into scrap_log with the deleting user, then deletes it; both or neither.
    QCoro::Task<void> deleteOne(qint64 id, QString user);

private:
    AppDatabase& m_db;
};

// REPORT_SHIFT's answer for a window without production ("DATA BULUNMAMAKTADIR").
bool isNoDataError(const std::exception& e);

} // namespace talvoro
