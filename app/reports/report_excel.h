#pragma once

#include "data/machine_summary.h"
#include "data/report_repository.h"
#include "data/scrap_report.h"
#include "data/stop_report.h"
#include "data/workorder_progress.h"
#include "data/xlsx_writer.h"

#include <QByteArray>
#include <QMap>

#include <memory>

namespace talvoro {

// The XLSX reports. Builders are synchronous and return the workbook's bytes (they belong to the caller).
class ReportExcel {
public:
    static QByteArray crossTable(const QString& title, const CrossTable& table);
    static QByteArray machineDetail(const Rows& rows);
    static QByteArray workOrders(const QString& title, const QList<OrderView>& orders,
                                 const QMap<QString, CountFormat>& formats);

    static QByteArray machineSummary(const QString& title, const MachineSummary& summary);
    static QByteArray stopReport(const QString& title, const StopReport& report);
    static QByteArray scrapReport(const QString& title, const ScrapReport& report);

    // The shared cell styles (every workbook writes them the same way).
    static const XlsxStyle _title;
    static const XlsxStyle _header;
    static const XlsxStyle _headerRight;
    static const XlsxStyle _boldRight;

    // A workbook whose one sheet has the name; the sheet is sheet 0.
    static std::unique_ptr<XlsxBook> _book(const QString& sheetName);
    static void _set(XlsxBook& book, int column, int row, const XlsxValue& value, const XlsxStyle* style = nullptr);
    // A quantity: a whole number (halves away from zero) for 0 decimals, else a decimal rounded to them.
    static XlsxValue _qty(double value, int decimals);
    static XlsxValue _one(double value);
    // The time of day of a ZAMAN text: pieces split at ":", each the whole number before its first ".".
    static QTime timeOfText(const QString& text);
};

} // namespace talvoro
