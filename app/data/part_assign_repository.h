#pragma once

#include "core/acl.h"
#include "data/database.h"
#include "data/session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// One active machine as the part-assignment page shows it.
struct AssignMachine {
    QString machineId;
    QString machineText;
    QString machineType;
    QString lastPart;                   // empty when LASTPART is null
    std::optional<QString> lastKatsayi; // the stored text; read by the views
    std::optional<double> lastDuration; // last cycle per counted piece; none when null
    std::optional<QDateTime> lastPartDate;
    QString partText;
    std::optional<double> targetDuration;

    static AssignMachine fromRow(const RowValues& row);
};

struct AssignMachines {
    QList<AssignMachine> machines;
    QDateTime serverTime;
};

// Statements of the part-assignment page frame: its machine types, machines and action tags.
class PartAssignRepository {
public:
    explicit PartAssignRepository(AppDatabase& db) : m_db(db) {}

    // Distinct types of `machines` among the allowed ones (any ACTIVE), ordered; null reads as "".
    QCoro::Task<QStringList> machineTypes(AclSqlList allowedTypes);
    // Active machines of the given types, by text; the server time comes from the first row of the whole result.
    QCoro::Task<AssignMachines> machines(QStringList machineTypes);
    // The page's action tags in the catalogue (privileged account only).
    QCoro::Task<void> registerTags(QString userName, QString formCaption, QList<AclTag> tags);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
