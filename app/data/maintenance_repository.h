#pragma once

#include "data/database.h"

#include <QDate>
#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// The maintenance procedures of the production database. Holds only the database; catches no errors.
class MaintenanceRepository {
public:
    explicit MaintenanceRepository(AppDatabase& db) : m_db(db) {}

    // The server's present moment (local wall clock); an unreadable answer throws RowFormatError.
    QCoro::Task<QDateTime> serverNow();
    // Completes the machines' missing hello records of every day from first to last.
    QCoro::Task<void> repairHello(QDate first, QDate last);
    // Recomputes the hourly summaries of one hour of the day, or of the whole day.
    QCoro::Task<void> combinedMaintenance(QDate day, std::optional<int> hour);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
