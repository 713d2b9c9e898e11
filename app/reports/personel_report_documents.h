#pragma once

#include "reports/pdf_document.h"
#include "reports/personel_report.h"

#include <QByteArray>

namespace talvoro {

// The personnel report as a PDF (weekly and monthly) and as a two-sheet workbook (monthly).
PdfDocument personelReportDocument(const QString& title, const PersonelReport& report);
QCoro::Task<QByteArray> personelReportPdf(QString title, PersonelReport report);
QByteArray personelReportExcel(const QString& title, const PersonelReport& report);

} // namespace talvoro
