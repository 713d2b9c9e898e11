#include "data/lookup_repository.h"

#include "data/transaction_helpers.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QString insertStatement(const LookupList& l)
{
    return l.hasDecimals ? u"INSERT INTO %1 (%2, SIRA, DECIMALS) VALUES (:NAME, :SIRA, :DEC)"_s.arg(l.table, l.column)
                         : u"INSERT INTO %1 (%2, SIRA) VALUES (:NAME, :SIRA)"_s.arg(l.table, l.column);
}

QString setOrderAndDecimals(const LookupList& l)
{
    return l.hasDecimals ? u"SIRA = :SIRA, DECIMALS = :DEC"_s : u"SIRA = :SIRA"_s;
}

QVariantMap itemParams(const LookupItem& item, const QString& oldName = {})
{
    return {{u"NAME"_s, item.name}, {u"SIRA"_s, item.order}, {u"DEC"_s, item.decimals}, {u"OLD"_s, oldName}};
}

} // namespace

const LookupList& LookupList::units()
{
    static const LookupList list{u"Birimler"_s, u"units"_s, u"UNIT"_s, u"parts"_s, true, 16};
    return list;
}

const LookupList& LookupList::stopReasons()
{
    static const LookupList list{u"Duruş Nedenleri"_s, u"stop_reasons"_s, u"REASON"_s, u"stopnotes"_s, false, 30};
    return list;
}

const LookupList& LookupList::scrapReasons()
{
    static const LookupList list{u"Fire Nedenleri"_s, u"scrap_reasons"_s, u"REASON"_s, u"scrap"_s, false, 30};
    return list;
}

const QList<LookupList>& LookupList::all()
{
    static const QList<LookupList> lists{units(), stopReasons(), scrapReasons()};
    return lists;
}

QCoro::Task<QList<LookupItem>> LookupRepository::items(LookupList list)
{
    const QString sql =
        u"SELECT L.%1 AS NAME, L.SIRA%2, (SELECT COUNT(*) FROM %3 R WHERE R.%1 = L.%1) AS USED "
        "FROM %4 L ORDER BY L.SIRA, L.%1"_s.arg(list.column, list.hasDecimals ? u", L.DECIMALS"_s : QString(),
                                                list.referringTable, list.table);
    const Rows rows = co_await m_db.query(sql);
    QList<LookupItem> items;
    items.reserve(rows.size());
    for (const RowValues& row : rows) {
        items.append({row.str(u"NAME"_s), int(row.intOf(u"SIRA"_s)),
                      list.hasDecimals ? int(row.intOf(u"DECIMALS"_s)) : 0, int(row.intOf(u"USED"_s))});
    }
    co_return items;
}

QCoro::Task<void> LookupRepository::insert(LookupList list, LookupItem item)
{
    const QVariantMap p = itemParams(item);
    co_await m_db.execute(insertStatement(list), p);
}

QCoro::Task<void> LookupRepository::update(LookupList list, QString oldName, LookupItem item)
{
    const QVariantMap p = itemParams(item, oldName);
    if (item.name == oldName) {
        const QString sql =
            u"UPDATE %1 SET %2 WHERE %3 = :OLD"_s.arg(list.table, setOrderAndDecimals(list), list.column);
        co_await m_db.execute(sql, p);
        co_return;
    }

    DbTransaction tx = co_await m_db.transaction();
    std::exception_ptr failure;
    try {
        // Names that the server holds equal (letter case, trailing blanks, accents) are one key: inserting the new
        // one would collide with the entry itself, and deleting the old one would take the new one along. The
        // connection's collation is the columns' (utf8mb4_general_ci).
        const Rows sameKey = co_await tx.query(u"SELECT :OLD = :NAME AS SAME"_s, p);
        const bool inPlace = !sameKey.isEmpty() && sameKey.first().intOf(u"SAME"_s) == 1;
        const QString moveReferrers =
            u"UPDATE %1 SET %2 = :NAME WHERE %2 = :OLD"_s.arg(list.referringTable, list.column);
        if (inPlace) {
            const QString sql = u"UPDATE %1 SET %2 = :NAME, %3 WHERE %2 = :OLD"_s.arg(list.table, list.column,
                                                                                      setOrderAndDecimals(list));
            co_await tx.execute(sql, p);
            co_await tx.execute(moveReferrers, p);
        } else {
            // The new entry exists before its referrers move to it; the old one goes only after them.
            co_await tx.execute(insertStatement(list), p);
            co_await tx.execute(moveReferrers, p);
            const QString sql = u"DELETE FROM %1 WHERE %2 = :OLD"_s.arg(list.table, list.column);
            co_await tx.execute(sql, p);
        }
        co_await tx.commit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await rollbackAndRethrow(tx, failure);
}

QCoro::Task<void> LookupRepository::remove(LookupList list, QString name)
{
    const QVariantMap p{{u"NAME"_s, name}};
    const QString sql = u"DELETE FROM %1 WHERE %2 = :NAME"_s.arg(list.table, list.column);
    co_await m_db.execute(sql, p);
}

} // namespace talvoro
