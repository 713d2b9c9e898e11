#pragma once

#include "reports/pdf_document.h"
#include "reports/personel_report.h"

#include <QByteArray>
#include <QDate>

#include <optional>

namespace talvoro {

// The personnel report as a PDF (weekly and monthly) and as a two-sheet workbook (monthly).
PdfDocument personelReportDocument(const QString& title, const PersonelReport& report);
QCoro::Task<QByteArray> personelReportPdf(QString title, PersonelReport report);
QByteArray personelReportExcel(const QString& title, const PersonelReport& report);

// The notice when nobody worked on the unit's machines in the period.
inline const QString kPersonelEmptyNotice = QStringLiteral("Bu dönemde birimin makinelerinde çalışan personel yok.");

// The personnel report of the unit over the days first to last, or none when it has no rows (the caller shows
// kPersonelEmptyNotice).
QCoro::Task<std::optional<PersonelReport>> personelReportOf(ReportRepository& repository, QDate first, QDate last,
                                                            QString unit);
// The outputs built on it: the PDF bytes (personelWeekly, personelMonthly) and the workbook bytes
// (personelExcel); none when the report has no rows.
QCoro::Task<std::optional<QByteArray>> personelPdfOutput(ReportRepository& repository, QDate first, QDate last,
                                                         QString unit, QString title);
QCoro::Task<std::optional<QByteArray>> personelExcelOutput(ReportRepository& repository, QDate first, QDate last,
                                                           QString unit, QString title);

} // namespace talvoro
