#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace talvoro {

// The report-kind catalogue of the reports page and the plain rules around it (periods, titles, file names,
// date stepping, remembered values). No widgets, no database.

enum class ReportPeriod { day, week, month, year };

enum class ReportNeed { unit, shift, machine, threshold, person };

// Every output the page can produce; thirteen are workbooks, the others PDF documents.
enum class ReportOutput {
    daily,
    weekly,
    monthly,
    crossWeekly,
    crossMonthly,
    machineDetail,
    personelWeekly,
    personelMonthly,
    personelExcel,
    personWeekly,
    personMonthly,
    oeeWeekly,
    oeeMonthly,
    targetAudit,
    summaryWeekly,
    summaryMonthly,
    summaryYearly,
    summaryWeeklyExcel,
    summaryMonthlyExcel,
    summaryYearlyExcel,
    stopWeekly,
    stopMonthly,
    stopYearly,
    stopWeeklyExcel,
    stopMonthlyExcel,
    stopYearlyExcel,
    scrapWeekly,
    scrapMonthly,
    scrapYearly,
    scrapWeeklyExcel,
    scrapMonthlyExcel,
    scrapYearlyExcel,
};
inline constexpr int kReportOutputCount = 32;

// Which all-machines report the summary routine produces.
enum class SummaryKind { machines, stops, scrap };

struct ReportOutputs {
    std::optional<ReportOutput> pdf;
    std::optional<ReportOutput> xlsx;
};

struct ReportKind {
    QString key;
    QString group;
    QString icon;
    QString title;
    QString description;
    QList<ReportNeed> needs;
    QList<std::pair<ReportPeriod, ReportOutputs>> periods; // display order; the first is the default

    bool has(ReportNeed need) const { return needs.contains(need); }
    bool offers(ReportPeriod period) const;
    ReportPeriod firstPeriod() const { return periods.first().first; }
    ReportOutputs outputs(ReportPeriod period) const;
    // "PDF" and/or "XLSX", in that order.
    QStringList badges() const;
    // The period labels joined by " · ".
    QString periodLine() const;
};

const QList<ReportKind>& reportKinds();
std::optional<int> kindIndexOfKey(const QString& key);
// "Üretim", "Verimlilik", "Personel".
QStringList reportGroups();

QString periodLabel(ReportPeriod period);
// The remembered name: "day", "week", "month", "year".
QString periodName(ReportPeriod period);
std::optional<ReportPeriod> periodOfName(const QString& name);
// The column of the output in the catalogue.
ReportPeriod periodOfOutput(ReportOutput output);
bool isWorkbook(ReportOutput output);
// The enumerator's name ("summaryWeeklyExcel"), for logs and tests.
QString outputName(ReportOutput output);
std::optional<SummaryKind> summaryKindOf(ReportOutput output);

// The previous button's tooltip: "Önceki gün", "Önceki hafta", "Önceki ay", "Önceki yıl".
QString previousTooltip(ReportPeriod period);

// The anchor date stepped by n periods: days, weeks, the first of the month n months away, the first of the same
// month n years away.
QDate stepDate(ReportPeriod period, const QDate& date, int n);
// The date button's text for an output.
QString periodText(ReportOutput output, const QDate& date);

// The pieces every title and file name is made of, from the anchor date.
struct ReportDates {
    QDate day, weekStart, weekEnd, monthStart, monthEnd, yearStart, yearEnd;
    QString weekText;  // "07.12.2026 - 13.12.2026"
    QString monthText; // "ARALIK-2026"
    QString yearText;  // "2026"
    QString yyyyMm;    // "2026-12"
    static ReportDates of(const QDate& date);
};

// What the title and file name of an output are made of besides the date.
struct TitleInputs {
    QString unit;
    QString shiftSuffix; // " - VARDİYA : Sabah" or empty
    QString machine;
    QString personName;
};

// The document title of an output (machineDetail has none: empty).
QString outputTitle(ReportOutput output, const QDate& date, const TitleInputs& in);
// The suggested file name of a workbook output (empty for PDF outputs); made safe for any folder.
QString outputFileName(ReportOutput output, const QDate& date, const TitleInputs& in);
// First and last day of the output's period; the summary family clamps the last day to today.
std::pair<QDate, QDate> outputRange(ReportOutput output, const QDate& date, const QDate& today);

// The remembered panel width: 300..700, 330 when missing or not a finite number.
double panelWidthOf(const std::optional<QString>& stored);
double clampPanelWidth(double width);
// The width as stored: rounded to the nearest whole number, a half up.
QString panelWidthText(double width);

// The page's choices restored from RAPOR_TUR, RAPOR_DONEM and RAPOR_BIRIM: an unknown key keeps kind 0; a period the
// kind does not offer (or none) gives the kind's first; a unit that is not among the units keeps the current one.
struct ReportChoices {
    int kindIndex = 0;
    ReportPeriod period = ReportPeriod::day;
    std::optional<QString> unit;
};
ReportChoices restoreChoices(const std::optional<QString>& kind, const std::optional<QString>& period,
                             const std::optional<QString>& unit, const QStringList& units,
                             std::optional<QString> currentUnit);

// The target threshold field: "12,5" → 12.5; none when not a finite number in 1..100.
std::optional<double> parseThreshold(const QString& text);

} // namespace talvoro
