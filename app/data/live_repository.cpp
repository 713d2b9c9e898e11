/*
 * Reads what the live page shows for one user, with the user name or screen id bound as a named
 * parameter in each query. Most methods hand the database rows on unchanged and let a failed query
 * reach the awaiting caller. Two do more: one turns a failure into a plain false, and one folds
 * its rows into groups through a free function that needs no database. The calls share only the
 * database reference, so they can run in whatever order the page wants.
 */
#include "data/live_repository.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QList<ScreenGroup> groupScreenRows(const Rows& rows)
{
    // Each row looks for its id among the groups built so far, so rows of one screen need not be
    // adjacent. Rows (A, 1), (B, 2), (A, 3) give A with 1 and 3, then B with 2. A repeated machine
    // is kept twice, and no rows give an empty list.
    QList<ScreenGroup> groups;
    for (const RowValues& row : rows) {
        const QString id = row.str(u"EKRANID"_s);
        const QString machine = row.str(u"MACHINEID"_s);
        auto it = std::find_if(groups.begin(), groups.end(), [&id](const ScreenGroup& g) { return g.id == id; });
        if (it == groups.end())
            groups.append(ScreenGroup{id, {machine}});
        else
            it->machineIds.append(machine);
    }
    return groups;
}

QCoro::Task<Rows> LiveRepository::userSettings(QString userName)
{
    const QVariantMap p{{u"USERNAME"_s, userName}};
    co_return co_await m_db.query(
        u"SELECT SHOW_PARTID, SHOW_PARTTEXT, UPDATE_INTERVAL, SHOW_TARGETDURATION, SHOW_UNIT from users "
        "WHERE USERNAME=:USERNAME"_s,
        p);
}

QCoro::Task<bool> LiveRepository::showWorkOrder(QString userName)
{
    bool on = false;
    try {
        const QVariantMap p{{u"USERNAME"_s, userName}};
        const Rows rows = co_await m_db.query(u"SELECT SHOW_WORKORDER FROM users WHERE USERNAME=:USERNAME"_s, p);
        on = !rows.isEmpty() && rows.first().intOf(u"SHOW_WORKORDER"_s) == 1;
    } catch (...) {
        // Catches everything, a failed query included, so the caller can't tell an error from a
        // setting that is off.
        on = false;
    }
    co_return on;
}

QCoro::Task<Rows> LiveRepository::screens(QString userName)
{
    const QVariantMap p{{u"USERID"_s, userName}};
    // The inner join drops machines that are not active before counting, so a screen left with
    // none yields no row rather than an ADET of 0.
    co_return co_await m_db.query(
        u"SELECT EKRANID, COUNT(*) AS ADET FROM ekranlar E JOIN machines M ON (E.MACHINEID = M.MACHINEID AND "
        "M.ACTIVE = TRUE) WHERE USERID =:USERID GROUP BY EKRANID ORDER BY EKRANID"_s,
        p);
}

QCoro::Task<Rows> LiveRepository::screenMachines(QString userName)
{
    const QVariantMap p{{u"USERID"_s, userName}};
    // The left join keeps a machine whose LASTPART has no entry in parts: PARCA then falls back to
    // the LASTPART value itself, while PARTID and TARGETDURATION come back null.
    co_return co_await m_db.query(
        u"SELECT EKRANID, E.MACHINEID, IFNULL(MACHINETEXT, E.MACHINEID) AS MACHINETEXT, IFNULL(P.PARTTEXT, "
        "M.LASTPART) AS PARCA, P.PARTID, P.TARGETDURATION FROM ekranlar E JOIN machines M ON (E.MACHINEID = "
        "M.MACHINEID AND M.ACTIVE = TRUE) LEFT JOIN parts P ON (M.LASTPART = P.PARTID) WHERE USERID = :USERID "
        "ORDER BY EKRANID, MACHINETEXT"_s,
        p);
}

QCoro::Task<QList<ScreenGroup>> LiveRepository::screenGroups(QString userName)
{
    const QString sql = u"SELECT E.EKRANID, E.MACHINEID FROM ekranlar E JOIN machines M ON (E.MACHINEID = M.MACHINEID"
                        " AND M.ACTIVE = TRUE) WHERE USERID = :USERID ORDER BY EKRANID, MACHINETEXT"_s;
    const QVariantMap params{{u"USERID"_s, userName}};
    const Rows rows = co_await m_db.query(sql, params);
    co_return groupScreenRows(rows);
}

QCoro::Task<Rows> LiveRepository::shiftView(QString userName, QString screenId)
{
    const QVariantMap p{{u"USERID"_s, userName}, {u"EKRANID"_s, screenId}};
    co_return co_await m_db.query(u"CALL VCLEKRAN_VARDIYA(:USERID, :EKRANID)"_s, p);
}

} // namespace talvoro
