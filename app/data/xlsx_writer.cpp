/*
 * Builds an XLSX workbook with libxlsxwriter in a temporary folder and returns it as bytes. The
 * constructor opens the workbook, addSheet hands out the index that write, merge and setWidth
 * expect, and finish closes the file, reads it back and has xlsxPartsWhole check it. The workbook
 * pointer carries the state: finish clears it, and from then on sheet lookups and a second finish
 * throw AppError.
 */
#include "data/xlsx_writer.h"

#include "core/errors.h"
#include "data/xlsx_reader.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
// The number format a value needs on top of its style; it is part of the cache key, so one style
// used for text and for dates yields two formats.
enum class NumberKind { none, date, dateTime, time };

[[noreturn]] void failed()
{
    throw AppError(u"Excel dosyası hazırlanamadı."_s);
}
} // namespace

// The worksheets and formats belong to the workbook, and closing it frees them, so the stored
// pointers are dead afterwards. The folder is deleted together with this object.
struct XlsxBook::Impl {
    QTemporaryDir dir;
    QString path;
    lxw_workbook* workbook = nullptr;
    QList<lxw_worksheet*> sheets;
    QList<std::pair<std::pair<XlsxStyle, NumberKind>, lxw_format*>> formats;

    lxw_format* format(const XlsxStyle* style, NumberKind kind)
    {
        // A null format means the library's default, so plain cells add nothing to the workbook.
        if (!style && kind == NumberKind::none)
            return nullptr;
        const XlsxStyle s = style ? *style : XlsxStyle{};
        // Reuses the format made for the same style and kind; otherwise every styled cell would
        // add another one to the workbook.
        for (const auto& [key, f] : formats) {
            if (key.first == s && key.second == kind)
                return f;
        }
        lxw_format* f = workbook_add_format(workbook);
        if (s.bold)
            format_set_bold(f);
        if (s.size > 0)
            format_set_font_size(f, s.size);
        switch (s.align) {
        case XlsxStyle::Align::left:
            format_set_align(f, LXW_ALIGN_LEFT);
            break;
        case XlsxStyle::Align::center:
            format_set_align(f, LXW_ALIGN_CENTER);
            break;
        case XlsxStyle::Align::right:
            format_set_align(f, LXW_ALIGN_RIGHT);
            break;
        case XlsxStyle::Align::general:
            break;
        }
        if (!s.fill.isEmpty()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // Drops the '#' and reads the rest as hexadecimal: "#E8F0FE" becomes 0xE8F0FE.
            format_set_bg_color(f, lxw_color_t(s.fill.mid(1).toUInt(nullptr, 16)));
        }
        switch (kind) {
        case NumberKind::date:
            format_set_num_format(f, "dd.mm.yyyy");
            break;
        case NumberKind::dateTime:
            format_set_num_format(f, "dd.mm.yyyy hh:mm");
            break;
        case NumberKind::time:
            format_set_num_format(f, "h:mm:ss");
            break;
        case NumberKind::none:
            break;
        }
        formats.append({{s, kind}, f});
        return f;
    }

    lxw_worksheet* sheet(int index)
    {
        // The workbook test comes first because after finish the list still holds pointers to
        // freed worksheets.
        if (!workbook || index < 0 || index >= sheets.size())
            failed();
        return sheets[index];
    }
};

XlsxBook::XlsxBook() : d(std::make_unique<Impl>())
{
    if (!d->dir.isValid())
        failed();
    d->path = d->dir.filePath(u"book.xlsx"_s);
    d->workbook = workbook_new(QFile::encodeName(d->path).constData());
    if (!d->workbook)
        failed();
}

XlsxBook::~XlsxBook()
{
    // Null after finish, so the workbook is not closed twice. This runs before d is destroyed,
    // while the folder still exists.
    if (d->workbook)
        workbook_close(d->workbook); // an unfinished book is written and dropped with its folder
}

int XlsxBook::addSheet(const QString& name)
{
    if (!d->workbook)
        failed();
    // Excel allows 31 characters in a sheet name. The library returns null for a name that is
    // invalid or taken, so two names alike in their first 31 characters fail.
    lxw_worksheet* s = workbook_add_worksheet(d->workbook, name.left(31).toUtf8().constData());
    if (!s)
        failed();
    d->sheets.append(s);
    return int(d->sheets.size() - 1);
}

// Column comes before row here, the reverse of the library's order; both count from 0.
void XlsxBook::write(int sheet, int column, int row, const XlsxValue& value, const XlsxStyle* style)
{
    lxw_worksheet* s = d->sheet(sheet);
    const lxw_row_t r = lxw_row_t(row);
    const lxw_col_t c = lxw_col_t(column);
    lxw_error error = LXW_NO_ERROR;
    if (const auto* text = std::get_if<QString>(&value)) {
        error = worksheet_write_string(s, r, c, text->toUtf8().constData(), d->format(style, NumberKind::none));
    } else if (const auto* whole = std::get_if<qint64>(&value)) {
        // Cells hold numbers as doubles, so whole numbers are exact only up to 2^53.
        error = worksheet_write_number(s, r, c, double(*whole), d->format(style, NumberKind::none));
    } else if (const auto* real = std::get_if<double>(&value)) {
        error = worksheet_write_number(s, r, c, *real, d->format(style, NumberKind::none));
    } else if (const auto* date = std::get_if<QDate>(&value)) {
        lxw_datetime dt{date->year(), date->month(), date->day(), 0, 0, 0};
        error = worksheet_write_datetime(s, r, c, &dt, d->format(style, NumberKind::date));
    } else if (const auto* at = std::get_if<QDateTime>(&value)) {
        // Seconds are written as 0, matching a format that shows only hours and minutes.
        lxw_datetime dt{at->date().year(), at->date().month(),  at->date().day(),
                        at->time().hour(), at->time().minute(), 0};
        error = worksheet_write_datetime(s, r, c, &dt, d->format(style, NumberKind::dateTime));
    } else {
        const QTime& t = std::get<QTime>(value);
        // With a zero date the library stores only the fraction of a day: 06:00:00 becomes 0.25.
        lxw_datetime dt{0, 0, 0, t.hour(), t.minute(), double(t.second())};
        error = worksheet_write_datetime(s, r, c, &dt, d->format(style, NumberKind::time));
    }
    if (error != LXW_NO_ERROR)
        failed();
}

void XlsxBook::merge(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
                     const XlsxStyle* style)
{
    // Both corners are inclusive, so rows 0 to 0 and columns 0 to 6 make A1:G1. The library
    // refuses a range of a single cell, which ends in failed().
    if (worksheet_merge_range(d->sheet(sheet), lxw_row_t(firstRow), lxw_col_t(firstColumn), lxw_row_t(lastRow),
                              lxw_col_t(lastColumn), text.toUtf8().constData(), d->format(style, NumberKind::none))
        != LXW_NO_ERROR)
        failed();
}

void XlsxBook::setWidth(int sheet, int firstColumn, int lastColumn, double width)
{
    // A negative width leaves the columns at their default.
    if (width < 0)
        return;
    worksheet_set_column(d->sheet(sheet), lxw_col_t(firstColumn), lxw_col_t(lastColumn), width, nullptr);
}

QByteArray XlsxBook::finish()
{
    if (!d->workbook)
        failed();
    const lxw_error error = workbook_close(d->workbook);
    // Cleared before the error is examined: the close has freed the workbook even when it failed,
    // and the destructor must not close it again.
    d->workbook = nullptr;
    if (error != LXW_NO_ERROR)
        failed();
    QFile file(d->path);
    if (!file.open(QIODevice::ReadOnly))
        failed();
    // The bytes are held in memory, so they outlast the temporary folder.
    const QByteArray bytes = file.readAll();
    // The library writes each part through a temporary file without checking those writes: a disk that fills cuts
    // a part short, and the book still closes without an error.
    if (file.error() != QFileDevice::NoError || !xlsxPartsWhole(bytes))
        failed();
    return bytes;
}

} // namespace talvoro
