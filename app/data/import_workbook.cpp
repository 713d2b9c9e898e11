/*
 * Turns a work order workbook into checked rows, and makes the template whose headers it accepts.
 * readImportFile loads a bounded number of bytes and hands them to readImport, which parses the
 * first sheet, demands the header row and then judges each filled row against the lookups given. A
 * fault of the whole file throws AppError; a fault of one row becomes a message in that row and
 * reading goes on. Nothing is stored here: ImportRow::action tells from the messages and the
 * matched order what a row would do.
 */
#include "data/import_workbook.h"
#include "data/xlsx_writer.h"

#include "core/column_fit.h"
#include "core/errors.h"
#include "core/turkish.h"
#include "data/workorder_repository.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>


#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

ImportAction ImportRow::action() const
{
    // Messages come first: a row can match an open order and still have a bad date, and must then
    // not count as an update.
    if (!messages.isEmpty())
        return ImportAction::error;
    return existingOrder ? ImportAction::update : ImportAction::add;
}

QString _text(const XlsxCell* cell)
{
    if (!cell)
        return {};
    switch (cell->kind) {
    case XlsxCell::Kind::empty:
        return {};
    case XlsxCell::Kind::integer:
        return QString::number(cell->integer);
    case XlsxCell::Kind::real:
        // Fixed notation with the fewest digits that give the same double back: 12.5 becomes
        // "12.5", and a large number typed as an order number gets no exponent.
        return QString::number(cell->real, 'f', QLocale::FloatingPointShortest);
    default:
        return cell->text.trimmed();
    }
}

// Numeric cells are taken as they are; other cells go through their text, where spaces are dropped
// and a comma is a decimal mark: "1 250,5" gives 1250.5, while "1.250,5" ends up with two dots and
// is refused.
std::optional<double> _number(const XlsxCell* cell)
{
    if (cell && cell->kind == XlsxCell::Kind::integer)
        return double(cell->integer);
    if (cell && cell->kind == XlsxCell::Kind::real)
        return cell->real;
    static const QRegularExpression decimal(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    QString text;
    for (const QChar c : _text(cell)) {
        if (!c.isSpace())
            text += c == u',' ? u'.' : c;
    }
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Tries a real date cell, then day-first text, then ISO with a time, then a plain ISO date. Text
// that has the shape of one form is decided there: "31.02.2026" gives nullopt and is not tried as
// another form.
std::optional<QDate> parseImportDate(const XlsxCell* cell)
{
    if (cell && (cell->kind == XlsxCell::Kind::date || cell->kind == XlsxCell::Kind::dateTime))
        return cell->dateTime.date();
    const QString text = _text(cell);
    static const QRegularExpression dayFirst(u"^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{4})$"_s);
    if (const QRegularExpressionMatch m = dayFirst.match(text); m.hasMatch()) {
        // QDate refuses a day the month does not have instead of moving it on.
        const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    static const QRegularExpression isoDateTime(u"^(\\d{4}-\\d{2}-\\d{2})[T ](.+)$"_s);
    if (const QRegularExpressionMatch m = isoDateTime.match(text); m.hasMatch()) {
        // A space before the time is made the T of ISO: "2026-12-31 08:00" gives 31 December. The
        // time is dropped, but an invalid one refuses the whole value.
        const QDateTime dt = QDateTime::fromString(m.captured(1) + u"T"_s + m.captured(2), Qt::ISODate);
        return dt.isValid() ? std::optional<QDate>(dt.date()) : std::nullopt;
    }
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

namespace {

QString tooLong(const QString& what, int width)
{
    return what + u" en çok "_s + QString::number(width) + u" karakter olabilir."_s;
}

} // namespace

QList<ImportRow> readImport(const QByteArray& bytes, const QStringList& customers,
                            const QHash<QString, ImportOrderRef>& orders, const QMap<QString, QString>& machines,
                            const QSet<QString>& partCodes)
{
    const std::optional<XlsxSheet> sheet = readFirstSheet(bytes);
    if (!sheet || sheet->rows.isEmpty())
        throw AppError(u"Dosyada sayfa yok."_s);

    // The header must stand in sheet row 1. If the first row present has another number, each
    // title reads as empty and the comparison fails. Case is ignored, and columns beyond the known
    // ones are not looked at.
    const XlsxRow& header = sheet->rows.first();
    for (int col = 0; col < kImportHeaders.size(); ++col) {
        const QString found = header.number == 1 ? _text(header.cell(col)) : QString();
        if (simpleLower(found) != simpleLower(kImportHeaders[col]))
            throw AppError(u"Başlık satırı şablondaki gibi olmalı: "_s + kImportHeaders.join(u", "_s) + u"."_s);
    }

    // Keys are folded so that lookups ignore case. Where two keys fold to the same one, the later
    // insert wins, which for the QMap is the key that sorts last.
    QHash<QString, QString> machineByKey;
    for (auto it = machines.cbegin(); it != machines.cend(); ++it)
        machineByKey.insert(caseKey(it.key()), it.value());
    QHash<QString, QString> customerByKey;
    for (const QString& name : customers)
        customerByKey.insert(caseKey(name), name);
    QHash<QString, QString> newCustomerByKey;
    QSet<QString> seen;

    static const QRegularExpression machineSeparators(u"[,;]"_s);
    QList<ImportRow> rows;
    for (qsizetype i = 1; i < sheet->rows.size(); ++i) {
        const XlsxRow& source = sheet->rows[i];
        QStringList cells;
        bool empty = true;
        for (int col = 0; col < kImportHeaders.size(); ++col) {
            cells << _text(source.cell(col));
            empty = empty && cells.last().isEmpty();
        }
        // Blank rows are skipped without a message. The row number reported comes from the sheet
        // itself, so skipped rows do not shift it.
        if (empty)
            continue;

        ImportRow row;
        row.rowNumber = source.number;
        row.orderNo = cells[0];
        row.customer = cells[1];
        row.partId = cells[2];
        row.target = _number(source.cell(3));
        row.due = parseImportDate(source.cell(4));
        if (!cells[6].isEmpty())
            row.note = cells[6];

        if (row.orderNo.isEmpty())
            row.messages << u"İş emri no boş."_s;
        else if (!fitsColumn(row.orderNo, kOrderNoChars))
            row.messages << tooLong(u"İş emri no"_s, kOrderNoChars);
        else if (seen.contains(row.orderNo))
            row.messages << u"İş emri no dosyada tekrar ediyor."_s;
        // Remembered even when the row has faults, so a repeat is reported whatever became of the
        // first one. The comparison is exact: numbers that differ in case are different orders.
        seen.insert(row.orderNo);

        if (!row.customer.isEmpty()) {
            const auto found = customerByKey.constFind(caseKey(row.customer));
            if (found != customerByKey.cend()) {
                row.customer = *found;
            } else {
                // A new customer is one customer however the file spells it: later rows take its first spelling,
                // so the import adds it once, as the customer editor would take it.
                row.newCustomer = true;
                // newCustomer is set on each row of a new name, not just the first, so whoever
                // adds customers must expect the same name several times.
                const auto first = newCustomerByKey.constFind(caseKey(row.customer));
                if (first != newCustomerByKey.cend())
                    row.customer = *first;
                else
                    newCustomerByKey.insert(caseKey(row.customer), row.customer);
            }
            if (!fitsColumn(row.customer, kCustomerNameChars))
                row.messages << tooLong(u"Müşteri adı"_s, kCustomerNameChars);
        }

        if (row.partId.isEmpty())
            row.messages << u"İş kodu boş."_s;
        else if (!partCodes.contains(row.partId))
            row.messages << u"Bilinmeyen iş kodu: "_s + row.partId + u"."_s;

        // Judged as the column stores it: 0.00001 is kept as 0, and beyond its digits a value is cut or refused.
        if (!row.target || !(storedDecimal(*row.target, kTargetScale) > 0))
            row.messages << u"Hedef adet sıfırdan büyük bir sayı olmalı."_s;
        else if (!fitsDecimal(*row.target, kTargetPrecision, kTargetScale))
            row.messages << u"Hedef adet 1.000.000.000.000'dan küçük olmalı."_s;
        if (!row.due)
            row.messages << u"Termin tarihi okunamadı."_s;

        // An empty cell leaves machineIds empty without a message; the template's sample note
        // describes that as all machines. A machine's id and its text lead to the same id, so
        // naming it both ways, or twice, lists it once. Each unknown name gets its own message.
        for (const QString& piece : cells[5].split(machineSeparators)) {
            const QString name = piece.trimmed();
            if (name.isEmpty())
                continue;
            const auto found = machineByKey.constFind(caseKey(name));
            if (found == machineByKey.cend())
                row.messages << u"Bilinmeyen makina: "_s + name + u"."_s;
            else if (!row.machineIds.contains(*found))
                row.machineIds << *found;
        }

        if (row.note && !fitsColumn(*row.note, kOrderNoteChars))
            row.messages << tooLong(u"Not"_s, kOrderNoteChars);

        // An open order under the same number makes the row an update; a closed one makes it an
        // error. An unknown number leaves existingOrder unset, so a row without messages is an
        // add.
        const auto order = orders.constFind(row.orderNo);
        if (order != orders.cend()) {
            if (order->open)
                row.existingOrder = *order;
            else
                row.messages << u"İş emri "_s + turkishLower(order->statusLabel) + u"; değiştirilemez."_s;
        }
        // Faulty rows are returned too, so callers must check action() before using the optional
        // fields: target and due may be unset.
        rows.append(std::move(row));
    }
    return rows;
}

QList<ImportRow> readImportFile(const QString& path, const ImportLookups& lookups)
{
    const qint64 limit = XlsxLimits{}.maxFileBytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(file.errorString());
    if (file.size() > limit)
        throw AppError(kWorkbookTooLarge);
    // One byte past the limit is enough to know the file is too large (a pipe or a growing file has no size).
    QByteArray bytes;
    while (bytes.size() <= limit) {
        // Asks for what is still missing up to limit + 1 bytes, so the buffer cannot outgrow that.
        // With a limit of 10, an eleventh byte ends the loop and the size check below refuses the
        // file.
        const QByteArray piece = file.read(limit + 1 - bytes.size());
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    // read() returns an empty array both at the end and on a failure. Without this check a file
    // cut short by a read error would be parsed as if whole.
    if (file.error() != QFileDevice::NoError)
        throw AppError(file.errorString());
    file.close();
    if (bytes.size() > limit)
        throw AppError(kWorkbookTooLarge);
    return readImport(bytes, lookups.customers, lookups.orders, lookups.machines, lookups.partCodes);
}

// Writes the titles from kImportHeaders into the first row, where readImport looks for them; keep
// the sample cells in the same column order. write() takes the column before the row, both from 0.
// The sample is an ordinary row to readImport: left in the file, it is checked like any order.
QByteArray importTemplate()
{
    try {
        XlsxBook book;
        const int sheet = book.addSheet(u"İş Emirleri"_s);
        XlsxStyle bold;
        bold.bold = true;
        for (int col = 0; col < kImportHeaders.size(); ++col)
            book.write(sheet, col, 0, kImportHeaders[col], &bold);
        book.setWidth(sheet, 0, 5, 16);
        book.setWidth(sheet, 6, 6, 30);
        book.write(sheet, 0, 1, u"IE-0001"_s);
        book.write(sheet, 1, 1, u"Örnek Müşteri"_s);
        book.write(sheet, 2, 1, u"PARCA-01"_s);
        // Target and date are written as typed values, not text, so the sample shows cells that
        // need no text parsing.
        book.write(sheet, 3, 1, qint64(500));
        book.write(sheet, 4, 1, QDate(2026, 12, 31));
        book.write(sheet, 5, 1, u"A01, A02"_s);
        book.write(sheet, 6, 1, u"Boş bırakılan makina: bütün makinalar"_s);
        return book.finish();
    } catch (const AppError&) {
        // Replaces the writer's own message with one about the template; exceptions of other types
        // pass through unchanged.
        throw AppError(u"Şablon dosyası hazırlanamadı."_s);
    }
}

} // namespace talvoro
