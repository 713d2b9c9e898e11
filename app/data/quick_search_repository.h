#pragma once

#include "data/database.h"
#include "data/session.h"

#include <qcoro/qcorotask.h>

namespace talvoro {

// The lists the quick search offers. Holds only the database; catches no errors.
class QuickSearchRepository {
public:
    explicit QuickSearchRepository(AppDatabase& db) : m_db(db) {}

    // MACHINEID, MACHINETEXT, MACHINETYPE of the active machines of the allowed types, by text.
    QCoro::Task<Rows> machines(AclSqlList machineTypes);
    // PERSONELID, ADSOYAD, SICILNO, GOREV of the active people, by name.
    QCoro::Task<Rows> people();
    // PARTID, PARTTEXT of every part, by id.
    QCoro::Task<Rows> parts();

private:
    AppDatabase& m_db;
};

} // namespace talvoro
