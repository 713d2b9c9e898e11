#pragma once

#include "core/shift.h"
#include "data/machine_summary.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <utility>

namespace talvoro {

// The stop-reasons report: per machine the stop inside the shifts (working minus processing time) and how much of
// it the stop notes explain, reason by reason.

// The seconds of one stop note inside the shifts of the period.
struct NoteSeconds {
    QString machineId;
    QString reason;
    double seconds = 0;
};

struct StopLine {
    QString machineName;
    double stopSeconds = 0;
    QList<std::pair<QString, double>> reasons; // in the order first met

    double explainedSeconds() const;
    double unexplainedSeconds() const;
    double secondsOf(const QString& reason) const;
};

struct StopReport {
    QList<StopLine> lines;
    StopLine total;
    QStringList reasons; // by seconds in the total, largest first
};

// Whole seconds of [noteStart, noteEnd) inside the shift windows of the days from start to end. Only the days
// whose windows can reach the note are visited.
qint64 secondsInShifts(const QDateTime& noteStart, const QDateTime& noteEnd, const QList<DatedShift>& definitions,
                       const QDate& start, const QDate& end);

// The shift windows of the days from start to end as absolute times, made once for many notes: a note's seconds
// are those of secondsInShifts, found among the windows it overlaps.
class ShiftWindows {
public:
    ShiftWindows(const QList<DatedShift>& definitions, const QDate& start, const QDate& end);
    qint64 secondsIn(const QDateTime& noteStart, const QDateTime& noteEnd) const;

private:
    struct Window {
        qint64 open;
        qint64 close;
    };
    QList<Window> m_windows; // by opening
    qint64 m_longest = 0;
};

StopReport computeStopReport(const MachineSummary& summary, const QList<NoteSeconds>& notes);

QCoro::Task<StopReport> loadStopReport(ReportRepository repository, QStringList types, QDate start, QDate end);

} // namespace talvoro
