/*
 * Turns a maintenance period into a span of days, the span into steps, and builds the Turkish
 * texts shown before, during and after a run. Nothing here reads a clock or keeps state: the
 * caller passes in today or now. The page calls maintenanceSpan first, gives its two days to
 * maintenanceSteps, and passes both results on to the confirmation's text.
 */
#include "ui/maintenance/maintenance_logic.h"

#include "core/calendar.h"

#include <algorithm>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

QString maintenanceRangeLabel(MaintenanceRange range)
{
    switch (range) {
    case MaintenanceRange::today:
        return u"Bugün"_s;
    case MaintenanceRange::yesterday:
        return u"Dün"_s;
    case MaintenanceRange::week:
        return u"Bu Hafta"_s;
    case MaintenanceRange::month:
        return u"Bu Ay"_s;
    case MaintenanceRange::selectedMonth:
        return u"Seçilen Ay"_s;
    }
    return {};
}

DaySpan maintenanceSpan(MaintenanceRange range, const QDate& today, const QDate& selectedMonth)
{
    const QDateTime midnight(today, QTime(0, 0));
    switch (range) {
    case MaintenanceRange::today:
        return {today, today};
    case MaintenanceRange::yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case MaintenanceRange::week:
        return {startOfWeek(midnight).date(), today};
    case MaintenanceRange::month:
        return {startOfMonth(midnight).date(), today};
    case MaintenanceRange::selectedMonth: {
        // Moved to the 1st, so whichever day of the month is passed gives the same span. With
        // today 15 March, March gives 1 to 15 March and February gives the whole of February.
        const QDateTime month(QDate(selectedMonth.year(), selectedMonth.month(), 1), QTime(0, 0));
        return {month.date(), std::min(endOfMonth(month).date(), today)};
    }
    }
    return {today, today};
}

QList<MaintenanceStep> maintenanceSteps(const QDate& first, const QDate& last, const QDateTime& now)
{
    QList<MaintenanceStep> steps;
    const QDate today = now.date();
    if (first == today && last == today) {
        // The hour under way is left out: at 14:35 the steps are the hours 0 to 13. Before 01:00
        // the list is empty, and the caller has to handle that.
        for (int h = 0; h < now.time().hour(); ++h)
            steps.append({today, h});
        return steps;
    }
    // Both ends are included; a last day before the first gives an empty list.
    for (QDate d = first; d <= last; d = d.addDays(1))
        steps.append({d, std::nullopt});
    return steps;
}

bool hasHourSteps(const QList<MaintenanceStep>& steps)
{
    // maintenanceSteps gives either hours or whole days, not a mix, so one step with an hour
    // settles it.
    return std::any_of(steps.begin(), steps.end(), [](const MaintenanceStep& s) { return s.hour.has_value(); });
}

QString maintenanceConfirmText(const QDate& first, const QDate& last, const QList<MaintenanceStep>& steps)
{
    const QString period = first == last ? formatDmy(first) : formatDmy(first) + u" – "_s + formatDmy(last);
    return period + u" için eksik hello kayıtları tamamlanacak ve "_s + QString::number(steps.size())
        + (hasHourSteps(steps) ? u" saatlik"_s : u" günlük"_s) + u" özet yeniden hesaplanacak.\n\n"_s
        + u"Raporlar ve grafikler bu süre içinde eski ya da eksik görünebilir. Parça kayıtları değişmez. "
          u"Devam edilsin mi?"_s;
}

QString maintenanceStoppedAtText(const MaintenanceStep& step)
{
    if (step.hour)
        return u"Bakım %1 %2:00 saatinde durdu."_s.arg(formatDmy(step.day), two(*step.hour));
    return u"Bakım %1 gününde durdu."_s.arg(formatDmy(step.day));
}

QString maintenanceCutNotice(bool connectionLost, const QString& failureText, const MaintenanceStep& step)
{
    const QString outcome = connectionLost ? u"Bakım yapılamadı: "_s + failureText : u"Bakım durduruldu."_s;
    return outcome + u' ' + maintenanceStoppedAtText(step);
}

QString maintenanceProgressText(double progress)
{
    // A tiny epsilon keeps 2/3 of 100 from reading 66.99999 → 66 where 0.66 is meant, without lifting 66.9 to 67.
    return u"%"_s + QString::number(int(progress * 100.0 + 1e-9));
}

QString maintenanceRunTitle(MaintenanceRange range, const QDate& selectedMonth)
{
    if (range == MaintenanceRange::selectedMonth)
        return maintenanceMonthLabel(selectedMonth) + u" için bakım"_s;
    return maintenanceRangeLabel(range) + u" için bakım"_s;
}

QList<QDate> maintenanceMonths(const QDate& today)
{
    QList<QDate> months;
    const QDate first(today.year(), today.month(), 1);
    // Counted from the 1st, which exists in every month: with today 31 March 2026 the list runs
    // from 1 March 2026 back to 1 April 2025.
    for (int i = 0; i < 12; ++i)
        months.append(first.addMonths(-i));
    return months;
}

QString maintenanceMonthLabel(const QDate& month)
{
    return monthYearText(month);
}

} // namespace talvoro
