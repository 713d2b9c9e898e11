/*
 * Two independent calls on the database of the given repository: one reads the active machines,
 * the other registers access tags for a user. Neither keeps state or catches errors.
 */
#include "data/order_machines.h"

#include "core/acl.h"
#include "data/session.h"

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<QList<MachineEntry>> loadOrderMachines(WorkOrderRepository& repository)
{
    const Rows rows = co_await repository.database().query(
        u"SELECT MACHINEID, MACHINETEXT, MACHINETYPE FROM machines WHERE ACTIVE = 1 ORDER BY MACHINETYPE, MACHINETEXT"_s);
    QList<MachineEntry> out;
    // Appending keeps the server's order, so nothing is sorted here.
    for (const RowValues& row : rows)
        out.append({row.str(u"MACHINEID"_s), row.str(u"MACHINETEXT"_s), row.str(u"MACHINETYPE"_s)});
    co_return out;
}

QCoro::Task<void> registerWorkOrderRights(WorkOrderRepository& repository, QString userName)
{
    co_await Acl::updateTags(repository.database(), userName, u"İş Emirleri"_s, Acl::customerTags());
}

} // namespace talvoro
