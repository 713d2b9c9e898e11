#pragma once

#include "data/machine_summary.h"
#include "data/report_repository.h"
#include "data/scrap_report.h"
#include "data/stop_report.h"
#include "data/workorder_progress.h"
#include "reports/pdf_document.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// The status of an order as both work-order documents write it: "Gecikiyor", "Termin yakın", "Açık", or the label
// of a closed order.
QString orderStatusText(const OrderView& view);

// The PDF reports. Every builder returns the finished document's bytes (they belong to the caller); a font
// that cannot be loaded or an element taller than a page fails the build with an AppError.
class ReportPdf {
public:
    // The work report of one day: one table with a TOPLAM row.
    static QCoro::Task<QByteArray> daily(QString title, QList<ReportRow> rows);
    // A week or a month: one section per machine of the list; with pagePerMachine each starts a new page.
    static QCoro::Task<QByteArray> period(QString title, QList<ActiveMachine> machines, QList<ReportRow> rows,
                                          bool pagePerMachine);
    // The work-order list, landscape, by risk then due date.
    static QCoro::Task<QByteArray> workOrders(QString title, QList<OrderView> orders,
                                              QMap<QString, CountFormat> formats);

    // The all-machines reports (machine summary, stop reasons, scrap).
    static QCoro::Task<QByteArray> machineSummary(QString title, MachineSummary summary);
    static QCoro::Task<QByteArray> stopReport(QString title, StopReport report);
    static QCoro::Task<QByteArray> scrapReport(QString title, ScrapReport report);
    static PdfDocument machineSummaryDocument(const QString& title, const MachineSummary& summary);
    static PdfDocument stopReportDocument(const QString& title, const StopReport& report);
    static PdfDocument scrapReportDocument(const QString& title, const ScrapReport& report);

    // The documents the builders render (tests read their layout without a PDF).
    static PdfDocument dailyDocument(const QString& title, const QList<ReportRow>& rows);
    static PdfDocument periodDocument(const QString& title, const QList<ActiveMachine>& machines,
                                      const QList<ReportRow>& rows, bool pagePerMachine);
    static PdfDocument workOrdersDocument(const QString& title, const QList<OrderView>& orders,
                                          const QMap<QString, CountFormat>& formats);

    // The frame shared by every report.
    static PdfTheme _theme(const QString& fontRoot = kReportFontRoot);
    static PdfDocument _document(const QString& title);
    static PdfFlow _flow(const QString& title, QList<PdfElement> content, bool landscape = false);
    static PdfTable _table(QStringList headers, QList<QStringList> rows, QList<double> widths, QSet<int> right,
                           std::function<bool(int, int)> highlight = {},
                           std::optional<QStringList> total = std::nullopt);
    static PdfParagraph _heading(const QString& text, double size = 10, double above = 14, double below = 4);
    static PdfParagraph _note(const QString& text);
    // Fixed decimals with a decimal comma, no grouping; a value that rounds to zero has no minus sign.
    static QString _num(std::optional<double> value, int decimals = 2);
    static QString _date(const std::optional<QDate>& date);

    // Builds the document with the bundled fonts.
    static QByteArray build(const PdfDocument& document, const QString& fontRoot = kReportFontRoot);
};

} // namespace talvoro
