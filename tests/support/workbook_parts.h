#pragma once

// Workbooks built part by part for reader tests: plain ones, and hostile ones that each hit one of the
// reader's limits.
#include "test_env.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <zip.h>

namespace talvoro::test {

using namespace Qt::Literals::StringLiterals;

using Parts = QList<QPair<QString, QByteArray>>;

// A zip of the given parts, written by libzip the way a spreadsheet program would (deflated), or stored.
inline QByteArray zipOf(const Parts& parts, zip_int32_t method = ZIP_CM_DEFAULT)
{
    TempFolder folder;
    const QByteArray path = folder.file(u"book.xlsx"_s).toLocal8Bit();
    int error = 0;
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, data] : parts) {
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (method != ZIP_CM_DEFAULT)
            zip_set_file_compression(z, zip_uint64_t(index), method, 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    return folder.read(u"book.xlsx"_s);
}

inline const QByteArray kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
inline const QByteArray kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sayfa1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
inline const QByteArray kSheetRel =
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)";

inline QByteArray workbookRels(const QByteArray& extra = {}, const QByteArray& sheetRel = kSheetRel)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        + sheetRel + extra + "</Relationships>";
}

inline QByteArray escaped(const QString& s)
{
    return s.toHtmlEscaped().toUtf8();
}

// A sheet of inline-string cells; an empty text leaves the cell out.
inline QByteArray sheetOf(const QList<QStringList>& rows)
{
    QByteArray xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (qsizetype r = 0; r < rows.size(); ++r) {
        xml += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].isEmpty())
                continue;
            xml += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r + 1) + "\" t=\"inlineStr\"><is><t>"
                + escaped(rows[r][c]) + "</t></is></c>";
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

inline QByteArray bookOf(const QByteArray& sheet, const Parts& more = {}, const QByteArray& relsExtra = {})
{
    Parts parts{{u"_rels/.rels"_s, kRootRels},
                {u"xl/workbook.xml"_s, kWorkbook},
                {u"xl/_rels/workbook.xml.rels"_s, workbookRels(relsExtra)},
                {u"xl/worksheets/sheet1.xml"_s, sheet}};
    parts += more;
    return zipOf(parts);
}

// A deflated part far larger than it looks; its header may also lie about the size.
inline QByteArray zipBomb(bool lyingHeader)
{
    const QByteArray zeros(40 << 20, '0');
    QByteArray book = bookOf(zeros);
    if (lyingHeader) {
        // Patch every uncompressed-size field of sheet1.xml (local header and central directory) to 1 KiB.
        const QByteArray name = "xl/worksheets/sheet1.xml";
        for (qsizetype at = book.indexOf(name); at >= 0; at = book.indexOf(name, at + 1)) {
            const bool central = at >= 46 && book.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
            const bool local = at >= 30 && book.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4);
            const qsizetype field = central ? at - 46 + 24 : local ? at - 30 + 22 : -1;
            if (field < 0)
                continue;
            const char small[4] = {0, 4, 0, 0};
            book.replace(field, 4, QByteArray(small, 4));
        }
    }
    return book;
}

inline QByteArray manyRows(int count)
{
    QByteArray xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    xml.reserve(count * 48);
    // Appended piece by piece: a chain of + makes a whole new array for each piece.
    for (int r = 1; r <= count; ++r) {
        const QByteArray number = QByteArray::number(r);
        xml += "<row r=\"";
        xml += number;
        xml += "\"><c r=\"A";
        xml += number;
        xml += "\"><v>1</v></c></row>";
    }
    return xml + "</sheetData></worksheet>";
}

// A package of this many tiny parts besides its root relationships. They are stored: a compressor set up for each
// would take most of a suite's time, and the reader counts the parts before it reads one.
inline QByteArray manyParts(int count)
{
    Parts parts{{u"_rels/.rels"_s, kRootRels}};
    for (int i = 0; i < count; ++i)
        parts.append({u"x/%1.xml"_s.arg(i), "<a/>"});
    return zipOf(parts, ZIP_CM_STORE);
}

inline QByteArray manySharedStrings(int count)
{
    QByteArray xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    xml.reserve(count * 20);
    for (int i = 0; i < count; ++i)
        xml += "<si><t>a</t></si>";
    return xml + "</sst>";
}

inline const QByteArray kSharedStringsRel =
    R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";


} // namespace talvoro::test
