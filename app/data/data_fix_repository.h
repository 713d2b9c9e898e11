#pragma once

#include "data/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

struct DayPart {
    QString partId;
    std::optional<QString> text; // PARTTEXT, or the parts row's PARTID; none without a parts row
};

struct DayRecord {
    qint64 id = 0;  // INDEXALANI
    QString timeId; // TIMEID as the server writes it
    QString partId;
};

// The records a part-code fix is about: one machine, one calendar day, one old code.
struct FixTarget {
    QDate day;
    QString machineId;
    QString oldPartId;
};

// The part-code fix of logged production records (`mylog` only). A day is read as a TIMEID range.
class DataFixRepository {
public:
    explicit DataFixRepository(AppDatabase& db) : m_db(db) {}

    // Every machine, inactive ones too: id and its name (the id when the name is null), by name.
    QCoro::Task<QList<std::pair<QString, QString>>> machines();
    // PARTID_LENGTH of `ayarlar` (0 when not a number); none without a row.
    QCoro::Task<std::optional<int>> partIdLength();
    QCoro::Task<QList<DayPart>> partsOfDay(QDate day, QString machineId);
    QCoro::Task<QList<DayRecord>> records(FixTarget target);
    // Gives the listed records (by INDEXALANI) the new code, in one transaction, only when every one of them still
    // matches the target; otherwise rolls back and throws AppError kRecordsChanged. Records written after the
    // listing are not among them.
    QCoro::Task<void> fix(FixTarget target, QString newPartId, QList<qint64> listedIds);

private:
    AppDatabase& m_db;
};

inline const QString kRecordsChanged =
    QString::fromUtf8("Kayıtlar bu arada değişti; liste yenilendi, yeniden deneyin.");

} // namespace talvoro
