#pragma once

#include "core/shift.h"
#include "core/shift_window.h"
#include "core/work_timeline.h"
#include "data/personel_repository.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvoro::personel {

// Plain rules of the personnel page, its dialogs and the assignment timeline, kept apart from the widgets.

// "dd.MM.yyyy" and "dd.MM.yyyy HH:mm".
QString dateText(const QDate& date);
QString dateTimeText(const QDateTime& time);

// The avatar's letters: first letter of the first and of the last word, upper-cased; "?" for a blank name.
QString initials(const QString& name);
// Whole hours (not padded) and two-digit minutes: 27000 s "7:30", 90000 s "25:00".
QString hoursMinutes(qint64 seconds);
// Start – end, or "devam ediyor" for a running row.
QString rangeText(const PersonelAssignment& row);
// What the row that a new or changed one overlaps says to the user.
QString conflictText(const PersonelAssignment& row);

// The first shift holding the time of day, else the first shift; none for no shifts.
std::optional<Shift> shiftAt(const QDateTime& time, const QList<Shift>& shifts);
// Where the first shift holding now's time of day began: today at its start minute, or yesterday when that
// lies after now; none when no shift holds now.
std::optional<QDateTime> runningShiftStart(const QDateTime& now, const QList<Shift>& shifts);

// ---- assignment dialog ----

// What the form of the assignment dialog holds.
struct AssignForm {
    bool loading = true;
    std::optional<QString> loadError;
    QList<Shift> shifts;
    std::optional<Shift> shift;
    QDateTime start;
    bool startValid = true;
    std::optional<QDateTime> end;
    bool endValid = true;
    bool weekends = false;
    int selected = 0;
};

// None without an end (the assignment runs on); empty without a shift.
std::optional<QList<TimeRange>> assignRanges(const AssignForm& form);
// The first problem of the form, none while loading.
std::optional<QString> assignProblem(const AssignForm& form);
bool assignEnabled(const AssignForm& form);
QString assignButtonText(int selected);
// The line under the shift choice; `error` asks for the error colour.
struct SummaryLine {
    QString text;
    bool error = false;
};
SummaryLine assignSummary(const std::optional<QList<TimeRange>>& ranges, const QDateTime& now);
// The day of the last previewed shift for a continuing assignment; none otherwise.
std::optional<QDate> filledUntil(const QList<PreviewRow>& preview, bool continuing);

// ---- preview dialog ----

struct PreviewLine {
    QDate day;
    QDateTime start;
    QDateTime end;
    bool include = true;
    bool startValid = true;
    bool endValid = true;
    bool valid() const { return startValid && endValid && end > start; }
    // The end field's "+1": the end lies on another date than the line's day.
    bool endsNextDay() const { return end.date() != day; }
};
QList<PreviewLine> previewLines(const QList<PreviewRow>& preview);
// A typed time of day laid on the base's date; none when it does not read.
std::optional<QDateTime> previewAt(const QDateTime& base, const QString& text);
struct PreviewFigures {
    int days = 0;       // ticked lines
    qint64 seconds = 0; // over ticked valid lines
    int faulty = 0;     // ticked lines that are not valid
};
PreviewFigures previewFigures(const QList<PreviewLine>& lines);
QString previewFooter(const PreviewFigures& figures);
bool previewConfirmable(const QList<PreviewLine>& lines, bool continuing);
QList<TimeRange> previewResult(const QList<PreviewLine>& lines);

// ---- end and edit dialogs ----

// The end dialog's line: the error when a readable end is not after the plan's start.
bool endDialogTooEarly(bool valid, const QDateTime& end, const QDateTime& planStart);
bool endDialogEnabled(bool valid, const QDateTime& end, const QDateTime& planStart);
// The edit dialog's problem line, shown only while both fields read.
std::optional<QString> editDialogProblem(bool startValid, bool endValid, const QDateTime& start,
                                         const std::optional<QDateTime>& end);
bool editDialogEnabled(bool startValid, bool endValid, const QDateTime& start, const std::optional<QDateTime>& end);

// ---- plan edit dialog ----

// The shift names offered for a plan: each loaded name once, in list order, with its first shift's times as
// "hh:mm – hh:mm", then the plan's own name (without times) when no loaded shift bears it.
struct ShiftChoice {
    QString name;
    QString times;
    friend bool operator==(const ShiftChoice&, const ShiftChoice&) = default;
};
QList<ShiftChoice> planShiftChoices(const QList<Shift>& shifts, const QString& current);
QString shiftTimes(const Shift& shift);

// ---- plans panel ----

enum class PlanStatus { open, planned, ended };
enum class PlanCol { status, person, machine, shift, weekends, start, end, user };

PlanStatus planStatusAt(const PersonelPlan& plan, const QDateTime& t);
QString planStatusText(PlanStatus status);
// Filter by status and search, then sort by one key; every status is taken at t.
QList<PersonelPlan> visiblePlans(const QList<PersonelPlan>& plans, std::optional<PlanStatus> status,
                                 const QString& search, PlanCol key, bool ascending, const QDateTime& t);
QString plansTitle(qsizetype shown, qsizetype total);
// What deleting a plan takes with it: no rows yet, or the count and the days of the first and last.
QString planRowsText(const PlanRowsInfo& info);
// A new sort key starts descending for start and end, ascending for the rest.
bool planColStartsAscending(PlanCol key);

// ---- history tab ----

// A new sort key starts ascending for person, machine and user, descending for the rest.
bool historySortStartsAscending(AssignmentSort sort);
// "<N> kayıt  •  toplam <H> sa <M> dk" and "  •  gösterilen <L>" while fewer are loaded.
QString historyFooter(qint64 count, double seconds, qsizetype loaded);
// The load-more label, or none when everything is loaded.
std::optional<QString> historyLoadMoreLabel(qint64 count, qsizetype loaded);
// The "Bitiş" cell: "devam ediyor", "HH:mm" on the start's day, else "dd.MM HH:mm".
QString historyEndText(const PersonelAssignment& row);
// A pane size from the settings file, bounded to [lowest, 600]; the default when absent or unreadable.
double readSize(const std::optional<QString>& text, double fallback, double lowest);
// A pane size as it is written: a whole number, halves away from zero.
QString sizeText(double size);

// The plans panel's height while the user has not chosen one: tall enough for all of it (wholeHeight) where the
// column has room, but at most 45 % of the column so that the rows below keep the larger part; never below the
// usual 200 nor above 600.
double autoPlanHeight(int columnHeight, int wholeHeight);

enum class RangePreset { today, thisWeek, thisMonth, lastMonth, last3Months, all };
struct Period {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
};
Period presetPeriod(RangePreset preset, const QDateTime& now);
QString presetLabel(RangePreset preset);

// ---- personnel list ----

// Shown with the switch and the search: name, registry number or duty contains the search (lower-cased).
bool personShown(const Personel& person, const QString& search, bool showInactive);
// The question before a person is made inactive, with the number of the person's open plans.
QString deactivateQuestion(const QString& name, qsizetype openPlans);

// ---- assignment timeline ----

struct TimelinePeriod {
    QDateTime from;
    QDateTime to;
};
// The smallest start minute of the shifts, 0 without shifts.
int dayStartMinute(const QList<Shift>& shifts);
TimelinePeriod timelinePeriod(const QDate& day, bool week, const QList<Shift>& shifts);
QString timelinePeriodText(const QDate& day, bool week);

struct ShiftSpan {
    QDateTime start;
    QDateTime end;
    QString name;
    int index = 0;
};
// The shift windows of every day touching the period, from the day before (a night shift of the previous
// evening) on.
QList<ShiftSpan> shiftSpans(const TimelinePeriod& period, const QList<Shift>& shifts);

struct Gap {
    QDateTime start;
    QDateTime end;
    friend bool operator==(const Gap&, const Gap&) = default;
};
// Stretches of the period up to now (or its end) without anybody on the machine.
QList<Gap> gaps(const QList<PersonelAssignment>& assignments, const TimelinePeriod& period, const QDateTime& now);

struct WorkPiece {
    QDateTime start;
    QDateTime end;
    WorkState state = WorkState::gray;
    friend bool operator==(const WorkPiece&, const WorkPiece&) = default;
};
// The segments of one day laid end to end from its midnight by their minutes, cut to [from, limit).
QList<WorkPiece> workPieces(const QDate& day, const QList<WorkSegment>& segments, const QDateTime& from,
                            const QDateTime& limit);

// The assignments grouped by person, lanes ordered by each person's first start.
QList<QList<PersonelAssignment>> personLanes(const QList<PersonelAssignment>& assignments);

inline constexpr double kTimelineLabelWidth = 200;
inline constexpr double kTimelineMinBar = 2;
inline constexpr double kTimelineLabelMinWidth = 48;

// x of a moment on a chart W wide, clamped to it.
double timelineX(const QDateTime& t, const TimelinePeriod& period, double width);
// The same for a moment given in seconds from the period's start (`length` seconds long): drawing many bars
// then needs no calendar arithmetic.
double timelineX(qint64 seconds, qint64 length, double width);
struct BarSpan {
    double x = 0;
    double width = 0;
    bool showsLabel = false; // an inside label fits
};
BarSpan barSpan(const QDateTime& start, const QDateTime& end, const TimelinePeriod& period, double width);
BarSpan barSpan(qint64 startSeconds, qint64 endSeconds, qint64 length, double width);
// Two-hour ticks of the day view, daily ticks of the week view.
QList<QDateTime> timelineTicks(const TimelinePeriod& period, bool week);
QString timelineTickLabel(const QDateTime& tick, bool week);

// Colour of a duty: primary for "operatör", amber, violet and teal for "ayarcı", "bakım" and "kalite",
// muted otherwise. Lower-casing is the locale-independent one, so "AYARCI" is no "ayarcı".
QColor roleColor(const QString& duty, const QColor& primary, const QColor& muted);
// "1 sa 5 dk".
QString duration(qint64 seconds);
// Whether black text reads better than white on the colour (WCAG relative luminance).
bool isLightColor(const QColor& color);

} // namespace talvoro::personel
