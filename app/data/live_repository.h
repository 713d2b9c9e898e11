#pragma once

#include "data/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace talvoro {

// A user's live screen used as a machine group.
struct ScreenGroup {
    QString id;
    QStringList machineIds;
    bool operator==(const ScreenGroup&) const = default;
};

// Groups rows of (EKRANID, MACHINEID) by exact screen name, in row order.
QList<ScreenGroup> groupScreenRows(const Rows& rows);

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
    // The user's screens with their active machines, by screen name, machines by display name.
    QCoro::Task<QList<ScreenGroup>> screenGroups(QString userName);
    // The current shift's view of one screen (VCLEKRAN_VARDIYA).
    QCoro::Task<Rows> shiftView(QString userName, QString screenId);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
