/*
 * Runs the graphs page's SQL through one AppDatabase pointer, as coroutines that turn rows into
 * plain structs. Values from the caller are bound as parameters; the text joined into a statement
 * here is the placeholder list of the allowed types. Nothing is cached in the repository, so each
 * call queries anew.
 */
#include "data/graphs_repository.h"

#include "data/row_read.h"
#include "data/transaction_helpers.h"

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<QList<GraphMachine>> GraphsRepository::machines(AclSqlList allowedTypes)
{
    QList<GraphMachine> out;
    // An empty list would make no valid IN condition: a user without types sees no machine.
    if (allowedTypes.placeholders.isEmpty())
        co_return out;
    const QString sql =
        u"SELECT MACHINEID, MACHINETEXT, MACHINETYPE FROM machines WHERE ACTIVE = 1 AND MACHINETYPE IN ("_s
        + allowedTypes.placeholders + u") ORDER BY MACHINETEXT"_s;
    // The params come from the same AclSqlList as the placeholders in the IN list, so the two must
    // stay together.
    const Rows rows = co_await m_db->query(sql, allowedTypes.params);
    for (const RowValues& row : rows)
        out.append({row.str(u"MACHINEID"_s), row.str(u"MACHINETEXT"_s), row.str(u"MACHINETYPE"_s)});
    co_return out;
}

QCoro::Task<PartLooks> GraphsRepository::partLooks()
{
    const Rows rows = co_await m_db->query(u"SELECT PARTID, COLOR, COUNTDECIMALS, UNIT FROM parts"_s);
    PartLooks looks;
    for (const RowValues& row : rows)
        looks.formats.insert(row.str(u"PARTID"_s), CountFormat::ofRow(row));
    // A NULL colour is inserted as nullopt rather than read as the number 0, which would be a
    // colour of its own.
    for (const RowValues& row : rows)
        looks.colors.insert(row.str(u"PARTID"_s),
                            row.isNull(u"COLOR"_s) ? std::nullopt : std::optional<qint64>(row.intOf(u"COLOR"_s)));
    co_return looks;
}

// Taken by value: the coroutine's frame must own its arguments across suspensions, which also lets
// them be moved on.
QCoro::Task<std::optional<ProductionChartData>> GraphsRepository::production(PartFormats formats, QDateTime day,
                                                                             QString machineId, QString titleHead,
                                                                             PartColors colors, ChartPeriod period)
{
    co_return co_await loadProduction(std::move(formats), std::move(day), *m_db, std::move(machineId),
                                      std::move(titleHead), std::move(colors), period);
}

QCoro::Task<void> GraphsRepository::renameMachine(QString machineId, QString text)
{
    const QVariantMap params{{u"MACHINETEXT"_s, text}, {u"MACHINEID"_s, machineId}};
    co_await executeAlone(*m_db, u"UPDATE machines SET MACHINETEXT = :MACHINETEXT WHERE MACHINEID = :MACHINEID"_s,
                          params);
}

} // namespace talvoro
