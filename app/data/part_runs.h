#pragma once

#include "core/shift.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvoro {

// Consecutive records of one part and one coefficient.
struct PartRun {
    QString partId; // empty when PARTID is null
    QDateTime start;
    QDateTime end;
    qint64 rowCount = 0;
    // None when the records carry no coefficient (NULL), which is not the same as 0.
    std::optional<double> coeff;
};

// The whole stretch of one part around a window.
struct PartBlock {
    QList<PartRun> runs; // one part, oldest first
    bool open = false;   // the machine still runs this part now

    QDateTime start() const { return runs.isEmpty() ? QDateTime() : runs.first().start; }
    QDateTime end() const { return runs.isEmpty() ? QDateTime() : runs.last().end; }
    qint64 count() const;
};

// Start of the shift that contains `time`, the latest when several do.
std::optional<QDateTime> shiftStart(const QDateTime& time, const QList<Shift>& shifts);

// How many days back a rights code may change assignments.
int assignDaysBack(const QString& rightsCode);
// Midnight of `now`'s date minus assignDaysBack days.
QDateTime assignMinDate(const QString& rightsCode, const QDateTime& now);

// The runs from the first to the last run of `partId`; empty when the part does not occur.
QList<PartRun> trimRunsToPart(const QList<PartRun>& runs, const QString& partId);
// Runs split into groups of consecutive runs with the same part.
QList<QList<PartRun>> groupRunsByPart(const QList<PartRun>& runs);

} // namespace talvoro
