#pragma once

#include "core/machine_state.h"
#include "data/part_assign_repository.h"
#include "data/part_runs.h"
#include "data/live_repository.h"
#include "data/parts_repository.h"

#include <QColor>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvoro {

// "az önce", "5 dk önce", "3 sa önce", "2 gün önce"; "—" without a time. A time after `now` is "az önce".
QString agoText(const std::optional<QDateTime>& time, const QDateTime& now);
// One decimal with a comma (12.54 → "12,5"); "" without a value.
QString oneDecimal(std::optional<double> value);

// One piece of a run on one day, in minutes from that day's midnight (whole seconds / 60).
struct RunPiece {
    PartRun run;
    int runIndex = -1; // position of the run in the list it came from: the run's identity for selection
    double startMinute = 0;
    double endMinute = 0;
};

struct RunDay {
    QDateTime day; // local midnight
    QList<RunPiece> pieces;
};

// The days from `from`'s day to `now`'s day, newest first, each with the pieces of the runs on it. A run is cut
// at midnights; one ending exactly at midnight adds nothing to the next day; a run without length is kept.
QList<RunDay> splitRunsByDay(const QList<PartRun>& runs, const QDateTime& from, const QDateTime& now);

// A piece's block on a bar of the given width: at least 3 wide (never wider than the bar), kept inside the bar.
QRectF pieceRect(double startMinute, double endMinute, double width, double height);
// Left edge of the label of hour h (00..24) on an axis of the given width, held inside the axis.
double hourLabelLeft(int hour, double width);
// "14.12 Paz": day, month and the first three letters of the Turkish weekday.
QString dayLabel(const QDate& day);

// Days of history the machine panel shows for a rights code (30 / 3 / 1), its note, and its first midnight.
int historyDays(const QString& rightsCode);
QString historyNote(const QString& rightsCode);
QDateTime historyFrom(const QString& rightsCode, const QDateTime& now);

// Since when the machine runs its active part: the start of the trailing runs of that part; `atLeast` when
// those runs reach back to the first run of the list.
struct ActiveSince {
    QDateTime start;
    bool atLeast = false;
};
std::optional<ActiveSince> activeSince(const QList<PartRun>& runs, const QString& lastPart);
// "14:05'den beri", "en az 12.12 06:00'den beri".
QString activeSinceText(const ActiveSince& since, const QDateTime& now);

// A coefficient text as the views read it: a decimal, none when null or unreadable.
std::optional<double> coeffOfText(const std::optional<QString>& text);
// " · ×1,5" when a coefficient other than 1 is given, else "".
QString coeffSuffix(std::optional<double> coeff);

// The live state of one VCLEKRAN_VARDIYA row.
MachineState liveStateOfRow(const RowValues& row);
// MACHINEID → state for every row.
QHash<QString, MachineState> liveStates(const Rows& rows);

// Parts whose id or text contains the trimmed, lower-cased search text (all parts for a blank one).
QList<Part> filterParts(const QList<Part>& parts, const QString& search);
// PARTID → the texts of the machines that run it now, in the machines' order.
QHash<QString, QStringList> machinesPerPart(const QList<AssignMachine>& machines);

// What the page has loaded and the choices its tabs share.
struct AssignPageData {
    QList<Part> parts;
    QList<AssignMachine> machines;
    QStringList machineTypes;
    QList<ScreenGroup> groups;
    QHash<QString, MachineState> states;
    QDateTime serverTime;
    int groupIndex = 0;
    std::optional<QString> selectedMachine;
    std::optional<QString> selectedPart;
    int reloadCount = 0;

    // PARTID → part, a later part replacing an earlier one of the same id.
    QHash<QString, Part> partsById() const;
    const AssignMachine* selectedMachineRow() const;
};
// The colour of a part id: its stored colour, else the one derived from the id.
QColor partColourOf(const QHash<QString, Part>& partsById, const QString& partId);

// Machine groups of the tab: one per screen group (machines of the page in the group's order), then "Tümü".
struct MachineGroup {
    QString name;
    QList<AssignMachine> machines;
};
QList<MachineGroup> machineGroups(const QList<ScreenGroup>& groups, const QList<AssignMachine>& machines);

// The last cycle is slower than a positive target.
bool slowerThanTarget(std::optional<double> last, std::optional<double> target);

} // namespace talvoro
