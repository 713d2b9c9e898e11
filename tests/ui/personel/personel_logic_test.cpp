/*
 * Feeds fixed inputs to the personnel screens' logic functions and compares the exact values and
 * Turkish texts they return, so a changed letter or dash in a text fails a test. No widget is
 * created, and the current time is passed in as an ordinary argument, so results don't depend on
 * the day of the run. Small builders fill assignments and plans, and three constant shifts serve
 * as common input; no test changes shared state, so the tests can run in any order. Larger groups
 * of inputs sit in tables that a loop walks through, often with a trace naming the failing case.
 */
#include "ui/personel/personel_logic.h"
#include "personel_test_time.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace talvoro::personel;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds an assignment; an empty `end` means it is still running. The default name and the fixed
// machine text reappear in the expected conflict texts, so changing either here breaks those
// checks.
PersonelAssignment row(qint64 person, QDateTime start, std::optional<QDateTime> end, QString name = u"Ali Veli"_s)
{
    PersonelAssignment a;
    a.personelId = person;
    a.name = std::move(name);
    a.machineText = u"Pres 1"_s;
    a.start = std::move(start);
    a.end = std::move(end);
    return a;
}

// Builds a plan whose machine, shift and user are the same for each caller. Plans therefore differ
// only in name, dates and weekends, and the search cases can find one by its name alone; a fixed
// text containing "ban" would upset them.
PersonelPlan plan(QString name, QDateTime start, std::optional<QDateTime> end, bool weekends = false)
{
    PersonelPlan p;
    p.name = std::move(name);
    p.machineText = u"Pres 1"_s;
    p.shiftName = u"Sabah"_s;
    p.userName = u"ahmet"_s;
    p.start = std::move(start);
    p.end = std::move(end);
    p.weekends = weekends;
    return p;
}

// Shift bounds are minutes counted from midnight, so this one runs from 480 to 960.
const Shift kMorning{u"Sabah"_s, 8 * 60, 16 * 60};
// Ends at 1440, not 0, so its end is still greater than its start. It shares 22:00 to 24:00 with
// the night shift, which makes the order in a shift list matter.
const Shift kEvening{u"Akşam"_s, 16 * 60, 24 * 60};
// An end (360) below the start (1320) marks a shift that crosses midnight and ends on the next
// day.
const Shift kNight{u"Gece"_s, 22 * 60, 6 * 60};

} // namespace

TEST(PersonelTexts, InitialsHoursRangesAndConflicts)
{
    // Only the first and last words give a letter, and blank names give "?". Upper-casing doesn't
    // follow Turkish rules: "ismail" gives a plain I, not İ, and "ışık" gives the same letter.
    const std::vector<std::pair<QString, QString>> names{
        {u""_s, u"?"_s},
        {u"   "_s, u"?"_s},
        {u"ali veli"_s, u"AV"_s},
        {u"ismail ışık"_s, u"II"_s},
        {u" ayşe  nur  kaya "_s, u"AK"_s},
        {u"Zeynep"_s, u"Z"_s},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(initials(name), expected) << name.toStdString();

    // Seconds are cut off, not rounded: 3599 s is 59 full minutes and shows 0:59. Hours go on past
    // a day, so 90000 s reads 25:00.
    const std::vector<std::pair<qint64, QString>> durations{
        {0, u"0:00"_s}, {7 * 3600 + 30 * 60, u"7:30"_s}, {25 * 3600, u"25:00"_s}, {59, u"0:00"_s}, {3599, u"0:59"_s}};
    for (const auto& [seconds, expected] : durations)
        EXPECT_EQ(hoursMinutes(seconds), expected) << seconds;

    // A missing end changes the wording in both texts: "devam ediyor" takes the place of the end
    // in the range, and the conflict line switches to "beri", since when, instead of naming an
    // interval.
    EXPECT_EQ(rangeText(row(1, at(14, 8), at(14, 16, 5))), u"14.12.2026 08:00 – 14.12.2026 16:05"_s);
    EXPECT_EQ(rangeText(row(1, at(14, 8), std::nullopt)), u"14.12.2026 08:00 – devam ediyor"_s);
    EXPECT_EQ(conflictText(row(1, at(14, 8), std::nullopt)),
              u"Ali Veli → Pres 1: 14.12.2026 08:00 tarihinden beri atanmış"_s);
    EXPECT_EQ(conflictText(row(1, at(14, 8), at(15, 6))),
              u"Ali Veli → Pres 1: 14.12.2026 08:00 – 15.12.2026 06:00 arasında atanmış"_s);
}

// Both functions look for the shift holding a time, but differ when none does: `shiftAt` falls
// back to the first in the list, while `runningShiftStart` returns nothing. Only an empty list
// leaves `shiftAt` without an answer.
TEST(PersonelShifts, ShiftAtAndRunningShiftStart)
{
    const QList<Shift> shifts{kMorning, kEvening, kNight};
    struct Case {
        const char* name;
        QDateTime time;
        QList<Shift> shifts;
        std::optional<Shift> shift;
        std::optional<QDateTime> running;
    };
    // At 23:59 both evening and night hold the time, and the evening shift wins because it comes
    // earlier in the list. That is why the 22:30 case passes the night shift alone. At 03:00 the
    // start must be taken from the day before.
    const std::vector<Case> cases{
        {"morning", at(14, 9, 30), shifts, kMorning, at(14, 8)},
        {"evening's last minute", at(14, 23, 59), shifts, kEvening, at(14, 16)},
        {"03:00 in the night shift starts yesterday 22:00", at(15, 3), shifts, kNight, at(14, 22)},
        {"night shift's own evening", at(14, 22, 30), {kNight}, kNight, at(14, 22)},
        {"no shift holds it: the first, no running start", at(14, 7), {kMorning, kEvening}, kMorning, std::nullopt},
        {"no shifts", at(14, 9), {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shiftAt(c.time, c.shifts), c.shift);
        EXPECT_EQ(runningShiftStart(c.time, c.shifts), c.running);
    }
}

// The message and the button state are checked apart because a missing message doesn't mean the
// form can be sent: loading, nothing ticked, an unreadable end and an empty range all disable the
// button silently.
TEST(PersonelAssignDialog, ProblemOrderAndAtaButton)
{
    // A form that passes all checks; each later case copies it and spoils only the fields it
    // needs. Its end stays unset, which stands for a continuing plan and not for a missing entry.
    AssignForm ready;
    ready.loading = false;
    ready.shifts = {kMorning};
    ready.shift = kMorning;
    ready.start = at(14, 8);
    ready.selected = 2;

    struct Case {
        const char* name;
        AssignForm form;
        std::optional<QString> problem;
        bool enabled;
    };
    std::vector<Case> cases;
    cases.push_back({"continuing plan", ready, std::nullopt, true});
    AssignForm f = ready;
    // The empty shift list would by itself produce the "no shift" message; the case shows that
    // loading holds it back.
    f.loading = true;
    f.shifts = {};
    cases.push_back({"loading shows nothing and blocks", f, std::nullopt, false});
    f = ready;
    // Three faults at once, a load error, no shifts and an end before the start, so the returned
    // text proves which check goes first. The next case drops the load error to prove the second
    // place.
    f.loadError = u"Vardiyalar yüklenemedi: x"_s;
    f.shifts = {};
    f.end = at(14, 7);
    cases.push_back({"load error comes first", f, u"Vardiyalar yüklenemedi: x"_s, false});
    f = ready;
    f.shifts = {};
    f.end = at(14, 7);
    cases.push_back({"no shifts before the end check", f, u"Bu tarihte tanımlı vardiya yok."_s, false});
    f = ready;
    f.end = at(14, 8);
    cases.push_back({"equal end", f, u"Bitiş, başlangıçtan sonra olmalı."_s, false});
    f = ready;
    // The end needn't fall inside a shift: 20:00 is past the 08:00 to 16:00 window, but that
    // window still fits between start and end.
    f.end = at(14, 20);
    cases.push_back({"end after one shift window", f, std::nullopt, true});
    f = ready;
    // From 16:00 to 20:00 no morning window fits: today's has just ended and the next opens at
    // 08:00 tomorrow. The end is later than the start, so there is no message, yet the button
    // stays disabled.
    f.start = at(14, 16);
    f.end = at(14, 20);
    cases.push_back({"start at a window's end gives no range", f, std::nullopt, false});
    f = ready;
    f.selected = 0;
    cases.push_back({"nothing ticked", f, std::nullopt, false});
    f = ready;
    // `end` is still unset here, which would otherwise pass as a continuing plan. The flag is what
    // tells unreadable input from a field left empty.
    f.endValid = false;
    cases.push_back({"unreadable end", f, std::nullopt, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assignProblem(c.form), c.problem);
        EXPECT_EQ(assignEnabled(c.form), c.enabled);
    }
    EXPECT_EQ(assignButtonText(0), u"Ata"_s);
    EXPECT_EQ(assignButtonText(3), u"Ata (3)"_s);
}

TEST(PersonelAssignDialog, SummaryAndFilledUntil)
{
    const QDateTime now = at(14, 12);
    // No list and an empty list mean different things: the first is a plan without an end and gets
    // an explanation, the second is an end that yields no records and counts as an error.
    EXPECT_EQ(assignSummary(std::nullopt, now).text,
              u"Bitiş yok: çalışma devam ediyor olarak açılır; her günün vardiyası bitince kayıt yazılır."_s);
    EXPECT_TRUE(assignSummary(QList<TimeRange>{}, now).error);
    // With several ranges the text runs from the first start to the last end and leaves out the
    // break between them.
    const QList<TimeRange> past{{at(10, 8), at(10, 16)}, {at(11, 8), at(11, 16)}};
    EXPECT_EQ(assignSummary(past, now).text, u"2 kayıt: 10.12.2026 08:00 – 11.12.2026 16:00"_s);
    // The range began at 08:00 but ends at 16:00, after the 12:00 used as now, so the second line
    // about later writing is added.
    const QList<TimeRange> future{{at(14, 8), at(14, 16)}};
    EXPECT_EQ(assignSummary(future, now).text,
              u"1 kayıt: 14.12.2026 08:00 – 14.12.2026 16:00\nİleri tarihli günler vardiya bitince yazılır."_s);

    // The answer is the shift's own day from the last row, the 13th, although that night shift
    // ends on the 14th. A false flag or an empty preview gives no date.
    const QList<PreviewRow> preview{{QDate(2026, 12, 12), at(12, 22), at(13, 6)},
                                    {QDate(2026, 12, 13), at(13, 22), at(14, 6)}};
    EXPECT_EQ(filledUntil(preview, true), QDate(2026, 12, 13));
    EXPECT_EQ(filledUntil(preview, false), std::nullopt);
    EXPECT_EQ(filledUntil({}, true), std::nullopt);
}

TEST(PersonelPreview, FiguresFooterAndConfirmation)
{
    // Three days of eight hours each, which gives the 24:00 total that the changed copies below
    // are measured against.
    QList<PreviewLine> three = previewLines({{QDate(2026, 12, 9), at(9, 8), at(9, 16)},
                                             {QDate(2026, 12, 10), at(10, 8), at(10, 16)},
                                             {QDate(2026, 12, 11), at(11, 8), at(11, 16)}});
    EXPECT_EQ(previewFooter(previewFigures(three)), u"3 gün  •  toplam 24:00"_s);
    EXPECT_TRUE(previewConfirmable(three, false));

    // A ticked faulty line counts in the days, not in the total, and blocks the confirmation.
    QList<PreviewLine> faulty = three;
    // Moves the second line's end to 07:00 on the same date, an hour before its start. Its eight
    // hours leave the total, 24 - 8 = 16. Dereferencing works because this text is a valid time;
    // the texts tried further down return nothing.
    faulty[1].end = *previewAt(faulty[1].end, u"07:00"_s);
    EXPECT_EQ(previewFooter(previewFigures(faulty)), u"3 gün  •  toplam 16:00  •  1 satırda saat hatalı"_s);
    EXPECT_FALSE(previewConfirmable(faulty, false));
    faulty[1].include = false; // unticked, it never blocks
    EXPECT_EQ(previewFooter(previewFigures(faulty)), u"2 gün  •  toplam 16:00"_s);
    EXPECT_TRUE(previewConfirmable(faulty, false));
    // The result holds the ticked lines only, in their order, so the 10th is absent.
    EXPECT_EQ(previewResult(faulty), (QList<TimeRange>{{at(9, 8), at(9, 16)}, {at(11, 8), at(11, 16)}}));

    // With lines present, at least one must be ticked before the preview can be confirmed.
    QList<PreviewLine> unticked = three;
    for (PreviewLine& line : unticked)
        line.include = false;
    EXPECT_FALSE(previewConfirmable(unticked, false));
    EXPECT_TRUE(previewConfirmable({}, true)); // a continuing assignment with nothing ended yet
    EXPECT_EQ(previewFooter(previewFigures({})), u"0 gün  •  toplam 0:00"_s);

    // `_at` keeps the value's date: the night shift's end stays on the next day, marked "+1".
    const PreviewLine night = previewLines({{QDate(2026, 12, 14), at(14, 22), at(15, 6)}}).first();
    EXPECT_TRUE(night.endsNextDay());
    EXPECT_EQ(previewAt(night.end, u"05:00"_s), at(15, 5));
    EXPECT_EQ(previewAt(night.end, u"25:61"_s), std::nullopt);
    EXPECT_EQ(previewAt(night.end, u"abc"_s), std::nullopt);
    // Start and end both fall on the 15th, but the line belongs to the shift day of the 14th.
    // "Next day" is thus measured against the line's date, not against its start.
    const PreviewLine afterMidnight = previewLines({{QDate(2026, 12, 14), at(15, 3), at(15, 6)}}).first();
    EXPECT_TRUE(afterMidnight.endsNextDay());
    EXPECT_FALSE(three.first().endsNextDay());
}

TEST(PersonelDialogs, EndAndEditChecks)
{
    const QDateTime start = at(14, 8);
    // An end equal to the start is already too early; one minute later is accepted.
    EXPECT_TRUE(endDialogTooEarly(true, start, start));
    EXPECT_FALSE(endDialogEnabled(true, start, start));
    EXPECT_TRUE(endDialogEnabled(true, start.addSecs(60), start));
    EXPECT_FALSE(endDialogTooEarly(false, start, start)); // unreadable: the note, not the error
    EXPECT_FALSE(endDialogEnabled(false, start.addSecs(60), start));

    struct Case {
        bool startValid;
        bool endValid;
        std::optional<QDateTime> end;
        std::optional<QString> problem;
        bool enabled;
    };
    // The end is required here, unlike in the assign form, but its absence is reported only while
    // both fields are readable. An unreadable field disables saving without a message, even when
    // the end passed in is a good one.
    const std::vector<Case> cases{
        {true, true, std::nullopt, u"Bitiş girilmeli."_s, false},
        {true, true, start, u"Bitiş, başlangıçtan sonra olmalı."_s, false},
        {true, true, start.addSecs(60), std::nullopt, true},
        {true, false, std::nullopt, std::nullopt, false}, // an unreadable field hides the line
        {false, true, start.addSecs(60), std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editDialogProblem(c.startValid, c.endValid, start, c.end), c.problem);
        EXPECT_EQ(editDialogEnabled(c.startValid, c.endValid, start, c.end), c.enabled);
    }
}

TEST(PersonelPlanEdit, ShiftChoices)
{
    // Bears the name "Sabah" with other hours. Choices are unique by name and the first one met
    // keeps its times, so 08:00 – 16:00 is shown and 07:00 – 15:00 is dropped.
    const Shift laterMorning{u"Sabah"_s, 7 * 60, 15 * 60};
    EXPECT_EQ(planShiftChoices({kMorning, kNight, laterMorning}, u"Sabah"_s),
              (QList<ShiftChoice>{{u"Sabah"_s, u"08:00 – 16:00"_s}, {u"Gece"_s, u"22:00 – 06:00"_s}}));
    // A name no shift of today bears stays offered, last and without times.
    EXPECT_EQ(planShiftChoices({kMorning}, u"Eski"_s),
              (QList<ShiftChoice>{{u"Sabah"_s, u"08:00 – 16:00"_s}, {u"Eski"_s, u""_s}}));
    EXPECT_EQ(planShiftChoices({}, u"Gece"_s), (QList<ShiftChoice>{{u"Gece"_s, u""_s}}));
}

TEST(PersonelPlans, StatusFilterSortAndTitle)
{
    // Two plans touch this instant exactly. One ending at `t` is already ended and one starting at
    // `t` is already open, so a plan includes its start but not its end.
    const QDateTime t = at(14, 12);
    const PersonelPlan endedNow = plan(u"Cem"_s, at(1, 8), t);
    const PersonelPlan startsNow = plan(u"Ali"_s, t, std::nullopt, true);
    const PersonelPlan later = plan(u"Banu"_s, at(20, 8), at(30, 8));
    EXPECT_EQ(planStatusAt(endedNow, t), PlanStatus::ended);
    EXPECT_EQ(planStatusAt(startsNow, t), PlanStatus::open);
    EXPECT_EQ(planStatusAt(later, t), PlanStatus::planned);

    const QList<PersonelPlan> all{endedNow, startsNow, later};
    const auto names = [](const QList<PersonelPlan>& plans) {
        QStringList out;
        for (const PersonelPlan& p : plans)
            out << p.name;
        return out;
    };
    struct Case {
        const char* name;
        std::optional<PlanStatus> status;
        QString search;
        PlanCol key;
        bool ascending;
        QStringList expected;
    };
    // A plan without an end sorts as the latest: Cem ends on the 14th, Banu on the 30th, Ali not
    // at all. Status order is open, planned, ended. The search ignores case, and in the last case
    // it finds Banu, whose planned status the open filter then rejects, leaving an empty list.
    const std::vector<Case> cases{
        {"open end last ascending", std::nullopt, {}, PlanCol::end, true, {u"Cem"_s, u"Banu"_s, u"Ali"_s}},
        {"open end first descending", std::nullopt, {}, PlanCol::end, false, {u"Ali"_s, u"Banu"_s, u"Cem"_s}},
        {"status order", std::nullopt, {}, PlanCol::status, true, {u"Ali"_s, u"Banu"_s, u"Cem"_s}},
        {"weekends off first", std::nullopt, {}, PlanCol::weekends, true, {u"Cem"_s, u"Banu"_s, u"Ali"_s}},
        {"status filter", PlanStatus::planned, {}, PlanCol::start, false, {u"Banu"_s}},
        {"search in names", std::nullopt, u"BAN"_s, PlanCol::start, false, {u"Banu"_s}},
        {"search and filter together", PlanStatus::open, u"ban"_s, PlanCol::start, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(visiblePlans(all, c.status, c.search, c.key, c.ascending, t)), c.expected);
    }
    // The shown count appears only when some plans are hidden.
    EXPECT_EQ(plansTitle(3, 3), u"Planlar (3)"_s);
    EXPECT_EQ(plansTitle(1, 3), u"Planlar (1 / 3)"_s);
    EXPECT_FALSE(planColStartsAscending(PlanCol::end));
    EXPECT_TRUE(planColStartsAscending(PlanCol::person));
}

TEST(PersonelHistory, SortDefaultsFooterSizesAndPresets)
{
    // Columns holding names start ascending, while duration and start begin with the largest or
    // latest value.
    EXPECT_TRUE(historySortStartsAscending(AssignmentSort::person));
    EXPECT_TRUE(historySortStartsAscending(AssignmentSort::user));
    EXPECT_FALSE(historySortStartsAscending(AssignmentSort::duration));
    EXPECT_FALSE(historySortStartsAscending(AssignmentSort::start));

    // The total isn't simply cut to minutes: 29.5 leftover seconds vanish, but 59.5 raise 5
    // minutes to 6. The shown count is left out once all 450 records are listed, and the load-more
    // label then disappears too.
    EXPECT_EQ(historyFooter(450, 3 * 3600 + 5 * 60 + 29.5, 200),
              u"450 kayıt  •  toplam 3 sa 5 dk  •  gösterilen 200"_s);
    EXPECT_EQ(historyFooter(450, 3 * 3600 + 5 * 60 + 59.5, 450), u"450 kayıt  •  toplam 3 sa 6 dk"_s);
    EXPECT_EQ(historyLoadMoreLabel(450, 200), u"Daha fazla yükle (250 kayıt daha)"_s);
    EXPECT_EQ(historyLoadMoreLabel(450, 450), std::nullopt);

    struct SizeCase {
        std::optional<QString> text;
        double fallback;
        double lowest;
        double expected;
    };
    // Numbers are held within limits: 1000 comes down to 600 and 50 rises to the lowest allowed,
    // 100. Missing text, letters and "inf" give the fallback; the last would otherwise count as a
    // number. Spaces around a number are ignored.
    const std::vector<SizeCase> sizes{
        {u"1000"_s, 300, 240, 600},    {u"50"_s, 200, 100, 100},        {u"abc"_s, 300, 240, 300},
        {std::nullopt, 200, 100, 200}, {u" 321.5 "_s, 300, 240, 321.5}, {u"inf"_s, 300, 240, 300},
    };
    for (const SizeCase& c : sizes)
        EXPECT_EQ(readSize(c.text, c.fallback, c.lowest), c.expected) << c.text.value_or(u"none"_s).toStdString();
    EXPECT_EQ(sizeText(320.5), u"321"_s);

    struct PresetCase {
        RangePreset preset;
        QDateTime now;
        Period expected;
    };
    // `to` is the midnight after the period's last day. Last month seen from January reaches back
    // into the old year; the three months include the current one, so February gives 1 December to
    // 1 March. Weeks begin on Monday: Sunday the 20th still belongs to the week of the 14th. `all`
    // leaves both bounds unset.
    const std::vector<PresetCase> presets{
        {RangePreset::lastMonth, at(15, 10, 0, 1, 2027), {at(1, 0, 0, 12, 2026), at(1, 0, 0, 1, 2027)}},
        {RangePreset::last3Months, at(15, 10, 0, 2, 2027), {at(1, 0, 0, 12, 2026), at(1, 0, 0, 3, 2027)}},
        {RangePreset::thisMonth, at(31, 23), {at(1, 0), at(1, 0, 0, 1, 2027)}},
        {RangePreset::thisWeek, at(20, 23), {at(14, 0), at(21, 0)}},
        {RangePreset::today, at(14, 9), {at(14, 0), at(15, 0)}},
        {RangePreset::all, at(14, 9), {}},
    };
    for (const PresetCase& c : presets) {
        SCOPED_TRACE(presetLabel(c.preset).toStdString());
        const Period got = presetPeriod(c.preset, c.now);
        EXPECT_EQ(got.from, c.expected.from);
        EXPECT_EQ(got.to, c.expected.to);
    }

    // The date is added only when the end falls on another day than the start.
    EXPECT_EQ(historyEndText(row(1, at(14, 8), at(14, 16))), u"16:00"_s);
    EXPECT_EQ(historyEndText(row(1, at(14, 22), at(15, 6))), u"15.12 06:00"_s);
    EXPECT_EQ(historyEndText(row(1, at(14, 22), std::nullopt)), u"devam ediyor"_s);
}

TEST(PersonelList, SearchSwitchAndQuestion)
{
    Personel p;
    p.name = u"Ayşe Kaya"_s;
    p.sicilNo = u"1042"_s;
    p.gorev = u"Operatör"_s;
    EXPECT_TRUE(personShown(p, u"1042"_s, false)); // "Sicil " is not searched, the number is
    EXPECT_TRUE(personShown(p, u" operatör "_s, false));
    EXPECT_FALSE(personShown(p, u"sicil"_s, false));
    // From here the same person is inactive: a matching search alone no longer shows them, the
    // last argument must be true as well.
    p.active = false;
    EXPECT_FALSE(personShown(p, u"ayşe"_s, false));
    EXPECT_TRUE(personShown(p, u"ayşe"_s, true));
    // The second paragraph appears only when running machine assignments would be ended along with
    // the person.
    EXPECT_EQ(deactivateQuestion(u"Ayşe Kaya"_s, 0), u"Ayşe Kaya pasif yapılsın mı?"_s);
    EXPECT_EQ(deactivateQuestion(u"Ayşe Kaya"_s, 2),
              u"Ayşe Kaya pasif yapılsın mı?\n\nDevam eden 2 makina eşleştirmesi şu an itibarıyla bitirilecek."_s);
}

TEST(PersonelTimeline, PeriodSpansAndGaps)
{
    const QList<Shift> shifts{kMorning, kNight};
    // A timeline day starts with the earliest shift, here 08:00, and lasts 24 hours; without
    // shifts it starts at midnight. A week starts on its Monday.
    const TimelinePeriod day = timelinePeriod(QDate(2026, 12, 16), false, shifts);
    EXPECT_EQ(day.from, at(16, 8));
    EXPECT_EQ(day.to, at(17, 8));
    const TimelinePeriod week = timelinePeriod(QDate(2026, 12, 16), true, shifts);
    EXPECT_EQ(week.from, at(14, 8));
    EXPECT_EQ(week.to, at(21, 8));
    EXPECT_EQ(timelinePeriod(QDate(2026, 12, 16), false, {}).from, at(16, 0));
    EXPECT_EQ(timelinePeriodText(QDate(2026, 12, 16), false), u"16.12.2026 Çarşamba"_s);
    // The text names the last day covered, the 20th, while the week's `to` bound lies on the 21st.
    EXPECT_EQ(timelinePeriodText(QDate(2026, 12, 16), true), u"14.12 – 20.12.2026"_s);

    // The previous evening's night shift reaches into a period that starts at midnight.
    const TimelinePeriod midnight = timelinePeriod(QDate(2026, 12, 16), false, {Shift{u"Erken"_s, 0, 360}, kNight});
    ASSERT_EQ(midnight.from, at(16, 0));
    // Spans keep their full length: this one starts at 22:00 on the 15th, two hours before the
    // period, and is not cut to fit.
    const QList<ShiftSpan> spans = shiftSpans(midnight, {kNight});
    ASSERT_FALSE(spans.isEmpty());
    EXPECT_EQ(spans.first().start, at(15, 22));
    EXPECT_EQ(spans.first().end, at(16, 6));

    const QDateTime now = at(16, 20);
    struct Case {
        const char* name;
        QList<PersonelAssignment> rows;
        TimelinePeriod period;
        QList<Gap> expected;
    };
    // Gaps are times when nobody is assigned, whoever the rows belong to. In the third case 12 to
    // 14 and 13 to 15 join into 12 to 15, leaving 10 to 12 and 15 to 20. The search stops at now
    // or at the period's end, whichever is earlier, and a period starting after now has no gaps.
    const std::vector<Case> cases{
        {"nobody: all up to now", {}, day, {{at(16, 8), now}}},
        {"period in the future", {}, {at(17, 8), at(18, 8)}, {}},
        {"before, between and after",
         {row(1, at(16, 6), at(16, 10)), row(2, at(16, 12), at(16, 14)), row(1, at(16, 13), at(16, 15))},
         day,
         {{at(16, 10), at(16, 12)}, {at(16, 15), now}}},
        {"an open row closes every gap", {row(1, at(16, 9), std::nullopt)}, day, {{at(16, 8), at(16, 9)}}},
        {"a past day ends at the period's end",
         {row(1, at(15, 9), at(15, 18))},
         {at(15, 8), at(16, 8)},
         {{at(15, 8), at(15, 9)}, {at(15, 18), at(16, 8)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gaps(c.rows, c.period, now), c.expected);
    }
}

TEST(PersonelTimeline, WorkPiecesLanesGeometryColoursAndDurations)
{
    // The last number is a length in minutes, laid end to end from midnight: 480 reaches 08:00,
    // 600.5 more reach 18:00:30, and 359.5 complete the 1440 of a day.
    const QList<WorkSegment> segments{
        {WorkState::gray, 0, 480}, {WorkState::green, 0, 600.5}, {WorkState::red, 0, 359.5}};
    // Cut at the period's start and at now.
    const QList<WorkPiece> pieces = workPieces(QDate(2026, 12, 16), segments, at(16, 6), at(16, 20));
    EXPECT_EQ(pieces,
              (QList<WorkPiece>{{at(16, 6), at(16, 8), WorkState::gray},
                                {at(16, 8), at(16, 18, 0).addSecs(30), WorkState::green},
                                {at(16, 18, 0).addSecs(30), at(16, 20), WorkState::red}}));
    // When now equals the period's start nothing remains, and no piece of zero length is returned.
    EXPECT_TRUE(workPieces(QDate(2026, 12, 16), segments, at(16, 6), at(16, 6)).isEmpty());

    // Each person gets one lane, grouped by id, since all rows here carry the same name. Lanes
    // follow their earliest start, so person 3 at 07:00 comes first although listed last.
    const QList<QList<PersonelAssignment>> lanes =
        personLanes({row(2, at(16, 9), at(16, 10)), row(1, at(16, 9), at(16, 11)), row(2, at(16, 12), std::nullopt),
                     row(3, at(16, 7), at(16, 8))});
    ASSERT_EQ(lanes.size(), 3);
    EXPECT_EQ(lanes[0].first().personelId, 3);
    EXPECT_EQ(lanes[1].size(), 2); // equal starts keep the order of first appearance
    EXPECT_EQ(lanes[1].first().personelId, 2);
    EXPECT_EQ(lanes[2].first().personelId, 1);

    // 24 hours on 960 px make 40 px an hour, the scale behind the numbers below. Times outside the
    // period are held at its edges, 0 and 960.
    const TimelinePeriod day{at(16, 0), at(17, 0)};
    EXPECT_EQ(timelineX(at(16, 12), day, 960), 480);
    EXPECT_EQ(timelineX(at(15, 12), day, 960), 0);
    EXPECT_EQ(timelineX(at(18, 0), day, 960), 960);
    const BarSpan thin = barSpan(at(16, 12), at(16, 12, 1), day, 960);
    EXPECT_EQ(thin.width, 2); // 0.67 px drawn 2 wide
    EXPECT_FALSE(thin.showsLabel);
    EXPECT_FALSE(barSpan(at(16, 12), at(16, 13), day, 960).showsLabel);    // 40 px
    EXPECT_TRUE(barSpan(at(16, 12), at(16, 13, 12), day, 960).showsLabel); // 48 px
    EXPECT_EQ(timelineTicks(day, false).size(), 12);
    EXPECT_EQ(timelineTickLabel(at(16, 8), false), u"08"_s);
    // The period starts at 06:30, but ticks stand on whole hours, one for each day. The size is
    // asserted first because index 6 is read next.
    const QList<QDateTime> weekTicks = timelineTicks({at(14, 6, 30), at(21, 6, 30)}, true);
    ASSERT_EQ(weekTicks.size(), 7);
    EXPECT_EQ(weekTicks[6], at(20, 6));
    EXPECT_EQ(timelineTickLabel(weekTicks[6], true), u"Paz 20.12"_s);

    const QColor primary(Qt::blue);
    const QColor muted(Qt::gray);
    const std::vector<std::pair<QString, QColor>> duties{
        {u"Kıdemli operatör"_s, primary},
        {u"Ayarcı"_s, QColor::fromRgba(0xFFF59E0B)},
        {u"AYARCI"_s, muted},
        {u"Bakım"_s, QColor::fromRgba(0xFF8B5CF6)},
        {u"kalite kontrol"_s, QColor::fromRgba(0xFF14B8A6)},
        {u"Depo"_s, muted},
        {u""_s, muted},
    };
    for (const auto& [duty, colour] : duties)
        EXPECT_EQ(roleColor(duty, primary, muted), colour) << duty.toStdString();

    // Leftover seconds are dropped here, 59 included, unlike in the history footer.
    EXPECT_EQ(duration(3600 + 5 * 60 + 59), u"1 sa 5 dk"_s);
    EXPECT_EQ(duration(0), u"0 sa 0 dk"_s);
    EXPECT_TRUE(isLightColor(QColor::fromRgba(0xFFF59E0B)));
    EXPECT_FALSE(isLightColor(QColor(0x1E, 0x3A, 0x8A)));
}

TEST(PersonelPlansPanel, DeleteQuestionNamesTheWrittenRows)
{
    EXPECT_EQ(planRowsText({}), u"Bu atama silinecek. Henüz yazılmış vardiya kaydı yok."_s);
    // Twelve night shifts starting on 1 to 12 December end on the 13th, so the second date is the
    // day of the last end, not of the last shift's start.
    EXPECT_EQ(planRowsText({12, at(1, 22), at(13, 6)}),
              u"Bu atama ve 01.12.2026 – 13.12.2026 arasındaki 12 vardiya kaydı silinecek."_s);
}
