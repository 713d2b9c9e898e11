/*
 * Reads the part assignment journal and the machines' active parts, hands out stamps for new
 * operations, and brings derived data up to date after a change. Both history methods select
 * journal rows newest first and pass them to `groupAssignLog`, which joins rows of one user,
 * machine and stamp into an operation and links the undos. `newStamp` therefore has to keep a
 * user's stamps apart. Derived data is refreshed in two ways: `combine` recomputes given hours,
 * and `refreshLiveRow` fetches a machine's prepared row and stores it with the statement made by
 * `liveRowUpsert`.
 */
#include "data/assign_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "data/assign_statements.h"
#include "data/report_repository.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

using namespace assign_detail;

namespace {

// Column names cannot be bound as parameters and go into the SQL text, so a name with a space, a
// quote or a backtick is turned away here.
bool isSafeColumnName(const QString& name)
{
    static const QRegularExpression re(u"^[A-Za-z0-9_]{1,64}$"_s);
    return re.match(name).hasMatch();
}

} // namespace

std::optional<std::pair<QString, QVariantMap>> liveRowUpsert(const RowValues& row)
{
    // The first two lists grow together, so each column meets its own placeholder. Columns
    // MACHINEID and X give (`MACHINEID`, `X`) VALUES (:V0X, :V1X) and the single update
    // `X`=VALUES(`X`).
    QStringList names, placeholders, updates;
    QVariantMap params;
    const QStringList& columns = row.columns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        if (!isSafeColumnName(c))
            continue;
        const QString quoted = u'`' + c + u'`';
        // Numbered by the place in the full column list, so skipped columns leave gaps. The
        // closing X keeps :V1X from being the beginning of :V10X.
        const QString param = u"V%1X"_s.arg(i);
        names.append(quoted);
        placeholders.append(u':' + param);
        const auto v = row.value(c);
        // A column without a value is still bound, as an empty variant, so that the update also
        // replaces what an existing row held there.
        params.insert(param, v ? QVariant(*v) : QVariant());
        // MACHINEID tells which row is meant and is inserted but not updated.
        if (c.compare(u"MACHINEID"_s, Qt::CaseInsensitive) != 0)
            updates.append(quoted + u"=VALUES("_s + quoted + u')');
    }
    if (names.isEmpty())
        return std::nullopt;
    // Reached when MACHINEID is the only usable column. The clause may not be empty, and this
    // assignment leaves an existing row as it is.
    if (updates.isEmpty())
        updates.append(u"`MACHINEID`=VALUES(`MACHINEID`)"_s);
    const QString sql = u"INSERT INTO vclekran_vardiya ("_s + names.join(u", "_s) + u") VALUES ("_s
        + placeholders.join(u", "_s) + u") ON DUPLICATE KEY UPDATE "_s + updates.join(u", "_s);
    return std::make_pair(sql, params);
}

QCoro::Task<QDateTime> AssignRepository::serverNow()
{
    const Rows rows = co_await m_db.query(u"SELECT NOW() AS SIMDI"_s);
    std::optional<QDateTime> now;
    if (!rows.isEmpty())
        now = parseSqlDateTime(rows[0].value(u"SIMDI"_s));
    // Falls back to the local clock when the server's answer cannot be read; `newStamp` throws
    // instead.
    co_return now.value_or(Clock::now());
}

QCoro::Task<QDateTime> AssignRepository::newStamp(QString userName)
{
    const QVariantMap p{{u"USERNAME"_s, userName}};
    // With the server at 10:00:05 and the user's last stamp also 10:00:05, the result is 10:00:06;
    // a last stamp of 10:00:20 gives 10:00:21. Without earlier rows MAX is NULL and NOW() is
    // taken. An equal stamp on the same machine would merge two operations into one in
    // `groupAssignLog`.
    const Rows rows = co_await m_db.query(
        u"SELECT GREATEST(NOW(), IFNULL(MAX(ZAMANDAMGASI) + INTERVAL 1 SECOND, NOW())) AS DAMGA FROM "
        "partassignlog WHERE USERNAME=:USERNAME"_s,
        p);
    std::optional<QDateTime> stamp;
    if (!rows.isEmpty())
        stamp = parseSqlDateTime(rows[0].value(u"DAMGA"_s));
    if (!stamp)
        throw AppError(u"İşlem zaman damgası sunucudan okunamadı."_s);
    co_return *stamp;
}

QCoro::Task<ActivePart> AssignRepository::activePart(QString machineId)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId}};
    // A plain read without a lock, so the answer may be outdated by the time of a write; the
    // writes compare it again under their own lock.
    const Rows rows =
        co_await m_db.query(u"SELECT LASTPART, LASTKATSAYI FROM machines WHERE MACHINEID=:MACHINEID"_s, p);
    co_return activePartOf(rows);
}

QCoro::Task<void> AssignRepository::combine(QList<QDateTime> hours, std::function<void(double)> progress)
{
    const qsizetype n = hours.size();
    for (qsizetype i = 0; i < n; ++i) {
        // One call per hour, in list order; the minutes of an entry are not used. Four hours
        // report 0.25, 0.5, 0.75 and 1, while an empty list makes no call and reports nothing. An
        // exception leaves the remaining hours undone.
        const QVariantMap p{
            {u"TARIHIN"_s, sqlDate(hours[i].date())}, {u"SAATIN"_s, hours[i].time().hour()}, {u"DEBUG"_s, false}};
        co_await m_db.execute(u"CALL COMBINEDLOG(:TARIHIN, :SAATIN, :DEBUG)"_s, p);
        if (progress)
            progress(double(i + 1) / double(n));
    }
}

QCoro::Task<AssignHistory> AssignRepository::history(QDateTime from, QDateTime to, std::optional<QString> machineId,
                                                     std::optional<QString> userName)
{
    // The period includes `from` and excludes `to`. The LEFT JOIN keeps rows whose machine no
    // longer exists; `groupAssignLog` then shows the id as its text.
    QString sql = u"SELECT L.ID, L.USERNAME, L.MACHINEID, L.OLDPARTID, L.PARTID, L.OLDKATSAYI, L.KATSAYI, "
                  "L.STARTTIME, L.ENDTIME, L.ZAMANDAMGASI, M.MACHINETEXT FROM partassignlog L LEFT JOIN machines M "
                  "ON (L.MACHINEID = M.MACHINEID) WHERE L.ZAMANDAMGASI >= :T1 AND L.ZAMANDAMGASI < :T2 "_s;
    QVariantMap p{{u"T1"_s, sqlDateTime(from)}, {u"T2"_s, sqlDateTime(to)}};
    if (userName) {
        sql += u"AND L.USERNAME=:USERNAME "_s;
        p.insert(u"USERNAME"_s, *userName);
    }
    if (machineId) {
        sql += u"AND L.MACHINEID=:MACHINEID "_s;
        p.insert(u"MACHINEID"_s, *machineId);
    }
    // `linkUndos` relies on newest first. The limit counts journal rows, not operations, and cuts
    // off the oldest.
    sql += u"ORDER BY L.ZAMANDAMGASI DESC, L.ID LIMIT 2000"_s;
    const Rows rows = co_await m_db.query(sql, p);
    co_return groupAssignLog(rows);
}

QCoro::Task<AssignHistory> AssignRepository::userHistory(QDateTime from, QDateTime to, std::optional<QString> machineId,
                                                         QString userName)
{
    // Only operations that share a range and a pair of parts (either way round) with one of the user's rows can
    // reverse them or be reversed by them, however long the chain of undos; they come whole, as a partial one
    // would look like a reversal it is not.
    const QString columns = u"SELECT L.ID, L.USERNAME, L.MACHINEID, L.OLDPARTID, L.PARTID, L.OLDKATSAYI, L.KATSAYI, "
                            "L.STARTTIME, L.ENDTIME, L.ZAMANDAMGASI, M.MACHINETEXT FROM partassignlog L LEFT JOIN "
                            "machines M ON (L.MACHINEID = M.MACHINEID) "_s;
    const QString period = u"WHERE L.ZAMANDAMGASI >= :T1 AND L.ZAMANDAMGASI < :T2 "_s;
    const QString machine = machineId ? u"AND L.MACHINEID=:MACHINEID "_s : QString();
    const QString newestFirst = u"ORDER BY L.ZAMANDAMGASI DESC, L.ID LIMIT 2000"_s;
    // U is a row of the user, O one of somebody else. <=> also matches NULL with NULL, as in rows
    // without an old part. DISTINCT keeps the join from repeating a journal row that has several
    // matches, and the user's own rows are excluded because the first half of the union already
    // brings them.
    const QString partners =
        u"JOIN (SELECT DISTINCT O.USERNAME, O.MACHINEID, O.ZAMANDAMGASI FROM partassignlog O JOIN partassignlog U ON "
        "U.MACHINEID = O.MACHINEID AND U.STARTTIME <=> O.STARTTIME AND U.ENDTIME <=> O.ENDTIME AND ((U.PARTID <=> "
        "O.PARTID AND U.OLDPARTID <=> O.OLDPARTID) OR (U.PARTID <=> O.OLDPARTID AND U.OLDPARTID <=> O.PARTID)) "
        "WHERE U.USERNAME=:USERNAME AND U.ZAMANDAMGASI >= :T1 AND U.ZAMANDAMGASI < :T2 AND NOT (O.USERNAME <=> "
        ":USERNAME) AND O.ZAMANDAMGASI >= :T1 AND O.ZAMANDAMGASI < :T2) P ON P.USERNAME = L.USERNAME AND "
        "P.MACHINEID = L.MACHINEID AND P.ZAMANDAMGASI = L.ZAMANDAMGASI "_s;
    // The parentheses give each half its own order and limit, so partners cannot push out the
    // user's rows; together they may reach 4000. UNION ALL promises no order, hence the final
    // sort.
    const QString sql = u"("_s + columns + period + u"AND L.USERNAME=:USERNAME "_s + machine + newestFirst
        + u") UNION ALL ("_s + columns + partners + period + machine + newestFirst
        + u") ORDER BY ZAMANDAMGASI DESC, ID"_s;
    QVariantMap p{{u"T1"_s, sqlDateTime(from)}, {u"T2"_s, sqlDateTime(to)}, {u"USERNAME"_s, userName}};
    if (machineId)
        p.insert(u"MACHINEID"_s, *machineId);
    const Rows rows = co_await m_db.query(sql, p);
    co_return groupAssignLog(rows);
}
QCoro::Task<void> AssignRepository::refreshLiveRow(QString machineId)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId}};
    const Rows machine = co_await m_db.query(u"SELECT SERVER_IP FROM machines WHERE MACHINEID=:MACHINEID"_s, p);
    // Without a server address there is nothing to prepare the row with, and the live row stays as
    // it was.
    if (machine.isEmpty() || machine[0].str(u"SERVER_IP"_s).isEmpty())
        co_return;
    const QVariantMap call{{u"SERVERIP"_s, machine[0].str(u"SERVER_IP"_s)}, {u"DEBUG"_s, false}};
    const Rows rows = co_await m_db.query(u"CALL VCLEKRAN_PREPARE_VARDIYA(:SERVERIP, :DEBUG)"_s, call);
    // Points into `rows`, which must stay alive until the upsert is built.
    const RowValues* mine = nullptr;
    for (const RowValues& row : rows) {
        if (row.str(u"MACHINEID"_s) == machineId) {
            mine = &row;
            break;
        }
    }
    if (!mine)
        co_return;
    const auto upsert = liveRowUpsert(*mine);
    if (!upsert)
        co_return;
    co_await m_db.execute(upsert->first, upsert->second);
}

QCoro::Task<QStringList> AssignRepository::recentParts(QString userName)
{
    const QVariantMap p{{u"USERNAME"_s, userName}};
    // Grouping lists each part once, placed by its latest use: part A in rows 3 and 9 comes before
    // part B in row 7.
    const Rows rows = co_await m_db.query(
        u"SELECT PARTID FROM partassignlog WHERE USERNAME=:USERNAME GROUP BY PARTID ORDER BY MAX(ID) DESC LIMIT 6"_s,
        p);
    QStringList out;
    for (const RowValues& row : rows)
        out.append(row.str(u"PARTID"_s));
    co_return out;
}

QCoro::Task<QList<Shift>> AssignRepository::shifts(QDate date)
{
    // Awaited here rather than passing the task on, so that this local object lives until the
    // query is done.
    ReportRepository reports(m_db);
    co_return co_await reports.shifts(date);
}

} // namespace talvoro
