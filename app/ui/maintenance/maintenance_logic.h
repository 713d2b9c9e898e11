#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvoro {

// Plain rules of the maintenance page: periods, their steps and texts.

enum class MaintenanceRange { today, yesterday, week, month, selectedMonth };

// "Bugün", "Dün", "Bu Hafta", "Bu Ay", "Seçilen Ay".
QString maintenanceRangeLabel(MaintenanceRange range);

struct DaySpan {
    QDate first;
    QDate last;
};
// The first and last day of a period; the selected month stops at today.
DaySpan maintenanceSpan(MaintenanceRange range, const QDate& today, const QDate& selectedMonth);

// One call of the summary recomputation: a whole day, or one hour of it.
struct MaintenanceStep {
    QDate day;
    std::optional<int> hour;
    bool operator==(const MaintenanceStep&) const = default;
};
// Today alone: the hours of today that have ended at the server's `now`; else one whole-day step per day.
QList<MaintenanceStep> maintenanceSteps(const QDate& first, const QDate& last, const QDateTime& now);
bool hasHourSteps(const QList<MaintenanceStep>& steps);

// The confirmation's text.
QString maintenanceConfirmText(const QDate& first, const QDate& last, const QList<MaintenanceStep>& steps);
// Where a run that was cut off stopped: the step under way.
QString maintenanceStoppedAtText(const MaintenanceStep& step);
// The shell's notice for a run whose page closed under it: the connection dropped, or the page went for another
// reason (the step under way still runs to its end, nothing after it).
QString maintenanceCutNotice(bool connectionLost, const QString& failureText, const MaintenanceStep& step);
// "%" and the percentage rounded down.
QString maintenanceProgressText(double progress);
// The progress panel's title while a run is under way.
QString maintenanceRunTitle(MaintenanceRange range, const QDate& selectedMonth);
// The first days of the current month and the 11 before it, newest first.
QList<QDate> maintenanceMonths(const QDate& today);
// "ARALIK 2026".
QString maintenanceMonthLabel(const QDate& month);

} // namespace talvoro
