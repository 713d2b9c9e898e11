#pragma once

#include "data/oee_report_data.h"
#include "reports/pdf_document.h"

#include <QByteArray>

namespace talvoro {

// The sums of seconds of one machine, one day or the whole unit.
struct OeeLine {
    double plannedSeconds = 0;
    double processingSeconds = 0;
    double idealSeconds = 0;
    double scrapIdealSeconds = 0;
    bool loose = false; // a target longer than the real time was met here
};

// A (machine, part label) whose target time was longer than its real time.
struct LooseTarget {
    QString machineId;
    QString partLabel;
    double targetSeconds = 0; // of the first loose row
    double processingSeconds = 0;
    double count = 0;
};

struct OeeMachineLine {
    QString machineId;
    QString machineName;
    OeeLine line;
};

struct OeeDayLine {
    QDate day;
    OeeLine line;
};

struct OeeReport {
    QList<OeeMachineLine> machines; // every active machine of the unit, by name
    OeeLine total;
    QList<OeeDayLine> days; // days with planned time, in date order
    QList<LooseTarget> looseTargets;
    double untargetedSeconds = 0;
};

// Planned seconds of the day: each shift's occurrence starting that day, cut at now.
qint64 plannedSeconds(const QDate& day, const QList<Shift>& shifts, const QDateTime& now);

OeeReport computeOeeReport(const QDate& first, const QDate& last, const QList<ActiveMachine>& machines,
                           const QDateTime& now, const QList<OeeProduction>& productions, const QList<OeeScrap>& scrap,
                           const QList<Shift>& shifts);

QCoro::Task<OeeReport> loadOeeReport(ReportRepository& repository, QString unit, QDate first, QDate last);

// The ratios of a line; none for a zero divisor, which the document shows as an empty cell. Quality is 1 without
// ideal time.
std::optional<double> oeeAvailability(const OeeLine& line);
std::optional<double> oeePerformance(const OeeLine& line);
double oeeQuality(const OeeLine& line);
std::optional<double> oeeValue(const OeeLine& line);

// The six cells of a line: planned and processing hours, availability, performance (" *" when loose),
// quality, OEE (" *" when loose).
QStringList oeeCells(const OeeLine& line);

PdfDocument oeeReportDocument(const QString& title, const OeeReport& report);
QCoro::Task<QByteArray> oeeReportPdf(QString title, OeeReport report);

} // namespace talvoro
