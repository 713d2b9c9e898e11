#pragma once

#include "data/database.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace talvoro {

// The live page's reads: the user's display settings, screens and their machines, and the shift view of a screen.
// Holds only the database; catches no errors.
class LiveRepository {
public:
    explicit LiveRepository(AppDatabase& db) : m_db(db) {}

    // SHOW_PARTID, SHOW_PARTTEXT, UPDATE_INTERVAL, SHOW_TARGETDURATION, SHOW_UNIT of the user; no row when unknown.
    QCoro::Task<Rows> userSettings(QString userName);
    // SHOW_WORKORDER of the user; false when unknown or unreadable.
    QCoro::Task<bool> showWorkOrder(QString userName);
    // EKRANID, ADET of the user's screens that hold active machines, in screen order.
    QCoro::Task<Rows> screens(QString userName);
    // EKRANID, MACHINEID, MACHINETEXT, PARCA, PARTID, TARGETDURATION of the active machines of the user's screens.
    QCoro::Task<Rows> screenMachines(QString userName);
    // The current shift's view of one screen (VCLEKRAN_VARDIYA).
    QCoro::Task<Rows> shiftView(QString userName, QString screenId);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
