#pragma once

#include "data/database.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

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
    // accents) is changed in place.
    QCoro::Task<void> update(LookupList list, QString oldName, LookupItem item);
    QCoro::Task<void> remove(LookupList list, QString name);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
