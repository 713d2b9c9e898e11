#include "data/assign_repository.h"
#include "data/report_repository.h"

#include "core/clock.h"
#include "core/count_coeff.h"
#include "core/errors.h"
#include "data/row_time.h"
#include "data/transaction_helpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kEpochText = u"1970-01-01 00:00:00"_s;

const QString kJournalInsert =
    u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, STARTTIME, "
    "ENDTIME, ZAMANDAMGASI) VALUES (:USERNAME, :MACHINEID, :OLDPARTID, :PARTID, :OLDKATSAYI, :KATSAYI, "
    ":STARTTIME, :ENDTIME, :ZAMANDAMGASI)"_s;

const QString kRecodeHead = u" SET PARTID=:PARTID, KATSAYI=IFNULL(:KATSAYI, KATSAYI) WHERE MACHINEID=:MACHINEID "
                            "AND TARIH BETWEEN :D1 AND :D2 AND TIMEID >= :STARTTIME AND TIMEID <= :ENDTIME"_s;
// Runs read both NULL and '' as "no part": an empty old part matches both, or such records could never be
// re-coded and every run over them would fail as "changed meanwhile".
const QString kOldPart = u" AND PARTID <=> :OLD_PARTID"_s;
const QString kNoOldPart = u" AND (PARTID IS NULL OR PARTID = '')"_s;

// The runs of a machine in one pass over the index and a second one with lookups: records are first summed
// per time bucket; a bucket whose records all share one part and one non-null coefficient is a single item
// (its records lie at most bucket width - 1 <= GAP seconds apart, so none of them starts a run), other buckets
// give their records one by one. The run split then looks at a few thousand items instead of every record, with
// the same comparisons (the column's collation, null-safe part, plain coefficient equality, whole seconds).
const QString kRunsSql =
    u"SELECT PARTID, KATSAYI, MIN(S) AS S, MAX(E) AS E, SUM(N) AS N FROM (SELECT PARTID, KATSAYI, S, E, N, "
    "SUM(YENI) OVER (ORDER BY S, I) AS GRUP FROM (SELECT PARTID, KATSAYI, S, E, N, I, IF(PARTID <=> LAG(PARTID) "
    "OVER W AND KATSAYI = LAG(KATSAYI) OVER W AND TIMESTAMPDIFF(SECOND, LAG(E) OVER W, S) <= :GAP, 0, 1) AS YENI "
    "FROM (SELECT IF(X.H, X.P, M.PARTID) AS PARTID, IF(X.H, X.K, M.KATSAYI) AS KATSAYI, IF(X.H, X.S, M.TIMEID) AS "
    "S, IF(X.H, X.E, M.TIMEID) AS E, IF(X.H, X.N, 1) AS N, IF(X.H, 0, M.INDEXALANI) AS I FROM mylog M "
    "STRAIGHT_JOIN (SELECT TO_SECONDS(TIMEID) DIV :BUCKET AS B, MIN(TIMEID) AS S, MAX(TIMEID) AS E, COUNT(*) AS N, "
    "MIN(INDEXALANI) AS FIRSTID, MIN(PARTID) AS P, MIN(KATSAYI) AS K, (COUNT(PARTID) = 0 OR (COUNT(PARTID) = "
    "COUNT(*) AND MIN(PARTID) = MAX(PARTID))) AND COUNT(KATSAYI) = COUNT(*) AND MIN(KATSAYI) = MAX(KATSAYI) AND "
    "(COUNT(*) = 1 OR :GAP >= 0) AS H FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND "
    "TIMEID BETWEEN :T1 AND :T2 GROUP BY B) X ON X.B = TO_SECONDS(M.TIMEID) DIV :BUCKET WHERE "
    "M.MACHINEID=:MACHINEID AND M.TARIH BETWEEN :D1 AND :D2 AND M.TIMEID BETWEEN :T1 AND :T2 AND (NOT X.H OR "
    "M.INDEXALANI = X.FIRSTID)) R WINDOW W AS (ORDER BY S, I)) A) B GROUP BY GRUP, PARTID, KATSAYI ORDER BY S, "
    "GRUP"_s;

// Widest time bucket of the runs statement: wide enough that a month of 10 s records gives a few thousand
// items, narrow enough that the buckets around part changes give few records one by one.
constexpr qint64 kRunBucketSeconds = 600;

const QString kLastOtherInWindow =
    u"SELECT MAX(TIMEID) AS T FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID "
    "BETWEEN :T1 AND :T2 AND NOT (PARTID <=> :PARTID)"_s;
const QString kLastOtherBefore =
    u"SELECT MAX(TIMEID) AS T FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID "
    ">= :T1 AND TIMEID < :T2 AND NOT (PARTID <=> :PARTID)"_s;
const QString kFirstOtherAfter =
    u"SELECT MIN(TIMEID) AS T FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID "
    "> :T1 AND TIMEID <= :T2 AND NOT (PARTID <=> :PARTID)"_s;

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant coeffOrNull(const std::optional<double>& coeff)
{
    return coeff ? QVariant(*coeff) : QVariant();
}

// The day range that lets the server use the (MACHINEID, TARIH, TIMEID) index.
QString dayBefore(const QDateTime& t)
{
    return sqlDate(t.addSecs(-86400).date());
}

QString dayAfter(const QDateTime& t)
{
    return sqlDate(t.addSecs(86400).date());
}

QVariantMap journalParams(const QString& user, const QString& machine, const QString& oldPart, const QString& newPart,
                          const QVariant& oldCoeff, const QVariant& newCoeff, const QString& start, const QString& end,
                          const QDateTime& stamp)
{
    return {{u"USERNAME"_s, user},   {u"MACHINEID"_s, machine},   {u"OLDPARTID"_s, textOrNull(oldPart)},
            {u"PARTID"_s, newPart},  {u"OLDKATSAYI"_s, oldCoeff}, {u"KATSAYI"_s, newCoeff},
            {u"STARTTIME"_s, start}, {u"ENDTIME"_s, end},         {u"ZAMANDAMGASI"_s, sqlDateTime(stamp)}};
}

QString recodeStatement(const QString& table, const QString& oldPartId, const CoeffMatch& match)
{
    QString sql = u"UPDATE "_s + table + kRecodeHead + (oldPartId.isEmpty() ? kNoOldPart : kOldPart);
    if (match.matchesNull)
        sql += u" AND KATSAYI IS NULL"_s;
    else if (match.value)
        sql += u" AND KATSAYI = :OLD_KATSAYI"_s;
    return sql;
}

QVariantMap windowParams(const QString& machine, const QDateTime& t1, const QDateTime& t2)
{
    return {{u"MACHINEID"_s, machine},
            {u"D1"_s, dayBefore(t1)},
            {u"D2"_s, dayAfter(t2)},
            {u"T1"_s, sqlDateTime(t1)},
            {u"T2"_s, sqlDateTime(t2)}};
}

PartRun runOfRow(const RowValues& row, const QDateTime& from, const QDateTime& to)
{
    PartRun r;
    r.partId = row.str(u"PARTID"_s);
    r.start = parseSqlDateTime(row.value(u"S"_s)).value_or(from);
    r.end = parseSqlDateTime(row.value(u"E"_s)).value_or(to);
    r.rowCount = row.intOf(u"N"_s);
    if (!row.isNull(u"KATSAYI"_s))
        r.coeff = row.dbl(u"KATSAYI"_s);
    return r;
}

bool differs(const std::optional<double>& coeff, double k)
{
    return !coeff || std::isnan(*coeff) || *coeff != k;
}

bool activePartInForce(const ActivePart& active, const QString& partId, double coeff, bool keepCoeffOfPart)
{
    return active.partId == partId && (keepCoeffOfPart || active.coeff == coeff);
}

QString timeText(const QDateTime& t)
{
    return t.toString(u"dd.MM.yyyy HH:mm:ss"_s);
}

AppError recordsChanged(const QString& machineId, const QDateTime& start, const QDateTime& end)
{
    return AppError(
        u"%1 makinesinin %2 – %3 arasındaki kayıtları bu arada değişmiş; bu aralıkta hiçbir kayıt "
        "güncellenmedi. Listeyi yenileyip tekrar deneyin."_s.arg(machineId, timeText(start), timeText(end)));
}

// The machine's active part as another client left it, for a refusal that tells what is in force now.
AppError activePartChanged(const QString& machineId, const ActivePart& now, const QString& tail)
{
    const QString current = now.partId.isEmpty() ? u"aktif iş yok"_s : now.partId + u" ×"_s + formatCoeff(now.coeff);
    return AppError(u"%1 makinesinin aktif işi bu arada değişmiş (şimdi %2). "_s.arg(machineId, current) + tail);
}

// Whether a write of the active part under `rule` writes over the row `now` it found under lock; refuses another
// part than the one shown.
bool writesActivePart(const ActivePart& now, const QString& machineId, const QString& partId, double coeff,
                      ActivePartRule rule)
{
    switch (rule) {
    case ActivePartRule::assign:
        return !activePartInForce(now, partId, coeff, false);
    case ActivePartRule::assignKeepingCoeff:
        return !activePartInForce(now, partId, coeff, true);
    case ActivePartRule::coeffOfShownPart:
        if (now.partId != partId)
            throw activePartChanged(machineId, now, u"Pencereyi kapatıp yeniden açın."_s);
        break;
    case ActivePartRule::coeffIfActive:
        break;
    }
    return now.partId == partId && differs(now.coeff, coeff);
}

const QString kLockActivePart = u"SELECT LASTPART, LASTKATSAYI FROM machines WHERE MACHINEID=:MACHINEID FOR UPDATE"_s;

bool isSafeColumnName(const QString& name)
{
    static const QRegularExpression re(u"^[A-Za-z0-9_]{1,64}$"_s);
    return re.match(name).hasMatch();
}

QList<std::pair<QDateTime, QDateTime>> spansOf(const QList<PartRun>& runs)
{
    QList<std::pair<QDateTime, QDateTime>> spans;
    for (const auto& r : runs)
        spans.append({r.start, r.end});
    return spans;
}

QList<PartRun> runsToRecode(const QList<PartBlock>& blocks, double k)
{
    QList<PartRun> out;
    for (const auto& b : blocks)
        for (const auto& r : b.runs)
            if (differs(r.coeff, k))
                out.append(r);
    return out;
}

QList<PartBlock> blocksOfPart(const QList<PartBlock>& blocks, const QString& partId)
{
    QList<PartBlock> out;
    for (const auto& b : blocks)
        if (!b.runs.isEmpty() && b.runs.first().partId == partId)
            out.append(b);
    return out;
}

ActivePart activePartOf(const Rows& rows)
{
    ActivePart a;
    if (!rows.isEmpty()) {
        a.partId = rows[0].str(u"LASTPART"_s);
        a.coeff = rows[0].dbl(u"LASTKATSAYI"_s);
    }
    return a;
}

// When a later operation in the journal since the operation's stamp reverses it: the stamp of that reversal.
std::optional<QDateTime> undoneAt(const AssignHistory& since, const AssignOp& op)
{
    for (const std::shared_ptr<AssignOp>& stored : since)
        if (stored->userName == op.userName && stored->stamp == op.stamp && stored->undoneBy)
            return stored->undoneBy->stamp;
    return std::nullopt;
}

} // namespace

std::optional<std::pair<QString, QVariantMap>> liveRowUpsert(const RowValues& row)
{
    QStringList names, placeholders, updates;
    QVariantMap params;
    const QStringList& columns = row.columns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        if (!isSafeColumnName(c))
            continue;
        const QString quoted = u'`' + c + u'`';
        const QString param = u"V%1X"_s.arg(i);
        names.append(quoted);
        placeholders.append(u':' + param);
        const auto v = row.value(c);
        params.insert(param, v ? QVariant(*v) : QVariant());
        if (c.compare(u"MACHINEID"_s, Qt::CaseInsensitive) != 0)
            updates.append(quoted + u"=VALUES("_s + quoted + u')');
    }
    if (names.isEmpty())
        return std::nullopt;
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
    co_return now.value_or(Clock::now());
}

QCoro::Task<QDateTime> AssignRepository::newStamp(QString userName)
{
    const QVariantMap p{{u"USERNAME"_s, userName}};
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
    const Rows rows =
        co_await m_db.query(u"SELECT LASTPART, LASTKATSAYI FROM machines WHERE MACHINEID=:MACHINEID"_s, p);
    co_return activePartOf(rows);
}

QCoro::Task<void> AssignRepository::setActivePart(QString machineId, QString oldPartId, QString newPartId,
                                                  std::optional<double> oldCoeff, std::optional<double> newCoeff,
                                                  QDateTime stamp, QString userName)
{
    // The journal row and the change it records stand or fall together, and the row read under lock is the one
    // replaced: another client's assignment since the caller's read is refused, not reverted.
    DbTransaction tx = co_await m_db.transaction();
    std::exception_ptr failure;
    try {
        const ActivePart now = co_await lockMachine(tx, machineId);
        if (now.partId != oldPartId || (oldCoeff && now.coeff != *oldCoeff))
            throw activePartChanged(machineId, now, u"Aktif iş değiştirilmedi."_s);
        co_await setActivePartIn(tx, machineId, oldPartId, newPartId, oldCoeff, newCoeff, stamp, userName);
        co_await tx.commit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await rollbackAndRethrow(tx, failure);
}

QCoro::Task<bool> AssignRepository::assignActivePart(QString machineId, QString partId, double coeff,
                                                     bool keepCoeffOfPart, QDateTime stamp, QString userName,
                                                     ChangeAccount* account)
{
    // A plain read first: a machine already on the part writes nothing and opens no transaction.
    const ActivePart seen = co_await activePart(machineId);
    if (activePartInForce(seen, partId, coeff, keepCoeffOfPart))
        co_return false;
    const ActivePartRule rule = keepCoeffOfPart ? ActivePartRule::assignKeepingCoeff : ActivePartRule::assign;
    const bool written = co_await writeActivePart(machineId, partId, coeff, rule, stamp, userName, account);
    co_return written;
}

QCoro::Task<bool> AssignRepository::writeActivePart(QString machineId, QString partId, double coeff,
                                                    ActivePartRule rule, QDateTime stamp, QString userName,
                                                    ChangeAccount* account)
{
    // Decided on the row locked for the write: the journal names the part and coefficient really replaced.
    DbTransaction tx = co_await m_db.transaction();
    bool written = false;
    std::exception_ptr failure;
    try {
        const ActivePart now = co_await lockMachine(tx, machineId);
        if (writesActivePart(now, machineId, partId, coeff, rule)) {
            // A part assigned anew must still be one of the list: the collector would count under a code nobody
            // can describe or give a target.
            if (rule == ActivePartRule::assign || rule == ActivePartRule::assignKeepingCoeff)
                co_await requirePart(tx, partId);
            co_await setActivePartIn(tx, machineId, now.partId, partId, now.coeff, coeff, stamp, userName);
            written = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await rollbackAndRethrow(tx, failure);
    ChangeAccount* entered = written ? account : nullptr;
    const QList<QDateTime> noHours;
    co_await commitInto(tx, entered, noHours);
    if (written && account)
        ++account->activeDone;
    co_return written;
}

QCoro::Task<ActivePart> AssignRepository::lockMachine(DbTransaction& tx, QString machineId)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId}};
    const Rows rows = co_await tx.query(kLockActivePart, p);
    co_return activePartOf(rows);
}

QCoro::Task<void> AssignRepository::requirePart(DbTransaction& tx, QString partId)
{
    // A column outside the code's index: the row itself is locked, so a deletion waits at its first lock, not after
    // its use check, which would hold the gap the re-coded records go into.
    const QVariantMap p{{u"PARTID"_s, partId}};
    const Rows rows =
        co_await tx.query(u"SELECT PARTID, PARTTEXT FROM parts WHERE PARTID=:PARTID LOCK IN SHARE MODE"_s, p);
    if (rows.isEmpty())
        throw AppError(u"İş kodu bulunamadı; silinmiş olabilir."_s);
}

QCoro::Task<void> AssignRepository::setActivePartIn(DbTransaction& tx, QString machineId, QString oldPartId,
                                                    QString newPartId, std::optional<double> oldCoeff,
                                                    std::optional<double> newCoeff, QDateTime stamp, QString userName)
{
    const QVariantMap journal =
        journalParams(userName, machineId, oldPartId, newPartId, newCoeff ? coeffOrNull(oldCoeff) : QVariant(),
                      coeffOrNull(newCoeff), kEpochText, kEpochText, stamp);
    const QVariantMap machine{
        {u"PARTID"_s, newPartId}, {u"KATSAYI"_s, coeffOrNull(newCoeff)}, {u"MACHINEID"_s, machineId}};
    co_await tx.execute(kJournalInsert, journal);
    co_await tx.execute(
        u"UPDATE machines SET LASTPART=:PARTID, LASTKATSAYI=IFNULL(:KATSAYI, LASTKATSAYI) WHERE MACHINEID=:MACHINEID"_s,
        machine);
}

QCoro::Task<quint64> AssignRepository::changeRange(QString machineId, QDateTime start, QDateTime end, QString oldPartId,
                                                   QString newPartId, CoeffMatch oldCoeff,
                                                   std::optional<double> newCoeff, QDateTime stamp, QString userName,
                                                   WriteChecks checks, ChangeAccount* account)
{
    // One unit: the two record tables never disagree and the journal holds no change that did not happen.
    DbTransaction tx = co_await m_db.transaction();
    quint64 n = 0;
    std::exception_ptr failure;
    try {
        co_await lockMachine(tx, machineId);
        if (checks.partExists)
            co_await requirePart(tx, newPartId);
        n = co_await recodeIn(tx, machineId, start, end, oldPartId, newPartId, oldCoeff, newCoeff, stamp, userName,
                              checks.recordsExpected);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await rollbackAndRethrow(tx, failure);
    const QList<QDateTime> hours = hoursOf({{start, end}});
    co_await commitInto(tx, account, hours);
    if (account) {
        ++account->groupsDone;
        account->recordsDone += n;
    }
    co_return n;
}

QCoro::Task<quint64> AssignRepository::recodeIn(DbTransaction& tx, QString machineId, QDateTime start, QDateTime end,
                                                QString oldPartId, QString newPartId, CoeffMatch oldCoeff,
                                                std::optional<double> newCoeff, QDateTime stamp, QString userName,
                                                bool recordsExpected)
{
    // Without a new coefficient the records keep theirs, so their old one does not narrow the change.
    if (!newCoeff)
        oldCoeff = CoeffMatch();
    const QString startText = sqlDateTime(start);
    const QString endText = sqlDateTime(end);
    const QVariantMap journal = journalParams(userName, machineId, oldPartId, newPartId, coeffOrNull(oldCoeff.value),
                                              coeffOrNull(newCoeff), startText, endText, stamp);
    QVariantMap recodeParams{{u"PARTID"_s, newPartId},    {u"KATSAYI"_s, coeffOrNull(newCoeff)},
                             {u"MACHINEID"_s, machineId}, {u"D1"_s, dayBefore(start)},
                             {u"D2"_s, dayAfter(end)},    {u"STARTTIME"_s, startText},
                             {u"ENDTIME"_s, endText}};
    if (!oldPartId.isEmpty())
        recodeParams.insert(u"OLD_PARTID"_s, oldPartId);
    if (oldCoeff.value && !oldCoeff.matchesNull)
        recodeParams.insert(u"OLD_KATSAYI"_s, *oldCoeff.value);
    const QString mylogSql = recodeStatement(u"mylog"_s, oldPartId, oldCoeff);
    const QString dailySql = recodeStatement(u"mylogdaily"_s, oldPartId, oldCoeff);

    co_await tx.execute(kJournalInsert, journal);
    const ExecResult changed = co_await tx.execute(mylogSql, recodeParams);
    if (recordsExpected && changed.affectedRows == 0)
        throw recordsChanged(machineId, start, end);
    co_await tx.execute(dailySql, recodeParams);
    co_return changed.affectedRows;
}

QCoro::Task<void> AssignRepository::combine(QList<QDateTime> hours, std::function<void(double)> progress)
{
    const qsizetype n = hours.size();
    for (qsizetype i = 0; i < n; ++i) {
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
    const QString partners =
        u"JOIN (SELECT DISTINCT O.USERNAME, O.MACHINEID, O.ZAMANDAMGASI FROM partassignlog O JOIN partassignlog U ON "
        "U.MACHINEID = O.MACHINEID AND U.STARTTIME <=> O.STARTTIME AND U.ENDTIME <=> O.ENDTIME AND ((U.PARTID <=> "
        "O.PARTID AND U.OLDPARTID <=> O.OLDPARTID) OR (U.PARTID <=> O.OLDPARTID AND U.OLDPARTID <=> O.PARTID)) "
        "WHERE U.USERNAME=:USERNAME AND U.ZAMANDAMGASI >= :T1 AND U.ZAMANDAMGASI < :T2 AND NOT (O.USERNAME <=> "
        ":USERNAME) AND O.ZAMANDAMGASI >= :T1 AND O.ZAMANDAMGASI < :T2) P ON P.USERNAME = L.USERNAME AND "
        "P.MACHINEID = L.MACHINEID AND P.ZAMANDAMGASI = L.ZAMANDAMGASI "_s;
    const QString sql = u"("_s + columns + period + u"AND L.USERNAME=:USERNAME "_s + machine + newestFirst
        + u") UNION ALL ("_s + columns + partners + period + machine + newestFirst
        + u") ORDER BY ZAMANDAMGASI DESC, ID"_s;
    QVariantMap p{{u"T1"_s, sqlDateTime(from)}, {u"T2"_s, sqlDateTime(to)}, {u"USERNAME"_s, userName}};
    if (machineId)
        p.insert(u"MACHINEID"_s, *machineId);
    const Rows rows = co_await m_db.query(sql, p);
    co_return groupAssignLog(rows);
}

QCoro::Task<QList<QDateTime>> AssignRepository::undo(AssignOp op, QDateTime stamp, QString userName,
                                                     ChangeAccount* account)
{
    if (const std::optional<QString> refusal = op.undoRefusal())
        throw AppError(*refusal); // before anything is written
    const QList<AssignLogRow> ranges = op.rangeRows();
    const std::optional<AssignLogRow> a = op.activePartRow();
    QList<std::pair<QDateTime, QDateTime>> spans;
    quint64 records = 0;
    const QVariantMap key{
        {u"MACHINEID"_s, op.machineId}, {u"STAMP"_s, sqlDateTime(op.stamp)}, {u"USERNAME"_s, op.userName}};
    // The check and the reversal are one unit. The machine's row is locked first, as every writer of its journal,
    // records and active part does: another client's undo of the same operation waits here until this one has
    // ended, then finds it undone, and an assignment on the machine waits without holding a lock this one needs.
    DbTransaction tx = co_await m_db.transaction();
    std::exception_ptr failure;
    try {
        const ActivePart now = co_await lockMachine(tx, op.machineId);
        co_await lockOperationRows(tx, key);
        const Rows since = co_await tx.query(
            u"SELECT ID, USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, STARTTIME, ENDTIME, "
            "ZAMANDAMGASI FROM partassignlog WHERE MACHINEID=:MACHINEID AND ZAMANDAMGASI >= :STAMP ORDER BY "
            "ZAMANDAMGASI DESC, ID"_s,
            key);
        if (const std::optional<QDateTime> undone = undoneAt(groupAssignLog(since), op))
            throw AppError(undoneNotice(*undone));
        for (const AssignLogRow& r : ranges) {
            const QDateTime start = *r.start;
            const QDateTime end = r.end.value_or(start);
            const CoeffMatch match(r.coeff);
            const quint64 n = co_await recodeIn(tx, op.machineId, start, end, r.partId, r.oldPartId, match, r.oldCoeff,
                                                stamp, userName, false);
            records += n;
            spans.append({start, end});
        }
        // The row is held since the first statement: the active part is still the one read then.
        if (a && now.partId == a->partId && (!a->coeff || now.coeff == *a->coeff))
            co_await setActivePartIn(tx, op.machineId, a->partId, a->oldPartId, a->coeff, a->oldCoeff, stamp, userName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await rollbackAndRethrow(tx, failure);
    const QList<QDateTime> hours = hoursOf(spans);
    co_await commitInto(tx, account, hours);
    if (account) {
        ++account->groupsDone;
        account->recordsDone += records;
    }
    co_return hours;
}

QCoro::Task<void> AssignRepository::lockOperationRows(DbTransaction& tx, QVariantMap key)
{
    // Found by a plain read and locked by their primary keys: a locking read by the stamp would take the index's
    // gap after it, and every journal write of every machine would wait behind this undo.
    const Rows found = co_await tx.query(u"SELECT ID FROM partassignlog WHERE MACHINEID=:MACHINEID AND "
                                         "ZAMANDAMGASI=:STAMP AND IFNULL(USERNAME, '')=:USERNAME"_s,
                                         key);
    if (found.isEmpty())
        co_return;
    QVariantMap ids;
    QStringList names;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString name = u"ID"_s + QString::number(i);
        names << u':' + name;
        // As numbers: quoted, the keys would not be looked up in the primary key and the lock would take every row.
        ids.insert(name, QVariant(qlonglong(found[i].intOf(u"ID"_s))));
    }
    const QString lock = u"SELECT ID FROM partassignlog WHERE ID IN ("_s + names.join(u", "_s) + u") FOR UPDATE"_s;
    co_await tx.query(lock, ids);
}

QCoro::Task<qint64> AssignRepository::undoCount(AssignOp op)
{
    qint64 total = 0;
    const QList<AssignLogRow> ranges = op.rangeRows();
    for (const AssignLogRow& r : ranges) {
        const QDateTime start = *r.start;
        const QDateTime end = r.end.value_or(start);
        const QVariantMap p{
            {u"MACHINEID"_s, op.machineId},       {u"D1"_s, dayBefore(start)},      {u"D2"_s, dayAfter(end)},
            {u"STARTTIME"_s, sqlDateTime(start)}, {u"ENDTIME"_s, sqlDateTime(end)}, {u"PARTID"_s, r.partId},
            {u"KATSAYI"_s, coeffOrNull(r.coeff)}};
        const Rows rows = co_await m_db.query(
            u"SELECT COUNT(*) AS ADET FROM mylog WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND "
            "TIMEID >= :STARTTIME AND TIMEID <= :ENDTIME AND PARTID=:PARTID AND (:KATSAYI IS NULL OR KATSAYI = "
            ":KATSAYI)"_s,
            p);
        if (!rows.isEmpty())
            total += rows[0].intOf(u"ADET"_s);
    }
    co_return total;
}

QCoro::Task<QList<PartRun>> AssignRepository::runs(QString machineId, QDateTime start, QDateTime end,
                                                   std::optional<qint64> splitGapSeconds)
{
    QVariantMap p = windowParams(machineId, start, end);
    const qint64 gap = splitGapSeconds ? *splitGapSeconds : start.secsTo(end) + 1;
    p.insert(u"GAP"_s, gap);
    p.insert(u"BUCKET"_s, std::clamp<qint64>(gap + 1, 1, kRunBucketSeconds));
    const Rows rows = co_await m_db.query(kRunsSql, p);
    QList<PartRun> out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out.append(runOfRow(row, start, end));
    co_return out;
}

QCoro::Task<std::optional<QDateTime>> AssignRepository::otherPartTime(QString sql, QString machineId, QDateTime t1,
                                                                      QDateTime t2, QVariant partId)
{
    QVariantMap p = windowParams(machineId, t1, t2);
    p.insert(u"PARTID"_s, partId);
    const Rows rows = co_await m_db.query(sql, p);
    std::optional<QDateTime> t;
    if (!rows.isEmpty())
        t = parseSqlDateTime(rows[0].value(u"T"_s));
    co_return t;
}

QCoro::Task<QList<PartRun>> AssignRepository::activeBlock(QString machineId, QString partId, QDateTime start,
                                                          QDateTime end)
{
    // An empty part is compared as the empty text here, as the page passes it.
    const std::optional<QDateTime> lastOther =
        co_await otherPartTime(kLastOtherInWindow, machineId, start, end, QVariant(partId));
    const QList<PartRun> all = co_await runs(machineId, lastOther.value_or(start), end);
    QList<PartRun> out;
    for (const PartRun& r : all)
        if (r.partId == partId)
            out.append(r);
    co_return out;
}

QCoro::Task<QList<PartBlock>> AssignRepository::blocksIn(QString machineId, QDateTime from, QDateTime to,
                                                         QDateTime minDate, QDateTime now)
{
    const QDateTime lookBack = minDate.addSecs(-604800);
    const QList<PartRun> windowRuns = co_await runs(machineId, from, to);
    QList<QList<PartRun>> groups = groupRunsByPart(windowRuns);
    if (groups.isEmpty())
        co_return QList<PartBlock>();
    const QString p0 = groups.first().first().partId;
    const QString pl = groups.last().first().partId;

    const std::optional<QDateTime> before =
        co_await otherPartTime(kLastOtherBefore, machineId, lookBack, from, textOrNull(p0));
    const QDateTime s = before.value_or(lookBack);
    const std::optional<QDateTime> after = co_await otherPartTime(kFirstOtherAfter, machineId, to, now, textOrNull(pl));
    const QDateTime e = after.value_or(now);

    if (groups.size() == 1) {
        const QList<PartRun> whole = co_await runs(machineId, s, e);
        groups[0] = trimRunsToPart(whole, p0);
    } else {
        const QDateTime firstEnd = groups.first().last().end;
        const QDateTime lastStart = groups.last().first().start;
        const QList<PartRun> head = co_await runs(machineId, s, firstEnd);
        const QList<PartRun> tail = co_await runs(machineId, lastStart, e);
        groups.first() = trimRunsToPart(head, p0);
        groups.last() = trimRunsToPart(tail, pl);
    }

    bool open = false;
    if (!after) {
        const ActivePart active = co_await activePart(machineId);
        open = active.partId == pl;
    }

    QList<PartBlock> blocks;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].isEmpty() || groups[i].first().partId.isEmpty())
            continue;
        PartBlock b;
        b.runs = groups[i];
        b.open = open && i == groups.size() - 1;
        blocks.append(b);
    }
    co_return blocks;
}

QCoro::Task<void> AssignRepository::recodeRuns(QString machineId, QString partId, QList<PartRun> runs, double coeff,
                                               QDateTime stamp, QString userName, ChangeAccount* account)
{
    if (account)
        account->groupsTotal += int(runs.size());
    const WriteChecks checks{true, false};
    for (const PartRun& r : runs) {
        // Each run is its own commit: what stands is in the account before the next one can fail.
        const CoeffMatch old = CoeffMatch::ofRun(r);
        co_await changeRange(machineId, r.start, r.end, partId, partId, old, coeff, stamp, userName, checks, account);
    }
}

QCoro::Task<QList<QDateTime>> AssignRepository::setActiveCoeff(QString machineId, QString partId, QDateTime start,
                                                               double coeff, QString userName, ChangeAccount* account)
{
    const QDateTime stamp = co_await newStamp(userName);
    // Checked on the locked row even when the coefficient is in force: the block re-coded is that of the part the
    // caller showed, never one another client has assigned since.
    co_await writeActivePart(machineId, partId, coeff, ActivePartRule::coeffOfShownPart, stamp, userName, account);
    const QDateTime now = co_await serverNow();
    const QList<PartRun> block = co_await activeBlock(machineId, partId, start, now);
    QList<PartRun> recoded;
    for (const PartRun& r : block)
        if (differs(r.coeff, coeff))
            recoded.append(r);
    co_await recodeRuns(machineId, partId, recoded, coeff, stamp, userName, account);
    if (account)
        account->complete = true;
    co_return hoursOf(spansOf(recoded));
}

QCoro::Task<QList<QDateTime>> AssignRepository::setBlockCoeff(QString machineId, QString partId, QDateTime from,
                                                              QDateTime to, QDateTime minDate, double coeff,
                                                              QString userName, ChangeAccount* account)
{
    QDateTime now = co_await serverNow();
    const QList<PartBlock> first = co_await blocksIn(machineId, from, to, minDate, now);
    QList<PartBlock> blocks = blocksOfPart(first, partId);
    for (const PartBlock& b : blocks)
        if (b.start() < minDate)
            throw AppError(partId + u" bloğu yetkinizin izin verdiği tarihten önce başlıyor."_s);

    const QDateTime stamp = co_await newStamp(userName);
    bool anyOpen = false;
    for (const PartBlock& b : blocks)
        anyOpen = anyOpen || b.open;
    if (anyOpen) {
        // Read on the locked row: a part another client has assigned since the blocks were read keeps its
        // coefficient, and the blocks read again below no longer count this one as open.
        co_await writeActivePart(machineId, partId, coeff, ActivePartRule::coeffIfActive, stamp, userName, account);
        now = co_await serverNow();
        const QList<PartBlock> again = co_await blocksIn(machineId, from, to, minDate, now);
        blocks = blocksOfPart(again, partId);
    }
    const QList<PartRun> changed = runsToRecode(blocks, coeff);
    co_await recodeRuns(machineId, partId, changed, coeff, stamp, userName, account);
    if (account)
        account->complete = true;
    co_return hoursOf(spansOf(changed));
}

QCoro::Task<void> AssignRepository::refreshLiveRow(QString machineId)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId}};
    const Rows machine = co_await m_db.query(u"SELECT SERVER_IP FROM machines WHERE MACHINEID=:MACHINEID"_s, p);
    if (machine.isEmpty() || machine[0].str(u"SERVER_IP"_s).isEmpty())
        co_return;
    const QVariantMap call{{u"SERVERIP"_s, machine[0].str(u"SERVER_IP"_s)}, {u"DEBUG"_s, false}};
    const Rows rows = co_await m_db.query(u"CALL VCLEKRAN_PREPARE_VARDIYA(:SERVERIP, :DEBUG)"_s, call);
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
    ReportRepository reports(m_db);
    co_return co_await reports.shifts(date);
}

} // namespace talvoro
