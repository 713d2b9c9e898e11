/*
 * Turns a document of paragraphs, spaces and tables into PDF bytes in two passes. The first,
 * layoutPdf, lets a Pager run down each flow and record texts, fills and lines with their places
 * on pages; the second, renderPdf, draws these items and adds the footers, which need the final
 * page count. Places and sizes are in points until renderPdf scales them to device units. Both
 * passes take their fonts from metricsOf and must get the same theme, or the drawn text would not
 * match the measured boxes. Content that cannot fit even an empty page ends in an AppError.
 */
#include "reports/pdf_document.h"

#include "core/errors.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Fonts are measured and drawn at a hundred times their point size: pixel sizes are whole numbers, and the
// writer runs at 7200 dpi so one device unit is a hundredth of a point.
constexpr double kScale = 100.0;
// 72 points to the inch times kScale; the two constants must change together.
constexpr int kResolution = 7200;

const QColor kMuted(0x75, 0x75, 0x75);
const QColor kRule(0xE2, 0xE8, 0xF0);
const QColor kHeadFill(0x0F, 0x17, 0x2A);
const QColor kTotalFill(0xE8, 0xF0, 0xFE);
const QColor kHighlight(0xFE, 0xF3, 0xC7);

// Sizes, paddings and gaps here are in points.
constexpr double kTitleSize = 13;
constexpr double kProductSize = 9;
constexpr double kFooterSize = 8;
constexpr double kCellSize = 8.5;
// Measuring, wrapping and drawing a cell each take this off both sides; the three must agree or
// texts wrap that were measured to fit.
constexpr double kPadX = 4;
constexpr double kPadY = 3;
constexpr double kHeaderGap = 6; // below the header's divider
constexpr double kFooterGap = 6; // above the footer
// A table breaks only where each part keeps at least this many body rows (the total row counts); a shorter one
// moves to the next page whole, and a heading before a table stays with the table's first part.
constexpr qsizetype kKeepRows = 4;

QString tooTall()
{
    return u"Rapor sayfaya sığmayan bir bölüm içeriyor; belge oluşturulamadı."_s;
}

// A font with its metrics, made once per family, size and weight: building fonts and metrics for every cell
// costs more than measuring the text.
struct Metrics {
    QFont font;
    QFontMetricsF fm;
};

// The cache is per thread, so it needs no lock. Its values are held by pointer, which keeps a
// returned reference valid when later entries make the hash grow.
const Metrics& metricsOf(const PdfTheme& theme, double size, bool bold)
{
    thread_local QHash<QString, std::shared_ptr<Metrics>> cache;
    const QString key =
        (bold ? theme.boldFamily : theme.regularFamily) + u'|' + QString::number(size) + (bold ? u"|b"_s : u"|r"_s);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFont font = pdfFont(theme, size, bold);
        it = cache.insert(key, std::make_shared<Metrics>(Metrics{font, QFontMetricsF(font)}));
    }
    return **it;
}

// The metrics belong to a font a hundred times too large; dividing gives points again. The same
// holds for advance.
double lineHeight(const Metrics& m)
{
    return m.fm.height() / kScale;
}

double advance(const Metrics& m, const QString& text)
{
    return m.fm.horizontalAdvance(text) / kScale;
}

// Declared ahead because Pager needs it; the definition follows wrapText. The width is in points
// although the metrics are in scaled units.
QStringList wrapWith(const QString& text, const QFontMetricsF& fm, double width);

// A registered font family per file content, so a document built again does not add the font again.
QString familyOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"Rapor yazı tipi yüklenemedi: "_s + path);
    const QByteArray bytes = file.readAll();
    static QMutex mutex;
    static QHash<QByteArray, QString> families;
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    // Held over lookup and registration together, so two threads asking for the same font cannot
    // both add it. Reading and hashing the file happen before the lock.
    QMutexLocker lock(&mutex);
    if (const auto it = families.constFind(key); it != families.constEnd())
        return *it;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    // A negative id means that Qt could not load the data. That case and a font without families
    // end in the same error, and neither is remembered, so a later call tries again.
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty())
        throw AppError(u"Rapor yazı tipi yüklenemedi: "_s + path);
    families.insert(key, names.first());
    return names.first();
}

// Places items on pages, flow by flow.
class Pager {
public:
    // Keeps references only: theme and layout must outlive the pager.
    Pager(const PdfTheme& theme, PdfLayout& out) : m_theme(theme), m_out(out) {}

    void flow(const PdfFlow& flow)
    {
        // Has to be set before newPage, since page size, content width and header all read it.
        // Each flow opens its own page, so flows may differ in orientation, and a flow without
        // content still yields a page with its header.
        m_flow = &flow;
        newPage();
        for (qsizetype i = 0; i < flow.content.size(); ++i) {
            const PdfElement& e = flow.content[i];
            const PdfElement* next = i + 1 < flow.content.size() ? &flow.content[i + 1] : nullptr;
            if (const auto* p = std::get_if<PdfParagraph>(&e))
                paragraph(*p, next);
            else if (const auto* s = std::get_if<PdfSpace>(&e))
                space(*s);
            else
                table(std::get<PdfTable>(e));
        }
    }

private:
    double contentWidth() const { return pdfPageSize(m_flow->landscape).width() - 2 * kPdfMargin; }
    // The lowest y that content may reach. It leaves out the footer's line, which renderPdf draws
    // later at the same size and margin; a change to the footer has to be made in both places.
    double bottom() const
    {
        return pdfPageSize(m_flow->landscape).height() - kPdfMargin - lineHeight(metricsOf(m_theme, kFooterSize, false))
            - kFooterGap;
    }
    double room() const { return bottom() - m_y; }
    double contentHeight() const { return bottom() - m_top; }

    void newPage()
    {
        PdfPage page;
        page.landscape = m_flow->landscape;
        page.headerTitle = m_flow->headerTitle;
        m_out.pages.append(page);
        // Taken again after each append, because growing the list may move the pages and leave an
        // older pointer dangling.
        m_page = &m_out.pages.last();
        m_y = header();
        m_top = m_y;
    }

    void text(const QRectF& rect, const QString& text, double size, bool bold, const QColor& color, Qt::Alignment align)
    {
        PdfItem item;
        item.kind = PdfItem::Kind::text;
        item.rect = rect;
        item.text = text;
        item.size = size;
        item.bold = bold;
        item.color = color;
        item.align = align;
        m_page->items.append(item);
    }

    void fill(const QRectF& rect, const QColor& color)
    {
        PdfItem item;
        item.kind = PdfItem::Kind::fill;
        item.rect = rect;
        item.color = color;
        m_page->items.append(item);
    }

    void line(const QPointF& a, const QPointF& b, double width, const QColor& color)
    {
        PdfItem item;
        item.kind = PdfItem::Kind::line;
        // The rectangle merely carries the two end points, as its top left and bottom right
        // corners; for a horizontal line its height is zero.
        item.rect = QRectF(a, b);
        item.lineWidth = width;
        item.color = color;
        m_page->items.append(item);
    }

    // The page header: the title (wrapped left of the product word), a gap, the divider band. Returns the top of
    // the content area.
    double header()
    {
        const double width = contentWidth();
        const Metrics& product = metricsOf(m_theme, kProductSize, false);
        const double productWidth = advance(product, u"Talvoro"_s);
        const Metrics& title = metricsOf(m_theme, kTitleSize, true);
        // The title leaves 12 points free before the product word, and the same width is used when
        // its lines are placed.
        const QStringList lines = wrapWith(m_flow->headerTitle, title.fm, width - productWidth - 12);
        const double lh = lineHeight(title);
        const double titleHeight = std::max(1, int(lines.size())) * lh;
        const double rowHeight = std::max(titleHeight, lineHeight(product));
        double y = kPdfMargin + (rowHeight - titleHeight) / 2;
        for (const QString& l : lines) {
            text(QRectF(kPdfMargin, y, width - productWidth - 12, lh), l, kTitleSize, true, Qt::black,
                 Qt::AlignLeft | Qt::AlignVCenter);
            y += lh;
        }
        text(QRectF(kPdfMargin + width - productWidth, kPdfMargin, productWidth, rowHeight), u"Talvoro"_s, kProductSize,
             false, kMuted, Qt::AlignRight | Qt::AlignVCenter);
        // With the row ending at y, the divider lies at y + 8 and the content starts at y + 18: 4
        // before the band, 8 for it and 6 of gap.
        const double band = kPdfMargin + rowHeight + 4;
        line(QPointF(kPdfMargin, band + 4), QPointF(kPdfMargin + width, band + 4), 1, kRule);
        return band + 8 + kHeaderGap;
    }

    double paragraphHeight(const PdfParagraph& p) const
    {
        const Metrics& font = metricsOf(m_theme, p.size, p.bold);
        return wrapWith(p.text, font.fm, contentWidth()).size() * lineHeight(font);
    }

    // A paragraph is never split: it moves to the next page whole, and one taller than an empty
    // page is refused.
    void paragraph(const PdfParagraph& p, const PdfElement* next)
    {
        const Metrics& font = metricsOf(m_theme, p.size, p.bold);
        const QStringList lines = wrapWith(p.text, font.fm, contentWidth());
        const double lh = lineHeight(font);
        const double height = lines.size() * lh;
        if (p.spaceAbove + height > contentHeight())
            throw AppError(tooTall());
        double needed = p.spaceAbove + height;
        // Only a table that follows directly is considered. Its header and first rows are added to
        // the height needed, so a heading goes to the next page together with them.
        if (p.keepWithNext && next) {
            if (const auto* t = std::get_if<PdfTable>(next))
                needed += p.spaceBelow + firstRowsHeight(*t);
        }
        // The second condition keeps a fresh page from being left empty: when even that page lacks
        // the room, the paragraph is placed there anyway.
        if (needed > room() && m_y > m_top)
            newPage();
        // The space above is dropped at the top of a page, so text starts right under the header.
        if (m_y > m_top)
            m_y += p.spaceAbove;
        for (const QString& l : lines) {
            text(QRectF(kPdfMargin, m_y, contentWidth(), lh), l, p.size, p.bold, p.color,
                 Qt::AlignLeft | Qt::AlignVCenter);
            m_y += lh;
        }
        m_y += p.spaceBelow;
    }

    // When the space is cut at the bottom, room() becomes 0 and the next paragraph starts on a new
    // page.
    void space(const PdfSpace& s)
    {
        // A space at the foot of a page is not carried over to the next.
        m_y = std::min(m_y + s.height, bottom());
    }

    struct Columns {
        QList<double> x;
        QList<double> w;
    };

    // Widths in proportion to the table's own. Only where a column would wrap its texts while others hold theirs
    // on one line with room to spare, that room goes to the wrapping columns (a machine name on three lines beside
    // a half-empty part column); a table whose texts all fit keeps its proportions exactly.
    Columns columns(const PdfTable& t)
    {
        // The key is the table's address, which works because the document does not change during
        // layout and the pager lives for one document. A table behind a heading is asked for
        // twice, first by the heading.
        if (const auto it = m_columns.constFind(&t); it != m_columns.constEnd())
            return *it;
        const qsizetype n = t.headers.size();
        QList<double> w;
        double sum = 0;
        // A missing width counts as 1 and a negative one as 0. If all are zero, every column
        // starts at 0 and the sum is not used as a divisor.
        for (qsizetype i = 0; i < n; ++i)
            sum += std::max(0.0, t.widths.value(i, 1.0));
        for (qsizetype i = 0; i < n; ++i)
            w.append(sum > 0 ? contentWidth() * std::max(0.0, t.widths.value(i, 1.0)) / sum : 0);

        // What each column needs to hold every text on one line.
        QList<double> need(n, 0.0);
        const auto measure = [&](const QStringList& cells, bool bold) {
            const Metrics& font = metricsOf(m_theme, kCellSize, bold);
            for (qsizetype i = 0; i < n; ++i) {
                // The text's own line breaks are kept, so only its longest line counts. The extra
                // half point makes sure that a column given exactly its need still holds the text
                // after the padding is taken off.
                for (const QString& line : cells.value(i).split(u'\n'))
                    need[i] = std::max(need[i], advance(font, line) + 2 * kPadX + 0.5);
            }
        };
        measure(t.headers, true);
        for (const QStringList& r : t.rows)
            measure(r, false);
        if (t.total)
            measure(*t.total, false);
        double spare = 0;
        double short_ = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (need[i] < w[i])
                spare += w[i] - need[i];
            else
                short_ += need[i] - w[i];
        }
        // Widths 100 and 200 with needs of 140 and 120 leave 80 spare and 40 short. 40 are moved,
        // which gives 140 and 160; the sum stays 300. If the spare room is smaller than the
        // shortage, the roomy columns shrink to exactly their need and the others share the gain
        // in proportion to what they lack.
        if (spare > 0 && short_ > 0) {
            const double given = std::min(spare, short_);
            for (qsizetype i = 0; i < n; ++i) {
                if (need[i] < w[i])
                    w[i] -= (w[i] - need[i]) * given / spare;
                else
                    w[i] += (need[i] - w[i]) * given / short_;
            }
        }
        Columns c;
        double x = kPdfMargin;
        for (qsizetype i = 0; i < n; ++i) {
            c.x.append(x);
            c.w.append(w[i]);
            x += w[i];
        }
        m_columns.insert(&t, c);
        return c;
    }

    // Gives one entry per column whatever the row holds: missing cells become empty texts and
    // surplus ones are ignored, so row() can index by column. The minimum of 1 point keeps the
    // wrapping width positive in a very narrow column.
    QList<QStringList> cellLines(const QStringList& cells, const Columns& c, bool bold) const
    {
        const Metrics& font = metricsOf(m_theme, kCellSize, bold);
        QList<QStringList> out;
        for (qsizetype i = 0; i < c.w.size(); ++i)
            out.append(wrapWith(cells.value(i), font.fm, std::max(1.0, c.w[i] - 2 * kPadX)));
        return out;
    }

    // The tallest cell decides. With a line height of 10, three lines make a row of 36, padding
    // included.
    double rowHeight(const QList<QStringList>& lines, bool bold) const
    {
        qsizetype most = 1;
        for (const QStringList& l : lines)
            most = std::max(most, l.size());
        return most * lineHeight(metricsOf(m_theme, kCellSize, bold)) + 2 * kPadY;
    }

    // The total is treated as the body row after the last one, so page breaks and the kept rows
    // include it. bodyRow may only be asked for indexes below this count.
    static qsizetype bodyCount(const PdfTable& t) { return t.rows.size() + (t.total ? 1 : 0); }
    static const QStringList& bodyRow(const PdfTable& t, qsizetype i)
    {
        return i < t.rows.size() ? t.rows[i] : *t.total;
    }

    // Covers the rows from the first index up to, but not including, the second.
    double bodyHeight(const PdfTable& t, const Columns& c, qsizetype from, qsizetype to) const
    {
        double h = 0;
        for (qsizetype i = from; i < to; ++i)
            h += rowHeight(cellLines(bodyRow(t, i), c, false), false);
        return h;
    }

    // The header and the rows that must stand together at the table's start.
    double firstRowsHeight(const PdfTable& t)
    {
        const Columns c = columns(t);
        const qsizetype count = bodyCount(t);
        // With fewer than 8 rows no break could leave 4 on both sides, so all of them are asked to
        // stand together; from 8 on, the first 4 are enough. A table of 7 rows thus moves whole,
        // one of 10 may start with 4.
        const qsizetype keep = count < 2 * kKeepRows ? count : kKeepRows;
        return rowHeight(cellLines(t.headers, c, true), true) + bodyHeight(t, c, 0, keep);
    }

    // Items are drawn in the order they are added, so a cell's fill must come before its text.
    // fillOf is not called for the header, which is why table() can pass an empty one there.
    void row(const QList<QStringList>& lines, const Columns& c, const PdfTable& t, double height, bool head,
             const std::function<std::optional<QColor>(int)>& fillOf)
    {
        const double lh = lineHeight(metricsOf(m_theme, kCellSize, head));
        if (head)
            fill(QRectF(c.x.first(), m_y, contentWidth(), height), kHeadFill);
        for (qsizetype col = 0; col < c.w.size(); ++col) {
            if (!head) {
                if (const std::optional<QColor> f = fillOf(int(col)))
                    fill(QRectF(c.x[col], m_y, c.w[col], height), *f);
            }
            const Qt::Alignment align =
                (t.right.contains(int(col)) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            const QStringList& cell = lines[col];
            // Vertically centred: the block of the cell's lines in the middle of the row.
            double y = m_y + (height - cell.size() * lh) / 2;
            for (const QString& l : cell) {
                // An empty line adds no item but keeps its height, so the lines after it stay in
                // place.
                if (!l.isEmpty())
                    text(QRectF(c.x[col] + kPadX, y, c.w[col] - 2 * kPadX, lh), l, kCellSize, head,
                         head ? Qt::white : Qt::black, align);
                y += lh;
            }
        }
        // Half a point thick and centred a quarter point above the row's end, the rule stays
        // inside its own row, and the fill of the next row cannot cover it.
        if (!head)
            line(QPointF(c.x.first(), m_y + height - 0.25), QPointF(c.x.first() + contentWidth(), m_y + height - 0.25),
                 0.5, kRule);
        m_y += height;
    }

    void table(const PdfTable& t)
    {
        // Columns are counted by the headers, so without them nothing can be placed, even if there
        // are rows.
        if (t.headers.isEmpty())
            return;
        const Columns c = columns(t);
        const QList<QStringList> headLines = cellLines(t.headers, c, true);
        const double headHeight = rowHeight(headLines, true);
        if (headHeight > contentHeight())
            throw AppError(tooTall());
        // Called again after every page break, so each part of the table carries its header. The
        // cell lines are wrapped once and reused.
        const auto header = [&] {
            row(headLines, c, t, headHeight, true, {});
            ++m_page->tableHeaders;
        };
        const qsizetype count = bodyCount(t);
        // The header never stands at the foot of a page with fewer than its first rows.
        if (firstRowsHeight(t) > room() && m_y > m_top)
            newPage();
        header();
        qsizetype onPage = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const bool isTotal = i >= t.rows.size();
            const QStringList& cells = bodyRow(t, i);
            const QList<QStringList> lines = cellLines(cells, c, false);
            const double h = rowHeight(lines, false);
            // Checked before any break: a row that does not fit under a header on an empty page
            // would not fit on any later page either.
            if (headHeight + h > contentHeight())
                throw AppError(tooTall());
            // Nor do the last rows stand alone at the top of the next one: when they will not all fit here, they
            // go over together.
            const bool lastRows = count - i == kKeepRows && onPage >= kKeepRows;
            // With 10 rows, row index 6 is where the last 4 begin. If they do not all fit here and
            // at least 4 rows already stand on this page, the break comes before index 6, even if
            // that row alone would still fit. Elsewhere a break comes only when the row itself has
            // no room.
            if (h > room() || (lastRows && bodyHeight(t, c, i, count) > room())) {
                newPage();
                header();
                onPage = 0;
            }
            ++onPage;
            const int rowIndex = int(i);
            row(lines, c, t, h, false, [&](int col) -> std::optional<QColor> {
                // Tested first, because the table's highlight function expects the index of a real
                // row and the total has none.
                if (isTotal)
                    return kTotalFill;
                if (t.highlight && t.highlight(rowIndex, col))
                    return kHighlight;
                return std::nullopt;
            });
        }
    }

    const PdfTheme& m_theme;
    PdfLayout& m_out;
    const PdfFlow* m_flow = nullptr;
    QHash<const PdfTable*, Columns> m_columns; // per table of the document being laid out
    PdfPage* m_page = nullptr;
    // The next free y on the page, while m_top is where the content area begins. m_y > m_top
    // therefore means that the page is already in use, and only then may it be left for a new one.
    double m_y = 0;
    double m_top = 0;
};

} // namespace

// The size is in points and becomes whole pixels at the scale: 8.5 gives 850. Without hinting the
// layout stays accurate at any scale.
QFont pdfFont(const PdfTheme& theme, double size, bool bold)
{
    QFont font(bold ? theme.boldFamily : theme.regularFamily);
    font.setPixelSize(int(std::lround(size * kScale)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    // Any letter spacing makes Qt shape without ligatures: a ligature glyph ("fi" of "Hedefi") has no text of its
    // own in the PDF, so the word could not be searched or copied. A 64th of a pixel at a hundred times the point
    // size is nothing on paper.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return font;
}

// A4 is about 595.28 by 841.89 points; layout and footer both count with the rounded size.
QSizeF pdfPageSize(bool landscape)
{
    // Whole points, as the writer keeps them.
    return landscape ? QSizeF(842, 595) : QSizeF(595, 842);
}

// The file names are appended directly, so fontRoot must end with its separator.
PdfTheme loadPdfTheme(const QString& fontRoot)
{
    PdfTheme theme;
    theme.regularFamily = familyOf(fontRoot + u"Roboto-Regular.ttf"_s);
    theme.boldFamily = familyOf(fontRoot + u"Roboto-Bold.ttf"_s);
    return theme;
}

// The font is expected to come from pdfFont, in scaled pixels, while the width is in points.
QStringList wrapText(const QString& text, const QFont& font, double width)
{
    return wrapWith(text, QFontMetricsF(font), width);
}

namespace {
// Fills each line with as many words as fit, paragraph by paragraph. The result has at least one
// entry, an empty one for an empty text, so callers can count on a line.
QStringList wrapWith(const QString& text, const QFontMetricsF& fm, double width)
{
    const double limit = width * kScale;
    if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= limit)
        return {text};
    QStringList out;
    for (const QString& paragraph : text.split(u'\n')) {
        QString current;
        for (const QString& word : paragraph.split(u' ')) {
            const QString candidate = current.isEmpty() ? word : current + u' ' + word;
            if (fm.horizontalAdvance(candidate) <= limit) {
                current = candidate;
                continue;
            }
            // The word no longer fits behind the current line, so that line is finished and the
            // word starts the next.
            if (!current.isEmpty())
                out.append(current);
            current = word;
            // A word wider than the line is cut where it no longer fits.
            while (fm.horizontalAdvance(current) > limit && current.size() > 1) {
                // Takes the longest beginning that fits, but at least one character, so the loop
                // ends even where the width is less than a single letter.
                qsizetype n = current.size() - 1;
                while (n > 1 && fm.horizontalAdvance(current.left(n)) > limit)
                    --n;
                out.append(current.left(n));
                current = current.mid(n);
            }
        }
        out.append(current);
    }
    return out;
}
} // namespace

// A new pager per call, since its column cache is tied to the tables of one document. The footers
// are not part of the result.
PdfLayout layoutPdf(const PdfDocument& document, const PdfTheme& theme)
{
    PdfLayout layout;
    Pager pager(theme, layout);
    for (const PdfFlow& flow : document.flows)
        pager.flow(flow);
    return layout;
}

QByteArray renderPdf(const PdfDocument& document, const PdfLayout& layout, const PdfTheme& theme)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends painter and writer before the bytes are returned; the painter is
        // declared after the writer and so goes first.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setTitle(document.title);
        writer.setCreator(u"Talvoro"_s);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const auto setFormat = [&writer](bool landscape) {
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0)));
        };
        // The first page takes its format when painting begins, so it must be set before; later
        // pages get theirs just before newPage.
        if (!layout.pages.isEmpty())
            setFormat(layout.pages.first().landscape);
        QPainter painter;
        if (!painter.begin(&writer))
            throw AppError(u"PDF belgesi oluşturulamadı."_s);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QString created = u"Oluşturulma: "_s + document.created.toString(u"dd.MM.yyyy HH:mm"_s);
        const double footerHeight = lineHeight(metricsOf(theme, kFooterSize, false));
        const auto scaled = [](const QRectF& r) {
            return QRectF(r.x() * kScale, r.y() * kScale, r.width() * kScale, r.height() * kScale);
        };
        for (qsizetype p = 0; p < layout.pages.size(); ++p) {
            const PdfPage& page = layout.pages[p];
            if (p > 0) {
                setFormat(page.landscape);
                writer.newPage();
            }
            // A copy, so the footer can be added without touching the layout, which is const here.
            QList<PdfItem> items = page.items;
            const QSizeF size = pdfPageSize(page.landscape);
            const double y = size.height() - kPdfMargin - footerHeight;
            const double w = size.width() - 2 * kPdfMargin;
            PdfItem left;
            left.rect = QRectF(kPdfMargin, y, w / 2, footerHeight);
            left.text = created;
            left.size = kFooterSize;
            left.color = kMuted;
            left.align = Qt::AlignLeft | Qt::AlignVCenter;
            PdfItem right = left;
            right.rect = QRectF(kPdfMargin + w / 2, y, w / 2, footerHeight);
            // The total is known because every page has been laid out by now; this is the reason
            // the footer is not placed by the pager.
            right.text = u"Sayfa %1 / %2"_s.arg(p + 1).arg(layout.pages.size());
            right.align = Qt::AlignRight | Qt::AlignVCenter;
            items << left << right;
            for (const PdfItem& item : items) {
                switch (item.kind) {
                case PdfItem::Kind::fill:
                    painter.fillRect(scaled(item.rect), item.color);
                    break;
                case PdfItem::Kind::line: {
                    QPen pen(item.color);
                    pen.setWidthF(item.lineWidth * kScale);
                    // Qt's default cap would extend the line by half its width beyond both ends.
                    pen.setCapStyle(Qt::FlatCap);
                    painter.setPen(pen);
                    painter.drawLine(QPointF(item.rect.left() * kScale, item.rect.top() * kScale),
                                     QPointF(item.rect.right() * kScale, item.rect.bottom() * kScale));
                    break;
                }
                case PdfItem::Kind::text:
                    painter.setFont(metricsOf(theme, item.size, item.bold).font);
                    painter.setPen(item.color);
                    // Each item is one line that has already been wrapped, so the painter must not
                    // break it again, nor clip glyphs that reach beyond the box.
                    painter.drawText(scaled(item.rect), int(item.align) | Qt::TextSingleLine | Qt::TextDontClip,
                                     item.text);
                    break;
                }
            }
        }
        // Ended explicitly rather than by the destructor, so that a failure while finishing is
        // reported instead of returning incomplete bytes.
        if (!painter.end())
            throw AppError(u"PDF belgesi oluşturulamadı."_s);
    }
    return bytes;
}

// The fonts are loaded first, as layout already measures with them; an AppError from any of the
// steps reaches the caller.
QByteArray buildPdf(const PdfDocument& document, const QString& fontRoot)
{
    const PdfTheme theme = loadPdfTheme(fontRoot);
    return renderPdf(document, layoutPdf(document, theme), theme);
}

} // namespace talvoro
