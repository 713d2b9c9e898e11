#include "data/assign_repository.h"

#include "core/count_coeff.h"
#include "core/errors.h"
#include "data/assign_statements.h"
#include "data/transaction_helpers.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

using namespace assign_detail;

namespace {

const QString kEpochText = u"1970-01-01 00:00:00"_s;

const QString kJournalInsert =
    u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, STARTTIME, "
    "ENDTIME, ZAMANDAMGASI) VALUES (:USERNAME, :MACHINEID, :OLDPARTID, :PARTID, :OLDKATSAYI, :KATSAYI, "
    ":STARTTIME, :ENDTIME, :ZAMANDAMGASI)"_s;

// Runs read both NULL and '' as "no part": an empty old part matches both, or such records could never be
// re-coded and every run over them would fail as "changed meanwhile".
const QString kOldPart = u" AND PARTID <=> :OLD_PARTID"_s;
const QString kNoOldPart = u" AND (PARTID IS NULL OR PARTID = '')"_s;

// Named: an undo's question has just named the code it gives back, and an assignment may name any of the list.
AppError partGone(const QString& partId)
{
    return AppError(partId + u" iş kodu bulunamadı; silinmiş olabilir."_s);
}

QVariantMap journalParams(const QString& user, const QString& machine, const QString& oldPart, const QString& newPart,
                          const QVariant& oldCoeff, const QVariant& newCoeff, const QString& start, const QString& end,
                          const QDateTime& stamp)
{
    return {{u"USERNAME"_s, user},   {u"MACHINEID"_s, machine},   {u"OLDPARTID"_s, textOrNull(oldPart)},
            {u"PARTID"_s, newPart},  {u"OLDKATSAYI"_s, oldCoeff}, {u"KATSAYI"_s, newCoeff},
            {u"STARTTIME"_s, start}, {u"ENDTIME"_s, end},         {u"ZAMANDAMGASI"_s, sqlDateTime(stamp)}};
}

// The days (TARIH) that the records of [start, end] of the machine carry in either record table, by a plain read. A
// record's day may be a day off its time, so the days around the range are looked at.
QCoro::Task<QList<QDate>> recordDays(DbTransaction& tx, QString machineId, QDateTime start, QDateTime end)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId},
                        {u"D1"_s, dayBefore(start)},
                        {u"D2"_s, dayAfter(end)},
                        {u"STARTTIME"_s, sqlDateTime(start)},
                        {u"ENDTIME"_s, sqlDateTime(end)}};
    const QString where = u" WHERE MACHINEID=:MACHINEID AND TARIH BETWEEN :D1 AND :D2 AND TIMEID >= :STARTTIME AND "
                          "TIMEID <= :ENDTIME"_s;
    const Rows rows = co_await tx.query(
        u"SELECT DISTINCT TARIH FROM mylog"_s + where + u" UNION SELECT DISTINCT TARIH FROM mylogdaily"_s + where, p);
    QList<QDate> days;
    for (const RowValues& row : rows)
        days.append(QDate::fromString(row.str(u"TARIH"_s).left(10), Qt::ISODate));
    co_return days;
}

// The index each record table keeps on (MACHINEID, TARIH, TIMEID, ...), by table, found by its columns among the
// first three of each index's (`rows`: information_schema.STATISTICS): a site's database made by its collecting
// service names its indexes its own way. An index an administrator took out of use (IGNORED on MariaDB, not
// IS_VISIBLE on MySQL) fails a hint that names it with error 1176, so it does not count; those columns exist on some
// servers only, so they are read where the row has them. Of several, the first by name. A table without one is left
// out.
QHash<QString, QString> machineTimeIndexesOf(const Rows& rows)
{
    const QStringList columns{u"MACHINEID"_s, u"TARIH"_s, u"TIMEID"_s};
    QHash<QString, int> inPlace; // table and index: how many of the three columns it has in their places
    QSet<QString> outOfUse;
    for (const RowValues& row : rows) {
        const QString key = row.str(u"TABLE_NAME"_s).toLower() + u'\n' + row.str(u"INDEX_NAME"_s);
        if (row.str(u"IGNORED"_s) == u"YES"_s || row.str(u"IS_VISIBLE"_s) == u"NO"_s)
            outOfUse.insert(key);
        const qint64 seq = row.intOf(u"SEQ_IN_INDEX"_s);
        if (seq >= 1 && seq <= 3 && row.str(u"COLUMN_NAME"_s).compare(columns[seq - 1], Qt::CaseInsensitive) == 0)
            ++inPlace[key];
    }
    QHash<QString, QString> indexes;
    for (auto it = inPlace.cbegin(); it != inPlace.cend(); ++it) {
        if (it.value() != 3 || outOfUse.contains(it.key()))
            continue;
        const QString table = it.key().section(u'\n', 0, 0);
        const QString index = it.key().section(u'\n', 1);
        const auto found = indexes.constFind(table);
        if (found == indexes.cend() || index.compare(*found, Qt::CaseInsensitive) < 0)
            indexes.insert(table, index);
    }
    return indexes;
}

QCoro::Task<QHash<QString, QString>> machineTimeIndexes(DbTransaction& tx)
{
    const Rows rows = co_await tx.query(
        u"SELECT * FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN ('mylog', "
        "'mylogdaily') AND SEQ_IN_INDEX <= 3"_s);
    co_return machineTimeIndexesOf(rows);
}

// The re-coding of the range's records in `table`, on the days they carry, each named as an equality: the
// (MACHINEID, TARIH, TIMEID) index is then read by day and time, and the statement locks the range's own records and
// the next record after each day's part of the range, not every record of the machine in the days around it. Where
// the range reaches the machine's newest record, that next-key lock takes the gap after it: the collector's next
// record of the machine waits for the commit. The index is named (`index`, as machineTimeIndexes found it): on a small
// or freshly loaded table the server would rather scan, and lock, all of it. Without one the statement goes unhinted.
std::pair<QString, QVariantMap> recodeStatement(const QString& table, const QString& index,
                                                const QList<QDate>& recordDays, const QString& oldPartId,
                                                const CoeffMatch& match)
{
    QStringList days;
    QVariantMap params;
    for (const QDate& d : recordDays) {
        const QString name = u"DAY"_s + QString::number(days.size());
        days << u':' + name;
        params.insert(name, sqlDate(d));
    }
    QString escaped = index;
    escaped.replace(u'`', u"``"_s);
    const QString hint = index.isEmpty() ? QString() : u" FORCE INDEX (`"_s + escaped + u"`)"_s;
    QString sql = u"UPDATE "_s + table + hint
        + u" SET PARTID=:PARTID, KATSAYI=IFNULL(:KATSAYI, KATSAYI) WHERE MACHINEID=:MACHINEID AND TARIH IN ("_s
        + days.join(u", "_s) + u") AND TIMEID >= :STARTTIME AND TIMEID <= :ENDTIME"_s
        + (oldPartId.isEmpty() ? kNoOldPart : kOldPart);
    if (match.matchesNull)
        sql += u" AND KATSAYI IS NULL"_s;
    else if (match.value)
        sql += u" AND KATSAYI = :OLD_KATSAYI"_s;
    return {sql, params};
}

bool activePartInForce(const ActivePart& active, const QString& partId, double coeff, bool keepCoeffOfPart)
{
    return active.partId == partId && (keepCoeffOfPart || active.coeff == coeff);
}

QString timeText(const QDateTime& t)
{
    return t.toString(u"dd.MM.yyyy HH:mm:ss"_s);
}

AppError recordsChanged(const QString& machineText, const QDateTime& start, const QDateTime& end)
{
    return AppError(
        u"%1 makinasının %2 – %3 arasındaki kayıtları bu arada değişmiş; bu aralıkta hiçbir kayıt "
        "güncellenmedi. Listeyi yenileyip tekrar deneyin."_s.arg(machineText, timeText(start), timeText(end)));
}

// The machine's active part as another client left it, for a refusal that tells what is in force now.
AppError activePartChanged(const LockedMachine& machine, const QString& tail)
{
    const ActivePart& now = machine.active;
    const QString current = now.partId.isEmpty() ? u"aktif iş yok"_s : now.partId + u" ×"_s + formatCoeff(now.coeff);
    return AppError(u"%1 makinasının aktif işi bu arada değişmiş (şimdi %2). "_s.arg(machine.text, current) + tail);
}

// Whether a write of the active part under `rule` writes over the row `now` it found under lock; refuses another
// part than the one shown.
bool writesActivePart(const LockedMachine& machine, const QString& partId, double coeff, ActivePartRule rule)
{
    const ActivePart& now = machine.active;
    switch (rule) {
    case ActivePartRule::assign:
        return !activePartInForce(now, partId, coeff, false);
    case ActivePartRule::assignKeepingCoeff:
        return !activePartInForce(now, partId, coeff, true);
    case ActivePartRule::coeffOfShownPart:
        if (now.partId != partId)
            throw activePartChanged(machine, u"Pencereyi kapatıp yeniden açın."_s);
        break;
    case ActivePartRule::coeffIfActive:
        break;
    }
    return now.partId == partId && differs(now.coeff, coeff);
}

const QString kLockActivePart = u"SELECT LASTPART, LASTKATSAYI, IFNULL(NULLIF(MACHINETEXT, ''), MACHINEID) AS "
                                "MACHINETEXT FROM machines WHERE MACHINEID=:MACHINEID FOR UPDATE"_s;

} // namespace

QCoro::Task<void> AssignRepository::setActivePart(QString machineId, QString oldPartId, QString newPartId,
                                                  std::optional<double> oldCoeff, std::optional<double> newCoeff,
                                                  QDateTime stamp, QString userName)
{
    return inOneTransaction(m_db,
                            std::bind_front(&AssignRepository::replaceActivePartIn, this, std::move(machineId),
                                            std::move(oldPartId), std::move(newPartId), oldCoeff, newCoeff,
                                            std::move(stamp), std::move(userName)));
}

QCoro::Task<void> AssignRepository::replaceActivePartIn(QString machineId, QString oldPartId, QString newPartId,
                                                        std::optional<double> oldCoeff, std::optional<double> newCoeff,
                                                        QDateTime stamp, QString userName, DbTransaction& tx)
{
    // The journal row and the change it records stand or fall together, and the row read under lock is the one
    // replaced: another client's assignment since the caller's read is refused, not reverted.
    const LockedMachine machine = co_await lockMachine(tx, machineId);
    const ActivePart& now = machine.active;
    if (now.partId != oldPartId || (oldCoeff && now.coeff != *oldCoeff))
        throw activePartChanged(machine, u"Aktif iş değiştirilmedi."_s);
    co_await setActivePartIn(tx, machineId, oldPartId, newPartId, oldCoeff, newCoeff, stamp, userName);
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
    const std::function<QCoro::Task<TxWrites>(DbTransaction&)> change =
        std::bind_front(&AssignRepository::writeActivePartIn, this, machineId, partId, coeff, rule, stamp, userName);
    const TxCommit<TxWrites> commit = std::bind_front(commitWritesInto, account);
    const TxWrites written = co_await inOneTransaction<TxWrites>(m_db, change, commit);
    co_return written.active > 0;
}

QCoro::Task<TxWrites> AssignRepository::writeActivePartIn(QString machineId, QString partId, double coeff,
                                                          ActivePartRule rule, QDateTime stamp, QString userName,
                                                          DbTransaction& tx)
{
    // Decided on the row locked for the write: the journal names the part and coefficient really replaced.
    const LockedMachine machine = co_await lockMachine(tx, machineId);
    const ActivePart& now = machine.active;
    TxWrites writes;
    if (writesActivePart(machine, partId, coeff, rule)) {
        // A part assigned anew must still be one of the list: the collector would count under a code nobody can
        // describe or give a target.
        if (rule == ActivePartRule::assign || rule == ActivePartRule::assignKeepingCoeff)
            co_await requirePart(tx, partId);
        co_await setActivePartIn(tx, machineId, now.partId, partId, now.coeff, coeff, stamp, userName);
        writes.active = 1;
    }
    co_return writes;
}

QCoro::Task<LockedMachine> AssignRepository::lockMachine(DbTransaction& tx, QString machineId)
{
    const QVariantMap p{{u"MACHINEID"_s, machineId}};
    const Rows rows = co_await tx.query(kLockActivePart, p);
    LockedMachine machine{activePartOf(rows), machineId};
    if (!rows.isEmpty())
        machine.text = rows[0].str(u"MACHINETEXT"_s);
    co_return machine;
}

QCoro::Task<void> AssignRepository::requirePart(DbTransaction& tx, QString partId)
{
    // Locked by its primary key, as a deletion locks it: by the code's index the two would take the index entry and
    // the row the other way round and meet in a deadlock. The key is found by a plain read, and the locked row must
    // still carry the code (another client may have deleted or renamed it meanwhile).
    const QVariantMap p{{u"PARTID"_s, partId}};
    const Rows found = co_await tx.query(u"SELECT INDEXALANI FROM parts WHERE PARTID=:PARTID"_s, p);
    if (found.isEmpty())
        throw partGone(partId);
    const QVariantMap key{{u"INDEXALANI"_s, QVariant(qlonglong(found[0].intOf(u"INDEXALANI"_s)))},
                          {u"PARTID"_s, partId}};
    const Rows locked = co_await tx.query(
        u"SELECT PARTID FROM parts WHERE INDEXALANI=:INDEXALANI AND PARTID=:PARTID LOCK IN SHARE MODE"_s, key);
    if (locked.isEmpty())
        throw partGone(partId);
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
    const std::function<QCoro::Task<TxWrites>(DbTransaction&)> change =
        std::bind_front(&AssignRepository::changeRangeIn, this, machineId, start, end, oldPartId, newPartId, oldCoeff,
                        newCoeff, stamp, userName, checks);
    const TxCommit<TxWrites> commit = std::bind_front(commitWritesInto, account);
    const TxWrites written = co_await inOneTransaction<TxWrites>(m_db, change, commit);
    co_return written.records;
}

QCoro::Task<TxWrites> AssignRepository::changeRangeIn(QString machineId, QDateTime start, QDateTime end,
                                                      QString oldPartId, QString newPartId, CoeffMatch oldCoeff,
                                                      std::optional<double> newCoeff, QDateTime stamp, QString userName,
                                                      WriteChecks checks, DbTransaction& tx)
{
    // One unit: the two record tables never disagree and the journal holds no change that did not happen.
    const LockedMachine machine = co_await lockMachine(tx, machineId);
    if (checks.partExists)
        co_await requirePart(tx, newPartId);
    const quint64 n =
        co_await recodeIn(tx, machineId, start, end, oldPartId, newPartId, oldCoeff, newCoeff, stamp, userName);
    if (checks.recordsExpected && n == 0)
        throw recordsChanged(machine.text, start, end);
    co_return TxWrites{1, n, 0, hoursOf({{start, end}})};
}

QCoro::Task<quint64> AssignRepository::recodeIn(DbTransaction& tx, QString machineId, QDateTime start, QDateTime end,
                                                QString oldPartId, QString newPartId, CoeffMatch oldCoeff,
                                                std::optional<double> newCoeff, QDateTime stamp, QString userName)
{
    // Without a new coefficient the records keep theirs, so their old one does not narrow the change.
    if (!newCoeff)
        oldCoeff = CoeffMatch();
    const QString startText = sqlDateTime(start);
    const QString endText = sqlDateTime(end);
    const QVariantMap journal = journalParams(userName, machineId, oldPartId, newPartId, coeffOrNull(oldCoeff.value),
                                              coeffOrNull(newCoeff), startText, endText, stamp);
    co_await tx.execute(kJournalInsert, journal);
    const QList<QDate> days = co_await recordDays(tx, machineId, start, end);
    if (days.isEmpty())
        co_return quint64(0); // no record in the range: nothing to re-code
    const QHash<QString, QString> indexes = co_await machineTimeIndexes(tx);
    const std::pair<QString, QVariantMap> mylog =
        recodeStatement(u"mylog"_s, indexes.value(u"mylog"_s), days, oldPartId, oldCoeff);
    const std::pair<QString, QVariantMap> daily =
        recodeStatement(u"mylogdaily"_s, indexes.value(u"mylogdaily"_s), days, oldPartId, oldCoeff);
    QVariantMap recodeParams = mylog.second;
    recodeParams.insert(u"PARTID"_s, newPartId);
    recodeParams.insert(u"KATSAYI"_s, coeffOrNull(newCoeff));
    recodeParams.insert(u"MACHINEID"_s, machineId);
    recodeParams.insert(u"STARTTIME"_s, startText);
    recodeParams.insert(u"ENDTIME"_s, endText);
    if (!oldPartId.isEmpty())
        recodeParams.insert(u"OLD_PARTID"_s, oldPartId);
    if (oldCoeff.value && !oldCoeff.matchesNull)
        recodeParams.insert(u"OLD_KATSAYI"_s, *oldCoeff.value);
    const ExecResult changed = co_await tx.execute(mylog.first, recodeParams);
    co_await tx.execute(daily.first, recodeParams);
    co_return changed.affectedRows;
}

} // namespace talvoro
