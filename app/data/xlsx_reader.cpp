/*
 * Turns the bytes of an XLSX workbook into XlsxSheet values and refuses damaged or oversized input
 * by throwing AppError. readSheets opens an Archive over the bytes, finds the workbook part
 * through the package relationships, gathers shared strings and styles into BookParts, then lets
 * readSheet build the rows and cells of one sheet entry at a time. Shared strings and styles have
 * to be loaded before any sheet, because cells refer to both by index. The inflated-byte budget
 * lives in the Archive, and the row and cell counts run on from sheet to sheet. xlsxPartsWhole
 * uses the same Archive and parse steps, only to see whether the XML parts are complete.
 */
#include "data/xlsx_reader.h"

#include "core/errors.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// Searches linearly, and the first match wins if a column was stored twice. The pointer leads into
// cells, so it is valid only as long as that vector is left unchanged.
const XlsxCell* XlsxRow::cell(int column) const
{
    for (const auto& [col, value] : cells) {
        if (col == column)
            return &value;
    }
    return nullptr;
}

const XlsxCell* XlsxSheet::cell(int column, int row) const
{
    for (const XlsxRow& r : rows) {
        // The argument counts from 0 and the stored number from 1, so row 0 looks for number 1.
        // The search ends at the first row with that number, even when the column is missing
        // there.
        if (r.number == row + 1)
            return r.cell(column);
    }
    return nullptr;
}

// The first recorded range that covers the column wins; no value means the sheet set no width for
// it.
std::optional<double> XlsxSheet::width(int column) const
{
    for (const auto& [c, w] : widths) {
        if (c == column)
            return w;
    }
    return std::nullopt;
}

namespace {

// The last column is XFD: 24*676 + 6*26 + 4 = 16384, which is index 16383 when counting from 0.
constexpr int kMaxColumns = 16384;
constexpr int kMaxSheetRows = 1048576;

// Being noreturn, it lets the code after a failed check use the pointer or value without an else
// branch.
[[noreturn]] void damaged()
{
    throw AppError(kWorkbookDamaged);
}

[[noreturn]] void tooLarge()
{
    throw AppError(kWorkbookTooLarge);
}

// The opened archive with its reading budget.
class Archive {
public:
    Archive(const QByteArray& bytes, const XlsxLimits& limits) : m_limits(limits)
    {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip not to take ownership of the buffer. It reads straight from the
        // caller's bytes, so these must outlive the Archive.
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (!source) {
            zip_error_fini(&error);
            damaged();
        }
        // Once the open succeeds the archive owns the source. After a failed open it still belongs
        // to us, hence the zip_source_free below.
        m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        zip_error_fini(&error);
        if (!m_zip) {
            zip_source_free(source);
            damaged();
        }
        if (zip_get_num_entries(m_zip, 0) > m_limits.maxEntries) {
            // A throwing constructor runs no destructor: let the archive go here.
            zip_discard(std::exchange(m_zip, nullptr));
            tooLarge();
        }
    }
    ~Archive()
    {
        // Discarding closes the archive without writing anything back, and frees the source with
        // it.
        if (m_zip)
            zip_discard(m_zip);
    }
    // A copy would hold the same handle and discard it a second time.
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The inflated part, or none when the archive has no such entry. Sizes are checked while inflating:
    // the header's declared size is not trusted.
    std::optional<QByteArray> read(const QString& name)
    {
        const QByteArray utf8 = name.toUtf8();
        // Part names are matched without regard to case, so a relationship that spells a name
        // differently from the archive still finds its entry.
        const zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
            damaged();
        // A declared size can only bring the refusal forward, before anything is inflated. The
        // loop below enforces the limit on the real bytes.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(m_limits.maxEntryBytes))
            tooLarge();
        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            damaged();
        // Closes the entry on every way out, including the throws inside the loop.
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
        QByteArray out;
        char chunk[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0)
                damaged();
            if (n == 0)
                break;
            // Tested before appending, so out never grows past the entry limit. With the default
            // limits two parts of 32 MiB fill the 64 MiB total exactly, and one more byte from a
            // third is refused.
            if (out.size() + n > m_limits.maxEntryBytes || m_total + n > m_limits.maxTotalBytes)
                tooLarge();
            out.append(chunk, qsizetype(n));
            m_total += n;
        }
        return out;
    }

    QStringList names() const
    {
        QStringList out;
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(m_zip, zip_uint64_t(i), 0);
            if (!name)
                damaged();
            out.append(QString::fromUtf8(name));
        }
        return out;
    }

private:
    XlsxLimits m_limits;
    zip_t* m_zip = nullptr;
    // Bytes inflated by all read calls so far. It is never reset, so reading a part twice counts
    // it twice.
    qint64 m_total = 0;
};

// Element name without a namespace prefix.
const char* localName(const pugi::xml_node& node)
{
    // pugixml keeps the prefix as part of the name, so "x:row" has to be cut to "row" here.
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// The type check keeps out comments and text nodes. Only the local name counts; the namespace
// behind a prefix is not looked at.
bool is(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node), name) == 0;
}

// Finds the first direct child with that name. A missing child gives a null node, whose children
// and attributes are empty too, so callers can chain lookups and loop over the result without
// checking each step.
pugi::xml_node child(const pugi::xml_node& parent, const char* name)
{
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (is(n, name))
            return n;
    }
    return {};
}

// Attribute by local name, so r:id and a prefixed id are both found.
pugi::xml_attribute attribute(const pugi::xml_node& node, const char* name)
{
    // The whole local name is compared, so looking for "id" on a sheet entry passes over sheetId
    // and stops at r:id.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* n = a.name();
        const char* colon = std::strrchr(n, ':');
        if (std::strcmp(colon ? colon + 1 : n, name) == 0)
            return a;
    }
    return {};
}

QString textOf(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Parses a part; a DTD is refused outright so no entity can ever be declared, let alone expanded.
void parse(pugi::xml_document& doc, QByteArray& data)
{
    constexpr char kDoctype[] = "<!doctype";
    // sizeof counts the terminating zero, hence the minus one: 9 characters.
    constexpr qsizetype kLength = sizeof kDoctype - 1;
    for (qsizetype pos = data.indexOf('!'); pos > 0; pos = data.indexOf('!', pos + 1)) {
        // Each '!' is tested together with the byte before it, ignoring case, once enough bytes
        // are left to compare. The scan sees raw bytes, so the same characters inside a comment or
        // CDATA section are refused as well.
        if (data.size() - (pos - 1) >= kLength && qstrnicmp(data.constData() + pos - 1, kDoctype, kLength) == 0)
            damaged();
    }
    // Parsing in place rewrites the buffer, and the nodes point into it. The byte array must
    // therefore outlive the document and stay untouched, which is why callers declare the data
    // before the document.
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(data.data(), size_t(data.size()), pugi::parse_default & ~pugi::parse_doctype);
    if (!result)
        damaged();
}

struct Relationship {
    QString target;
    QString type;
    bool external = false;
};

// Relationships of a part by id. External targets are kept only as a mark, never resolved.
QHash<QString, Relationship> relationships(Archive& archive, const QString& relsPath)
{
    QHash<QString, Relationship> out;
    std::optional<QByteArray> data = archive.read(relsPath);
    // A part without a relationships file is normal and gives an empty table, not an error.
    if (!data)
        return out;
    pugi::xml_document doc;
    parse(doc, *data);
    for (pugi::xml_node r = child(doc, "Relationships").first_child(); r; r = r.next_sibling()) {
        if (!is(r, "Relationship"))
            continue;
        Relationship rel{
            textOf(r.attribute("Target").value()), textOf(r.attribute("Type").value()),
            QString::fromUtf8(r.attribute("TargetMode").value()).compare(u"External"_s, Qt::CaseInsensitive) == 0};
        // If an Id appears twice, the later entry replaces the earlier one.
        out.insert(textOf(r.attribute("Id").value()), rel);
    }
    return out;
}

// A part name from a relationship target, relative to the folder of the part that names it.
QString resolve(const QString& baseFolder, const Relationship& rel)
{
    // The refusal comes only when a target is needed. A workbook with an external hyperlink still
    // loads, but one whose sheet or styles part lies outside the file does not.
    if (rel.external)
        damaged();
    QString path = rel.target;
    QStringList parts;
    // A leading slash means the path starts at the package root and the base folder is ignored.
    // With base "xl", both "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" become
    // "xl/worksheets/sheet1.xml".
    if (path.startsWith(u'/'))
        path = path.mid(1);
    else if (!baseFolder.isEmpty())
        parts = baseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"."_s)
            continue;
        if (piece == u".."_s) {
            // Climbing above the package root is refused: from "xl", "../a.xml" gives "a.xml", but
            // "../../a.xml" ends here.
            if (parts.isEmpty())
                damaged();
            parts.removeLast();
            continue;
        }
        parts << piece;
    }
    if (parts.isEmpty())
        damaged();
    return parts.join(u'/');
}

// "xl/workbook.xml" gives "xl"; a part at the root gives an empty string.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// Relationships sit in a _rels folder beside their part: "xl/workbook.xml" leads to
// "xl/_rels/workbook.xml.rels".
QString relsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u"/"_s) + u"_rels/"_s + file + u".rels"_s;
}

// Types are long URIs whose beginning differs between the transitional and strict forms of the
// format, so only the ending is compared. If several match, the hash order decides which one is
// returned.
std::optional<Relationship> byTypeSuffix(const QHash<QString, Relationship>& rels, const QString& suffix)
{
    for (const Relationship& r : rels) {
        if (r.type.endsWith(suffix))
            return r;
    }
    return std::nullopt;
}

// Text of a shared or inline string: the <t> itself or its rich-text runs; phonetic runs are left out.
QString stringItem(const pugi::xml_node& item)
{
    QString out;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        // Pieces are joined in document order: two runs holding "Ab" and "c" give "Abc". Elements
        // other than t and r fall through both tests, which is how phonetic runs drop out.
        if (is(n, "t"))
            out += textOf(n.text().get());
        else if (is(n, "r"))
            out += textOf(child(n, "t").text().get());
    }
    return out;
}

// dateTime also stands for formats that show only a time.
enum class DateStyle { none, date, dateTime };

// Reduces a number format to its bare letters and judges by those: "dd.mm.yyyy" is a date,
// "dd.mm.yyyy hh:mm" and "[h]:mm" are dateTime, "0.00" is none.
DateStyle customFormatStyle(const QString& code)
{
    // Quoted literals, escaped characters and [..] sections (colours, locales) carry no date parts.
    QString plain;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
        } else if (bracket) {
            // Elapsed time is written in brackets, as in "[h]:mm", so h and s still count here. A
            // d or y inside brackets is dropped, so the one in "[Red]" makes no date.
            if (c == u']')
                bracket = false;
            else if (c == u'h' || c == u'H' || c == u's' || c == u'S')
                plain += u'h';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // These three signs apply to the character after them, as an escape, a padding width
            // or a fill character. It is skipped with them, so "0\d" does not look like a day.
            ++i;
        } else if (c == u';') {
            break; // the first section decides
        } else {
            plain += c.toLower();
        }
    }
    // The letter m may mean month or minute, so it decides nothing; d and y mark a date, h and s a
    // time.
    const bool date = plain.contains(u'd') || plain.contains(u'y');
    const bool time = plain.contains(u'h') || plain.contains(u's');
    if (date)
        return time ? DateStyle::dateTime : DateStyle::date;
    return time ? DateStyle::dateTime : DateStyle::none;
}

// Workbooks may use these ids without describing them under numFmts, so they have to be known
// here. Id 14 gives date, 22 gives dateTime, and 2 falls through to none.
DateStyle builtinFormatStyle(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateStyle::date;
    if ((id >= 18 && id <= 22) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return DateStyle::dateTime;
    return DateStyle::none;
}

// One entry of cellXfs: date decides how a number in the cell is understood, look is copied into
// the cell.
struct CellFormat {
    DateStyle date = DateStyle::none;
    XlsxCellStyle look;
};

QString colourOf(const pugi::xml_node& node)
{
    const QString rgb = textOf(node.attribute("rgb").value());
    // The value is ARGB, and the leading alpha pair is cut: "ffe8f0fe" becomes "#E8F0FE". Colours
    // given by theme or index have no rgb attribute and come back empty.
    return rgb.size() == 8 ? u"#"_s + rgb.mid(2).toUpper() : QString();
}

// The result keeps the order of cellXfs, because a cell's s attribute is an index into it. Without
// a styles part the list is empty and cells get the default format.
QList<CellFormat> cellStyles(Archive& archive, const std::optional<Relationship>& stylesRel, const QString& baseFolder)
{
    QList<CellFormat> styles;
    if (!stylesRel)
        return styles;
    std::optional<QByteArray> data = archive.read(resolve(baseFolder, *stylesRel));
    if (!data)
        return styles;
    pugi::xml_document doc;
    parse(doc, *data);
    const pugi::xml_node sheet = child(doc, "styleSheet");
    QHash<int, DateStyle> custom;
    for (pugi::xml_node f = child(sheet, "numFmts").first_child(); f; f = f.next_sibling()) {
        if (is(f, "numFmt"))
            custom.insert(f.attribute("numFmtId").as_int(-1),
                          customFormatStyle(textOf(f.attribute("formatCode").value())));
    }
    QList<std::pair<bool, double>> fonts;
    for (pugi::xml_node f = child(sheet, "fonts").first_child(); f; f = f.next_sibling()) {
        if (!is(f, "font"))
            continue;
        const pugi::xml_node b = child(f, "b");
        // A bare b element means bold, while one with val="0" means not bold; the default of true
        // covers the first case. Every font adds an entry, so fontId can index the list.
        fonts.append({b && b.attribute("val").as_bool(true), child(f, "sz").attribute("val").as_double(0)});
    }
    QList<QString> fills;
    for (pugi::xml_node f = child(sheet, "fills").first_child(); f; f = f.next_sibling()) {
        if (!is(f, "fill"))
            continue;
        const pugi::xml_node pattern = child(f, "patternFill");
        const bool solid = QString::fromUtf8(pattern.attribute("patternType").value()) == u"solid"_s;
        // Fills that are not solid still add an empty entry; leaving them out would shift every
        // later fillId.
        fills.append(solid ? colourOf(child(pattern, "fgColor")) : QString());
    }
    for (pugi::xml_node xf = child(sheet, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
        if (!is(xf, "xf"))
            continue;
        CellFormat format;
        const int id = xf.attribute("numFmtId").as_int(0);
        // A format described in the workbook takes precedence over the built-in meaning of the
        // same id.
        format.date = custom.contains(id) ? custom.value(id) : builtinFormatStyle(id);
        const int font = xf.attribute("fontId").as_int(0);
        // An index outside the list leaves the default look in place rather than failing the
        // workbook.
        if (font >= 0 && font < fonts.size()) {
            format.look.bold = fonts[font].first;
            format.look.size = fonts[font].second;
        }
        const int fill = xf.attribute("fillId").as_int(0);
        if (fill >= 0 && fill < fills.size())
            format.look.fill = fills[fill];
        format.look.align = textOf(child(xf, "alignment").attribute("horizontal").value());
        styles.append(format);
    }
    return styles;
}

// Column index (0 = A) of a reference such as "AB12"; -1 when it has no letters.
int columnOf(const char* ref)
{
    // Letters form a base-26 number with digits from 1 to 26. For "AB12", A gives 1, B gives 1*26
    // + 2 = 28, the digit stops the loop, and the index is 27.
    int col = 0;
    int letters = 0;
    for (; *ref; ++ref) {
        const char c = *ref;
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else
            break;
        // Three letters reach at most 18278 for ZZZ, so the sum cannot overflow. The caller still
        // checks the index against the sheet's width.
        if (++letters > 3)
            damaged();
    }
    return letters ? col - 1 : -1;
}

// In the 1900 system serial 59 counts from 1899-12-31 to 1900-02-28, and serial 61 from 1899-12-30
// to 1900-03-01. In the 1904 system serial 0 is 1904-01-01 itself.
QDateTime fromSerial(double serial, bool date1904)
{
    // Excel's 1900 system counts a 29 February 1900 that never was; serials before it start a day later.
    QDate epoch =
        date1904 ? QDate(1904, 1, 1) : (serial < 60 && serial >= 1 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const double days = std::floor(serial);
    // The fraction is a share of a day: 45000.75 gives 0.75 * 86400000 = 64800000 ms, or 18 hours.
    // Rounding to the millisecond absorbs the inexact binary fraction.
    const qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    return QDateTime(epoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

// Tries the readings in a fixed order: not a number, date, whole number, real. Exactly one kind is
// set, and only its fields are filled.
void setNumber(XlsxCell& cell, const QString& v, DateStyle style, bool date1904)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        cell.kind = XlsxCell::Kind::other;
        cell.text = v.trimmed();
        return;
    }
    // A serial that is negative or past the last date is not an error; it falls through and is
    // kept as a plain number.
    if (style != DateStyle::none && d >= 0 && d < 2958466) { // up to 9999-12-31
        cell.dateTime = fromSerial(d, date1904);
        const bool whole = d == std::floor(d);
        // A date format over a fractional serial, such as 45000.5, becomes dateTime so the time of
        // day is not lost. A dateTime format stays dateTime even at midnight.
        cell.kind = style == DateStyle::date && whole ? XlsxCell::Kind::date : XlsxCell::Kind::dateTime;
        cell.text = cell.kind == XlsxCell::Kind::date ? cell.dateTime.date().toString(Qt::ISODate)
                                                      : cell.dateTime.toString(Qt::ISODate);
        return;
    }
    // Converts the original text, not d, because a double cannot hold every whole number above
    // 2^53. Text such as "5.0" or "1E3" fails here and is stored as real.
    const qint64 whole = v.toLongLong(&ok);
    if (ok) {
        cell.kind = XlsxCell::Kind::integer;
        cell.integer = whole;
        return;
    }
    cell.kind = XlsxCell::Kind::real;
    cell.real = d;
}

void setIsoDate(XlsxCell& cell, const QString& v)
{
    const QDateTime dt = QDateTime::fromString(v, Qt::ISODate);
    if (dt.isValid()) {
        cell.kind = XlsxCell::Kind::dateTime;
        cell.dateTime = dt;
        cell.text = v;
        return;
    }
    // If this reading fails too, the kind is other, dateTime is invalid, and the text as written
    // is all the cell carries.
    const QDate d = QDate::fromString(v, Qt::ISODate);
    cell.kind = d.isValid() ? XlsxCell::Kind::date : XlsxCell::Kind::other;
    cell.dateTime = QDateTime(d, QTime(0, 0));
    cell.text = v;
}

} // namespace

namespace {

// The workbook's parts that every sheet needs.
struct BookParts {
    // Folder of the workbook part; the targets in rels are relative to it.
    QString base;
    QHash<QString, Relationship> rels;
    bool date1904 = false;
    QList<QString> shared;
    QList<CellFormat> styles;
    // Handles into the parsed workbook document, so that document and its buffer must live as long
    // as this list is used.
    QList<pugi::xml_node> sheets;
};

// rowCount and cellCount belong to the caller and keep growing across calls, so maxRows and
// maxCells bound the whole workbook, not each sheet.
XlsxSheet readSheet(Archive& archive, const BookParts& book, const pugi::xml_node& entry, const XlsxLimits& limits,
                    int& rowCount, qint64& cellCount)
{
    // The id normally carries a prefix (r:id), hence the lookup by local name.
    const QString sheetId = textOf(attribute(entry, "id").value());
    if (!book.rels.contains(sheetId))
        damaged();
    const QString sheetPart = resolve(book.base, book.rels.value(sheetId));
    std::optional<QByteArray> sheetData = archive.read(sheetPart);
    // A listed sheet without its part is damage, whereas missing styles or shared strings parts
    // are tolerated.
    if (!sheetData)
        damaged();
    pugi::xml_document sheetDoc;
    parse(sheetDoc, *sheetData);
    const pugi::xml_node worksheet = child(sheetDoc, "worksheet");
    const pugi::xml_node data = child(worksheet, "sheetData");

    XlsxSheet sheet;
    sheet.name = textOf(entry.attribute("name").value());
    for (pugi::xml_node m = child(worksheet, "mergeCells").first_child(); m; m = m.next_sibling()) {
        if (is(m, "mergeCell"))
            sheet.merges.append(textOf(m.attribute("ref").value()));
    }
    for (pugi::xml_node c = child(worksheet, "cols").first_child(); c; c = c.next_sibling()) {
        if (!is(c, "col") || !c.attribute("width"))
            continue;
        const int min = c.attribute("min").as_int(0);
        const int max = std::min(c.attribute("max").as_int(0), min + kMaxColumns);
        // Ranges are inclusive and count from 1: min 2 and max 4 give the columns 1, 2 and 3. A
        // min below 1 fails the test at once and records nothing.
        for (int col = min; col <= max && col >= 1 && col <= kMaxColumns; ++col)
            sheet.widths.append({col - 1, c.attribute("width").as_double(0)});
    }
    int lastRow = 0;
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
        if (!is(r, "row"))
            continue;
        // Every row element counts, including those dropped later for having no content, so a file
        // full of empty rows still meets the limit.
        if (++rowCount > limits.maxRows)
            tooLarge();
        XlsxRow row;
        // The row number is optional; a row without one follows the row before it.
        row.number = r.attribute("r") ? r.attribute("r").as_int(0) : lastRow + 1;
        if (row.number < 1 || row.number > kMaxSheetRows)
            damaged();
        lastRow = row.number;
        int lastCol = -1;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (!is(c, "c"))
                continue;
            if (++cellCount > limits.maxCells)
                tooLarge();
            // A cell without a reference follows its left neighbour. Only the letters of a
            // reference are used, and -1 for one without letters is refused just below.
            int col = c.attribute("r") ? columnOf(c.attribute("r").value()) : lastCol + 1;
            if (col < 0 || col >= kMaxColumns)
                damaged();
            // Set before empty cells are skipped, so they still take up a position for the cells
            // after them.
            lastCol = col;

            XlsxCell cell;
            const int s = c.attribute("s").as_int(0);
            // An unknown style index falls back to the default format, unlike an unknown shared
            // string, because the content is still readable.
            const CellFormat format = s >= 0 && s < book.styles.size() ? book.styles[s] : CellFormat{};
            cell.style = format.look;
            const QString type = textOf(c.attribute("t").value());
            const pugi::xml_node v = child(c, "v");
            const QString value = textOf(v.text().get());
            // Has to come before the test for v: inline text sits in an is element and such a cell
            // has no v.
            if (type == u"inlineStr"_s) {
                cell.kind = XlsxCell::Kind::text;
                cell.text = stringItem(child(c, "is"));
            } else if (!v) {
                continue; // a formatted cell without content
            } else if (type == u"s"_s) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                // The value is a position in the shared strings; one outside the list leaves no
                // text to show, so the workbook is refused.
                if (!ok || index < 0 || index >= book.shared.size())
                    damaged();
                cell.kind = XlsxCell::Kind::text;
                cell.text = book.shared[index];
            } else if (type == u"str"_s) {
                cell.kind = XlsxCell::Kind::text;
                cell.text = value;
            } else if (type == u"b"_s) {
                cell.kind = XlsxCell::Kind::other;
                cell.text = value.trimmed() == u"1"_s ? u"TRUE"_s : u"FALSE"_s;
            } else if (type == u"e"_s) {
                cell.kind = XlsxCell::Kind::other;
                cell.text = value.trimmed();
            } else if (type == u"d"_s) {
                setIsoDate(cell, value.trimmed());
            } else {
                // Cells with no type or an unrecognised one arrive here; text that is no number
                // ends up as kind other.
                setNumber(cell, value.trimmed(), format.date, book.date1904);
            }
            row.cells.emplace_back(col, std::move(cell));
        }
        if (!row.cells.empty())
            sheet.rows.append(std::move(row));
    }
    return sheet;
}

QList<XlsxSheet> readSheets(const QByteArray& bytes, const XlsxLimits& limits, bool firstOnly)
{
    // Checked before libzip sees the bytes, so an oversized file costs no parsing.
    if (bytes.size() > limits.maxFileBytes)
        tooLarge();
    Archive archive(bytes, limits);

    QString workbookPart = u"xl/workbook.xml"_s;
    // Package relationships are relative to the root, hence the empty base folder. Without such an
    // entry the customary path above is used.
    if (std::optional<Relationship> office =
            byTypeSuffix(relationships(archive, u"_rels/.rels"_s), u"/officeDocument"_s))
        workbookPart = resolve(QString(), *office);
    std::optional<QByteArray> workbookData = archive.read(workbookPart);
    if (!workbookData)
        damaged();
    pugi::xml_document workbook;
    parse(workbook, *workbookData);
    const pugi::xml_node wb = child(workbook, "workbook");
    if (!wb)
        damaged();
    BookParts book;
    const pugi::xml_node pr = child(wb, "workbookPr");
    book.date1904 = pr && pr.attribute("date1904").as_bool(false);
    for (pugi::xml_node n = child(wb, "sheets").first_child(); n; n = n.next_sibling()) {
        if (is(n, "sheet"))
            book.sheets.append(n);
    }
    // With no sheets listed there is nothing to look up, so strings and styles are not read at
    // all.
    if (book.sheets.isEmpty())
        return {};

    book.base = folderOf(workbookPart);
    book.rels = relationships(archive, relsOf(workbookPart));
    if (std::optional<Relationship> rel = byTypeSuffix(book.rels, u"/sharedStrings"_s)) {
        if (std::optional<QByteArray> data = archive.read(resolve(book.base, *rel))) {
            pugi::xml_document doc;
            parse(doc, *data);
            for (pugi::xml_node si = child(doc, "sst").first_child(); si; si = si.next_sibling()) {
                if (!is(si, "si"))
                    continue;
                // The cell limit also bounds the string table, which is built before any cell is
                // counted.
                if (book.shared.size() >= limits.maxCells)
                    tooLarge();
                // An empty item is appended too, since cells address the strings by position.
                book.shared.append(stringItem(si));
            }
        }
    }
    book.styles = cellStyles(archive, byTypeSuffix(book.rels, u"/styles"_s), book.base);

    QList<XlsxSheet> out;
    int rowCount = 0;
    qint64 cellCount = 0;
    for (const pugi::xml_node& entry : book.sheets) {
        out.append(readSheet(archive, book, entry, limits, rowCount, cellCount));
        // Stopping here means that damage in later sheets goes unnoticed when only the first one
        // is wanted.
        if (firstOnly)
            break;
    }
    return out;
}

} // namespace

std::optional<XlsxSheet> readFirstSheet(const QByteArray& bytes, const XlsxLimits& limits)
{
    QList<XlsxSheet> sheets = readSheets(bytes, limits, true);
    if (sheets.isEmpty())
        return std::nullopt;
    return sheets.takeFirst();
}

QList<XlsxSheet> readAllSheets(const QByteArray& bytes, const XlsxLimits& limits)
{
    return readSheets(bytes, limits, false);
}

bool xlsxPartsWhole(const QByteArray& bytes)
{
    XlsxLimits unbounded;
    // 2^50 bytes is out of reach in practice yet far below the qint64 maximum, so the running
    // total cannot overflow. The row, cell and file limits play no part, as readSheets is not
    // called.
    unbounded.maxEntryBytes = unbounded.maxTotalBytes = qint64(1) << 50;
    unbounded.maxEntries = std::numeric_limits<int>::max();
    try {
        Archive archive(bytes, unbounded);
        for (const QString& name : archive.names()) {
            // Only XML is checked for completeness; other entries, such as images, are not
            // inflated.
            if (!name.endsWith(u".xml"_s, Qt::CaseInsensitive) && !name.endsWith(u".rels"_s, Qt::CaseInsensitive))
                continue;
            std::optional<QByteArray> data = archive.read(name);
            if (!data)
                return false;
            pugi::xml_document doc;
            // A part that was cut short leaves elements open, and an empty one has no root
            // element; pugixml reports both as errors.
            parse(doc, *data);
        }
    } catch (const AppError&) {
        // Damage and exceeded limits both become false; exceptions of other types pass through to
        // the caller.
        return false;
    }
    return true;
}

} // namespace talvoro
