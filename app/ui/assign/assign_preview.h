#pragma once

#include "data/assign_run.h"
#include "data/part_runs.h"
#include "data/parts_repository.h"
#include "ui/assign/part_assign_logic.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace talvoro {

// The time choices of the assignment and coefficient-range dialogs.
enum class AssignPreset { active, shift, today, lastHour, custom };

// What the preview, the run button and its label are worked out from.
struct AssignPreviewInput {
    QList<AssignTarget> targets;
    AssignMode mode = AssignMode::active;
    std::optional<QString> partId; // the chosen part
    std::optional<double> coeff;   // none: an invalid coefficient text (active mode)
    bool busy = false;
    bool serverTimeKnown = false;
    std::optional<QString> rangeError;
    std::optional<QHash<QString, QList<PartRun>>> preview; // runs by machine id; none while not loaded
    bool alsoActive = false;
    // Hours that an earlier press re-coded and could not recompute: a press is useful even without changes.
    bool pendingHours = false;
};

// "(boş)" for records without part, else the part with its coefficient (×0 for records without one).
QString runLabel(const PartRun& run);
// Records that would be re-coded, per old label in order of first appearance (every run while no part is chosen).
QList<std::pair<QString, qint64>> assignChanges(const QList<PartRun>& runs, const std::optional<QString>& partId);
qint64 assignChangeCount(const AssignPreviewInput& in);
bool assignWritesActive(const AssignPreviewInput& in);
bool assignCanRun(const AssignPreviewInput& in);
QString assignActionLabel(const AssignPreviewInput& in);

struct PreviewText {
    QString text;
    bool highlighted = false;
};
PreviewText assignPreviewText(const AssignPreviewInput& in);

// The first text that blocks a range, or none. `latestEnd` none: the end is not limited.
std::optional<QString> rangeErrorOf(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                                    const QDateTime& minDate, const QString& tooFarBack,
                                    const std::optional<QDateTime>& latestEnd);
// "En fazla N gün geriye atama yapabilirsiniz." of the rights code.
QString assignTooFarBack(const QString& rightsCode);

// The bounds a preset writes into the range fields; none when the fields stay as they are.
std::optional<std::pair<QDateTime, QDateTime>> presetBounds(AssignPreset preset, const QDateTime& now,
                                                            const std::optional<QDateTime>& shiftStart,
                                                            bool bothFieldsReadable);
QString presetLabel(AssignPreset preset, const std::optional<QDateTime>& shiftStart);
// The assignment also sets the active part when the range ends at most 300 s before now.
bool alsoActiveFor(const std::optional<QDateTime>& end, const QDateTime& now);

QString assignDialogTitle(const QList<AssignTarget>& targets, bool segment);
// The coefficient field's first text: the targets' common active coefficient, else 1.
QString firstCoeffText(const QList<AssignTarget>& targets);

// The machine-history panel's title; its days by the rights code are historyDays of the page's logic.
QString historyTitle(int days);

} // namespace talvoro
