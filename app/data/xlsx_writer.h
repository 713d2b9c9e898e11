#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <memory>
#include <variant>

namespace talvoro {

// How a cell looks. Equal styles share one format of the workbook.
struct XlsxStyle {
    enum class Align { general, left, center, right };
    bool bold = false;
    double size = 0; // 0: the default size
    Align align = Align::general;
    QString fill; // "#E8F0FE", empty for none
    friend bool operator==(const XlsxStyle&, const XlsxStyle&) = default;
};

// A cell value: text, whole number, decimal, date, date-time (seconds 0 as written by the reports) or time.
using XlsxValue = std::variant<QString, qint64, double, QDate, QDateTime, QTime>;

// The one writer of workbooks (libxlsxwriter). The workbook is written to a file of its own in a temporary
// folder and read back as bytes; nothing is left behind. Dates, date-times and times get the writer's own
// formats (dd.mm.yyyy, dd.mm.yyyy hh:mm, h:mm:ss); numbers the general format.
class XlsxBook {
public:
    XlsxBook();
    ~XlsxBook();
    XlsxBook(const XlsxBook&) = delete;
    XlsxBook& operator=(const XlsxBook&) = delete;

    // Adds a sheet and returns its index; the name is cut to the 31 characters a sheet name may have.
    int addSheet(const QString& name);
    void write(int sheet, int column, int row, const XlsxValue& value, const XlsxStyle* style = nullptr);
    // Merges the range and writes the value into its first cell.
    void merge(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
               const XlsxStyle* style = nullptr);
    void setWidth(int sheet, int firstColumn, int lastColumn, double width);
    // Closes the workbook and gives its bytes; the book cannot be written any more. Throws AppError.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace talvoro
