#pragma once

#include "data/xlsx_reader.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvoro {

enum class ImportAction { add, update, error };

// What the import needs to know of a stored order with the same number.
struct ImportOrderRef {
    qint64 id = 0;
    bool open = true;
    QString statusLabel; // "Açık", "Tamamlandı", "İptal"
};

// One filled row of the workbook with its checks made.
struct ImportRow {
    int rowNumber = 0;
    QString orderNo;
    QString customer;
    QString partId;
    std::optional<double> target;
    std::optional<QDate> due;
    QStringList machineIds; // each once, in the order written
    std::optional<QString> note;
    QStringList messages;
    bool newCustomer = false;
    std::optional<ImportOrderRef> existingOrder; // the open order this row changes

    ImportAction action() const;
};

inline const QString kImportTemplateName = QStringLiteral("Is_Emri_Sablonu.xlsx");
inline const QStringList kImportHeaders{
    QStringLiteral("İş Emri No"), QStringLiteral("Müşteri"),   QStringLiteral("İş Kodu"), QStringLiteral("Hedef Adet"),
    QStringLiteral("Termin"),     QStringLiteral("Makinalar"), QStringLiteral("Not")};

// Reads the work orders of the workbook's first sheet. Throws AppError with the message shown after
// "Dosya okunamadı: " for a file that cannot be used. `machines` maps a machine id or text to the id.
QList<ImportRow> readImport(const QByteArray& bytes, const QStringList& customers,
                            const QHash<QString, ImportOrderRef>& orders, const QMap<QString, QString>& machines,
                            const QSet<QString>& partCodes);

// What the rows are checked against: the customer names, the stored orders by number, the machine keys (id or
// text to id) and the known part codes.
struct ImportLookups {
    QStringList customers;
    QHash<QString, ImportOrderRef> orders;
    QMap<QString, QString> machines;
    QSet<QString> partCodes;
};

// Reads the workbook file at `path` and its rows (readImport). A file beyond the reader's size limit is refused
// before it is read whole, also one that grows while it is read. Touches nothing but the file: it may run on a
// worker thread. Throws AppError with the message shown after "Dosya okunamadı: ".
QList<ImportRow> readImportFile(const QString& path, const ImportLookups& lookups);

// The empty template with one sample order.
QByteArray importTemplate();

// Cell readers of the import; a null cell is an absent one.
QString _text(const XlsxCell* cell);
std::optional<double> _number(const XlsxCell* cell);
std::optional<QDate> parseImportDate(const XlsxCell* cell);

} // namespace talvoro
