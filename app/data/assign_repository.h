#pragma once

#include "data/assign_log.h"
#include "data/change_account.h"
#include "data/database.h"
#include "data/part_runs.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace talvoro {

// The machine's active part and coefficient.
struct ActivePart {
    double coeff = 1.0;
    QString partId;
};

// A machine's row as a write finds it under its lock: the active part, and the name its messages give the machine.
struct LockedMachine {
    ActivePart active;
    QString text; // MACHINETEXT, or the id when it has none
};

// Which records a re-coding touches by their coefficient: any (none given), exactly a value, or those
// without a coefficient (NULL).
struct CoeffMatch {
    CoeffMatch() = default;
    CoeffMatch(std::optional<double> v) : value(v) {} // NOLINT: a plain coefficient converts
    CoeffMatch(double v) : value(v) {}                // NOLINT
    static CoeffMatch nullCoeff()
    {
        CoeffMatch m;
        m.matchesNull = true;
        return m;
    }
    // A run's coefficient: NULL records are matched as NULL, not as 0 or as any.
    static CoeffMatch ofRun(const PartRun& run) { return run.coeff ? CoeffMatch(*run.coeff) : nullCoeff(); }

    std::optional<double> value;
    bool matchesNull = false;
};

// What a write checks under the locks of its transaction before it writes.
struct WriteChecks {
    bool recordsExpected = false; // a range in which no record matches any more writes nothing and is refused
    bool partExists = false;      // the new part must still have its row in parts (another client may delete it)
};

// When a write of the active part writes, judged on the machine's row as it finds it under lock.
enum class ActivePartRule {
    assign,             // unless the part is in force with the coefficient
    assignKeepingCoeff, // unless the part is in force, whatever its coefficient
    coeffIfActive,      // the coefficient, when the part is the active one and its coefficient differs
    coeffOfShownPart,   // as coeffIfActive; another active part is refused
};

// The upsert of one live row (statement and parameters) or none when the row has no usable column.
// Only column names of letters, digits and underscores (at most 64) are taken, each quoted; the rest of
// the row is left out.
std::optional<std::pair<QString, QVariantMap>> liveRowUpsert(const RowValues& row);

// Part assignments: the journal, re-coding of records, runs and blocks, hourly recompute.
class AssignRepository {
public:
    explicit AssignRepository(AppDatabase& db) : m_db(db) {}
    AppDatabase& database() const { return m_db; }

    QCoro::Task<QDateTime> serverNow();
    // A stamp for a new operation of the user: never behind the server clock, after the user's last one.
    QCoro::Task<QDateTime> newStamp(QString userName);
    QCoro::Task<ActivePart> activePart(QString machineId);
    // Refuses with an AppError, writing nothing, when the machine's active part (or its coefficient, when
    // `oldCoeff` is given) is no longer the one the caller read.
    //
    // Every write below locks in one order: the machine's row first, then the part's row (shared, by its key), then
    // the journal rows of an undone operation by their keys, then the records. Two writers of one machine queue on
    // its row. Each transaction that a foreign writer's other order makes a deadlock's victim is made again
    // (retryOnDeadlock) before it fails.
    QCoro::Task<void> setActivePart(QString machineId, QString oldPartId, QString newPartId,
                                    std::optional<double> oldCoeff, std::optional<double> newCoeff, QDateTime stamp,
                                    QString userName);
    // Makes `partId` with `coeff` the machine's active part unless it is in force (a machine already on the part
    // keeps its coefficient with `keepCoeffOfPart`); the journal row names the part and coefficient it replaced as
    // read under lock. A part whose row another client has deleted is refused. Returns whether it wrote.
    QCoro::Task<bool> assignActivePart(QString machineId, QString partId, double coeff, bool keepCoeffOfPart,
                                       QDateTime stamp, QString userName, ChangeAccount* account = nullptr);
    // Re-codes the records in [start, end] in one transaction; returns how many mylog records changed. `account`,
    // when given, gets the range's hours and records once it commits.
    QCoro::Task<quint64> changeRange(QString machineId, QDateTime start, QDateTime end, QString oldPartId,
                                     QString newPartId, CoeffMatch oldCoeff, std::optional<double> newCoeff,
                                     QDateTime stamp, QString userName, WriteChecks checks = {},
                                     ChangeAccount* account = nullptr);
    // Recomputes the hours in list order; progress gets (i + 1) / n after each.
    QCoro::Task<void> combine(QList<QDateTime> hours, std::function<void(double)> progress);
    QCoro::Task<AssignHistory> history(QDateTime from, QDateTime to, std::optional<QString> machineId = {},
                                       std::optional<QString> userName = {});
    // The user's operations of the period (their rows count against the limit alone), together with the other
    // users' operations on the same ranges that reverse them, or that they reverse, so the undo links come out as
    // over everyone's rows. The caller keeps the user's own for showing.
    QCoro::Task<AssignHistory> userHistory(QDateTime from, QDateTime to, std::optional<QString> machineId,
                                           QString userName);
    // Writes the reverse of the operation in one transaction; returns the hours to recompute. Refuses with an
    // AppError, writing nothing, when the journal holds a reversal of it by now (another client's undo).
    QCoro::Task<QList<QDateTime>> undo(AssignOp op, QDateTime stamp, QString userName,
                                       ChangeAccount* account = nullptr);
    QCoro::Task<qint64> undoCount(AssignOp op);

    // The split gap the pages draw runs with: a pause of more than half an hour between two records of one part
    // starts a new run.
    static constexpr qint64 kRunSplitGapSeconds = 1800;
    QCoro::Task<QList<PartRun>> runs(QString machineId, QDateTime start, QDateTime end,
                                     std::optional<qint64> splitGapSeconds = {});
    QCoro::Task<QList<PartRun>> activeBlock(QString machineId, QString partId, QDateTime start, QDateTime end);
    QCoro::Task<QList<PartBlock>> blocksIn(QString machineId, QDateTime from, QDateTime to, QDateTime minDate,
                                           QDateTime now);
    // Both return the hours to recompute; `account` (when given) follows every commit as it happens.
    // `partId` is the active part the caller showed: refused with an AppError, writing nothing, when the machine
    // runs another one by now.
    QCoro::Task<QList<QDateTime>> setActiveCoeff(QString machineId, QString partId, QDateTime start, double coeff,
                                                 QString userName, ChangeAccount* account = nullptr);
    QCoro::Task<QList<QDateTime>> setBlockCoeff(QString machineId, QString partId, QDateTime from, QDateTime to,
                                                QDateTime minDate, double coeff, QString userName,
                                                ChangeAccount* account = nullptr);
    QCoro::Task<void> refreshLiveRow(QString machineId);
    QCoro::Task<QStringList> recentParts(QString userName);
    QCoro::Task<QList<Shift>> shifts(QDate date);

private:
    // The transactions of the public writes, run by inOneTransaction (made again when a deadlock rolled them back).
    QCoro::Task<void> replaceActivePartIn(QString machineId, QString oldPartId, QString newPartId,
                                          std::optional<double> oldCoeff, std::optional<double> newCoeff,
                                          QDateTime stamp, QString userName, DbTransaction& tx);
    QCoro::Task<TxWrites> changeRangeIn(QString machineId, QDateTime start, QDateTime end, QString oldPartId,
                                        QString newPartId, CoeffMatch oldCoeff, std::optional<double> newCoeff,
                                        QDateTime stamp, QString userName, WriteChecks checks, DbTransaction& tx);
    QCoro::Task<TxWrites> undoIn(AssignOp op, QDateTime stamp, QString userName, DbTransaction& tx);
    QCoro::Task<TxWrites> writeActivePartIn(QString machineId, QString partId, double coeff, ActivePartRule rule,
                                            QDateTime stamp, QString userName, DbTransaction& tx);

    QCoro::Task<void> recodeRuns(QString machineId, QString partId, QList<PartRun> runs, double coeff, QDateTime stamp,
                                 QString userName, ChangeAccount* account);
    // The statements of changeRange and undo within the caller's transaction, which holds the machine's row
    // already; returns how many mylog records changed.
    QCoro::Task<quint64> recodeIn(DbTransaction& tx, QString machineId, QDateTime start, QDateTime end,
                                  QString oldPartId, QString newPartId, CoeffMatch oldCoeff,
                                  std::optional<double> newCoeff, QDateTime stamp, QString userName);
    QCoro::Task<void> setActivePartIn(DbTransaction& tx, QString machineId, QString oldPartId, QString newPartId,
                                      std::optional<double> oldCoeff, std::optional<double> newCoeff, QDateTime stamp,
                                      QString userName);
    // The first lock of every write: the machine's row, with its active part.
    QCoro::Task<LockedMachine> lockMachine(DbTransaction& tx, QString machineId);
    // The part's row, shared until the transaction ends so that no deletion slips in before the commit; refuses
    // when another client has deleted it.
    QCoro::Task<void> requirePart(DbTransaction& tx, QString partId);
    // The journal rows of one operation (machine, stamp, user in `key`), locked by their primary keys.
    QCoro::Task<void> lockOperationRows(DbTransaction& tx, QVariantMap key);
    // Writes `partId` with `coeff` as the active part when `rule` says so of the row found under lock; returns
    // whether it wrote.
    QCoro::Task<bool> writeActivePart(QString machineId, QString partId, double coeff, ActivePartRule rule,
                                      QDateTime stamp, QString userName, ChangeAccount* account);
    QCoro::Task<std::optional<QDateTime>> otherPartTime(QString sql, QString machineId, QDateTime t1, QDateTime t2,
                                                        QVariant partId);

    AppDatabase& m_db;
};

} // namespace talvoro
