#include "data/lookup_repository.h"

#include "core/errors.h"
#include "data/row_read.h"
#include "data/transaction_helpers.h"

#include <functional>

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

// Holds the entry `:KEY` shared until the transaction ends; no row when the list does not hold it.
QString holdEntryStatement(const LookupList& l)
{
    return u"SELECT %2 FROM %1 WHERE %2 = :KEY LOCK IN SHARE MODE"_s.arg(l.table, l.column);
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
    co_await executeAlone(m_db, insertStatement(list), p);
}

namespace {

// A rename to a name the list does not hold yet under the column's collation.
QCoro::Task<void> renameIn(LookupList list, QString oldName, QVariantMap p, DbTransaction& tx)
{
    // The entry before the records that name it, as a deletion takes them: a record written meanwhile with the old
    // name waits for the rename and is then refused, instead of keeping a name that has left the list.
    const QString lockOld = u"SELECT %2 FROM %1 WHERE %2 = :OLD FOR UPDATE"_s.arg(list.table, list.column);
    const Rows old = co_await tx.query(lockOld, p);
    // Gone: another client deleted or renamed it meanwhile, its records went with that, and a new entry under this
    // name would stand empty or bring a deleted one back.
    if (old.isEmpty())
        throw RowGone(lookupEntryChanged(list, oldName));
    // Names that the server holds equal (letter case, trailing blanks, accents) are one key: inserting the new one
    // would collide with the entry itself, and deleting the old one would take the new one along. The connection's
    // collation is the columns' (utf8mb4_general_ci).
    const Rows sameKey = co_await tx.query(u"SELECT :OLD = :NAME AS SAME"_s, p);
    const bool inPlace = !sameKey.isEmpty() && sameKey.first().intOf(u"SAME"_s) == 1;
    const QString moveReferrers = u"UPDATE %1 SET %2 = :NAME WHERE %2 = :OLD"_s.arg(list.referringTable, list.column);
    if (inPlace) {
        const QString sql =
            u"UPDATE %1 SET %2 = :NAME, %3 WHERE %2 = :OLD"_s.arg(list.table, list.column, setOrderAndDecimals(list));
        co_await tx.execute(sql, p);
        co_await tx.execute(moveReferrers, p);
        co_return;
    }
    // The new entry exists before its referrers move to it; the old one goes only after them.
    co_await tx.execute(insertStatement(list), p);
    co_await tx.execute(moveReferrers, p);
    const QString sql = u"DELETE FROM %1 WHERE %2 = :OLD"_s.arg(list.table, list.column);
    co_await tx.execute(sql, p);
}

QCoro::Task<void> removeIn(LookupList list, QString name, DbTransaction& tx)
{
    const QVariantMap p{{u"NAME"_s, name}};
    // The entry first, then the records that name it (shared, and their gap with them): none can come in between the
    // count and the delete, and a writer holding the entry is waited for.
    const QString lock = u"SELECT %2 FROM %1 WHERE %2 = :NAME FOR UPDATE"_s.arg(list.table, list.column);
    const Rows entry = co_await tx.query(lock, p);
    if (entry.isEmpty())
        co_return;
    const QString count =
        u"SELECT COUNT(*) AS USED FROM %1 WHERE %2 = :NAME LOCK IN SHARE MODE"_s.arg(list.referringTable, list.column);
    const Rows users = co_await tx.query(count, p);
    const qint64 used = users.isEmpty() ? 0 : users.first().intOf(u"USED"_s);
    if (used > 0)
        throw AppError(lookupInUseText(name, used));
    const QString sql = u"DELETE FROM %1 WHERE %2 = :NAME"_s.arg(list.table, list.column);
    co_await tx.execute(sql, p);
}

} // namespace

QCoro::Task<void> LookupRepository::update(LookupList list, QString oldName, LookupItem item)
{
    const QVariantMap p = itemParams(item, oldName);
    if (item.name == oldName) {
        const QString sql =
            u"UPDATE %1 SET %2 WHERE %3 = :OLD"_s.arg(list.table, setOrderAndDecimals(list), list.column);
        co_await executeAlone(m_db, sql, p);
        co_return;
    }
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(renameIn, list, oldName, p);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<void> LookupRepository::remove(LookupList list, QString name)
{
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(removeIn, list, name);
    co_await inOneTransaction(m_db, change);
}

QString lookupInUseText(const QString& name, qint64 used)
{
    return u"\"%1\" %2 kayıtta kullanılıyor, silinemez."_s.arg(name, QString::number(used));
}

namespace {

// What an entry of the list is called in a sentence.
QString entryWord(const LookupList& list)
{
    return list.table == LookupList::units().table      ? u"Birim"_s
        : list.table == LookupList::stopReasons().table ? u"Duruş nedeni"_s
                                                        : u"Fire nedeni"_s;
}

} // namespace

QString lookupEntryMissing(const LookupList& list, const QString& name)
{
    return u"%1 \"%2\" listede yok; silinmiş olabilir."_s.arg(entryWord(list), name);
}

QString lookupEntryChanged(const LookupList& list, const QString& name)
{
    return u"%1 \"%2\" listede yok; bu arada adı değiştirilmiş ya da silinmiş olabilir."_s.arg(entryWord(list), name);
}

TxStatement holdLookupEntry(const LookupList& list, const QString& name)
{
    return {holdEntryStatement(list), {{u"KEY"_s, name}}, lookupEntryMissing(list, name)};
}

QCoro::Task<void> lockLookupUser(DbTransaction& tx, LookupList list, LookupUser row, std::optional<QString> wanted,
                                 bool keepLeft)
{
    const QString also = row.alive.isEmpty() ? QString() : u" AND "_s + row.alive;
    const QString read = u"SELECT %3 FROM %1 WHERE %2 = :KEY%4"_s.arg(row.table, row.keyColumn, list.column, also);
    const QVariantMap key{{u"KEY"_s, row.key}};
    const QString hold = holdEntryStatement(list);
    // What the row names now is read unlocked, so that its entry is held before the row, in the order of a deletion.
    const Rows before = co_await tx.query(read, key);
    const std::optional<QString> current = before.isEmpty() ? std::nullopt : optionalStr(before.first(), list.column);
    // A change that keeps the row's entry asks nothing of the list: the row keeps what it names when locked.
    const bool keep = row.keepsStored(wanted);
    if (current && (keep || current != wanted)) {
        const QVariantMap entry{{u"KEY"_s, *current}};
        co_await tx.query(hold, entry);
    }
    bool listed = true;
    if (wanted && !keep) {
        const QVariantMap entry{{u"KEY"_s, *wanted}};
        const Rows held = co_await tx.query(hold, entry);
        listed = !held.isEmpty();
    }
    const Rows stored = co_await tx.query(read + u" FOR UPDATE"_s, key);
    if (stored.isEmpty())
        throw RowGone(row.missing); // the caller's list is stale there
    if (!listed && !(keepLeft && optionalStr(stored.first(), list.column) == wanted))
        throw AppError(lookupEntryMissing(list, *wanted));
}

namespace {

QCoro::Task<void> changeLookupUserIn(LookupList list, LookupUser row, std::optional<QString> wanted, bool keepLeft,
                                     QList<TxStatement> change, DbTransaction& tx)
{
    co_await lockLookupUser(tx, list, row, wanted, keepLeft);
    co_await executeStatements(change, tx);
}

} // namespace

QCoro::Task<void> changeLookupUser(AppDatabase& db, LookupList list, LookupUser row, std::optional<QString> wanted,
                                   bool keepLeft, QList<TxStatement> change)
{
    const std::function<QCoro::Task<void>(DbTransaction&)> changing =
        std::bind_front(changeLookupUserIn, list, row, wanted, keepLeft, change);
    co_await inOneTransaction(db, changing);
}

} // namespace talvoro
