#pragma once

#include "data/database.h"
#include "data/transaction_helpers.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// One editable list of names that other records refer to by name. Table and column names come only from the
// fixed descriptions below, never from input.
struct LookupList {
    QString title;
    QString table;
    QString column;         // the name column, also the referring column in `referringTable`
    QString referringTable; // whose records name entries of the list
    bool hasDecimals = false;
    int maxLength = 0; // longest name the edit dialog accepts

    static const LookupList& units();
    static const LookupList& stopReasons();
    static const LookupList& scrapReasons();
    // The lists of the lists tab, in its order.
    static const QList<LookupList>& all();
};

struct LookupItem {
    QString name;
    int order = 0;    // SIRA
    int decimals = 0; // 0 for a list without decimals
    int used = 0;     // records of the referring table that carry this name

    friend bool operator==(const LookupItem&, const LookupItem&) = default;
};

class LookupRepository {
public:
    explicit LookupRepository(AppDatabase& db) : m_db(db) {}

    // Entries with their use counts, by order number and then by name.
    QCoro::Task<QList<LookupItem>> items(LookupList list);
    QCoro::Task<void> insert(LookupList list, LookupItem item);
    // Changes order and decimals, or renames the entry and carries the records that use it along, in one
    // transaction. A new name equal to the old one under the column's collation (letter case, trailing blanks,
    // accents) is changed in place. A rename of an entry another client deleted or renamed meanwhile is refused
    // (RowGone with lookupEntryChanged).
    QCoro::Task<void> update(LookupList list, QString oldName, LookupItem item);
    // Refused with lookupInUseText, deleting nothing, while a record names the entry (counted at the delete, not
    // from a list read earlier). An entry already gone is left so.
    QCoro::Task<void> remove(LookupList list, QString name);

private:
    AppDatabase& m_db;
};

// What the deletion of an entry that `used` records name is refused with.
QString lookupInUseText(const QString& name, qint64 used);

// The lock order between a list's entries and the records that name them: the entry first, then the records. A
// deletion or rename locks its entry exclusively, then the records; a write of a record holds shared the entries it
// stores or replaces, then locks its own row. Neither can wait for the other while holding what the other needs, and
// an entry that a record being written names cannot go before the write ends.

// What a write that names an entry the list no longer holds is refused with.
QString lookupEntryMissing(const LookupList& list, const QString& name);

// What a change of an entry (a rename) that another client renamed or deleted meanwhile is refused with.
QString lookupEntryChanged(const LookupList& list, const QString& name);

// A statement of a new record's transaction, before the record is written: holds the entry until the transaction
// ends and refuses the write with lookupEntryMissing when the list does not hold it.
TxStatement holdLookupEntry(const LookupList& list, const QString& name);

// A stored row that names an entry of a list in the list's column.
struct LookupUser {
    QString table;
    QString keyColumn;
    QVariant key;
    QString missing; // what a change is refused with when the row is gone
    QString alive;   // what the row must also meet to count (a soft-deleted row is gone); may be empty
    // The entry the row named in the caller's list. A change that names it again leaves the row's entry alone: the
    // row keeps the entry it names when locked (another client may have renamed it since), whether listed or not.
    std::optional<QString> listed = std::nullopt;

    bool keepsStored(const std::optional<QString>& wanted) const { return listed && listed == wanted; }
};

// The start of a change of a stored row to name `wanted` (none: no entry), inside the writer's transaction: holds the
// entry the row names now and `wanted`, then locks the row. Refuses with the row's `missing` text when it is gone, and
// with lookupEntryMissing when the list does not hold `wanted`, unless `keepLeft` and the row names it already (a
// record may keep an entry that has left the list). When the row keeps its entry (LookupUser::keepsStored), only the
// entry it names now is held, and the change must leave the column as stored.
QCoro::Task<void> lockLookupUser(DbTransaction& tx, LookupList list, LookupUser row, std::optional<QString> wanted,
                                 bool keepLeft);

// lockLookupUser, then the statements of the change, in one transaction; any failure rolls all of it back.
QCoro::Task<void> changeLookupUser(AppDatabase& db, LookupList list, LookupUser row, std::optional<QString> wanted,
                                   bool keepLeft, QList<TxStatement> change);

} // namespace talvoro
