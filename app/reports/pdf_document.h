#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace talvoro {

// The small document model every PDF report is made of: page flows of blocks (paragraphs, spaces) and tables,
// laid out in two passes (the footer needs the page count) and painted by one renderer on QPdfWriter.

struct PdfParagraph {
    QString text;
    double size = 8.5;
    bool bold = false;
    QColor color = Qt::black;
    double spaceAbove = 0;
    double spaceBelow = 0;
    // A heading stays on the page of the first rows of the table after it.
    bool keepWithNext = false;
};

struct PdfSpace {
    double height = 0;
};

struct PdfTable {
    QStringList headers;
    QList<QStringList> rows;
    QList<double> widths;                               // relative, one per column
    QSet<int> right;                                    // right-aligned columns
    std::function<bool(int row, int column)> highlight; // body rows only, never the total row
    std::optional<QStringList> total;
};

using PdfElement = std::variant<PdfParagraph, PdfSpace, PdfTable>;

// One run of pages with the same format, header and footer; each flow starts on a new page.
struct PdfFlow {
    bool landscape = false;
    QString headerTitle;
    QList<PdfElement> content;
};

struct PdfDocument {
    QString title;
    QDateTime created; // shown in every footer, to the minute
    QList<PdfFlow> flows;
};

// The two fonts of the reports, loaded from files (the bundled Roboto by default).
struct PdfTheme {
    QString regularFamily;
    QString boldFamily;
};

inline const QString kReportFontRoot = QStringLiteral(":/assets/fonts/");

// Loads Roboto-Regular.ttf and Roboto-Bold.ttf from the folder; a missing or unusable file throws AppError.
PdfTheme loadPdfTheme(const QString& fontRoot = kReportFontRoot);

// What the layout places on a page, in points from the page's top left corner.
struct PdfItem {
    enum class Kind { text, fill, line };
    Kind kind = Kind::text;
    QRectF rect; // text box, filled rectangle, or the line from top left to bottom right
    QString text;
    double size = 0;
    bool bold = false;
    QColor color;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double lineWidth = 0;
};

struct PdfPage {
    bool landscape = false;
    QString headerTitle;
    QList<PdfItem> items; // header, content; the footer is added when painting (it needs the page count)
    int tableHeaders = 0; // header rows of tables on this page (tests: repeated headers)
};

struct PdfLayout {
    QList<PdfPage> pages;
};

// Page geometry in points.
inline constexpr double kPdfMargin = 28.0;
QSizeF pdfPageSize(bool landscape);

// First pass: every flow broken into pages. An element taller than a page's content area throws AppError.
PdfLayout layoutPdf(const PdfDocument& document, const PdfTheme& theme);

// Second pass: paints the pages with header and footer ("Sayfa N / M" over the whole document) on QPdfWriter
// and returns the file's bytes.
QByteArray renderPdf(const PdfDocument& document, const PdfLayout& layout, const PdfTheme& theme);

// Both passes.
QByteArray buildPdf(const PdfDocument& document, const QString& fontRoot = kReportFontRoot);

// Lines of the text broken at blanks to fit the width (a word longer than the width is cut by characters).
QStringList wrapText(const QString& text, const QFont& font, double width);

// The font of a run of text at a size in points (the layout measures at a large pixel size and scales down).
QFont pdfFont(const PdfTheme& theme, double size, bool bold);

} // namespace talvoro
