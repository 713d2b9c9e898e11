#include "data/quick_search_repository.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
QString machineSql(const AclSqlList& list)
{
    return u"SELECT MACHINEID, MACHINETEXT, MACHINETYPE FROM machines WHERE ACTIVE = 1 AND MACHINETYPE IN ("_s
        + list.placeholders + u") ORDER BY MACHINETEXT"_s;
}
} // namespace

QCoro::Task<Rows> QuickSearchRepository::machines(AclSqlList machineTypes)
{
    // A logged-in user always has a type; an empty list would make no valid IN condition.
    if (machineTypes.placeholders.isEmpty())
        co_return Rows{};
    const QString sql = machineSql(machineTypes);
    co_return co_await m_db.query(sql, machineTypes.params);
}

QCoro::Task<Rows> QuickSearchRepository::people()
{
    co_return co_await m_db.query(
        u"SELECT PERSONELID, ADSOYAD, SICILNO, GOREV FROM personel WHERE AKTIF = 1 ORDER BY ADSOYAD"_s);
}

QCoro::Task<Rows> QuickSearchRepository::parts()
{
    co_return co_await m_db.query(u"SELECT PARTID, PARTTEXT FROM parts ORDER BY PARTID"_s);
}

} // namespace talvoro
