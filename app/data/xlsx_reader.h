#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace talvoro {

// A workbook the reader refuses: a damaged file, or one beyond the limits below.
inline const QString kWorkbookDamaged = QStringLiteral("Dosya geçerli bir XLSX çalışma kitabı değil.");
inline const QString kWorkbookTooLarge = QStringLiteral("Dosya içe aktarılamayacak kadar büyük.");

// How a cell is drawn, as far as the reports set it.
struct XlsxCellStyle {
    bool bold = false;
    double size = 0; // 0: not given
    QString align;   // "left", "center", "right" or empty
    QString fill;    // "#E8F0FE" for a solid fill, else empty
};

// One cell's content as the sheet stores it.
struct XlsxCell {
    enum class Kind { empty, text, integer, real, date, dateTime, other };
    Kind kind = Kind::empty;
    QString text; // text cells and the text form of other kinds
    qint64 integer = 0;
    double real = 0;
    QDateTime dateTime; // date (midnight) and date-time cells
    XlsxCellStyle style;
};

// A row of the sheet; cells are kept only where the sheet has content, by column (0 = A).
struct XlsxRow {
    int number = 0; // as a spreadsheet shows it, from 1
    std::vector<std::pair<int, XlsxCell>> cells;
    const XlsxCell* cell(int column) const;
};

struct XlsxSheet {
    QString name;
    QList<XlsxRow> rows;                             // rows with at least one cell, in sheet order
    QStringList merges;                              // merged ranges as written ("A1:G1")
    QList<std::pair<int, double>> widths;            // (column, width) of every column with a set width
    const XlsxCell* cell(int column, int row) const; // both from 0; null when empty
    std::optional<double> width(int column) const;
};

// Bounds for untrusted files; every one is checked while reading, never after.
struct XlsxLimits {
    qint64 maxFileBytes = 16LL << 20;
    qint64 maxEntryBytes = 32LL << 20; // inflated size of one part
    qint64 maxTotalBytes = 64LL << 20; // inflated size of all parts read
    int maxRows = 100000;
    qint64 maxCells = 1000000;
    int maxEntries = 10000;
};

// Reads the first sheet of an XLSX workbook, in the workbook's order; none when it has no sheet.
// Only parts inside the file are read: external relationships and DTDs are refused. Throws AppError
// with kWorkbookDamaged or kWorkbookTooLarge.
std::optional<XlsxSheet> readFirstSheet(const QByteArray& bytes, const XlsxLimits& limits = {});
// Every sheet of the workbook in order, with the same checks.
QList<XlsxSheet> readAllSheets(const QByteArray& bytes, const XlsxLimits& limits = {});
// Whether the archive opens and every XML part in it parses to its end, whatever its size: a part cut short does
// not. The writer checks its own books with it.
bool xlsxPartsWhole(const QByteArray& bytes);

} // namespace talvoro
