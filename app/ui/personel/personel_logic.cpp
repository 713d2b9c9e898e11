/*
 * Turns shifts, plans, assignments and form state into texts, ranges, yes/no answers and chart
 * coordinates, with no widget or repository calls and no changing state. No function here reads
 * the clock: the moment comes in as an argument, so one caller can judge a whole screen by the
 * same time. In the assignment flow the form's ranges decide both the summary line and whether the
 * button is enabled; preview rows then become editable lines, whose figures decide the footer and
 * the confirmation before they are turned back into ranges. For the timeline, the period is fixed
 * first, and shift spans, gaps, ticks and bars are all measured against it.
 */
#include "ui/personel/personel_logic.h"

#include "core/calendar.h"
#include "core/count_coeff.h"
#include "core/turkish.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::personel {

QString dateText(const QDate& date)
{
    return date.toString(u"dd.MM.yyyy"_s);
}

QString dateTimeText(const QDateTime& time)
{
    return time.toString(u"dd.MM.yyyy HH:mm"_s);
}

QString initials(const QString& name)
{
    // Splitting on runs of whitespace and skipping empty parts means "Ali  Can Er" gives "AE":
    // middle words are ignored and double spaces yield no blank letter. A single word gives one
    // letter.
    const QStringList pieces = name.trimmed().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return u"?"_s;
    QString out = pieces.first().left(1);
    if (pieces.size() >= 2)
        out += pieces.last().left(1);
    // QString::toUpper ignores the locale, so a leading "i" becomes "I" and not the dotted
    // capital.
    return out.toUpper();
}

QString hoursMinutes(qint64 seconds)
{
    // A negative length counts as zero, and leftover seconds are dropped, not rounded: 27059 s is
    // 450 minutes, shown as "7:30".
    const qint64 minutes = std::max<qint64>(seconds, 0) / 60;
    return u"%1:%2"_s.arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString rangeText(const PersonelAssignment& row)
{
    return dateTimeText(row.start) + u" – "_s + (row.end ? dateTimeText(*row.end) : u"devam ediyor"_s);
}

QString conflictText(const PersonelAssignment& row)
{
    QString text = row.name + u" → "_s + row.machineText + u": "_s + dateTimeText(row.start);
    if (!row.end)
        return text + u" tarihinden beri atanmış"_s;
    return text + u" – "_s + dateTimeText(*row.end) + u" arasında atanmış"_s;
}

std::optional<Shift> shiftAt(const QDateTime& time, const QList<Shift>& shifts)
{
    // List order decides where shifts overlap: the first one holding the time wins.
    for (const Shift& shift : shifts)
        if (inShift(time, shift))
            return shift;
    // Must come before first(), which needs a non-empty list.
    if (shifts.isEmpty())
        return std::nullopt;
    return shifts.first();
}

std::optional<QDateTime> runningShiftStart(const QDateTime& now, const QList<Shift>& shifts)
{
    for (const Shift& shift : shifts) {
        if (!inShift(now, shift))
            continue;
        // The start minute is laid on now's date first. For a shift starting at 22:00 (minute
        // 1320) and now at 02:00, that gives 22:00 tonight, which is still ahead, so the running
        // shift began at 22:00 yesterday. At exactly 22:00 the comparison is false and today's
        // start is returned.
        const QDateTime today = QDateTime(now.date(), QTime(0, 0)).addSecs(qint64(shift.startMinute) * 60);
        if (today > now)
            return QDateTime(now.date().addDays(-1), QTime(0, 0)).addSecs(qint64(shift.startMinute) * 60);
        return today;
    }
    return std::nullopt;
}

// ---- assignment dialog ----

std::optional<QList<TimeRange>> assignRanges(const AssignForm& form)
{
    // Callers tell two results apart: no value means an open-ended assignment, an empty list means
    // that nothing can be written. The end is tested first, so an open-ended form without a shift
    // also returns no value; assignEnabled therefore checks the shift itself.
    if (!form.end)
        return std::nullopt;
    if (!form.shift)
        return QList<TimeRange>{};
    return shiftRanges(form.start, *form.end, *form.shift, form.weekends);
}

std::optional<QString> assignProblem(const AssignForm& form)
{
    // The order matters. A form starts out loading with an empty shift list, so without this test
    // it would report missing shifts before the load is done; a load error likewise goes ahead of
    // the empty list.
    if (form.loading)
        return std::nullopt;
    if (form.loadError)
        return form.loadError;
    if (form.shifts.isEmpty())
        return u"Bu tarihte tanımlı vardiya yok."_s;
    // An end equal to the start is refused as well, since the assignment would have no length.
    if (form.end && *form.end <= form.start)
        return u"Bitiş, başlangıçtan sonra olmalı."_s;
    return std::nullopt;
}

bool assignEnabled(const AssignForm& form)
{
    // assignProblem is tested for having a text at all. The validity flags are checked here
    // because that function says nothing about unreadable fields.
    if (form.loading || !form.startValid || !form.endValid || assignProblem(form) || !form.shift || form.selected < 1)
        return false;
    // An open-ended assignment passes without ranges; one with an end needs at least one range, so
    // a span that misses the chosen shift keeps the button disabled.
    const std::optional<QList<TimeRange>> ranges = assignRanges(form);
    return !ranges || !ranges->isEmpty();
}

QString assignButtonText(int selected)
{
    return selected == 0 ? u"Ata"_s : u"Ata (%1)"_s.arg(selected);
}

SummaryLine assignSummary(const std::optional<QList<TimeRange>>& ranges, const QDateTime& now)
{
    if (!ranges)
        return {u"Bitiş yok: çalışma devam ediyor olarak açılır; her günün vardiyası bitince kayıt yazılır."_s, false};
    if (ranges->isEmpty())
        return {u"Bu aralıkta seçilen vardiyaya düşen zaman yok."_s, true};
    // Takes the first range's start and the last range's end as the overall span, so the ranges
    // must be in time order.
    QString text = u"%1 kayıt: %2 – %3"_s.arg(ranges->size())
                       .arg(dateTimeText(ranges->first().start), dateTimeText(ranges->last().end));
    // Only the last end is compared with now; in an ordered list it is the one furthest ahead.
    if (ranges->last().end > now)
        text += u"\nİleri tarihli günler vardiya bitince yazılır."_s;
    return {text, false};
}

std::optional<QDate> filledUntil(const QList<PreviewRow>& preview, bool continuing)
{
    // The emptiness test also protects last(). The result is the latest day only if the rows come
    // in day order.
    if (!continuing || preview.isEmpty())
        return std::nullopt;
    return preview.last().day;
}

// ---- preview dialog ----

QList<PreviewLine> previewLines(const QList<PreviewRow>& preview)
{
    QList<PreviewLine> lines;
    lines.reserve(preview.size());
    for (const PreviewRow& row : preview) {
        // The include and validity flags keep their defaults, so a fresh preview has each line
        // ticked and its fields marked readable.
        PreviewLine line;
        line.day = row.day;
        line.start = row.start;
        line.end = row.end;
        lines.append(line);
    }
    return lines;
}

std::optional<QDateTime> previewAt(const QDateTime& base, const QString& text)
{
    const std::optional<int> seconds = parseTimeInput(text);
    if (!seconds)
        return std::nullopt;
    // Only the base's date is kept. For a night shift's end at 06:00 on the 2nd, an input read as
    // 27000 s becomes 07:30 on the 2nd, so the end stays on the following day.
    return QDateTime(base.date(), QTime(0, 0)).addSecs(*seconds);
}

PreviewFigures previewFigures(const QList<PreviewLine>& lines)
{
    // Unticked lines count nowhere. A ticked faulty line counts as a day but adds no time: two
    // valid 8-hour lines and one faulty one give 3 days, 57600 s and 1 faulty, which the footer
    // shows as 3 days, "16:00" and one bad row.
    PreviewFigures f;
    for (const PreviewLine& line : lines) {
        if (!line.include)
            continue;
        ++f.days;
        if (line.valid())
            f.seconds += line.start.secsTo(line.end);
        else
            ++f.faulty;
    }
    return f;
}

QString previewFooter(const PreviewFigures& figures)
{
    QString text = u"%1 gün  •  toplam %2"_s.arg(figures.days).arg(hoursMinutes(figures.seconds));
    if (figures.faulty > 0)
        text += u"  •  %1 satırda saat hatalı"_s.arg(figures.faulty);
    return text;
}

bool previewConfirmable(const QList<PreviewLine>& lines, bool continuing)
{
    const PreviewFigures f = previewFigures(lines);
    // A faulty ticked line blocks confirmation in both cases; unticking it is enough to clear the
    // block. A continuing assignment may be confirmed with no day ticked, one with an end may not.
    return f.faulty == 0 && (continuing || f.days > 0);
}

QList<TimeRange> previewResult(const QList<PreviewLine>& lines)
{
    // Validity is not tested here, so a ticked line with a bad time would be passed on as it is.
    // Call this only once previewConfirmable has agreed.
    QList<TimeRange> out;
    for (const PreviewLine& line : lines)
        if (line.include)
            out.append({line.start, line.end});
    return out;
}

// ---- end and edit dialogs ----

bool endDialogTooEarly(bool valid, const QDateTime& end, const QDateTime& planStart)
{
    // For a readable end exactly one of this and endDialogEnabled is true, with an end equal to
    // the start counted as too early. For an unreadable end both are false: the button is off
    // without this message.
    return valid && end <= planStart;
}

bool endDialogEnabled(bool valid, const QDateTime& end, const QDateTime& planStart)
{
    return valid && end > planStart;
}

std::optional<QString> editDialogProblem(bool startValid, bool endValid, const QDateTime& start,
                                         const std::optional<QDateTime>& end)
{
    if (!startValid || !endValid)
        return std::nullopt;
    if (!end)
        return u"Bitiş girilmeli."_s;
    if (*end <= start)
        return u"Bitiş, başlangıçtan sonra olmalı."_s;
    return std::nullopt;
}

bool editDialogEnabled(bool startValid, bool endValid, const QDateTime& start, const std::optional<QDateTime>& end)
{
    // The validity flags and the end are tested again because editDialogProblem also returns no
    // text for unreadable fields; a missing problem alone does not mean the form is complete.
    return startValid && endValid && end && !editDialogProblem(startValid, endValid, start, end);
}

// ---- plan edit dialog ----

QString shiftTimes(const Shift& shift)
{
    return hhmm(shift.startMinute) + u" – "_s + hhmm(shift.endMinute);
}

QList<ShiftChoice> planShiftChoices(const QList<Shift>& shifts, const QString& current)
{
    QList<ShiftChoice> out;
    // Searches the choices collected so far, so it catches repeated shift names as well as the
    // plan's own name. Shifts A, B, A with current C give A, B, C, where C has no times.
    const auto has = [&](const QString& name) {
        return std::any_of(out.cbegin(), out.cend(), [&](const ShiftChoice& c) { return c.name == name; });
    };
    for (const Shift& s : shifts)
        if (!has(s.name))
            out.append({s.name, shiftTimes(s)});
    if (!has(current))
        out.append({current, QString()});
    return out;
}

// ---- plans panel ----

PlanStatus planStatusAt(const PersonelPlan& plan, const QDateTime& t)
{
    // A plan runs from its start up to but not including its end: at t equal to the end it is
    // ended, at t equal to the start it is open. The end is tested first, and a plan without one
    // can never be ended.
    if (plan.end && *plan.end <= t)
        return PlanStatus::ended;
    if (plan.start > t)
        return PlanStatus::planned;
    return PlanStatus::open;
}

QString planStatusText(PlanStatus status)
{
    switch (status) {
    case PlanStatus::open:
        return u"Açık"_s;
    case PlanStatus::planned:
        return u"Planlı"_s;
    case PlanStatus::ended:
        return u"Bitti"_s;
    }
    return {};
}

namespace {

// Stands in for a missing end when sorting, so that running plans come after those with a real end
// in ascending order and before them in descending order. It is a sort key only and is not shown.
const QDateTime& openEnd()
{
    static const QDateTime value(QDate(9999, 1, 1), QTime(0, 0));
    return value;
}

// Negative, zero or positive as a sorts before, with or after b under the key.
int comparePlans(const PersonelPlan& a, const PersonelPlan& b, PlanCol key, const QDateTime& t)
{
    // Builds a three-way result from operator< alone. For texts this compares character codes and
    // not Turkish alphabetical order, so "Ç" sorts after "Z".
    const auto order = [](const auto& x, const auto& y) {
        return x < y ? -1 : (y < x ? 1 : 0);
    };
    switch (key) {
    case PlanCol::status:
        // Uses the declaration order of PlanStatus: open, planned, ended. Reordering the enum
        // would change this sort.
        return order(int(planStatusAt(a, t)), int(planStatusAt(b, t)));
    case PlanCol::person:
        return order(a.name, b.name);
    case PlanCol::machine:
        return order(a.machineText, b.machineText);
    case PlanCol::shift:
        return order(a.shiftName, b.shiftName);
    case PlanCol::weekends:
        return order(int(a.weekends), int(b.weekends));
    case PlanCol::start:
        return order(a.start, b.start);
    case PlanCol::end:
        return order(a.end.value_or(openEnd()), b.end.value_or(openEnd()));
    case PlanCol::user:
        return order(a.userName, b.userName);
    }
    return 0;
}

} // namespace

QList<PersonelPlan> visiblePlans(const QList<PersonelPlan>& plans, std::optional<PlanStatus> status,
                                 const QString& search, PlanCol key, bool ascending, const QDateTime& t)
{
    QList<PersonelPlan> out;
    for (const PersonelPlan& plan : plans) {
        // Filter and sort take the status at the same t, so a plan that ends while the list is
        // being built cannot pass as open and then sort as ended.
        if (status && planStatusAt(plan, t) != *status)
            continue;
        if (!matchesSearch(search, {plan.name, plan.machineText, plan.shiftName, plan.userName}))
            continue;
        out.append(plan);
    }
    std::stable_sort(out.begin(), out.end(), [&](const PersonelPlan& a, const PersonelPlan& b) {
        const int c = comparePlans(a, b, key, t);
        // Descending order flips the comparison instead of reversing the sorted list. Together
        // with the stable sort this keeps plans with equal keys in their incoming order in both
        // directions.
        return ascending ? c < 0 : c > 0;
    });
    return out;
}

QString planRowsText(const PlanRowsInfo& info)
{
    // Both dates are dereferenced below, so a count without them also falls back to the text for
    // no records.
    if (info.count == 0 || !info.firstStart || !info.lastStart)
        return u"Bu atama silinecek. Henüz yazılmış vardiya kaydı yok."_s;
    return u"Bu atama ve %1 – %2 arasındaki %3 vardiya kaydı silinecek."_s.arg(
        dateText(info.firstStart->date()), dateText(info.lastStart->date()), QString::number(info.count));
}

QString plansTitle(qsizetype shown, qsizetype total)
{
    if (shown == total)
        return u"Planlar (%1)"_s.arg(total);
    return u"Planlar (%1 / %2)"_s.arg(shown).arg(total);
}

bool planColStartsAscending(PlanCol key)
{
    return key != PlanCol::start && key != PlanCol::end;
}

// ---- history tab ----

bool historySortStartsAscending(AssignmentSort sort)
{
    return sort == AssignmentSort::person || sort == AssignmentSort::machine || sort == AssignmentSort::user;
}

QString historyFooter(qint64 count, double seconds, qsizetype loaded)
{
    // Rounds to whole seconds before splitting into hours and minutes: 3599.6 s becomes 3600 and
    // reads "1 sa 0 dk" and not "0 sa 59 dk".
    const qint64 whole = qint64(roundHalfAway(seconds));
    QString text = u"%1 kayıt  •  toplam %2 sa %3 dk"_s.arg(count).arg(whole / 3600).arg((whole / 60) % 60);
    if (loaded < count)
        text += u"  •  gösterilen %1"_s.arg(loaded);
    return text;
}

std::optional<QString> historyLoadMoreLabel(qint64 count, qsizetype loaded)
{
    // Also covers more rows loaded than counted, so the label cannot offer a negative number.
    if (loaded >= count)
        return std::nullopt;
    return u"Daha fazla yükle (%1 kayıt daha)"_s.arg(count - loaded);
}

QString historyEndText(const PersonelAssignment& row)
{
    if (!row.end)
        return u"devam ediyor"_s;
    // The date appears only when the end falls on another day than the start: a row from 22:00 on
    // 3 May to 06:00 the next morning shows "04.05 06:00".
    if (row.end->date() == row.start.date())
        return row.end->toString(u"HH:mm"_s);
    return row.end->toString(u"dd.MM HH:mm"_s);
}

double readSize(const std::optional<QString>& text, double fallback, double lowest)
{
    if (!text)
        return fallback;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return fallback;
    // lowest must not exceed 600, as std::clamp requires ordered bounds. The fallback is returned
    // without being clamped.
    return std::clamp(value, lowest, 600.0);
}

QString sizeText(double size)
{
    return QString::number(qint64(roundHalfAway(size)));
}

double autoPlanHeight(int columnHeight, int wholeHeight)
{
    // With a column of 800 the share is 360, so a panel needing 500 gets 360 and one needing 250
    // gets 250. In a column of 300 the share is only 135, and the lower bound lifts it to 200.
    return std::clamp(std::min(double(wholeHeight), columnHeight * 0.45), 200.0, 600.0);
}

Period presetPeriod(RangePreset preset, const QDateTime& now)
{
    const QDateTime day(now.date(), QTime(0, 0));
    const QDate first(now.date().year(), now.date().month(), 1);
    // Counting from the first of the month keeps addMonths exact, since no day has to be shortened
    // to fit a shorter month.
    const auto month = [&](int offset) {
        return QDateTime(first.addMonths(offset), QTime(0, 0));
    };
    switch (preset) {
    case RangePreset::today:
        return {day, day.addDays(1)};
    case RangePreset::thisWeek: {
        const QDateTime monday = startOfWeek(now);
        return {monday, monday.addDays(7)};
    }
    case RangePreset::thisMonth:
        return {month(0), month(1)};
    case RangePreset::lastMonth:
        return {month(-1), month(0)};
    case RangePreset::last3Months:
        // The current month is one of the three: on any day in May this runs from 1 March to 1
        // June. As in the other bounded presets, the end is the midnight after the last day.
        return {month(-2), month(1)};
    case RangePreset::all:
        return {};
    }
    return {};
}

QString presetLabel(RangePreset preset)
{
    switch (preset) {
    case RangePreset::today:
        return u"Bugün"_s;
    case RangePreset::thisWeek:
        return u"Bu hafta"_s;
    case RangePreset::thisMonth:
        return u"Bu ay"_s;
    case RangePreset::lastMonth:
        return u"Geçen ay"_s;
    case RangePreset::last3Months:
        return u"Son 3 ay"_s;
    case RangePreset::all:
        return u"Tümü"_s;
    }
    return {};
}

// ---- personnel list ----

bool personShown(const Personel& person, const QString& search, bool showInactive)
{
    // The switch is tested before the search, so an inactive person stays hidden even when the
    // search matches.
    if (!showInactive && !person.active)
        return false;
    return matchesSearch(search, {person.name, person.sicilNo.value_or(QString()), person.gorev.value_or(QString())});
}

QString deactivateQuestion(const QString& name, qsizetype openPlans)
{
    QString text = name + u" pasif yapılsın mı?"_s;
    if (openPlans > 0)
        text += u"\n\nDevam eden %1 makina eşleştirmesi şu an itibarıyla bitirilecek."_s.arg(openPlans);
    return text;
}

// ---- assignment timeline ----

int dayStartMinute(const QList<Shift>& shifts)
{
    if (shifts.isEmpty())
        return 0;
    // This minute is where a chart day begins. Shifts starting at 07:00, 15:00 and 23:00 give 420,
    // so the night shift stays whole within one chart day.
    int smallest = shifts.first().startMinute;
    for (const Shift& s : shifts)
        smallest = std::min(smallest, s.startMinute);
    return smallest;
}

TimelinePeriod timelinePeriod(const QDate& day, bool week, const QList<Shift>& shifts)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday goes back 3 days and a
    // Monday stays.
    const QDate base = week ? day.addDays(1 - day.dayOfWeek()) : day;
    const QDateTime from = QDateTime(base, QTime(0, 0)).addSecs(qint64(dayStartMinute(shifts)) * 60);
    // Built from the date and the clock time instead of by adding seconds, so the period ends at
    // the same time of day as it starts even when the clocks change in between.
    const QDateTime to(from.date().addDays(week ? 7 : 1), from.time());
    return {from, to};
}

QString timelinePeriodText(const QDate& day, bool week)
{
    if (!week)
        return dayWithName(day);
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return monday.toString(u"dd.MM"_s) + u" – "_s + dateText(monday.addDays(6));
}

QList<ShiftSpan> shiftSpans(const TimelinePeriod& period, const QList<Shift>& shifts)
{
    QList<ShiftSpan> out;
    // Begins one day early because a 22:00 to 06:00 shift of the evening before can still reach
    // into the period.
    for (QDate d = period.from.date().addDays(-1); QDateTime(d, QTime(0, 0)) < period.to; d = d.addDays(1)) {
        const QDateTime midnight(d, QTime(0, 0));
        for (int i = 0; i < shifts.size(); ++i) {
            const Shift& s = shifts[i];
            const QDateTime start = midnight.addSecs(qint64(s.startMinute) * 60);
            // An end not after the start lies on the next day: 1320 to 360 becomes 1320 to 1800.
            // Equal minutes therefore make a shift of 24 hours.
            const int endMinute = s.startMinute < s.endMinute ? s.endMinute : s.endMinute + 1440;
            const QDateTime end = midnight.addSecs(qint64(endMinute) * 60);
            // Spans that merely touch an edge of the period are left out. Those kept are not cut
            // to it, and the index is the shift's place in the list, so it is the same on each
            // day.
            if (end > period.from && start < period.to)
                out.append({start, end, s.name, i});
        }
    }
    return out;
}

QList<Gap> gaps(const QList<PersonelAssignment>& assignments, const TimelinePeriod& period, const QDateTime& now)
{
    // Time still to come is not a gap. For a period that has not begun, the limit lies before its
    // start and the result is empty.
    const QDateTime limit = period.to < now ? period.to : now;
    QList<std::pair<QDateTime, QDateTime>> intervals;
    // A running assignment counts as present until now.
    for (const PersonelAssignment& a : assignments)
        intervals.append({std::max(a.start, period.from), a.end.value_or(now)});
    // The sweep below only moves forward, so it needs the intervals by start.
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    QList<Gap> out;
    const auto add = [&](const QDateTime& s, const QDateTime& e) {
        if (s < e)
            out.append({s, e});
    };
    // The cursor marks how far the period is accounted for. From 07:00 to a limit of 12:00, with
    // people there 08:00 to 10:00 and 09:00 to 11:00, it yields the gaps 07:00 to 08:00 and 11:00
    // to 12:00.
    QDateTime cursor = period.from;
    for (const auto& [start, end] : intervals) {
        if (cursor >= limit)
            break;
        if (cursor < start)
            add(cursor, std::min(start, limit));
        // Moves only forward, so a short assignment inside a longer one cannot reopen time already
        // covered.
        if (end > cursor)
            cursor = end;
    }
    if (cursor < limit)
        add(cursor, limit);
    return out;
}

QList<WorkPiece> workPieces(const QDate& day, const QList<WorkSegment>& segments, const QDateTime& from,
                            const QDateTime& limit)
{
    QList<WorkPiece> out;
    const QDateTime midnight(day, QTime(0, 0));
    double sum = 0;
    for (const WorkSegment& segment : segments) {
        // The running total is rounded, not each length, so errors do not add up and a piece
        // starts exactly where the one before ended. Two segments of 0.125 minutes end at 8 s and
        // 15 s; rounded one by one they would reach 16 s.
        QDateTime start = midnight.addSecs(qint64(roundHalfAway(sum * 60)));
        sum += segment.minutes;
        const QDateTime end = midnight.addSecs(qint64(roundHalfAway(sum * 60)));
        if (start < from)
            start = from;
        const QDateTime cut = std::min(end, limit);
        // Drops pieces that are empty after cutting, among them those wholly outside the limits.
        if (start < cut)
            out.append({start, cut, segment.state});
    }
    return out;
}

QList<QList<PersonelAssignment>> personLanes(const QList<PersonelAssignment>& assignments)
{
    QList<QList<PersonelAssignment>> lanes;
    // Maps a person to a position in lanes. The positions hold only until the sort below, so all
    // grouping has to be done before it.
    QHash<qint64, qsizetype> laneOf;
    for (const PersonelAssignment& a : assignments) {
        const auto it = laneOf.constFind(a.personelId);
        if (it == laneOf.constEnd()) {
            laneOf.insert(a.personelId, lanes.size());
            lanes.append({a});
        } else {
            lanes[*it].append(a);
        }
    }
    // Each lane has at least one row, so first() is valid. It is the first row met in the input,
    // which is the person's earliest only if the assignments arrive ordered by start.
    std::stable_sort(lanes.begin(), lanes.end(),
                     [](const auto& x, const auto& y) { return x.first().start < y.first().start; });
    return lanes;
}

double timelineX(qint64 seconds, qint64 length, double width)
{
    // Guards the division for an empty or reversed period. The width must not be negative, because
    // it is the clamp's upper bound.
    if (length <= 0)
        return 0;
    return std::clamp(double(seconds) / double(length) * width, 0.0, width);
}

double timelineX(const QDateTime& t, const TimelinePeriod& period, double width)
{
    return timelineX(period.from.secsTo(t), period.from.secsTo(period.to), width);
}

BarSpan barSpan(qint64 startSeconds, qint64 endSeconds, qint64 length, double width)
{
    const double x0 = timelineX(startSeconds, length, width);
    const double x1 = timelineX(endSeconds, length, width);
    // On a 960 wide chart of 86400 s, a bar from 28800 to 32400 s runs from 320 to 360: 40 wide,
    // too narrow for its label. The label test uses the true width, not the widened minimum. Both
    // ends are clamped first, so a bar wholly outside the period still comes out at the edge with
    // the minimum width.
    return {x0, std::max(x1 - x0, kTimelineMinBar), x1 - x0 >= kTimelineLabelMinWidth};
}

BarSpan barSpan(const QDateTime& start, const QDateTime& end, const TimelinePeriod& period, double width)
{
    return barSpan(period.from.secsTo(start), period.from.secsTo(end), period.from.secsTo(period.to), width);
}

QList<QDateTime> timelineTicks(const TimelinePeriod& period, bool week)
{
    QList<QDateTime> out;
    if (week) {
        // Weekly ticks step by calendar date and use the full hour of the period's start, dropping
        // its minutes.
        for (int i = 0; i < 7; ++i)
            out.append(QDateTime(period.from.date().addDays(i), QTime(period.from.time().hour(), 0)));
        return out;
    }
    // The end is excluded: a day from 07:00 gets twelve ticks, 07:00 to 05:00.
    for (QDateTime t = period.from; t < period.to; t = t.addSecs(2 * 3600))
        out.append(t);
    return out;
}

QString timelineTickLabel(const QDateTime& tick, bool week)
{
    if (!week)
        return tick.toString(u"HH"_s);
    return dayName(tick.date()).left(3) + u" "_s + tick.toString(u"dd.MM"_s);
}

QColor roleColor(const QString& duty, const QColor& primary, const QColor& muted)
{
    // The tests run in order and the first match wins, so a duty naming both "operatör" and
    // "bakım" gets the primary colour.
    const QString d = simpleLower(duty);
    if (d.contains(u"operatör"_s))
        return primary;
    if (d.contains(u"ayarcı"_s))
        return QColor::fromRgba(0xFFF59E0B);
    if (d.contains(u"bakım"_s))
        return QColor::fromRgba(0xFF8B5CF6);
    if (d.contains(u"kalite"_s))
        return QColor::fromRgba(0xFF14B8A6);
    return muted;
}

QString duration(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return u"%1 sa %2 dk"_s.arg(s / 3600).arg((s / 60) % 60);
}

bool isLightColor(const QColor& color)
{
    // Undoes the sRGB curve, since the luminance weights below apply to linear channel values from
    // 0 to 1.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double l =
        0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    // The threshold corresponds to a luminance of about 0.337. Pure green (0.7152) counts as
    // light, pure red (0.2126, squared term about 0.069) as dark.
    return (l + 0.05) * (l + 0.05) > 0.15;
}

} // namespace talvoro::personel
