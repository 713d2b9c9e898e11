#pragma once

#include "data/person_report_data.h"
#include "reports/pdf_document.h"
#include "reports/personel_report.h"

#include <QByteArray>
#include <QDate>

namespace talvoro {

// One day with presence of the person.
struct PersonDay {
    QDate day;
    QDateTime firstStart;
    QDateTime lastEnd;
    PersonelReportRow row;
};

struct PersonReport {
    PersonelReportRow row; // the whole period
    QList<PersonDay> days; // oldest first, only days with presence
    QHash<QString, QString> machineNames;
};

// Day by day over [from, to): every span clipped to the day (everybody's, so shares are divided among all
// present), and the whole period on the unsplit spans.
PersonReport computePersonReport(const QDateTime& from, const QHash<QString, QString>& machineNames,
                                 const HourlyOutputs& outputs, const PersonRecord& person, const QList<Shift>& shifts,
                                 const QList<StaffSpan>& spans, const QDateTime& to);

// The person over the days from `first` up to the day before `dayAfter` (the caller adds one day to the last).
QCoro::Task<PersonReport> loadPersonReport(ReportRepository& repository, qint64 personId, QDate first, QDate dayAfter);

// A time within the day as the report writes it: "24:00" for the following midnight, else "HH:mm".
QString personClock(const QDate& day, const QDateTime& time);

// The document: summary, daily and machine tables, notes.
PdfDocument personReportDocument(const QString& title, const PersonReport& report);
QCoro::Task<QByteArray> personReportPdf(QString title, PersonReport report);

} // namespace talvoro
