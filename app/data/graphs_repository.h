#pragma once

#include "core/count_coeff.h"
#include "data/database.h"
#include "data/production_data.h"
#include "data/session.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace talvoro {

// One machine of the graphs page's panel; a NULL column reads as the empty text.
struct GraphMachine {
    QString id;
    QString text;
    QString type;
    bool operator==(const GraphMachine&) const = default;
};

// How every part is drawn and counted: its count format and its stored colour (none = automatic).
struct PartLooks {
    PartFormats formats;
    PartColors colors;
};

// The statements of the graphs page: its machines, the parts' looks and a machine's display name.
class GraphsRepository {
public:
    explicit GraphsRepository(AppDatabase& db) : m_db(&db) {}

    // Active machines of the allowed types, by display name. No allowed type: no machine.
    QCoro::Task<QList<GraphMachine>> machines(AclSqlList allowedTypes);
    // From every parts row; a later row of the same part id replaces an earlier one.
    QCoro::Task<PartLooks> partLooks();
    // One machine's production chart of the period that holds the day (see loadProduction).
    QCoro::Task<std::optional<ProductionChartData>> production(PartFormats formats, QDateTime day, QString machineId,
                                                               QString titleHead, PartColors colors,
                                                               ChartPeriod period);
    // Writes the machine's display name (the caller trims it and refuses a blank one).
    QCoro::Task<void> renameMachine(QString machineId, QString text);

private:
    AppDatabase* m_db;
};

} // namespace talvoro
