/*
 * Each method sends one statement and awaits it: a clock reading or a stored procedure whose
 * result rows are dropped. Nothing is caught, so an error ends the method and reaches the awaiting
 * caller.
 */
#include "data/maintenance_repository.h"

#include "data/row_time.h"
#include "data/sql_params.h"

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<QDateTime> MaintenanceRepository::serverNow()
{
    const Rows rows = co_await m_db.query(u"SELECT NOW() AS N"_s);
    if (rows.isEmpty())
        throw RowFormatError(u"NOW() returned no row"_s);
    co_return dateTimeOf(rows.first(), u"N"_s);
}

QCoro::Task<void> MaintenanceRepository::repairHello(QDate first, QDate last)
{
    const QVariantMap params{{u"BASLA"_s, sqlDate(first)}, {u"BITIS"_s, sqlDate(last)}};
    co_await m_db.query(u"CALL REPAIR_HELLO(:BASLA, :BITIS, 0)"_s, params);
}

QCoro::Task<void> MaintenanceRepository::combinedMaintenance(QDate day, std::optional<int> hour)
{
    // Without an hour SAAT is bound as SQL NULL, which stays distinct from 0, the hour after
    // midnight.
    const QVariantMap params{{u"TARIH"_s, sqlDate(day)}, {u"SAAT"_s, hour ? QVariant(*hour) : QVariant()}};
    co_await m_db.query(u"CALL COMBINED_MAINTENANCE(:TARIH, :SAAT)"_s, params);
}

} // namespace talvoro
